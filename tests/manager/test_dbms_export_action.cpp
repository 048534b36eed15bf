// "Экспорт в СУДБ" from the main window against a real PostgreSQL server, and the login dialog:
// what it shows from the stored login, a refused password, what it keeps, and "Отмена".
#include "BuiltAddOns.h"
#include "ManagerTestSupport.h"
#include "PgServer.h"
#include "Readings.h"
#include "ScriptedPrompter.h"
#include "WindowParts.h"

#include "manager/Gauge.h"
#include "manager/TFormVorm.h"
#include "manager/TLogin.h"
#include "store/export/DbmsConnection.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace tk;
using tk::manager::TLogin;
using tk::test::PgServer;
using tk::test::ScriptedPrompter;
using Icon = tk::Prompter::Icon;
using Buttons = tk::Prompter::Buttons;
using Answer = tk::Prompter::Answer;

namespace {

// The title of every message box expected from the export.
const QString kTitle = QStringLiteral("Экспорт в СУБД");
// The warning expected when the server refuses the login.
const QString kWrong = QStringLiteral("Неверное имя пользователя или пароль!");

// Does `act` with the login dialog once it is up, from inside its modal loop.
void whenLoginShows(std::function<void(TLogin&)> act)
{
    // A null parent means any TLogin that appears is handled. The callback runs inside the
    // dialog's modal loop, so it must be registered before the action that opens the dialog.
    tk::test::whenShown<TLogin>(nullptr, [act](TLogin* login) { act(*login); });
}

// One PostgreSQL server serves the whole suite. SetUp rebuilds its tables, so no test sees another
// test's metering rows.
class DbmsExportAction : public ::testing::Test {
protected:
    static void SetUpTestSuite() { server_ = std::make_unique<PgServer>(); }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override
    {
        // The environment is set per test, before any window or connection is made.
        qunsetenv("VORMADDDB_DROP_DIR");
        qputenv("TK4718EH_DBMS_DRIVER", "QPSQL");
        server_->exec("DROP TABLE IF EXISTS metering, account_electro, unit");
        server_->exec("CREATE TABLE unit (unit_id integer, number_ integer, type_id integer)");
        server_->exec("CREATE TABLE account_electro (account_id integer, unit_id integer)");
        server_->exec("CREATE TABLE metering (account_id integer, date_time timestamp, unit_id integer, "
                      "tariff integer, w_ double precision)");
        // Unit 10 has number 42 and belongs to account 1. An exported reading of meter 42
        // therefore arrives with account_id 1 and unit_id 10.
        server_->exec("INSERT INTO unit VALUES (10, 42, 33)");
        server_->exec("INSERT INTO account_electro VALUES (1, 10)");
    }
    void TearDown() override
    {
        // The window is destroyed before the prompter check, so questions asked while closing are
        // counted too.
        window_.reset();
        EXPECT_TRUE(prompter_.allAnswered());
    }
    // Writes Domvara.ini beside the config ini with the superuser name, the server's data source,
    // the password and the Key flag. An empty password with Key "0" makes the login dialog come
    // up; the server password with Key "1" is the kept login.
    void storeLogin(const QString& pass, const QString& key) const
    {
        QSettings s(QFileInfo(home_.iniPath()).dir().filePath("Domvara.ini"), QSettings::IniFormat);
        s.setValue("Pass", pass);
        s.setValue("User", QString::fromLatin1(PgServer::kSuperuser));
        s.setValue("DB", server_->dataSource());
        s.setValue("Key", key);
    }
    // Opens the same Domvara.ini again, to read what the dialog stored.
    QSettings domvara() const
    {
        return {QFileInfo(home_.iniPath()).dir().filePath("Domvara.ini"), QSettings::IniFormat};
    }
    // A shown main window holding one ВАКЛ-4 reading of meter 42 at 12:30 on 5 March 2024. Only
    // its first two registers, 100 and 200, are non-zero.
    void startWindowWithAReading()
    {
        manager::StartupOptions options{{QStringLiteral("Vormer_2005")}, {}, {}};
        options.addOns = &test::builtAddOns();
        window_ = std::make_unique<manager::TFormVorm>(&prompter_, options);
        window_->show();
        MeterReading m = test::threeTariffReading(42, QDate(2024, 3, 5), test::clockAt(12, 30), Family::Vakl4);
        m.status = 32;
        m.registers = {100, 200, 0, 0, 0, 0};
        window_->readerData().familyGrid(Family::Vakl4).appendReading(m, regional::Formats());
        // Emitted by hand so the window re-checks its grids and enables the export.
        emit window_->engine().exchangeActionsEnabled();
    }
    QAction* exportVakl() const { return window_->action(QStringLiteral("ActionDbVakl")); }

    static std::unique_ptr<PgServer> server_;
    test::ConfigHome home_;
    test::WorkDir work_;
    ScriptedPrompter prompter_;
    std::unique_ptr<manager::TFormVorm> window_;
};

std::unique_ptr<PgServer> DbmsExportAction::server_;

} // namespace

