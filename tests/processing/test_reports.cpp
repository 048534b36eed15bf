// The four reports on small tables made for each case, through the real table layer.
#include "ProcessingTestSupport.h"

#include "common/Error.h"
#include "processing/BalanceGroups.h"
#include "processing/MeterTypes.h"
#include "processing/ReportRules.h"
#include "processing/Reports.h"
#include "store/dbf/TableScan.h"
#include "store/dbf/LocalSql.h"

#include <QLocale>
#include <algorithm>

using namespace tk;
using namespace tk::processing;

namespace {

// Every test gets freshly created tables in its own work directory, with a connection over them.
// The locale is set here because this file registers no global environment.
class Reports : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        work.createTables();
        // The connection is held through a pointer so that a test can close it, change files on
        // disk and open it again.
        sql = std::make_unique<store::LocalSql>(work.path());
    }

    // One reading. pers < 0 leaves the account empty. Telv1 keeps only the first current register.
    void reading(int type, qint64 pers, const QString& street, const QString& house, int number, QDate date,
                 std::array<double, 3> current, std::array<double, 3> billing = {0, 0, 0}, qint64 workTime = 0)
    {
        // Adds one reading row with every value bound by name. A negative pers binds NULL, so the
        // reading has no account.
        store::Params p;
        if (pers < 0)
            p.null(QStringLiteral("pers"));
        else
            p.integer(QStringLiteral("pers"), pers);
        p.text(QStringLiteral("street"), street).text(QStringLiteral("house"), house).integer(QStringLiteral("number"), number);
        p.date(QStringLiteral("date"), date).real(QStringLiteral("m1"), current[0]);
        // Type 0 goes to Telv1, which is given only the first current register. Every other type
        // gets all three current and billing-day registers and the work time.
        if (type == 0) {
            sql->execute({QStringLiteral("INSERT INTO Telv1(pers,street,house,number,date_meas,meas_1) "
                                         "VALUES(:pers,:street,:house,:number,:date,:m1)")},
                         p);
            return;
        }
        p.real(QStringLiteral("m2"), current[1]).real(QStringLiteral("m3"), current[2]);
        p.real(QStringLiteral("b1"), billing[0]).real(QStringLiteral("b2"), billing[1]).real(QStringLiteral("b3"), billing[2]);
        p.integer(QStringLiteral("wt"), workTime);
        // Only the table name, taken from readingTable(type), is spliced into the statement; all
        // the values are still bound.
        sql->execute({QStringLiteral("INSERT INTO ") + readingTable(type)
                          + QStringLiteral("(pers,street,house,number,date_meas,meas_1,meas_2,meas_3,meas_1_1,meas_2_1,meas_3_1,work_time) "
                                           "VALUES(:pers,:street,:house,:number,:date,:m1,:m2,:m3,:b1,:b2,:b3,:wt)")},
                     p);
    }
    void point(qint64 pers, const QString& street, const QString& house, int number, int type, const QString& subscriber,
               const QString& route)
    {
        test::addRoutePoint(*sql, pers, street, house, number, type, subscriber, route);
    }
    // Writes a balance group through the same writeGroup the application uses. Each of the five
    // lists holds sub-meter numbers for one meter type.
    void group(int number, int type, int kent, std::array<QStringList, 5> subs) { writeGroup(*sql, number, type, kent, subs); }

    static QDate d(int y, int m, int day) { return QDate(y, m, day); }

    // The cell of a data row under a caption (the first caption of that name).
    static QString at(const ReportGrid& g, size_t row, const QString& caption)
    {
        const int c = int(g.captions.indexOf(caption));
        EXPECT_GE(c, 0) << caption.toStdString();
        return c < 0 || row >= g.rows.size() ? QStringLiteral("<none>") : g.rows[row].value(c);
    }
    // The cells of a month group: the month cell and what follows it up to the next month.
    static QStringList month(const ReportGrid& g, size_t row, int m)
    {
        // Takes the columns from a month's caption up to the next month's caption; December runs
        // to the last column. With one tariff column shown, March gives two cells: the month cell
        // and its value.
        const int start = int(g.captions.indexOf(monthAbbreviation(m)));
        const int end = m == 12 ? int(g.captions.size()) : int(g.captions.indexOf(monthAbbreviation(m + 1)));
        return g.rows.at(row).mid(start, end - start);
    }

    test::WorkDir work;
    std::unique_ptr<store::LocalSql> sql;
};

// True for a row whose cells are all empty text; an empty list also counts, because all_of holds
// on no elements.
bool emptyRow(const QStringList& row)
{
    return std::all_of(row.begin(), row.end(), [](const QString& t) { return t.isEmpty(); });
}

} // namespace

