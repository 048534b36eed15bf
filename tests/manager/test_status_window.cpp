// The status window, and the ways the main window leads to it: the menu item, the tooltip and the
// double-click on a status cell, and a local-table row.
#include "WindowParts.h"
#include "ManagerTestSupport.h"
#include "Readings.h"
#include "ScriptedPrompter.h"

#include "reader/Engine.h"
#include "common/Families.h"
#include "common/StatusDecoding.h"
#include "reader/TFormStatus.h"
#include "manager/TFormVorm.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QHelpEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPlainTextEdit>
#include <QScreen>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QToolTip>
#include <gtest/gtest.h>

#include <memory>

using tk::Family;
using tk::manager::TFormVorm;
using tk::reader::TFormStatus;

namespace {

// Tests the status decoding window on its own and the ways the main window reaches it.
// StatusWindow checks the form's fixed layout, how ShowStatus sets the spin box and model combo
// and rebuilds the decoded text, and how user edits change the limit and the text. FormVormStatus
// attaches a status window to a main window, fills one family's grid with readings, and sends
// hover, tooltip and double-click events to its cells. It also uses the NStatus menu item and
// ShowTableRowStatus, and checks what the status window then holds. The constant holds a decoded
// line that several expected texts share.
const QString T1 = QStringLiteral("Дата и время таймера не установлены.");

// Converting to std::string makes failure messages print readable text.
std::string str(const QString& s)
{
    return s.toStdString();
}

class StatusWindow : public ::testing::Test {
protected:
    TFormStatus window_;
};

TEST_F(StatusWindow, StartsEmptyAndHiddenAtTheTopRightOfTheScreen)
{
    EXPECT_EQ("Расшифровка статуса", str(window_.windowTitle()));
    EXPECT_EQ(QSize(345, 140), window_.size());
    EXPECT_EQ(window_.minimumSize(), window_.maximumSize()) << "fixed size";
    EXPECT_EQ("Статус: ", str(window_.LabelStatus->text()));
    EXPECT_EQ(tk::statusModelNames(), [&] {
        QStringList items;
        for (int i = 0; i < window_.ComboModel->count(); ++i)
            items << window_.ComboModel->itemText(i);
        return items;
    }());
    // No model is selected at the start, so the decoded text stays empty until one is chosen.
    EXPECT_EQ(-1, window_.ComboModel->currentIndex());
    EXPECT_EQ(0, window_.SpinStatus->minimum());
    EXPECT_EQ(255, window_.SpinStatus->maximum());
    EXPECT_TRUE(window_.MemoStatus->isReadOnly());
    EXPECT_EQ("", str(window_.text()));
    EXPECT_EQ(Qt::ScrollBarAlwaysOn, window_.MemoStatus->verticalScrollBarPolicy());
    EXPECT_EQ(QColor(255, 251, 240), window_.MemoStatus->palette().color(QPalette::Base));
    EXPECT_FALSE(window_.isModal());
    EXPECT_FALSE(window_.isVisible());

    // The window places itself so that its frame touches the top right corner of the primary
    // screen.
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(screen.top(), window_.frameGeometry().top());
    EXPECT_EQ(screen.right(), window_.frameGeometry().right());
}

// With show false, the spin box clamps the value into 0..255 and the combo selects the model when
// it exists; 7 does not exist, which leaves -1. The maximum stays 255 even for model 6.
TEST_F(StatusWindow, ShowStatusHoldsTheValueToTheBoundsTheBoxHasNow)
{
    struct Case {
        int value, model;
        int shownValue, selected;
        QString text;
    };
    const Case cases[] = {
        {72, 0, 72, 0, T1 + "\nНет связи с ЖКВ."},
        {300, 0, 255, 0, "Выключение питания"},
        {-5, 4, 0, 4, ""},
        // The limit follows the model only when the user changes something.
        {65535, 6, 255, 6, "Фаза A : отсутствует.\nФаза B : отсутствует.\nФаза C : связь с ЖКВ восстановлена."},
        {3, 7, 3, -1, ""},
    };
    for (const Case& c : cases) {
        window_.ShowStatus(c.value, c.model, false);
        EXPECT_EQ(c.shownValue, window_.SpinStatus->value()) << c.value;
        EXPECT_EQ(c.selected, window_.ComboModel->currentIndex()) << c.value;
        EXPECT_EQ(str(c.text), str(window_.text())) << c.value;
        EXPECT_EQ(255, window_.SpinStatus->maximum()) << c.value;
    }
    EXPECT_FALSE(window_.isVisible()) << "the tooltip's calls leave the window hidden";

    // With show true, the same call also shows and activates the window.
    window_.ShowStatus(129, 3, true);
    EXPECT_TRUE(window_.isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(&window_));
    EXPECT_EQ("Обнаружение нарушения.", str(window_.text()));
}

// Choosing model 6 raises the maximum to 65535 so values above 255 decode. Returning to model 1
// lowers it again, which clamps the value to 255, and the text follows that clamped value.
TEST_F(StatusWindow, UserChangesRebuildAndTheDiaryModelRaisesTheLimit)
{
    window_.SpinStatus->setValue(72);
    EXPECT_EQ("", str(window_.text())) << "nothing selected";

    window_.ComboModel->setCurrentIndex(6);
    EXPECT_EQ(65535, window_.SpinStatus->maximum());
    window_.SpinStatus->setValue(0x0C0A);
    EXPECT_EQ("Фиксация нарушения режима потребления.\nФаза A : нет связи с ЖКВ.\n"
              "Фаза B : номер ЖКВ не установлен.\n" + str(T1),
              str(window_.text()));

    window_.ComboModel->setCurrentIndex(1);
    EXPECT_EQ(255, window_.SpinStatus->maximum());
    EXPECT_EQ(255, window_.SpinStatus->value());
    EXPECT_EQ("Разрешен переход на летнее время.\n" + str(T1) + "\nНеисправность таймера календаря.", str(window_.text()))
        << "the text is that of the value the box shows";
}

TEST_F(StatusWindow, TextInTheBoxThatIsNoNumberCountsAsZero)
{
    window_.ShowStatus(5, 0, false);
    EXPECT_EQ("", str(window_.text()));
    // The spin box's line edit is reached as a child because QAbstractSpinBox keeps lineEdit()
    // protected.
    auto* editor = window_.SpinStatus->findChild<QLineEdit*>();
    ASSERT_NE(nullptr, editor);
    editor->clear();
    // Once the editor is cleared, its empty text decodes as 0 under model 0.
    EXPECT_EQ("Режим потребления в норме.", str(window_.text()));
}

// ---- the main window's ways to it ----

class FormVormStatus : public ::testing::Test {
protected:
    void SetUp() override
    {
        window_ = std::make_unique<TFormVorm>(&prompter_, tk::manager::StartupOptions{{QStringLiteral("Vormer_2005")}, {}, {}});
        // The status window has the main window as parent and is also held here. TearDown resets
        // it first, and a deleted QObject leaves its parent's children, so resetting the main
        // window afterwards does not delete it again.
        status_ = std::make_unique<TFormStatus>(window_.get());
        window_->setStatusWindow(status_.get());
    }
    void TearDown() override
    {
        // Hides any tooltip left up, so it does not carry over into the next test.
        QToolTip::hideText();
        status_.reset();
        window_.reset();
        EXPECT_TRUE(prompter_.allAnswered());
    }

