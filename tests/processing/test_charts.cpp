// The consumption charts' series: the month rule, the value of a reading, which readings and
// meters a chart takes, and the series of the demo content against figures worked out from its
// readings by hand.
#include "DemoFolder.h"
#include "ProcessingTestSupport.h"

#include "processing/CommandLine.h"
#include "processing/ConsumptionChart.h"
#include "processing/ReportRules.h"
#include "processing/MeterTypes.h"
#include "common/Error.h"
#include "store/dbf/LocalSql.h"

#include <QTextStream>

using namespace tk;
using namespace tk::processing;

namespace {

using Months = std::vector<std::optional<double>>;
constexpr std::nullopt_t none = std::nullopt;

// Registers MEAS_1..3 as stored, none for an empty one.
using Registers = std::array<std::optional<double>, 3>;

// Inserts one reading record into the reading table of `type`, named by readingTable. Type 0 gets
// only the MEAS_1 column and every other type all three, so for type 0 the second and third
// registers given are ignored. An empty register is bound as SQL null, and the time defaults to
// empty text.
void addReading(store::LocalSql& sql, int type, qint64 number, const QDate& date, const Registers& r, const QString& time = {})
{
    store::Params p;
    p.integer(QStringLiteral("number"), number).date(QStringLiteral("date_meas"), date).text(QStringLiteral("time_meas"), time);
    // The register count decides both the columns named and the values bound, so the INSERT and
    // its parameters always agree.
    const int registers = type == 0 ? 1 : 3;
    QString columns = QStringLiteral("number,date_meas,time_meas"), values = QStringLiteral(":number,:date_meas,:time_meas");
    for (int k = 0; k < registers; ++k) {
        const QString name = QStringLiteral("meas_%1").arg(k + 1);
        columns += QLatin1Char(',') + name;
        values += QStringLiteral(",:") + name;
        // An empty register must be stored as null rather than zero, because meterValue counts a
        // zero register as a reading.
        if (r[size_t(k)])
            p.real(name, *r[size_t(k)]);
        else
            p.null(name);
    }
    // The column list and the placeholder list are built in the same order, and the parameters are
    // bound by name.
    sql.execute({QStringLiteral("INSERT INTO ") + readingTable(type) + QLatin1Char('(') + columns + QStringLiteral(") VALUES(") + values
                     + QLatin1Char(')')},
                p);
}

// Adds a point of the routes. Its pers is always 100000 plus the number, so two calls with the
// same number add identical rows, as the route test does for a second account on one meter.
void addPoint(store::LocalSql& sql, qint64 number, int type, const QString& route)
{
    sql.execute({QStringLiteral("INSERT INTO Route(pers,number,ctype,route) VALUES(:pers,:number,:ctype,:route)")},
                store::Params()
                    .integer(QStringLiteral("pers"), 100000 + number)
                    .integer(QStringLiteral("number"), number)
                    .integer(QStringLiteral("ctype"), type)
                    .text(QStringLiteral("route"), route));
}

// Ties sub-meter `sub` of `subType` to the group of main meter `main` of `mainType`. The group
// chart's title shows `kent` as its coefficient.
void addSubMeter(store::LocalSql& sql, qint64 main, int mainType, qint64 sub, int subType, int kent)
{
    sql.execute({QStringLiteral("INSERT INTO Balance(number_m,type_m,number_s,type_s,kent) VALUES(:m,:tm,:s,:ts,:k)")},
                store::Params()
                    .integer(QStringLiteral("m"), main)
                    .integer(QStringLiteral("tm"), mainType)
                    .integer(QStringLiteral("s"), sub)
                    .integer(QStringLiteral("ts"), subType)
                    .integer(QStringLiteral("k"), kent));
}

// at() throws std::out_of_range when the chart has fewer series than `i`, so a missing series
// fails the test instead of reading past the vector.
const ChartSeries& bars(const ChartData& c, int i)
{
    return c.bars.at(size_t(i));
}

// The last `n` months of a series.
Months lastMonths(const ChartSeries& s, int n)
{
    // Precondition: `n` is at most the series' length, or the iterator leaves the vector.
    return Months(s.values.end() - n, s.values.end());
}

} // namespace

