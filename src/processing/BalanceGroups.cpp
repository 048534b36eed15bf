/*
 * Reads, edits and checks the balance groups kept in the Balance table, where each row ties one
 * main meter (number_m, type_m) to one sub-meter (number_s, type_s) with a kent value. Listing the
 * groups also gives each group a description, taken from the address of its main meter's first
 * reading in that type's reading table. A single group comes out as per-type lists of sub-meter
 * numbers. Writing takes lists of that same shape back and replaces the group's rows in one
 * transaction. A separate check lists the sub-meters that more than one Balance row names, with
 * the groups holding them.
 */
#include "processing/BalanceGroups.h"

#include "processing/MeterTypes.h"
#include "processing/PointText.h"
#include "processing/ReportGrid.h"
#include "store/dbf/LocalSql.h"
#include "store/dbf/TableScan.h"
#include "common/Error.h"

#include <algorithm>
#include <array>
#include <map>

namespace tk::processing {

std::vector<BalanceGroup> loadBalanceGroups(store::LocalSql& sql)
{
    // DISTINCT covers all three columns, so a main meter whose rows carry two different kent
    // values yields two groups with the same number and type, and both get the same description.
    const store::Rows groups = sql.select(
        {QStringLiteral("SELECT DISTINCT number_m,type_m ,kent"), QStringLiteral("FROM Balance"), QStringLiteral("ORDER BY number_m,type_m")});
    // A group is described by the street and house of its main meter's first reading in its
    // table. Each table is read once, when the first group of its type comes, for every main
    // meter of that type.
    std::array<std::map<qint64, QString>, kTypeCount> descriptions;
    // Marks the types whose table describe has already scanned, so a later group of the same type
    // reuses the descriptions instead of scanning again.
    std::array<bool, kTypeCount> read{};
    auto describe = [&](int type) {
        std::map<qint64, QString>& wanted = descriptions[size_t(type)];
        // Every group row of this type seeds its main number with a null text, and null means not
        // yet found; try_emplace keeps one entry for a number repeated under different kent
        // values.
        for (int r = 0; r < groups.size(); ++r)
            if (!groups.value(r, 0).isNull() && !groups.value(r, 1).isNull() && groups.value(r, 1).toLongLong() == type)
                wanted.try_emplace(groups.value(r, 0).toLongLong());
        enum { Number, Street, House };
        // The address is shown as it stands, whatever its columns' type.
        const auto scan = sql.scan(readingTable(type), {{"NUMBER", dbf::ColumnKind::Number},
                                                        {"STREET", dbf::ColumnKind::Any},
                                                        {"HOUSE", dbf::ColumnKind::Any}});
        const regional::Formats formats;
        // Counts the distinct numbers still undescribed, so the scan can stop before the table's
        // end.
        std::size_t left = wanted.size();
        scan->run([&](const dbf::ScanRecord& r) {
            const double n = r.number(Number);
            const auto found = wanted.find(qint64(n));
            // Skipped: records after every number is found, numbers of no group, fractional
            // numbers that only truncate to a wanted one (12.5 becomes 12, but 12.0 != 12.5), and
            // meters already described, so the first reading in table order wins.
            if (left == 0 || found == wanted.end() || double(found->first) != n || !found->second.isNull())
                return;
            found->second = (fieldText(r.value(Street), formats) + QLatin1Char(' ') + fieldText(r.value(House), formats)).trimmed();
            // A blank address must become a non-null empty text; left null, a later reading of the
            // same meter would overwrite it and decrement left a second time.
            if (found->second.isNull())
                found->second = QLatin1String(""); // found, but blank
            if (--left == 0)
                scan->stop(); // every main meter of the type described
        });
        read[size_t(type)] = true;
    };
    std::vector<BalanceGroup> out;
    for (int r = 0; r < groups.size(); ++r) {
        BalanceGroup g;
        const QVariant& number = groups.value(r, 0);
        const QVariant& type = groups.value(r, 1);
        // A null number gives an empty caption and, by the test below, no description.
        g.caption = number.isNull() ? QString() : meterNumberText(number.toLongLong());
        g.type = type.isNull() ? -1 : int(type.toLongLong());
        g.kent = groups.text(r, 2);
        // Groups whose type has no reading table, or that have no number, keep an empty
        // description; operator[] yields a null text for a main meter the scan never found.
        if (!readingTable(g.type).isEmpty() && !number.isNull()) {
            if (!read[size_t(g.type)])
                describe(g.type);
            g.description = descriptions[size_t(g.type)][number.toLongLong()];
        }
        out.push_back(std::move(g));
    }
    return out;
}

} // namespace tk::processing

