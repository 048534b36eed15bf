// Local SQL over a directory of tables: the statements the two programs issue, verbatim,
// on the fixtures; writes that keep their meaning; errors that leave the files whole.
#include "store/dbf/DbfFile.h"
#include "common/Error.h"
#include "store/dbf/LocalSql.h"
#include "store/dbf/Restructure.h"
#include "ProcessLocale.h"
#include "StoreTestUtil.h"

#include <QJsonDocument>
#include <QLocale>
#include <QProcess>
#include <functional>
#include <map>
#include <set>

using namespace tk::store;
using tk::dbf::DbfFile;
using tk::dbf::Value;
using tk::test::fixturePath;

namespace {

// The live rows of a table as the codec decodes them: an oracle independent of SQL.
using Row = std::map<std::string, Value>;
// Reads a table straight through the codec, not through LocalSql, so tests can compute expected
// answers independently. It walks every record by index, skips those marked deleted and decodes
// each schema field into a map keyed by the field's upper-case name; the table name and record
// index go along with each decode.
std::vector<Row> liveRows(const QString& path)
{
    // Opened with the flag false, unlike the tests that pass true to append records through
    // DbfFile.
    DbfFile f;
    f.open(path, false);
    std::vector<Row> out;
    for (std::uint32_t r = 0; r < f.recordCount(); ++r) {
        // record(r) gives the raw bytes of record r; its first byte carries the deletion mark
        // tested next.
        const char* raw = f.record(r);
        if (DbfFile::isDeleted(raw))
            continue;
        Row row;
        for (const auto& fld : f.schema().fields)
            tk::dbf::decodeField(fld, f.schema().codePage, raw, row[fld.name], {f.name(), long(r)});
        out.push_back(std::move(row));
    }
    return out;
}

// A numeric Value holds either an integer in i or a real in d, depending on how the column
// decoded. Bringing both to double lets the oracle compare CTYPE 4 with 4.0 without caring which
// form it took.
double num(const Value& v) { return v.kind == Value::Kind::Integer ? double(v.i) : v.d; }

// Copies a fixture folder into a fresh temporary directory so writing tests never change the
// shared fixtures. The member dir is constructed before the constructor body runs, so dir.path()
// is already valid when the copy starts.
class ScratchDir {
public:
    explicit ScratchDir(const QString& folder) { tk::test::copyFixtures(folder, dir.path()); }
    QString path() const { return dir.path(); }
    QString file(const QString& n) const { return dir.filePath(n); }
    QTemporaryDir dir;
};

} // namespace

// Table names resolve against file stems whatever the case of either, while tablePath reports the
// file under its spelling on disk.
TEST(LocalSql, TablesAreNamedByFileStemWithoutRegardToCase)
{
    LocalSql sql(fixturePath() + "/small");
    EXPECT_EQ(sql.select({"SELECT COUNT(*) FROM telv1"}).value(0, 0).toLongLong(), 36);
    EXPECT_EQ(sql.select({"SELECT COUNT(*) FROM TELV2"}).value(0, 0).toLongLong(), 60);
    EXPECT_EQ(sql.select({"SELECT COUNT(*) FROM Route"}).value(0, 0).toLongLong(), 26);
    EXPECT_EQ(sql.select({"SELECT COUNT(*) FROM vaklpdr"}).value(0, 0).toLongLong(), 18);
    // Asked for as TELV1, the path comes back as Telv1.DBF, the name the file has in the fixture
    // folder.
    EXPECT_EQ(sql.tablePath("TELV1"), QDir(fixturePath() + "/small").absoluteFilePath("Telv1.DBF"));
    // If select returns instead of throwing, ADD_FAILURE marks the test failed; the catch checks
    // the wording.
    try {
        sql.select({"SELECT * FROM Missing"});
        ADD_FAILURE();
    } catch (const tk::Error& e) {
        // The message names the table in lower case, not as the statement spelled it.
        EXPECT_TRUE(e.message().contains("There is no table missing")) << e.message().toStdString();
    }
}

// The odd/deleted fixtures hold records flagged deleted, some of them twins of live rows.
TEST(LocalSql, DeletedRecordsAreInvisibleToEveryStatement)
{
    LocalSql sql(fixturePath() + "/odd/deleted");
    EXPECT_EQ(sql.select({"SELECT COUNT(*) FROM Telv2"}).value(0, 0).toLongLong(), 28);
    EXPECT_EQ(sql.select({"SELECT COUNT(*) FROM Balance"}).value(0, 0).toLongLong(), 13);
    // Aggregates over a column and GROUP BY see only live rows.
    const Rows g = sql.select({"SELECT COUNT(*),number_s,type_s", "FROM Balance", "GROUP BY number_s,type_s"});
    // Summing the group counts must give the 13 live rows; a deleted record counted by GROUP BY
    // would raise the total.
    long total = 0;
    for (int r = 0; r < g.size(); ++r)
        total += g.value(r, 0).toLongLong();
    EXPECT_EQ(total, 13);
    // Number 462133 occurs only in deleted record 0, so any row returned would come from a deleted
    // record.
    EXPECT_EQ(sql.select({"SELECT * FROM Balance WHERE number_s = 462133"}).size(), 0) << "only in deleted record 0";
    // A deleted twin shares number and date with a live row: the look-up finds one row.
    for (const Row& row : liveRows(fixturePath() + "/odd/deleted/Telv2.dbf")) {
        // For each live row, look up by number and date. A deleted twin with the same key would
        // make two rows. TIME_MEAS must then match the live row, not the twin. The date arrives
        // from the codec as ISO text and is parsed back to a QDate for binding.
        const Rows r = sql.select({"SELECT * FROM telv2", "WHERE number = :number", "AND date_meas = :date_meas"},
                                  Params().real("number", num(row.at("NUMBER")))
                                      .date("date_meas", QDate::fromString(QString::fromStdString(row.at("DATE_MEAS").text), Qt::ISODate)));
        ASSERT_EQ(r.size(), 1);
        EXPECT_EQ(r.value(0, "TIME_MEAS").toString().toStdString(), row.at("TIME_MEAS").text);
    }
}

