// Reader operations run against the emulated reader's device core with a manual clock.
#include "CoreHarness.h"

#include "common/Bcd.h"
#include "common/Cp1251.h"
#include "common/Families.h"

#include <QLocale>

using namespace tk;
using namespace tk::reader;
using namespace tk::test;

namespace {

// Each test gets a fresh harness, connected and polled in SetUp, so every test body starts with
// the engine in its poll and the reader actions enabled.
class Chains : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The default locale is switched to Russian for each test, and TearDown puts it back to
        // the C locale so that tests run later do not inherit it.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // An assert in SetUp ends the test before its body when the connection does not reach the
        // enabled reader actions within runUntil's default 60000 ms.
        ASSERT_TRUE(h.connectAndPoll());
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // Encodes the text to CP1251 and sets the result to exactly 12 bytes: shorter names are padded
    // with NUL bytes, longer ones are cut.
    static QByteArray name12(const char* text)
    {
        QByteArray n = toCp1251(QString::fromUtf8(text));
        n.resize(12, '\0');
        return n;
    }

    CoreHarness h;
};

} // namespace

// Writes a six-zone schedule and the other settings, checks what the core stored, then reads
// everything back into the same settings object.
TEST_F(Chains, SettingsWrittenAreWhatTheReaderGetsAndReadBackTheSame)
{
    ReaderSettings& s = h.data.settings();
    s.oneTariff = false;
    s.zones = {{{"1", QTime(0, 0)}, {"2", QTime(7, 0)}, {"3", QTime(9, 15)},
                {"1", QTime(12, 0)}, {"3", QTime(18, 45)}, {"2", QTime(23, 30)}}};
    s.billingDay = 25;
    s.billingHour = 23;
    s.summer = false;
    s.display = 5;
    s.password = "51234";
    // A copy is kept because s is reset before the read-back, and the zones must later be compared
    // with what was written.
    const ReaderSettings written = s;

    h.ops.startWriteSettings();
    // The reader actions are already off right after the start, before any time has passed.
    EXPECT_FALSE(h.engine.readerActionsOn());
    ASSERT_TRUE(h.runChain());
    const sim::DeviceState& st = h.core.state();
    ASSERT_TRUE(st.tariffs.has_value());
    // Times and the billing values reach the core as BCD bytes: hour 7 is 0x07, minute 15 is 0x15,
    // hour 23 is 0x23 and day 25 is 0x25, while the password string "51234" arrives as the number
    // 51234.
    EXPECT_EQ(0x07, (*st.tariffs)[1].hour);
    EXPECT_EQ(0x15, (*st.tariffs)[2].minute);
    EXPECT_EQ(3, (*st.tariffs)[4].tariff);
    EXPECT_EQ(0x23, st.billingHour);
    EXPECT_EQ(0x25, st.billingDay);
    EXPECT_EQ(0x00, st.summerFlag);
    EXPECT_EQ(5, st.displayMode);
    EXPECT_EQ(51234, st.password);

    // The settings are reset so that every field checked below must come from the read and not
    // from the earlier write.
    s = ReaderSettings{};
    h.ops.startReadSettings();
    ASSERT_TRUE(h.runChain());
    EXPECT_FALSE(s.oneTariff);
    for (int k = 0; k < 6; ++k) {
        EXPECT_EQ(written.zones[k].tariff, s.zones[k].tariff) << k;
        EXPECT_EQ(written.zones[k].start, s.zones[k].start) << k;
    }
    EXPECT_EQ(25, s.billingDay);
    EXPECT_EQ(23, s.billingHour);
    EXPECT_FALSE(s.summer);
    EXPECT_EQ(5, s.display);
    EXPECT_EQ("51234", s.password.toStdString());

    // Single-tariff operation travels as an empty schedule and reads back as the check box alone.
    s.oneTariff = true;
    // With oneTariff set, the core is left with no schedule, so tariffs is empty after this write.
    h.ops.startWriteSettings();
    ASSERT_TRUE(h.runChain());
    EXPECT_FALSE(h.core.state().tariffs.has_value());
    // These values are changed before the read so the test can show that the read sets only the
    // check box and does not touch the zones.
    s.oneTariff = false;
    s.zones[0].tariff = "3";
    h.ops.startReadSettings();
    ASSERT_TRUE(h.runChain());
    EXPECT_TRUE(s.oneTariff);
    EXPECT_EQ("3", s.zones[0].tariff.toStdString()) << "the schedule is left as it was";
}

