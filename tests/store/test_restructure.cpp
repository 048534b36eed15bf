// Pack and widen keep the data, and a crash at any byte of the rewrite leaves a table that
// opens whole; the exclusive open fails while someone else has the table open. The view
// model reads rows lazily and leaves deleted records out. The standard layouts hold the
// fixture data.
#include "store/dbf/DbfFile.h"
#include "common/Error.h"
#include "store/dbf/LocalSql.h"
#include "store/dbf/Restructure.h"
#include "store/dbf/StandardTables.h"
#include "StoreTestUtil.h"
#include "store/dbf/TableModel.h"

#include <QCoreApplication>
#include <sys/wait.h>
#include <unistd.h>

using namespace tk::dbf;
using tk::test::fixturePath;

namespace {

// Live records as raw bytes: what pack and widen must keep.
std::vector<std::string> liveRecords(const QString& path)
{
    DbfFile f;
    f.open(path, false);
    std::vector<std::string> out;
    for (std::uint32_t r = 0; r < f.recordCount(); ++r)
        if (!DbfFile::isDeleted(f.record(r)))
            out.emplace_back(f.record(r), std::size_t(f.schema().recordLength));
    return out;
}

std::vector<QVariantList> sqlRows(const QString& dir, const QString& table)
{
    tk::store::LocalSql sql(dir);
    const auto rows = sql.select({"SELECT * FROM " + table});
    std::vector<QVariantList> out;
    for (const auto& r : rows.rows)
        out.emplace_back(r.begin(), r.end());
    return out;
}

} // namespace

// The odd/deleted Telv2 fixture has 40 records, 12 of them flagged deleted, so 28 live records are
// expected both before and after the pack.
TEST(Restructure, PackRemovesDeletedRecordsAndKeepsTheRest)
{
    QTemporaryDir dir;
    tk::test::copyFixtures("odd/deleted", dir.path());
    const QString path = dir.filePath("Telv2.dbf");
    // Taken before the pack so it can be compared byte for byte with what the pack writes back.
    const auto before = liveRecords(path);
    ASSERT_EQ(before.size(), 28u);
    // Opened before the pack on purpose, so that the query after the pack shows whether an
    // existing connection sees the rewritten file.
    tk::store::LocalSql sql(dir.path());
    EXPECT_EQ(sql.select({"SELECT COUNT(*) FROM telv2 WHERE number = 999999"}).size(), 1); // builds an index
    packTable(path);
    DbfFile f;
    f.open(path, false);
    // 40 records shrink to 28: only the deleted ones are dropped.
    EXPECT_EQ(f.recordCount(), 28u);
    // Equal vectors mean the same live records, in the same order, with identical bytes.
    EXPECT_EQ(liveRecords(path), before);
    const QByteArray bytes = tk::test::readAll(path);
    // Header, 28 records and one trailing end-of-file byte, which the next check requires to be
    // 0x1A. Any leftover slot from a deleted record would break this size.
    EXPECT_EQ(bytes.size(), f.schema().headerLength + 28 * f.schema().recordLength + 1);
    EXPECT_EQ(bytes.back(), char(0x1A));
    // Byte 29 of a dBASE header is the language driver byte, which the pack must carry over
    // unchanged.
    EXPECT_EQ((unsigned char)bytes[29], 0xC9);
    // The pack writes its work copy under this hidden name. After a successful run the copy must
    // not remain.
    EXPECT_FALSE(QFile::exists(dir.filePath(".Telv2.dbf.new")));
    // The connection opened before the pack follows the new file.
    const long n999 = sql.select({"SELECT COUNT(*) FROM telv2 WHERE number = 999999"}).value(0, 0).toLongLong();
    // The expected count is taken from the raw bytes, independently of SQL. It reads the 6 bytes
    // at offset 29, which is 1 deletion-flag byte plus columns 10, 12 and 6 bytes wide.
    long want = 0;
    for (const auto& r : before)
        want += r.substr(1 + 10 + 12 + 6, 6) == "999999";
    EXPECT_EQ(n999, want);
}

TEST(Restructure, WidenMakesTheAccountTenDigitsAndKeepsEverything)
{
    QTemporaryDir dir;
    tk::test::copyFixtures("old", dir.path());
    // Both tables are read through SQL before widening, so the values can be compared after the
    // layout has changed.
    const auto before = sqlRows(dir.path(), "Route");
    const auto readings = sqlRows(dir.path(), "Telv2");
    // All six tables with an account column start nine wide in the old fixtures, so each one must
    // report a change.
    for (const char* t : {"Route.dbf", "Telv1.DBF", "Telv2.dbf", "Vakl4.dbf", "VaklDr.dbf", "VaklPdr.dbf"})
        EXPECT_TRUE(widenAccountColumn(dir.filePath(t))) << t;
    // A second widen is a no-op and returns false. This makes repeated runs harmless.
    EXPECT_FALSE(widenAccountColumn(dir.filePath("Route.dbf"))) << "already 10 wide";
    EXPECT_FALSE(widenAccountColumn(dir.filePath("Balance.dbf"))) << "no account column";
    DbfFile f;
    f.open(dir.filePath("Route.dbf"), false);
    EXPECT_EQ(f.schema().fields[0].width, 10);
    // The second column now starts at 11: 1 deletion-flag byte plus the 10-wide first column, so
    // every later offset shifted by one.
    EXPECT_EQ(f.schema().fields[1].offset, 11);
    f.close();
    EXPECT_EQ(sqlRows(dir.path(), "Route"), before);
    EXPECT_EQ(sqlRows(dir.path(), "Telv2"), readings);
    tk::store::LocalSql sql(dir.path());
    // Writing a ten-digit value over the one nine-digit row shows that the column really holds 10
    // digits. The count of 1 confirms that the value was stored and can be found.
    sql.execute({"UPDATE Route SET pers = 9999999999 WHERE pers = 999999999"});
    EXPECT_EQ(sql.select({"SELECT COUNT(*) FROM Route WHERE pers = 9999999999"}).value(0, 0).toLongLong(), 1);
}