TEST(LocalSql, ColumnTypesAndValuesSurfaceAsDocumented)
{
    LocalSql sql(fixturePath() + "/small");
    const Rows r = sql.select({"SELECT * FROM telv2", "WHERE number = :number", "AND date_meas = :date_meas"},
                              Params().real("number", 999999).date("date_meas", QDate(2024, 4, 30)));
    ASSERT_EQ(r.size(), 1);
    // SELECT * keeps the field order of the file, so PERS comes first.
    EXPECT_EQ(r.columns.first(), "PERS");
    // A ten-digit account does not fit in 32 bits and must come back whole as a 64-bit integer.
    EXPECT_EQ(r.value(0, "PERS").toLongLong(), 9999999999LL);
    EXPECT_EQ(r.value(0, "STREET").toString(), "Д'АРКА");
    EXPECT_EQ(r.value(0, "DATE_MEAS").toDate(), QDate(2024, 4, 30));
    EXPECT_EQ(r.value(0, "MEAS_1").toLongLong(), 16777215);
    EXPECT_EQ(r.value(0, "WORK_TIME").toLongLong(), 8388607);
    const Rows t1 = sql.select({"SELECT meas_1, status FROM Telv1 WHERE number = 1 ORDER BY date_meas"});
    ASSERT_GT(t1.size(), 0);
    // In Telv1 meas_1 surfaces as a double, and status in that row is NULL.
    EXPECT_EQ(t1.value(0, 0).typeId(), QMetaType::Double);
    EXPECT_TRUE(t1.value(0, 1).isNull());
    // Rows::text formats with the default QLocale: under Russian a decimal comma and dd.MM.yyyy
    // dates, NULL as an empty string. These are EXPECTs, not ASSERTs, so the reset to the C locale
    // below is always reached and later tests see the C locale.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_TRUE(t1.text(0, 0).contains(',')) << t1.text(0, 0).toStdString();
    EXPECT_EQ(t1.text(0, 1), "");
    EXPECT_EQ(r.text(0, "DATE_MEAS"), "30.04.2024");
    QLocale::setDefault(QLocale::c());
    // Inside SQL a date is ISO text.
    EXPECT_EQ(sql.select({"SELECT MIN(date_meas) FROM Telv2"}).value(0, 0).toString(), "2022-11-20");
}

// ORDER BY follows the Russian alphabet without regard to case, with Ё after Д and before З.
// Lower-case ул.Мира still sorts after ПЕР. Equality, by contrast, is exact.
TEST(LocalSql, TextOrdersByTheRussianAlphabetAndComparesExactly)
{
    LocalSql sql(fixturePath() + "/small");
    const Rows r = sql.select({"SELECT DISTINCT street FROM Route", "ORDER BY street"});
    QStringList streets;
    for (int i = 0; i < r.size(); ++i)
        streets << r.value(i, 0).toString();
    // Blank streets are dropped so the expected list does not depend on where '' sorts.
    streets.removeAll("");
    EXPECT_EQ(streets, QStringList({"Д'АРКА", "ЁЛОЧНАЯ", "Зелёная", "КВАРТАЛ №5", "ЛЕНИНА", "ПЕР.ШКОЛЬНЫЙ", "ул.Мира"}));
    // Each equality probe differs from the stored Зелёная by one thing, Ё versus Е or letter case,
    // and must find nothing; the exact spelling below must find rows.
    EXPECT_EQ(sql.select({"SELECT * FROM Route WHERE street = 'Зеленая'"}).size(), 0) << "Ё is not Е in equality";
    EXPECT_EQ(sql.select({"SELECT * FROM Route WHERE street = 'ЗЕЛЁНАЯ'"}).size(), 0) << "equality keeps case";
    EXPECT_GT(sql.select({"SELECT * FROM Route WHERE street = 'Зелёная'"}).size(), 0);
}

namespace {

// One statement of the processing program. The label goes to SCOPED_TRACE, the lines are the
// statement's pieces as issued, params are bound by name, and check receives the rows and the
// fixture directory.
struct Query {
    const char* what;
    QStringList lines;
    Params params;
    std::function<void(const Rows&, const QString& dir)> check;
};

// Picks one of five table names by index; the description query uses 2, giving Vakl4.
// QStringList::at asserts on an index outside 0..4.
QString typeTable(int c) { return QStringList{"Telv1", "Telv2", "Vakl4", "VaklDr", "VaklPdr"}.at(c); }

} // namespace