TEST_F(Chains, RefusedSummerFlagShowsItsMessageAndGoesOnWithTheDisplayMode)
{
    // The core answers SetSummerFlag with an error, and the chain is expected to show its message
    // and go on to the display mode and the password.
    h.core.faults().add(sim::FaultRule::error(SetSummerFlag, 4));
    h.data.settings().display = 9;
    h.prompter.expectError("Запись установок",
                           "Ошибка при записи флага автоперехода на летнее время. Не знаю что и посоветовать.");
    h.ops.startWriteSettings();
    ASSERT_TRUE(h.runChain());
    EXPECT_TRUE(h.prompter.allAnswered());
    EXPECT_EQ(9, h.core.state().displayMode);
    // count() counts the recorded requests whose first byte is the given function, so a value of 1
    // means no retry was sent.
    EXPECT_EQ(1u, h.link.count(SetSummerFlag)) << "a refused setting is not sent again";
    EXPECT_EQ(1u, h.link.count(SetPassword));
}

TEST_F(Chains, InvalidZoneTimeStopsFillingTheSchedule)
{
    sim::TariffSchedule bad{};
    for (int k = 0; k < 6; ++k)
        bad[size_t(k)] = {uint8_t(1 + k % 3), ByteToBcd(2 * k), 0x00};
    // Zone 3 gets an hour byte that is not a valid time, so filling the schedule stops at this
    // zone.
    bad[3].hour = 0x25; // 25 o'clock
    h.core.state().tariffs = bad;
    h.prompter.expectError("Чтение установок", "Получены некорректные данные тарифного расписания.");
    h.ops.startReadSettings();
    ASSERT_TRUE(h.runChain());
    const ReaderSettings& s = h.data.settings();
    EXPECT_EQ(QTime(4, 0), s.zones[2].start);
    // Zone 3 still has the value it held before the read, not the value taken from the core.
    EXPECT_EQ(QTime(11, 30), s.zones[3].start) << "zones from the bad one on keep their values";
    // The single GetPassword request shows that the chain went on after the schedule error.
    EXPECT_EQ(1u, h.link.count(GetPassword)) << "the chain goes on with the billing day";
}

TEST_F(Chains, JournalReadFillsTheGridSkipsUnknownLengthsAndReportsTheShortfall)
{
    // Three 18-byte records and one 2-byte record whose length matches no journal record; the read
    // skips that record, so the summary reports 3 of 4.
    h.core.state().databases[6].records = {
        QByteArray::fromHex("000123A00503010000020000030000780000"),
        QByteArray::fromHex("000123A00603010000020000030000780000"),
        QByteArray::fromHex("0099"), // a length of no journal record
        QByteArray::fromHex("000456A00703010000020000030000780000"),
    };
    // A record left in the grid beforehand must be gone after the read.
    h.data.journalGrid().appendRecord({"stale"});
    h.prompter.expect("Чтение журнала", "Считаны данные о 3 записях  из 4.", Prompter::Icon::Warning,
                      Prompter::Buttons::Ok, Prompter::Answer::Ok);
    h.ops.startReadJournal();
    ASSERT_TRUE(h.runChain());
    EXPECT_TRUE(h.prompter.allAnswered());
    TextGrid& g = h.data.journalGrid();
    ASSERT_EQ(3, g.recordCount()) << "the read replaces what the grid held";
    EXPECT_EQ("000123", g.cell(1, 0).toStdString());
    // The second record begins with the same bytes as the first, and the test expects its first
    // cell to be empty.
    EXPECT_EQ("", g.cell(2, 0).toStdString());
    EXPECT_EQ("000456", g.cell(3, 0).toStdString());
    // The header shows the count the reader reported (4), not the 3 records that were read.
    EXPECT_EQ("4", h.data.header().journalCount.toStdString());
}

