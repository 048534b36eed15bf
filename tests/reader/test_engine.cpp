/*
 * Runs the reader exchange engine against a harness that supplies a fake port, a fake clock, an
 * exchange log, a data model and a prompter. Each test calls connectLink, feeds reply frames
 * through onReceived or the harness reply helpers, and advances the fake clock so split sends and
 * reply time-outs fire. completeSend lets the pending split send finish so lastRequest holds the
 * whole frame. The tests cover the poll's step order and status texts, chains of actions queued
 * behind an outstanding reply, rejection of bad or foreign replies, repeats after time-outs,
 * disconnecting, open failures and the exact form of log lines.
 */
#include "EngineHarness.h"

#include "common/Error.h"
#include "common/Families.h"
#include "reader/ReaderClock.h"

#include <QLocale>
#include <QRegularExpression>
#include <QSignalSpy>

using namespace tk;
using namespace tk::reader;
using namespace tk::test;

namespace {

// Status texts and formatted counts, dates and times are checked in their Russian form, so every
// test runs under the Russian locale. TearDown puts the C locale back so later tests do not
// inherit it.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }
};

// Returns the count text the header panel shows for a family, indexed by the enum's value. An
// empty string means no count was shown for it.
QString countOf(const Harness& h, Family f)
{
    return h.data.header().counts[size_t(f)];
}

} // namespace

// One whole poll cycle: version, the seven count requests, clock, then version again as the next
// cycle begins. A count reply carries the database byte and then a little-endian count: "00 F4 01"
// is 0x01F4 = 500 for Telv2, and "02 07 00" is 7 for Telv1.
TEST_F(EngineTest, PollRunsItsStepsInOrderWithTheirTexts)
{
    Harness h;
    h.engine.connectLink();
    ASSERT_TRUE(h.engine.linkUp());

    // One poll step: the bytes the request must start with, the status text shown while it waits,
    // and the function code and payload of the reply fed back.
    struct Step {
        const char* request;
        const char16_t* status;
        uint8_t function;
        const char* reply;
    } cycle[] = {
        {"00 02 80 71", u"Запрос версии", GetVersion, "06 01"},
        {"03 03 02 00 F1", u"Запрос числа записей ТЕЛВ (1 тариф)", GetCount, "02 07 00"},
        {"03 03 00", u"Запрос числа записей ТЕЛВ (3 тарифа)", GetCount, "00 F4 01"},
        {"03 03 01", u"Запрос числа записей ВАКЛ-4", GetCount, "01 00 00"},
        {"03 03 03", u"Запрос числа записей ВАКЛ-ДР", GetCount, "03 02 00"},
        {"03 03 04", u"Запрос числа записей ВАКЛ-ПДР", GetCount, "04 03 00"},
        {"03 03 3F", u"Запрос числа записей ЖКВ", GetCount, "3F 04 00"},
        {"03 03 05", u"Запрос числа улиц в БД", GetCount, "05 00 00"},
        {"01 02 81 E1", u"Запрос времени", GetClock, "00 30 23 31 12 01"},
        {"00 02 80 71", u"Запрос версии", GetVersion, "06 01"},
    };
    // The first write of each request is the single function byte with Mark parity. At 9 ms it is
    // still the last write, and the Space-parity tail appears at exactly 10 ms.
    for (const Step& s : cycle) {
        // The function code goes alone with Mark parity; the rest follows 10 ms later with Space.
        const auto& first = h.port.writes.back();
        EXPECT_EQ(Parity::Mark, first.parity);
        EXPECT_EQ(1, first.bytes.size());
        h.time.advance(9);
        EXPECT_EQ(Parity::Mark, h.port.writes.back().parity) << "tail sent before 10 ms";
        h.time.advance(1);
        EXPECT_EQ(Parity::Space, h.port.writes.back().parity);
        // startsWith is used because the listed request bytes may stop short of the full frame.
        EXPECT_TRUE(h.lastRequest().startsWith(hex(s.request))) << s.request;
        EXPECT_EQ(QString::fromUtf16(s.status).toStdString(), h.engine.statusText().toStdString());
        // Feeding the reply moves the poll on, so the next iteration finds the next step's
        // function byte already written.
        h.engine.onReceived(buildFrame(s.function, hex(s.reply)));
    }

    const HeaderPanel& hp = h.data.header();
    EXPECT_EQ("6", hp.version.toStdString());
    EXPECT_EQ("1", hp.build.toStdString());
    EXPECT_EQ(0x0601, h.engine.firmwareWord());
    EXPECT_EQ("7", countOf(h, Family::Telv1).toStdString());
    EXPECT_EQ("500", countOf(h, Family::Telv2).toStdString());
    EXPECT_EQ("0", countOf(h, Family::Vakl4).toStdString());
    EXPECT_EQ("2", countOf(h, Family::VaklDr).toStdString());
    EXPECT_EQ("3", countOf(h, Family::VaklPdr).toStdString());
    EXPECT_EQ("4", countOf(h, Family::Zkv).toStdString());
    EXPECT_EQ("31.12.2004", hp.readerDate.toStdString());
    EXPECT_EQ("23:30:00", hp.readerTime.toStdString());
    // Reader actions are switched on once the cycle returns to the version request.
    EXPECT_TRUE(h.engine.readerActionsOn());
}