// Every statement of the processing program, as it issues it, on the small directory.
TEST(LocalSql, ProcessingStatementsRunVerbatimWithTheirDocumentedResults)
{
    // The oracles below are read once from the same absolute directory the connection opens.
    const QString dir = QDir(fixturePath() + "/small").absolutePath();
    const auto route = liveRows(dir + "/Route.dbf");
    const auto balance = liveRows(dir + "/Balance.dbf");
    const auto telv2 = liveRows(dir + "/Telv2.dbf");
    std::vector<Query> qs = {
        {"routes with counts", {"SELECT COUNT(*),route,ctype FROM Route", "GROUP BY route,ctype", "ORDER BY route,ctype"}, {},
         [&](const Rows& r, const QString&) {
             // Expected count per (route, ctype) pair, taken from the oracle rows.
             std::map<std::pair<std::string, long>, long> want;
             for (const Row& p : route)
                 ++want[{p.at("ROUTE").text, long(num(p.at("CTYPE")))}];
             // One result row per distinct pair.
             ASSERT_EQ(r.size(), int(want.size()));
             long total = 0;
             for (int i = 0; i < r.size(); ++i) {
                 total += r.value(i, 0).toLongLong();
                 // want[] inserts a zero for a pair the oracle never saw, so an unexpected group
                 // fails the comparison rather than throwing.
                 EXPECT_EQ(r.value(i, 0).toLongLong(),
                           (want[{r.value(i, 1).toString().toStdString(), long(r.value(i, 2).toLongLong())}]));
             }
             // 26 is the number of live rows in the small Route table.
             EXPECT_EQ(total, 26);
             std::set<QString> names;
             for (int i = 0; i < r.size(); ++i)
                 names.insert(r.value(i, 1).toString());
             // Seven distinct route names, among them ones with a hyphenated digit and a № sign.
             EXPECT_EQ(names.size(), 7u);
             EXPECT_TRUE(names.count("Северный район-3") && names.count("участок №2"));
         }},
        {"points of a route", {"SELECT * FROM Route", "WHERE route = :route"}, Params().text("route", "Д'АРКА-Центр"),
         [&](const Rows& r, const QString&) {
             // The statement has no ORDER BY, so the rows must come back in the order they sit in
             // the file.
             std::vector<long long> want;
             for (const Row& p : route)
                 if (p.at("ROUTE").text == "Д'АРКА-Центр")
                     want.push_back(p.at("NUMBER").i);
             ASSERT_EQ(r.size(), int(want.size()));
             ASSERT_GT(r.size(), 0);
             for (int i = 0; i < r.size(); ++i)
                 EXPECT_EQ(r.value(i, "NUMBER").toLongLong(), want[std::size_t(i)]) << "table order";
         }},
        {"houses of a street", {"SELECT house FROM Route", "WHERE street = :street", "ORDER BY house"}, Params().text("street", "Д'АРКА"),
         [&](const Rows& r, const QString&) {
             // Adding the bool result counts rows with that street as 0 or 1 each.
             long n = 0;
             for (const Row& p : route)
                 n += p.at("STREET").text == "Д'АРКА";
             EXPECT_EQ(r.size(), n);
             // More than one house on the street, so ORDER BY house has something to order.
             EXPECT_GT(n, 1);
         }},
        {"account check, 10 digits as a float", {"SELECT COUNT(*) FROM Route", "WHERE pers = :pers"}, Params().real("pers", 9999999999.0),
         [&](const Rows& r, const QString&) {
             // The parameter is bound as the real 9999999999.0, while the oracle counts only PERS
             // values decoded as that integer. The SQL count must equal them.
             long n = 0;
             for (const Row& p : route)
                 n += p.at("PERS").kind == Value::Kind::Integer && p.at("PERS").i == 9999999999LL;
             EXPECT_GE(n, 1);
             EXPECT_EQ(r.value(0, 0).toLongLong(), n);
         }},
        {"group list", {"SELECT DISTINCT number_m,type_m ,kent", "FROM Balance", "ORDER BY number_m,type_m"}, {},
         [&](const Rows& r, const QString&) {
             // Three distinct groups of main meters, checked value by value in ascending number_m.
             ASSERT_EQ(r.size(), 3);
             EXPECT_EQ(r.value(0, 0).toLongLong(), 284554);
             EXPECT_EQ(r.value(0, 2).toLongLong(), 1);
             EXPECT_EQ(r.value(1, 0).toLongLong(), 604922);
             EXPECT_EQ(r.value(1, 1).toLongLong(), 2);
             EXPECT_EQ(r.value(1, 2).toLongLong(), 20);
             EXPECT_EQ(r.value(2, 0).toLongLong(), 609440);
             EXPECT_EQ(r.value(2, 2).toLongLong(), 40);
         }},
        {"description", {"SELECT * FROM " + typeTable(2) + " WHERE number = " + QString::number(604922)}, {},
         [&](const Rows& r, const QString&) {
             // Built by concatenation with the number inline, as the program issues it; the street
             // and house joined by a space must read Зелёная 5.
             ASSERT_GT(r.size(), 0);
             EXPECT_EQ(r.value(0, "STREET").toString() + " " + r.value(0, "HOUSE").toString(), "Зелёная 5");
         }},
        {"group rows", {"SELECT number_s,type_s,kent ", "FROM Balance", " WHERE number_m = :number_m AND type_m = :type_m", "ORDER BY number_s"},
         Params().real("number_m", 604922).real("type_m", 2),
         [&](const Rows& r, const QString&) {
             // The pieces carry stray leading and trailing spaces. Group 604922/2 has nine
             // sub-meter rows, ordered by number_s.
             ASSERT_EQ(r.size(), 9);
             for (int i = 1; i < r.size(); ++i)
                 EXPECT_LE(r.value(i - 1, 0).toLongLong(), r.value(i, 0).toLongLong());
             // 123456 appears twice in the group, once as type 0 and once as type 1.
             int both = 0;
             for (int i = 0; i < r.size(); ++i)
                 both += r.value(i, 0).toLongLong() == 123456;
             EXPECT_EQ(both, 2) << "123456 as type 0 and type 1";
         }},
        {"shared sub-meters", {"SELECT COUNT(*),number_s,type_s", "FROM Balance", "GROUP BY number_s,type_s"}, {},
         [&](const Rows& r, const QString&) {
             // GROUP BY gives at most one row for 123456 with type 0, so the assignment inside the
             // loop settles the answer.
             bool shared = false;
             for (int i = 0; i < r.size(); ++i)
                 if (r.value(i, 1).toLongLong() == 123456 && r.value(i, 2).toLongLong() == 0)
                     shared = r.value(i, 0).toLongLong() == 2;
             EXPECT_TRUE(shared) << "123456/0 is in groups 1 and 2";
         }},
        {"groups of a sub-meter", {"SELECT number_m,type_m", "FROM Balance", "WHERE number_s = :number_s", "AND type_s = :type_s"},
         Params().real("number_s", 123456).real("type_s", 0),
         [&](const Rows& r, const QString&) {
             // Sub-meter 123456/0 belongs to two groups, whose main numbers are compared as a set
             // because the statement has no ORDER BY.
             ASSERT_EQ(r.size(), 2);
             std::set<long long> mains = {r.value(0, 0).toLongLong(), r.value(1, 0).toLongLong()};
             EXPECT_EQ(mains, (std::set<long long>{604922, 284554}));
         }},
        {"out of balance", {"SELECT number FROM Route", "WHERE ctype = :type", "AND NOT (number IN (SELECT number_s FROM Balance ",
                            "   WHERE type_s = :type))", "AND NOT (number IN (SELECT number_m FROM Balance ", "   WHERE type_m= :type))", "",
                            "ORDER BY number"},
         Params().real("type", 4),
         [&](const Rows& r, const QString&) {
             // Oracle: Route rows of type 4 whose number appears neither as a type-4 sub-meter nor
             // as a type-4 main meter in Balance. Sorted to match ORDER BY. The statement includes
             // an empty piece, which must not disturb it.
             std::vector<long long> want;
             for (const Row& p : route) {
                 if (num(p.at("CTYPE")) != 4)
                     continue;
                 const long long n = p.at("NUMBER").i;
                 bool in = false;
                 for (const Row& b : balance)
                     in = in || (num(b.at("TYPE_S")) == 4 && b.at("NUMBER_S").i == n) || (num(b.at("TYPE_M")) == 4 && b.at("NUMBER_M").i == n);
                 if (!in)
                     want.push_back(n);
             }
             std::sort(want.begin(), want.end());
             ASSERT_EQ(r.size(), int(want.size()));
             for (int i = 0; i < r.size(); ++i)
                 EXPECT_EQ(r.value(i, 0).toLongLong(), want[std::size_t(i)]);
             // 609440 heads a type-4 group, so NOT IN must have removed it.
             for (int i = 0; i < r.size(); ++i)
                 EXPECT_NE(r.value(i, 0).toLongLong(), 609440) << "a main meter";
         }},
        {"value at a date", {"SELECT * FROM Telv2 WHERE number = 999999 AND date_meas = (SELECT MIN(date_meas) FROM Telv2 WHERE number = 999999 AND date_meas >= :date_meas)"},
         Params().date("date_meas", QDate(2024, 4, 1)),
         [&](const Rows& r, const QString&) {
             // The earliest reading of 999999 on or after 2024-04-01 is the one of 2024-04-30.
             ASSERT_EQ(r.size(), 1);
             EXPECT_EQ(r.value(0, "DATE_MEAS").toDate(), QDate(2024, 4, 30));
             EXPECT_EQ(r.value(0, "MEAS_1").toLongLong(), 16777215);
         }},
        {"result rows of a group", {"SELECT * FROM Balance WHERE number_m = 609440 AND type_m = 4"}, {},
         [&](const Rows& r, const QString&) {
             // Oracle: Balance rows whose main number is 609440.
             long n = 0;
             for (const Row& b : balance)
                 n += b.at("NUMBER_M").i == 609440;
             EXPECT_EQ(r.size(), n);
             EXPECT_GT(n, 0);
         }},
        {"readings query, Telv1 with empty columns",
         {"SELECT pers,street,house,number,date_meas,time_meas,status,meas_1,'','','','','','','','','' FROM Telv1",
          " WHERE date_meas >= :date_0", " AND date_meas <= :date_1", " AND street = 'Д''АРКА'", " AND house = '12А'", " ORDER BY street,house,date_meas"},
         Params().date("date_0", QDate(2024, 2, 29)).date("date_1", QDate(2024, 2, 29)),
         [&](const Rows& r, const QString&) {
             ASSERT_GE(r.size(), 1);
             EXPECT_EQ(r.columns.size(), 17);
             // Column 3 is number and column 4 is date_meas in the select list.
             EXPECT_EQ(r.value(0, 3).toLongLong(), 1);
             EXPECT_EQ(r.value(0, 16).toString(), "");
             EXPECT_EQ(r.value(0, 4).toDate(), QDate(2024, 2, 29));
         }},
        {"readings query, bounds inclusive",
         {"SELECT pers,street,house,number,date_meas,time_meas,status,meas_1,meas_2,meas_3,meas_1_1,meas_2_1,meas_3_1,check_sum,work_time,correct,delta FROM Telv2",
          " WHERE date_meas >= :date_0", " AND date_meas <= :date_1", " ORDER BY street,house,date_meas"},
         Params().date("date_0", QDate(2023, 11, 18)).date("date_1", QDate(2024, 2, 29)),
         [&](const Rows& r, const QString&) {
             // ISO dates compare as text in date order. The count must match the oracle, and
             // readings on both bound days must appear because both bounds are inclusive.
             long n = 0;
             for (const Row& t : telv2)
                 n += t.at("DATE_MEAS").text >= "2023-11-18" && t.at("DATE_MEAS").text <= "2024-02-29";
             EXPECT_EQ(r.size(), n);
             bool first = false, last = false;
             for (int i = 0; i < r.size(); ++i) {
                 first = first || r.value(i, 4).toDate() == QDate(2023, 11, 18);
                 last = last || r.value(i, 4).toDate() == QDate(2024, 2, 29);
             }
             EXPECT_TRUE(first && last);
         }},
        {"meter list of the calculation",
         {"SELECT MIN(date_meas),number,street,house FROM Telv2 WHERE date_meas >= :date_0", " GROUP BY number,street,house ", " ORDER BY street,house,number"},
         Params().date("date_0", QDate(2000, 1, 1)),
         [&](const Rows& r, const QString&) {
             // A lower bound of 2000-01-01 admits every reading, so there is one row per distinct
             // (number, street, house).
             std::set<std::tuple<long long, std::string, std::string>> want;
             for (const Row& t : telv2)
                 want.insert({t.at("NUMBER").i, t.at("STREET").text, t.at("HOUSE").text});
             EXPECT_EQ(r.size(), int(want.size()));
         }},
        {"end reading with an empty street",
         {"SELECT * FROM Telv2 WHERE date_meas = (SELECT MIN(date_meas) FROM Telv2 WHERE number = 765763 AND date_meas >= :date_0) AND number = 765763 AND street = '' AND house = '3/1'"},
         Params().date("date_0", QDate(2024, 4, 30)),
         [&](const Rows& r, const QString&) {
             // Needs both the MIN subquery and street = '' to match the same single reading.
             ASSERT_EQ(r.size(), 1) << "an empty text field is '' (not NULL), so street = '' finds it";
             EXPECT_EQ(r.value(0, "MEAS_1").toLongLong(), 5134);
         }},
        {"yearly report", {"SELECT * FROM Telv2 WHERE date_meas >= :date_0", " AND street = 'Д''АРКА'", " ORDER BY number,date_meas"},
         Params().date("date_0", QDate(2024, 1, 1)),
         [&](const Rows& r, const QString&) {
             // Oracle: readings dated 2024-01-01 or later on Д'АРКА.
             long n = 0;
             for (const Row& t : telv2)
                 n += t.at("DATE_MEAS").text >= "2024-01-01" && t.at("STREET").text == "Д'АРКА";
             EXPECT_EQ(r.size(), n);
             EXPECT_GT(n, 0);
             for (int i = 1; i < r.size(); ++i)
                 EXPECT_LE(r.value(i - 1, "DATE_MEAS").toDate(), r.value(i, "DATE_MEAS").toDate());
         }},
    };
    // A single connection runs every statement in turn. SCOPED_TRACE tags any failure with the
    // statement's label.
    LocalSql sql(dir);
    for (const Query& q : qs) {
        SCOPED_TRACE(q.what);
        q.check(sql.select(q.lines, q.params), dir);
    }
}

