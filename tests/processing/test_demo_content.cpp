// The demo working directory that tk-table makes: enough of everything for every tab to show
// something, and the routes the demo reader holds.
#include "ProcessingTestSupport.h"

#include "common/Bcd.h"
#include "common/Cp1251.h"
#include "common/Families.h"
#include "processing/BalanceGroups.h"
#include "processing/Filter.h"
#include "processing/Reports.h"
#include "processing/RouteList.h"
#include "processing/RouteTable.h"
#include "store/dbf/LocalSql.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocale>
#include <QProcess>

using namespace tk;
using namespace tk::processing;

namespace {

// The exit code stays at -1 when tk-table does not finish in time, so a caller that compares it
// with 0 fails instead of passing on a run that never ended.
struct ToolRun {
    int exitCode = -1;
    QString out, err;
};

// Runs tk-table with the given arguments and waits up to 60 seconds. The directory comes from
// TK_BIN_DIR when that is set, otherwise from the built-in default. On a timeout the failure is
// recorded without stopping the test, and an empty ToolRun comes back.
ToolRun tkTable(const QStringList& args)
{
    QProcess p;
    p.start(qEnvironmentVariable("TK_BIN_DIR", QStringLiteral(TK_BIN_DIR_DEFAULT)) + QStringLiteral("/tk-table"), args);
    ToolRun r;
    // waitForFinished also returns false when the process cannot start, so a missing binary ends
    // here too, with exit code -1.
    if (!p.waitForFinished(60000)) {
        ADD_FAILURE() << "tk-table did not finish";
        return r;
    }
    // Both streams are read only after the process has ended, and they are decoded as UTF-8.
    r.exitCode = p.exitCode();
    r.out = QString::fromUtf8(p.readAllStandardOutput());
    r.err = QString::fromUtf8(p.readAllStandardError());
    return r;
}

// Returns the "databases" object of the demo reader's JSON file. If the open fails, the
// expectation records it. readAll then gives no bytes, and the parse yields an empty object.
QJsonObject demoReader()
{
    QFile f(QStringLiteral(TK_READERSIM_DEMO));
    EXPECT_TRUE(f.open(QIODevice::ReadOnly));
    return QJsonDocument::fromJson(f.readAll()).object()[QStringLiteral("databases")].toObject();
}

// The databases are keyed by their number written in decimal. A database that is missing gives an
// empty list. Each record is a hex string that is turned back into its raw bytes.
QList<QByteArray> records(const QJsonObject& dbs, int db)
{
    QList<QByteArray> out;
    for (const auto& r : dbs[QString::number(db)].toObject()[QStringLiteral("records")].toArray())
        out << QByteArray::fromHex(r.toString().toLatin1());
    return out;
}

// The first three record bytes each pass through BcdToByte and are weighted 10000, 100 and 1. For
// example, results of 1, 23 and 45 give meter 12345.
int meterNumber(const QByteArray& r)
{
    return BcdToByte(uint8_t(r[0])) * 10000 + BcdToByte(uint8_t(r[1])) * 100 + BcdToByte(uint8_t(r[2]));
}

// Scans kFamilies and returns the route type of the first family whose meter type code matches.
// When no family matches, it returns -1, and the comparison in the test then fails.
int routeTypeOfCode(int code)
{
    for (const FamilyInfo& f : kFamilies)
        if (f.meterTypeCode == code)
            return f.routeType;
    return -1;
}

} // namespace

