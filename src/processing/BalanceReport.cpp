// The balance of main meters against their sub-meters, and the meters outside every group.
// Each reading table the groups need is read once, keeping for every meter of the groups its
// value at the first reading of the earliest date on or after each of the two dates.
#include "processing/Reports.h"

#include "common/Error.h"
#include "processing/BalanceGroups.h"
#include "processing/MeterTypes.h"
#include "processing/ReportRules.h"
#include "processing/ReportSources.h"
#include "store/dbf/LocalSql.h"

#include <cmath>
#include <cstring>
#include <map>
#include <optional>
#include <unordered_map>

namespace tk::processing {
namespace {

// A meter's value at the first reading of the earliest date on or after a date.
struct ValueAt {
    std::int32_t date = 0; // 0: no reading yet
    double value = 0;
    // Keeps the earliest date offered; on a tie the earlier offer stays, so offers at dates 5, 3,
    // 3 carrying 10, 7, 8 end at date 3 with value 7.
    void offer(std::int32_t d, double v)
    {
        if (date == 0 || d < date) // the first reading of a date stands for it
            *this = {d, v};
    }
};

struct MeterValues {
    ValueAt from, to;
};

// The values of the given meters of one reading table at the two dates.
std::unordered_map<double, MeterValues> valuesOf(store::LocalSql& sql, int type, const std::vector<double>& numbers,
                                                 std::int32_t from, std::int32_t to, const Progress& progress)
{
    // Seeding every asked number means a later at() on any of them succeeds; a meter with no
    // qualifying reading keeps date 0 and value 0.
    std::unordered_map<double, MeterValues> values;
    for (double n : numbers)
        values.try_emplace(n);
    enum { Number, Date, FirstRegister };
    std::vector<dbf::WantedColumn> columns = {{"NUMBER", dbf::ColumnKind::Number}, {"DATE_MEAS", dbf::ColumnKind::Date}};
    const std::vector<const char*> registers = tariffColumns(type, false);
    for (const char* name : registers)
        columns.push_back({name, dbf::ColumnKind::Number});
    const auto scan = scanReadings(sql, type, std::move(columns));
    // Readings before the earlier of the two dates can serve neither, so the scan leaves them out.
    scan->keepDates(Date, std::min(from, to), 99991231);
    scan->run(
        [&](const dbf::ScanRecord& r) {
            const auto found = values.find(r.number(Number) + 0.0); // + 0.0: -0 is 0
            if (found == values.end())
                return;
            // Registers beyond those the type has stay 0 when balanceValue combines them.
            std::array<double, 3> v{0, 0, 0};
            for (std::size_t k = 0; k < registers.size(); ++k)
                v[k] = r.number(FirstRegister + int(k));
            const std::int32_t d = r.date(Date);
            const double value = balanceValue(type, v);
            // A reading on or after both dates is offered to both, so when from equals to the two
            // results are the same.
            if (d >= from)
                found->second.from.offer(d, value);
            if (d >= to)
                found->second.to.offer(d, value);
        },
        scanProgress(progress));
    return values;
}

struct SubMeter {
    dbf::Value number; // as stored, for the left-out column
    double type;
};

} // namespace

double meterValueAt(store::LocalSql& sql, int type, qint64 number, const QDate& date)
{
    // A type with no reading table has no value and gives 0.
    if (readingTable(type).isEmpty())
        return 0;
    const std::int32_t d = dateKey(date);
    const auto values = valuesOf(sql, type, {double(number)}, d, d, {});
    // With both dates equal, from.value is the value at the first reading on or after the date, or
    // 0 when there is none.
    return values.at(double(number)).from.value;
}

void balanceReport(store::LocalSql& sql, const std::vector<BalanceGroup>& groups, const QDate& from, const QDate& to,
                   ReportGrid& out, const Progress& progress)
{
    checkReportColumns(sql, Report::Balance);
    QString title = QStringLiteral("Баланс для счётчиков");
    for (const BalanceGroup& g : groups)
        title += QLatin1Char(' ') + g.caption;
    startGrid(out, title,
              {{QStringLiteral("Счётчик"), 80, true},
               {QStringLiteral("Описание"), 150, true},
               {QStringLiteral("Дата с"), 75, true},
               {QStringLiteral("Дата по"), 75, true},
               {QStringLiteral("Показания"), 100, true},
               {QStringLiteral("Баланс"), 80, true},
               {QStringLiteral("Баланс (%)"), 100, true},
               {QStringLiteral("Без учета"), 80, true}});

    // The sub-meters of every group, in table order, read once; a failure to read them counts
    // only when a group comes to need them.
    std::map<std::pair<double, double>, std::vector<SubMeter>> subsOf;
    std::optional<QString> subsFailure;
    try {
        enum { NumberM, TypeM, NumberS, TypeS };
        const auto scan = sql.scan(QStringLiteral("Balance"), {{"NUMBER_M", dbf::ColumnKind::Number},
                                                               {"TYPE_M", dbf::ColumnKind::Number},
                                                               {"NUMBER_S", dbf::ColumnKind::Number},
                                                               {"TYPE_S", dbf::ColumnKind::Number}});
        scan->run([&](const dbf::ScanRecord& r) {
            const dbf::Value nm = r.value(NumberM), tm = r.value(TypeM);
            if (nm.kind == dbf::Value::Kind::Null || tm.kind == dbf::Value::Kind::Null)
                return; // matches no group
            // The + 0.0 makes -0 and 0 the same key; each main meter's sub-meters keep the Balance
            // table's order.
            subsOf[{r.number(NumberM) + 0.0, r.number(TypeM) + 0.0}].push_back({r.value(NumberS), r.number(TypeS)});
        });
    } catch (const Error& e) {
        // Kept rather than thrown, so the report fails only if a group reaches the sub-meter sum.
        subsFailure = e.message();
    }

    // Every meter the groups name, by type; then each reading table they need, read once. A
    // table that cannot be read fails the report when a group comes to need it, as a look-up
    // would.
    struct Main {
        bool numberOk = false;
        qint64 number = 0;
    };
    std::vector<Main> mains;
    std::array<std::vector<double>, kTypeCount> wanted;
    for (const BalanceGroup& g : groups) {
        Main m;
        // The caption is parsed back into the number; a caption that does not parse, such as the
        // empty one of a null number, leaves numberOk false and the row's figures empty.
        m.number = g.caption.toLongLong(&m.numberOk);
        mains.push_back(m);
        if (m.numberOk && !readingTable(g.type).isEmpty())
            wanted[size_t(g.type)].push_back(double(m.number));
        const auto subs = subsOf.find({double(m.number), double(g.type)});
        if (m.numberOk && subs != subsOf.end())
            for (const SubMeter& s : subs->second) {
                const int cs = int(std::lround(s.type));
                if (!readingTable(cs).isEmpty())
                    wanted[size_t(cs)].push_back(double(std::llround(s.number.kind == dbf::Value::Kind::Integer ? double(s.number.i) : s.number.d)));
            }
    }
    const std::int32_t dFrom = dateKey(from), dTo = dateKey(to);
    std::array<std::unordered_map<double, MeterValues>, kTypeCount> values;
    std::array<std::optional<QString>, kTypeCount> failure;
    for (int c = 0; c < kTypeCount; ++c) {
        if (wanted[size_t(c)].empty())
            continue;
        try {
            // A table that fails is remembered per type instead of stopping the report here.
            values[size_t(c)] = valuesOf(sql, c, wanted[size_t(c)], dFrom, dTo, progress);
        } catch (const Error& e) {
            failure[size_t(c)] = e.message();
        }
    }
    // Rethrows a type's remembered failure, so a table that could not be read stops the report
    // only at the first row needing it.
    auto valueAt = [&](int c, double number, bool atFrom) {
        if (failure[size_t(c)])
            throw Error(*failure[size_t(c)]);
        const auto& v = values[size_t(c)].at(number);
        return atFrom ? v.from.value : v.to.value;
    };

    // The same callback first followed the table scans in valuesOf, then restarts here to count
    // groups.
    if (progress)
        progress(0, int(groups.size()));
    int done = 0;
    for (std::size_t i = 0; i < groups.size(); ++i) {
        const BalanceGroup& g = groups[i];
        QStringList row{g.caption, g.description, regional::shortDate(from), regional::shortDate(to), QString(), QString(), QString(), QString()};
        QStringList leftOut;
        const int c = g.type;
        bool kentOk = false;
        qint64 k = g.kent.toLongLong(&kentOk);
        // A kent that is not a number counts as 1.
        if (!kentOk)
            k = 1;
        const bool hasMain = mains[i].numberOk && !readingTable(c).isEmpty();
        const double n = double(mains[i].number);
        const double m1 = hasMain ? valueAt(c, n, true) : 0;
        const double m2 = hasMain ? valueAt(c, n, false) : 0;
        // The consumption kent × (m2 − m1) is shown only when both readings are above 0, e.g. kent
        // 2, m1 100 and m2 150 give 100.
        if (m1 > 0 && m2 > 0)
            row[4] = computedText(double(k) * (m2 - m1));
        // Sub-meters are summed only when the main meter's value rose between the two dates.
        if (m1 > 0 && m2 > m1) {
            if (subsFailure)
                throw Error(*subsFailure);
            double sum = 0;
            const auto subs = subsOf.find({n, double(c)});
            const regional::Formats formats;
            for (const SubMeter& s : subs == subsOf.end() ? std::vector<SubMeter>() : subs->second) {
                const int cs = int(std::lround(s.type));
                const double ns = double(std::llround(s.number.kind == dbf::Value::Kind::Integer ? double(s.number.i) : s.number.d));
                // A sub-meter's rise counts only when positive; one with no table, no reading at
                // all or no rise goes to the left-out list, so rises 30, 0 and 45 give a sum of 75
                // with the second left out.
                const double d = readingTable(cs).isEmpty() ? 0 : valueAt(cs, ns, false) - valueAt(cs, ns, true);
                if (d > 0)
                    sum += d;
                else
                    leftOut << fieldText(s.number, formats);
            }
            row[5] = computedText(sum);
            // The percentage compares the figures as they are shown.
            row[6] = balancePercent(regional::parseNumber(row[5]).value_or(0), regional::parseNumber(row[4]).value_or(0));
        }
        // The first left-out sub-meter shares the group's row; each further one gets a row of its
        // own with only the last column filled.
        if (!leftOut.isEmpty())
            row[7] = leftOut.front();
        out.rows.push_back(row);
        for (int j = 1; j < leftOut.size(); ++j) {
            QStringList extra(8, QString());
            extra[7] = leftOut[j];
            out.rows.push_back(extra);
        }
        if (progress)
            progress(++done, int(groups.size()));
    }
}

std::array<QStringList, 5> outOfBalance(store::LocalSql& sql)
{
    checkReportColumns(sql, Report::OutOfBalance);
    std::array<QStringList, 5> out;
    for (int c = 0; c < kTypeCount; ++c) {
        // Route meters of this type named in Balance neither as a sub-meter nor as a main meter of
        // the same type, in number order.
        const store::Rows rows = sql.select({QStringLiteral("SELECT number FROM Route"), QStringLiteral("WHERE ctype = :type"),
                                             QStringLiteral("AND NOT (number IN (SELECT number_s FROM Balance "),
                                             QStringLiteral("   WHERE type_s = :type))"),
                                             QStringLiteral("AND NOT (number IN (SELECT number_m FROM Balance "),
                                             QStringLiteral("   WHERE type_m= :type))"), QString(), QStringLiteral("ORDER BY number")},
                                            store::Params().real(QStringLiteral("type"), double(c)));
        for (int r = 0; r < rows.size(); ++r)
            out[size_t(c)] << rows.text(r, 0);
    }
    return out;
}

ReportGrid outOfBalanceGrid(const std::array<QStringList, 5>& lists)
{
    ReportGrid g;
    g.title = QStringLiteral("Счётчики вне баланса");
    // The grid gets as many rows as the longest list.
    qsizetype longest = 0;
    for (int c = 0; c < kTypeCount; ++c) {
        g.captions << balanceLabel(c);
        g.widths.push_back(80);
        longest = std::max(longest, lists[size_t(c)].size());
    }
    for (qsizetype r = 0; r < longest; ++r) {
        QStringList row;
        for (int c = 0; c < kTypeCount; ++c)
            row << lists[size_t(c)].value(r);
        g.rows.push_back(row);
    }
    return g;
}

} // namespace tk::processing
