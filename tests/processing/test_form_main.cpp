// The Kelvadi window on real tables: start-up, the route and point lists, adding, editing,
// deleting points and renaming a route, the settings kept between runs.
#include "FindPart.h"
#include "ProcessingTestSupport.h"
#include "ScriptedPrompter.h"

#include "ExportTestSupport.h"
#include "common/TAboutBox.h"
#include "processing/PointFields.h"
#include "processing/TFormAddPoint.h"
#include "processing/TFormEditPoint.h"
#include "processing/TFormMain.h"
#include "processing/Controls.h"
#include "store/dbf/DbfFile.h"
#include "store/dbf/LocalSql.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTemporaryDir>
#include <QTimer>

using namespace tk;
using namespace tk::processing;
using Icon = Prompter::Icon;
using Buttons = Prompter::Buttons;
using Answer = Prompter::Answer;

using tk::test::part;

namespace {

// Reads the display text of one column for every row of the list's model.
QStringList column(const QTableView* list, int col)
{
    QStringList out;
    for (int r = 0; r < list->model()->rowCount(); ++r)
        out << list->model()->index(r, col).data().toString();
    return out;
}

// Reads the display text of every column of one row.
QStringList row(const QTableView* list, int r)
{
    QStringList out;
    for (int c = 0; c < list->model()->columnCount(); ++c)
        out << list->model()->index(r, c).data().toString();
    return out;
}

// Gives the column 0 text of the selected row, or an empty string when no row or more than one row
// is selected.
QString selectedCaption(const QTableView* list)
{
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    return rows.size() == 1 ? rows.front().data().toString() : QString();
}

// Clears the selection first, then selects each listed row as a whole row.
void selectRows(QTableView* list, std::initializer_list<int> rows)
{
    list->selectionModel()->clearSelection();
    for (int r : rows)
        list->selectionModel()->select(list->model()->index(r, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
}

// The ASSERT returns only from this helper, so a route that is not found stops the selecting while
// the calling test goes on.
void selectRoute(QTableView* routes, const QString& name)
{
    const int r = int(column(routes, 0).indexOf(name));
    ASSERT_GE(r, 0) << name.toStdString();
    selectRows(routes, {r});
}

// A window with its dialogs on the current working directory, the account check on a manual clock.
struct Kelvadi {
    // The prompter and the question are declared before the window, so both exist when the
    // window's constructor uses them, and it may already prompt there. The dialogs are declared
    // after the window, so they are destroyed before it even though the window is their parent.
    explicit Kelvadi(QDate today = QDate(2024, 5, 10)) : window(&prompter, &question, {today})
    {
        auto timer = std::make_unique<test::ManualShot>();
        // The raw pointer is kept before ownership of the timer moves into the add dialog. It
        // stays valid for as long as that dialog lives.
        shot = timer.get();
        edit = std::make_unique<TFormEditPoint>(window.routeTable(), window.prompter(), &window);
        add = std::make_unique<TFormAddPoint>(window.routeTable(), window.prompter(), std::move(timer), &window);
        window.setPointDialogs(add.get(), edit.get());
        // The route list and the point list are looked up through part by their names.
        routes = part<QTableView>(window, "ListEnum");
        points = part<QTableView>(window, "ListRoute");
    }
    // The check runs before any member is destroyed, so a question asked during the window's own
    // destruction would not be counted.
    ~Kelvadi() { EXPECT_TRUE(prompter.allAnswered() && question.allAnswered()) << "every expected question was asked"; }

    QAction* action(const char* name) { return window.action(name); }
    QString panel(int i) { return part<PanelBar>(window, "StatusEnum")->panelText(i); }

    test::ScriptedPrompter prompter;
    test::ScriptedQuestion question;
    TFormMain window;
    test::ManualShot* shot = nullptr;
    std::unique_ptr<TFormEditPoint> edit;
    std::unique_ptr<TFormAddPoint> add;
    QTableView* routes = nullptr;
    QTableView* points = nullptr;
};

// Each value string is spliced into the INSERT unchanged. It must hold SQL literals in the order
// pers, street, house, number, ctype, subscriber, route, and NULL is allowed.
void addRows(const QString& dir, const QStringList& values)
{
    store::LocalSql sql(dir);
    for (const QString& v : values)
        sql.execute({QStringLiteral("INSERT INTO Route(pers,street,house,number,ctype,subscriber,route) VALUES(") + v + QStringLiteral(")")});
}

} // namespace

TEST(FormMain, FirstStartInJanuaryOnEmptyTables)
{
    test::ConfigHome home;
    test::WorkDir wd;
    wd.createTables();
    Kelvadi k(QDate(2024, 1, 15));
    EXPECT_EQ("Обработка данных", k.window.windowTitle());
    EXPECT_EQ(TabCalc, part<QTabWidget>(k.window, "PageControl1")->currentIndex());
    // With today in January, the period starts in December of the previous year and ends on the
    // first of the current month.
    EXPECT_EQ(QDate(2023, 12, 1), part<QDateEdit>(k.window, "DTP1")->date());
    EXPECT_EQ(QDate(2024, 1, 1), part<QDateEdit>(k.window, "DTP2")->date());
    EXPECT_EQ(2024, part<QSpinBox>(k.window, "SpinYear")->value());

    EXPECT_EQ(0, k.routes->model()->rowCount());
    // There is one panel per meter type, and each shows its count after a colon and two spaces.
    const QStringList panels = {"ТЕЛВ-1:  0", "ТЕЛВ-2:  0", "ВАКЛ-4:  0", "ВАКЛ-ДР:  0", "ВАКЛ-ПДР:  0"};
    for (int i = 0; i < 5; ++i)
        EXPECT_EQ(panels[i], k.panel(i));
    // Each combo holds only its empty entry when the tables are empty.
    EXPECT_EQ(1, part<QComboBox>(k.window, "ComboRoute")->count()) << "only the empty entry";
    EXPECT_EQ(1, part<QComboBox>(k.window, "ComboStreet")->count());

    // The designed defaults, and the key made for them.
    EXPECT_TRUE(QFileInfo::exists(home.iniPath()));
    // These values come from defaults because no settings file existed before the window started.
    EXPECT_TRUE(part<QCheckBox>(k.window, "Check_T1")->isChecked());
    EXPECT_FALSE(part<QCheckBox>(k.window, "Check_T2")->isChecked());
    EXPECT_TRUE(part<QCheckBox>(k.window, "CheckDelta")->isChecked());
    EXPECT_TRUE(part<QSpinBox>(k.window, "SpinDay")->isHidden());
    EXPECT_TRUE(part<QLabel>(k.window, "LabelDay")->isHidden());
    // Add and Refresh need no selection. The other actions stay off until a route or point is
    // selected.
    for (const char* name : {"ActionAdd", "ActionRefresh"})
        EXPECT_TRUE(k.action(name)->isEnabled()) << name;
    for (const char* name : {"ActionEdit", "ActionDelete", "ActionRename", "ActionRouteExcel", "ActionCountExcel"})
        EXPECT_FALSE(k.action(name)->isEnabled()) << name;
}

TEST(FormMain, SettingsSurviveARestartAndTheUnsavedBoxesDoNot)
{
    test::ConfigHome home;
    test::WorkDir wd;
    wd.createTables();
    home.put(QStringLiteral("RadioValue_Y"), 1);
    home.put(QStringLiteral("SpinDay"), 25);
    {
        // The scope makes sure the window is closed and destroyed before the stored values are
        // read back.
        Kelvadi k;
        EXPECT_FALSE(part<QSpinBox>(k.window, "SpinDay")->isHidden()) << "shown with RadioValue_Y = 1";
        EXPECT_EQ(25, part<QSpinBox>(k.window, "SpinDay")->value());
        part<QCheckBox>(k.window, "CheckStatus")->setChecked(false);
        part<QCheckBox>(k.window, "CheckFinish")->setChecked(true);
        part<QCheckBox>(k.window, "CheckPers")->setChecked(false);
        part<RadioGroup>(k.window, "RadioValue")->setIndex(1);
        part<QSpinBox>(k.window, "SpinYear")->setValue(2010);
        k.window.close();
    }
    EXPECT_EQ(0, home.raw(QStringLiteral("CheckStatus")).toInt());
    EXPECT_EQ(1, home.raw(QStringLiteral("CheckFinish")).toInt());
    EXPECT_EQ(1, home.raw(QStringLiteral("RadioValue")).toInt());
    EXPECT_FALSE(home.raw(QStringLiteral("CheckPers")).isValid()) << "not a setting";
    Kelvadi again;
    EXPECT_FALSE(part<QCheckBox>(again.window, "CheckStatus")->isChecked());
    EXPECT_TRUE(part<QCheckBox>(again.window, "CheckFinish")->isChecked());
    EXPECT_EQ(1, part<RadioGroup>(again.window, "RadioValue")->index());
    EXPECT_TRUE(part<QCheckBox>(again.window, "CheckPers")->isChecked());
    // The year is not kept. It starts again from today's year even though 2010 was set.
    EXPECT_EQ(2024, part<QSpinBox>(again.window, "SpinYear")->value());
}

TEST(FormMain, FixtureRoutesPointsAndRename)
{
    test::ConfigHome home;
    test::WorkDir wd;
    wd.copyFixtures(QStringLiteral("small"));
    Kelvadi k;
    // The "small" fixtures hold seven routes. ComboRoute lists them plus its empty entry, which
    // makes eight.
    EXPECT_EQ(7, k.routes->model()->rowCount());
    EXPECT_EQ(QStringList({"Южный-1", "4", "1", "3", "", "", ""}), row(k.routes, 6)) << "the last route";
    int total = 0;
    for (int i = 0; i < 5; ++i)
        total += k.panel(i).section(QStringLiteral(":  "), 1).toInt();
    EXPECT_EQ(26, total);
    EXPECT_EQ(8, part<QComboBox>(k.window, "ComboRoute")->count());

    selectRoute(k.routes, QStringLiteral("Маршрут 1"));
    EXPECT_EQ(4, k.points->model()->rowCount());
    EXPECT_TRUE(k.action("ActionRename")->isEnabled());
    // The accounts are shown zero-padded to at least nine digits, as 12345 is later shown as
    // 000012345.
    for (const QString& account : column(k.points, 0))
        EXPECT_GE(account.size(), 9) << account.toStdString();

    const QString title = QStringLiteral("Переименовать маршрут");
    // The expectation holds title, label, default and answer. A nullopt answer is a cancelled
    // question, and the route keeps its name.
    k.question.expect({title, QStringLiteral("Название"), QStringLiteral("Маршрут 1"), std::nullopt});
    k.action("ActionRename")->trigger();
    EXPECT_EQ("Маршрут 1", selectedCaption(k.routes));

    // A name made only of spaces counts as empty. It is refused with an error and nothing is
    // renamed.
    k.question.expect({title, QStringLiteral("Название"), QStringLiteral("Маршрут 1"), QStringLiteral("   ")});
    k.prompter.expectError(title, QStringLiteral("Название маршрута не может быть пустым."));
    k.action("ActionRename")->trigger();

    // The apostrophe must reach the table as typed. All four points of the route must then carry
    // the new name, which the parameter-bound query below checks.
    k.question.expect({title, QStringLiteral("Название"), QStringLiteral("Маршрут 1"), QStringLiteral("Маршрут 1'бис")});
    k.action("ActionRename")->trigger();
    EXPECT_TRUE(column(k.routes, 0).contains(QStringLiteral("Маршрут 1'бис")));
    store::LocalSql sql(wd.path());
    EXPECT_EQ(4, sql.select({QStringLiteral("SELECT * FROM Route WHERE route = :r")}, store::Params().text(QStringLiteral("r"), QStringLiteral("Маршрут 1'бис"))).size());
}

TEST(FormMain, AddingPointsWarnsAboutAKnownAccountTwoSecondsAfterTyping)
{
    test::ConfigHome home;
    test::WorkDir wd;
    wd.createTables();
    addRows(wd.path(), {QStringLiteral("9876543210,'ЛЕНИНА','1',11,1,'','Север'")});
    Kelvadi k;
    selectRoute(k.routes, QStringLiteral("Север"));

    bool ran = false;
    // The zero-delay timer can only fire from event processing inside trigger. The ran flag and
    // the ASSERT after trigger prove that the lambda drove the open dialog.
    QTimer::singleShot(0, k.add.get(), [&] {
        ran = true;
        PointFields* f = k.add->fields();
        EXPECT_EQ("ТЕЛВ-2", f->ComboType->currentText()) << "the type list filled at first use";
        EXPECT_EQ("Север", f->ComboRoute->currentText()) << "the selected route";
        EXPECT_FALSE(k.add->BtnAdd->isEnabled()) << "off until something changes";
        f->EditPers->setText(QStringLiteral("9876543210"));
        // At 1999 ms the label is still hidden, and the next millisecond shows it. The account
        // check therefore waits exactly 2000 ms after the last edit.
        k.shot->advance(1999);
        EXPECT_FALSE(k.add->LabelExists->isVisible());
        k.shot->advance(1);
        EXPECT_TRUE(k.add->LabelExists->isVisible()) << "the account is on the table";
        EXPECT_TRUE(k.add->BtnAdd->isEnabled()) << "the warning does not block adding";

        // Two points in a row, the second on a route that does not exist yet.
        f->EditPers->setText(QStringLiteral("12345"));
        // Number 77 is listed later as 000077, zero-padded to six digits.
        f->SpinNumber->setValue(77);
        k.add->BtnAdd->click();
        // After a point is added, Add is off again until a field changes.
        EXPECT_FALSE(k.add->BtnAdd->isEnabled());
        k.shot->advance(2000);
        // The label stays visible because account 12345 is now in the table.
        EXPECT_TRUE(k.add->LabelExists->isVisible()) << "12345 was just added";
        f->EditPers->setText(QStringLiteral("abc"));
        k.shot->advance(2000);
        EXPECT_TRUE(k.add->LabelExists->isVisible()) << "a text that is not a number leaves the label";
        // This account is above 2^32 and must be stored and shown in full. The typed route name
        // creates a route that did not exist.
        f->EditPers->setText(QStringLiteral("4294967297"));
        f->ComboRoute->setEditText(QStringLiteral("Новый"));
        k.add->BtnAdd->click();

        f->EditPers->setText(QStringLiteral("abc"));
        // Adding with an account that is not a number gives an error that starts with the quoted
        // text.
        k.prompter.expectErrorStartingWith(QStringLiteral("Обработка данных"), QStringLiteral("«abc»"));
        k.add->BtnAdd->click();
        k.add->BtnExit->click();
    });
    k.action("ActionAdd")->trigger();
    ASSERT_TRUE(ran);

    EXPECT_EQ(QStringList({"Новый", "Север"}), column(k.routes, 0)) << "the new route is listed";
    EXPECT_EQ("Север", selectedCaption(k.routes)) << "selected again";
    // 9876543210 already has ten digits and is shown unchanged, while 12345 is padded.
    EXPECT_EQ(QStringList({"9876543210", "000012345"}), column(k.points, 0));
    selectRoute(k.routes, QStringLiteral("Новый"));
    // The columns are account, street, house, subscriber, number and type. Fields left empty are
    // shown as empty text.
    EXPECT_EQ(QStringList({"4294967297", "", "", "", "000077", "ТЕЛВ-2"}), row(k.points, 0));

    // The next point starts from empty fields: typing adds nothing to the last point's account.
    ran = false;
    // The fields are filled and the dialog is left without adding, so the next opening can show
    // whether that text carried over.
    QTimer::singleShot(0, k.add.get(), [&] {
        ran = true;
        PointFields* f = k.add->fields();
        f->EditStreet->setText(QStringLiteral("МИРА"));
        f->EditSubscriber->setText(QStringLiteral("Петров"));
        k.add->BtnExit->click();
    });
    k.action("ActionAdd")->trigger();
    ASSERT_TRUE(ran);
    ran = false;
    QTimer::singleShot(0, k.add.get(), [&] {
        ran = true;
        PointFields* f = k.add->fields();
        EXPECT_EQ(QStringList({"", "", "", ""}),
                  QStringList({f->EditPers->text(), f->EditStreet->text(), f->EditHouse->text(), f->EditSubscriber->text()}));
        EXPECT_EQ(1, f->SpinNumber->value());
        EXPECT_EQ("ТЕЛВ-2", f->ComboType->currentText());
        // Real key clicks must give exactly the typed text, with nothing left from the previous
        // account.
        QTest::keyClicks(f->EditPers, QStringLiteral("5550001"));
        EXPECT_EQ("5550001", f->EditPers->text());
        k.add->BtnExit->click();
    });
    k.action("ActionAdd")->trigger();
    ASSERT_TRUE(ran);
}

TEST(FormMain, EditingAPointOntoAnotherRouteLeavesTheOldRouteSelected)
{
    test::ConfigHome home;
    test::WorkDir wd;
    wd.createTables();
    // Route А holds accounts 4294967396 (type 1) and 2 (type 0). Route Б holds one point of type
    // 2.
    addRows(wd.path(), {QStringLiteral("4294967396,'САДОВАЯ','12',101,1,'','А'"), QStringLiteral("2,'САДОВАЯ','14',102,0,'','А'"),
                        QStringLiteral("3,'МИРА','1',103,2,'','Б'")});
    Kelvadi k;

    // An edit within the route updates the row in place.
    selectRoute(k.routes, QStringLiteral("А"));
    selectRows(k.points, {1});
    ASSERT_TRUE(k.action("ActionEdit")->isEnabled());
    QTimer::singleShot(0, k.edit.get(), [&] {
        PointFields* f = k.edit->fields();
        // Account 2 is shown padded to nine digits, and the field is read-only, so the account
        // cannot be edited.
        EXPECT_EQ("000000002", f->EditPers->text());
        EXPECT_TRUE(f->EditPers->isReadOnly());
        EXPECT_EQ(0, f->ComboType->currentIndex());
        EXPECT_EQ(102, f->SpinNumber->value());
        f->EditHouse->setText(QStringLiteral("14/2"));
        // Index 4 is the type shown as ВАКЛ-ПДР.
        f->ComboType->setCurrentIndex(4);
        k.edit->BtnOk->click();
    });
    k.action("ActionEdit")->trigger();
    EXPECT_EQ(QStringList({"000000002", "САДОВАЯ", "14/2", "", "102", "ВАКЛ-ПДР"}), row(k.points, 1));

    // A move to another route reloads the lists.
    selectRows(k.points, {0});
    // Only the route changes here, to the existing route Б.
    QTimer::singleShot(0, k.edit.get(), [&] {
        PointFields* f = k.edit->fields();
        EXPECT_EQ("4294967396", f->EditPers->text());
        f->ComboRoute->setEditText(QStringLiteral("Б"));
        k.edit->BtnOk->click();
    });
    k.action("ActionEdit")->trigger();
    EXPECT_EQ("А", selectedCaption(k.routes));
    EXPECT_EQ(QStringList({"000000002"}), column(k.points, 0)) << "the moved point has gone";
    // After the reload no point is selected, so Edit and Delete are off.
    EXPECT_FALSE(k.action("ActionEdit")->isEnabled());
    EXPECT_FALSE(k.action("ActionDelete")->isEnabled());
    // Б now holds one point of type 1 and one of type 2. Its total is 2, and the column for type 0
    // is empty.
    EXPECT_EQ(QStringList({"Б", "2", "", "1", "1", "", ""}), row(k.routes, 1));
}

TEST(FormMain, DeletingReportsEachFailedPointAndUpdatesTheCountsAndPanels)
{
    test::ConfigHome home;
    test::WorkDir wd;
    wd.createTables();
    // The second point has a NULL account, which makes its delete fail.
    addRows(wd.path(), {QStringLiteral("5,'МИРА','1',11,1,'','А'"), QStringLiteral("NULL,'МИРА','2',12,1,'','А'"),
                        QStringLiteral("6,'МИРА','3',13,1,'','Б'")});
    Kelvadi k;
    const QString title = QStringLiteral("Удаление точек учёта");
    const QString question = QStringLiteral("Вы подтверждаете удаление выбранных точек учета?");

    selectRoute(k.routes, QStringLiteral("А"));
    selectRows(k.points, {0, 1});
    k.prompter.expect(title, question, Icon::Question, Buttons::OkCancel, Answer::Cancel);
    k.action("ActionDelete")->trigger();
    // Cancelling the question leaves both points in place.
    EXPECT_EQ(2, k.points->model()->rowCount()) << "cancelled";

    k.prompter.expect(title, question, Icon::Question, Buttons::OkCancel, Answer::Ok);
    // The empty account is placed between the two spaces of the message.
    k.prompter.expectError(title, QStringLiteral("Точка учёта  не удалена.")); // the point without an account
    k.action("ActionDelete")->trigger();
    EXPECT_EQ(QStringList({""}), column(k.points, 0));
    EXPECT_FALSE(k.action("ActionDelete")->isEnabled());
    EXPECT_EQ("А", selectedCaption(k.routes)) << "the route stays selected";
    EXPECT_EQ(QStringList({"А", "1", "", "1", "", "", ""}), row(k.routes, 0)) << "the counts follow the table at once";
    // Panel 1 counts type 1, which went from three points down to two.
    EXPECT_EQ("ТЕЛВ-2:  2", k.panel(1));

    selectRoute(k.routes, QStringLiteral("Б"));
    selectRows(k.points, {0});
    k.prompter.expect(title, question, Icon::Question, Buttons::OkCancel, Answer::Ok);
    k.action("ActionDelete")->trigger();
    // Deleting the only point of Б also removes Б from the route list.
    EXPECT_EQ(QStringList({"А"}), column(k.routes, 0)) << "the emptied route is gone";
    EXPECT_EQ("ТЕЛВ-2:  1", k.panel(1));
    store::LocalSql sql(wd.path());
    EXPECT_EQ(1, sql.select({QStringLiteral("SELECT * FROM Route")}).size());
}

TEST(FormMain, StartsOnOldTablesAndWidensTheAccountColumn)
{
    test::ConfigHome home;
    test::WorkDir wd;
    wd.copyFixtures(QStringLiteral("old"));
    {
        // The window is destroyed before the file is read, so the widened field is checked as
        // written to disk.
        Kelvadi k;
        EXPECT_EQ(3, k.routes->model()->rowCount());
    }
    dbf::DbfFile f;
    f.open(wd.path() + QStringLiteral("/Route.dbf"), false);
    // A width of 10 holds the ten-digit accounts that the older tables could not.
    EXPECT_EQ(10, f.schema().fields.front().width);
}

TEST(FormMain, MissingTablesAreReportedAndTheWindowStillOpens)
{
    test::ConfigHome home;
    test::WorkDir wd;
    test::ScriptedPrompter p;
    // No tables exist, so three errors are expected in turn, each with the program's title.
    p.expectErrorStartingWith(QStringLiteral("Обработка данных"), QString());
    p.expectErrorStartingWith(QStringLiteral("Обработка данных"), QString());
    p.expectErrorStartingWith(QStringLiteral("Обработка данных"), QString());
    test::ScriptedQuestion q;
    TFormMain w(&p, &q, {QDate(2024, 5, 10)});
    EXPECT_TRUE(p.allAnswered()) << "route list, streets and balance groups each say why";
    // The panels still show zero counts after the failed loads.
    EXPECT_EQ("ТЕЛВ-1:  0", part<PanelBar>(w, "StatusEnum")->panelText(0));
}

TEST(FormMain, RouteGoesToASpreadsheetAsItsSixColumnsUnderItsTitle)
{
    test::ConfigHome home;
    test::ExportPlace place;
    test::WorkDir wd;
    wd.createTables();
    addRows(wd.path(), {QStringLiteral("9876543210,'ЛЕНИНА','12А',42,4,'Петров П.П.','Север'"),
                        QStringLiteral("12345,'МИРА','1',7,0,'','Север'"), QStringLiteral("5,'МИРА','2',8,0,'','Юг'")});
    Kelvadi k;
    EXPECT_FALSE(k.action("ActionRouteExcel")->isEnabled());
    selectRoute(k.routes, QStringLiteral("Север"));
    ASSERT_TRUE(k.action("ActionRouteExcel")->isEnabled());
    k.action("ActionRouteExcel")->trigger();

    // Exactly one file must have been opened by the export.
    const QStringList opened = place.opened(1);
    ASSERT_EQ(1, opened.size());
    // The file name starts with the route name followed by the year.
    EXPECT_TRUE(QFileInfo(opened.front()).fileName().startsWith(QStringLiteral("Маршрут Север 20"))) << opened.front().toStdString();
    const QJsonArray rows = test::readSheet(opened.front());
    // The sheet has a title row, a caption row and one row for each of the route's two points.
    ASSERT_EQ(4, rows.size());
    EXPECT_EQ(test::text(QStringLiteral("Маршрут: Север")), rows[0].toArray()[0]);
    const QJsonArray captions = rows[1].toArray();
    ASSERT_EQ(6, captions.size()) << "the type code rides along unexported";
    EXPECT_EQ(test::text(QStringLiteral("Тип счётчика")), captions[5]);
    const QJsonArray first = rows[2].toArray();
    // The account is exported as a number rather than as text.
    EXPECT_EQ(test::number(9876543210.0), first[0]);
    EXPECT_EQ(test::text(QStringLiteral("12А")), first[2]);
    EXPECT_EQ(test::number(42), first[4]);
    EXPECT_EQ(test::text(QStringLiteral("ВАКЛ-ПДР")), first[5]);
}

TEST(FormMain, AboutBoxOpensFromTheHelpMenuOnceItIsThere)
{
    test::ConfigHome home;
    test::WorkDir wd;
    wd.createTables();
    Kelvadi k;
    QAction* item = part<QAction>(k.window, "NAbout");
    // The menu item stays off until an about box is set.
    EXPECT_FALSE(item->isEnabled());
    TAboutBox about(TAboutBox::Program::Processing, std::nullopt, &k.window);
    k.window.setAboutBox(&about);
    ASSERT_TRUE(item->isEnabled());
    bool shown = false;
    // The lambda checks the box while it is open, then closes it with OK, so trigger can return.
    QTimer::singleShot(0, &about, [&] {
        shown = about.isVisible();
        EXPECT_EQ("Обработка данных", about.ProductName->text());
        about.OKButton->click();
    });
    item->trigger();
    EXPECT_TRUE(shown);
}

TEST(FormMain, TheStatusBarShowsTheOfficeFolderAndHelpAndAnotherFolderAreAtHand)
{
    test::ConfigHome home;
    test::WorkDir wd;
    wd.createTables();
    Kelvadi k;
    EXPECT_EQ(QDir::toNativeSeparators(wd.path()), part<QLabel>(k.window, "LabelWorkDir")->text());

    // The office's own help file, when it has one, is what "Справка" opens.
    test::ExportPlace desktop;
    // Creating the file is enough. Only an empty file is made here, and it is what the help action
    // then opens.
    QFile(wd.file("Vormer_2005.chm")).open(QIODevice::WriteOnly);
    part<QAction>(k.window, "NHelp")->trigger();
    EXPECT_EQ(QStringList{QDir::toNativeSeparators(wd.file("Vormer_2005.chm"))}, desktop.opened(1));

    // The other folder has no tables, so the confirmation question is asked and answered with Ok.
    QTemporaryDir other;
    QStringList chosen;
    QObject::connect(&k.window, &TFormMain::officeFolderChosen, [&](const QString& f) { chosen << f; });
    // The window is shown first, so its hiding after the folder change can be seen.
    k.window.show();
    k.prompter.answerFolder(other.path());
    k.prompter.expect("Обработка данных",
                      "В папке " + QDir::toNativeSeparators(other.path()) + " нет таблиц показаний и маршрутов. Работать с этой папкой?",
                      Icon::Question, Buttons::OkCancel, Answer::Ok);
    part<QAction>(k.window, "NWorkDir")->trigger();
    // The signal carries the path as chosen, with no separator conversion, and the new folder is
    // saved as WorkDir.
    EXPECT_EQ(QStringList{other.path()}, chosen);
    EXPECT_FALSE(k.window.isVisible()) << "the window closes; the program opens it again there";
    EXPECT_EQ(other.path(), home.raw("WorkDir").toString());
}