TEST_F(Chains, EmptyJournalEndsAfterItsCount)
{
    h.ops.startReadJournal();
    ASSERT_TRUE(h.runChain());
    // With a count of zero the chain sends no ReadFirst and leaves the grid empty.
    EXPECT_EQ(0u, h.link.count(ReadFirst));
    EXPECT_EQ(0, h.data.journalGrid().recordCount());
    EXPECT_EQ("0", h.data.header().journalCount.toStdString());
}

TEST_F(Chains, DatabaseListAsksEveryNameAndTheCountsOfNamedOnes)
{
    auto& dbs = h.core.state().databases;
    // Nine databases get names; only database 9 also gets records, two of them.
    for (int db : {0, 1, 2, 3, 4, 5, 6, 7, 9})
        dbs[size_t(db)].name = name12(db == 9 ? "Маршрут 2" : "БД");
    dbs[9].records = {QByteArray(12, '\1'), QByteArray(12, '\2')};
    // Requests recorded before this point belong to the poll and are skipped by the counting loop.
    const size_t start = h.link.requests.size();
    h.ops.startReadList();
    ASSERT_TRUE(h.runChain());
    // The requests of the chain: from its start to the version request that resumes the poll.
    size_t names = 0, counts = 0;
    for (size_t i = start; i < h.link.requests.size(); ++i) {
        const uint8_t fn = uint8_t(h.link.requests[i].at(0));
        // The names > 0 guard lets a version request sent before the first name pass, so the loop
        // stops only at the poll's version request after the chain.
        if (fn == GetVersion && names > 0)
            break;
        names += fn == GetDbName;
        // Count requests are counted only once the name requests have begun, so the poll's own
        // count requests before the chain are left out.
        counts += fn == GetCount && names > 0;
    }
    // One name request for each database number, 0 to 63, followed by a count request for each of
    // the nine named databases.
    EXPECT_EQ(64u, names);
    EXPECT_EQ(9u, counts);
    const TextList& list = h.data.databaseList();
    ASSERT_EQ(9, list.rowCount());
    // Row 8 is the ninth named database, number 9, with its two records.
    EXPECT_EQ("9", list.cell(8, 0).toStdString());
    EXPECT_EQ("Маршрут 2", list.cell(8, 1).toStdString());
    EXPECT_EQ("2", list.cell(8, 2).toStdString());
    EXPECT_EQ("Маршрут 2", h.engine.dbNames()[9].toStdString());
    EXPECT_EQ(0, h.engine.gaugePosition()) << "the poll's version reply resets the gauge";
}

TEST_F(Chains, ClearsAskFirstAndCancelSendsNothing)
{
    h.core.state().databases[7].records = {QByteArray(10, '\0')};
    h.prompter.expect("Очистка ридера", "Данные в БД ридера \"Дневник\" будут уничтожены !",
                      Prompter::Icon::Warning, Prompter::Buttons::OkCancel, Prompter::Answer::Cancel);
    // With Cancel as the answer, the chain does not start and the reader actions stay enabled.
    h.ops.startClearDiary();
    EXPECT_TRUE(h.engine.readerActionsOn()) << "Cancel changes nothing";
    // Three seconds of polling give any clear request time to go out; none does.
    h.time.advance(3000);
    EXPECT_EQ(0u, h.link.count(ClearDb));

    h.prompter.expect("Очистка ридера", "Данные в БД ридера \"Дневник\" будут уничтожены !",
                      Prompter::Icon::Warning, Prompter::Buttons::OkCancel, Prompter::Answer::Ok);
    h.ops.startClearDiary();
    ASSERT_TRUE(h.runChain());
    EXPECT_TRUE(h.core.state().databases[7].records.isEmpty());

    // A street record is one leading byte followed by a 12-byte name; the poll must pick it up
    // before the clear can empty the list.
    h.core.state().databases[5].records = {name12("САДОВАЯ").prepend(char(1))};
    ASSERT_TRUE(h.runUntil([&] { return h.data.streets().size() == 1; }));
    h.prompter.expect("Очистка ридера", "Данные в БД ридера \"Улицы\" !", Prompter::Icon::Warning,
                      Prompter::Buttons::OkCancel, Prompter::Answer::Ok);
    h.ops.startClearStreets();
    // The street list is emptied as soon as the clear is confirmed, before any exchange with the
    // reader.
    EXPECT_EQ(0, h.data.streets().size()) << "the list is emptied at once";
    ASSERT_TRUE(h.runChain());
    EXPECT_TRUE(h.core.state().databases[5].records.isEmpty());
    EXPECT_TRUE(h.prompter.allAnswered());
}

