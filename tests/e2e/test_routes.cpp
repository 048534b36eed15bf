// Routes through the manager's window against the emulator on a pty: a route loaded from the
// route table of the working directory, written into a reader slot and read back; task runs,
// also after the route went to a spreadsheet, and tasks refused before the reader is emptied.
#include "ExportTestSupport.h"
#include "ManagerOnSim.h"

#include "common/Cp1251.h"
#include "manager/TFormVorm.h"
#include "reader/Engine.h"
#include "routes/RouteRecord.h"
#include "routes/RouteState.h"
#include "routes/TFormAbbr.h"
#include "routes/TFormAlternative.h"
#include "routes/TFormRouteList.h"
#include "store/dbf/LocalSql.h"
#include "store/dbf/Restructure.h"
#include "store/dbf/StandardTables.h"
#include "store/reading/ReadingStore.h"

#include <QAction>
#include <QApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <gtest/gtest.h>

using namespace tk;
using namespace tk::test;

namespace {

// Runs the manager's window on the emulator with the three route dialogs attached. Its helpers
// fill the route table, answer the dialogs, and read back the route list and the reader's slots.
class RoutesEndToEnd : public ManagerOnSim {
protected:
    void SetUp() override
    {
        // The callback given to start creates an empty Route.dbf with the standard Route schema in
        // the working directory, so each test adds only its own points.
        start([&] { dbf::createTable(work.filePath("Route.dbf"), dbf::standardTable(QStringLiteral("Route"))->schema); });
        // Each dialog has the window as its Qt parent, which deletes it; the raw pointers below
        // stay valid while the window lives.
        routeList = new routes::TFormRouteList(w.get());
        alternative = new routes::TFormAlternative(w.get());
        abbr = new routes::TFormAbbr(w->abbreviations(), work.filePath(""), prompter, w.get());
        w->setRouteDialogs(routeList, alternative, abbr);
        // Waits up to ten seconds until the window is idle and the engine holds at least one
        // street; only then does a test begin.
        ASSERT_TRUE(QTest::qWaitFor([&] { return idle() && w->engine().streets().size() > 0; }, 10000));
    }

    // Fixes run's default timeout at twenty seconds for this fixture.
    bool run(const char* action, int timeoutMs = 20000) { return ManagerOnSim::run(action, timeoutMs); }
    void addPoint(const char* route, qint64 pers, const char* street, const char* house, int number, int ctype)
    {
        // Inserts one route point into Route through named parameters, with an empty subscriber.
        // pers is 64-bit, so ten-digit accounts such as 9999999999 fit.
        w->readingStore().sql().execute(
            {QStringLiteral("INSERT INTO Route (pers, street, house, number, ctype, subscriber, route)"),
             QStringLiteral("VALUES (:p, :s, :h, :n, :t, '', :r)")},
            store::Params().integer("p", pers).text("s", QString::fromUtf8(street)).text("h", QString::fromUtf8(house))
                .integer("n", number).integer("t", ctype).text("r", QString::fromUtf8(route)));
    }
    // Hands the answer for dialog type D to the shared whenShown helper, with the window as the
    // dialog's parent.
    template <class D, class F> void whenShown(F answer) { tk::test::whenShown<D>(w.get(), answer); }
    void chooseRoutes(const QStringList& names)
    {
        // Selects exactly the items whose text is in names, clears every other one, and confirms
        // with OK.
        whenShown<routes::TFormRouteList>([names](routes::TFormRouteList* d) {
            auto* list = d->findChild<QListWidget*>("ListRoute");
            for (int i = 0; i < list->count(); ++i)
                list->item(i)->setSelected(names.contains(list->item(i)->text()));
            d->findChild<QPushButton*>("BtnOk")->click();
        });
    }
    // Copies the route list as the window holds it, kRouteColumns cells per row, so whole rows can
    // be compared.
    QList<QStringList> routeRows() const
    {
        QList<QStringList> rows;
        const TextList& list = w->routeState().list();
        for (int r = 0; r < list.rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < routes::kRouteColumns; ++c)
                row << list.cell(r, c);
            rows << row;
        }
        return rows;
    }
    // The saved state keeps each slot under the route number plus seven, so route 4 is key "11".
    QJsonObject slot(int route) { return savedState()["databases"].toObject()[QString::number(route + 7)].toObject(); }

    routes::TFormRouteList* routeList = nullptr;
    routes::TFormAlternative* alternative = nullptr;
    routes::TFormAbbr* abbr = nullptr;
};

} // namespace