// Readings are dated as yyyymmdd integers. A month is the first reading of the next month that has
// one, less the month's own first reading. For example, in the first case January is 150 − 100 =
// 50, February 190 − 150 = 40 and March 200 − 190 = 10.
TEST(Charts, AMonthIsTheValueAtTheFirstReadingOfTheNextMonthLessThatOfItsOwn)
{
    // Each case is checked against the three months from January 2023 that the call at the end
    // asks for.
    struct Case {
        const char* what;
        std::vector<DatedValue> readings; // date order, a day's readings by their time
        Months expected;                  // January, February, March 2023
    };
    // In the spanning case January runs to the March reading, 180 − 100 = 80, and March is 200 −
    // 180 = 20. In the case of two readings on 1 February, the first, 130, gives January 130 − 100
    // = 30 and February 170 − 130 = 40.
    const Case cases[] = {
        {"a reading each month", {{20230105, 100}, {20230205, 150}, {20230305, 190}, {20230405, 200}}, {50, 40, 10}},
        {"a reading on a month's first day is the month's", {{20230101, 100}, {20230201, 130}, {20230301, 160}}, {30, 30, none}},
        {"a reading on a month's last day is not the next month's", {{20230131, 100}, {20230201, 130}, {20230301, 160}}, {30, 30, none}},
        {"a month without a reading of its own is empty; the month before spans it",
         {{20230110, 100}, {20230310, 180}, {20230410, 200}},
         {80, none, 20}},
        {"months before the first reading are empty", {{20230215, 500}, {20230315, 530}, {20230415, 560}}, {none, 30, 30}},
        {"no reading after the month: empty", {{20230105, 100}, {20230120, 120}}, {none, none, none}},
        {"earlier readings only stand for the first day", {{20221205, 50}, {20230105, 100}, {20230205, 120}}, {20, none, none}},
        {"a value that went down gives a negative month", {{20230105, 900}, {20230205, 100}, {20230305, 150}}, {-800, 50, none}},
        {"of two readings of a day the first counts",
         {{20230105, 100}, {20230201, 130}, {20230201, 135}, {20230301, 170}},
         {30, 40, none}},
        {"no readings", {}, {none, none, none}},
    };
    // Every case uses the same date and count, so only the readings differ between them.
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, monthlyConsumption(c.readings, QDate(2023, 1, 17), 3)) << c.what;
}

// Type 0 takes its single register. Every other type sums the registers that are present, so {10,
// none, 30} gives 40. A value is empty only when all three registers are empty.
TEST(Charts, AReadingsValueIsItsRegisterOrTheSumOfThreeAndNoneWhenAllAreEmpty)
{
    struct Case {
        int type;
        Registers registers;
        std::optional<double> expected;
    };
    // Types 1 to 4 are expected to share the summing rule; only type 0 takes one register.
    const Case cases[] = {
        {0, {5.5, none, none}, 5.5},
        {0, {none, none, none}, none},
        {1, {10, 20, 30}, 60},
        {2, {10, none, 30}, 40},
        {3, {none, none, 0}, 0}, // a zero register is a reading
        {4, {none, none, none}, none},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, meterValue(c.type, c.registers)) << "type " << c.type;
}

// The meter is the row's number under the caption "Счётчик". Its type comes from the report's
// rowTypes or, when none are given, from a "Тип" column that names the type, such as "ВАКЛ-4" for
// type 2.
TEST(Charts, AGridRowsMeterIsItsNumberWithTheTypeTheReportNotedOrShows)
{
    ReportGrid noted;
    noted.captions = {QStringLiteral("Улица"), QStringLiteral("Счётчик"), QStringLiteral("Дата")};
    noted.rows = {{QStringLiteral("МИРА"), QStringLiteral("101234"), QString()},
                  {QStringLiteral("МИРА"), QString(), QString()},
                  {QStringLiteral("МИРА"), QStringLiteral("12a"), QString()}};
    // One type per row, by index; a row past the end of rowTypes has no type.
    noted.rowTypes = {1, 1, 1};
    const auto m = meterOfRow(noted, 0);
    ASSERT_TRUE(m);
    EXPECT_EQ(101234, m->number);
    EXPECT_EQ(1, m->type);
    EXPECT_FALSE(meterOfRow(noted, 1)) << "no number";
    EXPECT_FALSE(meterOfRow(noted, 2)) << "not a number";
    EXPECT_FALSE(meterOfRow(noted, 3)) << "no such row";
    // With rowTypes empty and no "Тип" column, even a valid number gives no meter.
    noted.rowTypes.clear();
    EXPECT_FALSE(meterOfRow(noted, 0)) << "a number of no known type";

    ReportGrid shown;
    shown.captions = {QStringLiteral("Счётчик"), QStringLiteral("Тип")};
    // The second row has a type name that is not one of the known types, so it gives no meter.
    shown.rows = {{QStringLiteral("201002"), QStringLiteral("ВАКЛ-4")}, {QStringLiteral("201002"), QStringLiteral("?")}};
    const auto s = meterOfRow(shown, 0);
    ASSERT_TRUE(s);
    EXPECT_EQ(201002, s->number);
    EXPECT_EQ(2, s->type);
    EXPECT_FALSE(meterOfRow(shown, 1));

    // The caption is spelled with "е" instead of "ё", which does not count as the meter-number
    // column.
    ReportGrid balance;
    balance.captions = {QStringLiteral("Счетчик"), QStringLiteral("Описание")};
    balance.rows = {{QStringLiteral("101234"), QString()}};
    balance.rowTypes = {1};
    EXPECT_FALSE(meterOfRow(balance, 0)) << "no meter-number column";
}