TEST(LocalSql, StoreWriteStatementsInsertReplaceAndErase)
{
    // Writes go to a scratch copy of the small fixtures.
    ScratchDir d("small");
    LocalSql sql(d.path());
    const QStringList select = {"SELECT * FROM telv2", "WHERE number = :number", "AND date_meas = :date_meas"};
    const QStringList insert = {"INSERT INTO telv2(pers,street,house,number,date_meas,time_meas,status,",
                                "  meas_1,meas_2,meas_3,meas_1_1,meas_2_1,meas_3_1,check_sum,", "  work_time,correct,delta)",
                                "VALUES(:pers,:street,:house,:number,:date_meas,:time_meas,:status,",
                                "  :meas_1,:meas_2,:meas_3,:meas_1_1,:meas_2_1,:meas_3_1,:check_sum,", "  :work_time,:correct,:delta)"};
    const QStringList update = {"UPDATE telv2 SET time_meas = :time_meas,status = :status,meas_1 =",
                                "  :meas_1,meas_2 = :meas_2,meas_3 = :meas_3,meas_1_1 = :meas_1_1,",
                                "  meas_2_1 = :meas_2_1,meas_3_1 = :meas_3_1,check_sum = :check_sum,",
                                "  work_time = :work_time,correct = :correct,delta = :delta,pers = :pers,", "  street = :street,house = :house",
                                "WHERE number = :number", "AND date_meas = :date_meas"};
    // Builds the full parameter set for meter 424243 on 2025-01-15. A negative pers binds NULL
    // instead. Values such as delta -128 and work_time 74045 must come back unchanged.
    auto reading = [](double pers, const QString& street, const QString& time, double meas1) {
        Params p;
        if (pers < 0)
            p.null("pers");
        else
            p.real("pers", pers);
        p.text("street", street).text("house", "12/3").real("number", 424243).date("date_meas", QDate(2025, 1, 15))
            .text("time_meas", time).real("status", 0).real("meas_1", meas1).real("meas_2", 2).real("meas_3", 3)
            .real("meas_1_1", 1).real("meas_2_1", 2).real("meas_3_1", 3).real("check_sum", 255)
            .real("work_time", 74045).real("correct", 0).real("delta", -128);
        return p;
    };
    const Params key = Params().real("number", 424243).date("date_meas", QDate(2025, 1, 15));
    // The key is absent before the insert, so the later single-row results come from this test's
    // writes.
    EXPECT_EQ(sql.select(select, key).size(), 0);
    // execute returns the number of rows affected.
    EXPECT_EQ(sql.execute(insert, reading(-1, "ЁЛОЧНАЯ", "09:00", 100)), 1);
    Rows r = sql.select(select, key);
    ASSERT_EQ(r.size(), 1);
    EXPECT_TRUE(r.value(0, "PERS").isNull());
    EXPECT_EQ(r.value(0, "WORK_TIME").toLongLong(), 74045);
    EXPECT_EQ(r.value(0, "DELTA").toLongLong(), -128);
    // The update is keyed on number and date, so it changes exactly the inserted row, including a
    // NULL pers replaced by a value.
    EXPECT_EQ(sql.execute(update, reading(1234567890, "Зелёная", "10:30", 150)), 1);
    r = sql.select(select, key);
    ASSERT_EQ(r.size(), 1);
    EXPECT_EQ(r.value(0, "PERS").toLongLong(), 1234567890);
    EXPECT_EQ(r.value(0, "STREET").toString(), "Зелёная");
    EXPECT_EQ(r.value(0, "TIME_MEAS").toString(), "10:30");
    EXPECT_EQ(r.value(0, "MEAS_1").toLongLong(), 150);
    // 60 fixture rows plus the inserted one; the update added no row.
    EXPECT_EQ(liveRows(d.file("Telv2.dbf")).size(), 61u);
    // Erase up to a date: every reading on or before it goes, the rest stays.
    long keep = 0;
    // Counted after the insert, so the new 2025 reading is among the rows kept.
    for (const Row& t : liveRows(d.file("Telv2.dbf")))
        keep += t.at("DATE_MEAS").text > "2023-12-31";
    const int gone = sql.execute({"DELETE FROM telv2", "WHERE date_meas <= :date_meas"}, Params().date("date_meas", QDate(2023, 12, 31)));
    // The returned count is every reading dated 2023-12-31 or earlier.
    EXPECT_EQ(gone, 61 - keep);
    const auto after = liveRows(d.file("Telv2.dbf"));
    EXPECT_EQ(long(after.size()), keep);
    for (const Row& t : after)
        EXPECT_GT(t.at("DATE_MEAS").text, "2023-12-31");
    // The route table: add, edit, rename, delete by account.
    const QStringList add = {"INSERT INTO Route(pers,street,house,number,ctype,subscriber,route)",
                             "VALUES(:pers,:street,:house,:number,:ctype,:subscriber,:route)"};
    // Account 4294967296 is 2^32, beyond 32 bits. The subscriber carries quotes and a № sign that
    // must survive the round trip.
    Params p = Params().real("pers", 4294967296.0).text("street", "ПЕР.ШКОЛЬНЫЙ").text("house", "1234/5").real("number", 999999)
                   .real("ctype", 4).text("subscriber", "ООО \"Ромашка и партнёры\" №1234").text("route", "Новый");
    EXPECT_EQ(sql.execute(add, p), 1);
    // Renaming a route touches the one row just added.
    EXPECT_EQ(sql.execute({"UPDATE Route SET route = :new", "WHERE route = :old"}, Params().text("new", "Новый-2").text("old", "Новый")), 1);
    EXPECT_EQ(sql.select({"SELECT * FROM Route", "WHERE route = :route"}, Params().text("route", "Новый-2")).value(0, "SUBSCRIBER").toString(),
              "ООО \"Ромашка и партнёры\" №1234");
    EXPECT_EQ(sql.execute({"DELETE FROM Route", "WHERE pers = :pers"}, Params().real("pers", 4294967296.0)), 1);
    // Deleting by account brings Route back to its 26 fixture rows.
    EXPECT_EQ(sql.select({"SELECT COUNT(*) FROM Route"}).value(0, 0).toLongLong(), 26);
    // Balance rows written from literals.
    EXPECT_EQ(sql.execute({"INSERT INTO Balance(number_m,type_m,number_s,type_s,kent) VALUES (777,1,778,0,20)"}), 1);
    // A row written from literals is found again by bound reals and deleted.
    EXPECT_EQ(sql.execute({"DELETE FROM Balance", "WHERE number_m = :number_m AND type_m = :type_m"}, Params().real("number_m", 777).real("type_m", 1)), 1);
}