TEST_F(Reports, ReadingsPeriodIsInclusiveTypesComeInOrderAndWorkTimeIsHoursColonMinutes)
{
    // Meter 200 is read on both sides of March and on its first and last days. Three rows come
    // back, so both ends of the period are inclusive.
    reading(1, 11, QStringLiteral("Лесная"), QStringLiteral("1"), 200, d(2024, 2, 29), {1, 2, 3}); // before the period
    reading(1, 11, QStringLiteral("Лесная"), QStringLiteral("1"), 200, d(2024, 3, 1), {10, 20, 30}, {5, 6, 7}, 125);
    reading(1, 11, QStringLiteral("Лесная"), QStringLiteral("1"), 200, d(2024, 3, 15), {11, 21, 31}, {5, 6, 7}, 59);
    reading(1, 11, QStringLiteral("Лесная"), QStringLiteral("1"), 200, d(2024, 3, 31), {12, 22, 32}, {5, 6, 7}, 60);
    reading(1, 11, QStringLiteral("Лесная"), QStringLiteral("1"), 200, d(2024, 4, 1), {13, 23, 33}); // after it
    reading(1, 12, QStringLiteral("Аптечная"), QStringLiteral("2"), 201, d(2024, 3, 10), {1, 1, 1}, {0, 0, 0}, 0);
    reading(0, 10, QStringLiteral("Лесная"), QStringLiteral("3"), 100, d(2024, 3, 10), {7.125, 0, 0});

    ReportInputs in;
    in.from = d(2024, 3, 1);
    in.to = d(2024, 3, 31);
    ReportGrid g;
    readingsReport(*sql, in, g);
    // The title gives the period in two-digit-year form, while the cells below give dates with
    // four-digit years.
    EXPECT_EQ(g.title, QStringLiteral("Показания с 01.03.24 по 31.03.24"));
    EXPECT_EQ(g.captions.size(), 17);
    ASSERT_EQ(g.rows.size(), 5u);
    // Telv1 first; its cells after the first register are empty.
    EXPECT_EQ(g.rows[0], (QStringList{"10", "Лесная", "3", "100", "10.03.2024", "", "", "7,125", "", "", "", "", "", "", "", "", ""}));
    // Then Telv2 by street, house, date.
    EXPECT_EQ(at(g, 1, QStringLiteral("Улица")), QStringLiteral("Аптечная"));
    // Work time is stored in minutes and shown as hours:minutes with no zero padding: 125 gives
    // 2:5, 59 gives 0:59, 60 gives 1:0, and 0 gives an empty cell.
    EXPECT_EQ(at(g, 1, QStringLiteral("Нараб.")), QString()); // 0 minutes
    EXPECT_EQ(at(g, 2, QStringLiteral("Дата")), QStringLiteral("01.03.2024"));
    EXPECT_EQ(at(g, 2, QStringLiteral("Нараб.")), QStringLiteral("2:5"));
    EXPECT_EQ(at(g, 3, QStringLiteral("Нараб.")), QStringLiteral("0:59"));
    EXPECT_EQ(at(g, 4, QStringLiteral("Нараб.")), QStringLiteral("1:0"));
    EXPECT_EQ(at(g, 4, QStringLiteral("Дата")), QStringLiteral("31.03.2024"));
    // Row 4 is the 31 March reading: current register 1 is 12 and billing register 3 is 7. The
    // Telv1 row above shows 7.125 as "7,125" under the Russian locale.
    EXPECT_EQ(at(g, 4, QStringLiteral("1 тариф")), QStringLiteral("12"));
    EXPECT_EQ(at(g, 4, QStringLiteral("3 тар.на расч.")), QStringLiteral("7"));

    // Every box unchecked: the meter column alone.
    for (const char* name : {"CheckDate", "CheckTime", "CheckStatus", "CheckT1", "CheckT2", "CheckT3", "CheckC1", "CheckC2", "CheckC3",
                             "CheckCheckSum", "CheckAccum", "CheckCorrect", "CheckDelta"})
        in.settings.set(QString::fromLatin1(name), 0);
    // With every check box and the three identity flags off, the meter number is the only column
    // left. Row 1 is meter 201, because Аптечная sorts before Лесная.
    in.readingsPers = in.readingsStreet = in.readingsHouse = false;
    readingsReport(*sql, in, g);
    EXPECT_EQ(g.captions, QStringList{QStringLiteral("Счётчик")});
    ASSERT_EQ(g.rows.size(), 5u);
    EXPECT_EQ(g.rows[1], QStringList{QStringLiteral("201")});

    // An end before the start: the header and one empty row.
    in.from = d(2024, 3, 31);
    in.to = d(2024, 3, 1);
    readingsReport(*sql, in, g);
    ASSERT_EQ(g.rows.size(), 1u);
    EXPECT_TRUE(emptyRow(g.rows[0]));
}

TEST_F(Reports, StreetTextIsBoundAndAHouseWithoutStreetFiltersNothing)
{
    reading(1, 1, QStringLiteral("Д'АРКА"), QStringLiteral("5"), 300, d(2024, 3, 5), {1, 1, 1});
    reading(1, 2, QStringLiteral("Д'АРКА"), QStringLiteral("6"), 301, d(2024, 3, 5), {1, 1, 1});
    reading(1, 3, QStringLiteral("Садовая"), QStringLiteral("5"), 302, d(2024, 3, 5), {1, 1, 1});
    ReportInputs in;
    in.from = d(2024, 3, 1);
    in.to = d(2024, 3, 31);
    // The apostrophe in the street is bound, so it matches both Д'АРКА rows; adding house 6
    // narrows the result to meter 301.
    in.street = QStringLiteral("Д'АРКА");
    ReportGrid g;
    readingsReport(*sql, in, g);
    ASSERT_EQ(g.rows.size(), 2u);
    in.house = QStringLiteral("6");
    readingsReport(*sql, in, g);
    ASSERT_EQ(g.rows.size(), 1u);
    EXPECT_EQ(at(g, 0, QStringLiteral("Счётчик")), QStringLiteral("301"));
    EXPECT_EQ(g.title, QStringLiteral("Показания с 01.03.24 по 31.03.24 (Улица Д'АРКА) (Дом 6)"));

    // With no street, the house filter is not applied: all three rows come back, including house
    // 6, though the title still names house 5. The consumption report follows the same rule.
    in.street.clear();
    in.house = QStringLiteral("5");
    readingsReport(*sql, in, g);
    EXPECT_EQ(g.rows.size(), 3u);
    EXPECT_EQ(g.title, QStringLiteral("Показания с 01.03.24 по 31.03.24 (Дом 5)"));
    consumptionReport(*sql, in, g);
    EXPECT_EQ(g.rows.size(), 3u);
    EXPECT_EQ(g.title, QStringLiteral("Расчёт с 01.03.24 по 31.03.24 (Дом 5)"));
}