// Only records of meter 7 in type 2's table may enter the series. Meter 8 of the same table and
// meter 7 of type 1 would change the figures if they were taken.
TEST(Charts, AMeterChartTakesItsOwnTableOnlyAndSkipsRecordsWithoutARegister)
{
    test::WorkDir wd;
    wd.createTables();
    store::LocalSql sql(wd.path());
    // Meter 7 of ВАКЛ-4 over three months, with a record whose registers are all empty in
    // between; the same number in ТЕЛВ-2 and another meter of ВАКЛ-4 beside it.
    addReading(sql, 2, 7, QDate(2023, 10, 3), {100, 50, 10});
    // The registers sum to 150 + 20 = 170, the empty second register adding nothing; the first
    // record of October sums to 160.
    addReading(sql, 2, 7, QDate(2023, 11, 3), {150, none, 20});
    // A record with every register empty gives no value, so it cannot start or end a month.
    addReading(sql, 2, 7, QDate(2023, 11, 20), {none, none, none});
    addReading(sql, 2, 7, QDate(2023, 12, 3), {180, 60, 30});
    addReading(sql, 2, 8, QDate(2023, 11, 3), {1, 1, 1});
    addReading(sql, 1, 7, QDate(2023, 11, 3), {9000, 0, 0});

    // The chart ends with the month of the date given, and its title pads the number to six
    // digits.
    const ChartData c = meterChart(sql, 7, 2, QDate(2023, 12, 1));
    EXPECT_EQ(QStringLiteral("Счётчик 000007 (ВАКЛ-4)"), c.title);
    // With the last month December 2023, the first is January 2022, so the chart spans
    // kChartMonths months.
    ASSERT_EQ(size_t(kChartMonths), c.months.size());
    EXPECT_EQ(QDate(2022, 1, 1), c.months.front());
    EXPECT_EQ(QDate(2023, 12, 1), c.months.back());
    ASSERT_EQ(2u, c.bars.size());
    EXPECT_EQ(QStringLiteral("Потребление"), bars(c, 0).caption);
    EXPECT_EQ(QStringLiteral("Год назад"), bars(c, 1).caption);
    EXPECT_FALSE(c.line);
    // October: 170 at 3 November less 160; November: 270 at 3 December less 170; December: no
    // reading in January.
    EXPECT_EQ((Months{none, 10, 100, none}), lastMonths(bars(c, 0), 4));
    // The year-before bars hold the months twelve earlier, all of 2022, which has no reading here.
    EXPECT_EQ(Months(kChartMonths, none), bars(c, 1).values);

    // A year on, the same months are "a year before".
    const ChartData later = meterChart(sql, 7, 2, QDate(2024, 12, 1));
    EXPECT_EQ((Months{none, 10, 100, none}), lastMonths(bars(later, 1), 4));
    EXPECT_EQ(Months(4, none), lastMonths(bars(later, 0), 4));
}

// On 1 November the 08:00 reading, 140, starts the month although it is stored after the 10:00
// one, so October is 140 − 100 = 40. On 1 December the reading without a time, 200, counts as
// first, so November is 200 − 140 = 60.
TEST(Charts, OfADaysReadingsTheOneTakenFirstStartsTheMonthWhateverTheirOrderInTheTable)
{
    test::WorkDir wd;
    wd.createTables();
    store::LocalSql sql(wd.path());
    // 1 November read twice, the later reading stored first; a reading without a time counts
    // as taken before those with one.
    addReading(sql, 1, 9, QDate(2023, 10, 1), {100, 0, 0}, QStringLiteral("09:00"));
    addReading(sql, 1, 9, QDate(2023, 11, 1), {150, 0, 0}, QStringLiteral("10:00"));
    addReading(sql, 1, 9, QDate(2023, 11, 1), {140, 0, 0}, QStringLiteral("08:00"));
    addReading(sql, 1, 9, QDate(2023, 12, 1), {230, 0, 0}, QStringLiteral("10:00"));
    addReading(sql, 1, 9, QDate(2023, 12, 1), {200, 0, 0});
    // The chart ends with November 2023, so its last two months are October and November.
    const ChartData c = meterChart(sql, 9, 1, QDate(2023, 11, 1));
    EXPECT_EQ((Months{40, 60}), lastMonths(bars(c, 0), 2));
}