TEST_F(EngineTest, FirmwareSixOneOffersTheNewFamiliesAndSixZeroDoesNot)
{
    // With major version 6, build 0 and build 1 differ: firmwareWord is 0x0600 + build (0x0600 or
    // 0x0601). Only build 1 sets pdrZkvEnabled and shows counts for VaklPdr and Zkv.
    for (const auto& [build, offered] : {std::pair{0x00, false}, std::pair{0x01, true}}) {
        Harness h;
        h.engine.connectLink();
        h.answerPoll(0x06, uint8_t(build));
        EXPECT_EQ(offered, h.data.header().pdrZkvEnabled) << build;
        EXPECT_EQ(offered, !countOf(h, Family::VaklPdr).isEmpty()) << build;
        EXPECT_EQ(offered, !countOf(h, Family::Zkv).isEmpty()) << build;
        EXPECT_EQ(0x0600 + build, h.engine.firmwareWord());
    }
}

// An action started while a poll reply is outstanding waits for that reply, which is still applied
// to the header. Only after it does the chain's SetClock frame go out.
TEST_F(EngineTest, ActionPressedMidPollIsSentAfterTheOutstandingReply)
{
    Harness h;
    h.engine.connectLink();
    h.reply(GetVersion, hex("06 01"));
    h.reply(GetCount, hex("02 00 00"));
    h.reply(GetCount, hex("00 00 00"));
    h.reply(GetCount, hex("01 00 00"));
    // Now waiting for the count of database 3.
    h.completeSend();
    ASSERT_TRUE(h.lastRequest().startsWith(hex("03 03 03")));
    const size_t before = h.requestCount();
    // Actions switch off as soon as the chain starts, but nothing is written until the outstanding
    // reply arrives.
    h.ops.startClockSync();
    EXPECT_FALSE(h.engine.readerActionsOn());
    h.completeSend();
    EXPECT_EQ(before, h.requestCount()) << "an action never talks to the port itself";

    h.engine.onReceived(buildFrame(GetCount, hex("03 09 00")));
    EXPECT_EQ("9", countOf(h, Family::VaklDr).toStdString()) << "the outstanding reply is still shown";
    // The expected frame is built from the harness clock's current time, encoded the same way the
    // engine encodes it.
    const QByteArray expectedClock = buildFrame(SetClock, encodeReaderClock(h.time.now()));
    h.completeSend();
    EXPECT_EQ(expectedClock, h.lastRequest());
    EXPECT_EQ("Установка времени", h.engine.statusText().toStdString());

    // After the chain's last reply, the engine goes back to the poll's version request.
    h.reply(SetClock);
    h.completeSend();
    EXPECT_EQ(buildFrame(GetVersion), h.lastRequest()) << "the chain returns to the poll";
}

