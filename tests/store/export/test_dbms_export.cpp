// The export to the metering DBMS against a real PostgreSQL server that this test program starts:
// the rows each reading becomes, which accounts get them, refused rows, a server that goes away,
// the stored login and the login callback; and the add-on road through our vormadddb.
#include "BuiltAddOns.h"
#include "ConfigHome.h"
#include "PgServer.h"
#include "Readings.h"
#include "ScriptedPrompter.h"

#include "common/AddOns.h"
#include "common/Error.h"
#include "store/export/DbmsConnection.h"
#include "store/export/DbmsExport.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QLocale>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ctime>
#include <memory>

using namespace tk;
using namespace tk::store;
using tk::test::PgServer;
using tk::test::ScriptedPrompter;
using Icon = tk::Prompter::Icon;
using Buttons = tk::Prompter::Buttons;
using Answer = tk::Prompter::Answer;

namespace {

// Title of every question and message that the export shows in these tests.
const QString kTitle = QStringLiteral("Экспорт в СУБД");
// Ending of each message for an export that stopped on an error.
const QString kStopped = QStringLiteral("\". Возможно СУБД НКЕ-3170(б) не установлена.");

// Column headings "Графа 0" onward, with column 4 named "Дата". Error messages name a cell by its
// heading, for example "Дата: «» — не дата" or "Графа 5: «99:99» — не время", so n must be greater
// than 4.
QStringList titles(int n)
{
    QStringList t;
    for (int i = 0; i < n; ++i)
        t << QStringLiteral("Графа %1").arg(i);
    t[4] = QStringLiteral("Дата");
    return t;
}

// A three-tariff reading: meter, date, time of day, status, the six registers.
MeterReading record(int meter, const QDate& date, ClockBytes time, int status, const std::array<qint64, 6>& registers)
{
    // Builds on a Vakl4 three-tariff reading whatever family the test exports as; only the
    // account, house, status and registers are set here.
    MeterReading m = test::threeTariffReading(meter, date, time, Family::Vakl4);
    m.account = 1234567890;
    m.house = "12";
    m.status = status;
    // The first three registers are tariffs 1 to 3 at the reading, and the last three are tariffs
    // 1 to 3 at the billing date. For example, {100, 0, 250, 90, 0, 240} gives 100 and 250 at the
    // reading time and 90 and 240 on the first of the month.
    m.registers = registers;
    return m;
}

TextGrid vaklGrid(const std::vector<Reading>& records)
{
    // Uses 18 columns for three-tariff readings.
    return test::readingGrid(titles(18), records);
}

// A ТЕЛВ-1 reading of 12,375.
TextGrid telv1Grid(const QDate& date, ClockBytes time)
{
    // Uses nine columns for a single-register reading; the raw 49500 comes out as 12.375 on both
    // export roads.
    return test::readingGrid(titles(9), {test::singleRegisterReading(7, date, time, 49500)});
}

using test::clockAt;

// The stored DBMS login, as an earlier run left it.
void storeLogin(const tk::test::ConfigHome& home, const QString& pass, const QString& user, const QString& db, const QString& key)
{
    const QString domvara = QStringLiteral("Domvara");
    // All four values are stored under "Domvara". Key "1" keeps the password, so the export
    // connects without asking; with "0", or without the file, the login callback is asked and no
    // warning is shown, as the login test checks.
    home.put("Pass", pass, domvara);
    home.put("User", user, domvara);
    home.put("DB", db, domvara);
    home.put("Key", key, domvara);
}

// The PostgreSQL server is started once for the suite and shared; each test drops and recreates
// the three tables and stores a working login.
class DbmsExport : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        // Qt's SQL drivers need an application object, so one is created only once; its argc and
        // argv are static so they stay valid as long as it lives.
        if (!QCoreApplication::instance()) {
            static int argc = 1;
            static char name[] = "test_dbms_export";
            static char* argv[] = {name, nullptr};
            static QCoreApplication app(argc, argv);
        }
        server_ = std::make_unique<PgServer>();
    }
    static void TearDownTestSuite() { server_.reset(); }

    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        qunsetenv("VORMADDDB_DROP_DIR"); // our add-on then leaves the export to the program
        // The export picks its Qt SQL driver from this variable; QPSQL connects to the test
        // server.
        qputenv("TK4718EH_DBMS_DRIVER", "QPSQL");
        // A test that stops the server may fail before starting it again, so each SetUp starts it
        // if needed.
        if (!server_->running())
            server_->start();
        // Dropping and recreating the tables gives each test empty tables.
        server_->exec("DROP TABLE IF EXISTS metering, account_electro, unit");
        server_->exec("CREATE TABLE unit (unit_id integer PRIMARY KEY, number_ varchar(10), type_id integer)");
        server_->exec("CREATE TABLE account_electro (account_id integer, unit_id integer)");
        // The check stands for whatever makes a database refuse one row.
        server_->exec("CREATE TABLE metering (account_id integer, date_time timestamp, unit_id integer, "
                      "tariff integer, w_ double precision CHECK (w_ < 100000))");
        // Stores the superuser with the right password and key "1", so the export connects with
        // the stored login and the login callback stays unused.
        storeLogin(home_, PgServer::kPassword, PgServer::kSuperuser, server_->dataSource(), "1");
    }
    void TearDown() override { EXPECT_TRUE(prompter_.allAnswered()); }

    // Meters of the database: (account, unit, number, type).
    void meters(const std::vector<std::tuple<int, int, QString, int>>& list)
    {
        // Each tuple adds one unit and links it to its account; the meter number is text, so "42"
        // and "042" can both be stored.
        for (const auto& [account, unit, number, type] : list) {
            server_->exec(QStringLiteral("INSERT INTO unit VALUES (%1, '%2', %3)").arg(unit).arg(number).arg(type));
            server_->exec(QStringLiteral("INSERT INTO account_electro VALUES (%1, %2)").arg(account).arg(unit));
        }
    }
    QStringList metering() const
    {
        // Rows are ordered by account, then newest time first, then tariff, so a reading's rows
        // come before those of its billing date; each row is compared as its columns joined by
        // "|".
        return server_->rows("SELECT account_id, to_char(date_time, 'YYYY-MM-DD HH24:MI:SS'), unit_id, tariff, w_ "
                             "FROM metering ORDER BY account_id, date_time DESC, tariff");
    }
    void expectDone(int written, int failed)
    {
        // Queues the closing summary with the counts of rows written and not written.
        prompter_.expect(kTitle,
                         QStringLiteral("Экспорт в СУБД завершен.\nЗаписано строк: %1.\nНе записано строк: %2.")
                             .arg(written)
                             .arg(failed),
                         Icon::Information, Buttons::Ok, Answer::Ok);
    }
    DbmsExportOutcome run(Family family, const TextGrid& grid, const DbmsProgress& progress = [](int, int) {})
    {
        // The login callback only counts how often it is called and opens nothing; progress does
        // nothing unless a test passes its own callback.
        return exportToDbms(family, grid, *test::builtAddOns().vormadddb, connection_, prompter_,
                            [this](DbmsConnection&) { ++loginsAsked_; }, progress);
    }

    static std::unique_ptr<PgServer> server_;
    tk::test::ConfigHome home_;
    ScriptedPrompter prompter_;
    DbmsConnection connection_;
    int loginsAsked_ = 0;
};

