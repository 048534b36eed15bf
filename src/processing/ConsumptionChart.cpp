// Consumption per month for the charts. Each table a chart needs is read once, keeping the
// readings of the wanted meters from the first month's first day on; the months are then cut
// from each meter's readings in date order.
#include "processing/ConsumptionChart.h"

#include "common/Error.h"
#include "processing/MeterTypes.h"
#include "processing/PointText.h"
#include "processing/ReportRules.h"
#include "processing/ReportSources.h"
#include "processing/Reports.h"
#include "store/dbf/LocalSql.h"

#include <algorithm>
#include <cmath>
#include <set>
#include <unordered_map>

namespace tk::processing {

std::vector<std::optional<double>> monthlyConsumption(const std::vector<DatedValue>& readings, const QDate& firstMonth, int count)
{
    const QDate first(firstMonth.year(), firstMonth.month(), 1);
    // The first reading on or after each month's first day, and after the last month's end.
    std::vector<std::size_t> at;
    at.reserve(size_t(count) + 1);
    for (int k = 0; k <= count; ++k) {
        const std::int32_t day = dateKey(first.addMonths(k));
        at.push_back(size_t(std::lower_bound(readings.begin(), readings.end(), day,
                                             [](const DatedValue& r, std::int32_t d) { return r.date < d; })
                            - readings.begin()));
    }
    std::vector<std::optional<double>> out(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) {
        const std::size_t start = at[size_t(k)], end = at[size_t(k) + 1];
        if (start < readings.size() && end < readings.size() && start != end)
            out[size_t(k)] = readings[end].value - readings[start].value;
    }
    return out;
}

QString chartMonthText(const QDate& month)
{
    return month.toString(QStringLiteral("MM.yyyy"));
}

namespace {

using Readings = std::unordered_map<double, std::vector<DatedValue>>; // by meter number

// The readings of the given meters of one reading table from `from` (YYYYMMDD) on, each meter's
// in date order. Every number asked for has an entry, empty without readings.
Readings readingsOf(store::LocalSql& sql, int type, const std::vector<double>& numbers, std::int32_t from)
{
    Readings out;
    for (double n : numbers)
        out.try_emplace(n + 0.0);
    if (numbers.empty())
        return out;
    enum { Number, Date, Time, FirstRegister };
    const std::vector<const char*> registers = tariffColumns(type, true);
    std::vector<dbf::WantedColumn> columns = {{"NUMBER", dbf::ColumnKind::Number},
                                              {"DATE_MEAS", dbf::ColumnKind::Date},
                                              {"TIME_MEAS", dbf::ColumnKind::Text}};
    for (const char* name : registers)
        columns.push_back({name, dbf::ColumnKind::Number});
    const auto scan = scanReadings(sql, type, std::move(columns));
    scan->keepDates(Date, from, 99991231);
    scan->run([&](const dbf::ScanRecord& r) {
        const std::optional<double> n = r.numberOrNull(Number);
        if (!n)
            return;
        const auto found = out.find(*n + 0.0); // + 0.0: -0 is 0
        if (found == out.end())
            return;
        std::array<std::optional<double>, 3> v;
        for (std::size_t k = 0; k < registers.size(); ++k)
            v[k] = r.numberOrNull(FirstRegister + int(k));
        if (const std::optional<double> value = meterValue(type, v))
            found->second.push_back({r.date(Date), *value, secondsOfDay(r.key(Time))});
    });
    // A day's readings by their time, as the checks take them: "the first reading" of a month is
    // the one taken first, not the one stored first.
    for (auto& [number, list] : out)
        std::stable_sort(list.begin(), list.end(), [](const DatedValue& a, const DatedValue& b) {
            return a.date != b.date ? a.date < b.date : a.time < b.time;
        });
    return out;
}

QDate monthStart(const QDate& d)
{
    return QDate(d.year(), d.month(), 1);
}

std::vector<QDate> monthsFrom(const QDate& first, int count)
{
    std::vector<QDate> out;
    for (int k = 0; k < count; ++k)
        out.push_back(first.addMonths(k));
    return out;
}

// Adds b to a month by month; a month stays empty only when both are.
void addInto(std::vector<std::optional<double>>& a, const std::vector<std::optional<double>>& b)
{
    for (std::size_t k = 0; k < a.size() && k < b.size(); ++k)
        if (b[k])
            a[k] = a[k].value_or(0) + *b[k];
}

// A chart of this year's months against the year before, from the consumption of the 12 + 24
// months ending with the chosen one.
ChartData yearOverYear(QString title, const QDate& firstOfThirtySix, const std::vector<std::optional<double>>& thirtySix)
{
    ChartData c;
    c.title = std::move(title);
    c.months = monthsFrom(firstOfThirtySix.addMonths(12), kChartMonths);
    c.bars.push_back({QStringLiteral("Потребление"), {thirtySix.begin() + 12, thirtySix.end()}});
    c.bars.push_back({QStringLiteral("Год назад"), {thirtySix.begin(), thirtySix.begin() + kChartMonths}});
    c.valueAxis = QStringLiteral("кВт·ч");
    return c;
}

constexpr int kWithYearBefore = kChartMonths + 12;

// The route-table types of a meter number, for a number that has no readings.
std::set<int> routeTypesOf(store::LocalSql& sql, double number)
{
    enum { Number, Type };
    std::set<int> types;
    const auto scan = sql.scan(QStringLiteral("Route"), {{"NUMBER", dbf::ColumnKind::Number}, {"CTYPE", dbf::ColumnKind::Number}});
    scan->run([&](const dbf::ScanRecord& r) {
        const std::optional<double> n = r.numberOrNull(Number), t = r.numberOrNull(Type);
        if (n && t && *n == number && *t >= 0 && *t < kTypeCount && *t == std::floor(*t))
            types.insert(int(*t));
    });
    return types;
}

QString typeList(const std::set<int>& types)
{
    QStringList names;
    for (int t : types)
        names << typeName(t);
    return names.join(QStringLiteral(", "));
}

} // namespace

ChartData meterChart(store::LocalSql& sql, qint64 number, std::optional<int> type, const QDate& lastMonth)
{
    const QDate first = monthStart(lastMonth).addMonths(1 - kWithYearBefore);
    const double n = double(number);
    std::vector<DatedValue> readings;
    if (type) {
        if (*type < 0 || *type >= kTypeCount)
            throw Error(QStringLiteral("Тип счётчика %1 неизвестен: типы — от 0 до 4.").arg(*type));
        readings = readingsOf(sql, *type, {n}, dateKey(first)).at(n);
    } else {
        // The number's table is the one that holds its readings, of any date: a meter read only
        // before the chart's months is still a meter of that table (an empty chart), not an
        // unknown number. An office without the table of a type has no meter of it.
        std::set<int> found;
        for (int t = 0; t < kTypeCount; ++t) {
            if (sql.tablePath(readingTable(t)).isEmpty())
                continue;
            std::vector<DatedValue> r = readingsOf(sql, t, {n}, 1).at(n);
            if (!r.empty()) {
                found.insert(t);
                readings = std::move(r);
            }
        }
        if (found.empty())
            found = routeTypesOf(sql, n);
        if (found.empty())
            throw Error(QStringLiteral("Счётчика %1 нет ни в таблицах показаний, ни в маршрутах.").arg(meterNumberText(number)));
        if (found.size() > 1)
            throw Error(QStringLiteral("Счётчик %1 есть у нескольких типов (%2): укажите тип, %1:ТИП.")
                            .arg(meterNumberText(number), typeList(found)));
        type = *found.begin();
    }
    return yearOverYear(QStringLiteral("Счётчик %1 (%2)").arg(meterNumberText(number), typeName(*type)), first,
                        monthlyConsumption(readings, first, kWithYearBefore));
}

ChartData groupChart(store::LocalSql& sql, qint64 mainNumber, int mainType, const QDate& lastMonth)
{
    struct Sub {
        double number;
        int type;
    };
    std::vector<Sub> subs;
    bool found = false;
    double kent = 1;
    {
        enum { NumberM, TypeM, NumberS, TypeS, Kent };
        const auto scan = sql.scan(QStringLiteral("Balance"), {{"NUMBER_M", dbf::ColumnKind::Number},
                                                               {"TYPE_M", dbf::ColumnKind::Number},
                                                               {"NUMBER_S", dbf::ColumnKind::Number},
                                                               {"TYPE_S", dbf::ColumnKind::Number},
                                                               {"KENT", dbf::ColumnKind::Number}});
        scan->run([&](const dbf::ScanRecord& r) {
            const std::optional<double> nm = r.numberOrNull(NumberM), tm = r.numberOrNull(TypeM);
            if (!nm || !tm || *nm != double(mainNumber) || *tm != double(mainType))
                return;
            found = true;
            // The coefficient of the group's last row, as the group dialog shows it; one that is
            // not a whole number counts 1, as in the balance.
            const std::optional<double> k = r.numberOrNull(Kent);
            kent = k && *k == std::floor(*k) ? *k : 1;
            const std::optional<double> ns = r.numberOrNull(NumberS), ts = r.numberOrNull(TypeS);
            // Each row counts, as it does in the balance; a sub-meter of an unknown type has no table.
            if (ns && ts && std::lround(*ts) >= 0 && std::lround(*ts) < kTypeCount)
                subs.push_back({double(std::llround(*ns)), int(std::lround(*ts))});
        });
    }
    if (!found)
        throw Error(QStringLiteral("Группы баланса счётчика %1 (тип %2) нет в таблице Balance.")
                        .arg(meterNumberText(mainNumber), typeName(mainType).isEmpty() ? QString::number(mainType) : typeName(mainType)));

    const QDate first = monthStart(lastMonth).addMonths(1 - kChartMonths);
    std::array<std::vector<double>, kTypeCount> wanted;
    if (mainType >= 0 && mainType < kTypeCount)
        wanted[size_t(mainType)].push_back(double(mainNumber));
    for (const Sub& s : subs)
        wanted[size_t(s.type)].push_back(s.number);
    std::array<Readings, kTypeCount> readings;
    for (int t = 0; t < kTypeCount; ++t)
        readings[size_t(t)] = readingsOf(sql, t, wanted[size_t(t)], dateKey(first));

    std::vector<std::optional<double>> main(kChartMonths), subSum(kChartMonths), loss(kChartMonths);
    if (mainType >= 0 && mainType < kTypeCount)
        main = monthlyConsumption(readings[size_t(mainType)].at(double(mainNumber)), first, kChartMonths);
    for (std::optional<double>& m : main)
        if (m)
            *m *= kent;
    for (const Sub& s : subs)
        addInto(subSum, monthlyConsumption(readings[size_t(s.type)].at(s.number), first, kChartMonths));
    for (int k = 0; k < kChartMonths; ++k)
        if (main[size_t(k)] && subSum[size_t(k)] && *main[size_t(k)] != 0)
            // Multiplied before divided, so that a half of the last decimal stays exact.
            loss[size_t(k)] = std::round((*main[size_t(k)] - *subSum[size_t(k)]) * 1000.0 / *main[size_t(k)]) / 10.0;

    ChartData c;
    c.title = QStringLiteral("Баланс счётчика %1 (%2)").arg(meterNumberText(mainNumber), typeName(mainType));
    if (kent != 1)
        c.title += QStringLiteral(", к-ент трансф. ") + regional::number(kent);
    c.months = monthsFrom(first, kChartMonths);
    c.bars.push_back({QStringLiteral("Счётчик баланса"), main});
    c.bars.push_back({QStringLiteral("Абонентские счётчики"), subSum});
    c.line = ChartSeries{QStringLiteral("Потери (%)"), loss};
    c.valueAxis = QStringLiteral("кВт·ч");
    c.lineAxis = QStringLiteral("%");
    return c;
}

ChartData routeChart(store::LocalSql& sql, const QString& route, const QDate& lastMonth)
{
    std::array<std::set<double>, kTypeCount> meters;
    bool found = false;
    {
        enum { Number, Type, Route };
        const auto scan = sql.scan(QStringLiteral("Route"), {{"NUMBER", dbf::ColumnKind::Number},
                                                             {"CTYPE", dbf::ColumnKind::Number},
                                                             {"ROUTE", dbf::ColumnKind::Text}});
        const std::string wanted = route.toStdString();
        scan->run([&](const dbf::ScanRecord& r) {
            if (r.value(Route).text != wanted)
                return;
            found = true;
            const std::optional<double> n = r.numberOrNull(Number), t = r.numberOrNull(Type);
            if (n && t && *t >= 0 && *t < kTypeCount && *t == std::floor(*t))
                meters[size_t(*t)].insert(*n + 0.0);
        });
    }
    if (!found)
        throw Error(QStringLiteral("Маршрута «%1» нет в таблице маршрутов.").arg(route));

    const QDate first = monthStart(lastMonth).addMonths(1 - kWithYearBefore);
    std::vector<std::optional<double>> total(kWithYearBefore);
    for (int t = 0; t < kTypeCount; ++t) {
        const Readings readings = readingsOf(sql, t, {meters[size_t(t)].begin(), meters[size_t(t)].end()}, dateKey(first));
        for (const auto& [number, list] : readings)
            addInto(total, monthlyConsumption(list, first, kWithYearBefore));
    }
    return yearOverYear(QStringLiteral("Маршрут: ") + route, first, total);
}

std::optional<MeterRef> meterOfRow(const ReportGrid& grid, int row)
{
    if (row < 0 || size_t(row) >= grid.rows.size())
        return std::nullopt;
    const QStringList& cells = grid.rows[size_t(row)];
    const qsizetype numberAt = grid.captions.indexOf(QStringLiteral("Счётчик"));
    if (numberAt < 0)
        return std::nullopt;
    bool ok = false;
    const qint64 number = cells.value(numberAt).trimmed().toLongLong(&ok);
    if (!ok || number < 0)
        return std::nullopt;
    int type = size_t(row) < grid.rowTypes.size() ? grid.rowTypes[size_t(row)] : -1;
    const qsizetype typeAt = grid.captions.indexOf(QStringLiteral("Тип"));
    if (type < 0 && typeAt >= 0)
        for (int t = 0; t < kTypeCount; ++t)
            if (cells.value(typeAt) == typeName(t))
                type = t;
    if (type < 0 || type >= kTypeCount)
        return std::nullopt;
    return MeterRef{number, type};
}

ReportGrid chartGrid(const ChartData& chart)
{
    std::vector<GridColumn> columns{{QStringLiteral("Месяц"), 70, true}};
    std::vector<const ChartSeries*> series;
    for (const ChartSeries& s : chart.bars)
        series.push_back(&s);
    if (chart.line)
        series.push_back(&*chart.line);
    for (const ChartSeries* s : series)
        columns.push_back({s->caption, 100, true});
    ReportGrid g;
    startGrid(g, chart.title, columns);
    const regional::Formats formats;
    for (std::size_t m = 0; m < chart.months.size(); ++m) {
        QStringList row{chartMonthText(chart.months[m])};
        for (const ChartSeries* s : series)
            row << (m < s->values.size() && s->values[m] ? computedText(*s->values[m], formats) : QString());
        g.rows.push_back(row);
    }
    return g;
}

} // namespace tk::processing