TEST_F(RoutesEndToEnd, RouteFromTheTableWrittenIntoASlotReadsBackUnchanged)
{
    // Three points on one route and one on another; only the chosen route's three should reach the
    // list.
    addPoint("Набережная", 1234567890, "НАБЕРЕЖНАЯ", "12/3", 42, 1);
    addPoint("Набережная", 9999999999, "Садовая", "7А", 654321, 4);
    // No street and type 0: its row shows the account padded to ten digits, the number padded to
    // six, and type 0 as "ТЕЛВ-1".
    addPoint("Набережная", 5, "", "300", 7, 0);
    addPoint("Другой", 6, "МИРА", "1", 8, 2);

    chooseRoutes({QStringLiteral("Набережная")});
    w->action("ActionRouteFromBd")->trigger();
    EXPECT_EQ(QStringLiteral("Набережная"), part<QLineEdit>(*w, "EditRoute")->text());
    ASSERT_EQ(3, routeRows().size());
    EXPECT_EQ(QStringList({"0000000005", "", "300", "000007", "ТЕЛВ-1"}), routeRows()[2]);
    EXPECT_TRUE(w->action("ActionWriteRoute")->isEnabled()) << "the link is up and the list holds points";

    // Route 4, which ends up under saved key "11".
    part<QSpinBox>(*w, "SpinRoute")->setValue(4);
    ASSERT_TRUE(run("ActionWriteRoute"));
    const QJsonObject written = slot(4);
    EXPECT_EQ(3, written["records"].toArray().size());
    EXPECT_TRUE(part<QSpinBox>(*w, "SpinRoute")->isEnabled()) << "the route number is free again";

    QList<QStringList> expected = routeRows();
    // Read back, accounts lose their leading zeros, so "0000000005" is expected as "5".
    for (QStringList& row : expected)
        row[routes::ColAccount] = QString::number(row[routes::ColAccount].toLongLong());
    // The reader's street base already had this street (in capitals): the entry refers to it.
    expected[1][routes::ColStreet] = QStringLiteral("САДОВАЯ");
    ASSERT_TRUE(run("ActionReadRoute"));
    EXPECT_EQ(QStringLiteral("Набережная"), part<QLineEdit>(*w, "EditRoute")->text());
    EXPECT_EQ(expected, routeRows());
    // Reading a route also switches the window to the routes tab.
    EXPECT_EQ(manager::TabRoutes, part<QTabWidget>(*w, "PageControl1")->currentIndex());
}

TEST_F(RoutesEndToEnd, TaskOfThreeRoutesFillsSlotsOneToThreeAndLeavesTheNumberAtFour)
{
    addPoint("Север", 1, "ЛЕНИНА", "1", 1, 0);
    addPoint("Юг", 2, "МИРА", "2", 2, 1);
    addPoint("Юг", 3, "МИРА", "3", 3, 1);
    addPoint("Запад", 4, "ПОЛЕВАЯ", "4", 4, 3);
    addPoint("Восток", 5, "ПОЛЕВАЯ", "5", 5, 3);

    // The first dialog chooses the route table over files; the list dialog then picks three of the
    // four routes.
    whenShown<routes::TFormAlternative>([](routes::TFormAlternative* d) { d->findChild<QPushButton*>("BtnTable")->click(); });
    chooseRoutes({QStringLiteral("Север"), QStringLiteral("Юг"), QStringLiteral("Запад")});
    // Prompts are expected in the order given: the wipe confirmation first, then the completion
    // notice.
    prompter.expect("Загрузка задания",
                    "Все имеющиеся в ридере данные будут уничтожены. В ридер будут занесены новые данные из базы данных.",
                    Prompter::Icon::Question, Prompter::Buttons::OkCancel, Prompter::Answer::Ok);
    prompter.expect("Загрузка задания", "Загрузка задания завершена.", Prompter::Icon::Information, Prompter::Buttons::Ok,
                    Prompter::Answer::Ok);
    // Sixty seconds, as the task erases the reader and then writes three routes.
    ASSERT_TRUE(run("ActionWizard", 60000));
    // The task list is in the dialog's order: Запад, Север, Юг (ascending names).
    EXPECT_EQ(QStringLiteral("Запад"), slot(1)["name"].toString());
    EXPECT_EQ(QStringLiteral("Юг"), slot(3)["name"].toString());
    EXPECT_EQ(1, slot(1)["records"].toArray().size());
    EXPECT_EQ(1, slot(2)["records"].toArray().size());
    EXPECT_EQ(2, slot(3)["records"].toArray().size());
    EXPECT_TRUE(slot(4)["name"].toString().isEmpty()) << "what the reader held before is gone";
    // After three routes the spin box shows the next free number.
    EXPECT_EQ(4, part<QSpinBox>(*w, "SpinRoute")->value());
}