TEST(DemoContent, RoutesReadingsAndGroupsForEveryTab)
{
    // A folder that is not there yet is made, as a newcomer following the README expects.
    QTemporaryDir parent;
    // Two levels of this path are missing, so tk-table must create the whole chain.
    const QString dir = parent.filePath(QStringLiteral("demo/office"));
    const ToolRun r = tkTable({QStringLiteral("demo"), dir, QStringLiteral("--today"), QStringLiteral("2024-01-20")});
    // The tool's stderr is printed when it fails, so the cause is shown.
    ASSERT_EQ(0, r.exitCode) << r.err.toStdString();

    store::LocalSql sql(dir);
    RouteTable routes(sql);
    // Each route type must hold more than five points, and the total of points must stay between
    // 200 and 600.
    const RouteSummary s = summarizeRoutes(routes.routesWithCounts());
    EXPECT_GE(s.entries.size(), 4u);
    qint64 points = 0;
    for (int c = 0; c < kTypeCount; ++c) {
        EXPECT_GT(s.perType[size_t(c)], 5) << "type " << c;
        points += s.perType[size_t(c)];
    }
    EXPECT_GE(points, 200);
    EXPECT_LE(points, 600);

    // Each reading table must span more than a year and must end within January 2024, on or before
    // the given today. The dates are ISO text. An empty table gives null bounds and invalid dates,
    // and daysTo then returns 0, so the span check fails.
    for (const char* table : {"Telv1", "Telv2", "Vakl4", "VaklDr", "VaklPdr"}) {
        const store::Rows span = sql.select({QStringLiteral("SELECT MIN(date_meas), MAX(date_meas), COUNT(*) FROM ") + table});
        const QDate first = QDate::fromString(span.value(0, 0).toString(), Qt::ISODate);
        const QDate last = QDate::fromString(span.value(0, 1).toString(), Qt::ISODate);
        EXPECT_GT(first.daysTo(last), 365) << table;
        EXPECT_LE(last, QDate(2024, 1, 20)) << table << ": nothing read after today";
        EXPECT_GE(last, QDate(2024, 1, 1)) << table << ": this month is read, so the opening period has results";
    }
    // Any (number, date_meas) pair that occurs twice would come back here. Only Telv2 is checked.
    const store::Rows twice = sql.select({QStringLiteral("SELECT number, date_meas FROM Telv2 GROUP BY number, date_meas HAVING COUNT(*) > 1")});
    EXPECT_TRUE(twice.isEmpty()) << "one reading per meter and day";

    // Each group's caption is added to the failure message, so the group without a description can
    // be named.
    const std::vector<BalanceGroup> groups = loadBalanceGroups(sql);
    EXPECT_GE(groups.size(), 3u);
    for (const BalanceGroup& g : groups)
        EXPECT_FALSE(g.description.isEmpty()) << g.caption.toStdString();

    // A second run refuses and leaves the tables as they are.
    const ToolRun again = tkTable({QStringLiteral("demo"), dir});
    // The second run, without --today, must fail with a message about rows already present. The
    // unchanged count of route entries shows that nothing was added to the tables.
    EXPECT_NE(0, again.exitCode);
    EXPECT_TRUE(again.err.contains(QStringLiteral("holds rows"))) << again.err.toStdString();
    EXPECT_EQ(s.entries.size(), summarizeRoutes(routes.routesWithCounts()).entries.size());
}

TEST(DemoContent, MatchesTheDemoReader)
{
    QTemporaryDir dir;
    ASSERT_EQ(0, tkTable({QStringLiteral("demo"), dir.path()}).exitCode);
    store::LocalSql sql(dir.path());
    RouteTable routes(sql);
    const QJsonObject reader = demoReader();

    // In a record of database 5, byte 0 is the street key and the rest, up to the first NUL, is
    // the name in CP1251. When there is no NUL, indexOf gives -1 and left(-1) keeps the whole
    // name.
    QMap<int, QString> streets;
    for (const QByteArray& r : records(reader, 5))
        streets[uint8_t(r[0])] = fromCp1251(r.mid(1).left(r.mid(1).indexOf('\0')));
    const QStringList tableStreets = routes.streets();
    for (const QString& street : streets)
        EXPECT_TRUE(tableStreets.contains(street)) << street.toStdString();

    // Route 1 of the reader (database 8, 15-byte records) is the route of the same name, point for point.
    const QString name = reader[QStringLiteral("8")].toObject()[QStringLiteral("name")].toString();
    // The rows are compared by index, so the table must list the route's points in the reader's
    // order.
    const std::vector<PointRow> table = routes.pointsOfRoute(name);
    const QList<QByteArray> reader8 = records(reader, 8);
    ASSERT_EQ(size_t(reader8.size()), table.size()) << name.toStdString();
    for (int i = 0; i < reader8.size(); ++i) {
        const QByteArray& r = reader8[i];
        // Bytes 8 to 11 form the low 32 bits, little-endian, and the top two bits of byte 5 become
        // bits 32 and 33. For example, byte 5 = 0x40 with bytes 8 to 11 = 64 00 00 00 gives 100 +
        // 2^32 = 4294967396.
        const qint64 account = qint64(uint8_t(r[8])) | qint64(uint8_t(r[9])) << 8 | qint64(uint8_t(r[10])) << 16
            | qint64(uint8_t(r[11])) << 24 | qint64(uint8_t(r[5]) >> 6) << 32;
        // The low six bits of byte 5 are the high byte of the house number. For example, 0x41 and
        // 0x02 give (1 << 8) | 2 = 258.
        const int house = (uint8_t(r[5]) & 0x3F) << 8 | uint8_t(r[6]);
        const int suffix = uint8_t(r[7]);
        // A suffix of 0 means no suffix. Values 1 to 64 become "/n", as in 258/3. Anything above
        // 64 becomes one CP1251 character.
        const QString houseText = QString::number(house)
            + (suffix == 0 ? QString() : suffix <= 64 ? QStringLiteral("/%1").arg(suffix) : fromCp1251(QByteArray(1, char(suffix))));
        const PointRow& p = table[size_t(i)];
        EXPECT_EQ(account, p.account.toLongLong()) << i;
        EXPECT_EQ(meterNumber(r), p.number.toInt()) << i;
        // A street key that is not in the map gives an empty string, and the comparison then
        // fails.
        EXPECT_EQ(routeTypeOfCode(uint8_t(r[3])), p.type) << i;
        EXPECT_EQ(streets.value(uint8_t(r[4])), p.street) << i;
        EXPECT_EQ(houseText, p.house) << i;
    }

    // Every meter the reader holds readings of is a point of the routes, of its family's type.
    const store::Rows all = routes.allRows();
    for (const FamilyInfo& f : kFamilies) {
        // Families with a negative route type are not route meters, so their readings are not
        // looked for.
        if (f.routeType < 0)
            continue;
        for (const QByteArray& r : records(reader, f.readerDb)) {
            bool found = false;
            for (int row = 0; row < all.size(); ++row)
                found = found
                    || (all.value(row, QStringLiteral("number")).toInt() == meterNumber(r)
                        && all.value(row, QStringLiteral("ctype")).toInt() == f.routeType);
            EXPECT_TRUE(found) << "meter " << meterNumber(r) << " of database " << f.readerDb;
        }
    }
}

