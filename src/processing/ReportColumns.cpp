// The columns each report reads, checked by name and kind against the tables before anything is
// computed, so that a damaged table is refused with its name and the column's rather than read
// into wrong figures.
#include "processing/Reports.h"

#include "common/Error.h"
#include "processing/MeterTypes.h"
#include "store/dbf/LocalSql.h"
#include "store/dbf/TableScan.h"

#include <QFileInfo>
#include <optional>

namespace tk::processing {
namespace {

using Kind = dbf::ColumnKind;
using Needed = dbf::WantedColumn;

// How the table layer declares a column of each kind to the SQL engine.
std::optional<Kind> kindOfDeclared(const QString& declared)
{
    // Surrounding spaces and case are ignored, so " integer " reads as Number.
    const QString t = declared.trimmed().toUpper();
    if (t == QLatin1String("INTEGER") || t == QLatin1String("REAL"))
        return Kind::Number;
    if (t == QLatin1String("DATE TEXT"))
        return Kind::Date;
    if (t == QLatin1String("TEXT"))
        return Kind::Text;
    // An unrecognised type gives no kind; checkTable then reports it by its declared text.
    return std::nullopt;
}

// The flag chooses between the two word forms: the checkTable message uses one for the column's
// actual kind and the other for the kind it must have.
QString kindText(Kind k, bool instrumental)
{
    switch (k) {
    case Kind::Number: return instrumental ? QStringLiteral("числовым") : QStringLiteral("числовой");
    case Kind::Text: return instrumental ? QStringLiteral("символьным") : QStringLiteral("символьный");
    case Kind::Date: return instrumental ? QStringLiteral("датой") : QStringLiteral("дата");
    case Kind::Any: break; // the reports ask for no column of any kind
    }
    return {};
}

void checkTable(store::LocalSql& sql, const QString& table, const std::vector<Needed>& needed)
{
    const QStringList statement{QStringLiteral("SELECT name, type FROM pragma_table_info(:t)")};
    const store::Params params = store::Params().text(QStringLiteral("t"), table);
    store::Rows declared = sql.select(statement, params);
    if (declared.isEmpty()) {
        sql.rescan(); // the file may have come since the directory was read
        declared = sql.select(statement, params);
        // A table still unknown after the rescan is not refused here.
        if (declared.isEmpty())
            return;
    }
    QString file = QFileInfo(sql.tablePath(table)).fileName();
    // The bare table name is used in messages when no file path is known.
    if (file.isEmpty())
        file = table;
    for (const Needed& n : needed) {
        const QString column = QString::fromLatin1(n.name);
        int row = -1;
        // The first case-insensitive match is taken, so "MEAS_1" matches "meas_1".
        for (int r = 0; r < declared.size() && row < 0; ++r)
            if (declared.text(r, 0).compare(column, Qt::CaseInsensitive) == 0)
                row = r;
        if (row < 0)
            throw Error(QStringLiteral("Отчёт не построен: в таблице %1 нет столбца %2.").arg(file, column.toUpper()));
        const std::optional<Kind> kind = kindOfDeclared(declared.text(row, 1));
        // An empty optional never equals a kind, so an unrecognised type is refused as well.
        if (kind != n.kind)
            throw Error(QStringLiteral("Отчёт не построен: в таблице %1 столбец %2 — %3, а должен быть %4.")
                            .arg(file, declared.text(row, 0),
                                 kind ? kindText(*kind, false) : declared.text(row, 1).toLower(), kindText(n.kind, true)));
    }
}

// The register columns of a reading table: the single one of type 0, the current and the
// billing-day registers of the others.
std::vector<Needed> registers(int type, bool current, bool billing)
{
    // Type 0 has a single register, whatever the flags. registers(2, true, false) gives meas_1,
    // meas_2 and meas_3.
    if (type == 0)
        return {{"meas_1", Kind::Number}};
    std::vector<Needed> out;
    if (current)
        out.insert(out.end(), {{"meas_1", Kind::Number}, {"meas_2", Kind::Number}, {"meas_3", Kind::Number}});
    if (billing)
        out.insert(out.end(), {{"meas_1_1", Kind::Number}, {"meas_2_1", Kind::Number}, {"meas_3_1", Kind::Number}});
    return out;
}

// The left list is taken by value and appended to, so several lists chain with + without changing
// any named constant.
std::vector<Needed> operator+(std::vector<Needed> a, const std::vector<Needed>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

const std::vector<Needed> kAddress = {{"pers", Kind::Number}, {"street", Kind::Text}, {"house", Kind::Text}};
const std::vector<Needed> kReading = {{"number", Kind::Number}, {"date_meas", Kind::Date}};

} // namespace

void checkReportColumns(store::LocalSql& sql, Report report)
{
    const std::vector<Needed> route = kAddress + std::vector<Needed>{{"subscriber", Kind::Text}, {"route", Kind::Text}};
    const std::vector<Needed> balance = {{"number_m", Kind::Number}, {"type_m", Kind::Number}, {"number_s", Kind::Number},
                                         {"type_s", Kind::Number}, {"kent", Kind::Number}};
    // Each reading table is checked against the columns the chosen report reads from it.
    for (int type = 0; type < kTypeCount; ++type) {
        std::vector<Needed> reading;
        switch (report) {
        case Report::Readings:
            reading = kAddress + kReading
                + std::vector<Needed>{{"time_meas", Kind::Text}, {"status", Kind::Number}} + registers(type, true, true);
            // Only types above 0 must have these four columns, in line with the readings report
            // reading fewer columns for type 0.
            if (type > 0)
                reading = reading
                    + std::vector<Needed>{{"check_sum", Kind::Number}, {"work_time", Kind::Number}, {"correct", Kind::Number},
                                          {"delta", Kind::Number}};
            break;
        case Report::Consumption:
        case Report::Yearly:
            reading = kAddress + kReading + registers(type, true, true);
            break;
        case Report::Balance:
            // The group list names each main meter by the street and house of its readings.
            reading = kReading + std::vector<Needed>{{"street", Kind::Text}, {"house", Kind::Text}} + registers(type, false, true);
            break;
        case Report::Checks:
            reading = kAddress + kReading + std::vector<Needed>{{"time_meas", Kind::Text}, {"status", Kind::Number}}
                + registers(type, true, false);
            break;
        // OutOfBalance reads no reading table; its list stays empty and the check is skipped.
        case Report::OutOfBalance:
            break;
        }
        if (!reading.empty())
            checkTable(sql, readingTable(type), reading);
    }
    switch (report) {
    case Report::Consumption:
    case Report::Yearly:
        checkTable(sql, QStringLiteral("Route"), route);
        break;
    case Report::Balance:
        checkTable(sql, QStringLiteral("Balance"), balance);
        break;
    case Report::OutOfBalance:
        checkTable(sql, QStringLiteral("Route"), {{"number", Kind::Number}, {"ctype", Kind::Number}});
        checkTable(sql, QStringLiteral("Balance"), balance);
        break;
    case Report::Checks:
        checkTable(sql, QStringLiteral("Route"),
                   kAddress + std::vector<Needed>{{"number", Kind::Number}, {"ctype", Kind::Number}, {"route", Kind::Text}});
        break;
    // The readings report uses only the reading tables checked above.
    case Report::Readings:
        break;
    }
}

} // namespace tk::processing