TEST(Restructure, ExclusiveOpenFailsWhileAnotherHolderHasTheTableOpen)
{
    QTemporaryDir dir;
    tk::test::copyFixtures("old", dir.path(), {"Route.dbf"});
    const QString path = dir.filePath("Route.dbf");
    const QByteArray before = tk::test::readAll(path);
    {
        TableModel view;
        // The open view keeps the file held, so the exclusive open inside both operations must
        // fail.
        view.open(path);
        for (auto op : {std::function<void()>([&] { widenAccountColumn(path); }), std::function<void()>([&] { packTable(path); })}) {
            try {
                op();
                // Only reached if the operation returned without throwing.
                ADD_FAILURE() << "exclusive open succeeded";
            } catch (const tk::Error& e) {
                EXPECT_EQ(e.message(), "Route.dbf is in use by another program and cannot be opened exclusively");
            }
        }
        // Both refused operations must leave every byte of the file unchanged.
        EXPECT_EQ(tk::test::readAll(path), before);
    }
    // A connection holds nothing between statements.
    tk::store::LocalSql sql(dir.path());
    sql.select({"SELECT * FROM Route"});
    // Also shows that the view released the table when its scope ended.
    EXPECT_TRUE(widenAccountColumn(path));
}

// A child process rewrites the table and dies after n bytes of the new file; the table
// must open with all its rows afterwards, whatever n was.
TEST(Restructure, CrashAtAnyPointOfARewriteLeavesAWholeTable)
{
    QTemporaryDir dir;
    tk::test::copyFixtures("odd/deleted", dir.path(), {"Telv2.dbf"});
    const QString path = dir.filePath("Telv2.dbf");
    const auto live = liveRecords(path);
    // Size of the original file. It is used to place fault points near and past the end of a
    // rewrite.
    const long total = tk::test::readAll(path).size();
    // The fault points cover an immediate crash, the 32-byte header boundary (31, 32), points
    // inside the records, the last bytes, and one past the end of the packed file, where a pack
    // runs to completion.
    for (long n : {0L, 1L, 31L, 32L, 100L, 600L, 1000L, 2000L, total - 600, total - 1, total + 4096}) {
        for (int op = 0; op < 2; ++op) {
            QTemporaryDir work;
            // Op 0 packs the fixture that has deleted records. Op 1 widens the old fixture, whose
            // account column is still narrow.
            tk::test::copyFixtures(op == 0 ? "odd/deleted" : "old", work.path(), {"Telv2.dbf"});
            const QString p = work.filePath("Telv2.dbf");
            const auto want = liveRecords(p);
            // The job runs in a child process, so a fault that ends the process kills only the
            // child and not the test runner.
            const pid_t pid = fork();
            if (pid == 0) {
                // The fault is armed only in the child, so the parent's reads below are
                // unaffected.
                setWriteFault(n, FaultAction::ExitProcess);
                try {
                    // The void cast gives both branches of the conditional the same type.
                    op == 0 ? packTable(p) : (void)widenAccountColumn(p);
                } catch (...) {
                    // _exit skips atexit handlers and the test framework's shutdown in the child,
                    // and leaves the parent's state alone.
                    _exit(1);
                }
                _exit(0);
            }
            int status = 0;
            waitpid(pid, &status, 0);
            // Whether the child ended through the fault, an exception or success, it must have
            // exited rather than been killed by a signal.
            ASSERT_TRUE(WIFEXITED(status));
            const auto after = liveRecords(p); // throws if the table is not whole
            ASSERT_EQ(after.size(), want.size()) << "op " << op << " n " << n;
            // Only a pack keeps the record bytes identical. A widen changes every record's layout,
            // so for op 1 only the count is compared.
            if (op == 0) {
                EXPECT_EQ(after, want) << "n " << n;
            }
            tk::store::LocalSql sql(work.path());
            EXPECT_EQ(sql.select({"SELECT COUNT(*) FROM telv2"}).value(0, 0).toLongLong(), long(want.size()));
            EXPECT_FALSE(QFile::exists(work.filePath(".Telv2.dbf.new"))) << "the crashed job's copy is gone after the open";
        }
    }
    // A write failing inside this process leaves the old file and no work file behind.
    setWriteFault(500, FaultAction::FailWrite);
    EXPECT_THROW(packTable(path), tk::Error);
    // The fault is disarmed before the table is read back for the checks.
    setWriteFault(-1, FaultAction::FailWrite);
    EXPECT_EQ(liveRecords(path), live);
    EXPECT_FALSE(QFile::exists(dir.filePath(".Telv2.dbf.new")));
}