TEST_F(Reports, ConsumptionBetweenTheFirstReadingsOnOrAfterBothDates)
{
    const QString s = QStringLiteral("Лесная");
    // 400: read once, before the end date.
    reading(1, 40, s, QStringLiteral("1"), 400, d(2024, 3, 10), {100, 50, 0}, {90, 40, 0});
    // 401: first reading after the end: start and end reading are the same.
    reading(1, 41, s, QStringLiteral("2"), 401, d(2024, 4, 20), {100, 50, 10}, {90, 40, 8});
    // 402: a register going down, a zero register, and a reading at another address.
    reading(1, 42, s, QStringLiteral("3"), 402, d(2024, 3, 2), {100, 0, 30}, {80, 0, 20});
    reading(1, 42, s, QStringLiteral("3"), 402, d(2024, 4, 2), {90, 5, 35}, {70, 5, 25});
    // Meter 402 also has a reading at another address. Start and end readings are paired only at
    // the same address, which is why the Садовая row gets no end reading.
    reading(1, 43, QStringLiteral("Садовая"), QStringLiteral("9"), 402, d(2024, 3, 5), {1, 1, 1}, {1, 1, 1});
    // 403: nothing on or after the start.
    reading(1, 44, s, QStringLiteral("4"), 403, d(2024, 2, 2), {1, 1, 1}, {1, 1, 1});
    // Telv1 uses meas_1 whatever the radio choice.
    reading(0, 45, s, QStringLiteral("5"), 100, d(2024, 3, 1), {10.5, 0, 0});
    reading(0, 45, s, QStringLiteral("5"), 100, d(2024, 4, 1), {12.75, 0, 0});
    point(42, s, QStringLiteral("3"), 402, 1, QStringLiteral("первый"), QStringLiteral("Р1"));
    // Both points match account 42 at this address. The route and subscriber columns take the
    // later one.
    point(42, s, QStringLiteral("3"), 402, 1, QStringLiteral("Иванов"), QStringLiteral("Р2")); // the last match wins

    ReportInputs in;
    in.from = d(2024, 3, 1);
    in.to = d(2024, 4, 1);
    // Turns on tariffs 2 and 3 and the finish, route and subscriber columns; tariff 1 keeps its
    // default of shown.
    for (const char* name : {"Check_T2", "Check_T3", "CheckFinish", "CheckRoute", "CheckSubscriber"})
        in.settings.set(QString::fromLatin1(name), 1);
    ReportGrid g;
    consumptionReport(*sql, in, g);
    EXPECT_EQ(g.captions,
              (QStringList{"Лиц. счёт", "Улица", "Дом", "Счётчик", "Дата пред.", "1 тар.пред.", "2 тар.пред.", "3 тар.пред.", "Дата нов.",
                           "1 тар.разн.", "2 тар.разн.", "3 тар.разн.", "1 тар.кон.", "2 тар.кон.", "3 тар.кон.", "маршрут", "абонент"}));
    ASSERT_EQ(g.rows.size(), 5u);
    // Telv1 always uses meas_1: 12.75 - 10.5 = 2.25. Telv1 rows come before the other tables.
    EXPECT_EQ(g.rows[0], (QStringList{"45", "Лесная", "5", "100", "01.03.2024", "10,5", "", "", "01.04.2024", "2,25", "", "", "12,75",
                                      "", "", "", ""}));
    // Telv2, ordered by street, house, number.
    EXPECT_EQ(g.rows[1], (QStringList{"40", "Лесная", "1", "400", "10.03.2024", "90", "40", "", "", "", "", "", "", "", "", "", ""}));
    // Meter 400 has nothing on or after 1 April, so its end cells are empty. For meter 401 the
    // first reading on or after both dates is the 20 April one, so every difference is 0.
    EXPECT_EQ(g.rows[2], (QStringList{"41", "Лесная", "2", "401", "20.04.2024", "90", "40", "8", "20.04.2024", "0", "0", "0", "90", "40",
                                      "8", "", ""}));
    // For meter 402 the billing registers go from {80,0,20} to {70,5,25}. The differences are -10,
    // then blank (a zero start register shows blank, as does its difference), then 5. Meter 403 is
    // not in the grid at all.
    EXPECT_EQ(g.rows[3], (QStringList{"42", "Лесная", "3", "402", "02.03.2024", "80", "", "20", "02.04.2024", "-10", "", "5", "70", "5",
                                      "25", "Р2", "Иванов"}));
    EXPECT_EQ(at(g, 4, QStringLiteral("Улица")), QStringLiteral("Садовая"));
    // Its end reading would be the 2 April one at the other address, so it has none.
    EXPECT_EQ(at(g, 4, QStringLiteral("Дата нов.")), QString());

    // "текущие" takes the current registers of the three-tariff types; ticked finish without
    // any ticked tariff shows no end column.
    in.settings.set(QStringLiteral("RadioValue"), 1);
    for (const char* name : {"Check_T1", "Check_T2", "Check_T3"})
        in.settings.set(QString::fromLatin1(name), 0);
    in.settings.set(QStringLiteral("Check_T1"), 1);
    consumptionReport(*sql, in, g);
    // RadioValue 1 switches to the current registers: meter 402 goes from 100 to 90, so the
    // difference is still -10.
    EXPECT_EQ(at(g, 3, QStringLiteral("1 тар.пред.")), QStringLiteral("100"));
    EXPECT_EQ(at(g, 3, QStringLiteral("1 тар.разн.")), QStringLiteral("-10"));
    in.settings.set(QStringLiteral("Check_T1"), 0);
    consumptionReport(*sql, in, g);
    EXPECT_FALSE(g.captions.contains(QStringLiteral("1 тар.кон.")));
    // Eight columns remain: account, street, house, meter, both dates, route and subscriber. No
    // tariff is ticked, so the ticked finish adds nothing.
    EXPECT_EQ(g.captions.size(), 8);
}

TEST_F(Reports, MissingReadingTableEndsTheRunKeepingTheRowsSoFar)
{
    reading(0, 1, QStringLiteral("А"), QStringLiteral("1"), 100, d(2024, 3, 2), {5, 0, 0});
    // The connection is closed before the file is deleted, and a new one opened afterwards, so the
    // report meets a table that is missing on disk.
    sql.reset();
    ASSERT_TRUE(QFile::remove(work.path() + QStringLiteral("/Vakl4.dbf")));
    sql = std::make_unique<store::LocalSql>(work.path());
    ReportInputs in;
    in.from = d(2024, 3, 1);
    in.to = d(2024, 3, 31);
    ReportGrid g;
    try {
        readingsReport(*sql, in, g);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("vakl4"), Qt::CaseInsensitive)) << e.message().toStdString();
    }
    // The row made from Telv1 before the missing table was reached stays in the grid after the
    // error.
    ASSERT_EQ(g.rows.size(), 1u);
    EXPECT_EQ(at(g, 0, QStringLiteral("Счётчик")), QStringLiteral("100"));
}

TEST_F(Reports, BalancePercentRoundsHalfToEvenFromTheShownFigures)
{
    // The expected figures fit (balance - shown) / shown * 100 rounded half to even: 1005 gives
    // 0.5, which rounds to 0; 1015 gives 1.5, which rounds to 2; 1025 gives 2.5, which rounds to
    // 2. A shown figure of 0 gives empty text.
    const struct {
        double balance, shown;
        const char* percent;
    } cases[] = {{900, 1000, "-10"}, {1004, 1000, "0"}, {1016, 1000, "2"}, {0, 1000, "-100"},
                 {1005, 1000, "0"},  {1015, 1000, "2"}, {1025, 1000, "2"}, {1, 0, ""}};
    for (const auto& c : cases)
        EXPECT_EQ(balancePercent(c.balance, c.shown), QString::fromLatin1(c.percent)) << c.balance << " / " << c.shown;
}