// The chain starts while a version reply is outstanding. That reply still updates the build and
// firmwareWord, but it must not switch actions back on mid-chain. Only the poll's next version
// reply does that.
TEST_F(EngineTest, VersionReplyOutstandingWhenAChainStartsKeepsTheChainsActionsOff)
{
    Harness h;
    h.engine.connectLink();
    h.answerPoll();
    h.completeSend();
    ASSERT_EQ(buildFrame(GetVersion), h.lastRequest());
    h.ops.startClockSync();
    ASSERT_FALSE(h.engine.readerActionsOn());

    h.engine.onReceived(buildFrame(GetVersion, hex("06 02")));
    EXPECT_EQ("2", h.data.header().build.toStdString()) << "the outstanding reply is still shown";
    EXPECT_EQ(0x0602, h.engine.firmwareWord());
    EXPECT_FALSE(h.engine.readerActionsOn()) << "the poll's version step is gone: no actions on mid-chain";
    h.completeSend();
    EXPECT_EQ(SetClock, uint8_t(h.lastRequest().at(0)));

    h.reply(SetClock);
    h.reply(GetVersion, hex("06 02"));
    EXPECT_TRUE(h.engine.readerActionsOn()) << "the poll's next version reply ends the chain's hold";
}

namespace {

// A chain of one step reading the first record of one database.
class FirstRecord : public Chain {
public:
    // A step number handed to this chain alone: the engine asks the chain that owns the current
    // step for its request and passes it that step's reply.
    static constexpr int kStep = 300;
    // Registers the chain with the engine and keeps the ChainEngine it returns, which is used to
    // set the step.
    explicit FirstRecord(Engine& engine) : engine_(engine.addChain(*this)) {}

    int db = 0;
    std::vector<int> seen; // the database bytes of the replies the chain got

    // Sets the step number. The chain's request goes out once the engine is free to send.
    void start() { engine_.setStepNo(kStep); }
    bool ownsStep(int step) const override { return step == kStep; }
    // Sends ReadFirst with the chosen database byte as its only data byte, under the status text
    // "x".
    Request request(int) override { return {ReadFirst, QByteArray(1, char(db)), QStringLiteral("x")}; }
    void onReply(const RxCollector& reply) override
    {
        // Byte 2 of a reply frame is the database byte, after the function code and the length.
        seen.push_back(reply.at(2));
        // Handing the step back to StepVersion returns the engine to the poll.
        engine_.setStepNo(StepVersion);
    }

private:
    ChainEngine& engine_;
};

} // namespace

// Each case pairs the database asked for with the database byte of the reply; taken means the
// reply reached onReply. The test expects a match on the low six bits, with the top two bits
// tolerated only for a route database. For example, 0xCA & 0x3F = 10 and 0xFE & 0x3F = 62 are
// taken. 0x45 & 0x3F = 5 is dropped, because database 5 is not a route.
TEST_F(EngineTest, ReplyNamingAnotherDatabaseIsDroppedButARouteRecordsHouseBitsAreNot)
{
    const struct {
        int asked, answered;
        bool taken;
    } cases[] = {
        {0, 0, true},
        {0, 1, false},
        {0, 0x40, false},  // a meter database's byte has no house bits: 64 is no database of the reader
        {5, 0x45, false},
        {10, 0x4A, true},  // route 3 with house bits 8-9 of a 13-byte record
        {10, 0xCA, true},
        {10, 0x4B, false}, // route 4
        {62, 0xFE, true},
    };
    for (const auto& c : cases) {
        Harness h;
        FirstRecord chain(h.engine);
        chain.db = c.asked;
        h.engine.connectLink();
        chain.start();
        // Answering the version request frees the engine to send the chain's ReadFirst.
        h.reply(GetVersion, hex("06 01"));
        h.completeSend();
        const size_t sent = h.requestCount();
        ASSERT_EQ(buildFrame(ReadFirst, QByteArray(1, char(c.asked))), h.lastRequest());
        h.reply(ReadFirst, QByteArray(1, char(c.answered)) + hex("01 02 03"));
        h.completeSend();
        EXPECT_EQ(c.taken ? std::vector<int>{c.answered} : std::vector<int>{}, chain.seen) << c.asked << " " << c.answered;
        // Exactly one new request follows either way: the poll's version request after a taken
        // reply, or the same ReadFirst again after a dropped one.
        EXPECT_EQ(sent + 1, h.requestCount());
        EXPECT_EQ(c.taken ? buildFrame(GetVersion) : buildFrame(ReadFirst, QByteArray(1, char(c.asked))), h.lastRequest())
            << "dropped: the same request again";
    }
}

