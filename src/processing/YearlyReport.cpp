// The yearly report: per meter, the reading that stands for each month of the year and the
// consumption to the next month that has one. The readings of each table from the first of the
// year on are taken in number and date order; a row of the report runs while the number and the
// account stay the same, and carries the newest address, route and subscriber its readings name.
#include "processing/Reports.h"
#include "processing/ReportRules.h"
#include "processing/ReportSources.h"
#include "processing/MeterTypes.h"

#include <algorithm>

namespace tk::processing {
namespace {

enum Column { Pers, Street, House, Number, Date, FirstTariff };

struct Reading {
    NumberCell number, pers;
    std::uint32_t street, house;
    std::int32_t date;
    std::array<double, 3> values;
};

struct Slot {
    std::int32_t date = 0; // 0: empty
    std::array<double, 3> values{0, 0, 0};
};

} // namespace

void yearlyReport(store::LocalSql& sql, const ReportInputs& in, ReportGrid& out, const Progress& progress)
{
    checkReportColumns(sql, Report::Yearly);
    const YearlyOptions o = yearlyOptions(in);
    const auto& t = o.tariffs;
    const int year = in.year;

    out.rows.clear();
    PendingRouteSnapshot snapshot(sql, true); // its routes also filter the rows
    QString title = QString::number(year) + QStringLiteral(" год.");
    if (!o.current)
        title += QStringLiteral(" На расчетный день.");
    title += addressSuffix(in);
    if (!in.route.isEmpty())
        title += QStringLiteral(" (Маршрут ") + in.route + QLatin1Char(')');
    startGrid(out, title,
              {{QStringLiteral("Улица"), 64, o.street},
               {QStringLiteral("Дом"), 40, o.house},
               {QStringLiteral("маршрут"), 100, o.route},
               {QStringLiteral("Лиц. счёт"), 64, o.pers},
               {QStringLiteral("абонент"), 100, o.subscriber},
               {QStringLiteral("Счётчик"), 50, true}});
    const int identityColumns = int(out.captions.size());
    for (int m = 1; m <= 12; ++m) {
        out.captions << monthAbbreviation(m);
        out.widths.push_back(80);
        for (int k = 0; k < 3; ++k)
            if (t[size_t(k)] && o.values) {
                out.captions << QString::number(k + 1) + QStringLiteral(" тар.показ.");
                out.widths.push_back(100);
            }
        for (int k = 0; k < 3; ++k)
            if (t[size_t(k)]) {
                out.captions << QString::number(k + 1) + QStringLiteral(" тар.разн.");
                out.widths.push_back(100);
            }
    }
    // Where each identity value sits in the row, -1 when its column is absent.
    int at = 0;
    const int cStreet = o.street ? at++ : -1;
    const int cHouse = o.house ? at++ : -1;
    const int cRoute = o.route ? at++ : -1;
    const int cPers = o.pers ? at++ : -1;
    const int cSubscriber = o.subscriber ? at++ : -1;
    const int cNumber = at++;
    const int tariffCount = int(t[0]) + int(t[1]) + int(t[2]);
    const int cellsPerMonth = 1 + (o.values ? tariffCount : 0) + tariffCount;
    const regional::Formats formats;
    const AddressMatch match(addressFilter(in));

    // The open row; it carries over from one table to the next, as a meter number read in two
    // tables in a row continues its row.
    bool open = false;
    bool qualifies = false;
    QString number, account;
    int rowType = -1; // the table of the reading that opened the row
    QStringList cells;
    std::array<Slot, 14> monthSlots; // 1..12 the months, 13 the first reading of a later year

    auto finishRow = [&] {
        if (!open || !qualifies)
            return;
        for (int m = 1; m <= 12; ++m) {
            const Slot& slot = monthSlots[size_t(m)];
            if (slot.date == 0) {
                for (int k = 0; k < cellsPerMonth; ++k)
                    cells << QString();
                continue;
            }
            cells << (o.current ? formats.shortDate(dateOfKey(slot.date)) : QString());
            for (int k = 0; k < 3; ++k)
                if (t[size_t(k)] && o.values)
                    cells << formats.number(slot.values[size_t(k)]);
            const Slot* next = nullptr;
            for (int j = m + 1; j <= 13 && !next; ++j)
                if (monthSlots[size_t(j)].date != 0)
                    next = &monthSlots[size_t(j)];
            for (int k = 0; k < 3; ++k)
                if (t[size_t(k)])
                    cells << (next ? computedText(next->values[size_t(k)] - slot.values[size_t(k)], formats) : QString());
        }
        out.rows.push_back(cells);
        out.rowTypes.push_back(rowType);
    };

    for (int type = 0; type < kTypeCount; ++type) {
        const std::vector<const char*> tariffs = tariffColumns(type, o.current);
        const auto scan = scanReadingsWithTariffs(sql, type, tariffs);
        scan->keepDates(Date, year * 10000 + 101, 99991231);
        TextKeys streets, houses;
        std::vector<Reading> readings;
        scan->run(
            [&](const dbf::ScanRecord& r) {
                const std::uint32_t s = streets.id(r, Street), h = houses.id(r, House);
                if (!match(streets.text(s), houses.text(h)))
                    return;
                Reading x{NumberCell::of(r.value(Number)), NumberCell::of(r.value(Pers)), s, h, r.date(Date), {0, 0, 0}};
                for (std::size_t k = 0; k < tariffs.size(); ++k)
                    x.values[k] = r.number(FirstTariff + int(k));
                readings.push_back(x);
            },
            scanProgress(progress));
        // Number order (a reading without a number first), then date; alike readings stay in table order.
        std::stable_sort(readings.begin(), readings.end(), [](const Reading& a, const Reading& b) {
            if (a.number.null() != b.number.null())
                return a.number.null();
            if (!a.number.null() && a.number.value() != b.number.value())
                return a.number.value() < b.number.value();
            return a.date < b.date;
        });

        for (std::size_t ri = 0; ri < readings.size(); ++ri) {
            const Reading& r = readings[ri];
            if (progress && ri % 4096 == 0)
                progress(int(ri), int(readings.size()));
            const QString rowPers = r.pers.text(formats), rowNumber = r.number.text(formats);
            const QString& rowStreet = streets.text(r.street);
            const QString& rowHouse = houses.text(r.house);
            const bool numberDiffers = rowNumber != number;
            const bool newRow = startsNewMeter(open, numberDiffers, rowPers, account);
            if (newRow || o.route || o.subscriber) {
                const auto [rowRoute, rowSubscriber] = snapshot.get().find(rowPers, rowStreet, rowHouse);
                if (newRow) {
                    finishRow();
                    monthSlots = {};
                    if (numberDiffers)
                        account.clear();
                    number = rowNumber;
                    rowType = type;
                    open = true;
                    qualifies = in.route.isEmpty() || in.route == rowRoute;
                    cells = QStringList(identityColumns, QString());
                    if (cStreet >= 0)
                        cells[cStreet] = rowStreet;
                    if (cHouse >= 0)
                        cells[cHouse] = rowHouse;
                    if (cRoute >= 0)
                        cells[cRoute] = rowRoute;
                    if (cPers >= 0)
                        cells[cPers] = rowPers;
                    if (cSubscriber >= 0)
                        cells[cSubscriber] = rowSubscriber;
                    cells[cNumber] = rowNumber;
                } else {
                    // A later reading brings the meter's newer route and subscriber where it has them.
                    if (cRoute >= 0 && !rowRoute.isEmpty())
                        cells[cRoute] = rowRoute;
                    if (cSubscriber >= 0 && !rowSubscriber.isEmpty())
                        cells[cSubscriber] = rowSubscriber;
                }
            }
            if (!newRow) {
                // … and its newer account and address.
                if (cPers >= 0 && !rowPers.isEmpty())
                    cells[cPers] = rowPers;
                if (cStreet >= 0 && !rowStreet.isEmpty())
                    cells[cStreet] = rowStreet;
                if (cHouse >= 0 && !rowHouse.isEmpty())
                    cells[cHouse] = rowHouse;
            }
            if (!rowPers.isEmpty())
                account = rowPers;

            const int slot = monthSlot(r.date, year, o.current, o.billingDay);
            if (slot > 0 && monthSlots[size_t(slot)].date == 0)
                monthSlots[size_t(slot)] = {r.date, r.values};
        }
    }
    finishRow();
    keepOneRow(out);
}

} // namespace tk::processing