TEST(DemoContent, TheChecksFindEveryKindOfFaultInTheOpeningPeriodAndOnlyOnTheFaultyMeters)
{
    // This sets the default locale for the whole process, and it is not restored after this test.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    QTemporaryDir dir;
    const QDate today(2024, 1, 20);
    ASSERT_EQ(0, tkTable({QStringLiteral("demo"), dir.path(), QStringLiteral("--today"), today.toString(Qt::ISODate)}).exitCode);
    store::LocalSql sql(dir.path());
    ReportInputs in;
    // The report covers the opening period that initialPeriod derives from today, the same period
    // the window opens with.
    const Period period = initialPeriod(today);
    in.from = period.from;
    in.to = period.to;
    in.today = today;
    ReportGrid g;
    checksReport(sql, in, g);

    // Column 3 the street, 4 the house, 6 the check.
    QMap<QString, QStringList> byCheck;
    // The findings are grouped by check name, and each address is built as street, space, house.
    for (const QStringList& row : g.rows)
        byCheck[row[6]] << row[3] + QLatin1Char(' ') + row[4];
    const QStringList kinds = {"Переход через ноль", "Показание уменьшилось", "Нет потребления", "Скачок потребления", "Нет показаний",
                               "Неверная дата", "Статус счётчика"};
    // The size check and the loop together require exactly these seven checks and no other.
    EXPECT_EQ(QStringList(kinds).size(), byCheck.size());
    for (const QString& kind : kinds)
        EXPECT_TRUE(byCheck.contains(kind)) << kind.toStdString();
    // The sound meters raise nothing: the findings are those of the route of faulty meters, and
    // the two points not read yet.
    for (auto it = byCheck.cbegin(); it != byCheck.cend(); ++it)
        for (const QString& address : it.value())
            EXPECT_TRUE(address.startsWith(QStringLiteral("ОКТЯБРЬСКАЯ ")) || address.startsWith(QStringLiteral("КИРОВА "))
                        || (it.key() == QStringLiteral("Нет показаний") && address == QStringLiteral("ЛЕСНАЯ 40")))
                << it.key().toStdString() << ": " << address.toStdString();
    // The street prefixes in the loop above include the trailing space, so a longer street name
    // does not match. ЛЕСНАЯ 40 is allowed only under "Нет показаний", and there exactly twice,
    // once for each of the two points not read yet.
    EXPECT_EQ(byCheck[QStringLiteral("Нет показаний")].count(QStringLiteral("ЛЕСНАЯ 40")), 2);

    // Over the whole history too, the sound meters raise nothing.
    in.from = QDate(2000, 1, 1);
    // With the start moved back to 2000, the whole history is checked. Here street and house are
    // compared as separate columns rather than by prefix.
    checksReport(sql, in, g);
    for (const QStringList& row : g.rows)
        EXPECT_TRUE(row[3] == QStringLiteral("ОКТЯБРЬСКАЯ") || row[3] == QStringLiteral("КИРОВА")
                    || (row[3] == QStringLiteral("ЛЕСНАЯ") && row[4] == QStringLiteral("40")))
            << row.join(QLatin1Char(' ')).toStdString();
}
