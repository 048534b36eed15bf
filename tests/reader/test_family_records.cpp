/*
 * Decodes reader record frames of each family into grid cells and checks the text each cell shows.
 * The checks cover locale-dependent decimal separators, street names looked up by number, route
 * names by database number, house numbers with suffixes, years resolved from year bits, invalid
 * dates, and frames of every length. The fixture supplies one known street (3) and one named route
 * database (8), and builds each frame as function byte, length byte and payload.
 */
#include "reader/FamilyRecords.h"

#include "EngineHarness.h"
#include "common/Regional.h"
#include "reader/StreetList.h"

#include <QLocale>

using namespace tk;
using namespace tk::reader;
using tk::test::hex;

namespace {

class FamilyRecords : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Russian locale gives the comma decimal separator the expected readings use.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        streets.append(3, "САДОВАЯ");
        names[8] = "Центр";
    }
    void TearDown() override { QLocale::setDefault(QLocale::c()); }

    // payload from the database byte on; the CRC is not looked at by the decoders.
    std::optional<FamilyRecord> decode(Family f, const char* payload, int year = 2006)
    {
        // The length byte counts the whole frame: 19 payload bytes give L = 21.
        QByteArray frame = QByteArray(1, char(ReadFirst)) + QByteArray(1, '\0') + hex(payload);
        frame[1] = char(frame.size());
        // The year argument is the current year, against which the record's year bits are
        // resolved.
        return decodeFamilyRecord(f, reinterpret_cast<const uint8_t*>(frame.constData()), int(frame.size()), year,
                                  streets, names);
    }

    // The texts the grid shows for a record, made with the locale in force.
    static QStringList cells(const std::optional<FamilyRecord>& r) { return readingCells(r->reading, regional::Formats()); }

    // Street numbers in records are looked up here, so only street 3 gets a name.
    StreetList streets;
    // Route database numbers map to names; only database 8 is named.
    reader::DbNames names;
};

} // namespace

// Checks both record lengths of the Telv1 family. A route with a known name leaves routeDbToName
// at -1.
TEST_F(FamilyRecords, Telv1BothForms)
{
    // L = 21: reading 40 9C 00 00 = 40000 / 4000; route 8 with house bits 1 (house 256 + 12, suffix 3).
    auto r = decode(Family::Telv1, "02 00 12 34 05 08 15 06 40 9C 00 00 48 0C 03 8A 87 01 00");
    ASSERT_TRUE(r);
    EXPECT_EQ(QStringList({"100234", "", "268/3", "001234", "15.06.2004", "08:05", "", "10,000", "Центр"}), cells(r));
    EXPECT_EQ(-1, r->routeDbToName);

    // Switching the locale changes only the decimal separator of the reading. The Russian locale
    // is restored at once for the checks that follow.
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ("10.000", cells(decode(Family::Telv1, "02 00 12 34 05 08 15 06 40 9C 00 00 00 0C 00 00 00 00 00"))[7].toStdString());
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));

    // L = 23: a 33-bit account, a street of the base, suffix А (0xC0), an unnamed route 9.
    r = decode(Family::Telv1, "02 00 12 34 05 08 15 06 40 9C 00 00 09 03 40 0C C0 00 00 00 00");
    ASSERT_TRUE(r);
    EXPECT_EQ("4294967296", cells(r)[0].toStdString());
    EXPECT_EQ("САДОВАЯ", cells(r)[1].toStdString());
    EXPECT_EQ("12А", cells(r)[2].toStdString());
    EXPECT_EQ("", cells(r)[8].toStdString());
    // Route 9 has no entry in names, so its cell stays empty and the record reports database 9 for
    // the caller to look up.
    EXPECT_EQ(9, r->routeDbToName) << "the route's name is asked for";
    r = decode(Family::Telv1, "02 00 12 34 05 08 15 06 40 9C 00 00 FF 03 40 0C C0 00 00 00 00");
    EXPECT_EQ(-1, r->routeDbToName) << "database 255 has no name to ask for";
    EXPECT_EQ("САДОВАЯ", cells(r)[1].toStdString());
}

// Checks the short form of a multi-tariff record. Its year is resolved against the 2006 passed in,
// and the year bits give 2004 in one record and 2005 in the other.
TEST_F(FamilyRecords, MultiTariffShortForm)
{
    // bit 16 byte 0x71, registers 0; check sum 7, corrections 2, work time 5B 09 00, difference FE.
    auto r = decode(Family::Telv2,
                    "00 00 00 42 30 12 31 12 05 71 00 00 00 00 00 00 00 00 00 00 00 00 07 02 5B 09 00 FE 00 00 00 "
                    "00 00 00 00");
    ASSERT_TRUE(r);
    EXPECT_EQ(QStringList({"", "", "", "000042", "31.12.2004", "12:30", "5", "65536", "0", "0", "65536", "65536",
                           "65536", "7", "19:57", "2", "-2", ""}),
              cells(r));
    EXPECT_EQ("31.12.2005", cells(decode(Family::Telv2,
                                   "00 00 00 42 30 12 71 12 05 00 00 00 00 00 00 00 00 00 00 00 00 00 07 02 5B 09 00 "
                                   "FE 00 00 00 00 00 00 00"))[4].toStdString())
        << "year bits 1 in January 2006";
}

