// The checks of the readings. Each reading table is read once; its readings are grouped by meter
// number, put in date order and judged by checkMeter (ReportRules). The route table gives the
// points that should have been read in the period and the meters of the chosen route. Only the
// readings that raised a finding are read again, for their account and address.
#include "processing/Reports.h"
#include "processing/ReportRules.h"
#include "processing/ReportSources.h"
#include "processing/FlatIndex.h"
#include "processing/MeterTypes.h"
#include "common/Error.h"
#include "store/dbf/LocalSql.h"
#include "store/dbf/RussianCollation.h"

#include <QHash>
#include <algorithm>
#include <cmath>
#include <optional>

namespace tk::processing {
namespace {

enum Column { Pers, Street, House, Number, Date, Time, Status, FirstRegister };

constexpr std::uint32_t kNoMeter = 0xFFFFFFFF;

// Whether a set of meter numbers (a FlatIndex whose keys all hold 0) has the number.
bool holds(const FlatIndex& set, double number)
{
    return set.find(numberKey(number), 1) == 0;
}

// A reading as the pass keeps it; its account and address are read again for a finding.
struct Seen {
    std::uint32_t meter; // kNoMeter: a reading without a number
    std::int32_t date;
    std::int32_t time; // seconds into the day; -1 when the field holds no time
    std::uint32_t recno;
    double value;
    int status;
    bool registers;
};

struct Row {
    QString street, house;
    std::optional<double> number;
    std::int32_t date; // 0: none
    Check check;
    QStringList cells;
};

// A route point of types 0..4.
struct Point {
    int type;
    std::optional<double> number;
    QString pers, street, house, route;
};

// The positions of texts in Russian order, as the reports sort streets and houses.
QHash<QString, int> russianRanks(const std::vector<Row>& rows)
{
    std::vector<QString> texts;
    QHash<QString, int> seen;
    for (const Row& r : rows)
        for (const QString* t : {&r.street, &r.house})
            if (!seen.contains(*t)) {
                seen.insert(*t, 0);
                texts.push_back(*t);
            }
    std::vector<QByteArray> utf8;
    utf8.reserve(texts.size());
    for (const QString& t : texts)
        utf8.push_back(t.toUtf8());
    std::vector<std::size_t> order(texts.size());
    for (std::size_t i = 0; i < order.size(); ++i)
        order[i] = i;
    std::sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        return dbf::compareRussian(utf8[a].constData(), int(utf8[a].size()), utf8[b].constData(), int(utf8[b].size())) < 0;
    });
    QHash<QString, int> rank;
    for (std::size_t i = 0; i < order.size(); ++i)
        rank.insert(texts[order[i]], int(i));
    return rank;
}

} // namespace