// Refusal code 4 arrives while the poll's count request is still outstanding, just after the
// write-settings chain was started. The engine must treat it as a failed poll reply, not as the
// chain's refusal. So no prompt appears, and the chain sends SetTariffs at StepWriteTariffs.
TEST_F(EngineTest, RefusalOfTheOutstandingPollRequestIsNotTheNewChainsRefusal)
{
    Harness h;
    h.engine.connectLink();
    h.reply(GetVersion, hex("06 01"));
    h.completeSend();
    ASSERT_TRUE(h.lastRequest().startsWith(hex("03 03 02")));
    h.ops.startWriteSettings();
    // No "Запись установок" message: the tariffs were never sent.
    h.replyRaw(buildFrame(0x83, QByteArray(1, 4)));
    EXPECT_TRUE(h.prompter.allAnswered());
    h.completeSend();
    EXPECT_EQ(SetTariffs, uint8_t(h.lastRequest().at(0)));
    EXPECT_EQ(StepWriteTariffs, h.engine.stepNo());
}

// encodeReaderClock must produce the given image for a known moment, and readerClockDate must read
// a late-century date back unchanged.
TEST_F(EngineTest, ClockImageBothWays)
{
    const QDateTime wednesday(QDate(2005, 6, 15), QTime(14, 7, 9));
    EXPECT_EQ(hex("09 07 14 55 66 01"), encodeReaderClock(wednesday));
    const QByteArray image = encodeReaderClock(QDateTime(QDate(2099, 12, 31), QTime(23, 59, 58)));
    EXPECT_EQ(QDate(2099, 12, 31), readerClockDate(reinterpret_cast<const uint8_t*>(image.constData())));

    // A month that reads 13 empties the date and keeps the time.
    Harness h;
    h.engine.connectLink();
    h.answerPoll();
    ASSERT_EQ("31.12.2004", h.data.header().readerDate.toStdString());
    h.answerPollUpToClock();
    // The time bytes run seconds, minutes, hours, as "05 04 03" showing 03:04:05 makes plain.
    h.reply(GetClock, hex("05 04 03 02 13 01"));
    EXPECT_TRUE(h.data.header().readerDate.isEmpty());
    EXPECT_EQ("03:04:05", h.data.header().readerTime.toStdString());
}

// An unanswered request goes out again every kReplyTimeoutMs and logs a " Timeout" line each time.
// The first repeat comes kReplyTimeoutMs after the function byte was written, and each later one
// comes kReplyTimeoutMs after the previous repeat.
TEST_F(EngineTest, UnansweredRequestRepeatsEvery1500msUntilTheReaderAnswers)
{
    Harness h;
    h.engine.connectLink();
    h.answerPoll();
    h.reply(GetVersion, hex("06 01"));
    h.completeSend();
    const QByteArray waiting = h.lastRequest();
    const size_t before = h.requestCount();
    const int logBefore = int(h.log.size());
    // A street is added so the test can see that time-outs clear the list.
    h.data.streets().append(1, "САДОВАЯ");

    // Sent 10 ms ago; every 1500 ms from each send the same request goes out again.
    h.time.advance(kReplyTimeoutMs - kSendSplitMs - 1);
    for (int i = 1; i <= 3; ++i) {
        EXPECT_EQ(before + size_t(i) - 1, h.requestCount());
        h.time.advance(1);
        EXPECT_EQ(before + size_t(i), h.requestCount());
        h.time.advance(kReplyTimeoutMs - 1);
        EXPECT_EQ(waiting, h.lastRequest());
    }
    int timeouts = 0;
    for (int i = logBefore; i < h.log.size(); ++i)
        timeouts += h.log[i].endsWith(" Timeout");
    EXPECT_EQ(3, timeouts);
    EXPECT_EQ(0, h.data.streets().size()) << "a time-out empties the street list";

    // The reader answers again: the poll goes on from the same step.
    h.engine.onReceived(buildFrame(GetCount, hex("02 05 00")));
    EXPECT_EQ("5", countOf(h, Family::Telv1).toStdString());
    h.completeSend();
    EXPECT_TRUE(h.lastRequest().startsWith(hex("03 03 00")));
}