TEST(LocalSql, WrittenNumbersReadTheSameInAnotherReaderUnderADecimalCommaDesktop)
{
    // Runs once per decimal-comma locale, each in a fresh scratch copy of the empty tables.
    for (const char* name : tk::test::kDecimalCommaLocales) {
        SCOPED_TRACE(name);
        // ProcessLocale switches the process locale to name for the lifetime of desktop; ok()
        // reports whether the switch worked.
        const tk::test::ProcessLocale desktop(name);
        ASSERT_TRUE(desktop.ok());
        ScratchDir d("odd/empty");
        {
            // The connection lives only in this block and is destroyed before the file is read
            // back by anyone else.
            LocalSql sql(d.path());
            ASSERT_EQ(1, sql.execute({"INSERT INTO Telv1(pers,street,house,number,date_meas,time_meas,meas_1)",
                                      "VALUES(:pers,:street,:house,:number,:date,:time,:meas)"},
                                     Params().real("pers", 123).text("street", "ЛЕНИНА").text("house", "12А")
                                         .real("number", 42).date("date", QDate(2024, 3, 5)).text("time", "12:30")
                                         .real("meas", 12345.678)));
        }
        // The raw bytes must hold 12345.678 written with a point and padded with leading spaces,
        // whatever the process locale.
        EXPECT_TRUE(tk::test::readAll(d.file("Telv1.DBF")).contains("   12345.678")) << "a point in the file";
        QProcess dbfread;
        // A separate Python reader, given by TK_PYTHON3 and TK_READ_DBF, decodes the file and
        // prints its rows as JSON. It gets 60 seconds and must exit with code 0, else its stderr
        // is shown.
        dbfread.start(QStringLiteral(TK_PYTHON3), {QStringLiteral(TK_READ_DBF), d.file("Telv1.DBF")});
        ASSERT_TRUE(dbfread.waitForFinished(60000));
        ASSERT_EQ(0, dbfread.exitCode()) << dbfread.readAllStandardError().toStdString();
        // status was never bound and reads as null; every bound column reads back exactly.
        EXPECT_EQ(QJsonDocument::fromJson(R"([{"PERS": 123, "STREET": "ЛЕНИНА", "HOUSE": "12А", "NUMBER": 42,
            "DATE_MEAS": "2024-03-05", "TIME_MEAS": "12:30", "STATUS": null, "MEAS_1": 12345.678}])"),
                  QJsonDocument::fromJson(dbfread.readAllStandardOutput()));
    }
}