    // Readings with the given statuses (none: the reading carries no status); the column before the
    // status shows a number too. A ЖКВ grid gets sensor readings.
    QTableView* gridWithStatuses(Family f, const std::vector<std::optional<int>>& statuses)
    {
        // This is the window's own grid for the family, so the readings appended here are what its
        // view displays.
        tk::TextGrid& grid = window_->readerData().familyGrid(f);
        const tk::regional::Formats formats;
        for (const std::optional<int>& s : statuses) {
            // ЖКВ rows are sensor readings with number and last session 150; for this family the
            // statuses list only sets how many rows are added.
            if (f == Family::Zkv) {
                tk::SensorReading sensor;
                sensor.number = 150;
                sensor.lastSession = 150;
                grid.appendReading(sensor, formats);
                continue;
            }
            // Every meter reading is the same three-tariff reading, and only its status varies;
            // nullopt leaves it without a status.
            tk::MeterReading m = tk::test::threeTariffReading(150, QDate(2025, 1, 1), tk::test::clockAt(15, 0), f);
            m.status = s;
            grid.appendReading(m, formats);
        }
        // Selecting the family's tab and exposing the window gives the view real geometry, which
        // cellCentre and the mouse events depend on.
        tk::test::part<QTabWidget>(*window_, "PageControl1")->setCurrentIndex(tk::familyInfo(f).tab);
        window_->show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(window_.get()));
        return tk::test::readerGridOf(*window_, int(size_t(f)));
    }
    static QPoint cellCentre(QTableView* v, int row, int col)
    {
        const QModelIndex i = v->model()->index(row, col);
        // Scrolling first keeps the cell's visualRect inside the viewport.
        v->scrollTo(i);
        return v->visualRect(i).center();
    }
    // The mouse comes to rest on a cell; the tooltip text the grid then holds.
    static QString hover(QTableView* v, int row, int col)
    {
        const QPoint p = cellCentre(v, row, col);
        // A move with no buttons pressed: the grid sets its viewport tooltip from the cell under
        // the point, which hover then returns.
        QMouseEvent move(QEvent::MouseMove, p, v->viewport()->mapToGlobal(p), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
        QApplication::sendEvent(v->viewport(), &move);
        return v->viewport()->toolTip();
    }
    // As a mouse sends it: press, release, double-click, release.
    static void doubleClick(QTableView* v, int row, int col)
    {
        const QPoint p = cellCentre(v, row, col);
        // A full click comes before the double-click and a release after it, so the view receives
        // the order of events a mouse produces.
        QTest::mouseClick(v->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseDClick(v->viewport(), Qt::LeftButton, {}, p);
        QTest::mouseRelease(v->viewport(), Qt::LeftButton, {}, p);
    }

    tk::test::ConfigHome home_;
    tk::test::ScriptedPrompter prompter_;
    std::unique_ptr<TFormVorm> window_;
    std::unique_ptr<TFormStatus> status_;
};

// Column 6 holds the status. Hovering a positive value puts the decoded text in the tooltip and
// loads the status window under the grid's model, without showing the window.
TEST_F(FormVormStatus, TooltipOnlyOverAPositiveStatusCell)
{
    QTableView* grid = gridWithStatuses(Family::Telv2, {72, 0, std::nullopt});
    const QString decoded = T1 + "\nНет связи с ЖКВ.";
    EXPECT_EQ(str(decoded), str(hover(grid, 0, 6)));
    EXPECT_FALSE(status_->isVisible()) << "the tooltip leaves the window as it is";
    EXPECT_EQ(72, status_->SpinStatus->value());
    EXPECT_EQ(0, status_->ComboModel->currentIndex());

    const QPoint p = cellCentre(grid, 0, 6);
    // A ToolTip help event at the same point makes Qt show the viewport's tooltip text.
    QHelpEvent help(QEvent::ToolTip, p, grid->viewport()->mapToGlobal(p));
    QApplication::sendEvent(grid->viewport(), &help);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(str(decoded), str(QToolTip::text()));

    struct Cell {
        int row, col;
    };
    // Not the status column; 0 (which model 0 would explain); no status; the empty last row.
    for (const Cell c : {Cell{0, 5}, Cell{1, 6}, Cell{2, 6}, Cell{3, 6}}) {
        EXPECT_EQ("", str(hover(grid, c.row, c.col))) << c.row << "," << c.col;
        // None of these cells loads the window, so it still holds 72 from the first hover.
        EXPECT_EQ(72, status_->SpinStatus->value()) << c.row << "," << c.col;
    }
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); })) << "the tip left with the pointer";
}

