// The checks of the readings: each rule on hand-made series with its limits at and around them,
// then the report on small tables (columns, order, period, filters, points without readings).
#include "ProcessingTestSupport.h"

#include "common/Error.h"
#include "processing/MeterTypes.h"
#include "processing/ReportRules.h"
#include "processing/Reports.h"
#include "store/dbf/LocalSql.h"

#include <QLocale>

using namespace tk;
using namespace tk::processing;

namespace {

constexpr std::int32_t kToday = 20240510;

// A reading of a series: its date as YYYYMMDD and its value; registers present, status 0.
CheckedReading at(std::int32_t date, double value, int status = 0)
{
    return {date, value, true, status};
}

// The findings as "check@reading: details" lines, in the order checkMeter gives them, sorted.
QStringList described(const std::vector<CheckedReading>& series, const CheckLimits& limits = {}, int model = 0)
{
    const regional::Formats formats;
    QStringList out;
    for (const Finding& f : checkMeter(series, model, limits, kToday))
        out << checkName(f.check) + QLatin1Char('@') + QString::number(f.reading) + QStringLiteral(": ") + findingDetails(f, formats);
    out.sort();
    return out;
}

class Checks : public ::testing::Test {
protected:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
};

} // namespace

TEST_F(Checks, AFallIsAWrapOnlyFromTheTopTenthToTheBottomTenthOfAPowerOfTen)
{
    const struct {
        double previous, value;
        std::optional<double> across;
    } cases[] = {
        {99950, 20, 70},           {90000, 9999, 19999},        {89999, 5, std::nullopt}, // below 0.9 C
        {90000, 10000, std::nullopt},                                                      // not below 0.1 C
        {100000, 5, std::nullopt},                                                         // C is the power above: 1000000
        {999999.5, 3, 3.5},        {950, 50, 100},              {950, 100, std::nullopt},
        {9, 0.5, 1.5},             {50, 60, std::nullopt},      {50, 50, std::nullopt},   // no fall
        {0, -1, std::nullopt},
    };
    for (const auto& c : cases) {
        const std::optional<double> got = wrapConsumption(c.previous, c.value);
        EXPECT_EQ(c.across.has_value(), got.has_value()) << c.previous << " -> " << c.value;
        if (c.across && got) {
            EXPECT_DOUBLE_EQ(*c.across, *got) << c.previous << " -> " << c.value;
        }
    }
    EXPECT_EQ(described({at(20240110, 99950), at(20240210, 20), at(20240310, 10), at(20240410, 95000), at(20240420, 10)}),
              (QStringList{"Переход через ноль@1: было 99950 → стало 20, расход 70",
                           "Переход через ноль@4: было 95000 → стало 10, расход 5010",
                           "Показание уменьшилось@2: было 20 → стало 10"}));
    // A meter replaced by a new one is no wrap.
    EXPECT_EQ(described({at(20240110, 23456.5), at(20240210, 12.25)}),
              QStringList{"Показание уменьшилось@1: было 23456,5 → стало 12,25"});
}

TEST_F(Checks, ARunWithoutConsumptionNeedsNReadingsOverSixtyDays)
{
    // 1 January to 1 March 2024 is 60 days; to 29 February 59.
    EXPECT_EQ(described({at(20240101, 500), at(20240131, 500), at(20240301, 500)}),
              QStringList{"Нет потребления@2: показание 500 с 01.01.2024, показаний 3, дней 60"});
    EXPECT_EQ(described({at(20240101, 500), at(20240131, 500), at(20240229, 500)}), QStringList());
    // Two readings are no run for N = 3, one for N = 2.
    EXPECT_EQ(described({at(20240101, 500), at(20240501, 500)}), QStringList());
    CheckLimits two;
    two.flatReadings = 2;
    EXPECT_EQ(described({at(20240101, 500), at(20240501, 500)}, two),
              QStringList{"Нет потребления@1: показание 500 с 01.01.2024, показаний 2, дней 121"});
    // One row per maximal run, dated at its last reading; a change ends the run.
    EXPECT_EQ(described({at(20230901, 7), at(20231001, 7), at(20231101, 7), at(20231201, 7), at(20240101, 7), at(20240201, 8),
                         at(20240401, 8)}),
              (QStringList{"Нет потребления@4: показание 7 с 01.09.2023, показаний 5, дней 122"}));
}