// Every failing write must throw and leave Route.dbf byte for byte as before, apart from the first
// 32 bytes.
TEST(LocalSql, FailedStatementLeavesTheFileAsItWas)
{
    ScratchDir d("small");
    const QByteArray before = tk::test::readAll(d.file("Route.dbf"));
    LocalSql sql(d.path());
    // A statement, its parameters and a fragment the error message must contain.
    struct Case { QStringList lines; Params params; const char* message; };
    // 12345678901 has eleven digits against width 10, and Улица Длинная has 13 characters against
    // 12. The last three fail only on some row after others have already been changed.
    const std::vector<Case> cases = {
        {{"INSERT INTO Route(pers,street,route) VALUES(:pers,:street,'r')"}, Params().real("pers", 12345678901.0).text("street", "x"),
         "Route.dbf, column PERS (width 10): 12345678901 does not fit"},
        {{"INSERT INTO Route(street) VALUES(:street)"}, Params().text("street", "Улица Длинная"),
         "Route.dbf, column STREET (12 characters): \"Улица Длинная\" is too long"},
        // The first rows fit, a later one does not: the rows already written are put back.
        {{"UPDATE Route SET house = house || 'abc'"}, {}, "Route.dbf, column HOUSE (6 characters)"},
        {{"UPDATE Route SET number = number * 10"}, {}, "Route.dbf, column NUMBER (width 6)"},
        {{"INSERT INTO Route(number) SELECT number * 100 FROM Route"}, {}, "Route.dbf, column NUMBER (width 6)"},
    };
    // The cases run one after another on the same connection, so each failure must also leave it
    // ready for the next statement.
    for (const Case& c : cases) {
        try {
            sql.execute(c.lines, c.params);
            ADD_FAILURE() << c.message;
        } catch (const tk::Error& e) {
            EXPECT_TRUE(e.message().contains(QString::fromUtf8(c.message))) << e.message().toStdString();
        }
        const QByteArray now = tk::test::readAll(d.file("Route.dbf"));
        // Only our write counter in the reserved header bytes may differ.
        EXPECT_EQ(now.size(), before.size());
        // Same length and same bytes from offset 32 on, so no record and no later header byte has
        // changed.
        EXPECT_EQ(now.mid(32), before.mid(32)) << c.message;
    }
}