// Meter 41 is found only in type 3's table and is charted as ВАКЛ-ДР, with May 25 − 10 = 15 in the
// chart's last month. Meter 66 has no readings, and its type comes from the Route row's ctype.
TEST(Charts, AMeterWithoutATypeIsLookedForInEveryTableThenTheRouteTable)
{
    test::WorkDir wd;
    wd.createTables();
    store::LocalSql sql(wd.path());
    addReading(sql, 3, 41, QDate(2023, 5, 2), {10, 0, 0});
    addReading(sql, 3, 41, QDate(2023, 6, 2), {25, 0, 0});
    addReading(sql, 0, 55, QDate(2023, 5, 2), {1, none, none});
    // Meter 55 is in the tables of types 0 and 4, so without a type it is refused with both type
    // names.
    addReading(sql, 4, 55, QDate(2023, 5, 2), {1, 1, 1});
    addPoint(sql, 66, 1, QStringLiteral("Север"));

    const ChartData found = meterChart(sql, 41, std::nullopt, QDate(2023, 5, 1));
    EXPECT_EQ(QStringLiteral("Счётчик 000041 (ВАКЛ-ДР)"), found.title);
    EXPECT_EQ(15, bars(found, 0).values.back());
    // Read never, but a point of the routes: an empty chart of its type.
    const ChartData unread = meterChart(sql, 66, std::nullopt, QDate(2023, 5, 1));
    EXPECT_EQ(QStringLiteral("Счётчик 000066 (ТЕЛВ-2)"), unread.title);
    EXPECT_EQ(Months(kChartMonths, none), bars(unread, 0).values);
    // Read only before the chart's 36 months: still a meter of its table, with an empty chart.
    addReading(sql, 2, 88, QDate(2019, 1, 5), {5, 0, 0});
    addReading(sql, 2, 88, QDate(2019, 2, 5), {9, 0, 0});
    const ChartData old = meterChart(sql, 88, std::nullopt, QDate(2023, 5, 1));
    EXPECT_EQ(QStringLiteral("Счётчик 000088 (ВАКЛ-4)"), old.title);
    EXPECT_EQ(Months(kChartMonths, none), bars(old, 0).values);
    EXPECT_EQ(Months(kChartMonths, none), bars(old, 1).values);

    struct Refused {
        qint64 number;
        QString message;
    };
    // Each refusal is thrown as tk::Error; a call that returns instead counts as a failure of the
    // test.
    for (const Refused& r : {Refused{55, QStringLiteral("Счётчик 000055 есть у нескольких типов (ТЕЛВ-1, ВАКЛ-ПДР): укажите тип, 000055:ТИП.")},
                             Refused{77, QStringLiteral("Счётчика 000077 нет ни в таблицах показаний, ни в маршрутах.")}}) {
        try {
            meterChart(sql, r.number, std::nullopt, QDate(2023, 5, 1));
            ADD_FAILURE() << "meter " << r.number << " is charted";
        } catch (const Error& e) {
            EXPECT_EQ(r.message, e.message());
        }
    }
    // Giving the type settles a number that several tables hold.
    EXPECT_NO_THROW(meterChart(sql, 55, 0, QDate(2023, 5, 1)));

    // An office without a type's table has no meter of that type.
    ASSERT_TRUE(QFile::remove(wd.file(QStringLiteral("Vakl4.dbf"))));
    EXPECT_EQ(15, bars(meterChart(sql, 41, std::nullopt, QDate(2023, 5, 1)), 0).values.back());
}