namespace {

// A 37-byte ТЕЛВ-2 record body (from frame offset 3) for meter n on route database routeDb.
QByteArray telv2Record(int n, int routeDb)
{
    QByteArray r = QByteArray::fromHex("000000" "3012" "1506" "05" "00" "010002000300040005000600" "07" "02"
                                       "5B0900" "FE" "00" "0C" "00" "8A870100");
    // Bytes 0 to 2 hold the meter number as three BCD pairs: for n = 499 they are 0x00, 0x04 and
    // 0x99, which the grid shows as "000499".
    r[0] = char(ByteToBcd(n / 10000 % 100));
    r[1] = char(ByteToBcd(n / 100 % 100));
    r[2] = char(ByteToBcd(n % 100));
    // Byte 27 holds the number of the route database that the record refers to.
    r[27] = char(routeDb);
    return r;
}

} // namespace

TEST_F(Chains, LongFamilyReadInsertsAClockReadAboutEvery500ms)
{
    auto& records = h.core.state().databases[0].records;
    for (int i = 0; i < 500; ++i)
        records.append(telv2Record(i, 0));
    // The poll must report all 500 records in the header before the family read starts.
    ASSERT_TRUE(h.runUntil([&] { return h.data.header().counts[size_t(Family::Telv2)] == "500"; }));

    const size_t start = h.link.requests.size();
    const int64_t t0 = h.time.elapsedMs();
    h.ops.startReadFamily(Family::Telv2);
    // The longer limit of 120000 ms gives the 500 single-record exchanges, plus the clock reads
    // between them, time to finish.
    ASSERT_TRUE(h.runChain(120000));
    const int64_t took = h.time.elapsedMs() - t0;

    TextGrid& grid = h.data.familyGrid(Family::Telv2);
    ASSERT_EQ(500, grid.recordCount());
    EXPECT_EQ("000499", grid.cell(500, 3).toStdString());
    EXPECT_EQ("500", h.data.header().gridCounts[size_t(Family::Telv2)].toStdString());
    size_t clocks = 0, reads = 0;
    for (size_t i = start; i < h.link.requests.size(); ++i) {
        const uint8_t fn = uint8_t(h.link.requests[i].at(0));
        if (fn == GetVersion)
            break;
        clocks += fn == GetClock;
        reads += fn == ReadNext;
    }
    EXPECT_EQ(500u, reads) << "499 records after the first, and the one that ends the read";
    // About one clock read is expected for each kTickMs of the read's duration, within two either
    // way.
    const double expected = double(took) / kTickMs;
    EXPECT_NEAR(expected, double(clocks), 2.0) << "read took " << took << " ms";
}

TEST_F(Chains, RouteNamesAreAskedOnceAndAnUnnamedRouteEachTime)
{
    auto& dbs = h.core.state().databases;
    // Only route 8 gets a name; route 9 is left unnamed.
    dbs[8].name = name12("Центр");
    dbs[1].records = {telv2Record(1, 8), telv2Record(2, 8), telv2Record(3, 9), telv2Record(4, 9)};
    ASSERT_TRUE(h.runUntil([&] { return h.data.header().counts[size_t(Family::Vakl4)] == "4"; }));
    const size_t names = h.link.count(GetDbName);
    h.ops.startReadFamily(Family::Vakl4);
    ASSERT_TRUE(h.runChain());
    // One name request for route 8, whose name is then reused, plus one for each of the two
    // records that point at the unnamed route 9.
    EXPECT_EQ(3u, h.link.count(GetDbName) - names) << "route 8 once, the unnamed route 9 for each record";
    TextGrid& grid = h.data.familyGrid(Family::Vakl4);
    EXPECT_EQ("Центр", grid.cell(1, 17).toStdString());
    EXPECT_EQ("Центр", grid.cell(2, 17).toStdString());
    // Records on the unnamed route leave the route column empty.
    EXPECT_EQ("", grid.cell(3, 17).toStdString());
}

