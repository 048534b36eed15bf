// The route chains against the emulated reader's device core, with a manual clock: writing,
// reading back and deleting a slot, adding streets on the way, and the task run.
#include "CoreHarness.h"
#include "StoreTestUtil.h"

#include "common/Cp1251.h"
#include "routes/Abbreviations.h"
#include "routes/RouteRecord.h"
#include "routes/RouteSources.h"
#include "routes/RouteState.h"
#include "routes/RouteTransfer.h"
#include "store/dbf/Restructure.h"
#include "store/dbf/LocalSql.h"
#include "store/dbf/StandardTables.h"

#include <QLocale>
#include <QTemporaryDir>

using namespace tk;
using namespace tk::routes;
using namespace tk::test;

namespace {

// Converts text to CP1251 and makes the result exactly 12 bytes, either padding with zero bytes or
// cutting. For example, "МИРА" gets 8 zero bytes after its 4 letters, and "Центр-длинное имя" (17
// characters) keeps only "Центр-длинно", the name the reader is expected to store.
QByteArray name12(const QString& text)
{
    QByteArray n = toCp1251(text);
    n.resize(12, '\0');
    return n;
}

// Each test gets a fresh temporary folder holding an empty Route table. RouteSources reads that
// table, and RouteTransfer drives the harness's engine against the emulated core.
class RouteChains : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Sets Russian as the default locale for the test; TearDown restores the C locale so it
        // does not carry over into other tests.
        QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
        // The table file is created with the standard Route schema before the LocalSql is opened
        // on the folder, so addPoint and loadFromTable work on it.
        dbf::createTable(dir_.filePath("Route.dbf"), dbf::standardTable(QStringLiteral("Route"))->schema);
        sql_ = std::make_unique<store::LocalSql>(dir_.path());
        sources_ = std::make_unique<RouteSources>(*sql_, nullptr, abbr_, h.prompter);
        transfer_ = std::make_unique<RouteTransfer>(h.engine, state_, *sources_, abbr_);
    }
    void TearDown() override
    {
        // Every question queued with expect must have been asked and answered by the end of the
        // test, so a queued prompt that the code never raised fails here.
        EXPECT_TRUE(h.prompter.allAnswered());
        QLocale::setDefault(QLocale::c());
    }

    void connect()
    {
        ASSERT_TRUE(h.connectAndPoll());
        // The poll has read the reader's street base before anything is written.
        ASSERT_TRUE(h.runUntil([&] { return h.engine.stepNo() == reader::StepVersion && h.engine.streets().size() == streetsInReader(); }));
    }
    // Database 5 of the emulated core holds the reader's streets, one record per street: a number
    // byte followed by the 12-byte name.
    int streetsInReader() const { return int(h.core.state().databases[5].records.size()); }
    void giveStreets(std::initializer_list<std::pair<int, const char*>> streets)
    {
        // Each street becomes 13 bytes; for example, {2, "МИРА"} is byte 2 followed by
        // name12("МИРА"). Tests call this before connect, because the poll reads the base at that
        // point.
        for (const auto& [n, name] : streets)
            h.core.state().databases[5].records.append(name12(QString::fromUtf8(name)).prepend(char(n)));
    }
    void addPoint(const char* route, qint64 pers, const char* street, const char* house, int number, int ctype)
    {
        // Adds one row of the Route table per call, with an empty subscriber; rows that share the
        // same route text are what loadFromTable and the task treat as one route.
        sql_->execute({QStringLiteral("INSERT INTO Route (pers, street, house, number, ctype, subscriber, route)"),
                       QStringLiteral("VALUES (:p, :s, :h, :n, :t, '', :r)")},
                      store::Params()
                          .integer("p", pers)
                          .text("s", QString::fromUtf8(street))
                          .text("h", QString::fromUtf8(house))
                          .integer("n", number)
                          .integer("t", ctype)
                          .text("r", QString::fromUtf8(route)));
    }
    QList<QStringList> rows() const
    {
        QList<QStringList> out;
        // Copies the list cell by cell as text, kRouteColumns cells per row, so a snapshot taken
        // before a write can be compared with the list after a read.
        for (int r = 0; r < state_.list().rowCount(); ++r) {
            QStringList row;
            for (int c = 0; c < kRouteColumns; ++c)
                row << state_.list().cell(r, c);
            out << row;
        }
        return out;
    }
    // The entries as a read gives them back: accounts and meter numbers without the padding of
    // the table, streets named from the reader's base.
    static QList<QStringList> asReadBack(QList<QStringList> rows)
    {
        // Only the account column is rewritten: a zero-padded account such as "0000000001" becomes
        // "1", and text that is not a number becomes "0".
        for (QStringList& r : rows)
            r[ColAccount] = QString::number(r[ColAccount].toLongLong());
        return rows;
    }

    QTemporaryDir dir_;
    CoreHarness h;
    Abbreviations abbr_;
    RouteState state_;
    // These are declared after h, abbr_ and state_, so they are destroyed first, in reverse order:
    // RouteTransfer before the sources and the sources before the SQL layer, and none of them
    // outlives the harness or state it was built on.
    std::unique_ptr<store::LocalSql> sql_;
    std::unique_ptr<RouteSources> sources_;
    std::unique_ptr<RouteTransfer> transfer_;
};

} // namespace

