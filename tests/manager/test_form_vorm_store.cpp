// The main window over a working directory of tables: start-up upgrade and views, the local-table
// grids, writing and erasing through the window, emptying a reader-data grid and the Delete key.
#include "WindowParts.h"
#include "Fixtures.h"
#include "ExportTestSupport.h"
#include "ManagerTestSupport.h"
#include "Readings.h"
#include "ScriptedPrompter.h"

#include "store/dbf/DbfFile.h"
#include "reader/Engine.h"
#include "common/Families.h"
#include "manager/PanelStatusBar.h"
#include "store/reading/ReadingViews.h"
#include "manager/TFormDelDate.h"
#include "reader/TFormStatus.h"
#include "manager/TFormVorm.h"
#include "common/FontScale.h"
#include "common/GridView.h"

#include <QAction>
#include <QDateEdit>
#include <QFile>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QComboBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using tk::Family;
using tk::manager::TFormDelDate;
using tk::manager::TFormVorm;
using tk::test::ScriptedPrompter;
using Icon = tk::Prompter::Icon;
using Buttons = tk::Prompter::Buttons;
using Answer = tk::Prompter::Answer;

namespace {

// Converts to std::string so EXPECT_EQ can compare with plain literals and print both sides as
// text on failure.
std::string str(const QString& s)
{
    return s.toStdString();
}

// Reads the whole file for a byte-for-byte comparison. A failed open is recorded as a non-fatal
// failure naming the path, and the test goes on with whatever readAll returns.
QByteArray bytesOf(const QString& path)
{
    QFile f(path);
    EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << str(path);
    return f.readAll();
}

// Opens the table read-only and returns the declared width of its first field. The start-up test
// reads this as the width of the account column, which its grid heads "Лиц.счет".
int persWidth(const QString& path)
{
    tk::dbf::DbfFile f;
    f.open(path, tk::dbf::DbfFile::Access::ReadOnly);
    return f.schema().fields.at(0).width;
}

// A ТЕЛВ-2 reading as a read leaves it in the grid.
void appendTelv2(tk::TextGrid& grid, int number, const QDate& date)
{
    // The time is fixed at 9:30, so appended readings differ only in number and date. An invalid
    // QDate gives a row whose date text the write later rejects.
    grid.appendReading(tk::test::threeTariffReading(number, date, tk::test::clockAt(9, 30)), tk::regional::Formats());
}

// Each test calls start() before touching the window. TearDown releases the date dialog before the
// window it was created with. It then requires every scripted prompter answer to have been
// consumed.
class FormVormStore : public ::testing::Test {
protected:
    // The window is made in a working directory holding a copy of the fixture folder.
    void start(const QString& folder = QStringLiteral("small"), const QStringList& remove = {})
    {
        // An empty folder name leaves the working directory empty. The reader-grid tests use this
        // and fill the grids by hand.
        if (!folder.isEmpty())
            tk::test::copyFixtures(folder, work_.path());
        // Files are removed after the copy, so a test can start with chosen tables missing.
        for (const QString& name : remove)
            QFile::remove(work_.file(name));
        // The window is created only after the files are in place, because its start-up opens and
        // upgrades the tables.
        window_ = std::make_unique<TFormVorm>(&prompter_, tk::manager::StartupOptions{{QStringLiteral("Vormer_2005")}, {}, {}});
        // The dialog gets a fixed today of 2025-03-14, so its default date is 2024-12-31 (the end
        // of the previous year) whatever the clock says.
        delDate_ = std::make_unique<TFormDelDate>(window_.get(), QDate(2025, 3, 14));
        window_->setDeleteDateDialog(delDate_.get());
    }
    void TearDown() override
    {
        delDate_.reset();
        window_.reset();
        EXPECT_TRUE(prompter_.allAnswered());
    }

    tk::TextGrid& grid(Family f) { return window_->readerData().familyGrid(f); }
    QAction* action(const char* name) const { return window_->action(QString::fromLatin1(name)); }
    // The family's index selects its table status bar. As these tests use them, panel 1 holds the
    // table's record count and panel 0 the reader-grid count.
    QString panel(Family f, int i) const { return tk::test::familyStatusBarOf(*window_, int(size_t(f)))->panelText(i); }
    // The dialog answers when the erase shows it.
    void chooseDate(const QDate& d)
    {
        // trigger() blocks until the modal dialog closes, so the answer must be scheduled
        // beforehand. The zero timer then fires inside the dialog's own event loop, sets the date
        // and clicks Ok.
        QTimer::singleShot(0, delDate_.get(), [this, d] {
            delDate_->setDate(d);
            delDate_->BtnOk->click();
        });
    }