TEST_F(Chains, MeterReadShorterThanItsCountShowsTheMeterSummary)
{
    // A record of no known length ends the read before the count is reached.
    h.core.state().databases[0].records = {telv2Record(1, 0), telv2Record(2, 0), QByteArray::fromHex("0000")};
    ASSERT_TRUE(h.runUntil([&] { return h.data.header().counts[size_t(Family::Telv2)] == "3"; }));
    h.prompter.expect("Чтение БД ТЕЛВ-2", "Считаны данные о 2 счетчиках  из 3.", Prompter::Icon::Warning,
                      Prompter::Buttons::Ok, Prompter::Answer::Ok);
    h.ops.startReadFamily(Family::Telv2);
    ASSERT_TRUE(h.runChain());
    EXPECT_TRUE(h.prompter.allAnswered());
    EXPECT_EQ(2, h.data.familyGrid(Family::Telv2).recordCount());
}

TEST_F(Chains, ZkvReadShorterThanItsCountShowsTheSensorSummary)
{
    const QByteArray sensor = QByteArray::fromHex("123456302010950610270003050011960620" "4E0004E803");
    // Three complete sensor records and a 2-byte record that ends the read, giving 3 of 4.
    h.core.state().databases[63].records = {sensor, sensor, sensor, QByteArray::fromHex("0000")};
    ASSERT_TRUE(h.runUntil([&] { return h.data.header().counts[size_t(Family::Zkv)] == "4"; }));
    h.prompter.expect("Чтение БД ЖКВ", "Считаны данные о 3 датчиков  из 4.", Prompter::Icon::Warning,
                      Prompter::Buttons::Ok, Prompter::Answer::Ok);
    h.ops.startReadFamily(Family::Zkv);
    ASSERT_TRUE(h.runChain());
    EXPECT_TRUE(h.prompter.allAnswered());
    EXPECT_EQ(3, h.data.familyGrid(Family::Zkv).recordCount());

    // A second read appends: every record is listed twice.
    h.prompter.expect("Чтение БД ЖКВ", "Считаны данные о 6 датчиков  из 4.", Prompter::Icon::Warning,
                      Prompter::Buttons::Ok, Prompter::Answer::Ok);
    h.ops.startReadFamily(Family::Zkv);
    ASSERT_TRUE(h.runChain());
    // The grid is not cleared before a family read, so the second read adds three more rows, and
    // the summary shows 6 of 4.
    EXPECT_EQ(6, h.data.familyGrid(Family::Zkv).recordCount());
}

TEST_F(Chains, FamilyClearAsksWithTheFamilyName)
{
    h.core.state().databases[2].records = {QByteArray(18, '\0')};
    h.prompter.expect("Очистка ридера", "Данные в БД ридера ТЕЛВ-1 будут уничтожены !", Prompter::Icon::Warning,
                      Prompter::Buttons::OkCancel, Prompter::Answer::Ok);
    h.ops.startClearFamily(Family::Telv1);
    ASSERT_TRUE(h.runChain());
    EXPECT_TRUE(h.core.state().databases[2].records.isEmpty());
}

namespace {

// A chain owned outside the engine, as the route transfers are: the name and count of one
// route database, with its own refusal handling and a street list it keeps over time-outs.
class RouteProbe : public Chain {
public:
    // addChain registers this chain with the engine, and the ChainEngine it returns is kept for
    // moving between steps.
    explicit RouteProbe(Engine& engine) : engine_(engine.addChain(*this)) {}

    static constexpr int kName = 300, kCount = 301;
    int db = 9;
    int count = -1;
    int refusals = 0;
    bool keepStreets = true;