TEST_F(RouteChains, RouteWrittenWithItsMissingStreetsAndReadBackUnchanged)
{
    giveStreets({{1, "САДОВАЯ"}, {2, "МИРА"}, {3, "ЛЕНИНА"}});
    connect();
    // Uses the widest account (ten digits) and a route name longer than the reader's 12
    // characters.
    addPoint("Центр-длинное имя", 9999999999, "ЛЕНИНА", "12/3", 42, 1);
    addPoint("Центр-длинное имя", 123, "Зелёная", "5А", 123456, 4);
    // An entry with an empty street, which the slot receives with street number 255 rather than a
    // number from the base.
    addPoint("Центр-длинное имя", 77, "", "300", 7, 0);
    addPoint("Центр-длинное имя", 78, "зелёная ", "1", 8, 2);
    sources_->loadFromTable(QStringLiteral("Центр-длинное имя"), state_);
    const QList<QStringList> written = rows();
    // Number 3 sends the route to database 10 of the core; the task test puts route 1 in database
    // 8, so slot n lives in database 7 + n.
    state_.setNumber(3);

    int started = 0;
    // started must fire exactly once and synchronously inside startWrite, before any of the chain
    // is run.
    QObject::connect(transfer_.get(), &RouteTransfer::started, [&] { ++started; });
    ASSERT_TRUE(transfer_->startWrite());
    EXPECT_EQ(1, started);
    ASSERT_TRUE(h.runChain());
    const sim::Database& slot = h.core.state().databases[10];
    EXPECT_EQ(name12(QStringLiteral("Центр-длинно")), slot.name) << "the reader keeps 12 characters";
    ASSERT_EQ(4, slot.records.size());
    // Numbers 1-3 were taken: the new street got 4, sent before the record that needs it, and
    // the second entry of the same street (another case, a blank) found it.
    ASSERT_EQ(4, streetsInReader());
    EXPECT_EQ(name12(QStringLiteral("Зелёная")).prepend(char(4)), h.core.state().databases[5].records[3]);
    // Byte 4 of each record written to the slot carries the street number.
    EXPECT_EQ(4, uint8_t(slot.records[1][4])) << "street number of the second entry";
    EXPECT_EQ(255, uint8_t(slot.records[2][4])) << "an entry without street";
    EXPECT_EQ(4, uint8_t(slot.records[3][4]));
    EXPECT_EQ(QStringLiteral("Зелёная"), h.engine.streets().nameOf(4));

    transfer_->startRead();
    // startRead empties the list immediately, before the chain reads anything back.
    EXPECT_TRUE(rows().isEmpty());
    ASSERT_TRUE(h.runChain());
    EXPECT_EQ(QStringLiteral("Центр-длинно"), state_.name());
    // The expected rows come from the list as it was before the write, so any change that the
    // write and read make shows up as a difference.
    QList<QStringList> expected = asReadBack(written);
    expected[3][ColStreet] = QStringLiteral("Зелёная"); // the name the reader's base holds for 4
    EXPECT_EQ(expected, rows());
}