// The main meter's months are multiplied by the group's coefficient and compared with the sum of
// its sub-meters' months. The loss is the difference as a share of the main meter's value, and it
// is left empty when the main meter's value is zero or either side is missing.
TEST(Charts, AGroupComparesItsMainMeterTimesTheCoefficientWithItsSubMetersAndShowsTheLoss)
{
    test::WorkDir wd;
    wd.createTables();
    store::LocalSql sql(wd.path());
    // Main meter 500 of ВАКЛ-4, coefficient 20; sub-meters 11 (ТЕЛВ-1) and 12 (ТЕЛВ-2), and 13
    // (ТЕЛВ-2) never read.
    for (const auto& [sub, type] : {std::pair{11, 0}, std::pair{12, 1}, std::pair{13, 1}})
        addSubMeter(sql, 500, 2, sub, type, 20);
    // Sub-meter 11 also belongs to group 501 with coefficient 1, which must not change group 500's
    // coefficient of 20.
    addSubMeter(sql, 501, 2, 11, 0, 1); // another group
    addReading(sql, 2, 500, QDate(2023, 9, 1), {100, 0, 0});
    addReading(sql, 2, 500, QDate(2023, 10, 1), {110, 0, 0});
    addReading(sql, 2, 500, QDate(2023, 11, 1), {110, 0, 0});
    addReading(sql, 2, 500, QDate(2023, 12, 1), {120, 0, 0});
    addReading(sql, 0, 11, QDate(2023, 9, 5), {1000, none, none});
    addReading(sql, 0, 11, QDate(2023, 10, 5), {1150.5, none, none});
    // Sub-meter 12 is of type 1, so its registers are summed: 30 + 10 = 40 on 5 October and 60 +
    // 20 + 5 = 85 on 5 November, giving October 45.
    addReading(sql, 1, 12, QDate(2023, 10, 5), {30, 10, 0});
    addReading(sql, 1, 12, QDate(2023, 11, 5), {60, 20, 5});

    const ChartData c = groupChart(sql, 500, 2, QDate(2023, 11, 1));
    EXPECT_EQ(QStringLiteral("Баланс счётчика 000500 (ВАКЛ-4), к-ент трансф. 20"), c.title);
    EXPECT_EQ(QDate(2023, 11, 1), c.months.back());
    ASSERT_EQ(2u, c.bars.size());
    ASSERT_TRUE(c.line);
    EXPECT_EQ(QStringLiteral("Счётчик баланса"), bars(c, 0).caption);
    EXPECT_EQ(QStringLiteral("Абонентские счётчики"), bars(c, 1).caption);
    EXPECT_EQ(QStringLiteral("Потери (%)"), c.line->caption);
    // September: main 10 x 20 = 200, sub-meters 150.5 (11 only; 12 has no reading of its own
    // in September), loss 49.5 / 200 = 24.75 %, a half of the last decimal kept exact.
    // October: main 0, sub-meters 45 (12 only): no loss of nothing. November: main 200, no
    // sub-meter read after November.
    EXPECT_EQ((Months{200, 0, 200}), lastMonths(bars(c, 0), 3));
    EXPECT_EQ((Months{150.5, 45, none}), lastMonths(bars(c, 1), 3));
    EXPECT_EQ((Months{24.8, none, none}), lastMonths(*c.line, 3));

    // The grid starts with a "Месяц" column and writes each month as MM.yyyy. Values use a decimal
    // comma, and the loss is rounded to one decimal, so 24.75 becomes "24,8".
    const ReportGrid g = chartGrid(c);
    EXPECT_EQ((QStringList{QStringLiteral("Месяц"), QStringLiteral("Счётчик баланса"), QStringLiteral("Абонентские счётчики"),
                           QStringLiteral("Потери (%)")}),
              g.captions);
    EXPECT_EQ((QStringList{QStringLiteral("09.2023"), QStringLiteral("200"), QStringLiteral("150,5"), QStringLiteral("24,8")}),
              g.rows.at(g.rows.size() - 3));

    // Group 500 exists only with main type 2, so asking for type 3 is refused with a message
    // naming that type.
    try {
        groupChart(sql, 500, 3, QDate(2023, 11, 1));
        ADD_FAILURE() << "a group that is not there is charted";
    } catch (const Error& e) {
        EXPECT_EQ(QStringLiteral("Группы баланса счётчика 000500 (тип ВАКЛ-ДР) нет в таблице Balance."), e.message());
    }
}