TEST_F(Reports, DifferencesOfThreeDecimalRegistersShowNoBinaryNoise)
{
    // The true difference is 340.025, but a difference of binary doubles lands slightly off that
    // value. Both reports must still show exactly "340,025", and computedText shows a tiny
    // negative as "0" rather than "-0".
    reading(0, 1, QStringLiteral("А"), QStringLiteral("1"), 100, d(2024, 3, 1), {532524.883, 0, 0});
    reading(0, 1, QStringLiteral("А"), QStringLiteral("1"), 100, d(2024, 4, 1), {532864.908, 0, 0});
    ReportInputs in;
    in.from = d(2024, 3, 1);
    in.to = d(2024, 4, 1);
    in.year = 2024;
    ReportGrid g;
    consumptionReport(*sql, in, g);
    EXPECT_EQ(at(g, 0, QStringLiteral("1 тар.разн.")), QStringLiteral("340,025"));
    yearlyReport(*sql, in, g);
    EXPECT_EQ(month(g, 0, 3), (QStringList{"", "340,025"}));
    EXPECT_EQ(computedText(-0.0000001), QStringLiteral("0"));
}

TEST_F(Reports, BalanceComparesMainConsumptionTimesCoefficientWithSubMeters)
{
    const QDate from = d(2024, 3, 1), to = d(2024, 4, 1);
    // Main meter 1 (ТЕЛВ-2): billing-day registers sum 1000 -> 2000.
    reading(1, 1, QStringLiteral("Лесная"), QStringLiteral("1"), 1, from, {0, 0, 0}, {600, 300, 100});
    reading(1, 1, QStringLiteral("Лесная"), QStringLiteral("1"), 1, to, {0, 0, 0}, {1200, 600, 200});
    // Sub-meters: 11 (ТЕЛВ-1) consumes 400, 12 (ТЕЛВ-2) 500, 13 nothing, 14 has no readings.
    reading(0, 2, QStringLiteral("Лесная"), QStringLiteral("2"), 11, d(2024, 2, 28), {90, 0, 0});
    reading(0, 2, QStringLiteral("Лесная"), QStringLiteral("2"), 11, from, {100, 0, 0});
    reading(0, 2, QStringLiteral("Лесная"), QStringLiteral("2"), 11, d(2024, 4, 3), {500, 0, 0});
    reading(1, 3, QStringLiteral("Лесная"), QStringLiteral("3"), 12, from, {0, 0, 0}, {100, 0, 0});
    reading(1, 3, QStringLiteral("Лесная"), QStringLiteral("3"), 12, to, {0, 0, 0}, {550, 50, 0});
    reading(1, 4, QStringLiteral("Лесная"), QStringLiteral("4"), 13, from, {0, 0, 0}, {70, 0, 0});
    reading(1, 4, QStringLiteral("Лесная"), QStringLiteral("4"), 13, to, {0, 0, 0}, {70, 0, 0});
    // Sub-meters of group 1: 11 (type 0) goes from 100 to 500, a consumption of 400; 12 goes from
    // 100 to 600, a consumption of 500; 13 consumes 0; 14 has no readings. Their total of 900
    // against 1000 gives -10%.
    group(1, 1, 1, {QStringList{"11"}, QStringList{"12", "13", "14"}, {}, {}, {}});
    // Main meter 2 with coefficient 20: 50 -> 70, sub-meter 12 (500).
    reading(2, 5, QStringLiteral("Садовая"), QStringLiteral("7"), 2, from, {0, 0, 0}, {50, 0, 0});
    reading(2, 5, QStringLiteral("Садовая"), QStringLiteral("7"), 2, to, {0, 0, 0}, {70, 0, 0});
    group(2, 2, 20, {QStringList{}, QStringList{"12"}, {}, {}, {}});
    // Main meter 3 whose sub-meter consumed nothing.
    reading(1, 6, QStringLiteral("Лесная"), QStringLiteral("8"), 3, from, {0, 0, 0}, {10, 0, 0});
    reading(1, 6, QStringLiteral("Лесная"), QStringLiteral("8"), 3, to, {0, 0, 0}, {20, 0, 0});
    group(3, 1, 1, {QStringList{}, QStringList{"13", "14"}, {}, {}, {}});

    // meterValueAt takes the first reading on or after the date. At 1 February that is the 1 March
    // reading (sum 1000). For meter 11 the 28 February reading is skipped in favour of the one on
    // or after the date. After the last reading the value is 0.
    EXPECT_EQ(meterValueAt(*sql, 1, 1, d(2024, 2, 1)), 1000);
    EXPECT_EQ(meterValueAt(*sql, 0, 11, from), 100);
    EXPECT_EQ(meterValueAt(*sql, 0, 11, to), 500);
    EXPECT_EQ(meterValueAt(*sql, 1, 1, d(2024, 5, 1)), 0);

    const std::vector<BalanceGroup> groups = loadBalanceGroups(*sql);
    ASSERT_EQ(groups.size(), 3u);
    ReportGrid g;
    balanceReport(*sql, groups, from, to, g);
    EXPECT_EQ(g.title, QStringLiteral("Баланс для счётчиков 000001 000002 000003"));
    ASSERT_EQ(g.rows.size(), 5u);
    // Columns: main meter, address, dates, main consumption times coefficient, sub-meter total,
    // percent, and one sub-meter per row that consumed nothing (13, then 14 on a row of its own).
    EXPECT_EQ(g.rows[0], (QStringList{"000001", "Лесная 1", "01.03.2024", "01.04.2024", "1000", "900", "-10", "13"}));
    EXPECT_EQ(g.rows[1], (QStringList{"", "", "", "", "", "", "", "14"}));
    // Group 2: (70 - 50) * 20 = 400 on the main side, against sub-meter 12's 500, gives +25%.
    EXPECT_EQ(g.rows[2], (QStringList{"000002", "Садовая 7", "01.03.2024", "01.04.2024", "400", "500", "25", ""}));
    EXPECT_EQ(g.rows[3], (QStringList{"000003", "Лесная 8", "01.03.2024", "01.04.2024", "10", "0", "-100", "13"}));
    EXPECT_EQ(g.rows[4], (QStringList{"", "", "", "", "", "", "", "14"}));
    // A main meter without a reading on or after the end: only its identity and dates.
    balanceReport(*sql, {groups[0]}, from, d(2024, 6, 1), g);
    ASSERT_EQ(g.rows.size(), 1u);
    EXPECT_EQ(g.rows[0], (QStringList{"000001", "Лесная 1", "01.03.2024", "01.06.2024", "", "", "", ""}));
}