// Three bytes of a frame arrive 1000 ms after the request. The repeat then comes a full
// kReplyTimeoutMs after those bytes, not after the request.
TEST_F(EngineTest, TimeoutCountsFromTheLastChunkOfAnIncompleteReply)
{
    Harness h;
    h.engine.connectLink();
    h.completeSend();
    h.time.advance(1000);
    const QByteArray reply = buildFrame(GetVersion, hex("06 01"));
    h.engine.onReceived(reply.left(3));
    const size_t sent = h.requestCount();
    h.time.advance(kReplyTimeoutMs - 1);
    EXPECT_EQ(sent, h.requestCount()) << "the time-out runs from the third byte, not from the request";
    h.time.advance(1);
    EXPECT_EQ(sent + 1, h.requestCount());
}

// Each bad reply makes the engine send the waiting request again exactly once and leaves the
// header and firmware word untouched. Each kind of failure writes its own log line once.
TEST_F(EngineTest, BadRepliesRepeatTheStepAndNeverStopThePoll)
{
    Harness h;
    h.engine.connectLink();
    h.answerPoll();
    h.reply(GetVersion, hex("06 01"));
    h.completeSend();
    const QByteArray waiting = h.lastRequest(); // the count of database 2

    QByteArray badCrc = buildFrame(GetCount, hex("02 01 00"));
    // Flipping bit 4 of a byte covered by the check sum gives a frame that fails only its check
    // sum.
    badCrc[3] = char(badCrc[3] ^ 0x10);
    const QByteArray cases[] = {
        badCrc,
        buildFrame(0x83, QByteArray(1, 1)),            // unknown function
        buildFrame(0x83, QByteArray(1, 4)),            // refused data outside the chains that handle it
        buildFrame(0x83, QByteArray(1, 9)),            // a code the reader does not document
        buildFrame(0x07, hex("01 02 03")),             // a function never sent
        buildFrame(GetCount, hex("02")),               // too short to carry a count
        buildFrame(0x1F, QByteArray(253, char(0xAA))), // the longest frame, of no known function
        buildFrame(GetCount, hex("03 09 00")),         // the count of another database
        buildFrame(GetClock, hex("05 04 03 02 11 01")), // a function not asked
        buildFrame(GetVersion, hex("05 00")),          // a function not asked
    };
    const HeaderPanel before = h.data.header();
    for (const QByteArray& bad : cases) {
        const size_t sent = h.requestCount();
        h.replyRaw(bad);
        // The first 16 hex digits of the frame tag a failing case.
        EXPECT_EQ(sent + 1, h.requestCount()) << bad.toHex().left(16).constData();
        h.completeSend();
        EXPECT_EQ(waiting, h.lastRequest());
    }
    EXPECT_EQ(before, h.data.header()) << "a reply to no request sent is not shown";
    EXPECT_EQ(0x0601, h.engine.firmwareWord());
    EXPECT_TRUE(h.log.filter(" Bad CheckSum").size() == 1);
    EXPECT_EQ(1, h.log.filter(" Error: Unknown function").size());
    EXPECT_EQ(1, h.log.filter(" Error: Incorect data").size());
    EXPECT_EQ(1, h.log.filter(QString::fromUtf8(" Error: Error code №9")).size());

    // Garbage that never completes a frame ends in the time-out and the same request.
    const size_t sent = h.requestCount();
    // A single byte never completes a frame, so only the time-out can trigger the repeat.
    h.engine.onReceived(hex("55"));
    h.time.advance(kReplyTimeoutMs);
    EXPECT_EQ(sent + 1, h.requestCount());
    h.completeSend();
    EXPECT_EQ(waiting, h.lastRequest());
    h.engine.onReceived(buildFrame(GetCount, hex("02 0C 00")));
    EXPECT_EQ("12", countOf(h, Family::Telv1).toStdString());
}