namespace tk::processing {

GroupContent loadGroup(store::LocalSql& sql, qint64 number, int type)
{
    const store::Rows rows = sql.select({QStringLiteral("SELECT number_s,type_s,kent "), QStringLiteral("FROM Balance"),
                                         QStringLiteral(" WHERE number_m = :number_m AND type_m = :type_m"), QStringLiteral("ORDER BY number_s")},
                                        store::Params().real(QStringLiteral("number_m"), double(number)).real(QStringLiteral("type_m"), double(type)));
    GroupContent g;
    for (int r = 0; r < rows.size(); ++r) {
        const QVariant& t = rows.value(r, 1);
        const qint64 code = t.isNull() ? -1 : qint64(t.toDouble());
        // Rows whose type is null or out of range are dropped from the lists, though their kent
        // still counts.
        if (code >= 0 && code < kTypeCount)
            g.subMeters[size_t(code)] << rows.text(r, 0);
        // kent ends as the last row's value; with no rows it stays as GroupContent starts it.
        g.kent = rows.text(r, 2);
    }
    return g;
}

void writeGroup(store::LocalSql& sql, qint64 number, int type, qint64 kent, const std::array<QStringList, 5>& boxes,
                const std::function<void(int done, int total)>& afterInsert)
{
    // Everything is checked before anything is written, so a refused line changes nothing.
    std::vector<std::pair<qint64, int>> rows;
    for (int c = 0; c < kTypeCount; ++c) {
        const QStringList& lines = boxes[size_t(c)];
        for (int i = 0; i < lines.size(); ++i) {
            const QString line = lines[i].trimmed();
            if (line.isEmpty())
                continue;
            // Accepted: 1 to 6 ASCII digits after trimming, so " 0123 " becomes 123, while
            // "1234567", "-5" and "12a" are refused; the message names the box, the 1-based line
            // and the line as typed.
            bool ok = line.size() <= 6 && std::all_of(line.begin(), line.end(), [](QChar ch) { return ch >= u'0' && ch <= u'9'; });
            if (!ok)
                throw Error(QStringLiteral("%1, строка %2: \"%3\" не номер счётчика (ожидается одно число от 0 до 999999). "
                                           "Группа не записана.")
                                .arg(balanceLabel(c))
                                .arg(i + 1)
                                .arg(lines[i]));
            rows.emplace_back(line.toLongLong(), c);
        }
    }
    // The old rows go and the new ones come inside one transaction; with no accepted lines at all
    // the group is simply emptied.
    sql.execute({QStringLiteral("BEGIN")});
    try {
        sql.execute({QStringLiteral("DELETE FROM Balance"), QStringLiteral("WHERE number_m = :number_m AND type_m = :type_m")},
                    store::Params().real(QStringLiteral("number_m"), double(number)).real(QStringLiteral("type_m"), double(type)));
        int done = 0;
        for (const auto& [sub, subType] : rows) {
            sql.execute({QStringLiteral("INSERT INTO Balance(number_m,type_m,number_s,type_s,kent) VALUES (:number_m,:type_m,:number_s,:type_s,:kent)")},
                        store::Params()
                            .integer(QStringLiteral("number_m"), number)
                            .integer(QStringLiteral("type_m"), type)
                            .integer(QStringLiteral("number_s"), sub)
                            .integer(QStringLiteral("type_s"), subType)
                            .integer(QStringLiteral("kent"), kent));
            // The callback gets the count so far and the total, e.g. (1,3), (2,3), (3,3) for three
            // lines.
            if (afterInsert)
                afterInsert(++done, int(rows.size()));
        }
        sql.execute({QStringLiteral("COMMIT")});
    } catch (const Error&) {
        // A failing ROLLBACK is swallowed so that the error which stopped the write is the one
        // rethrown.
        try {
            sql.execute({QStringLiteral("ROLLBACK")});
        } catch (const Error&) {
            // A failed COMMIT has already ended the transaction.
        }
        throw;
    }
}

QStringList sharedSubMeterLines(store::LocalSql& sql)
{
    QStringList lines;
    // COUNT(*) counts rows, so a sub-meter named twice shows up here even when both rows are in
    // the same group, which is then listed twice.
    const store::Rows shared = sql.select({QStringLiteral("SELECT COUNT(*),number_s,type_s"), QStringLiteral("FROM Balance"),
                                           QStringLiteral("GROUP BY number_s,type_s")});
    for (int r = 0; r < shared.size(); ++r) {
        if (shared.value(r, 0).toLongLong() <= 1)
            continue;
        const QVariant& t = shared.value(r, 2);
        // One header line per shared sub-meter, followed by one indented line for each group row
        // that names it.
        lines << QStringLiteral("№") + shared.text(r, 1) + QLatin1Char(' ') + typeName(t.isNull() ? -1 : int(t.toDouble()))
                + QStringLiteral(" в балансе для");
        store::Params p;
        p.real(QStringLiteral("number_s"), shared.value(r, 1).toDouble()).real(QStringLiteral("type_s"), t.toDouble());
        if (shared.value(r, 1).isNull())
            p.null(QStringLiteral("number_s"));
        if (t.isNull())
            p.null(QStringLiteral("type_s"));
        const store::Rows groups = sql.select({QStringLiteral("SELECT number_m,type_m"), QStringLiteral("FROM Balance"),
                                               QStringLiteral("WHERE number_s = :number_s"), QStringLiteral("AND type_s = :type_s")},
                                              p);
        for (int g = 0; g < groups.size(); ++g) {
            const QVariant& tm = groups.value(g, 1);
            lines << QStringLiteral("  ") + groups.text(g, 0) + QLatin1Char(' ') + typeName(tm.isNull() ? -1 : int(tm.toDouble()));
        }
    }
    return lines;
}

} // namespace tk::processing