TEST_F(Reports, GroupWritesAreValidatedAndAllOrNothing)
{
    group(5, 1, 3, {QStringList{"7"}, QStringList{"8", "9"}, {}, {}, {}});
    // loadGroup returns the coefficient as text and the sub-meters by type box.
    GroupContent c = loadGroup(*sql, 5, 1);
    EXPECT_EQ(c.subMeters[0], QStringList{"7"}); // a ТЕЛВ (1т) sub-meter keeps type 0
    EXPECT_EQ(c.subMeters[1], (QStringList{"8", "9"}));
    EXPECT_EQ(c.kent, QStringLiteral("3"));

    // A line that is not one meter number refuses the whole group and names box and line.
    for (const QString& bad : {QStringLiteral("12a"), QStringLiteral("1 2"), QStringLiteral("1234567"), QStringLiteral("-4")}) {
        try {
            writeGroup(*sql, 5, 1, 3, {QStringList{"70"}, {}, QStringList{"", "80", bad}, {}, {}});
            ADD_FAILURE() << "accepted " << bad.toStdString();
        } catch (const Error& e) {
            EXPECT_TRUE(e.message().startsWith(QStringLiteral("ВАКЛ-4, строка 3: \"") + bad)) << e.message().toStdString();
        }
    }
    // After the refused writes, the group loads back exactly as it was before them.
    c = loadGroup(*sql, 5, 1);
    EXPECT_EQ(c.subMeters[1], (QStringList{"8", "9"}));
    EXPECT_TRUE(c.subMeters[0] == QStringList{"7"});

    // A write the table refuses half way (a coefficient wider than its column) takes back the delete.
    EXPECT_THROW(writeGroup(*sql, 5, 1, 1234567, {QStringList{"70"}, QStringList{"80"}, {}, {}, {}}), Error);
    // The coefficient is too wide for its column, so the insert fails after the old rows are
    // deleted. The delete is rolled back and the earlier sub-meters and coefficient return.
    c = loadGroup(*sql, 5, 1);
    EXPECT_EQ(c.subMeters[1], (QStringList{"8", "9"}));
    EXPECT_EQ(c.kent, QStringLiteral("3"));

    // Empty lines are skipped; empty boxes remove the group.
    writeGroup(*sql, 5, 1, 4, {QStringList{"", " 70 "}, {}, {}, {}, {}});
    c = loadGroup(*sql, 5, 1);
    EXPECT_EQ(c.subMeters[0], QStringList{"70"});
    EXPECT_EQ(c.kent, QStringLiteral("4"));
    // A write in which every box holds only empty lines leaves the group with no rows, so no group
    // remains.
    writeGroup(*sql, 5, 1, 4, {QStringList{""}, {}, {}, {}, {}});
    EXPECT_TRUE(loadBalanceGroups(*sql).empty());
}

TEST_F(Reports, SharedSubMetersAndMetersOutsideEveryGroup)
{
    group(1, 1, 1, {QStringList{}, QStringList{"30", "31"}, {}, {}, {}});
    group(2, 3, 1, {QStringList{}, QStringList{"30"}, {}, {}, {}});
    // Meter 30 of type 1 is a sub-meter in both groups. The lines name it once, then each group's
    // main meter with that main meter's type.
    EXPECT_EQ(sharedSubMeterLines(*sql), (QStringList{"№30 ТЕЛВ-2 в балансе для", "  1 ТЕЛВ-2", "  2 ВАКЛ-ДР"}));
    // Rewriting group 2 with 32 ends the sharing, so the list becomes empty.
    group(2, 3, 1, {QStringList{}, QStringList{"32"}, {}, {}, {}});
    EXPECT_TRUE(sharedSubMeterLines(*sql).isEmpty());

    point(1, QStringLiteral("А"), QStringLiteral("1"), 1, 1, {}, QStringLiteral("Р"));  // a main meter
    point(2, QStringLiteral("А"), QStringLiteral("2"), 30, 1, {}, QStringLiteral("Р")); // a sub-meter
    point(3, QStringLiteral("А"), QStringLiteral("3"), 30, 0, {}, QStringLiteral("Р")); // same number, other type
    point(4, QStringLiteral("А"), QStringLiteral("4"), 2, 1, {}, QStringLiteral("Р"));  // main of another type
    point(5, QStringLiteral("А"), QStringLiteral("5"), 40, 1, {}, QStringLiteral("Р"));
    point(6, QStringLiteral("А"), QStringLiteral("6"), 40, 1, {}, QStringLiteral("Р"));
    // One list per type holds points that are neither a main meter nor a sub-meter of that type.
    // 30 of type 0 is out because 30 is only listed under type 1. Meter 2 of type 1 is out because
    // group 2's main meter is type 3. 40 appears once per point.
    const auto lists = outOfBalance(*sql);
    EXPECT_EQ(lists[0], QStringList{"30"});
    EXPECT_EQ(lists[1], (QStringList{"2", "40", "40"}));
    EXPECT_TRUE(lists[3].isEmpty());
    // The grid has one column per type and as many rows as the longest list; shorter columns are
    // padded with empty cells.
    const ReportGrid g = outOfBalanceGrid(lists);
    EXPECT_EQ(g.captions.front(), QStringLiteral("ТЕЛВ (1т)"));
    ASSERT_EQ(g.rows.size(), 3u);
    EXPECT_EQ(g.rows[2], (QStringList{"", "40", "", "", ""}));
}

