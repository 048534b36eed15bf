// The road of a reading from the emulated reader into its local table and back on screen: read
// ТЕЛВ-2 with the demo reader content, write it to Telv2.dbf, start the program again and find
// the same readings in the local-table grid; and the demo reader written over the demo tables.
#include "ManagerOnSim.h"
#include "WindowParts.h"
#include "reader/Engine.h"
#include "manager/PanelStatusBar.h"
#include "store/dbf/Restructure.h"
#include "ScriptedPrompter.h"
#include "SimProcess.h"
#include "store/dbf/StandardTables.h"
#include "store/dbf/LocalSql.h"
#include "store/reading/ReadingStore.h"
#include "common/Families.h"
#include "manager/TFormVorm.h"
#include "Workplace.h"

#include <QAction>
#include <QFile>
#include <QLineEdit>
#include <QProcess>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace tk;
using namespace tk::test;

namespace {

// Collects the display text of every column of one model row, so a whole row can be compared as
// one "|"-joined string. A model with no columns gives an empty list.
QStringList rowText(const QAbstractItemModel* m, int row)
{
    QStringList cells;
    for (int c = 0; c < m->columnCount(); ++c)
        cells << m->index(row, c).data().toString();
    return cells;
}

// Two windows are used in turn. The first connects to the simulated reader, reads and writes each
// stored family, and records the ТЕЛВ-2 reader grid and its local-table grid. The second starts
// without a port, so anything it shows can only come from the table written by the first.
TEST(StoreEndToEnd, ReadingsWrittenFromTheReaderAreInTheTableAfterARestart)
{
    Workplace work;
    ASSERT_TRUE(work.valid());
    // A fresh office: the empty tables the table tool makes.
    for (const auto& t : dbf::standardTables())
        dbf::createTable(work.filePath(t.fileName), t.schema);
    // The simulator runs on the state file returned by copyDemoReader for this workplace. Its pty
    // is the port the first window is told to connect to.
    const QString state = copyDemoReader(work);
    SimProcess sim({"--state", state});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();

    // Declared outside the block, so both windows share one prompter and the final allAnswered
    // covers questions from both of them.
    ScriptedPrompter prompter;
    // These three hold what the first window showed. They live outside its block because that
    // window is destroyed when the block ends.
    QStringList readRows;
    std::vector<QStringList> gridRows;
    std::vector<int> workMinutes;
    {
        manager::StartupOptions options;
        options.arguments = {"Vormer_2005", "--port", sim.pty(), "--connect"};
        manager::TFormVorm w(&prompter, options);
        // The reader counts as idle once the engine's step is at or before StepClock and time sync
        // is enabled again. Every later wait uses this condition.
        auto idle = [&] { return w.engine().stepNo() <= reader::StepClock && w.action("ActionTime")->isEnabled(); };
        // Up to 10 s for the link to come up and the reader's date to reach EditDate. Reading
        // before that point would find the actions disabled.
        ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && !tk::test::part<QLineEdit>(w, "EditDate")->text().isEmpty(); }, 10000));
        // Family index 1 is ТЕЛВ-2, and panel 1 of its status bar shows the local table's row
        // count.
        EXPECT_EQ("0", tk::test::familyStatusBarOf(w, int(1))->panelText(1).toStdString()) << "the empty table is open";

        // Every stored family of the demo content can be written; ТЕЛВ-2 is followed to the end.
        const std::pair<Family, const char*> families[] = {{Family::Telv1, "1"}, {Family::Telv2, "2"}, {Family::Vakl4, "4"},
                                                           {Family::VaklDr, "Dr"}, {Family::VaklPdr, "Pdr"}};
        // Indexed by int(f), so the order must match the Family values: Telv1 is 0, Telv2 is 1, up
        // to VaklPdr at 4.
        static const char* const reads[] = {"ActionTelv_1", "ActionTelv_2", "ActionVakl", "ActionVaklDr", "ActionVaklPdr"};
        for (const auto& [f, suffix] : families) {
            w.action(reads[int(f)])->trigger();
            ASSERT_TRUE(QTest::qWaitFor(idle, 10000)) << reads[int(f)];
            const TextGrid& g = w.engine().familyGrid(int(f));
            // The write action needs a non-empty reader grid, so each family of the demo content
            // must hold at least one reading.
            ASSERT_GT(g.recordCount(), 0) << reads[int(f)];
            // Built from the suffix; for example, Family::VaklDr gives "ActionWrite_Dr".
            const QString write = QStringLiteral("ActionWrite_") + QString::fromLatin1(suffix);
            ASSERT_TRUE(w.action(write)->isEnabled()) << write.toStdString();
            w.action(write)->trigger();
            // Checked after each write, so a failure names the family whose write left the
            // prompter not fully answered.
            EXPECT_TRUE(prompter.allAnswered()) << "every demo reading is written: " << write.toStdString();
            // After the write, the table's row count panel equals the reader grid's record count.
            // For ТЕЛВ-2 that is 2.
            EXPECT_EQ(QString::number(g.recordCount()).toStdString(), tk::test::familyStatusBarOf(w, int(size_t(f)))->panelText(1).toStdString())
                << write.toStdString();
        }
        const TextGrid& grid = w.engine().familyGrid(int(Family::Telv2));
        ASSERT_EQ(2, grid.recordCount());
        for (int r = 1; r <= grid.recordCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid.columnCount(); ++c)
                cells << grid.cell(r, c);
            gridRows.push_back(cells);
            // The raw minutes are kept because the grid shows work time as h:mm, while the table
            // stores plain minutes.
            workMinutes.push_back(grid.meterReading(r)->workMinutes);
        }
        const QAbstractItemModel* shown = tk::test::tableGridOf(w, int(1))->model();
        ASSERT_EQ(2, shown->rowCount());
        for (int r = 0; r < shown->rowCount(); ++r)
            readRows << rowText(shown, r).join('|');
        // Closing, and then leaving the block, destroys the first window, so the second one opens
        // the tables anew.
        w.close();
    }

    // The aggregate fills only the arguments with the program name: there is no port and no
    // connect, so the grid is filled from Telv2.dbf alone.
    manager::TFormVorm again(&prompter, {{"Vormer_2005"}, {}, {}});
    const QAbstractItemModel* shown = tk::test::tableGridOf(again, int(1))->model();
    ASSERT_EQ(2, shown->rowCount());
    EXPECT_EQ("2", tk::test::familyStatusBarOf(again, int(1))->panelText(1).toStdString());
    for (int r = 0; r < shown->rowCount(); ++r) {
        const QStringList row = rowText(shown, r);
        EXPECT_EQ(readRows.value(r).toStdString(), row.join('|').toStdString());
        // The reader's cells as the table keeps them: the number without its leading zeros, the work
        // time in minutes, the other cells as the grid showed them.
        const QStringList& g = gridRows[size_t(r)];
        // Columns 3 and 14 are left out here because the table stores them in another form; they
        // are checked below.
        for (int c : {0, 1, 2, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 15, 16})
            EXPECT_EQ(g[c].toStdString(), row[c].toStdString()) << "row " << r << " column " << c;
        // The grid text is converted to an integer and back, which drops the leading zeros; for
        // example, "0042" becomes "42".
        EXPECT_EQ(QString::number(g[3].toInt()).toStdString(), row[3].toStdString());
        EXPECT_EQ(QString::number(workMinutes[size_t(r)]).toStdString(), row[14].toStdString());
        const int m = workMinutes[size_t(r)];
        // The grid writes the minutes as hours, a colon and two-digit minutes; for example, 125
        // becomes "2:05".
        EXPECT_EQ(QStringLiteral("%1:%2").arg(m / 60).arg(m % 60, 2, 10, QLatin1Char('0')).toStdString(), g[14].toStdString())
            << "the grid shows those minutes";
    }
    EXPECT_TRUE(prompter.allAnswered());
}

} // namespace

