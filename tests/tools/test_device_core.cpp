// The emulated reader's command set, driven frame by frame in-process.
#include "DeviceCore.h"
#include "SimTestUtil.h"

#include "common/Cp1251.h"

#include <gtest/gtest.h>

using namespace tk::sim;
using namespace tk::sim::test;

namespace {

// Pads the CP1251 bytes of text with zero bytes to kNameSize, the form a database name takes in
// DeviceState. Here it gives the five name bytes of db 8 followed by zeros, as the first test's
// name reply shows.
QByteArray name12(const QString& text)
{
    QByteArray b = tk::toCp1251(text);
    return b + QByteArray(kNameSize - b.size(), '\0');
}

// A reader on version 0x06, build 0x01, with records in databases 0, 2 and 8, a name only on 8,
// six tariff zones and set values for billing, summer flag, display mode and password. The refusal
// test reads these values back to prove that refused writes left them as they were, so changing
// them here means changing the expected replies there.
DeviceState sampleState()
{
    DeviceState s;
    s.version = 0x06;
    s.build = 0x01;
    s.databases[0].records = {hexBytes("11 22"), hexBytes("33 44 55")};
    s.databases[2].records = {hexBytes("66")};
    s.databases[8].name = name12(QStringLiteral("Центр"));
    s.databases[8].records = {hexBytes("77 88")};
    // Each zone is a tariff followed by the BCD hour and minute it starts at. The first test's
    // "six zones" reply lists them in this order.
    s.tariffs = TariffSchedule{{{1, 0x00, 0x00}, {2, 0x06, 0x30}, {3, 0x08, 0x30},
                                {2, 0x11, 0x30}, {3, 0x17, 0x30}, {2, 0x20, 0x30}}};
    s.billingHour = 0x00;
    s.billingDay = 0x01;
    s.summerFlag = 0x80;
    s.displayMode = 0x05;
    s.password = 1234;
    return s;
}

class DeviceCoreTest : public ::testing::Test {
protected:
    // The clock callback returns host by value on each call, so a test moves the reader's time by
    // assigning host. host is declared before core, so it is constructed first.
    DeviceCoreTest() : core(sampleState(), [this] { return host; }) {}

    // Both sides as hex without the CRC, so that a failure shows the frames side by side.
    std::string ask(const char* request) { return show(core.handle(frameOf(request))); }
    // The expected frame goes through the same frameOf and show as the actual answer, so both
    // sides compare as hex text of the same form, without the CRC.
    static std::string reply(const char* frame) { return show(frameOf(frame)); }

    struct Exchange {
        const char* request;
        const char* reply;
        const char* note;
    };
    // All exchanges go to the same core in list order, so each row sees the state that earlier
    // rows left. A failing row does not stop the rest, and the trace names its note and request.
    void run(std::initializer_list<Exchange> exchanges)
    {
        for (const Exchange& e : exchanges) {
            SCOPED_TRACE(std::string(e.note) + ": " + e.request);
            EXPECT_EQ(ask(e.request), reply(e.reply));
        }
    }

