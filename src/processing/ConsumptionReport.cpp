// The consumption between two dates. Per reading table, one row per meter number and address
// that has readings on or after the start (at the filtered address), ordered by street, house
// and number: its start reading is the first reading of the number at the address's earliest
// date; its end reading the first reading at that address on the number's earliest date on or
// after the end, whatever address that date's other readings name.
#include "processing/Reports.h"
#include "processing/ReportRules.h"
#include "processing/ReportSources.h"
#include "processing/MeterTypes.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_map>

namespace tk::processing {
namespace {

enum Column { Pers, Street, House, Number, Date, FirstTariff };

// A meter number as a key: the value of the field, integer or not.
std::uint64_t numberKey(double n)
{
    std::uint64_t k;
    std::memcpy(&k, &n, sizeof k);
    return n == 0 ? 0 : k; // -0 and 0 are one number
}

struct Group {
    std::optional<double> number; // empty: a reading without a number, which matches nothing
    std::uint32_t street, house;
    std::int32_t firstDate;
};

// A row of the result: a meter number (or none) at a street and house.
struct GroupKey {
    std::uint64_t number;
    std::uint32_t street, house;
    bool hasNumber;
    bool operator==(const GroupKey&) const = default;
};
struct GroupKeyHash {
    std::size_t operator()(const GroupKey& k) const
    {
        return std::hash<std::uint64_t>()(k.number * 0x9E3779B97F4A7C15ULL ^ (std::uint64_t(k.street) << 32 | k.house)
                                          ^ std::uint64_t(k.hasNumber));
    }
};

struct Seen {
    std::int32_t date;
    std::uint32_t street, house;
    std::uint32_t recno;
};

struct Meter {
    std::vector<Seen> readings;   // on or after the earlier of the two dates, in table order
    std::int32_t endDate = 0;     // the earliest date on or after the end; 0: none
};

} // namespace

void consumptionReport(store::LocalSql& sql, const ReportInputs& in, ReportGrid& out, const Progress& progress)
{
    const ConsumptionOptions o = consumptionOptions(in);
    const auto& t = o.tariffs;
    out.rows.clear();
    const RouteSnapshot snapshot(sql);
    const QString title = QStringLiteral("Расчёт с ") + in.from.toString(QStringLiteral("dd.MM.yy")) + QStringLiteral(" по ")
        + in.to.toString(QStringLiteral("dd.MM.yy")) + addressSuffix(in);
    startGrid(out, title,
              {{QStringLiteral("Лиц. счёт"), 64, o.pers},
               {QStringLiteral("Улица"), 64, o.street},
               {QStringLiteral("Дом"), 40, o.house},
               {QStringLiteral("Счётчик"), 50, true},
               {QStringLiteral("Дата пред."), 80, true},
               {QStringLiteral("1 тар.пред."), 100, t[0]},
               {QStringLiteral("2 тар.пред."), 100, t[1]},
               {QStringLiteral("3 тар.пред."), 100, t[2]},
               {QStringLiteral("Дата нов."), 80, true},
               {QStringLiteral("1 тар.разн."), 100, t[0]},
               {QStringLiteral("2 тар.разн."), 100, t[1]},
               {QStringLiteral("3 тар.разн."), 100, t[2]},
               {QStringLiteral("1 тар.кон."), 100, t[0] && o.endValues},
               {QStringLiteral("2 тар.кон."), 100, t[1] && o.endValues},
               {QStringLiteral("3 тар.кон."), 100, t[2] && o.endValues},
               {QStringLiteral("маршрут"), 100, o.route},
               {QStringLiteral("абонент"), 100, o.subscriber}});
    const regional::Formats formats;
    auto positive = [&formats](double v) { return v > 0 ? formats.number(v) : QString(); };
    const AddressMatch match(addressFilter(in));
    const std::int32_t from = dateKey(in.from), to = dateKey(in.to);

    for (int type = 0; type < kTypeCount; ++type) {
        std::vector<dbf::WantedColumn> columns = {{"PERS", dbf::ColumnKind::Number},
                                                  {"STREET", dbf::ColumnKind::Text},
                                                  {"HOUSE", dbf::ColumnKind::Text},
                                                  {"NUMBER", dbf::ColumnKind::Number},
                                                  {"DATE_MEAS", dbf::ColumnKind::Date}};
        const std::vector<const char*> tariffs = tariffColumns(type, o.current);
        for (const char* name : tariffs)
            columns.push_back({name, dbf::ColumnKind::Number});
        const auto scan = scanReadings(sql, type, std::move(columns));
        scan->keepDates(Date, std::min(from, to), 99991231);

        TextKeys streets, houses;
        std::vector<Group> groups;
        std::unordered_map<GroupKey, std::size_t, GroupKeyHash> groupOf;
        std::unordered_map<std::uint64_t, Meter> meters;
        scan->run(
            [&](const dbf::ScanRecord& r) {
                const std::int32_t date = r.date(Date);
                const std::uint32_t s = streets.id(r, Street), h = houses.id(r, House);
                const dbf::Value n = r.value(Number);
                const bool hasNumber = n.kind == dbf::Value::Kind::Integer || n.kind == dbf::Value::Kind::Real;
                const double number = n.kind == dbf::Value::Kind::Integer ? double(n.i) : n.d;
                if (date >= from && match(streets.text(s), houses.text(h))) {
                    const GroupKey key{hasNumber ? numberKey(number) : 0, s, h, hasNumber};
                    const auto [found, added] = groupOf.try_emplace(key, groups.size());
                    if (added)
                        groups.push_back({hasNumber ? std::optional<double>(number) : std::nullopt, s, h, date});
                    else
                        groups[found->second].firstDate = std::min(groups[found->second].firstDate, date);
                }
                if (hasNumber) {
                    Meter& m = meters[numberKey(number)];
                    m.readings.push_back({date, s, h, r.recno()});
                    if (date >= to && (m.endDate == 0 || date < m.endDate))
                        m.endDate = date;
                }
            },
            scanProgress(progress));

        const std::vector<std::uint32_t> streetRank = streets.rank(), houseRank = houses.rank();
        std::sort(groups.begin(), groups.end(), [&](const Group& a, const Group& b) {
            if (a.street != b.street)
                return streetRank[a.street] < streetRank[b.street];
            if (a.house != b.house)
                return houseRank[a.house] < houseRank[b.house];
            if (a.number.has_value() != b.number.has_value())
                return !a.number.has_value(); // a reading without a number sorts first
            return a.number && *a.number < *b.number;
        });

        auto values = [&](const dbf::ScanRecord& r) {
            std::array<double, 3> v{0, 0, 0};
            for (std::size_t k = 0; k < tariffs.size(); ++k)
                v[k] = r.number(FirstTariff + int(k));
            return v;
        };
        for (const Group& g : groups) {
            std::optional<std::uint32_t> startRec, endRec;
            if (g.number) {
                const Meter& m = meters.at(numberKey(*g.number));
                for (const Seen& s : m.readings)
                    if (s.date == g.firstDate) {
                        startRec = s.recno;
                        break;
                    }
                if (m.endDate != 0)
                    for (const Seen& s : m.readings)
                        if (s.date == m.endDate && s.street == g.street && s.house == g.house) {
                            endRec = s.recno;
                            break;
                        }
            }
            QStringList cells;
            std::array<double, 3> startValue{0, 0, 0};
            if (startRec) {
                const dbf::ScanRecord r = scan->at(*startRec);
                if (o.pers)
                    cells << fieldText(r.value(Pers), formats);
                if (o.street)
                    cells << fieldText(r.value(Street), formats);
                if (o.house)
                    cells << fieldText(r.value(House), formats);
                cells << fieldText(r.value(Number), formats);
                cells << fieldText(r.value(Date), formats);
                startValue = values(r);
            } else {
                cells << QStringList(int(o.pers) + int(o.street) + int(o.house) + 2, QString());
            }
            for (int k = 0; k < 3; ++k)
                if (t[size_t(k)])
                    cells << (type == 0 && k > 0 ? QString() : positive(startValue[size_t(k)]));

            std::array<double, 3> endValue{0, 0, 0};
            std::pair<QString, QString> where;
            if (endRec) {
                const dbf::ScanRecord r = scan->at(*endRec);
                cells << fieldText(r.value(Date), formats);
                endValue = values(r);
                where = snapshot.find(fieldText(r.value(Pers), formats), fieldText(r.value(Street), formats),
                                      fieldText(r.value(House), formats));
            } else {
                cells << QString();
            }
            for (int k = 0; k < 3; ++k)
                if (t[size_t(k)])
                    cells << (endRec && endValue[size_t(k)] > 0 && startValue[size_t(k)] > 0
                                  ? computedText(endValue[size_t(k)] - startValue[size_t(k)])
                                  : QString());
            for (int k = 0; k < 3; ++k)
                if (t[size_t(k)] && o.endValues)
                    cells << (endRec ? positive(endValue[size_t(k)]) : QString());
            if (o.route)
                cells << where.first;
            if (o.subscriber)
                cells << where.second;
            out.rows.push_back(std::move(cells));
        }
    }
    dropTrailingEmptyRow(out);
    keepOneRow(out);
}

} // namespace tk::processing