TEST(Charts, ARouteSumsEachOfItsMetersOnce)
{
    test::WorkDir wd;
    wd.createTables();
    store::LocalSql sql(wd.path());
    addPoint(sql, 21, 0, QStringLiteral("Север"));
    addPoint(sql, 22, 1, QStringLiteral("Север"));
    addPoint(sql, 22, 1, QStringLiteral("Север")); // a second account on the same meter
    addPoint(sql, 23, 1, QStringLiteral("Юг"));
    addPoint(sql, 21, 1, QStringLiteral("Юг")); // the same number of another type, elsewhere
    for (const auto& [type, number, first, second] : {std::tuple{0, 21, 10.0, 12.5}, std::tuple{1, 22, 100.0, 130.0},
                                                      std::tuple{1, 23, 1000.0, 2000.0}, std::tuple{1, 21, 5000.0, 9000.0}}) {
        addReading(sql, type, number, QDate(2023, 3, 10), {first, 0, 0});
        addReading(sql, type, number, QDate(2023, 4, 10), {second, 0, 0});
    }
    // Readings of 2022 for meter 21 of type 0 feed only the year-before series.
    addReading(sql, 0, 21, QDate(2022, 3, 10), {1, none, none});
    addReading(sql, 0, 21, QDate(2022, 4, 10), {3, none, none});

    const ChartData c = routeChart(sql, QStringLiteral("Север"), QDate(2023, 4, 1));
    EXPECT_EQ(QStringLiteral("Маршрут: Север"), c.title);
    EXPECT_EQ((Months{32.5, none}), lastMonths(bars(c, 0), 2));
    // A year before: March 2022 from 1 to 3; April 2022 from 3 to the next reading, in March 2023.
    EXPECT_EQ((Months{2, 7}), lastMonths(bars(c, 1), 2));
    // Route names are matched with their letter case, so "север" is refused.
    try {
        routeChart(sql, QStringLiteral("север"), QDate(2023, 4, 1));
        ADD_FAILURE() << "a route is found by another letter case";
    } catch (const Error& e) {
        EXPECT_EQ(QStringLiteral("Маршрута «север» нет в таблице маршрутов."), e.message());
    }
}

// The demo content of 20 January 2024: monthly readings from October 2022 on.
class DemoCharts : public ::testing::Test {
protected:
    // The demo folder is made once for the whole suite and shared by its tests. Each test only
    // reads from it through its own LocalSql.
    static void SetUpTestSuite()
    {
        dir_ = new QTemporaryDir;
        ASSERT_TRUE(test::makeDemoFolder(dir_->path(), QStringLiteral("2024-01-20")));
    }
    static void TearDownTestSuite()
    {
        // Deleting the QTemporaryDir removes the folder; the pointer is reset so that the static
        // holds no dangling value.
        delete dir_;
        dir_ = nullptr;
    }
    static QTemporaryDir* dir_;
};
QTemporaryDir* DemoCharts::dir_ = nullptr;

// For example, October 2022 is 58080 − 57810 = 270, and that figure returns as October 2023's
// year-before cell. The 24 rows run from 02.2022 to 01.2024.
TEST_F(DemoCharts, MeterSeriesAsWorkedOutFromItsReadings)
{
    // Meter 101234 (ТЕЛВ-2) reads MEAS_1 + MEAS_2 + MEAS_3 on the 8th of each month:
    // 08.10.22 57810, 08.11.22 58080, 08.12.22 58374, 08.01.23 58704, 08.02.23 59040,
    // 08.03.23 59328, 08.04.23 59617, 08.05.23 59857, 08.06.23 60071, 08.07.23 60254,
    // 08.08.23 60436, 08.09.23 60634, 08.10.23 60856, 08.11.23 61124, 08.12.23 61421,
    // 08.01.24 61750. Each month is the next month's reading less its own; January 2024 has no
    // reading after it, and the months before October 2022 none of their own.
    store::LocalSql sql(dir_->path());
    const ReportGrid g = chartGrid(meterChart(sql, 101234, 1, QDate(2024, 1, 1)));
    EXPECT_EQ((QStringList{QStringLiteral("Месяц"), QStringLiteral("Потребление"), QStringLiteral("Год назад")}), g.captions);
    QStringList lines;
    // Joining with "|" makes an empty cell show as nothing between the separators, such as
    // "02.2022||".
    for (const QStringList& row : g.rows)
        lines << row.join(QLatin1Char('|'));
    const QStringList expected{
        QStringLiteral("02.2022||"),       QStringLiteral("03.2022||"),       QStringLiteral("04.2022||"),
        QStringLiteral("05.2022||"),       QStringLiteral("06.2022||"),       QStringLiteral("07.2022||"),
        QStringLiteral("08.2022||"),       QStringLiteral("09.2022||"),       QStringLiteral("10.2022|270|"),
        QStringLiteral("11.2022|294|"),    QStringLiteral("12.2022|330|"),    QStringLiteral("01.2023|336|"),
        QStringLiteral("02.2023|288|"),    QStringLiteral("03.2023|289|"),    QStringLiteral("04.2023|240|"),
        QStringLiteral("05.2023|214|"),    QStringLiteral("06.2023|183|"),    QStringLiteral("07.2023|182|"),
        QStringLiteral("08.2023|198|"),    QStringLiteral("09.2023|222|"),    QStringLiteral("10.2023|268|270"),
        QStringLiteral("11.2023|297|294"), QStringLiteral("12.2023|329|330"), QStringLiteral("01.2024||336"),
    };
    EXPECT_EQ(expected, lines);
}