TEST(TableModel, ViewShowsLiveRowsInRecordOrder)
{
    TableModel m;
    m.open(fixturePath() + "/odd/deleted/Telv2.dbf");
    // 40 records minus 12 deleted gives 28 rows.
    EXPECT_EQ(m.rowCount(), 28);
    EXPECT_EQ(m.columnCount(), 17);
    EXPECT_EQ(m.headerData(4, Qt::Horizontal).toString(), "DATE_MEAS");
    // Row k is the k-th live record.
    const std::vector<std::uint32_t> deleted = {2, 4, 7, 10, 13, 19, 21, 23, 25, 29, 36, 38};
    std::vector<std::uint32_t> live;
    for (std::uint32_t r = 0; r < 40; ++r)
        if (std::find(deleted.begin(), deleted.end(), r) == deleted.end())
            live.push_back(r);
    for (int row = 0; row < 28; ++row)
        EXPECT_EQ(m.recordOf(row), live[std::size_t(row)]);
    // Reopening replaces the previous table's rows.
    m.open(fixturePath() + "/small/Telv2.dbf");
    EXPECT_EQ(m.rowCount(), 60);
    // Under the Russian locale, dates display as day.month.year. The leap day 29.02.2024 must
    // survive the conversion.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ(m.data(m.index(50, 4)).toString(), "29.02.2024");
    EXPECT_EQ(m.data(m.index(32, 1)).toString(), "Д'АРКА");
    EXPECT_EQ(m.data(m.index(39, 6)).toString(), "") << "NULL status";
    // The locale is set back to C so that later tests do not inherit the Russian default.
    QLocale::setDefault(QLocale::c());
    m.open(fixturePath() + "/odd/empty/Telv2.dbf");
    EXPECT_EQ(m.rowCount(), 0);
}

TEST(StandardTables, CreatedTablesHaveTheFixtureLayoutAndHoldItsData)
{
    QTemporaryDir dir;
    for (const auto& t : standardTables())
        createTable(dir.filePath(t.fileName), t.schema);
    // Creating over an existing file throws, even with a different schema, rather than replacing
    // the file.
    EXPECT_THROW(createTable(dir.filePath("Route.dbf"), standardTables().back().schema), tk::Error);
    for (const auto& t : standardTables()) {
        // Same header bytes as the independent writer's empty tables, date and our reserved bytes aside.
        QByteArray mine = tk::test::readAll(dir.filePath(t.fileName));
        QByteArray theirs = tk::test::readAll(fixturePath() + "/odd/empty/" + t.fileName);
        ASSERT_EQ(mine.size(), theirs.size()) << t.fileName.toStdString();
        // Bytes 1 to 3 are the dBASE last-update date. They are copied from the reference file so
        // that only the layout is compared.
        mine.replace(1, 3, theirs.mid(1, 3));
        // Comparing hex strings makes a failure print the differing bytes in readable form.
        EXPECT_EQ(mine.toHex().toStdString(), theirs.toHex().toStdString()) << t.fileName.toStdString();
    }
    // Every row of the small directory fits the created tables.
    tk::store::LocalSql from(fixturePath() + "/small"), to(dir.path());
    for (const auto& t : standardTables()) {
        // Drops the four-character extension, so "Telv1.DBF" becomes "Telv1".
        const QString name = t.fileName.chopped(4);
        const auto rows = from.select({"SELECT * FROM " + name});
        QStringList cols, marks;
        for (const QString& c : rows.columns) {
            cols << c;
            // Builds one named placeholder per column, e.g. ":NUMBER", to match the column list.
            marks << ":" + c;
        }
        for (int r = 0; r < rows.size(); ++r) {
            tk::store::Params p;
            for (int c = 0; c < rows.columns.size(); ++c) {
                const QVariant& v = rows.value(r, c);
                // Each value is bound by its type. Nulls stay null, dates and text keep their
                // type, and everything else is bound as a real number.
                if (v.isNull())
                    p.null(rows.columns[c]);
                else if (v.typeId() == QMetaType::QDate)
                    p.date(rows.columns[c], v.toDate());
                else if (v.typeId() == QMetaType::QString)
                    p.text(rows.columns[c], v.toString());
                else
                    p.real(rows.columns[c], v.toDouble());
            }
            to.execute({"INSERT INTO " + name + "(" + cols.join(',') + ")", "VALUES(" + marks.join(',') + ")"}, p);
        }
        // Every row read back must equal the source row, which proves the created widths hold the
        // fixture's values.
        EXPECT_EQ(to.select({"SELECT * FROM " + name}).rows, rows.rows) << name.toStdString();
    }
}