TEST_F(DbmsExportAction, TheLoginShowsTheStoredOneRefusesAWrongPasswordAndKeepsThePasswordOnlyWhenAllowed)
{
    storeLogin("", "0");
    store::DbmsConnection connection;
    // The dialog is built directly, with no window, and fills its fields from Domvara.ini.
    TLogin login(connection, prompter_);
    EXPECT_EQ("Database Login", login.windowTitle());
    EXPECT_EQ(server_->dataSource(), login.EditDatabase->text());
    EXPECT_EQ(QString::fromLatin1(PgServer::kSuperuser), login.EditUser->text());
    EXPECT_FALSE(login.CheckSavePassword->isChecked());
    EXPECT_EQ(QLineEdit::Password, login.EditPassword->echoMode());

    // A refused password: the warning, and the dialog stays for another try.
    login.show();
    login.EditPassword->setText("wrong");
    // The refused login is answered with Ok on the warning.
    prompter_.expect(kTitle, kWrong, Icon::Warning, Buttons::Ok, Answer::Ok);
    login.ButtonOk->click();
    EXPECT_TRUE(login.isVisible());
    EXPECT_FALSE(connection.isOpen());
    EXPECT_TRUE(prompter_.allAnswered());

    // Both passes reuse one dialog and one connection. The connection is closed at the end of each
    // pass so the next pass opens it anew.
    for (const bool keep : {false, true}) {
        SCOPED_TRACE(keep ? "saving allowed" : "saving not allowed");
        login.show();
        // The trailing blank still opens the connection. With saving allowed, Pass keeps the
        // password with that blank.
        login.EditPassword->setText(QString::fromLatin1(PgServer::kPassword) + " "); // blanks around it are not sent
        login.CheckSavePassword->setChecked(keep);
        login.ButtonOk->click();
        EXPECT_FALSE(login.isVisible());
        EXPECT_EQ(QDialog::Accepted, login.result());
        EXPECT_TRUE(connection.isOpen());
        QSettings stored = domvara();
        EXPECT_EQ(keep ? QString::fromLatin1(PgServer::kPassword) + " " : QString(), stored.value("Pass").toString());
        // Key records the check box, "1" or "0", while DB is stored either way.
        EXPECT_EQ(keep ? "1" : "0", stored.value("Key").toString());
        EXPECT_EQ(server_->dataSource(), stored.value("DB").toString());
        connection.close();
    }
}

TEST_F(DbmsExportAction, CancelInTheLoginEndsTheExportWithItsFailureAndTheProgramGoesOn)
{
    storeLogin("", "0");
    startWindowWithAReading();
    ASSERT_TRUE(exportVakl()->isEnabled());
    bool quitAsked = false;
    // This flag catches a quit started from the failure path, which must not happen.
    QObject::connect(qApp, &QCoreApplication::aboutToQuit, [&] { quitAsked = true; });

    whenLoginShows([](TLogin& login) { login.ButtonCancel->click(); });
    prompter_.expectErrorStartingWith(kTitle, "Ошибка записи в СУБД \"");
    exportVakl()->trigger();
    ASSERT_TRUE(prompter_.allAnswered());
    EXPECT_TRUE(prompter_.asked().back().text.endsWith("\". Возможно СУБД НКЕ-3170(б) не установлена."));
    // Lets a queued quit arrive before quitAsked is looked at.
    QApplication::processEvents();
    EXPECT_FALSE(quitAsked);
    EXPECT_TRUE(window_->isVisible());
    // The ВАКЛ-4 grid shows three rows for the reading, and the failed export leaves them.
    EXPECT_EQ(3, window_->readerData().familyGrid(Family::Vakl4).rowCount()) << "the grid is kept";

    // The next export asks again; now the user gets in and the reading goes to the database.
    whenLoginShows([](TLogin& login) {
        login.EditPassword->setText(QString::fromLatin1(PgServer::kPassword));
        login.ButtonOk->click();
    });
    prompter_.expect(kTitle, "Экспорт в СУБД завершен.\nЗаписано строк: 2.\nНе записано строк: 0.", Icon::Information,
                     Buttons::Ok, Answer::Ok);
    exportVakl()->trigger();
    // One metering row per non-zero register, ordered by tariff: 100 under tariff 1 and 200 under
    // tariff 2, both for account 1 and unit 10.
    EXPECT_EQ((QStringList{"1|2024-03-05 12:30:00|10|1|100", "1|2024-03-05 12:30:00|10|2|200"}),
              server_->rows("SELECT account_id, to_char(date_time, 'YYYY-MM-DD HH24:MI:SS'), unit_id, tariff, w_ "
                            "FROM metering ORDER BY tariff"));
    EXPECT_EQ(0, window_->findChild<manager::Gauge*>()->value()) << "the gauge is back at 0";
}

// With a kept password the export connects silently. The callback fails the test if the dialog
// shows, then cancels it so the test does not hang.
TEST_F(DbmsExportAction, AKeptPasswordExportsWithoutAnyDialog)
{
    storeLogin(QString::fromLatin1(PgServer::kPassword), "1");
    startWindowWithAReading();
    whenLoginShows([](TLogin& login) {
        ADD_FAILURE() << "the login was shown";
        login.ButtonCancel->click();
    });
    prompter_.expect(kTitle, "Экспорт в СУБД завершен.\nЗаписано строк: 2.\nНе записано строк: 0.", Icon::Information,
                     Buttons::Ok, Answer::Ok);
    exportVakl()->trigger();
    EXPECT_EQ(2, server_->rows("SELECT * FROM metering").size());
}