// Refusal code 5 opens an error prompt with the expected title and text, logs " Error: Memory
// full" and returns the engine to the poll's version request.
TEST_F(EngineTest, MemoryFullReturnsToThePollWithItsMessage)
{
    Harness h;
    h.engine.connectLink();
    h.reply(GetVersion, hex("06 01"));
    h.prompter.expectError("Ошибка при записи БД ридера", "Недостаточно памяти ридера.");
    h.replyRaw(buildFrame(0x83, QByteArray(1, 5)));
    EXPECT_TRUE(h.prompter.allAnswered());
    h.completeSend();
    EXPECT_EQ(buildFrame(GetVersion), h.lastRequest());
    EXPECT_EQ(1, h.log.filter(" Error: Memory full").size());
}

// When the street count the reader reports (3) differs from the size of the street list (0), the
// poll reads the street base before the clock, with actions off throughout.
TEST_F(EngineTest, StreetCountDifferentFromTheListReadsTheStreetBase)
{
    Harness h;
    h.engine.connectLink();
    h.reply(GetVersion, hex("06 01"));
    for (int db : {2, 0, 1, 3, 4, 63})
        h.reply(GetCount, bytes({db, 0, 0}));
    ASSERT_EQ(0, h.data.streets().size());
    h.reply(GetCount, hex("05 03 00"));
    EXPECT_FALSE(h.engine.readerActionsOn());

    // Builds a street record payload: database byte 5, the street number, and the name bytes
    // padded with zeros to 12.
    const auto street = [](int n, const char* name) {
        QByteArray r;
        r.append(char(5)).append(char(n));
        QByteArray text = QByteArray::fromHex(name);
        text.resize(12, '\0');
        return r + text;
    };
    h.completeSend();
    EXPECT_EQ(buildFrame(ReadFirst, QByteArray(1, 5)), h.lastRequest());
    EXPECT_EQ("Чтение данных БД \"Улицы\"", h.engine.statusText().toStdString());
    h.reply(ReadFirst, street(1, "D1C0C4CEC2C0DF")); // САДОВАЯ in Windows-1251
    h.completeSend();
    EXPECT_EQ(buildFrame(ReadNext, QByteArray(1, 5)), h.lastRequest());
    h.reply(ReadNext, street(2, "CCC8D0C001")); // МИРА and a control byte that is dropped
    h.completeSend();
    EXPECT_EQ(buildFrame(ReadNext, QByteArray(1, 5)), h.lastRequest()) << "the clock is not due yet";
    // After kTickMs the clock read is due, so the next ReadNext reply is followed by GetClock
    // before the street read resumes.
    h.time.advance(kTickMs); // now it is
    h.engine.onReceived(buildFrame(ReadNext, street(7, "CBC5CDC8CDC0")));
    h.completeSend();
    EXPECT_EQ(buildFrame(GetClock), h.lastRequest()) << "a due clock read is inserted";
    EXPECT_EQ("Запрос времени", h.engine.statusText().toStdString());
    h.reply(GetClock, hex("00 30 23 31 12 01"));
    h.completeSend();
    EXPECT_EQ(buildFrame(ReadNext, QByteArray(1, 5)), h.lastRequest());
    // A ReadNext reply carrying only the database byte ends the read.
    h.reply(ReadNext, QByteArray(1, 5)); // no more records
    h.completeSend();
    EXPECT_EQ(buildFrame(GetVersion), h.lastRequest()) << "the read ends in the poll";

    const StreetList& s = h.data.streets();
    ASSERT_EQ(3, s.size());
    EXPECT_EQ("САДОВАЯ", s.nameOf(1).toStdString());
    EXPECT_EQ("МИРА", s.nameOf(2).toStdString());
    EXPECT_EQ("ЛЕНИНА", s.nameOf(7).toStdString());
    // numberOf matches names regardless of case and surrounding spaces, and returns -1 for an
    // unknown name.
    EXPECT_EQ(1, s.numberOf(" садовая "));
    EXPECT_EQ(-1, s.numberOf("ЛЕСНАЯ"));

    // The next cycle finds the counts equal and reads the clock.
    h.reply(GetVersion, hex("06 01"));
    EXPECT_TRUE(h.engine.readerActionsOn());
    for (int db : {2, 0, 1, 3, 4, 63})
        h.reply(GetCount, bytes({db, 0, 0}));
    h.reply(GetCount, hex("05 03 00"));
    h.completeSend();
    EXPECT_EQ(buildFrame(GetClock), h.lastRequest());
}