// Account, street, house and route name are shown only when the record's route database is a
// route. Database 5 is not one, while database 8 is.
TEST_F(FamilyRecords, MultiTariffLongFormAndTheRouteCondition)
{
    // Route database 5 is no route: account, street, house and route stay empty although set.
    const char* notRoute = "01 00 00 43 30 12 15 06 05 01 00 00 02 00 00 03 00 00 04 00 00 05 00 00 06 00 00 "
                           "09 01 10 00 00 7F 05 03 40 0C C0 FF FF FF FF";
    auto r = decode(Family::Vakl4, notRoute);
    ASSERT_TRUE(r);
    for (int col : {0, 1, 2, 17})
        EXPECT_EQ("", cells(r)[col].toStdString()) << col;
    EXPECT_EQ("1", cells(r)[7].toStdString());
    EXPECT_EQ("6", cells(r)[12].toStdString());
    EXPECT_EQ("0:08", cells(r)[14].toStdString());
    EXPECT_EQ("127", cells(r)[16].toStdString());

    const char* onRoute = "01 00 00 43 30 12 15 06 05 01 00 00 02 00 00 03 00 00 04 00 00 05 00 00 06 00 00 "
                          "09 01 10 00 00 7F 08 03 40 00 00 FF FF FF FF";
    r = decode(Family::Vakl4, onRoute);
    ASSERT_TRUE(r);
    EXPECT_EQ("8589934591", cells(r)[0].toStdString());
    EXPECT_EQ("САДОВАЯ", cells(r)[1].toStdString());
    // House 0 counts as no house, so the cell stays empty.
    EXPECT_EQ("", cells(r)[2].toStdString()) << "house 0 is not shown";
    EXPECT_EQ("Центр", cells(r)[17].toStdString());
}

TEST_F(FamilyRecords, InvalidDatesAndEveryByteValue)
{
    // An impossible date goes into invalidDates under the record's account text, and its cell is
    // blank.
    auto r = decode(Family::Telv1, "02 00 12 34 05 08 31 02 40 9C 00 00 00 0C 00 8A 87 01 00");
    ASSERT_TRUE(r);
    EXPECT_EQ(std::vector<QString>{"001234"}, r->invalidDates) << "31 February";
    EXPECT_EQ("", cells(r)[4].toStdString());
    EXPECT_EQ("10,000", cells(r)[7].toStdString()) << "the rest of the record is kept";

    // Records of every length and byte value decode or are refused without reading past the end.
    for (Family f : {Family::Telv1, Family::Telv2, Family::Zkv}) {
        for (int length = 3; length <= 255; ++length) {
            for (uint8_t fill : {uint8_t(0x00), uint8_t(0xFF), uint8_t(0x99)}) {
                std::vector<uint8_t> frame(size_t(length), fill);
                frame[0] = ReadFirst;
                frame[1] = uint8_t(length);
                const auto rec = decodeFamilyRecord(f, frame.data(), length, 2026, streets, names);
                EXPECT_EQ(isRecordLength(f, length), rec.has_value());
            }
        }
    }
}

// Checks both Zkv record lengths. Contact times show as full date and time, 32-bit values print
// unsigned, and the longer form adds four values shown in cells 8 to 11.
TEST_F(FamilyRecords, ZkvBothForms)
{
    // First contact 10:20:30 on 15.06, last 11:00:05 on 16.06 (year bits 2 → 2006).
    auto r = decode(Family::Zkv,
                    "3F 12 34 56 30 20 10 95 06 10 27 00 03 05 00 11 96 06 20 4E 00 04 E8 03");
    ASSERT_TRUE(r);
    EXPECT_EQ(QStringList({"123456", "15.06.2006 10:20:30", "16.06.2006 11:00:05", "10000", "20000", "3", "4",
                           "1000", "", "", "", ""}),
              cells(r));
    r = decode(Family::Zkv,
               "3F 12 34 56 30 20 10 95 06 00 00 00 01 05 00 11 96 06 FF FF FF FF 01 00 02 00 03 00 04 00");
    ASSERT_TRUE(r);
    EXPECT_EQ("16777216", cells(r)[3].toStdString());
    EXPECT_EQ("4294967295", cells(r)[4].toStdString()) << "unsigned";
    EXPECT_EQ("", cells(r)[7].toStdString());
    EXPECT_EQ(QStringList({"1", "2", "3", "4"}), cells(r).mid(8));
}