TEST_F(Reports, YearlyOnBillingDayRegisters)
{
    const QString s = QStringLiteral("Лесная");
    // March has two readings; the earliest, on 3 March, is kept. Its difference runs to the next
    // month that has a reading, June: 160 - 100, 16 - 10, 1 - 1.
    reading(1, 7, s, QStringLiteral("1"), 500, d(2024, 3, 3), {0, 0, 0}, {100, 10, 1});
    reading(1, 7, s, QStringLiteral("1"), 500, d(2024, 3, 20), {0, 0, 0}, {110, 11, 1});
    reading(1, 7, s, QStringLiteral("1"), 500, d(2024, 6, 1), {0, 0, 0}, {160, 16, 1});
    reading(1, 7, s, QStringLiteral("1"), 500, d(2024, 12, 1), {0, 0, 0}, {220, 22, 2});
    reading(1, 7, s, QStringLiteral("1"), 500, d(2025, 1, 1), {0, 0, 0}, {230, 23, 2});
    reading(1, 7, s, QStringLiteral("1"), 500, d(2025, 2, 1), {0, 0, 0}, {240, 24, 2});
    reading(0, 8, s, QStringLiteral("2"), 90, d(2024, 11, 5), {5.5, 0, 0});
    ReportInputs in;
    in.year = 2024;
    for (const char* name : {"Check_Y2", "Check_Y3", "CheckFinish_Y"})
        in.settings.set(QString::fromLatin1(name), 1);
    ReportGrid g;
    yearlyReport(*sql, in, g);
    // In billing-day mode the title carries a suffix, and the month cells stay empty instead of
    // holding dates.
    EXPECT_EQ(g.title, QStringLiteral("2024 год. На расчетный день."));
    EXPECT_EQ(g.captions.mid(0, 13), (QStringList{"Улица", "Дом", "Лиц. счёт", "Счётчик", "янв.", "1 тар.показ.", "2 тар.показ.",
                                                  "3 тар.показ.", "1 тар.разн.", "2 тар.разн.", "3 тар.разн.", "фев.", "1 тар.показ."}));
    ASSERT_EQ(g.rows.size(), 2u);
    // ТЕЛВ-1 first: zeros in tariffs 2 and 3; no later reading, so no differences.
    EXPECT_EQ(g.rows[0].mid(0, 4), (QStringList{"Лесная", "2", "8", "90"}));
    // The type 0 meter sits in the first row, with zeros for the tariffs it lacks. With no later
    // reading, its differences are empty.
    EXPECT_EQ(month(g, 0, 11), (QStringList{"", "5,5", "0", "0", "", "", ""}));
    // March keeps its earliest reading; the month cell stays empty in this mode; the difference
    // spans the gap to June.
    EXPECT_EQ(month(g, 1, 3), (QStringList{"", "100", "10", "1", "60", "6", "0"}));
    EXPECT_TRUE(emptyRow(month(g, 1, 4)));
    EXPECT_EQ(month(g, 1, 6), (QStringList{"", "160", "16", "1", "60", "6", "1"}));
    // December reaches for the first reading of a later year.
    EXPECT_EQ(month(g, 1, 12), (QStringList{"", "220", "22", "2", "10", "1", "0"}));

    // Without a later year, December's differences are empty.
    in.year = 2025;
    // For 2025, January's difference runs to February: 240 - 230 = 10. February has no later
    // reading, so its differences are empty.
    yearlyReport(*sql, in, g);
    ASSERT_EQ(g.rows.size(), 1u);
    EXPECT_EQ(month(g, 0, 1), (QStringList{"", "230", "23", "2", "10", "1", "0"}));
    EXPECT_EQ(month(g, 0, 2), (QStringList{"", "240", "24", "2", "", "", ""}));
}

TEST_F(Reports, YearlyCurrentRegistersByBillingDay)
{
    const QString s = QStringLiteral("Лесная");
    // Billing day 25: a current-register reading before the 25th belongs to the previous month. 10
    // March counts for February, 26 March for March, 30 April for April, and 10 January falls
    // outside the year.
    reading(1, 7, s, QStringLiteral("1"), 600, d(2024, 1, 10), {5, 0, 0});  // before day 25 of January: ignored
    reading(1, 7, s, QStringLiteral("1"), 600, d(2024, 3, 10), {30, 0, 0}); // to February
    reading(1, 7, s, QStringLiteral("1"), 600, d(2024, 3, 26), {40, 0, 0}); // March
    reading(1, 7, s, QStringLiteral("1"), 600, d(2024, 4, 30), {50, 0, 0}); // day 30 of a 30-day month
    reading(1, 7, s, QStringLiteral("1"), 600, d(2025, 1, 5), {90, 0, 0});  // later year, before the day: ignored
    ReportInputs in;
    in.year = 2024;
    in.settings.set(QStringLiteral("RadioValue_Y"), 1);
    in.settings.set(QStringLiteral("SpinDay"), 25);
    in.settings.set(QStringLiteral("CheckFinish_Y"), 1);
    ReportGrid g;
    yearlyReport(*sql, in, g);
    EXPECT_EQ(g.title, QStringLiteral("2024 год."));
    ASSERT_EQ(g.rows.size(), 1u);
    EXPECT_TRUE(emptyRow(month(g, 0, 1)));
    // In this mode the month cell holds the reading's date. The differences are 40 - 30 = 10 for
    // February and 50 - 40 = 10 for March; April has no later counted reading.
    EXPECT_EQ(month(g, 0, 2), (QStringList{"10.03.2024", "30", "10"}));
    EXPECT_EQ(month(g, 0, 3), (QStringList{"26.03.2024", "40", "10"}));
    EXPECT_EQ(month(g, 0, 4), (QStringList{"30.04.2024", "50", ""}));

    // Billing day 31: in a 30-day month every reading falls before it and goes a month back.
    in.settings.set(QStringLiteral("SpinDay"), 31);
    // Billing day 31: 30 April falls before it and goes to March, and 26 March goes to February.
    // February keeps the earliest of its two readings (10 March, 30), and the difference to March
    // is 50 - 30 = 20.
    yearlyReport(*sql, in, g);
    EXPECT_EQ(month(g, 0, 3), (QStringList{"30.04.2024", "50", ""}));
    EXPECT_EQ(month(g, 0, 2), (QStringList{"10.03.2024", "30", "20"}));
    EXPECT_TRUE(emptyRow(month(g, 0, 4)));
}