// Disconnecting mid-chain closes the port, emits exchangeActionsEnabled once, and blanks the
// header, status text and gauge. Bytes that arrive afterwards and elapsed time send nothing. The
// chain's step number and the firmware word from before the disconnect are kept.
TEST_F(EngineTest, DisconnectMidChainEmptiesTheHeaderAndIgnoresLateBytes)
{
    Harness h;
    h.engine.connectLink();
    h.answerPoll();
    h.ops.startClockSync();
    QSignalSpy enabled(&h.engine, &Engine::exchangeActionsEnabled);
    h.engine.disconnectLink();
    EXPECT_FALSE(h.port.open_);
    EXPECT_FALSE(h.engine.linkUp());
    EXPECT_EQ(1, enabled.count());
    EXPECT_TRUE(h.data.header().version.isEmpty());
    EXPECT_TRUE(h.data.header().readerDate.isEmpty());
    for (const QString& c : h.data.header().counts)
        EXPECT_TRUE(c.isEmpty());
    EXPECT_TRUE(h.engine.statusText().isEmpty());
    EXPECT_EQ(0, h.engine.gaugePosition());

    const size_t sent = h.requestCount();
    h.engine.onReceived(buildFrame(GetVersion, hex("06 01")));
    h.time.advance(10 * kReplyTimeoutMs);
    EXPECT_EQ(sent, h.requestCount()) << "nothing is sent while the link is down";
    EXPECT_EQ(StepSetClock, h.engine.stepNo()) << "the step is kept";
    EXPECT_EQ(0x0601, h.engine.firmwareWord());
}

TEST_F(EngineTest, PortThatCannotBeOpenedShowsTheReasonAndStaysDown)
{
    Harness h;
    // The fake port's open fails with this text, which connectLink must pass on unchanged as the
    // Error message.
    h.port.openError = "/dev/ttyUSB7: No such file or directory";
    try {
        h.engine.connectLink();
        ADD_FAILURE() << "an open failure is an error";
    } catch (const Error& e) {
        EXPECT_EQ(QStringLiteral("/dev/ttyUSB7: No such file or directory"), e.message());
    }
    EXPECT_FALSE(h.engine.linkUp());
    // After a failed open, nothing has been written and no prompt was shown.
    EXPECT_TRUE(h.port.writes.empty());
    EXPECT_TRUE(h.prompter.allAnswered());
}

// Each log line starts with the second of the minute and the milliseconds, then "Send:" or
// "Receive:" and each byte in hex followed by a space. Each received chunk gets its own line. The
// harness clock stands at 7.042 s, and completeSend moves it 10 ms, so replies and the next
// request log 7.052. A line error logs "Error № " with its code.
TEST_F(EngineTest, ExchangeLogLinesHaveTheirExactForm)
{
    Harness h;
    h.time.advance(7 * 1000 + 42); // 10:00:07.042
    h.engine.connectLink();
    h.completeSend();
    h.engine.onReceived(hex("00 04"));
    h.engine.onReceived(hex("06 01 83 85"));
    h.engine.onLineError(8);
    ASSERT_GE(h.log.size(), 4);
    EXPECT_EQ("7.042 Send: 00 02 80 71 ", h.log[0].toStdString());
    EXPECT_EQ("7.052 Receive: 00 04 ", h.log[1].toStdString());
    EXPECT_EQ("7.052 Receive: 06 01 83 85 ", h.log[2].toStdString());
    EXPECT_EQ("7.052 Send: 03 03 02 00 F1 ", h.log[3].toStdString());
    EXPECT_EQ(QString::fromUtf8("7.052 Error № 8").toStdString(), h.log.back().toStdString());
    const QRegularExpression line(R"(^\d{1,2}\.\d{3} (Send|Receive): ([0-9A-F]{2} )+$)");
    for (int i = 0; i < 4; ++i)
        EXPECT_TRUE(line.match(h.log[i]).hasMatch()) << h.log[i].toStdString();
}