    // Wednesday 15 June 2005, 14:07:09. With clockOffsetMs at 0 the reader answers exactly this
    // time, as the clock-image test encodes it.
    QDateTime host{QDate(2005, 6, 15), QTime(14, 7, 9)};
    DeviceCore core;
};

// Most writes are followed by a read of the same setting. The second byte counts the code, itself
// and the payload: "00 02" is code and length alone, while "00 04 06 01" adds the version 06 and
// build 01. The password goes low byte first: 1234 is 0x04D2, so D2 04, and 12345 is 0x3039, so 39
// 30. "0D 02" with no zones sets a single tariff, which then reads back with no zone bytes.
TEST_F(DeviceCoreTest, AnswersTheCommandSetInOrder)
{
    run({
        {"00 02", "00 04 06 01", "version"},
        {"03 03 00", "03 05 00 02 00", "count of db 0"},
        {"03 03 3F", "03 05 3F 00 00", "count of an empty db"},
        {"0A 03 08", "0A 0F 08 D6 E5 ED F2 F0 00 00 00 00 00 00 00", "name of a named db"},
        {"0A 03 09", "0A 03 09", "name of an unnamed db"},
        {"0C 02", "0C 14 01 00 00 02 06 30 03 08 30 02 11 30 03 17 30 02 20 30", "six zones"},
        {"0D 02", "0D 02", "set single tariff"},
        {"0C 02", "0C 02", "single tariff read back"},
        {"0D 14 02 00 00 01 07 00 03 07 01 01 12 00 02 22 59 03 23 00", "0D 02", "set six zones"},
        {"0C 02", "0C 14 02 00 00 01 07 00 03 07 01 01 12 00 02 22 59 03 23 00", "zones read back"},
        {"0E 02", "0E 04 00 01", "billing hour and day"},
        {"0F 04 23 31", "0F 02", "set billing 23 h, day 31"},
        {"0E 02", "0E 04 23 31", "billing read back"},
        {"10 02", "10 03 80", "summer flag"},
        {"11 03 00", "11 02", "summer switching off"},
        {"10 02", "10 03 00", "summer flag read back"},
        {"12 02", "12 03 05", "display mode"},
        {"13 03 0F", "13 02", "set display bits"},
        {"12 02", "12 03 0F", "display read back"},
        {"14 02", "14 04 D2 04", "password 1234"},
        {"15 04 39 30", "15 02", "set password 12345"},
        {"14 02", "14 04 39 30", "password read back"},
        {"09 03 00", "09 03 00", "clear db 0"},
        {"03 03 00", "03 05 00 00 00", "cleared db counts 0"},
    });
}

// Each refusal answers with the request's code with 0x80 set, a length of 3 and one status byte.
// Going by the notes, 01 is an unknown code, 02 a payload of the wrong size and 04 a value out of
// range. The rows after the comment read every setting back and expect the sample values.
TEST_F(DeviceCoreTest, RefusesWhatTheReaderCannotTakeAndKeepsItsState)
{
    run({
        {"05 02", "85 03 01", "unused code 5"},
        {"07 03 00", "87 03 01", "unused code 7"},
        {"16 02", "96 03 01", "code above the set"},
        {"80 02", "80 03 01", "code with bit 7"},
        {"00 03 00", "80 03 02", "version with a payload"},
        {"03 02", "83 03 02", "count without a db"},
        {"01 03 00", "81 03 02", "clock with a payload"},
        {"02 07 00 00 00 01 01", "82 03 02", "clock image one byte short"},
        {"08 04 08 00", "88 03 02", "record of no known form"},
        {"0B 04 08 00", "8B 03 02", "name of one byte"},
        {"0D 05 01 00 00", "8D 03 02", "one tariff zone"},
        {"15 03 01", "95 03 02", "one password byte"},
        {"03 03 40", "83 03 04", "count of db 64"},
        {"04 03 FF", "84 03 04", "read of db 255"},
        {"09 03 40", "89 03 04", "clear of db 64"},
        {"0A 03 40", "8A 03 04", "name of db 64"},
        {"0B 0F 3F 41 00 00 00 00 00 00 00 00 00 00 00", "8B 03 04", "name for db 63"},
        {"0B 03 3F", "8B 03 04", "delete of db 63"},
        {"0F 04 24 01", "8F 03 04", "billing hour 24"},
        {"0F 04 1A 01", "8F 03 04", "billing hour not BCD"},
        {"0F 04 00 00", "8F 03 04", "billing day 0"},
        {"0F 04 00 32", "8F 03 04", "billing day 32"},
        {"0D 14 01 00 00 02 06 30 03 06 30 02 11 30 03 17 30 02 20 30", "8D 03 04", "zone time repeated"},
        {"0D 14 01 00 00 02 06 30 03 05 30 02 11 30 03 17 30 02 20 30", "8D 03 04", "zone time going back"},
        {"0D 14 01 00 00 04 06 30 03 08 30 02 11 30 03 17 30 02 20 30", "8D 03 04", "tariff 4"},
        {"0D 14 01 00 00 02 06 60 03 08 30 02 11 30 03 17 30 02 20 30", "8D 03 04", "minute 60"},
        {"11 03 01", "91 03 04", "summer flag other than 00/80"},
        {"13 03 10", "93 03 04", "display bit 4"},
        // Nothing above changed the settings.
        {"0C 02", "0C 14 01 00 00 02 06 30 03 08 30 02 11 30 03 17 30 02 20 30", "zones kept"},
        {"0E 02", "0E 04 00 01", "billing kept"},
        {"10 02", "10 03 80", "summer flag kept"},
        {"12 02", "12 03 05", "display kept"},
        {"14 02", "14 04 D2 04", "password kept"},
        {"0A 03 3F", "0A 03 3F", "db 63 still unnamed"},
    });
}

// Three damaged frames: one CRC bit flipped, a frame cut to four bytes, and one extra byte after
// the frame. Each gets status 03. The password check at the end proves that the first frame, a
// valid password write apart from its CRC, was not applied: 1234 remains, not 12345.
TEST_F(DeviceCoreTest, DamagedRequestGetsChecksumErrorAndChangesNothing)
{
    QByteArray badCrc = frameOf("15 04 39 30");
    // XOR 0x01 flips the lowest bit of the last byte, so the CRC no longer matches while the
    // length stays right.
    badCrc[badCrc.size() - 1] = char(badCrc[badCrc.size() - 1] ^ 0x01);
    EXPECT_EQ(show(core.handle(badCrc)), reply("95 03 03"));
    EXPECT_EQ(show(core.handle(frameOf("03 03 00").left(4))), reply("83 03 03")) << "frame cut short";
    EXPECT_EQ(show(core.handle(frameOf("00 02") + char(0))), reply("80 03 03")) << "byte beyond L + 2";
    EXPECT_EQ(core.state().password, 1234);
}

// clockImage and parseClockImage must undo each other. The first three bytes are second, minute
// and hour in BCD (09 07 14 for 14:07:09). Times are in UTC so the result does not depend on the
// machine's time zone.
TEST(ClockImage, EncodesTheExampleAndReadsItBack)
{
    const QDateTime wednesday(QDate(2005, 6, 15), QTime(14, 7, 9), Qt::UTC);
    EXPECT_EQ(show(clockImage(wednesday)), "09 07 14 55 66 01");
    EXPECT_EQ(parseClockImage(hexBytes("09 07 14 55 66 01")), wednesday);
    // Sunday counts 0, and the last year of the range.
    EXPECT_EQ(show(clockImage(QDateTime(QDate(2099, 12, 27), QTime(23, 59, 58), Qt::UTC))), "58 59 23 E7 12 18");
}

// Setting the clock stores an offset from host rather than a fixed time. After host moves 61
// seconds, the reader reads 03:05:06 instead of 03:04:05, and readerTime() gives that same moment.
TEST_F(DeviceCoreTest, SetClockMovesTheReaderClockWhichThenRunsWithTheHost)
{
    // Saturday 2 January 2010, 03:04:05.
    EXPECT_EQ(ask("02 08 05 04 03 82 C1 02"), reply("02 02"));
    EXPECT_EQ(ask("01 02"), reply("01 08 05 04 03 82 C1 02"));
    host = host.addSecs(61);
    EXPECT_EQ(ask("01 02"), reply("01 08 06 05 03 82 C1 02"));
    EXPECT_EQ(core.readerTime(), QDateTime(QDate(2010, 1, 2), QTime(3, 5, 6), Qt::UTC));
}

// Each bad image is refused with status 04. Afterwards clockOffsetMs is still 0 and the clock
// still reads host's time, so no refused image moved it.
TEST_F(DeviceCoreTest, RefusesClockImagesThatAreNoValidTime)
{
    // Each differs from the valid 09 07 14 55 66 01 in one field.
    const struct {
        const char* request;
        const char* note;
    } cases[] = {
        {"02 08 60 07 14 55 66 01", "second 60"},
        {"02 08 09 5A 14 55 66 01", "minute not BCD"},
        {"02 08 09 07 24 55 66 01", "hour 24"},
        {"02 08 09 07 14 40 66 01", "day 0"},
        {"02 08 09 07 14 70 62 01", "30 February"},
        {"02 08 09 07 14 55 73 01", "month 13"},
        {"02 08 09 07 14 55 26 01", "Monday for a Wednesday"},
        {"02 08 09 07 14 55 66 19", "year beyond 2099"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.note);
        EXPECT_EQ(ask(c.request), reply("82 03 04"));
    }
    EXPECT_EQ(core.state().clockOffsetMs, 0);
    EXPECT_EQ(ask("01 02"), reply("01 08 09 07 14 55 66 01"));
}

// Cursors are kept per database: reading db 2 between two reads of db 0 does not move db 0's
// cursor. Past the last record, ReadNext answers only the database number and keeps doing so, and
// ReadFirst starts over.
TEST_F(DeviceCoreTest, ReadFirstAndReadNextKeepOneCursorPerDatabase)
{
    run({
        {"04 03 00", "04 05 00 11 22", "first of db 0"},
        {"04 03 02", "04 04 02 66", "first of db 2"},
        {"06 03 00", "06 06 00 33 44 55", "db 0 goes on where it was"},
        {"06 03 00", "06 03 00", "no more records"},
        {"06 03 00", "06 03 00", "and stays at the end"},
        {"06 03 02", "06 03 02", "db 2 at its end"},
        {"04 03 00", "04 05 00 11 22", "ReadFirst starts again"},
        {"04 03 05", "04 03 05", "empty db"},
    });
}

// In db 5 the byte after the db number picks the street. Writing street 1 again replaces that
// record, so the count stays 2 and ReadFirst shows the new name. A record form that does not suit
// the database or firmware is refused with 02. Street 0 and databases 0, 63 and 72 are refused
// with 04.
TEST_F(DeviceCoreTest, WriteRecordStoresStreetsAndRouteRecords)
{
    run({
        {"08 10 05 01 D1 C0 C4 CE C2 C0 DF 00 00 00 00 00", "08 03 05", "street 1"},
        {"08 10 05 02 CC C8 D0 C0 00 00 00 00 00 00 00 00", "08 03 05", "street 2"},
        {"08 10 05 01 CB C5 CD C8 CD C0 00 00 00 00 00 00", "08 03 05", "street 1 again"},
        {"03 03 05", "03 05 05 02 00", "a street number names one street"},
        {"04 03 05", "04 10 05 01 CB C5 CD C8 CD C0 00 00 00 00 00 00", "renamed in place"},
        {"08 0F 0A 00 00 42 A0 01 00 0C 00 01 00 00 00", "08 03 0A", "route record, db without a name"},
        {"03 03 0A", "03 05 0A 01 00", "stored"},
        {"0A 03 0A", "0A 03 0A", "and still without a name"},
        {"08 0D 0A 00 00 42 A0 0C 00 01 00 00 00", "88 03 02", "13-byte form on firmware 6.01"},
        {"08 10 0A 01 41 00 00 00 00 00 00 00 00 00 00 00", "88 03 02", "street form into a route"},
        {"08 0F 05 00 00 42 A0 01 00 0C 00 01 00 00 00", "88 03 02", "route form into the streets"},
        {"08 10 05 00 41 00 00 00 00 00 00 00 00 00 00 00", "88 03 04", "street number 0"},
        {"08 0F 00 00 00 42 A0 01 00 0C 00 01 00 00 00", "88 03 04", "into meter data"},
        {"08 0F 3F 00 00 42 A0 01 00 0C 00 01 00 00 00", "88 03 04", "into sensor data"},
        {"08 0F 48 00 00 42 A0 01 00 0C 00 01 00 00 00", "88 03 04", "db 72"},
    });
}

// capacity caps the records of one database. A second route record in db 12 is refused with 05 and
// leaves one record. Renaming street 1 in a full db 5 still succeeds, because it needs no new
// place.
TEST_F(DeviceCoreTest, FullDatabaseAnswersMemoryFull)
{
    core.state().databases[12].capacity = 1;
    core.state().databases[5].capacity = 1;
    run({
        {"08 0F 0C 00 00 42 A0 01 00 0C 00 01 00 00 00", "08 03 0C", "the one place"},
        {"08 0F 0C 00 00 43 A0 01 00 0C 00 01 00 00 00", "88 03 05", "no second"},
        {"08 10 05 01 41 00 00 00 00 00 00 00 00 00 00 00", "08 03 05", "street 1 fills the streets"},
        {"08 10 05 01 42 00 00 00 00 00 00 00 00 00 00 00", "08 03 05", "renaming needs no place"},
        {"08 10 05 02 43 00 00 00 00 00 00 00 00 00 00 00", "88 03 05", "a new street does"},
    });
    EXPECT_EQ(core.state().databases[12].records.size(), 1);
}

// Each case starts a fresh DeviceState with only version and build set. It checks the reply, then
// that db landsIn holds one record and every other database none; -1 means none anywhere. Going by
// the notes, on 5.01 a request to db 72 lands in db 8 and there is no street base, and 4.00 has no
// db 72.
TEST(DeviceCoreFirmware, RecordFormFollowsTheFirmware)
{
    const struct {
        uint8_t version, build;
        const char* request;
        const char* reply;
        int landsIn; // -1: refused
    } cases[] = {
        {0x05, 0x01, "08 0D 48 00 00 42 A0 0C 00 01 00 00 00", "08 03 48", 8}, // house bits over db 8
        {0x05, 0x01, "08 0F 08 00 00 42 A0 01 00 0C 00 01 00 00 00", "88 03 02", -1},
        {0x05, 0x01, "08 10 05 01 41 00 00 00 00 00 00 00 00 00 00 00", "88 03 04", -1}, // no street base
        {0x04, 0x00, "08 0D 48 00 00 42 A0 0C 00 01 00 00 00", "88 03 04", -1}, // 72 is no db here
        {0x05, 0x02, "08 0F 08 00 00 42 A0 01 00 0C 00 01 00 00 00", "08 03 08", 8},
        {0x05, 0x99, "08 0F 3F 00 00 42 A0 01 00 0C 00 01 00 00 00", "08 03 3F", 63}, // route 56 before 6.00
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.request);
        DeviceState s;
        s.version = c.version;
        s.build = c.build;
        DeviceCore core(s);
        EXPECT_EQ(show(core.handle(frameOf(c.request))), show(frameOf(c.reply)));
        // Checks all kDatabaseCount databases, so a record written to the wrong one is caught as
        // well as a missing one.
        for (int db = 0; db < kDatabaseCount; ++db)
            EXPECT_EQ(core.state().databases[db].records.size(), db == c.landsIn ? 1 : 0) << "db " << db;
    }
}