    tk::test::ConfigHome home_;
    tk::test::WorkDir work_;
    ScriptedPrompter prompter_;
    std::unique_ptr<TFormVorm> window_;
    std::unique_ptr<TFormDelDate> delDate_;
};

TEST_F(FormVormStore, StartUpWidensOldAccountsAndShowsEveryTableWithItsCount)
{
    // Route.dbf has no view, but its account field is widened to 10 like the five family tables.
    start(QStringLiteral("old"));
    for (const char* t : {"Route.dbf", "Telv1.DBF", "Telv2.dbf", "Vakl4.dbf", "VaklDr.dbf", "VaklPdr.dbf"})
        EXPECT_EQ(10, persWidth(work_.file(t))) << t;
    // Record counts of the "old" fixture. Each must appear both as panel 1 text and as the row
    // count of the family's table view.
    const std::pair<Family, int> counts[] = {
        {Family::Telv1, 12}, {Family::Telv2, 24}, {Family::Vakl4, 12}, {Family::VaklDr, 6}, {Family::VaklPdr, 6}};
    for (const auto& [f, n] : counts) {
        EXPECT_EQ(str(QString::number(n)), str(panel(f, 1))) << int(f);
        EXPECT_EQ(n, tk::test::tableGridOf(*window_, int(size_t(f)))->model()->rowCount()) << int(f);
    }

    // View indices follow the family order used throughout: 0 ТЕЛВ-1, 1 ТЕЛВ-2, 2 ВАКЛ-4, 3
    // ВАКЛ-ДР.
    QTableView* telv1 = tk::test::tableGridOf(*window_, int(0));
    QTableView* vakl = tk::test::tableGridOf(*window_, int(2));
    EXPECT_EQ("Лиц.счет", str(telv1->model()->headerData(0, Qt::Horizontal).toString()));
    EXPECT_EQ("Показания", str(telv1->model()->headerData(7, Qt::Horizontal).toString()));
    EXPECT_EQ("Разница", str(vakl->model()->headerData(16, Qt::Horizontal).toString()));
    // The designed widths of house, meter and status, in this font; the others as their contents.
    QCoreApplication::processEvents();
    const double digit = tk::digitWidthOf(vakl);
    const int margin = tk::cellMarginOf(vakl);
    // Pairs of column and designed width. scaledColumnWidth converts each width with this font's
    // digit width and cell margin, and the check is GE because a column may grow to fit its
    // contents.
    const std::pair<int, int> designed[] = {{2, 40}, {3, 50}, {6, 45}};
    for (const auto& [column, design] : designed)
        EXPECT_GE(vakl->columnWidth(column), tk::scaledColumnWidth(design, digit, margin)) << column;
    EXPECT_GE(vakl->columnWidth(1), vakl->horizontalHeader()->sectionSizeHint(1)) << "the street as its contents";
    EXPECT_GE(telv1->columnWidth(6), telv1->horizontalHeader()->sectionSizeHint(6)) << "the ТЕЛВ-1 status as its contents";
    // Table views are read-only.
    EXPECT_EQ(QAbstractItemView::NoEditTriggers, telv1->editTriggers());

    window_->close();
    for (Family f : {Family::Telv1, Family::Telv2, Family::Vakl4, Family::VaklDr, Family::VaklPdr})
        EXPECT_FALSE(window_->readingViews().isOpen(f)) << "closing the window closes the tables";
}

TEST_F(FormVormStore, AMissingTableLeavesItsViewEmptyAndTheStartGoesOn)
{
    // With the route and ВАКЛ-4 tables gone, start-up still completes. The ВАКЛ-4 count is blank
    // rather than "0" and its tooltip names the missing file. ТЕЛВ-2 still loads its 60 rows and
    // the ТЕЛВ-1 tab stays current.
    start(QStringLiteral("small"), {"Route.dbf", "Vakl4.dbf"});
    EXPECT_EQ("", str(panel(Family::Vakl4, 1)));
    EXPECT_TRUE(tk::test::familyStatusBarOf(*window_, int(2))->panelToolTip(1).startsWith("нет файла Vakl4.dbf"));
    EXPECT_EQ(0, tk::test::tableGridOf(*window_, int(2))->model()->rowCount());
    EXPECT_EQ("60", str(panel(Family::Telv2, 1)));
    EXPECT_EQ(tk::familyInfo(tk::Family::Telv1).tab, tk::test::part<QTabWidget>(*window_, "PageControl1")->currentIndex());
}

TEST_F(FormVormStore, WriteRunsTheGaugeOverTheRecordsAndShowsTheNewCount)
{
    start();
    appendTelv2(grid(Family::Telv2), 42, QDate(2025, 1, 10));
    appendTelv2(grid(Family::Telv2), 43, QDate()); // its date bytes formed no date
    appendTelv2(grid(Family::Telv2), 44, QDate(2025, 1, 10));
    // Action states are recomputed from the grids' current contents. The write is expected to be
    // enabled now that records exist.
    window_->EnableExchangeActions();
    ASSERT_TRUE(action("ActionWrite_2")->isEnabled());

    int gaugeMaximum = -1;
    QList<int> positions;
    QObject::connect(tk::test::part<QProgressBar>(*window_, "Gauge1"), &QProgressBar::valueChanged, [&](int v) {
        positions << v;
        gaugeMaximum = tk::test::part<QProgressBar>(*window_, "Gauge1")->maximum();
    });
    // Only row 2, the reading with no date, fails. The other two are written, so the table grows
    // from 60 to 62.
    prompter_.expectError("Запись данных", "Данные не записаны. Ошибка: строка 2, «дата»: «» — не дата (формат dd.MM.yyyy)");
    action("ActionWrite_2")->trigger();

    EXPECT_EQ(tk::familyInfo(tk::Family::Telv2).tab, tk::test::part<QTabWidget>(*window_, "PageControl1")->currentIndex());
    EXPECT_EQ("62", str(panel(Family::Telv2, 1)));
    EXPECT_EQ(62, tk::test::tableGridOf(*window_, int(1))->model()->rowCount()) << "the view is open again and shows the new rows";
    // The gauge's maximum is the 3 records tried. It steps 1, 2, 3 and then returns to 0.
    EXPECT_EQ(QList<int>({1, 2, 3, 0}), positions);
    EXPECT_EQ(3, gaugeMaximum);
    // 3 records plus the two non-record rows the grid always holds, as the Delete-key test shows
    // with records + 2.
    EXPECT_EQ(5, grid(Family::Telv2).rowCount()) << "written rows stay in the reader-data grid";
    EXPECT_NE(Qt::WaitCursor, window_->cursor().shape()) << "the hourglass is gone";
    EXPECT_NE(Qt::WaitCursor, tk::test::tableGridOf(*window_, int(1))->cursor().shape());
}

TEST_F(FormVormStore, EraseAsksForTheDateAndTheConfirmationThenPacksAndReopens)
{
    start();
    const QByteArray before = bytesOf(work_.file("Telv2.dbf"));
    EXPECT_EQ(QDate(2024, 12, 31), delDate_->date());

    // First pass: the date dialog gets 2023-12-31, but the confirmation is cancelled. The file
    // must stay byte-identical, while the dialog still remembers the chosen date.
    chooseDate(QDate(2023, 12, 31));
    prompter_.expect("Удаление данных", "Данные из таблицы \"Telv2\" будут удалены !", Icon::Warning, Buttons::OkCancel,
                     Answer::Cancel);
    action("ActionErase_2")->trigger();
    EXPECT_EQ(before, bytesOf(work_.file("Telv2.dbf"))) << "cancelled: nothing changes";
    EXPECT_EQ("60", str(panel(Family::Telv2, 1)));
    EXPECT_EQ(QDate(2023, 12, 31), delDate_->date()) << "the dialog keeps the last date";

    prompter_.expect("Удаление данных", "Данные из таблицы \"Telv2\" будут удалены !", Icon::Warning, Buttons::OkCancel,
                     Answer::Ok);
    // Second pass: Ok only, so the erase uses the remembered 2023-12-31. Every remaining row's
    // column-4 date must lie after it, and fewer than 60 rows remain. A smaller file shows the
    // deleted records were packed out.
    QTimer::singleShot(0, delDate_.get(), [this] { delDate_->BtnOk->click(); });
    action("ActionErase_2")->trigger();
    const QAbstractItemModel* shown = tk::test::tableGridOf(*window_, int(1))->model();
    ASSERT_GT(shown->rowCount(), 0);
    EXPECT_EQ(str(QString::number(shown->rowCount())), str(panel(Family::Telv2, 1)));
    EXPECT_LT(shown->rowCount(), 60);
    for (int r = 0; r < shown->rowCount(); ++r)
        EXPECT_GT(QDate::fromString(shown->index(r, 4).data().toString(), "dd.MM.yyyy"), QDate(2023, 12, 31)) << r;
    EXPECT_LT(bytesOf(work_.file("Telv2.dbf")).size(), before.size()) << "packed";
}

TEST_F(FormVormStore, EraseOfAMissingTableReportsTheErrorAndLeavesTheOtherViews)
{
    start(QStringLiteral("small"), {"VaklPdr.dbf"});
    // Rejecting the date dialog does not stop the erase. The confirmation still follows, and only
    // then does the missing file raise the error.
    QTimer::singleShot(0, delDate_.get(), [this] { delDate_->reject(); }); // closed without Ok: the date counts all the same
    prompter_.expect("Удаление данных", "Данные из таблицы \"Vaklpdr\" будут удалены !", Icon::Warning, Buttons::OkCancel,
                     Answer::Ok);
    prompter_.expectErrorStartingWith("ТК4718ЕН-менеджер", "нет файла VaklPdr.dbf в папке");
    action("ActionErase_PDr")->trigger();
    EXPECT_EQ(tk::familyInfo(tk::Family::VaklPdr).tab, tk::test::part<QTabWidget>(*window_, "PageControl1")->currentIndex());
    // The missing ВАКЛ-ПДР table leaves the ВАКЛ-ДР view at its 18 rows.
    EXPECT_EQ("18", str(panel(Family::VaklDr, 1)));
}

TEST_F(FormVormStore, EmptyingAGridDisablesItsWriteAndSpreadsheetExportAndShowsZero)
{
    const tk::test::ExportPlace spreadsheets; // spreadsheet files can be made
    // An empty directory: only the hand-filled reader grids matter here.
    start(QString());
    for (Family f : {Family::Vakl4, Family::Zkv}) {
        // Three records of "1" in every column go into ВАКЛ-4 and the ЗКВ grid. Their count panels
        // are set to 3 by hand.
        for (int i = 0; i < 3; ++i)
            grid(f).appendRecord(QStringList(grid(f).columnCount(), QStringLiteral("1")));
        tk::test::familyStatusBarOf(*window_, int(size_t(f)))->setPanelText(0, "3");
    }
    window_->EnableExchangeActions();
    for (const char* a : {"ActionWrite_4", "ActionExportVakl", "ActionExpVakl", "ActionDbVakl", "ActionExportZkv"})
        ASSERT_TRUE(action(a)->isEnabled()) << a;

    action("ActionClear_4")->trigger();
    EXPECT_EQ(tk::familyInfo(tk::Family::Vakl4).tab, tk::test::part<QTabWidget>(*window_, "PageControl1")->currentIndex());
    // Grid: 0 records plus 2 rows. The view shows one row fewer, leaving the single empty last
    // row.
    EXPECT_EQ(2, grid(Family::Vakl4).rowCount());
    EXPECT_EQ(1, tk::test::readerGridOf(*window_, int(2))->model()->rowCount()) << "the empty last row stays";
    EXPECT_EQ("0", str(panel(Family::Vakl4, 0)));
    EXPECT_FALSE(action("ActionWrite_4")->isEnabled());
    EXPECT_FALSE(action("ActionExportVakl")->isEnabled());
    EXPECT_TRUE(action("ActionExpVakl")->isEnabled()) << "text export keeps its state";
    EXPECT_TRUE(action("ActionDbVakl")->isEnabled()) << "DBMS export keeps its state";
    EXPECT_EQ(5, grid(Family::Zkv).rowCount()) << "other grids are left alone";

    // The header keeps changing while the link is up; the emptied grid's panel stays at 0.
    emit window_->readerData().headerChanged();
    EXPECT_EQ("0", str(panel(Family::Vakl4, 0)));

    action("ActionClear_Zkv")->trigger();
    EXPECT_EQ(2, grid(Family::Zkv).rowCount());
    EXPECT_FALSE(action("ActionExportZkv")->isEnabled());
    EXPECT_EQ("0", str(panel(Family::Zkv, 0)));
}

TEST_F(FormVormStore, DeleteKeyRemovesTheSelectedRecordAfterTheQuestion)
{
    start(QString());
    struct Case {
        int records;      // in the grid
        // Record r sits in grid row r, so view row 0 is record 1. With 3 records, view row 3 is
        // the trailing empty row.
        int viewRow;      // the selected row of the view (grid row - 1)
        bool asked;
        Answer answer;
        QStringList left; // meter numbers left
    };
    const Case cases[] = {
        {3, 3, false, Answer::Ok, {"1", "2", "3"}},     // the trailing empty row
        {0, 0, false, Answer::Ok, {}},                  // no records
        {3, 1, true, Answer::Cancel, {"1", "2", "3"}},
        {3, 1, true, Answer::Ok, {"1", "3"}},
        {3, 2, true, Answer::Ok, {"1", "2"}},           // the last record
        {1, 0, true, Answer::Ok, {}},
    };
    QTableView* view = tk::test::readerGridOf(*window_, int(1));
    tk::test::part<QTabWidget>(*window_, "PageControl1")->setCurrentIndex(tk::familyInfo(tk::Family::Telv2).tab);
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.records << " records, row " << c.viewRow);
        grid(Family::Telv2).clear();
        for (int i = 1; i <= c.records; ++i)
            appendTelv2(grid(Family::Telv2), i, QDate(2025, 1, 1));
        // The count panel is set by hand. The Delete key must leave it as it is, as the last check
        // in the loop requires.
        tk::test::familyStatusBarOf(*window_, int(1))->setPanelText(0, QString::number(c.records));
        view->setCurrentIndex(view->model()->index(c.viewRow, 3));
        // The question is expected only for a real record. The empty row and an empty grid delete
        // nothing silently.
        if (c.asked)
            prompter_.expect("ТЕЛВ-2", "Удалить строку из обменника?", Icon::Question, Buttons::OkCancel, c.answer);
        QTest::keyClick(view, Qt::Key_Delete);
        EXPECT_TRUE(prompter_.allAnswered());
        QStringList left;
        for (int r = 1; r <= grid(Family::Telv2).recordCount(); ++r) {
            // Column 3 holds the meter number given by appendTelv2. The stored reading of each
            // remaining row must carry the same number, so a removal shifts readings together with
            // their texts.
            left << QString::number(grid(Family::Telv2).cell(r, 3).toInt());
            EXPECT_EQ(left.back().toInt(), grid(Family::Telv2).meterReading(r)->number) << "the reading goes with its texts";
        }
        EXPECT_EQ(c.left, left);
        // The two non-record rows stay after any deletion.
        EXPECT_EQ(c.left.size() + 2, grid(Family::Telv2).rowCount());
        EXPECT_EQ(str(QString::number(c.records)), str(panel(Family::Telv2, 0))) << "the count is not updated";
    }
}

