// The route tab's actions in the window, without a reader: loading from the route table and from
// route files in either encoding, the task's limit, the abbreviation dialog.
#include "ManagerTestSupport.h"
#include "ScriptedPrompter.h"
#include "WindowParts.h"

#include "common/Cp1251.h"
#include "manager/TFormVorm.h"
#include "routes/RouteState.h"
#include "routes/TFormAbbr.h"
#include "routes/TFormAlternative.h"
#include "routes/TFormRouteList.h"
#include "store/dbf/LocalSql.h"
#include "store/dbf/Restructure.h"
#include "store/dbf/StandardTables.h"
#include "store/reading/ReadingStore.h"

#include <QAction>
#include <QDir>
#include <QFile>
#include <QTabWidget>
#include <QLineEdit>
#include <QListWidget>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

using namespace tk;
using namespace tk::test;

namespace {

// Drives the main window's route actions with no reader attached, using a scripted prompter and
// dialogs answered by whenShown callbacks. SetUp creates an empty Route table in the scratch
// working directory, builds the window, and then hands it the route list, alternative and
// abbreviation dialogs. Each test seeds the table with addPoints or writes a route file, queues
// the prompter's answers, and registers a whenShown handler before triggering an action, because
// the handler has to be in place when the dialog opens. TearDown destroys the window before it
// checks that every queued prompt was consumed.
class RouteActionsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The Route table is created with the standard schema before the window exists, and it
        // holds no rows until a test adds them.
        dbf::createTable(work_.file("Route.dbf"), dbf::standardTable(QStringLiteral("Route"))->schema);
        // The startup options carry only the program-name argument; their other members are left
        // empty.
        window_ = std::make_unique<manager::TFormVorm>(&prompter_, manager::StartupOptions{{QStringLiteral("Vormer_2005")}, {}, {}});
        routeList_ = new routes::TFormRouteList(window_.get());
        alternative_ = new routes::TFormAlternative(window_.get());
        // The abbreviation dialog edits the window's own abbreviation map and writes its files
        // into the working directory, which is why the abbreviation test looks for files under
        // work_.
        abbr_ = new routes::TFormAbbr(window_->abbreviations(), work_.path(), prompter_, window_.get());
        // The three dialogs have the window as parent, so resetting window_ in TearDown deletes
        // them too; the raw pointers are not used after that.
        window_->setRouteDialogs(routeList_, alternative_, abbr_);
    }
    void TearDown() override
    {
        // The window is destroyed before the check, so any prompt raised during its destruction is
        // counted by allAnswered.
        window_.reset();
        EXPECT_TRUE(prompter_.allAnswered());
    }
    // Inserts count points for one route, with pers and number both running from 1 to count; count
    // 3 gives rows with pers 1, 2 and 3. Street, house, subscriber and ctype are the same fixed
    // values for every row.
    void addPoints(const QString& route, int count)
    {
        for (int i = 0; i < count; ++i)
            window_->readingStore().sql().execute(
                {QStringLiteral("INSERT INTO Route (pers, street, house, number, ctype, subscriber, route)"),
                 QStringLiteral("VALUES (:p, 'МИРА', '1', :n, 1, '', :r)")},
                store::Params().integer("p", i + 1).integer("n", i + 1).text("r", route));
    }
    // Registers a handler that selects every entry in the route list dialog and confirms, for
    // tests that need all seeded routes chosen.
    void chooseAll()
    {
        whenShown<routes::TFormRouteList>(window_.get(), [](routes::TFormRouteList* d) {
            d->findChild<QListWidget*>("ListRoute")->selectAll();
            d->findChild<QPushButton*>("BtnOk")->click();
        });
    }

    ConfigHome home_;
    WorkDir work_;
    ScriptedPrompter prompter_;
    std::unique_ptr<manager::TFormVorm> window_;
    routes::TFormRouteList* routeList_ = nullptr;
    routes::TFormAlternative* alternative_ = nullptr;
    routes::TFormAbbr* abbr_ = nullptr;
};

} // namespace