namespace {

// tk-table first fills the workplace with the demo tables and the demo Route table. The five
// families are then read and written over them. Afterwards SQL checks that every meter in each
// family table carries exactly the address of its one Route point.
TEST(StoreEndToEnd, DemoReaderWrittenOverTheDemoTablesKeepsEachMetersAddress)
{
    Workplace work;
    ASSERT_TRUE(work.valid());
    QProcess demo;
    // The tool is found in TK_BIN_DIR if that is set, otherwise in the built-in default. It is
    // given "demo" and the workplace folder.
    demo.start(qEnvironmentVariable("TK_BIN_DIR", QStringLiteral(TK_BIN_DIR_DEFAULT)) + QStringLiteral("/tk-table"),
               {QStringLiteral("demo"), work.filePath(QStringLiteral("."))});
    // The test waits at most two minutes. A non-zero exit code prints the tool's stderr.
    ASSERT_TRUE(demo.waitForFinished(120000));
    ASSERT_EQ(0, demo.exitCode()) << demo.readAllStandardError().toStdString();
    const QString state = copyDemoReader(work);
    SimProcess sim({"--state", state});
    ASSERT_TRUE(sim.started()) << sim.error().toStdString();

    ScriptedPrompter prompter;
    manager::StartupOptions options;
    options.arguments = {"Vormer_2005", "--port", sim.pty(), "--connect", "debug"};
    manager::TFormVorm w(&prompter, options);
    auto idle = [&] { return w.engine().stepNo() <= reader::StepClock && w.action("ActionTime")->isEnabled(); };
    ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && !tk::test::part<QLineEdit>(w, "EditDate")->text().isEmpty(); }, 10000));
    static const char* const reads[] = {"ActionTelv_1", "ActionTelv_2", "ActionVakl", "ActionVaklDr", "ActionVaklPdr"};
    static const char* const writes[] = {"ActionWrite_1", "ActionWrite_2", "ActionWrite_4", "ActionWrite_Dr", "ActionWrite_Pdr"};
    // The reads and writes arrays pair up by index over the five families that have a write
    // action.
    for (int f = 0; f < 5; ++f) {
        w.action(reads[f])->trigger();
        ASSERT_TRUE(QTest::qWaitFor(idle, 10000)) << reads[f];
        ASSERT_TRUE(w.action(writes[f])->isEnabled()) << writes[f];
        w.action(writes[f])->trigger();
        EXPECT_TRUE(prompter.allAnswered()) << writes[f];
    }

    // Each meter keeps one address in its readings, the one of its point on the routes: a
    // report by meter then never mixes two.
    store::LocalSql& sql = w.readingStore().sql();
    for (const FamilyInfo& f : kFamilies) {
        // A family with a negative routeType has no route points to compare against.
        if (f.routeType < 0)
            continue;
        // Everything before the first dot of the local table name; for example, "Telv2.dbf" gives
        // "Telv2".
        const QString table = QString::fromLatin1(f.localTable).section(QLatin1Char('.'), 0, 0);
        // DISTINCT over the number together with the address means a meter stored with two
        // addresses gives two rows. At least one of them then fails the comparison below.
        const store::Rows meters = sql.select({QStringLiteral("SELECT DISTINCT number, pers, street, house FROM ") + table});
        for (int m = 0; m < meters.size(); ++m) {
            // The Route point is looked up by meter number and the family's route type, and
            // exactly one point must match.
            const store::Rows points = sql.select({QStringLiteral("SELECT pers, street, house FROM Route WHERE number = :n AND ctype = :t")},
                                                  store::Params().integer("n", meters.value(m, 0).toLongLong()).integer("t", f.routeType));
            ASSERT_EQ(1, points.size()) << table.toStdString() << " meter " << meters.text(m, 0).toStdString();
            // The three address fields are joined with "|" so one comparison shows all three on
            // failure.
            EXPECT_EQ(points.text(0, 0) + '|' + points.text(0, 1) + '|' + points.text(0, 2),
                      meters.text(m, 1) + '|' + meters.text(m, 2) + '|' + meters.text(m, 3))
                << table.toStdString() << " meter " << meters.text(m, 0).toStdString();
        }
    }
    w.close();
}

} // namespace