TEST_F(Checks, AJumpIsAboveKTimesTheMedianOfTheYearBeforeAndAboveM)
{
    // Three months of 10 a day (300 each), then a fourth month of 30 days.
    auto series = [](double last, std::int32_t firstDate = 20240101) {
        std::vector<CheckedReading> s = {at(firstDate, 0), at(20240131, 300), at(20240301, 600), at(20240331, 900)};
        s.push_back(at(20240430, 900 + last));
        return s;
    };
    EXPECT_EQ(described(series(901)), QStringList{"Скачок потребления@4: было 900 → стало 1801 за 30 дн., в сутки 30,0333333333333 при медиане 10"});
    EXPECT_EQ(described(series(900)), QStringList()) << "30 a day is not above 3 x 10";
    CheckLimits twice;
    twice.jumpFactor = 2;
    EXPECT_EQ(described(series(601), twice).size(), 1);
    // Fewer than three earlier intervals: no median to compare with.
    EXPECT_EQ(described({at(20240131, 300), at(20240301, 600), at(20240331, 900), at(20240430, 5000)}), QStringList());

    // M: a quiet meter (1 a day) whose month of 100 is no jump, and of 101 is one.
    auto quiet = [](double last) {
        return std::vector<CheckedReading>{at(20240101, 0), at(20240131, 30), at(20240301, 60), at(20240331, 90), at(20240430, 90 + last)};
    };
    EXPECT_EQ(described(quiet(100)), QStringList());
    EXPECT_EQ(described(quiet(101)).size(), 1);
    CheckLimits low;
    low.jumpMinimum = 99;
    EXPECT_EQ(described(quiet(100), low).size(), 1);

    // The median of an even count is the mean of the middle two: 10, 10, 20, 20 a day give 15.
    EXPECT_EQ(described({at(20240101, 0), at(20240111, 100), at(20240121, 200), at(20240131, 400), at(20240210, 600), at(20240220, 1051)}),
              QStringList{"Скачок потребления@5: было 600 → стало 1051 за 10 дн., в сутки 45,1 при медиане 15"});
    EXPECT_EQ(described({at(20240101, 0), at(20240111, 100), at(20240121, 200), at(20240131, 400), at(20240210, 600), at(20240220, 1050)}),
              QStringList());
}

TEST_F(Checks, TheMedianTakesTheIntervalsEndingInTheYearUpToTheIntervalsStart)
{
    // The judged interval, of 31.3 a day, starts on 31 March 2023. The earlier ones end on
    // 1 March 2022 (100 a day), 31 March 2022 (365 days before: counted), 30 April, 31 May
    // 2022 and 31 March 2023 (10 a day each).
    const std::vector<CheckedReading> counted = {at(20220201, 0),    at(20220301, 2800), at(20220331, 3100), at(20220430, 3400),
                                                 at(20220531, 3710), at(20230331, 6750), at(20230430, 7690)};
    EXPECT_EQ(described(counted), QStringList{"Скачок потребления@6: было 6750 → стало 7690 за 30 дн., в сутки 31,3333333333333 при медиане 10"});
    // A day later, the interval of 31 March 2022 ends 366 days before: three remain (10 a day).
    std::vector<CheckedReading> later = counted;
    later[5] = at(20230401, 6760);
    later[6] = at(20230501, 7700);
    EXPECT_EQ(described(later).size(), 1);
    // Without the reading of 30 April 2022 only two intervals end in that year: nothing is judged.
    later.erase(later.begin() + 3);
    EXPECT_EQ(described(later), QStringList());
}