// Three points of one route make a single list entry. Choosing it loads three rows, and the second
// row's first cell shows pers 2 padded to ten digits.
TEST_F(RouteActionsTest, RouteFromTheTableFillsTheTabWhileTheLinkIsDown)
{
    addPoints(QStringLiteral("Центр"), 3);
    whenShown<routes::TFormRouteList>(window_.get(), [](routes::TFormRouteList* d) {
        auto* list = d->findChild<QListWidget*>("ListRoute");
        EXPECT_EQ(1, list->count());
        EXPECT_FALSE(d->findChild<QPushButton*>("BtnOk")->isEnabled()) << "nothing chosen yet";
        list->item(0)->setSelected(true);
        d->findChild<QPushButton*>("BtnOk")->click();
    });
    // The handler registered above runs when this action opens the route list.
    window_->action("ActionRouteFromBd")->trigger();
    EXPECT_EQ(QStringLiteral("Центр"), part<QLineEdit>(*window_, "EditRoute")->text());
    EXPECT_EQ(3, window_->routeState().list().rowCount());
    EXPECT_EQ(QStringLiteral("0000000002"), window_->routeState().list().cell(1, 0));
    EXPECT_FALSE(window_->action("ActionWriteRoute")->isEnabled()) << "no link, nothing to write to";

    // The name typed by hand is the route's name.
    part<QLineEdit>(*window_, "EditRoute")->clear();
    // Key events are typed, not set, so the edit is changed as a user would change it; the route
    // state's name follows the typed text.
    QTest::keyClicks(part<QLineEdit>(*window_, "EditRoute"), QStringLiteral("Sever 2"));
    EXPECT_EQ(QStringLiteral("Sever 2"), window_->routeState().name());
}

// 56 routes with one point each exceed the 55 named in the expected error, so the task is refused.
TEST_F(RouteActionsTest, TaskOfMoreRoutesThanSlotsIsRefusedBeforeAnythingHappens)
{
    // arg(r, 2, 10, '0') pads to two digits: r = 7 gives Р07.
    for (int r = 1; r <= 56; ++r)
        addPoints(QStringLiteral("Р%1").arg(r, 2, 10, QLatin1Char('0')), 1);
    // BtnTable takes the route-table path in the alternative dialog, and that path then opens the
    // list dialog that chooseAll handles.
    whenShown<routes::TFormAlternative>(window_.get(),
                                        [](routes::TFormAlternative* d) { d->findChild<QPushButton*>("BtnTable")->click(); });
    chooseAll();
    // The error is queued before the trigger because the action raises it while it runs.
    prompter_.expectError("Загрузка задания", "В ридер можно загрузить не более 55 маршрутов; выбрано 56.");
    // The wizard action is enabled explicitly so its current state cannot block the trigger.
    window_->action("ActionWizard")->setEnabled(true);
    window_->action("ActionWizard")->trigger();
    // After the refusal the engine has not moved past the clock step, and no task list was built.
    EXPECT_LE(window_->engine().stepNo(), reader::StepClock);
    EXPECT_TRUE(window_->routeState().taskList().isEmpty());
}

// Cancel leaves the typed line live in the window's abbreviation map but writes no file. Ok then
// writes the map, including that line, encoded with toCp1251 and with CRLF line ends.
TEST_F(RouteActionsTest, AbbreviationsAreWrittenOnlyByOkButEditsMapAtOnce)
{
    const QString dr = QStringLiteral("Abbr_vakl_dr.txt");
    whenShown<routes::TFormAbbr>(window_.get(), [](routes::TFormAbbr* d) {
        d->findChild<QPlainTextEdit*>("MemoAbbr_3")->setPlainText(QStringLiteral("ВАКЛ-ДР\nТрёхфазный"));
        d->findChild<QPushButton*>("BtnCancel")->click();
    });
    window_->action("ActionAbbr")->trigger();
    EXPECT_FALSE(QFile::exists(work_.file(dr)));
    // A lowercase query with an extra word still finds the entry added above, even though the
    // dialog was cancelled.
    EXPECT_EQ(0xA3, window_->abbreviations().typeCode(QStringLiteral("трёхфазный счетчик")));

    whenShown<routes::TFormAbbr>(window_.get(), [](routes::TFormAbbr* d) { d->findChild<QPushButton*>("BtnOk")->click(); });
    window_->action("ActionAbbr")->trigger();
    QFile f(work_.file(dr));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // The file holds exactly the memo's lines, and every line ends in CRLF, the last one included.
    EXPECT_EQ(toCp1251(QStringLiteral("ВАКЛ-ДР\r\nТрёхфазный\r\n")), f.readAll());
    EXPECT_TRUE(QFile::exists(work_.file("Abbr_lum.txt"))) << "Ok writes all five";
}