// The chart ends with November 2023, so row 23 is November and row 22 is October. A loss of 2.29 %
// is written "2,3".
TEST_F(DemoCharts, GroupAndRouteMonthsAsWorkedOutFromTheirReadings)
{
    store::LocalSql sql(dir_->path());
    // Group 410015 of ВАКЛ-ДР, coefficient 20, 12 ТЕЛВ-1 and 19 ТЕЛВ-2 sub-meters, all read on
    // the 5th to 8th of each month. Main: 18780 (05.10.23), 19170 (05.11.23), 19604 (05.12.23).
    // Sub-meters, the sums of their readings: ТЕЛВ-1 411595.42 (October), 413782.624
    // (November), 416197.177 (December); ТЕЛВ-2 616221, 621655, 627643.
    // October: main 390 x 20 = 7800, sub-meters 2187.204 + 5434 = 7621.204, loss
    // 178.796 / 7800 = 2.29 %; November: 434 x 20 = 8680, 2414.553 + 5988 = 8402.553,
    // 277.447 / 8680 = 3.20 %.
    const ReportGrid group = chartGrid(groupChart(sql, 410015, 3, QDate(2023, 11, 1)));
    ASSERT_EQ(size_t(kChartMonths), group.rows.size());
    EXPECT_EQ((QStringList{QStringLiteral("10.2023"), QStringLiteral("7800"), QStringLiteral("7621,204"), QStringLiteral("2,3")}),
              group.rows[22]);
    EXPECT_EQ((QStringList{QStringLiteral("11.2023"), QStringLiteral("8680"), QStringLiteral("8402,553"), QStringLiteral("3,2")}),
              group.rows[23]);

    // Route "Центр", November 2023 (08.11 to 08.12): 101234 61124 to 61421, 101235 25850 to
    // 26253, 301001 (ТЕЛВ-1) 16138.828 to 16406.005, 201002 24371 to 25415, 501001 83887 to
    // 88840: 297 + 403 + 267.177 + 1044 + 4953 = 6964.177. A year before, 6959.177.
    const ReportGrid route = chartGrid(routeChart(sql, QStringLiteral("Центр"), QDate(2023, 11, 1)));
    // Each point of route "Центр" adds its November reading difference once; the total 6964.177 is
    // worked out in the comment above.
    ASSERT_EQ(size_t(kChartMonths), route.rows.size());
    EXPECT_EQ((QStringList{QStringLiteral("11.2023"), QStringLiteral("6964,177"), QStringLiteral("6959,177")}), route.rows.back());
}

// With "--out -" the series goes to standard output as tab-separated lines, each ending in a
// newline, so splitting leaves an empty last element.
TEST_F(DemoCharts, CommandLineWritesTheSeriesAsReportsAreWritten)
{
    QString text, errors;
    QTextStream out(&text), err(&errors);
    const QStringList args{QStringLiteral("--chart"), QStringLiteral("route"), QStringLiteral("Центр"), QStringLiteral("--dir"),
                           dir_->path(), QStringLiteral("--to"), QStringLiteral("2023-11"), QStringLiteral("--out"), QStringLiteral("-")};
    ASSERT_EQ(0, runCommandLine(args, out, err)) << errors.toStdString();
    QStringList lines = text.split(QLatin1Char('\n'));
    EXPECT_EQ(QString(), lines.takeLast());
    // One caption line and one line for each month, from 12.2021 up to the month given by --to.
    ASSERT_EQ(kChartMonths + 1, lines.size());
    EXPECT_EQ(QStringLiteral("Месяц\tПотребление\tГод назад"), lines.front());
    EXPECT_EQ(QStringLiteral("12.2021\t\t"), lines[1]);
    EXPECT_EQ(QStringLiteral("11.2023\t6964,177\t6959,177"), lines.back());

    // The csv of --report: a BOM, ";" between the cells, CRLF.
    test::ScratchWorkDir here;
    QStringList csvArgs = args;
    csvArgs.last() = QStringLiteral("route.csv");
    ASSERT_EQ(0, runCommandLine(csvArgs, out, err)) << errors.toStdString();
    QFile f(here.file(QStringLiteral("route.csv")));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    const QByteArray csv = f.readAll();
    // The bytes EF BB BF are the UTF-8 byte order mark, followed by ";"-separated cells and CRLF
    // line ends.
    EXPECT_TRUE(csv.startsWith("\xEF\xBB\xBF" "Месяц;Потребление;Год назад\r\n12.2021;;\r\n")) << csv.left(80).toStdString();
    EXPECT_TRUE(csv.endsWith("11.2023;6964,177;6959,177\r\n"));
}