TEST_F(Checks, ReadingsWithoutDateOrRegistersTakePartOnlyInTheDateCheck)
{
    std::vector<CheckedReading> s = {at(20240101, 100), at(20240201, 50), at(20240301, 200), at(20240401, 300)};
    s[1].registers = false; // read as 50 only because its registers were empty
    s.push_back({0, 10, true, 8}); // no date
    s.push_back({20240511, 0, false, 0}); // after today, registers empty
    EXPECT_EQ(described(s), QStringList{"Неверная дата@5: "});

    const struct {
        std::int32_t date;
        bool wrong;
    } dates[] = {{20000101, false}, {19991231, true}, {kToday, false}, {20240511, true}, {20991231, true}};
    for (const auto& d : dates)
        EXPECT_EQ(d.wrong, wrongDate(d.date, kToday)) << d.date;
    // A wrong date still takes part in the other checks, in its place by date.
    EXPECT_EQ(described({at(19900101, 500), at(20240101, 100)}),
              (QStringList{"Неверная дата@0: ", "Показание уменьшилось@1: было 500 → стало 100"}));
    // Readings of one day have no consumption per day; a fall between them is still a fall.
    EXPECT_EQ(described({at(20240101, 0), at(20240201, 300), at(20240301, 600), at(20240401, 900), at(20240401, 800), at(20240401, 5000)}),
              QStringList{"Показание уменьшилось@4: было 900 → стало 800"});
}