void checksReport(store::LocalSql& sql, const ReportInputs& in, ReportGrid& out, const Progress& progress)
{
    checkReportColumns(sql, Report::Checks);
    const CheckLimits limits = checksOptions(in);
    const std::int32_t today = dateKey(in.today.isValid() ? in.today : QDate::currentDate());
    const std::int32_t from = dateKey(in.from), to = dateKey(in.to);
    QString title = QStringLiteral("Проверка показаний с ") + in.from.toString(QStringLiteral("dd.MM.yy")) + QStringLiteral(" по ")
        + in.to.toString(QStringLiteral("dd.MM.yy")) + addressSuffix(in);
    if (!in.route.isEmpty())
        title += QStringLiteral(" (Маршрут ") + in.route + QLatin1Char(')');
    startGrid(out, title,
              {{QStringLiteral("Счётчик"), 50, true},
               {QStringLiteral("Тип"), 70, true},
               {QStringLiteral("Лиц. счёт"), 64, true},
               {QStringLiteral("Улица"), 64, true},
               {QStringLiteral("Дом"), 40, true},
               {QStringLiteral("Дата"), 64, true},
               {QStringLiteral("Проверка"), 140, true},
               {QStringLiteral("Подробности"), 360, true}});
    const regional::Formats formats;
    const AddressMatch match(addressFilter(in));

    // The route table: its points, and the meters that have a row of the chosen route.
    std::vector<Point> points;
    std::array<FlatIndex, kTypeCount> onRoute;
    {
        enum { RPers, RStreet, RHouse, RNumber, RType, RRoute };
        const auto scan = sql.scan(QStringLiteral("Route"),
                                   {{"PERS", dbf::ColumnKind::Number},
                                    {"STREET", dbf::ColumnKind::Text},
                                    {"HOUSE", dbf::ColumnKind::Text},
                                    {"NUMBER", dbf::ColumnKind::Number},
                                    {"CTYPE", dbf::ColumnKind::Number},
                                    {"ROUTE", dbf::ColumnKind::Text}});
        scan->run([&](const dbf::ScanRecord& r) {
            const std::optional<double> type = r.numberOrNull(RType);
            if (!type || *type < 0 || *type >= kTypeCount || std::trunc(*type) != *type)
                return;
            Point p{int(*type), r.numberOrNull(RNumber), fieldText(r.value(RPers), formats), fieldText(r.value(RStreet), formats),
                    fieldText(r.value(RHouse), formats), fieldText(r.value(RRoute), formats)};
            if (!in.route.isEmpty() && p.route == in.route && p.number)
                onRoute[size_t(p.type)].findOrAdd(numberKey(*p.number), 0);
            points.push_back(std::move(p));
        });
    }

    std::vector<Row> rows;
    auto finish = [&] {
        const QHash<QString, int> rank = russianRanks(rows);
        std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
            if (a.street != b.street)
                return rank.value(a.street) < rank.value(b.street);
            if (a.house != b.house)
                return rank.value(a.house) < rank.value(b.house);
            if (a.number.has_value() != b.number.has_value())
                return !a.number.has_value(); // a meter without a number first
            if (a.number && *a.number != *b.number)
                return *a.number < *b.number;
            if (a.date != b.date)
                return a.date < b.date; // an empty date first
            return int(a.check) < int(b.check);
        });
        out.rows.clear();
        out.rows.reserve(rows.size());
        for (Row& r : rows)
            out.rows.push_back(std::move(r.cells));
        keepOneRow(out);
    };
    auto addRow = [&](std::optional<double> number, int type, const QString& pers, const QString& street, const QString& house,
                      std::int32_t date, Check check, const QString& details) {
        const QString dateText = date == 0 ? QString() : formats.shortDate(dateOfKey(date));
        rows.push_back({street, house, number, date, check,
                        {number ? formats.number(*number) : QString(), typeName(type), pers, street, house, dateText,
                         checkName(check), details}});
    };

    // The meters of each type read in the period, for the points without readings.
    std::array<FlatIndex, kTypeCount> readIn;
    try {
        for (int type = 0; type < kTypeCount; ++type) {
            if (progress)
                progress(0, 0);
            const std::vector<const char*> registers = tariffColumns(type, true);
            std::vector<dbf::WantedColumn> columns = {{"PERS", dbf::ColumnKind::Number},     {"STREET", dbf::ColumnKind::Text},
                                                      {"HOUSE", dbf::ColumnKind::Text},      {"NUMBER", dbf::ColumnKind::Number},
                                                      {"DATE_MEAS", dbf::ColumnKind::Date},  {"TIME_MEAS", dbf::ColumnKind::Text},
                                                      {"STATUS", dbf::ColumnKind::Number}};
            for (const char* name : registers)
                columns.push_back({name, dbf::ColumnKind::Number});
            const auto scan = scanReadings(sql, type, std::move(columns));

            struct Meter {
                double number;
            };
            std::vector<Meter> meters;
            std::vector<Seen> seen;
            FlatIndex meterOf;
            scan->run(
                [&](const dbf::ScanRecord& r) {
                    Seen x{kNoMeter, r.date(Date), -1, r.recno(), 0, storedStatus(r.numberOrNull(Status)), false};
                    std::array<std::optional<double>, 3> current;
                    for (std::size_t k = 0; k < registers.size(); ++k)
                        current[k] = r.numberOrNull(FirstRegister + int(k));
                    const std::optional<double> value = meterValue(type, current);
                    x.registers = value.has_value();
                    x.value = value.value_or(0);
                    if (x.date != 0)
                        x.time = secondsOfDay(r.key(Time));
                    if (const std::optional<double> n = r.numberOrNull(Number)) {
                        x.meter = meterOf.findOrAdd(numberKey(*n), std::uint32_t(meters.size()));
                        if (x.meter == meters.size())
                            meters.push_back({*n});
                        if (x.registers && x.date >= from && x.date <= to)
                            readIn[size_t(type)].findOrAdd(numberKey(*n), 0);
                    }
                    seen.push_back(x);
                },
                scanProgress(progress));

            // Each meter's readings together, in date order; those of one day by their time.
            Buckets byMeter = bucketsOf(seen.size(), meters.size(), [&](std::size_t i) { return seen[i].meter; });
            const std::vector<std::uint32_t>& loose = byMeter.ownerless; // readings without a number

            const int model = statusModelOfType(type);
            std::vector<CheckedReading> series;
            auto judge = [&](const std::uint32_t* readings, std::uint32_t count, std::optional<double> number) {
                series.clear();
                for (std::uint32_t i = 0; i < count; ++i) {
                    const Seen& x = seen[readings[i]];
                    series.push_back({x.date, x.value, x.registers, x.status});
                }
                for (const Finding& f : checkMeter(series, model, limits, today)) {
                    const Seen& x = seen[readings[f.reading]];
                    if (f.check != Check::WrongDate && (x.date < from || x.date > to))
                        continue;
                    if (!in.route.isEmpty() && (!number || !holds(onRoute[size_t(type)], *number)))
                        continue;
                    const dbf::ScanRecord r = scan->at(x.recno);
                    const QString street = fieldText(r.value(Street), formats), house = fieldText(r.value(House), formats);
                    if (!match(street, house))
                        continue;
                    addRow(number, type, fieldText(r.value(Pers), formats), street, house, x.date, f.check, findingDetails(f, formats));
                }
            };
            for (std::size_t mi = 0; mi < meters.size(); ++mi) {
                std::uint32_t* readings = byMeter.of(mi);
                const std::uint32_t count = byMeter.count(mi);
                std::stable_sort(readings, readings + count, [&](std::uint32_t a, std::uint32_t b) {
                    if (seen[a].date != seen[b].date)
                        return seen[a].date < seen[b].date;
                    return seen[a].time < seen[b].time;
                });
                judge(readings, count, meters[mi].number);
                if (progress && mi % 1024 == 0)
                    progress(int(mi), int(meters.size()));
            }
            // A reading without a number belongs to no meter: only its own date and status are judged.
            for (const std::uint32_t i : loose)
                judge(&i, 1, std::nullopt);
        }
    } catch (const Error&) {
        finish(); // the findings of the tables read so far stay
        throw;
    }

    for (const Point& p : points) {
        if (p.number && holds(readIn[size_t(p.type)], *p.number))
            continue;
        if (!in.route.isEmpty() && p.route != in.route)
            continue;
        if (!match(p.street, p.house))
            continue;
        addRow(p.number, p.type, p.pers, p.street, p.house, 0, Check::NoReadings, QString());
    }
    finish();
}

} // namespace tk::processing