// Definition of the shared server pointer.
std::unique_ptr<PgServer> DbmsExport::server_;

} // namespace

TEST_F(DbmsExport, EachReadingBecomesUpToSixRowsAndTheClockBitsDropTheBillingDateOnes)
{
    struct Case {
        int status;
        QStringList expected;
    };
    const QStringList atReading = {"7|2024-03-05 12:30:00|70|1|100", "7|2024-03-05 12:30:00|70|3|250"};
    const QStringList atBilling = {"7|2024-03-01 00:00:00|70|1|90", "7|2024-03-01 00:00:00|70|3|240"};
    // Statuses with bit 5 (32) or bit 6 (64) set lose the billing-date rows; 96 has both bits set,
    // and 16 keeps the billing rows.
    const std::vector<Case> cases = {
        {0, atReading + atBilling},
        {16, atReading + atBilling}, // bit 4 is not a clock bit
        {32, atReading},
        {64, atReading},
        {96, atReading},
    };
    // Only meter 42 is in the database, so the record of meter 43 never produces rows.
    meters({{7, 70, "42", dbmsUnitType(Family::Vakl4)}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.status);
        // Deletes the previous case's rows so each case counts only its own.
        server_->exec("DELETE FROM metering");
        // Registers of 0 are not sent.
        const TextGrid grid = vaklGrid({record(42, QDate(2024, 3, 5), clockAt(12, 30), c.status, {100, 0, 250, 90, 0, 240}),
                                        record(43, QDate(2024, 3, 5), clockAt(12, 30), c.status, {1, 1, 1, 1, 1, 1})});
        // Two registers are zero, so record 42 gives four rows, or two when the billing rows are
        // dropped.
        expectDone(int(c.expected.size()), 0);
        const DbmsExportOutcome o = run(Family::Vakl4, grid);
        EXPECT_EQ(c.expected, metering());
        EXPECT_FALSE(o.stopped);
        EXPECT_EQ(0, loginsAsked_) << "the stored login connects";
        // The connection is closed when the export ends.
        EXPECT_FALSE(connection_.isOpen()) << "closed at the end";
    }
}