TEST(LocalSql, ChangesByAnotherConnectionAreSeenAndIndexesFollowThem)
{
    ScratchDir d("small");
    // Two connections on one directory: a reads, b writes.
    LocalSql a(d.path()), b(d.path());
    const QStringList byNumber = {"SELECT COUNT(*) FROM Route WHERE number = 424299"};
    const QStringList byRoute = {"SELECT COUNT(*) FROM Route WHERE route = 'Маршрут 1'"};
    EXPECT_EQ(a.select(byNumber).value(0, 0).toLongLong(), 0); // builds a's index on number
    const long before = a.select(byRoute).value(0, 0).toLongLong();
    // a must see b's row both through the column it has indexed and through route.
    b.execute({"INSERT INTO Route(number, route) VALUES(424299, 'Маршрут 1')"});
    EXPECT_EQ(a.select(byNumber).value(0, 0).toLongLong(), 1);
    EXPECT_EQ(a.select(byRoute).value(0, 0).toLongLong(), before + 1);
    // An update in place that changes an indexed key (same size, maybe the same mtime tick).
    b.execute({"UPDATE Route SET number = 424298 WHERE number = 424299"});
    EXPECT_EQ(a.select(byNumber).value(0, 0).toLongLong(), 0);
    EXPECT_EQ(a.select({"SELECT COUNT(*) FROM Route WHERE number = 424298"}).value(0, 0).toLongLong(), 1);
    // A table file added after the connection was opened is found.
    tk::test::writeAll(d.file("Extra.DBF"), tk::test::readAll(d.file("Balance.dbf")));
    // The copy of Balance holds 17 live rows and is found by its stem in lower case.
    EXPECT_EQ(a.select({"SELECT COUNT(*) FROM extra"}).value(0, 0).toLongLong(), 17);
}

// Look-ups served from the in-memory indexes return exactly the rows a scan returns, for
// every operator, values between, at and beyond the keys, and whichever form the index
// takes: keys close together (kept by key), keys with a negative among them (kept as
// sorted pairs), fractional keys, blanks and deleted records, numbers written by other
// programs (zeros or blanks in front, blanks behind). A unary plus hides the column from
// the index, which gives the scan's answer. The indexes are built once by one thread and
// once in shares by three, which must not change a single answer.
TEST(LocalSql, IndexedLookUpsReturnWhatAScanReturns)
{
    QTemporaryDir dir;
    // Three tables share one schema; Close and Mixed are filled through SQL, Raw through DbfFile.
    tk::dbf::Schema s;
    // NUM first (nothing in front of it in the record) and ANUM behind a date take the two
    // ways an integer key is read; ANUM grows with the record, so each thread's share of it
    // starts higher than the one before.
    s.fields = {{"NUM", 'N', 6, 0, 0}, {"FRAC", 'N', 8, 2, 0}, {"DAY", 'D', 8, 0, 0}, {"ANUM", 'N', 6, 0, 0}, {"NAME", 'C', 8, 0, 0}};
    for (const char* name : {"Close.dbf", "Mixed.dbf", "Raw.dbf"})
        tk::dbf::createTable(dir.filePath(name), s);
    {
        LocalSql sql(dir.path());
        // Example row i = 20: num 103, anum 1020, frac 2 × 0.25 − 1 = −0.5, day 2024-02-21, name
        // имя 0. num repeats in 100..116, anum runs 1000..1059, frac runs −1.0..1.0.
        for (const char* table : {"close", "mixed"}) {
            for (int i = 0; i < 60; ++i)
                sql.execute({QStringLiteral("INSERT INTO %1(num, frac, day, anum, name) VALUES(:n, :f, :d, :a, :t)").arg(table)},
                            Params().integer("n", 100 + i % 17).integer("a", 1000 + i).real("f", (i % 9) * 0.25 - 1)
                                .text("d", QStringLiteral("2024-02-%1").arg(1 + i % 29, 2, 10, QChar('0')))
                                .text("t", QStringLiteral("имя %1").arg(i % 5)));
            // A row with only frac given, and that as NULL, leaves the other columns blank.
            sql.execute({QStringLiteral("INSERT INTO %1(frac) VALUES(NULL)").arg(table)});
            // Deleting every rowid whose remainder by 7 is 3 leaves deleted records among the
            // keys.
            sql.execute({QStringLiteral("DELETE FROM %1 WHERE rowid % 7 = 3").arg(table)});
        }
        // Only Mixed gets a negative key, −5 in both num and anum.
        sql.execute({"INSERT INTO mixed(num, day, anum) VALUES(-5, '1999-12-31', -5)"});
    }
    {
        DbfFile f;
        f.open(dir.filePath("Raw.dbf"), true);
        const std::uint32_t len = std::uint32_t(f.schema().recordLength);
        // Each spelling of a number goes into NUM and ANUM alike, in three copies. Copy 0 has a
        // valid day, copy 1 a day of zeros, copy 2 is marked deleted by '*' in the first byte.
        for (const char* num : {"    12", "000012", "12    ", "  12  ", "999999", "     0", "      ", "  -12 ", "+12   ", "1.5   ", "******"}) {
            for (int copy = 0; copy < 3; ++copy) {
                std::string rec(len, ' ');
                for (int at : {f.schema().fields[0].offset, f.schema().fields[3].offset})
                    rec.replace(std::size_t(at), 6, num);
                rec.replace(std::size_t(f.schema().fields[2].offset), 8, copy == 1 ? "00000000" : "20240229");
                if (copy == 2)
                    rec[0] = '*';
                // Records are appended unflushed; finish() below completes the file.
                f.appendUnflushed(rec.data());
            }
        }
        f.finish();
    }
    const QStringList ops = {"=", "<", "<=", ">", ">="};
    // Keys fall below, at, between and beyond the stored values, including −1e300, fractions
    // against integer columns, and a name not present.
    const std::vector<std::pair<QString, QVariant>> keys = {
        {"num", 99}, {"num", 100}, {"num", 107}, {"num", 107.5}, {"num", 116}, {"num", 117}, {"num", -5}, {"num", -1e300},
        {"num", 12}, {"num", 0}, {"num", 999999}, {"num", -12}, {"num", 1.5},
        {"anum", 999}, {"anum", 1000}, {"anum", 1030}, {"anum", 1059}, {"anum", -5}, {"anum", 12}, {"anum", 0}, {"anum", 999999}, {"anum", 1.5},
        {"frac", -1.0}, {"frac", -0.25}, {"frac", 0.3}, {"frac", 1.0}, {"frac", 5},
        {"day", "2024-01-31"}, {"day", "2024-02-01"}, {"day", "2024-02-15"}, {"day", "2024-02-29"}, {"day", "2024-03-01"},
        {"name", "имя 3"}, {"name", "имя 9"}};
    // Each pass opens a fresh connection, so the indexes are built again, once with one thread and
    // once with three. The second argument stays 8 in both passes.
    for (const unsigned threads : {1u, 3u}) {
        LocalSql sql(dir.path());
        sql.setIndexThreads(threads, 8);
        for (const char* table : {"close", "mixed", "raw"}) {
            for (const auto& [column, key] : keys) {
                for (const QString& op : ops) {
                    Params p;
                    // The bind type follows the QVariant: strings bind as text, ints as integers,
                    // anything else (107.5, −1e300, 5.0 as a double) as a real.
                    if (key.typeId() == QMetaType::QString)
                        p.text("k", key.toString());
                    else if (key.typeId() == QMetaType::Int)
                        p.integer("k", key.toInt());
                    else
                        p.real("k", key.toDouble());
                    // Runs the comparison with the given left-hand side and returns the matching
                    // rowids in ascending order.
                    auto rows = [&](const QString& lhs) {
                        const Rows r = sql.select({QStringLiteral("SELECT rowid FROM %1 WHERE %2 %3 :k ORDER BY rowid").arg(table, lhs, op)}, p);
                        std::vector<long long> out;
                        for (int i = 0; i < r.size(); ++i)
                            out.push_back(r.value(i, 0).toLongLong());
                        return out;
                    };
                    // The scan form hides the column from the index: unary plus for numbers,
                    // concatenation with '' for name.
                    const std::vector<long long> scanned = rows(column == "name" ? column + " || ''" : "+" + column);
                    EXPECT_EQ(rows(column), scanned) << threads << " threads, " << table << " " << column.toStdString() << " "
                                                     << op.toStdString() << " " << key.toString().toStdString();
                    const bool raw = table == QLatin1String("raw");
                    // Guards against vacuous agreement: num = 107 in Close and Mixed, and = 12 in
                    // Raw, must each find rows.
                    if (op == "=" && key == QVariant(raw ? 12 : 107)) {
                        EXPECT_FALSE(scanned.empty()) << "the cases must find rows";
                    }
                }
            }
        }
    }
}

