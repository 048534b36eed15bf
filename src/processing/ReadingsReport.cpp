// The readings of a period: per reading table, the rows dated within it (and at the filtered
// address), ordered by street, house and date, in the columns the user ticked.
#include "processing/Reports.h"
#include "processing/ReportRules.h"
#include "processing/ReportSources.h"
#include "processing/MeterTypes.h"

#include <algorithm>

namespace tk::processing {

// Adapts the scan's unsigned counters to the int progress callback. With no callback, the scan
// gets an empty function.
std::function<void(std::uint32_t, std::uint32_t)> scanProgress(const Progress& progress)
{
    if (!progress)
        return {};
    return [progress](std::uint32_t done, std::uint32_t total) { progress(int(done), int(total)); };
}

void readingsReport(store::LocalSql& sql, const ReportInputs& in, ReportGrid& out, const Progress& progress)
{
    // Checked first, so a damaged table is refused with an Error before any row is built.
    checkReportColumns(sql, Report::Readings);
    using C = ReadingsOptions;
    const ReadingsOptions o = readingsOptions(in);
    const QString title = QStringLiteral("Показания с ") + in.from.toString(QStringLiteral("dd.MM.yy")) + QStringLiteral(" по ")
        + in.to.toString(QStringLiteral("dd.MM.yy")) + addressSuffix(in);
    const std::pair<const char16_t*, int> columns[C::ColumnCount] = {
        {u"Лиц. счёт", 64}, {u"Улица", 64}, {u"Дом", 40}, {u"Счётчик", 50}, {u"Дата", 64}, {u"Время", 64},
        {u"Статус", 45}, {u"1 тариф", 64}, {u"2 тариф", 64}, {u"3 тариф", 64}, {u"1 тар.на расч.", 64},
        {u"2 тар.на расч.", 64}, {u"3 тар.на расч.", 64}, {u"Контр.сумма", 64}, {u"Нараб.", 64},
        {u"Коррекции", 64}, {u"Разница", 64}};
    // Every column goes to startGrid with its shown flag; hidden ones are skipped when the cells
    // are built.
    std::vector<GridColumn> shown;
    for (int c = 0; c < C::ColumnCount; ++c)
        shown.push_back({QString::fromUtf16(columns[c].first), columns[c].second, o.shown[size_t(c)]});
    startGrid(out, title, shown);

    // The table columns in the grid's order; ТЕЛВ-1 has only the first eight, its other cells stay empty.
    const dbf::WantedColumn wanted[C::ColumnCount] = {
        {"PERS", dbf::ColumnKind::Number},   {"STREET", dbf::ColumnKind::Text},    {"HOUSE", dbf::ColumnKind::Text},
        {"NUMBER", dbf::ColumnKind::Number}, {"DATE_MEAS", dbf::ColumnKind::Date}, {"TIME_MEAS", dbf::ColumnKind::Text},
        {"STATUS", dbf::ColumnKind::Number}, {"MEAS_1", dbf::ColumnKind::Number},  {"MEAS_2", dbf::ColumnKind::Number},
        {"MEAS_3", dbf::ColumnKind::Number}, {"MEAS_1_1", dbf::ColumnKind::Number}, {"MEAS_2_1", dbf::ColumnKind::Number},
        {"MEAS_3_1", dbf::ColumnKind::Number}, {"CHECK_SUM", dbf::ColumnKind::Number}, {"WORK_TIME", dbf::ColumnKind::Number},
        {"CORRECT", dbf::ColumnKind::Number}, {"DELTA", dbf::ColumnKind::Number}};
    const AddressMatch match(addressFilter(in));

    for (int type = 0; type < kTypeCount; ++type) {
        // Progress is reset at the start of each reading table.
        if (progress)
            progress(0, 0);
        // Type 0 reads the wanted columns up to and including the first tariff. Columns past read
        // give empty cells for its rows.
        const int read = type == 0 ? C::T1 + 1 : C::ColumnCount;
        const auto scan = scanReadings(sql, type, std::vector<dbf::WantedColumn>(wanted, wanted + read));
        // Records dated outside the period are dropped before the callback sees them.
        scan->keepDates(C::Date, dateKey(in.from), dateKey(in.to));
        struct Hit {
            std::uint32_t street, house;
            std::int32_t date;
            std::uint32_t recno;
            // An offset rather than a pointer, because appending to kept may move its buffer.
            std::size_t at; // of its copy in `kept`
        };
        std::vector<Hit> hits;
        std::string kept; // the records of the period, copied as the pass meets them
        TextKeys streets, houses;
        scan->run(
            [&](const dbf::ScanRecord& r) {
                // Street and house texts are turned into ids once per record and compared through
                // those ids.
                const std::uint32_t s = streets.id(r, C::Street), h = houses.id(r, C::House);
                if (!match(streets.text(s), houses.text(h)))
                    return;
                // The record's bytes are copied so the row can be rebuilt after sorting, through
                // scan->over.
                hits.push_back({s, h, r.date(C::Date), r.recno(), kept.size()});
                kept.append(r.bytes());
            },
            scanProgress(progress));
        // By street, house and date; readings alike in all three stay in table order.
        const std::vector<std::uint32_t> streetRank = streets.rank(), houseRank = houses.rank();
        // Example: hits A(street rank 1, house rank 3, date 10), B(1, 2, 12) and C(0, 5, 9) sort
        // to C, B, A.
        std::stable_sort(hits.begin(), hits.end(), [&](const Hit& a, const Hit& b) {
            if (a.street != b.street)
                return streetRank[a.street] < streetRank[b.street];
            if (a.house != b.house)
                return houseRank[a.house] < houseRank[b.house];
            return a.date < b.date;
        });

        const int columns = int(out.captions.size());
        auto row = [&](std::size_t i, const regional::Formats& formats) {
            // Rebuilds the record over its copy in kept, with its original record number.
            const dbf::ScanRecord r = scan->over(kept.data() + hits[i].at, hits[i].recno);
            QStringList cells;
            cells.reserve(columns);
            for (int c = 0; c < C::ColumnCount; ++c) {
                if (!o.shown[size_t(c)])
                    continue;
                if (c >= read)
                    cells << QString();
                else if (c == C::WorkTime)
                    cells << workTimeText(r.value(c));
                else
                    cells << fieldText(r.value(c), formats);
            }
            return cells;
        };
        // rowTypes is kept in step with rows even when appendRows throws partway: the rows already
        // appended are given this type before the exception goes on.
        try {
            appendRows(out, hits.size(), row, progress);
        } catch (...) {
            out.rowTypes.resize(out.rows.size(), type);
            throw;
        }
        // resize fills only the new entries. After 10 rows of type 0 and 4 more from type 1, the
        // entries are ten 0s followed by four 1s.
        out.rowTypes.resize(out.rows.size(), type);
    }
    dropTrailingEmptyRow(out);
    keepOneRow(out);
}

} // namespace tk::processing