// Each family grid carries its status column as the statusLink property, along with its own model.
// The ЖКВ grid has neither, so hovering over it leaves the combo unset.
TEST_F(FormVormStatus, EachGridCarriesItsStatusColumnAndModel)
{
    struct Link {
        Family family;
        int link, model;
    };
    QTableView* zkv = gridWithStatuses(Family::Zkv, {150});
    EXPECT_FALSE(zkv->property("statusLink").isValid());
    EXPECT_EQ("", str(hover(zkv, 0, 6)));
    EXPECT_EQ(-1, status_->ComboModel->currentIndex()) << "the ЖКВ grid has no link";

    for (const Link l : {Link{Family::Telv1, 102, 3}, Link{Family::Telv2, 6, 0}, Link{Family::Vakl4, 38, 1},
                         Link{Family::VaklDr, 134, 4}, Link{Family::VaklPdr, 166, 5}}) {
        QTableView* grid = gridWithStatuses(l.family, {150});
        EXPECT_EQ(l.link, grid->property("statusLink").toInt()) << int(l.family);
        const QString tip = hover(grid, 0, 6);
        EXPECT_EQ(l.model, status_->ComboModel->currentIndex()) << int(l.family);
        // The tip must equal statusLines for the grid's model and the value 150, so the grid and
        // the window decode alike.
        EXPECT_EQ(str(tk::statusLines(l.model, 150).join('\n')), str(tip)) << int(l.family);
    }
}