TEST_F(DbmsExport, AReadingIsStoredAtItsWallClockTimeEvenWhenThePcsZoneSkipsThatHour)
{
    // This PC is in Berlin, where 02:30 does not exist on the night the clocks go forward; the
    // server runs in yet another zone.
    struct Zone {
        // Saves the previous TZ so the destructor restores it, or unsets it when there was none,
        // even if an assertion ends the test early; tzset makes the C library pick up the change.
        QByteArray saved = qgetenv("TZ");
        Zone() { qputenv("TZ", "Europe/Berlin"); tzset(); }
        ~Zone() { saved.isNull() ? qunsetenv("TZ") : qputenv("TZ", saved); tzset(); }
    } zone;
    // Guards that the zone data includes the spring clock change; without it, the test would prove
    // nothing.
    ASSERT_FALSE(QDateTime(QDate(2026, 3, 29), QTime(2, 30)).isValid()) << "the zone has no summer time";
    meters({{7, 70, "42", dbmsUnitType(Family::Vakl4)}});
    expectDone(4, 0);
    // The reading is stored at 02:30, the time the reader gave, and the billing rows on
    // 2026-03-01.
    run(Family::Vakl4, vaklGrid({record(42, QDate(2026, 3, 29), clockAt(2, 30), 0, {100, 0, 250, 90, 0, 240})}));
    EXPECT_EQ((QStringList{"7|2026-03-29 02:30:00|70|1|100", "7|2026-03-29 02:30:00|70|3|250",
                           "7|2026-03-01 00:00:00|70|1|90", "7|2026-03-01 00:00:00|70|3|240"}),
              metering());
}

TEST_F(DbmsExport, AccountsGetTheFirstGridRecordOfTheirMeterWithinTheFamilysUnitType)
{
    const int vakl = dbmsUnitType(Family::VaklDr);
    // Only meter 42 of the Vakl unit type matches: "042" is read as the number 42, "4x" is not a
    // number, and 43 belongs to another unit type.
    meters({
        {1, 10, "42", vakl},
        {2, 20, "042", vakl},                           // another account, the same meter number
        {3, 30, "99", vakl},                            // not in the grid
        {4, 40, "43", dbmsUnitType(Family::Telv2)},     // in the grid, but another family's meter
        {5, 50, "4x", vakl},                            // not a number
    });
    // Status 32 drops the billing rows, and registers of 0 are not sent, so each record gives at
    // most one row.
    const TextGrid grid = vaklGrid({
        record(42, QDate(2024, 3, 5), clockAt(12, 30), 32, {100, 0, 0, 0, 0, 0}),
        record(43, QDate(2024, 3, 5), clockAt(12, 30), 32, {300, 0, 0, 0, 0, 0}),
        record(42, QDate(2024, 3, 6), clockAt(8, 0), 32, {555, 0, 0, 0, 0, 0}), // a later reading of 42
    });
    expectDone(2, 0);
    int lastPosition = -1;
    // The progress maximum is the grid's row count (3), and the last position is 2, one step for
    // each account that got rows.
    run(Family::VaklDr, grid, [&](int position, int maximum) {
        EXPECT_EQ(grid.rowCount(), maximum);
        lastPosition = position;
    });
    // Both accounts of meter 42 get 100 from the first record of 42; the later reading of 555 is
    // not used.
    EXPECT_EQ((QStringList{"1|2024-03-05 12:30:00|10|1|100", "2|2024-03-05 12:30:00|20|1|100"}), metering());
    EXPECT_EQ(2, lastPosition) << "one step per account that got rows";
}