TEST_F(RoutesEndToEnd, TaskWithARefusedRowFinishes)
{
    addPoint("А", 1, "", "1", 1, 0);
    addPoint("Б", 2, "", "2", 2, 0);
    // An error set up in the emulator; the prompts below show it falls on the only record of route
    // А.
    ASSERT_TRUE(sim->command("error 8 4 8"));
    whenShown<routes::TFormAlternative>([](routes::TFormAlternative* d) { d->findChild<QPushButton*>("BtnTable")->click(); });
    chooseRoutes({QStringLiteral("А"), QStringLiteral("Б")});
    prompter.expect("Загрузка задания",
                    "Все имеющиеся в ридере данные будут уничтожены. В ридер будут занесены новые данные из базы данных.",
                    Prompter::Icon::Question, Prompter::Buttons::OkCancel, Prompter::Answer::Ok);
    // Answering Yes skips the refused record and goes on with route Б.
    prompter.expect("Запись маршрута",
                    "Ошибка при записи лиц. счет 0000000001 улица  дом 1 счетчик №000001 тип счетчика \"ТЕЛВ-1\". Продолжить со следующей записи ?",
                    Prompter::Icon::Error, Prompter::Buttons::YesNo, Prompter::Answer::Yes);
    prompter.expect("Загрузка задания", "Загрузка задания завершена.", Prompter::Icon::Information, Prompter::Buttons::Ok,
                    Prompter::Answer::Ok);
    ASSERT_TRUE(run("ActionWizard", 60000));
    // Route А still takes slot 1, empty, so Б lands in slot 2.
    EXPECT_EQ(0, slot(1)["records"].toArray().size());
    EXPECT_EQ(1, slot(2)["records"].toArray().size());
}

namespace {

class RouteExportEndToEnd : public RoutesEndToEnd {
protected:
    ExportPlace place; // made before the window, which asks whether exports can work
};

} // namespace

TEST_F(RouteExportEndToEnd, RouteListReloadedAfterItsExportAndATaskRunAfterOne)
{
    addPoint("Север", 1, "ЛЕНИНА", "1", 1, 0);
    addPoint("Север", 2, "ЛЕНИНА", "2", 2, 0);
    addPoint("Юг", 3, "МИРА", "3", 3, 1);
    // The view's model is taken once; the checks below show that this same model follows each new
    // list.
    const QAbstractItemModel* shown = part<QTableView>(*w, "ListRoute")->model();
    auto exportRoute = [&](int count) {
        // Offered from the poll's next cycle on.
        ASSERT_TRUE(QTest::qWaitFor([&] { return w->action("ActionRouteExcel")->isEnabled(); }, 5000));
        w->action("ActionRouteExcel")->trigger();
        // count is the number of exports so far in this test, not per call.
        ASSERT_EQ(count, place.opened(count).size());
    };

    chooseRoutes({QStringLiteral("Север")});
    w->action("ActionRouteFromBd")->trigger();
    exportRoute(1);
    // The list is replaced after the export, and the tab's view follows it.
    chooseRoutes({QStringLiteral("Юг")});
    w->action("ActionRouteFromBd")->trigger();
    ASSERT_EQ(1, routeRows().size());
    // The view shows Юг's one row, not the two rows of Север exported before.
    EXPECT_EQ(1, shown->rowCount());
    EXPECT_EQ(QStringLiteral("0000000003"), shown->index(0, 0).data().toString());

    // A task after an export replaces the list route by route.
    exportRoute(2);
    whenShown<routes::TFormAlternative>([](routes::TFormAlternative* d) { d->findChild<QPushButton*>("BtnTable")->click(); });
    chooseRoutes({QStringLiteral("Север"), QStringLiteral("Юг")});
    prompter.expect("Загрузка задания",
                    "Все имеющиеся в ридере данные будут уничтожены. В ридер будут занесены новые данные из базы данных.",
                    Prompter::Icon::Question, Prompter::Buttons::OkCancel, Prompter::Answer::Ok);
    prompter.expect("Загрузка задания", "Загрузка задания завершена.", Prompter::Icon::Information, Prompter::Buttons::Ok,
                    Prompter::Answer::Ok);
    ASSERT_TRUE(run("ActionWizard", 60000));
    // The task put Север's two points into slot 1 and Юг into slot 2.
    EXPECT_EQ(2, slot(1)["records"].toArray().size());
    EXPECT_EQ(QStringLiteral("Юг"), slot(2)["name"].toString());
    // One row, as the task replaces the list route by route instead of adding to it.
    EXPECT_EQ(1, shown->rowCount());
}