// A key the index build cannot read fails the look-up naming the first such record, however
// many threads read the table.
TEST(LocalSql, UnreadableKeyIsNamedByItsFirstRecordWhateverTheThreads)
{
    QTemporaryDir dir;
    tk::dbf::Schema s;
    // Records are 15 bytes: a deletion byte, DAY in bytes 1..8, NUM in bytes 9..14.
    s.fields = {{"DAY", 'D', 8, 0, 0}, {"NUM", 'N', 6, 0, 0}};
    tk::dbf::createTable(dir.filePath("T.dbf"), s);
    {
        DbfFile f;
        f.open(dir.filePath("T.dbf"), true);
        for (int r = 0; r < 40; ++r) {
            // A blank deletion byte, the day 20240101, and r right-justified in six characters.
            std::string rec = " 20240101" + QString::number(r).rightJustified(6).toStdString();
            if (r == 25 || r == 33)
                rec[12] = '\0'; // a NUL where a digit was
            f.appendUnflushed(rec.data());
        }
        f.finish();
    }
    // With four threads a later share may meet record 33 first. The message must still name record
    // 25, which it counts from one, so record 26.
    for (const unsigned threads : {1u, 4u}) {
        LocalSql sql(dir.path());
        sql.setIndexThreads(threads, 5);
        try {
            sql.select({"SELECT COUNT(*) FROM t WHERE num = 7"});
            ADD_FAILURE() << threads;
        } catch (const tk::Error& e) {
            EXPECT_TRUE(e.message().contains("record 26")) << threads << ": " << e.message().toStdString();
        }
    }
}

TEST(LocalSql, UnreadableTableIsReportedByItsOwnFault)
{
    ScratchDir d("small");
    QByteArray b = tk::test::readAll(d.file("Vakl4.dbf"));
    // Keeping only the first half of the bytes leaves a header that promises more records than the
    // file holds.
    tk::test::writeAll(d.file("Vakl4.dbf"), b.left(b.size() / 2));
    LocalSql sql(d.path());
    // The damaged table does not stop statements on the other tables.
    EXPECT_EQ(sql.select({"SELECT COUNT(*) FROM Telv2"}).value(0, 0).toLongLong(), 60) << "the others still work";
    try {
        sql.select({"SELECT * FROM vakl4"});
        ADD_FAILURE();
    } catch (const tk::Error& e) {
        // The error begins with the file name and states the header's count of 24 records.
        EXPECT_TRUE(e.message().startsWith("Vakl4.dbf: the header counts 24 records but the file is truncated")) << e.message().toStdString();
    }
}
