// The consumption between two dates. Per reading table, one row per meter number and address
// that has readings on or after the start (at the filtered address), ordered by street, house
// and number: its start reading is the first reading of the number at the address's earliest
// date; its end reading the first reading at that address on the number's earliest date on or
// after the end, whatever address that date's other readings name.
#include "processing/Reports.h"
#include "processing/ReportRules.h"
#include "processing/ReportSources.h"
#include "processing/FlatIndex.h"
#include "processing/MeterTypes.h"

#include <algorithm>
#include <cstring>
#include <optional>

namespace tk::processing {
namespace {

enum Column { Pers, Street, House, Number, Date, FirstTariff };

constexpr std::uint32_t kNoMeter = 0xFFFFFFFF; // the "meter" of readings without a number

struct Group {
    std::uint32_t meter; // kNoMeter: readings without a number, which match nothing
    std::uint32_t street, house;
    std::int32_t firstDate;
};

// A reading kept for the end of the pass, with what the grid takes from it: the start and end
// readings are known only once every reading has been seen.
struct Seen {
    std::uint32_t meter;
    std::int32_t date;
    std::uint32_t street, house;
    std::optional<double> pers;
    std::array<double, 3> values;
};

struct Meter {
    double number;
    std::int32_t endDate = 0; // the earliest date on or after the end; 0: none
};

} // namespace

void consumptionReport(store::LocalSql& sql, const ReportInputs& in, ReportGrid& out, const Progress& progress)
{
    checkReportColumns(sql, Report::Consumption);
    const ConsumptionOptions o = consumptionOptions(in);
    const auto& t = o.tariffs;
    out.rows.clear();
    PendingRouteSnapshot snapshot(sql, o.route || o.subscriber);
    // The texts an end reading's route and subscriber are looked up by, one per row.
    struct Place {
        QString pers, street, house;
        bool wanted = false;
    };
    std::vector<Place> places;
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
    const AddressMatch match(addressFilter(in));
    const std::int32_t from = dateKey(in.from), to = dateKey(in.to);

    for (int type = 0; type < kTypeCount; ++type) {
        const std::vector<const char*> tariffs = tariffColumns(type, o.current);
        const auto scan = scanReadingsWithTariffs(sql, type, tariffs);
        scan->keepDates(Date, std::min(from, to), 99991231);

        TextKeys streets, houses;
        std::vector<Group> groups;
        std::vector<Meter> meters;
        std::vector<Seen> seen; // on or after the earlier of the two dates, in table order
        FlatIndex meterOf, addressOf, groupOf;
        scan->run(
            [&](const dbf::ScanRecord& r) {
                const std::int32_t date = r.date(Date);
                const std::uint32_t s = streets.id(r, Street), h = houses.id(r, House);
                const std::optional<double> n = r.numberOrNull(Number);
                const bool hasNumber = n.has_value();
                const double number = n.value_or(0);
                std::uint32_t meter = kNoMeter;
                if (hasNumber) {
                    meter = meterOf.findOrAdd(numberKey(number), std::uint32_t(meters.size()));
                    if (meter == meters.size())
                        meters.push_back({number});
                }
                if (date >= from && match(streets.text(s), houses.text(h))) {
                    const std::uint32_t address = addressOf.findOrAdd(std::uint64_t(s) << 32 | h, addressOf.size());
                    const std::uint32_t g = groupOf.findOrAdd(std::uint64_t(meter) << 32 | address, std::uint32_t(groups.size()));
                    if (g == groups.size())
                        groups.push_back({meter, s, h, date});
                    else
                        groups[g].firstDate = std::min(groups[g].firstDate, date);
                }
                if (hasNumber) {
                    Seen x{meter, date, s, h, r.numberOrNull(Pers), {0, 0, 0}};
                    for (std::size_t k = 0; k < tariffs.size(); ++k)
                        x.values[k] = r.number(FirstTariff + int(k));
                    seen.push_back(x);
                    Meter& m = meters[meter];
                    if (date >= to && (m.endDate == 0 || date < m.endDate))
                        m.endDate = date;
                }
            },
            scanProgress(progress));
        // Each meter's readings together, still in table order.
        const Buckets byMeter = bucketsOf(seen.size(), meters.size(), [&](std::size_t i) { return seen[i].meter; });

        const std::vector<std::uint32_t> streetRank = streets.rank(), houseRank = houses.rank();
        std::sort(groups.begin(), groups.end(), [&](const Group& a, const Group& b) {
            if (a.street != b.street)
                return streetRank[a.street] < streetRank[b.street];
            if (a.house != b.house)
                return houseRank[a.house] < houseRank[b.house];
            if ((a.meter == kNoMeter) != (b.meter == kNoMeter))
                return a.meter == kNoMeter; // a reading without a number sorts first
            return a.meter != kNoMeter && meters[a.meter].number < meters[b.meter].number;
        });

        // The rows, made by two threads on a large table: what they share is only read. Their
        // route and subscriber are filled in at the end, so that the route table is read
        // meanwhile.
        const int columns = int(out.captions.size());
        const std::size_t base = out.rows.size();
        places.resize(base + groups.size());
        auto row = [&](std::size_t gi, const regional::Formats& formats) {
            auto positive = [&formats](double v) { return v > 0 ? formats.number(v) : QString(); };
            auto dateText = [&formats](std::int32_t d) { return formats.shortDate(dateOfKey(d)); };
            const Group& g = groups[gi];
            const Seen* start = nullptr;
            const Seen* end = nullptr;
            if (g.meter != kNoMeter) {
                const Meter& m = meters[g.meter];
                const std::uint32_t* readings = byMeter.of(g.meter);
                const std::uint32_t count = byMeter.count(g.meter);
                for (std::uint32_t i = 0; i < count && !start; ++i)
                    if (seen[readings[i]].date == g.firstDate)
                        start = &seen[readings[i]];
                for (std::uint32_t i = 0; i < count && m.endDate != 0 && !end; ++i) {
                    const Seen& x = seen[readings[i]];
                    if (x.date == m.endDate && x.street == g.street && x.house == g.house)
                        end = &x;
                }
            }
            QStringList cells;
            cells.reserve(columns);
            std::array<double, 3> startValue{0, 0, 0};
            if (start) {
                if (o.pers)
                    cells << (start->pers ? formats.number(*start->pers) : QString());
                if (o.street)
                    cells << streets.text(start->street);
                if (o.house)
                    cells << houses.text(start->house);
                cells << formats.number(meters[g.meter].number); // the number's text whatever its field's form
                cells << dateText(start->date);
                startValue = start->values;
            } else {
                cells << QStringList(int(o.pers) + int(o.street) + int(o.house) + 2, QString());
            }
            for (int k = 0; k < 3; ++k)
                if (t[size_t(k)])
                    cells << (type == 0 && k > 0 ? QString() : positive(startValue[size_t(k)]));

            std::array<double, 3> endValue{0, 0, 0};
            if (end) {
                cells << dateText(end->date);
                endValue = end->values;
                if (o.route || o.subscriber)
                    places[base + gi] = {end->pers ? formats.number(*end->pers) : QString(), streets.text(end->street),
                                         houses.text(end->house), true};
            } else {
                cells << QString();
            }
            for (int k = 0; k < 3; ++k)
                if (t[size_t(k)])
                    cells << (end && endValue[size_t(k)] > 0 && startValue[size_t(k)] > 0
                                  ? computedText(endValue[size_t(k)] - startValue[size_t(k)], formats)
                                  : QString());
            for (int k = 0; k < 3; ++k)
                if (t[size_t(k)] && o.endValues)
                    cells << (end ? positive(endValue[size_t(k)]) : QString());
            if (o.route)
                cells << QString();
            if (o.subscriber)
                cells << QString();
            return cells;
        };
        appendRows(out, groups.size(), row, progress);
        out.rowTypes.resize(out.rows.size(), type);
    }
    if (o.route || o.subscriber) {
        const RouteSnapshot& routes = snapshot.get();
        for (std::size_t i = 0; i < places.size(); ++i) {
            const Place& p = places[i];
            if (!p.wanted)
                continue;
            const auto [route, subscriber] = routes.find(p.pers, p.street, p.house);
            QStringList& cells = out.rows[i];
            if (o.route)
                cells[cells.size() - 1 - int(o.subscriber)] = route;
            if (o.subscriber)
                cells.back() = subscriber;
        }
    }
    dropTrailingEmptyRow(out);
    keepOneRow(out);
}

} // namespace tk::processing