TEST_F(Checks, StatusLinesOtherThanNormalWorkingAreFindings)
{
    const QString timer = QStringLiteral("Дата и время таймера не установлены.");
    const struct {
        int model;
        int status;
        QStringList lines;
    } cases[] = {
        {0, 0, {}},                         // "Режим потребления в норме."
        {0, 7, {}},                         // "Связь с ЖКВ восстановлена."
        {0, 0x17, {}},                      // and "Флаг изменения статуса."
        {0, 8, {"Нет связи с ЖКВ."}},
        {0, 0x48, {timer, "Нет связи с ЖКВ."}},
        {0, 300, {"Выключение питания"}},   // held to the model's largest value, as the window holds it
        {0, -3, {}},                        // and to 0
        {1, 128, {}},                       // "Разрешен переход на летнее время."
        {1, 192, {timer}},
        {3, 0, {}},
        {3, 129, {"Обнаружение нарушения."}},
        {5, 0x46, {"Фаза A : разбаланс каналов.", "Фаза B : нет связи с ЖКВ (или ЖКВ не установлен).", "Нет учёта времени."}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.lines, statusFindingLines(c.model, c.status)) << "model " << c.model << ", status " << c.status;
    // The models of the types are those of the status window for each table.
    EXPECT_EQ((std::array<int, 5>{3, 0, 1, 4, 5}),
              (std::array<int, 5>{statusModelOfType(0), statusModelOfType(1), statusModelOfType(2), statusModelOfType(3),
                                  statusModelOfType(4)}));
    EXPECT_EQ(described({at(20240101, 1, 0x48), at(20240201, 2, 7)}),
              QStringList{"Статус счётчика@0: Дата и время таймера не установлены.; Нет связи с ЖКВ."});

    // A stored status as the window reads the field.
    const struct {
        std::optional<double> field;
        int status;
    } stored[] = {{std::nullopt, 0}, {8, 8}, {8.5, 0}, {-3, -3}, {1e12, 0}};
    for (const auto& s : stored)
        EXPECT_EQ(s.status, storedStatus(s.field)) << (s.field ? *s.field : -1);
}

TEST_F(Checks, MedianAndMeterValue)
{
    const struct {
        std::vector<double> figures;
        double median;
    } cases[] = {{{}, 0}, {{5}, 5}, {{1, 3}, 2}, {{3, 1, 2}, 2}, {{4, 1, 3, 2}, 2.5}, {{-1, 5, 5}, 5}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.median, medianOf(c.figures)) << c.figures.size();
    EXPECT_EQ(5, meterValue(0, {5, 7, 9}));
    for (int type = 1; type < kTypeCount; ++type)
        EXPECT_EQ(21, meterValue(type, {5, 7, 9})) << type;
}

// The report on small tables.
class ChecksReport : public Checks {
protected:
    void SetUp() override
    {
        Checks::SetUp();
        work.createTables();
        sql = std::make_unique<store::LocalSql>(work.path());
    }

    // One reading; pers < 0 leaves the account empty, std::nullopt a register empty.
    void reading(int type, qint64 pers, const QString& street, const QString& house, int number, const QDate& date,
                 std::array<std::optional<double>, 3> current, int status = 0, const QString& time = QStringLiteral("10:00"))
    {
        store::Params p;
        if (pers < 0)
            p.null(QStringLiteral("pers"));
        else
            p.integer(QStringLiteral("pers"), pers);
        p.text(QStringLiteral("street"), street).text(QStringLiteral("house"), house).integer(QStringLiteral("number"), number);
        if (date.isValid())
            p.date(QStringLiteral("date"), date);
        else
            p.null(QStringLiteral("date"));
        p.text(QStringLiteral("time"), time).integer(QStringLiteral("status"), status);
        for (int k = 0; k < (type == 0 ? 1 : 3); ++k) {
            const QString name = QStringLiteral("m%1").arg(k + 1);
            if (current[size_t(k)])
                p.real(name, *current[size_t(k)]);
            else
                p.null(name);
        }
        const QString registers = type == 0 ? QStringLiteral("meas_1") : QStringLiteral("meas_1,meas_2,meas_3");
        const QString values = type == 0 ? QStringLiteral(":m1") : QStringLiteral(":m1,:m2,:m3");
        sql->execute({QStringLiteral("INSERT INTO ") + readingTable(type) + QStringLiteral("(pers,street,house,number,date_meas,time_meas,status,")
                          + registers + QStringLiteral(") VALUES(:pers,:street,:house,:number,:date,:time,:status,") + values
                          + QStringLiteral(")")},
                     p);
    }
    void point(qint64 pers, const QString& street, const QString& house, int number, int type, const QString& route)
    {
        test::addRoutePoint(*sql, pers, street, house, number, type, QString(), route);
    }
    ReportGrid run(const ReportInputs& in)
    {
        ReportGrid g;
        checksReport(*sql, in, g);
        return g;
    }
    static ReportInputs march()
    {
        ReportInputs in;
        in.from = QDate(2024, 3, 1);
        in.to = QDate(2024, 3, 31);
        in.today = QDate(2024, 5, 10);
        return in;
    }

    test::WorkDir work;
    std::unique_ptr<store::LocalSql> sql;
};

TEST_F(ChecksReport, OneRowPerFindingByStreetHouseNumberDateAndCheck)
{
    const QString lesnaya = QStringLiteral("Лесная"), yablon = QStringLiteral("Яблоневая"), ap = QStringLiteral("Аптечная");
    // Meter 100 (ТЕЛВ-2) on Лесная 2: a fall with a bad status on 10 March.
    reading(1, 11, lesnaya, QStringLiteral("2"), 100, QDate(2024, 2, 10), {100, 50, 0});
    reading(1, 11, lesnaya, QStringLiteral("2"), 100, QDate(2024, 3, 10), {90, 50, 0}, 8);
    // Meter 99 (ТЕЛВ-1) at the same address: numerically before 100, a wrap; then a date in the future.
    reading(0, 12, lesnaya, QStringLiteral("2"), 99, QDate(2024, 2, 5), {99990.5, 0, 0});
    reading(0, 12, lesnaya, QStringLiteral("2"), 99, QDate(2024, 3, 5), {10.25, 0, 0});
    reading(0, 12, lesnaya, QStringLiteral("2"), 99, QDate(2024, 6, 1), {20, 0, 0});
    // Meter 100 of another type (ВАКЛ-4) on Аптечная, which sorts first: a fall outside the period.
    reading(2, 13, ap, QStringLiteral("10"), 100, QDate(2024, 1, 10), {300, 0, 0});
    reading(2, 13, ap, QStringLiteral("10"), 100, QDate(2024, 2, 10), {200, 0, 0});
    reading(2, 13, ap, QStringLiteral("10"), 100, QDate(2024, 3, 12), {250, 0, 0});
    // Points: 100 of type 1 was read in March; 99 of type 1 (not 0) and 7 of type 4 were not.
    point(11, lesnaya, QStringLiteral("2"), 100, 1, QStringLiteral("Р1"));
    point(12, lesnaya, QStringLiteral("2"), 99, 1, QStringLiteral("Р1"));
    point(14, yablon, QStringLiteral("1"), 7, 4, QStringLiteral("Р2"));
    point(15, ap, QStringLiteral("10"), 100, 2, QStringLiteral("Р2"));

    const ReportGrid g = run(march());
    EXPECT_EQ(g.title, QStringLiteral("Проверка показаний с 01.03.24 по 31.03.24"));
    EXPECT_EQ(g.captions, (QStringList{"Счётчик", "Тип", "Лиц. счёт", "Улица", "Дом", "Дата", "Проверка", "Подробности"}));
    const std::vector<QStringList> expected = {
        {"99", "ТЕЛВ-2", "12", "Лесная", "2", "", "Нет показаний", ""},
        {"99", "ТЕЛВ-1", "12", "Лесная", "2", "05.03.2024", "Переход через ноль", "было 99990,5 → стало 10,25, расход 19,75"},
        {"99", "ТЕЛВ-1", "12", "Лесная", "2", "01.06.2024", "Неверная дата", ""},
        {"100", "ТЕЛВ-2", "11", "Лесная", "2", "10.03.2024", "Показание уменьшилось", "было 150 → стало 140"},
        {"100", "ТЕЛВ-2", "11", "Лесная", "2", "10.03.2024", "Статус счётчика", "Нет связи с ЖКВ."},
        {"7", "ВАКЛ-ПДР", "14", "Яблоневая", "1", "", "Нет показаний", ""},
    };
    EXPECT_EQ(expected, g.rows);

    // The period chooses by the date of the reading that raised the finding; a wrong date is
    // shown whatever the period.
    ReportInputs feb = march();
    feb.from = QDate(2024, 2, 1);
    feb.to = QDate(2024, 2, 29);
    const ReportGrid f = run(feb);
    QStringList checks;
    for (const QStringList& row : f.rows)
        checks << row[0] + QLatin1Char(' ') + row[1] + QLatin1Char(' ') + row[6];
    EXPECT_EQ(checks, (QStringList{"100 ВАКЛ-4 Показание уменьшилось", "99 ТЕЛВ-2 Нет показаний", "99 ТЕЛВ-1 Неверная дата",
                                   "7 ВАКЛ-ПДР Нет показаний"}));
}

TEST_F(ChecksReport, FiltersTakeTheReadingsAddressAndTheMetersRouteRows)
{
    // Meter 5 moved from Лесная to Садовая; its fall was read at Садовая.
    reading(1, 1, QStringLiteral("Лесная"), QStringLiteral("1"), 5, QDate(2024, 2, 10), {100, 0, 0});
    reading(1, 1, QStringLiteral("Садовая"), QStringLiteral("3"), 5, QDate(2024, 3, 10), {90, 0, 0});
    // Meter 6 falls too; it has no route row.
    reading(1, 2, QStringLiteral("Лесная"), QStringLiteral("1"), 6, QDate(2024, 2, 10), {100, 0, 0});
    reading(1, 2, QStringLiteral("Лесная"), QStringLiteral("1"), 6, QDate(2024, 3, 10), {90, 0, 0});
    // Meter 5 is listed on two routes, once at its old address; an unread point on route Р2.
    point(1, QStringLiteral("Лесная"), QStringLiteral("1"), 5, 1, QStringLiteral("Р1"));
    point(1, QStringLiteral("Садовая"), QStringLiteral("3"), 5, 1, QStringLiteral("Р2"));
    point(3, QStringLiteral("Лесная"), QStringLiteral("1"), 8, 1, QStringLiteral("Р2"));

    auto meters = [&](const ReportInputs& in) {
        QStringList out;
        for (const QStringList& row : run(in).rows)
            out << (row[0] + QLatin1Char(' ') + row[3] + QLatin1Char(' ') + row[6]).trimmed();
        return out;
    };
    ReportInputs in = march();
    EXPECT_EQ(meters(in), (QStringList{"6 Лесная Показание уменьшилось", "8 Лесная Нет показаний", "5 Садовая Показание уменьшилось"}));
    in.street = QStringLiteral("Лесная");
    EXPECT_EQ(meters(in), (QStringList{"6 Лесная Показание уменьшилось", "8 Лесная Нет показаний"}));
    in.house = QStringLiteral("2");
    EXPECT_EQ(meters(in), QStringList{""}) << "nothing: one empty row";
    in = march();
    in.route = QStringLiteral("Р1");
    EXPECT_EQ(meters(in), QStringList{"5 Садовая Показание уменьшилось"}) << "a meter with a row of the route";
    in.route = QStringLiteral("Р2");
    EXPECT_EQ(meters(in), (QStringList{"8 Лесная Нет показаний", "5 Садовая Показание уменьшилось"}));
    EXPECT_TRUE(run(in).title.endsWith(QStringLiteral(" (Маршрут Р2)")));
}

TEST_F(ChecksReport, APointIsReadOnlyByAReadingWithRegistersInThePeriod)
{
    const QString s = QStringLiteral("Лесная");
    reading(1, 1, s, QStringLiteral("1"), 1, QDate(2024, 3, 1), {1, 0, 0});          // on the first day
    reading(1, 2, s, QStringLiteral("2"), 2, QDate(2024, 3, 31), {1, 0, 0});         // on the last
    reading(1, 3, s, QStringLiteral("3"), 3, QDate(2024, 4, 1), {1, 0, 0});          // the day after
    reading(1, 4, s, QStringLiteral("4"), 4, QDate(2024, 3, 15), {std::nullopt, std::nullopt, std::nullopt});
    reading(1, 5, s, QStringLiteral("5"), 5, QDate(2024, 3, 15), {std::nullopt, 0, std::nullopt}); // a register of 0 is read
    for (int n = 1; n <= 5; ++n)
        point(n, s, QString::number(n), n, 1, QStringLiteral("Р"));
    QStringList unread;
    for (const QStringList& row : run(march()).rows)
        unread << row[0];
    EXPECT_EQ(unread, (QStringList{"3", "4"}));
}

TEST_F(ChecksReport, ThresholdsComeFromTheSettingsAndTheSameDayIsOrderedByTime)
{
    const QString s = QStringLiteral("Лесная");
    // Unchanged over three readings and 60 days: a run for N = 3, none for N = 4.
    reading(1, 1, s, QStringLiteral("1"), 1, QDate(2024, 1, 10), {5, 5, 5});
    reading(1, 1, s, QStringLiteral("1"), 1, QDate(2024, 2, 10), {5, 5, 5});
    reading(1, 1, s, QStringLiteral("1"), 1, QDate(2024, 3, 10), {5, 5, 5});
    // Two readings of one day written in the wrong order: by time they rise.
    reading(1, 2, s, QStringLiteral("2"), 2, QDate(2024, 3, 10), {20, 0, 0}, 0, QStringLiteral("14:30"));
    reading(1, 2, s, QStringLiteral("2"), 2, QDate(2024, 3, 10), {10, 0, 0}, 0, QStringLiteral("9:05"));
    ReportInputs in = march();
    ReportGrid g = run(in);
    ASSERT_EQ(g.rows.size(), 1u);
    EXPECT_EQ(g.rows[0][7], QStringLiteral("показание 15 с 10.01.2024, показаний 3, дней 60"));
    in.settings.set(QStringLiteral("SpinFlatReadings"), 4);
    g = run(in);
    EXPECT_EQ(g.rows, std::vector<QStringList>{QStringList(8, QString())});
    EXPECT_EQ(3, checksOptions(ReportInputs()).flatReadings);
    EXPECT_EQ(3, checksOptions(ReportInputs()).jumpFactor);
    EXPECT_EQ(100, checksOptions(ReportInputs()).jumpMinimum);
}

TEST_F(ChecksReport, AMissingReadingTableIsNamedAndTheFindingsSoFarStay)
{
    reading(0, 1, QStringLiteral("А"), QStringLiteral("1"), 100, QDate(2024, 3, 1), {5, 0, 0});
    reading(0, 1, QStringLiteral("А"), QStringLiteral("1"), 100, QDate(2024, 3, 2), {4, 0, 0});
    sql.reset();
    ASSERT_TRUE(QFile::remove(work.path() + QStringLiteral("/Vakl4.dbf")));
    sql = std::make_unique<store::LocalSql>(work.path());
    ReportGrid g;
    try {
        checksReport(*sql, march(), g);
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().contains(QStringLiteral("vakl4"), Qt::CaseInsensitive)) << e.message().toStdString();
    }
    ASSERT_EQ(g.rows.size(), 1u);
    EXPECT_EQ(g.rows[0][6], QStringLiteral("Показание уменьшилось"));
}