TEST_F(RouteChains, DeletedSlotReadsBackEmptyAndACancelChangesNothing)
{
    // Slot 3 is filled beforehand with a name and one record, so the delete has something to
    // remove.
    h.core.state().databases[10].name = name12(QStringLiteral("Старый"));
    h.core.state().databases[10].records = {QByteArray(12, '\1')};
    connect();
    state_.setNumber(3);
    state_.list().append({"1", "", "1", "000001", "ТЕЛВ-1"});

    h.prompter.expect("Очистка ридера", "Данные о маршруте №3 будут уничтожены !", Prompter::Icon::Warning,
                      Prompter::Buttons::OkCancel, Prompter::Answer::Cancel);
    // Answering Cancel at the warning makes startDestroy return false, and both the slot and the
    // list stay as they were.
    EXPECT_FALSE(transfer_->startDestroy());
    EXPECT_LE(h.engine.stepNo(), reader::StepClock) << "the poll goes on; no route step was set";
    EXPECT_EQ(1, state_.list().rowCount());

    h.prompter.expect("Очистка ридера", "Данные о маршруте №3 будут уничтожены !", Prompter::Icon::Warning,
                      Prompter::Buttons::OkCancel, Prompter::Answer::Ok);
    ASSERT_TRUE(transfer_->startDestroy());
    ASSERT_TRUE(h.runChain());
    // After Ok, the slot's name and records are gone and the list is emptied.
    EXPECT_TRUE(h.core.state().databases[10].name.isEmpty());
    EXPECT_TRUE(h.core.state().databases[10].records.isEmpty());
    EXPECT_EQ(0, state_.list().rowCount());
    EXPECT_TRUE(state_.name().isEmpty()) << "the slot's old name does not come back";
}

TEST_F(RouteChains, RefusedEntryIsSkippedAfterTheQuestionAndNoStopsTheWrite)
{
    connect();
    // Adds three entries, accounts 1 to 3, with meter numbers "000001" to "000003"; no number is
    // set, so the write goes to database 8.
    for (int i = 1; i <= 3; ++i)
        state_.list().append({QString::number(i), "", QString::number(i), QStringLiteral("00000%1").arg(i), "ТЕЛВ-2"});
    state_.setName(QStringLiteral("Р"));
    // This rule makes the write of the first entry fail, as the question naming account 1 shows;
    // answering Yes skips that entry, so two of the three records reach the slot.
    h.core.faults().add(sim::FaultRule::error(reader::WriteRecord, 4, uint8_t(8), 1));
    // The street is empty, which leaves two blanks between "улица" and "дом" in the message.
    h.prompter.expect("Запись маршрута",
                      "Ошибка при записи лиц. счет 1 улица  дом 1 счетчик №000001 тип счетчика \"ТЕЛВ-2\". Продолжить со следующей записи ?",
                      Prompter::Icon::Error, Prompter::Buttons::YesNo, Prompter::Answer::Yes);
    ASSERT_TRUE(transfer_->startWrite());
    ASSERT_TRUE(h.runChain());
    EXPECT_EQ(2, h.core.state().databases[8].records.size());

    // The same failure again, this time answered No, so the write stops at the first entry.
    h.core.faults().add(sim::FaultRule::error(reader::WriteRecord, 4, uint8_t(8), 1));
    h.prompter.expect("Запись маршрута",
                      "Ошибка при записи лиц. счет 1 улица  дом 1 счетчик №000001 тип счетчика \"ТЕЛВ-2\". Продолжить со следующей записи ?",
                      Prompter::Icon::Error, Prompter::Buttons::YesNo, Prompter::Answer::No);
    ASSERT_TRUE(transfer_->startWrite());
    ASSERT_TRUE(h.runChain());
    EXPECT_EQ(2, h.core.state().databases[8].records.size()) << "the slot holds what the earlier write left";

    // No name: the question, and Cancel sends nothing.
    state_.setName(QString());
    // With an empty name, startWrite asks first; Cancel makes it return false before any step is
    // set.
    h.prompter.expect("Запись маршрута", "Нет названия маршрута. Все равно продолжить?", Prompter::Icon::Question,
                      Prompter::Buttons::OkCancel, Prompter::Answer::Cancel);
    EXPECT_FALSE(transfer_->startWrite());
    EXPECT_LE(h.engine.stepNo(), reader::StepClock) << "the poll goes on; no route step was set";
}

TEST_F(RouteChains, FullStreetBaseEndsTheWriteWithItsMessage)
{
    // Numbers 1 to 255 are all taken (255 is also the value written for an entry without a
    // street), so a new street such as "НОВАЯ" cannot be added.
    for (int n = 1; n <= 255; ++n)
        h.core.state().databases[5].records.append(name12(QStringLiteral("У%1").arg(n)).prepend(char(n)));
    connect();
    state_.list().append({"1", "НОВАЯ", "1", "000001", "ТЕЛВ-2"});
    state_.setName(QStringLiteral("Р"));
    h.prompter.expectError("Запись маршрута", "БД \"Улицы\" переполнена.");
    ASSERT_TRUE(transfer_->startWrite());
    ASSERT_TRUE(h.runChain());
    // The write ends at the message, and the slot gets no record.
    EXPECT_TRUE(h.core.state().databases[8].records.isEmpty());
}