    void start()
    {
        engine_.prepareChain(true);
        // The chain starts at its name step; the engine then asks request() for that step's
        // request.
        engine_.setStepNo(kName);
    }
    bool ownsStep(int step) const override { return step == kName || step == kCount; }
    Request request(int step) override
    {
        // Both requests carry the same payload, a single byte holding the database number.
        const QByteArray payload(1, char(db));
        return step == kName ? Request{GetDbName, payload, QStringLiteral("Запрос названия маршрута")}
                             : Request{GetCount, payload, QStringLiteral("Запрос числа записей маршрута")};
    }
    void onReply(const RxCollector& reply) override
    {
        if (engine_.stepNo() == kName && reply.function() == GetDbName)
            engine_.setStepNo(reply.length() == 15 ? kCount : StepVersion);
        else if (engine_.stepNo() == kCount && reply.function() == GetCount && reply.at(2) == db) {
            // The count is a little-endian 16-bit value in bytes 3 and 4: bytes 0x02 and 0x00 give
            // 2.
            count = reply.at(3) | (reply.at(4) << 8);
            engine_.setStepNo(StepVersion);
        }
    }
    // A refusal ends the chain back in the poll without setting a count.
    void onRefused() override
    {
        ++refusals;
        engine_.setStepNo(StepVersion);
    }
    bool keepsStreetsOnTimeout(int) const override { return keepStreets; }

private:
    ChainEngine& engine_;
};

} // namespace

TEST_F(Chains, ChainPluggedInFromOutsideOwnsItsStepsAndSharesTheEnginesReplyHandling)
{
    RouteProbe probe(h.engine);
    h.core.state().databases[9].name = name12("ЛЕСНАЯ-2");
    h.core.state().databases[9].records = {QByteArray(10, '\1'), QByteArray(10, '\2')};
    QStringList statuses;
    // Collects every status text so the test can check that the chain's own step description was
    // shown.
    QObject::connect(&h.engine, &Engine::statusTextChanged, [&](const QString& s) { statuses << s; });

    probe.start();
    EXPECT_FALSE(h.engine.readerActionsOn());
    ASSERT_TRUE(h.runChain());
    EXPECT_EQ(2, probe.count);
    EXPECT_EQ(QStringLiteral("ЛЕСНАЯ-2"), h.engine.dbNames()[9].trimmed()) << "names go into DbNames for every chain";
    EXPECT_TRUE(statuses.contains(QStringLiteral("Запрос числа записей маршрута")));

    // A refusal at its step is the chain's to handle; the engine does not repeat the request.
    h.core.faults().add(sim::FaultRule::error(GetCount, 4, uint8_t(9), 1));
    probe.count = -1;
    probe.start();
    ASSERT_TRUE(h.runChain());
    EXPECT_EQ(1, probe.refusals);
    // The count stays at -1 because no count reply was accepted.
    EXPECT_EQ(-1, probe.count);
}

TEST_F(Chains, TimeOutAtAChainStepKeepsTheStreetListOnlyWhenTheChainSaysSo)
{
    h.core.state().databases[5].records = {name12("САДОВАЯ").prepend(char(1))};
    // Waits until the poll has read the street and is back at its version step, so the chain
    // starts from a known point.
    ASSERT_TRUE(h.runUntil([&] { return h.data.streets().size() == 1 && h.engine.stepNo() == StepVersion; }));

    RouteProbe probe(h.engine);
    for (const bool keep : {true, false}) {
        probe.keepStreets = keep;
        ASSERT_TRUE(h.runUntil([&] { return h.engine.stepNo() == StepVersion; }));
        // The core stays silent on the next request, so the chain's first step gets no answer and
        // times out.
        h.core.faults().add(sim::FaultRule::silenceFirst(1));
        probe.start();
        // The outstanding poll reply, then the chain's first request goes unanswered.
        ASSERT_TRUE(h.runUntil([&] { return h.engine.stepNo() == RouteProbe::kName; }));
        // Moving past the reply time-out triggers the time-out handling, which keeps or clears the
        // streets according to keepsStreetsOnTimeout.
        h.time.advance(kReplyTimeoutMs + 50);
        EXPECT_EQ(keep ? 1 : 0, h.data.streets().size()) << "keep " << keep;
        // After the time-out the engine must still return to the poll, so the next pass of the
        // loop starts cleanly.
        ASSERT_TRUE(h.runChain());
    }
}