TEST_F(Reports, YearlyMeterIdentityAcrossAccountsTypesAndRoutes)
{
    const QDate day = d(2024, 5, 1);
    // Meter 700: account 1, then an empty account (continues), then account 2 (a new row).
    reading(1, 1, QStringLiteral("Лесная"), QStringLiteral("1"), 700, d(2024, 2, 1), {}, {1, 0, 0});
    // A reading with no account continues meter 700's open row: its street Новая replaces Лесная,
    // and its empty house leaves house 1 in place.
    reading(1, -1, QStringLiteral("Новая"), QStringLiteral(""), 700, d(2024, 3, 1), {}, {2, 0, 0});
    reading(1, 2, QStringLiteral("Садовая"), QStringLiteral("2"), 700, d(2024, 4, 1), {}, {3, 0, 0});
    // Meter 900 is the last ТЕЛВ-2 meter and the first ВАКЛ-4 meter with the same number.
    reading(1, 9, QStringLiteral("Южная"), QStringLiteral("9"), 900, day, {}, {10, 0, 0});
    // Meter 900's next reading has no account but lies in another table. It continues the same
    // row, so May's difference is 15 - 10 = 5.
    reading(2, -1, QStringLiteral("Южная"), QStringLiteral("9"), 900, d(2024, 6, 1), {}, {15, 0, 0});
    point(9, QStringLiteral("Южная"), QStringLiteral("9"), 900, 1, QStringLiteral("Петров"), QStringLiteral("Юг"));

    ReportInputs in;
    in.year = 2024;
    in.settings.set(QStringLiteral("CheckRoute_Y"), 1);
    in.settings.set(QStringLiteral("CheckSubscriber_Y"), 1);
    ReportGrid g;
    // By default each month shows only its cell and the tariff 1 difference. February is 2 - 1 =
    // 1; March stays empty because the next reading belongs to a new row.
    yearlyReport(*sql, in, g);
    EXPECT_EQ(g.captions.mid(0, 6), (QStringList{"Улица", "Дом", "маршрут", "Лиц. счёт", "абонент", "Счётчик"}));
    ASSERT_EQ(g.rows.size(), 3u);
    // The later street replaces the first; the empty house does not.
    EXPECT_EQ(g.rows[0].mid(0, 6), (QStringList{"Новая", "1", "", "1", "", "700"}));
    EXPECT_EQ(month(g, 0, 2), (QStringList{"", "1"}));
    EXPECT_EQ(month(g, 0, 3), (QStringList{"", ""}));
    EXPECT_EQ(g.rows[1].mid(0, 6), (QStringList{"Садовая", "2", "", "2", "", "700"}));
    // The route and subscriber come from the route point with the same account and address, Южная
    // 9.
    EXPECT_EQ(g.rows[2].mid(0, 6), (QStringList{"Южная", "9", "Юг", "9", "Петров", "900"}));
    EXPECT_EQ(month(g, 2, 5), (QStringList{"", "5"}));

    // A route filter keeps the meters whose first reading's address is on the route.
    in.route = QStringLiteral("Юг");
    // The route filter keeps only meter 900, the one whose first reading's address is on Юг, and
    // the route name is added to the title.
    yearlyReport(*sql, in, g);
    ASSERT_EQ(g.rows.size(), 1u);
    EXPECT_EQ(at(g, 0, QStringLiteral("Счётчик")), QStringLiteral("900"));
    EXPECT_EQ(g.title, QStringLiteral("2024 год. На расчетный день. (Маршрут Юг)"));
    in.route = QStringLiteral("Нет такого");
    // No meter is on an unknown route, so the grid holds one empty row.
    yearlyReport(*sql, in, g);
    ASSERT_EQ(g.rows.size(), 1u);
    EXPECT_TRUE(emptyRow(g.rows[0]));
}

// The small rules the reports are made of, each over a table of cases.
TEST(ReportRules, MonthSlotOfAReading)
{
    struct Case {
        std::int32_t date;
        bool current;
        int billingDay;
        int slot;
    };
    // With year 2024, slot 0 is before the year and slot 13 after it. Billing-day registers use
    // the reading's own month; current registers step back a month when the day is before the
    // billing day, so 20240330 with day 31 goes to slot 2.
    const Case cases[] = {
        {20240115, false, 25, 1},  {20241231, false, 25, 12}, {20250101, false, 25, 13}, // billing-day registers: own month
        {20240325, true, 25, 3},   {20240324, true, 25, 2},   {20240124, true, 25, 0},   // current: before the day, the month before
        {20240125, true, 25, 1},   {20250110, true, 25, 0},   {20250125, true, 25, 13},  // a later year
        {20240301, true, 1, 3},    {20240331, true, 31, 3},   {20240330, true, 31, 2},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.slot, monthSlot(c.date, 2024, c.current, c.billingDay)) << c.date << " current " << c.current << " day " << c.billingDay;
}