TEST_F(FormVormStore, DoubleClickOnATableRowDecodesItsStatusWithTheFamilysModel)
{
    start();
    tk::reader::TFormStatus status(window_.get());
    window_->setStatusWindow(&status);
    tk::test::part<QTabWidget>(*window_, "PageControl1")->setCurrentIndex(tk::familyInfo(tk::Family::VaklDr).tab);
    window_->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
    QTableView* db = tk::test::tableGridOf(*window_, int(3));
    const QAbstractItemModel* m = db->model();
    int row = 0;
    // Finds the first row whose status (column 6) is nonzero, so the decoded value is not the
    // default 0.
    while (row < m->rowCount() && m->index(row, 6).data().toString().toInt() == 0)
        ++row;
    ASSERT_LT(row, m->rowCount()) << "a row with a status above 0";
    const int value = m->index(row, 6).data().toString().toInt();
    const QModelIndex cell = m->index(row, 2);
    db->scrollTo(cell);
    const QPoint p = db->visualRect(cell).center();
    // A single click first selects the cell, then the double click opens the status window.
    QTest::mouseClick(db->viewport(), Qt::LeftButton, {}, p);
    QTest::mouseDClick(db->viewport(), Qt::LeftButton, {}, p);
    EXPECT_TRUE(status.isVisible());
    EXPECT_EQ(value, status.SpinStatus->value());
    // Combo index 4 is the model picked for the ВАКЛ-ДР family.
    EXPECT_EQ(4, status.ComboModel->currentIndex()) << "ВАКЛ-ДР";
}

TEST(FormDelDate, CaptionControlsAndTheDateOfLastYearsEnd)
{
    // Even on 1 January the default is the end of the year before, 2024-12-31.
    TFormDelDate d(nullptr, QDate(2025, 1, 1));
    EXPECT_EQ("Удаление записей из БД", str(d.windowTitle()));
    EXPECT_EQ("По", str(d.Label1->text()));
    EXPECT_EQ("Ok", str(d.BtnOk->text()));
    EXPECT_EQ(QDate(2024, 12, 31), d.date());
    EXPECT_EQ(str(QLocale().dateFormat(QLocale::ShortFormat)), str(d.DateTimePicker1->displayFormat()));
    EXPECT_TRUE(d.DateTimePicker1->calendarPopup());
    // exec() blocks, so the Ok click is queued to run inside its event loop.
    QTimer::singleShot(0, &d, [&] { d.BtnOk->click(); });
    EXPECT_EQ(QDialog::Accepted, d.exec());
    d.show();
    EXPECT_EQ(d.minimumSize(), d.maximumSize()) << "a fixed border";
}

} // namespace