TEST_F(DbmsExport, TelvOneSendsItsSingleReadingAsTariffOne)
{
    meters({{8, 80, "7", dbmsUnitType(Family::Telv1)}});
    expectDone(1, 0);
    // A leap-day reading at 23:59, stored as it is.
    run(Family::Telv1, telv1Grid(QDate(2024, 2, 29), clockAt(23, 59)));
    EXPECT_EQ((QStringList{"8|2024-02-29 23:59:00|80|1|12.375"}), metering());
}

TEST_F(DbmsExport, ARefusedRowIsCountedAndNamedWhileTheOthersGoIn)
{
    meters({{1, 10, "1", dbmsUnitType(Family::Vakl4)}, {2, 20, "2", dbmsUnitType(Family::Vakl4)}});
    // 200000 breaks the CHECK on w_, so that one row is refused while 100 and 300 for account 1
    // and 5 for account 2 go in: three rows written, one failed.
    const TextGrid grid = vaklGrid({record(1, QDate(2024, 3, 5), clockAt(12, 30), 32, {100, 200000, 300, 0, 0, 0}),
                                    record(2, QDate(2024, 3, 5), clockAt(12, 30), 32, {5, 0, 0, 0, 0, 0})});
    prompter_.expectStartingWith(kTitle, "Экспорт в СУБД завершен.\nЗаписано строк: 3.\nНе записано строк: 1.\nПервая ошибка: \"",
                                 Icon::Information, Buttons::Ok, Answer::Ok);
    const DbmsExportOutcome o = run(Family::Vakl4, grid);
    EXPECT_EQ(3, metering().size());
    EXPECT_EQ(1, o.failed);
    // PostgreSQL names the check from the table and column as metering_w__check, and the first
    // error's text carries that name.
    EXPECT_TRUE(o.firstError.contains("metering_w__check")) << o.firstError.toStdString();
}

TEST_F(DbmsExport, AServerThatGoesAwayStopsTheExportAndTheRowsAlreadyInStay)
{
    const int type = dbmsUnitType(Family::Vakl4);
    meters({{1, 10, "1", type}, {2, 20, "2", type}, {3, 30, "3", type}});
    // Status 0 with six non-zero registers means each account gives six rows.
    const TextGrid grid = vaklGrid({record(1, QDate(2024, 3, 5), clockAt(12, 30), 0, {1, 2, 3, 4, 5, 6}),
                                    record(2, QDate(2024, 3, 5), clockAt(12, 30), 0, {1, 2, 3, 4, 5, 6}),
                                    record(3, QDate(2024, 3, 5), clockAt(12, 30), 0, {1, 2, 3, 4, 5, 6})});
    prompter_.expectErrorStartingWith(kTitle, "Ошибка записи в СУБД \"");
    // When called with position 1, after the first account's rows, the callback stops the server;
    // the next insert fails and the export stops, keeping the six rows of account 1.
    const DbmsExportOutcome o = run(Family::Vakl4, grid, [](int position, int) {
        if (position == 1)
            server_->stop(true);
    });
    // Only the error is shown; a stopped export shows no summary.
    ASSERT_EQ(1u, prompter_.asked().size());
    EXPECT_TRUE(prompter_.asked().back().text.endsWith(kStopped)) << prompter_.asked().back().text.toStdString();
    EXPECT_TRUE(o.stopped);
    EXPECT_EQ(6, o.written);
    // The server is restarted so the rows that went in can be counted.
    server_->start();
    EXPECT_EQ(6, metering().size());
}