TEST_F(FormVormStatus, DoubleClickOnAPositiveStatusCellOpensTheWindow)
{
    // Row 0 holds status 0 and row 1 holds 150; only a double-click on 150 in column 6 opens the
    // window, using VaklDr's model 4.
    QTableView* grid = gridWithStatuses(Family::VaklDr, {0, 150});
    doubleClick(grid, 0, 6);
    doubleClick(grid, 1, 5);
    EXPECT_FALSE(status_->isVisible()) << "a 0 and a cell outside the status column open nothing";

    doubleClick(grid, 1, 6);
    EXPECT_TRUE(status_->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(status_.get()));
    EXPECT_EQ(150, status_->SpinStatus->value());
    EXPECT_EQ(4, status_->ComboModel->currentIndex());
    EXPECT_EQ("Фаза A: номер ЖКВ не установлен\nФаза B: нет связи с ЖКВ\nФаза C: отсутствует фаза", str(status_->text()));
}

TEST_F(FormVormStatus, MenuItemShowsTheWindowAsItWas)
{
    // The window is loaded while hidden; the menu item then shows it with the same value, model
    // and text.
    status_->ShowStatus(129, 3, false);
    QAction* item = window_->findChild<QAction*>(QStringLiteral("NStatus"));
    ASSERT_NE(nullptr, item);
    ASSERT_TRUE(item->isEnabled());
    item->trigger();
    EXPECT_TRUE(status_->isVisible());
    EXPECT_TRUE(QTest::qWaitForWindowActive(status_.get()));
    EXPECT_EQ(129, status_->SpinStatus->value());
    EXPECT_EQ(3, status_->ComboModel->currentIndex());
    EXPECT_EQ("Обнаружение нарушения.", str(status_->text()));
}

// In each case the window is shown with the family's model, and the status text is read as a
// number, so blank becomes 0.
TEST_F(FormVormStatus, TableRowDecodedWithItsFamilysModelBlankAsZero)
{
    struct Case {
        Family family;
        const char* statusText;
        int value, model;
        const char* text;
    };
    const Case cases[] = {
        {Family::VaklDr, "150", 150, 4, "Фаза A: номер ЖКВ не установлен\nФаза B: нет связи с ЖКВ\nФаза C: отсутствует фаза"},
        {Family::VaklPdr, "70", 70, 5, "Фаза A : разбаланс каналов.\nФаза B : нет связи с ЖКВ (или ЖКВ не установлен).\n"
                                       "Нет учёта времени."},
        // Unlike a grid cell, a blank or 0 status is still decoded.
        {Family::Telv2, "", 0, 0, "Режим потребления в норме."},
    };
    for (const Case& c : cases) {
        // Hiding the window before each call lets isVisible prove that this call showed it.
        status_->hide();
        window_->ShowTableRowStatus(c.family, QString::fromUtf8(c.statusText));
        EXPECT_TRUE(status_->isVisible()) << c.statusText;
        EXPECT_EQ(c.value, status_->SpinStatus->value()) << c.statusText;
        EXPECT_EQ(c.model, status_->ComboModel->currentIndex()) << c.statusText;
        EXPECT_EQ(c.text, str(status_->text())) << c.statusText;
    }
}

} // namespace