TEST(ReportRules, ANewRowStartsWithAnotherNumberOrAnotherAccount)
{
    struct Case {
        bool open, numberDiffers;
        const char* pers;
        const char* account;
        bool newRow;
    };
    // A new row starts when no row is open or the number differs. With the same number, it starts
    // only if both pers and account are non-empty and different; an empty value on either side
    // continues the row.
    const Case cases[] = {
        {false, false, "1", "1", true},  {true, true, "1", "1", true},   {true, false, "2", "1", true},
        {true, false, "1", "1", false},  {true, false, "", "1", false},  {true, false, "2", "", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.newRow, startsNewMeter(c.open, c.numberDiffers, QString::fromLatin1(c.pers), QString::fromLatin1(c.account)))
            << c.open << c.numberDiffers << " " << c.pers << " " << c.account;
}

// A large grid's rows are made by two threads; a row that cannot be made ends the grid before it
// as if they were made one after the other, whichever thread meets it.
TEST(ReportGrid, ARowThatCannotBeMadeEndsTheGridBeforeItWhicheverThreadMakesIt)
{
    struct Case {
        std::vector<std::size_t> failing;
        std::size_t kept;
    };
    // Each case lists the failing indices and the rows expected to survive. With 7000 and 10 both
    // failing, only 10 rows survive and the message names row 10, whichever thread met its failure
    // first.
    const std::size_t n = 10000;
    const Case cases[] = {{{}, n}, {{10}, 10}, {{7000}, 7000}, {{7000, 10}, 10}, {{0}, 0}, {{n - 1}, n - 1}};
    for (const Case& c : cases) {
        ReportGrid g;
        g.rows.push_back({QStringLiteral("before")});
        auto make = [&](std::size_t i, const regional::Formats&) {
            if (std::find(c.failing.begin(), c.failing.end(), i) != c.failing.end())
                throw Error(QStringLiteral("row %1").arg(i));
            return QStringList{QString::number(i)};
        };
        QString message;
        try {
            // appendRows adds after the rows already present: the "before" row stays at the front,
            // which is why kept + 1 rows are expected.
            appendRows(g, n, make, {});
        } catch (const Error& e) {
            message = e.message();
        }
        ASSERT_EQ(c.kept + 1, g.rows.size()) << c.kept;
        EXPECT_EQ(c.failing.empty() ? QString() : QStringLiteral("row %1").arg(c.kept), message);
        for (std::size_t i = 0; i < c.kept; ++i)
            ASSERT_EQ(QString::number(i), g.rows[i + 1].value(0));
    }
}

TEST(ReportRules, WorkTimeAndRegisters)
{
    // Work time comes from numeric values only. Null, 0 and text give empty; a real value has its
    // minutes truncated, so 61.9 gives 1:1.
    const std::pair<dbf::Value, const char*> times[] = {
        {dbf::Value::null(), ""}, {dbf::Value::integer(0), ""}, {dbf::Value::integer(59), "0:59"},
        {dbf::Value::integer(60), "1:0"}, {dbf::Value::integer(125), "2:5"}, {dbf::Value::real(61.9), "1:1"},
        {dbf::Value::textValue("12"), ""}};
    for (const auto& [v, text] : times)
        EXPECT_EQ(QString::fromLatin1(text), workTimeText(v)) << text;
    const auto names = [](int type, bool current) {
        const std::vector<const char*> c = tariffColumns(type, current);
        return std::vector<std::string>(c.begin(), c.end());
    };
    // Type 0 has a single column whatever the mode. Other types use MEAS_n for current registers
    // and MEAS_n_1 for billing-day registers.
    EXPECT_EQ(std::vector<std::string>{"MEAS_1"}, names(0, false));
    EXPECT_EQ(std::vector<std::string>{"MEAS_1"}, names(0, true));
    EXPECT_EQ((std::vector<std::string>{"MEAS_1", "MEAS_2", "MEAS_3"}), names(2, true));
    EXPECT_EQ((std::vector<std::string>{"MEAS_1_1", "MEAS_2_1", "MEAS_3_1"}), names(4, false));
    // For type 0 only the first register counts toward the balance; type 3 sums all three: 5.5 + 7
    // + 9 = 21.5.
    EXPECT_EQ(5.5, balanceValue(0, {5.5, 7, 9}));
    EXPECT_EQ(21.5, balanceValue(3, {5.5, 7, 9}));
}

// The scan every report reads through: the columns checked before any record, the date range,
// deleted records left out, and a record read again by number.
TEST_F(Reports, TheTableScanChecksItsColumnsAndKeepsTheDatesAsked)
{
    reading(1, 7, "ЛЕНИНА", "1", 42, QDate(2024, 1, 31), {1, 2, 3});
    reading(1, 7, "ЛЕНИНА", "1", 42, QDate(2024, 2, 1), {4, 5, 6});
    reading(1, 8, "МИРА", "2", 43, QDate(2024, 3, 1), {7, 8, 9});
    // The record for meter 43 is deleted before the scan, so it must not reach the callback.
    sql->execute({QStringLiteral("DELETE FROM Telv2 WHERE number = 43")});
    reading(1, -1, "", "", 44, QDate(2024, 2, 29), {10, 11, 12});

    using dbf::ColumnKind;
    // Table and column names are matched regardless of case. Each column has an expected kind,
    // checked against the table before any record is read.
    const auto scan = sql->scan(QStringLiteral("telv2"), {{"NUMBER", ColumnKind::Number}, {"DATE_MEAS", ColumnKind::Date},
                                                         {"street", ColumnKind::Text}, {"MEAS_2", ColumnKind::Number}});
    // Column index 1 (DATE_MEAS) is kept from 20240201 up to 20240301, so the 31 January reading
    // is left out.
    scan->keepDates(1, 20240201, 20240301);
    QStringList seen;
    std::vector<std::uint32_t> recnos;
    int progressCalls = 0;
    scan->run(
        [&](const dbf::ScanRecord& r) {
            seen << QStringLiteral("%1 %2 %3 %4").arg(r.number(0)).arg(r.date(1)).arg(QString::fromStdString(r.value(2).text)).arg(r.number(3));
            recnos.push_back(r.recno());
        },
        [&](std::uint32_t, std::uint32_t) { ++progressCalls; });
    // r.date returns the date as a yyyymmdd integer. Meter 44's empty street gives the double
    // space.
    EXPECT_EQ((QStringList{"42 20240201 ЛЕНИНА 5", "44 20240229  11"}), seen);
    EXPECT_GE(progressCalls, 2) << "the start and the end at least";
    // at rereads a record by its record number, outside the run.
    EXPECT_EQ(44, scan->at(recnos.back()).number(0));
    // A run stopped in a record's callback reads no record after it; the next run reads all again.
    int met = 0;
    // stop called from inside the callback ends the run after the current record.
    scan->run([&](const dbf::ScanRecord&) {
        if (++met == 1)
            scan->stop();
    });
    EXPECT_EQ(1, met);
    // A fresh run is not affected by the earlier stop and reads both kept records, so met goes
    // from 1 to 3.
    scan->run([&](const dbf::ScanRecord&) { ++met; });
    EXPECT_EQ(3, met);

    struct Case {
        std::vector<dbf::WantedColumn> columns;
        const char* message;
    };
    // The error names the table file and the column. For a kind mismatch it also gives the
    // column's type letter and the kind the scan needs.
    const Case cases[] = {
        {{{"NUMBER", ColumnKind::Number}, {"NUMBER_X", ColumnKind::Number}}, "В таблице Telv2.dbf нет столбца NUMBER_X"},
        {{{"STREET", ColumnKind::Date}}, "В таблице Telv2.dbf столбец STREET имеет тип C, а нужен дата (D)"},
        {{{"DATE_MEAS", ColumnKind::Number}}, "В таблице Telv2.dbf столбец DATE_MEAS имеет тип D, а нужен числовой (N)"},
    };
    for (const Case& c : cases) {
        try {
            sql->scan(QStringLiteral("Telv2"), c.columns);
            ADD_FAILURE() << c.message;
        } catch (const Error& e) {
            EXPECT_EQ(QString::fromUtf8(c.message), e.message());
        }
    }
    // Scanning a table that does not exist throws Error even when no columns are asked for.
    EXPECT_THROW(sql->scan(QStringLiteral("Telv3"), {}), Error);
}

TEST_F(Reports, LongReportsMoveTheGauge)
{
    reading(1, 7, "ЛЕНИНА", "1", 42, QDate(2024, 1, 31), {1, 2, 3});
    reading(1, 7, "ЛЕНИНА", "1", 42, QDate(2024, 3, 1), {4, 5, 6});
    ReportInputs in;
    in.from = QDate(2024, 1, 1);
    in.to = QDate(2024, 2, 1);
    in.year = 2024;
    for (auto report : {&consumptionReport, &yearlyReport, &readingsReport}) {
        std::vector<std::pair<int, int>> steps;
        ReportGrid g;
        // Each report takes a progress callback reporting a position and a maximum. At least five
        // calls are expected, and at least one where the position reaches a positive maximum.
        report(*sql, in, g, [&](int position, int maximum) { steps.emplace_back(position, maximum); });
        EXPECT_GE(steps.size(), 5u) << "a stretch for each table at least";
        EXPECT_TRUE(std::any_of(steps.begin(), steps.end(), [](const auto& s) { return s.first > 0 && s.first == s.second; }));
    }
}