TEST_F(DbmsExport, ARecordWithoutADateStopsTheExportNamingItsCell)
{
    meters({{1, 10, "1", dbmsUnitType(Family::Vakl4)}, {2, 20, "2", dbmsUnitType(Family::Vakl4)}});
    const TextGrid grid = vaklGrid({record(1, QDate(2024, 3, 5), clockAt(12, 30), 0, {1, 0, 0, 0, 0, 0}),
                                    record(2, QDate(), clockAt(12, 30), 0, {1, 0, 0, 0, 0, 0})});
    prompter_.expectError(kTitle, "Ошибка записи в СУБД \"Дата: «» — не дата" + kStopped);
    run(Family::Vakl4, grid);
    EXPECT_EQ((QStringList{"1|2024-03-05 12:30:00|10|1|1"}), metering()) << "the first account's row stays";
}

TEST_F(DbmsExport, TheStoredLoginConnectsOrTheLoginIsAskedWithAWarningOnlyWhenThePasswordIsKept)
{
    struct Case {
        const char* what;
        QString pass;
        QString key;
        bool connects;
        bool warns;
    };
    // Blanks around the kept password are dropped; a wrong kept password gives the warning before
    // the login is asked; without a kept password, the login is asked without a warning.
    const std::vector<Case> cases = {
        {"kept and right", PgServer::kPassword, "1", true, false},
        {"kept with blanks around it", QStringLiteral("  ") + PgServer::kPassword + " ", "1", true, false},
        {"kept but wrong", "wrong", "1", false, true},
        {"not kept", "", "0", false, false},
        {"no key at all", "", "", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Removing the ini file leaves no key, password or user at all.
        if (c.key.isEmpty())
            QFile::remove(home_.iniPath(QStringLiteral("Domvara")));
        else
            storeLogin(home_, c.pass, PgServer::kSuperuser, server_->dataSource(), c.key);
        if (c.warns)
            prompter_.expect(kTitle, "Неверное имя пользователя или пароль!", Icon::Warning, Buttons::Ok, Answer::Ok);
        int asked = 0;
        // The dialog gets the user in (or not): here a correct login, typed after a failure.
        const LoginAsker login = [&](DbmsConnection& connection) {
            ++asked;
            ASSERT_TRUE(connection.open({PgServer::kPassword, PgServer::kSuperuser, server_->dataSource()}))
                << connection.lastError().toStdString();
        };
        connectWithStoredLogin(connection_, prompter_, login);
        EXPECT_TRUE(connection_.isOpen());
        EXPECT_EQ(c.connects ? 0 : 1, asked);
        EXPECT_TRUE(prompter_.allAnswered());
        // Closes the connection so the next case starts without one.
        connection_.close();
    }
}

TEST_F(DbmsExport, WithoutAConnectionAfterTheLoginTheExportReportsItsFailure)
{
    // With key "0", the stored password is not used and the login callback is asked; run's
    // callback opens nothing, so no connection exists.
    storeLogin(home_, "", PgServer::kSuperuser, server_->dataSource(), "0");
    meters({{1, 10, "1", dbmsUnitType(Family::Telv2)}});
    prompter_.expectErrorStartingWith(kTitle, "Ошибка записи в СУБД \"");
    const DbmsExportOutcome o =
        run(Family::Telv2, vaklGrid({record(1, QDate(2024, 3, 5), clockAt(12, 30), 0, {1, 0, 0, 0, 0, 0})}));
    EXPECT_EQ(1, loginsAsked_) << "the login given up, as with \"Отмена\"";
    EXPECT_TRUE(o.stopped);
    // The message text carries the driver's connection error.
    EXPECT_TRUE(prompter_.asked().back().text.contains("Unable to connect")) << prompter_.asked().back().text.toStdString();
    EXPECT_TRUE(metering().isEmpty());
}

TEST(DbmsDataSource, SplitsHostPortAndDatabaseForPostgreSqlOnlyAndKeepsThemWholeElsewhere)
{
    struct Case {
        const char* driver;
        const char* source;
        const char* host;
        int port;
        const char* database;
    };
    // For QPSQL, a source of the form "host:port/database" is split: without a port, the port
    // stays -1; a colon followed by something that is not a number stays in the host; and a source
    // without "/" is the database name alone. QOCI and QODBC keep the whole text as the database
    // name.
    const Case cases[] = {
        {"QPSQL", "Domvara", "", -1, "Domvara"},
        {"QPSQL", "db.office:5433/metering", "db.office", 5433, "metering"},
        {"QPSQL", "db.office/metering", "db.office", -1, "metering"},
        {"QPSQL", "/run/postgresql:5432/metering", "/run/postgresql", 5432, "metering"},
        {"QPSQL", "/run/post:gresql/metering", "/run/post:gresql", -1, "metering"},
        {"QOCI", "//db.office:1521/ORCL", "", -1, "//db.office:1521/ORCL"},
        {"QODBC", "Domvara", "", -1, "Domvara"},
    };
    for (const Case& c : cases) {
        const DataSource s = splitDataSource(c.driver, c.source);
        EXPECT_EQ(QString(c.host), s.host) << c.source;
        EXPECT_EQ(c.port, s.port) << c.source;
        EXPECT_EQ(QString(c.database), s.databaseName) << c.source;
    }
}

// The add-on road: our vormadddb writes one CSV line per record into its drop folder.
class DbmsExportAddOn : public ::testing::Test {
protected:
    void SetUp() override
    {
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // With the drop folder set, our add-on writes the records itself as CSV, and no DBMS
        // connection is made.
        qputenv("VORMADDDB_DROP_DIR", drop_.path().toLocal8Bit());
    }
    void TearDown() override
    {
        // Unsets the variable so later tests of the other fixture take the program's own road.
        qunsetenv("VORMADDDB_DROP_DIR");
        EXPECT_TRUE(prompter_.allAnswered());
    }
    QStringList lines() const
    {
        // The add-on's file is named after today's date in ISO form, as in
        // readings-YYYY-MM-DD.csv.
        QFile f(drop_.filePath(QStringLiteral("readings-%1.csv").arg(QDate::currentDate().toString(Qt::ISODate))));
        if (!f.open(QIODevice::ReadOnly))
            return {};
        // Lines may end in LF or CRLF; empty lines are skipped, and the first line is left out of
        // the result.
        QStringList out = QString::fromUtf8(f.readAll()).split(QRegularExpression("\r?\n"), Qt::SkipEmptyParts);
        out.removeFirst();
        return out;
    }
    DbmsExportOutcome run(Family family, const TextGrid& grid)
    {
        // A connection that is never opened; the login callback fails the test if it is called.
        DbmsConnection unused;
        return exportToDbms(family, grid, *test::builtAddOns().vormadddb, unused, prompter_,
                            [](DbmsConnection&) { ADD_FAILURE() << "no login on the add-on road"; }, [](int, int) {});
    }

    QTemporaryDir drop_;
    ScriptedPrompter prompter_;
    tk::test::ConfigHome home_;
};

TEST_F(DbmsExportAddOn, EveryRecordIsPassedWithItsValuesDuplicatesIncluded)
{
    // Both records are for meter 42 and both are passed, unlike the program's road, which takes
    // only the first; status 33 is passed as it stands.
    const TextGrid grid = vaklGrid({record(42, QDate(2024, 3, 5), clockAt(12, 30), 33, {100, 0, 250, 90, 0, 240}),
                                    record(42, QDate(2024, 3, 6), clockAt(18, 0), 0, {1, 2, 3, 4, 5, 6})});
    prompter_.expect(kTitle, "Экспорт в СУБД завершен.\nПередано записей: 2.\nНе передано записей: 0.",
                     Icon::Information, Buttons::Ok, Answer::Ok);
    // The first value of each line changes with the family passed: 5 for VaklPdr here, 3 for Vakl4
    // and 1 for Telv1 below. The second record's 45357.75 is 6 March (45357) plus 18:00, which is
    // 0.75 of a day.
    run(Family::VaklPdr, grid);
    // 05.03.2024 is day 45356; 12:30 is 0.5208333…; "1234:05" is 74045 minutes.
    EXPECT_EQ((QStringList{"5,42,33,45356.520833333336,17,74045,2,-5,100,0,250,90,0,240",
                           "5,42,0,45357.75,17,74045,2,-5,1,2,3,4,5,6"}),
              lines());
}

TEST_F(DbmsExportAddOn, TelvOnePassesStatusZeroAndOnlyItsReading)
{
    prompter_.expect(kTitle, "Экспорт в СУБД завершен.\nПередано записей: 1.\nНе передано записей: 0.",
                     Icon::Information, Buttons::Ok, Answer::Ok);
    run(Family::Telv1, telv1Grid(QDate(2024, 2, 29), clockAt(6, 0)));
    // 29 February 2024 is five days before 45356, giving 45351, and 06:00 adds 0.25, giving
    // 45351.25; the single reading 12.375 fills the first value column and the rest are 0.
    EXPECT_EQ((QStringList{"1,7,0,45351.25,0,0,0,0,12.375,0,0,0,0,0"}), lines());
}

TEST_F(DbmsExportAddOn, ARecordThatFailsAsksWhetherToGoOn)
{
    // Record 2's clock bytes 0x99, 0x99 make the time "99:99", and record 3 has no date.
    const TextGrid grid = vaklGrid({record(1, QDate(2024, 3, 5), clockAt(12, 30), 0, {1, 0, 0, 0, 0, 0}),
                                    record(2, QDate(2024, 3, 5), ClockBytes{0x99, 0x99, 0}, 0, {1, 0, 0, 0, 0, 0}),
                                    record(3, QDate(), clockAt(12, 30), 0, {1, 0, 0, 0, 0, 0}),
                                    record(4, QDate(2024, 3, 5), clockAt(12, 30), 0, {1, 0, 0, 0, 0, 0})});
    const QString question = "\". Продолжить экспорт?";
    // Ok at the first failure goes on; Cancel at the second ends the export, so record 4 is never
    // passed.
    prompter_.expect(kTitle, "Ошибка записи в СУБД \"Графа 5: «99:99» — не время" + question, Icon::Question,
                     Buttons::OkCancel, Answer::Ok);
    prompter_.expect(kTitle, "Ошибка записи в СУБД \"Дата: «» — не дата" + question, Icon::Question,
                     Buttons::OkCancel, Answer::Cancel);
    // An export that was ended says "прерван" instead of "завершен" and counts both failed
    // records; the quoted error is the first one.
    prompter_.expect(kTitle,
                     "Экспорт в СУБД прерван.\nПередано записей: 1.\nНе передано записей: 2.\nПервая ошибка: "
                     "\"Графа 5: «99:99» — не время\".",
                     Icon::Information, Buttons::Ok, Answer::Ok);
    run(Family::Vakl4, grid);
    ASSERT_EQ(1, lines().size());
    // The only line is record 1's: Vakl4 gives 3, followed by meter 1.
    EXPECT_TRUE(lines()[0].startsWith("3,1,")) << lines()[0].toStdString();
}

TEST_F(DbmsExportAddOn, AFailingAddOnIsAskedAboutForEachRecord)
{
    // The drop folder points at a subfolder that does not exist, so the add-on fails on each
    // record.
    qputenv("VORMADDDB_DROP_DIR", drop_.filePath("missing").toLocal8Bit());
    const TextGrid grid = vaklGrid({record(1, QDate(2024, 3, 5), clockAt(12, 30), 0, {1, 0, 0, 0, 0, 0}),
                                    record(2, QDate(2024, 3, 5), clockAt(12, 30), 0, {1, 0, 0, 0, 0, 0})});
    // Queues one question per record, each answered Ok so the export goes on.
    for (int i = 0; i < 2; ++i)
        prompter_.expectStartingWith(kTitle, "Ошибка записи в СУБД \"", Icon::Question, Buttons::OkCancel, Answer::Ok);
    prompter_.expectStartingWith(kTitle, "Экспорт в СУБД завершен.\nПередано записей: 0.\nНе передано записей: 2.\nПервая ошибка: \"",
                                 Icon::Information, Buttons::Ok, Answer::Ok);
    const DbmsExportOutcome o = run(Family::Vakl4, grid);
    EXPECT_EQ(2, o.failed);
}