TEST_F(RoutesEndToEnd, TaskWhoseRouteCannotBeLoadedLeavesTheReaderAsItWas)
{
    // The reader's databases before any task; every failed task below must leave them equal.
    const QJsonValue before = savedState()["databases"];
    // Key "0" holds readings, so any wipe of the reader would show up.
    ASSERT_FALSE(before["0"]["records"].toArray().isEmpty()) << "the demo reader holds readings";
    const QString confirmTable =
        QStringLiteral("Все имеющиеся в ридере данные будут уничтожены. В ридер будут занесены новые данные из базы данных.");
    const QString notLoaded = QStringLiteral("\nЗадание не загружено, данные в ридере не изменены.");

    // A route taken out of the table while the user was choosing.
    addPoint("Север", 1, "ЛЕНИНА", "1", 1, 0);
    addPoint("Юг", 2, "МИРА", "2", 2, 1);
    whenShown<routes::TFormAlternative>([](routes::TFormAlternative* d) { d->findChild<QPushButton*>("BtnTable")->click(); });
    whenShown<routes::TFormRouteList>([this](routes::TFormRouteList* d) {
        d->findChild<QListWidget*>("ListRoute")->selectAll();
        // Removes Юг from the table after the list was filled but before OK, so the task cannot
        // find it when it loads the route.
        w->readingStore().sql().execute({QStringLiteral("DELETE FROM Route WHERE route = 'Юг'")});
        d->findChild<QPushButton*>("BtnOk")->click();
    });
    prompter.expect("Загрузка задания", confirmTable, Prompter::Icon::Question, Prompter::Buttons::OkCancel, Prompter::Answer::Ok);
    // The error names the missing route and ends with notLoaded.
    prompter.expectError("Загрузка задания", QStringLiteral("В таблице маршрутов нет маршрута \"Юг\".") + notLoaded);
    ASSERT_TRUE(run("ActionWizard"));
    // Nothing in the reader changed, although the wipe was confirmed.
    EXPECT_EQ(before, savedState()["databases"]);

    // Route files: the question on a bad line comes first, then the file that cannot be read
    // ends the task.
    const QString good = work.filePath("Первый.txt"), bad = work.filePath("Второй.txt"), missing = work.filePath("Нет.txt");
    // good holds one valid line, bad's second line has an unknown counter type, and missing is
    // never created.
    for (const auto& [path, text] : {std::pair{good, "1;ЛЕНИНА;1;1;ТЕЛВ-1\r\n"}, std::pair{bad, "2;МИРА;2;2;ТЕЛВ-2\r\n3;МИРА;3;3;Гидрометр\r\n"}}) {
        QFile f(path);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Route files are written in CP1251 with CRLF line ends.
        f.write(toCp1251(QString::fromUtf8(text)));
    }
    whenShown<routes::TFormAlternative>([](routes::TFormAlternative* d) { d->findChild<QPushButton*>("BtnFiles")->click(); });
    // The file dialog returns all three paths, the missing one last.
    prompter.answerFiles({good, bad, missing});
    prompter.expect("Загрузка задания",
                    "Все имеющиеся в ридере данные будут уничтожены. В ридер будут занесены новые данные из выбранных файлов.",
                    Prompter::Icon::Question, Prompter::Buttons::OkCancel, Prompter::Answer::Ok);
    // The bad second line of bad is asked about first; Yes keeps loading.
    prompter.expect("Ошибка в файле", "Ошибка в строке №2. Неверный тип счетчика. Продолжить загрузку ?", Prompter::Icon::Error,
                    Prompter::Buttons::YesNo, Prompter::Answer::Yes);
    // Then the file that cannot be opened ends the task with an error naming it.
    prompter.expectErrorStartingWith("Загрузка задания", QStringLiteral("Не удалось открыть файл ") + missing);
    ASSERT_TRUE(run("ActionWizard"));
    // Every expected prompt was shown and none is left waiting.
    EXPECT_TRUE(prompter.allAnswered());
    EXPECT_EQ(before, savedState()["databases"]);
    // The last prompt, about the file that could not be opened, also ends with notLoaded.
    EXPECT_TRUE(prompter.asked().back().text.endsWith(notLoaded)) << prompter.asked().back().text.toStdString();
}