TEST_F(RouteActionsTest, RouteFileIsReadThroughTheAddOnWithItsBadLinesReported)
{
    const QString path = work_.file("Заречье.txt");
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(toCp1251(QStringLiteral("1000000001;Ленина;12;100001;ТЕЛВ-1\r\n"
                                    "1000000002;Ленина;12/2;100002;Гидрометр\r\n"
                                    "1000000003;Мира;7А;200017;BAКЛ-4\r\n")));
    f.close();
    prompter_.answerFile(path);
    prompter_.expect("Ошибка в файле", "Ошибка в строке №2. Неверный тип счетчика. Продолжить загрузку ?",
                     Prompter::Icon::Error, Prompter::Buttons::YesNo, Prompter::Answer::Yes);
    // The current directory is recorded so the test can check that the file dialog path leaves it
    // unchanged.
    const QString cwd = QDir::currentPath();
    window_->action("ActionLoadRoute")->trigger();
    EXPECT_EQ(cwd, QDir::currentPath());
    EXPECT_EQ(QStringLiteral("Заречье"), part<QLineEdit>(*window_, "EditRoute")->text());
    ASSERT_EQ(2, window_->routeState().list().rowCount());
    EXPECT_EQ(QStringLiteral("BAКЛ-4"), window_->routeState().list().cell(1, 4));
    // Loading a file switches the page control to the routes tab.
    EXPECT_EQ(manager::TabRoutes, part<QTabWidget>(*window_, "PageControl1")->currentIndex());

    // Cancelled: nothing changes.
    prompter_.answerFile(QString());
    // The empty path answers the file dialog as cancelled, so the two earlier rows stay.
    window_->action("ActionLoadRoute")->trigger();
    EXPECT_EQ(2, window_->routeState().list().rowCount());
}

// Each case writes the same Маршрут.txt and loads it; the expected streets show whether the file
// was decoded in its actual encoding.
TEST_F(RouteActionsTest, RouteFileIsDecodedInTheEncodingOfTheWholeFile)
{
    // "Р№" in Windows-1251 is D0 B9, well-formed UTF-8 for "й": with a type name of Latin letters
    // the whole first line is well-formed UTF-8. The line after it tells that the file is not.
    whenShown<routes::TFormAbbr>(window_.get(), [](routes::TFormAbbr* d) {
        // Adding T1 to MemoAbbr_0 makes the sample lines' type valid, so no error prompt
        // interrupts the loop; Cancel keeps the edit in the map without writing a file.
        auto* telv1 = d->findChild<QPlainTextEdit*>("MemoAbbr_0");
        telv1->setPlainText(telv1->toPlainText() + QStringLiteral("\nT1"));
        d->findChild<QPushButton*>("BtnCancel")->click();
    });
    window_->action("ActionAbbr")->trigger();
    // The first line has street Р№ and type T1, and the second has a ТЕЛВ-2 type.
    const QString lines = QStringLiteral("1;Р№;1;1;T1\r\n2;Ленина;2;2;ТЕЛВ-2\r\n");
    struct Case {
        const char* name;
        QByteArray content;
        QStringList streets;
    };
    // Reads a shipped example file; if the open fails, a failure is recorded and an empty array is
    // returned.
    auto sample = [](const char* name) {
        QFile f(QStringLiteral(TK_ADDON_EXAMPLES "/") + name);
        EXPECT_TRUE(f.open(QIODevice::ReadOnly)) << name;
        return f.readAll();
    };
    const std::vector<Case> cases = {
        {"windows-1251", toCp1251(lines), {"Р№", "Ленина"}},
        {"utf-8", lines.toUtf8(), {"Р№", "Ленина"}},
        {"utf-8 with its mark", "\xEF\xBB\xBF" + lines.toUtf8(), {"Р№", "Ленина"}},
        {"route-1.txt", sample("route-1.txt"), {"Ленина", "Ленина", "Садовая", "Набережная", "Мира"}},
        {"route-2-utf8.txt", sample("route-2-utf8.txt"), {"Ленина", "Ленина"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = work_.file("Маршрут.txt");
        QFile f(path);
        // Truncate stops a shorter case from keeping the tail of a longer earlier one.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(c.content);
        f.close();
        prompter_.answerFile(path);
        window_->action("ActionLoadRoute")->trigger(); // no bad line: no question
        QStringList streets;
        // Column 1 of each route row is the street.
        for (int r = 0; r < window_->routeState().list().rowCount(); ++r)
            streets << window_->routeState().list().cell(r, 1);
        EXPECT_EQ(c.streets, streets);
    }
}