// Usage errors exit with status 2 and failures of charting with status 1. Standard error starts
// with the message, and standard output stays empty in every case.
TEST(Charts, CommandLineRefusesWhatItCannotChart)
{
    test::WorkDir wd;
    wd.createTables();
    const QStringList base{QStringLiteral("--dir"), wd.path(), QStringLiteral("--out"), QStringLiteral("-")};
    struct Case {
        QStringList args;
        int status;
        const char* message; // the start of what standard error says
    };
    const Case cases[] = {
        {{QStringLiteral("--chart"), QStringLiteral("meter")}, 2, "Kelvadi: --chart needs a kind and what to chart"},
        {{QStringLiteral("--chart"), QStringLiteral("house"), QStringLiteral("1")}, 2, "Kelvadi: --chart: expected meter NUMBER"},
        {{QStringLiteral("--chart"), QStringLiteral("meter"), QStringLiteral("12x")}, 2, "Kelvadi: --chart meter: expected NUMBER or NUMBER:TYPE"},
        {{QStringLiteral("--chart"), QStringLiteral("meter"), QStringLiteral("12:5")}, 2, "Kelvadi: --chart meter: expected NUMBER or NUMBER:TYPE"},
        {{QStringLiteral("--chart"), QStringLiteral("group"), QStringLiteral("12")}, 2, "Kelvadi: --chart group: expected NUMBER:TYPE"},
        {{QStringLiteral("--chart"), QStringLiteral("route"), QString()}, 2, "Kelvadi: --chart route: the route's name is empty"},
        {{QStringLiteral("--chart"), QStringLiteral("meter"), QStringLiteral("12"), QStringLiteral("--to"), QStringLiteral("2023-13")},
         2,
         "Kelvadi: --to: expected a month YYYY-MM, got \"2023-13\""},
        {{QStringLiteral("--chart"), QStringLiteral("meter"), QStringLiteral("12"), QStringLiteral("--to"), QStringLiteral("2023-11-01")},
         2,
         "Kelvadi: --to: expected a month YYYY-MM"},
        {{QStringLiteral("--chart"), QStringLiteral("meter"), QStringLiteral("12"), QStringLiteral("--from"), QStringLiteral("2023-01-01")},
         2,
         "Kelvadi: unknown option --from for --chart"},
        {{QStringLiteral("--chart"), QStringLiteral("meter"), QStringLiteral("12"), QStringLiteral("--out"), QStringLiteral("chart.xlsx")},
         2,
         "Kelvadi: --out: the file must end in .png, .svg or .csv"},
        // This library draws no pictures; the program hands its drawing in.
        {{QStringLiteral("--chart"), QStringLiteral("meter"), QStringLiteral("12"), QStringLiteral("--out"), QStringLiteral("chart.png")},
         2,
         "Kelvadi: --out: this build draws no pictures"},
        {{QStringLiteral("--chart"), QStringLiteral("meter"), QStringLiteral("12")}, 1, "Kelvadi: Счётчика 000012 нет"},
        {{QStringLiteral("--chart"), QStringLiteral("group"), QStringLiteral("12:1")}, 1, "Kelvadi: Группы баланса счётчика 000012"},
    };
    for (const Case& c : cases) {
        QString text, errors;
        QTextStream out(&text), err(&errors);
        // The later --out wins over the one of the base.
        EXPECT_EQ(c.status, runCommandLine(base + c.args, out, err)) << c.args.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(errors.startsWith(QString::fromUtf8(c.message))) << errors.toStdString();
        // A refused command must write nothing to standard output, not even a partial grid.
        EXPECT_TRUE(text.isEmpty()) << text.toStdString();
    }
}