TEST_F(RouteChains, TaskOfThreeRoutesFillsSlotsOneToThreeAfterEmptyingTheReader)
{
    auto& dbs = h.core.state().databases;
    // Databases 0, 5 and 6 get records, and databases 8, 20 and 62 get old route names, so the
    // test can see the task empty the reader before writing.
    dbs[0].records = {QByteArray(34, '\1')};
    dbs[6].records = {QByteArray(18, '\2')};
    dbs[5].records = {name12(QStringLiteral("СТАРАЯ")).prepend(char(1))};
    for (int db : {8, 20, 62})
        dbs[size_t(db)].name = name12(QStringLiteral("Был %1").arg(db));
    dbs[20].records = {QByteArray(12, '\3')};
    connect();
    addPoint("Север", 1, "ЛЕНИНА", "1", 1, 0);
    addPoint("Север", 2, "МИРА", "2", 2, 1);
    addPoint("Юг", 3, "ЛЕНИНА", "3", 3, 2);
    addPoint("Запад", 4, "ПОЛЕВАЯ", "4", 4, 3);
    // The three routes from the table, in this order, go to slots 1, 2 and 3 (databases 8, 9 and
    // 10).
    state_.setTask(RouteState::TaskSource::Table, {"Север", "Юг", "Запад"});

    h.prompter.expect("Загрузка задания", "Загрузка задания завершена.", Prompter::Icon::Information,
                      Prompter::Buttons::Ok, Prompter::Answer::Ok);
    ASSERT_TRUE(transfer_->startTask());
    // runChain gets an explicit limit of 600000 here, because this chain both empties the reader
    // and writes three slots with their streets.
    ASSERT_TRUE(h.runChain(600000));
    for (int db = 0; db <= 7; ++db)
        EXPECT_TRUE(dbs[size_t(db)].records.isEmpty() || db == 5) << db;
    EXPECT_EQ(name12(QStringLiteral("Север")), dbs[8].name);
    EXPECT_EQ(2, dbs[8].records.size());
    EXPECT_EQ(name12(QStringLiteral("Юг")), dbs[9].name);
    EXPECT_EQ(name12(QStringLiteral("Запад")), dbs[10].name);
    EXPECT_TRUE(dbs[20].name.isEmpty() && dbs[20].records.isEmpty()) << "old routes are deleted";
    EXPECT_TRUE(dbs[62].name.isEmpty());
    EXPECT_EQ(4, state_.number()) << "one past the last task entry";
    // ЛЕНИНА, used by two routes, is added only once, along with МИРА and ПОЛЕВАЯ, giving three
    // streets; the old СТАРАЯ is gone.
    EXPECT_EQ(3, streetsInReader()) << "the emptied street base got the streets of the routes";
    // The list ends holding the last route of the task.
    EXPECT_EQ(QStringLiteral("Запад"), state_.name());
}

TEST_F(RouteChains, TaskGoesOnPastARefusedRowInsteadOfSendingItForEver)
{
    connect();
    // Route А has two points and route Б has one; none of them has a street.
    addPoint("А", 1, "", "1", 1, 0);
    addPoint("А", 2, "", "2", 2, 0);
    addPoint("Б", 3, "", "3", 3, 0);
    state_.setTask(RouteState::TaskSource::Table, {"А", "Б"});
    // The first record of route А is refused; its account appears padded as "0000000001", ctype 0
    // as "ТЕЛВ-1" and meter number 1 as "000001".
    h.core.faults().add(sim::FaultRule::error(reader::WriteRecord, 4, uint8_t(8), 1));
    h.prompter.expect("Запись маршрута",
                      "Ошибка при записи лиц. счет 0000000001 улица  дом 1 счетчик №000001 тип счетчика \"ТЕЛВ-1\". Продолжить со следующей записи ?",
                      Prompter::Icon::Error, Prompter::Buttons::YesNo, Prompter::Answer::Yes);
    h.prompter.expect("Загрузка задания", "Загрузка задания завершена.", Prompter::Icon::Information,
                      Prompter::Buttons::Ok, Prompter::Answer::Ok);
    ASSERT_TRUE(transfer_->startTask());
    ASSERT_TRUE(h.runChain(600000));
    // Yes skips the refused record, so slot 1 keeps the other point of А, and the task then writes
    // Б to slot 2.
    EXPECT_EQ(1, h.core.state().databases[8].records.size());
    EXPECT_EQ(1, h.core.state().databases[9].records.size());
    // Two task entries leave the number at 3, one past the last.
    EXPECT_EQ(3, state_.number());
}