// A twelve-byte payload names the database, and the db number alone deletes it along with its
// records. Twelve zero bytes are still a name, read back in full rather than as no name. ClearDb
// empties the records but keeps the name.
TEST_F(DeviceCoreTest, SetDbNameNamesOrDeletesAndClearDbKeepsTheName)
{
    run({
        {"0B 0F 0A D0 E5 EA E0 00 00 00 00 00 00 00 00", "0B 03 0A", "name db 10"},
        {"0A 03 0A", "0A 0F 0A D0 E5 EA E0 00 00 00 00 00 00 00 00", "named"},
        {"08 0F 0A 00 00 42 A0 01 00 0C 00 01 00 00 00", "08 03 0A", "a record"},
        {"0B 03 0A", "0B 03 0A", "delete db 10"},
        {"0A 03 0A", "0A 03 0A", "no name"},
        {"03 03 0A", "03 05 0A 00 00", "no records"},
        {"0B 0F 0B 00 00 00 00 00 00 00 00 00 00 00 00", "0B 03 0B", "twelve zero bytes"},
        {"0A 03 0B", "0A 0F 0B 00 00 00 00 00 00 00 00 00 00 00 00", "are still a name"},
        {"09 03 08", "09 03 08", "clear db 8"},
        {"0A 03 08", "0A 0F 08 D6 E5 ED F2 F0 00 00 00 00 00 00 00", "keeps its name"},
        {"03 03 08", "03 05 08 00 00", "loses its records"},
    });
}

} // namespace
