// Writing reader-data grids into copies of the fixture tables, erasing up to a date, and the
// read-only views of the tables.
#include "ReadingTestSupport.h"

#include "common/Error.h"
#include "store/reading/ReadingStore.h"
#include "store/reading/ReadingTables.h"
#include "store/reading/ReadingViews.h"
#include "ScriptedPrompter.h"
#include "store/dbf/TableModel.h"

#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

using namespace tk;
using namespace tk::store;
using tk::test::clockAt;
using tk::test::readingGrid;
using tk::test::rowsOf;
using tk::test::Scratch;
using tk::test::ScriptedPrompter;
using tk::test::threeTariffReading;
using tk::test::threeTariffTitles;

namespace {

// Registers the Russian formats for the whole test program at static initialisation, so grids show
// dates as dd.MM.yyyy and numbers with a decimal comma. The variable exists only to run the
// registration.
[[maybe_unused]] ::testing::Environment* const locale = ::testing::AddGlobalTestEnvironment(new tk::test::RussianLocale);

// Caption and text prefix of each write error; every expected error below is kFailed followed by
// the reason.
const QString kCaption = QStringLiteral("Запись данных");
const QString kFailed = QStringLiteral("Данные не записаны. Ошибка: ");

// Binds :n as an integer for the WHERE clauses that take a meter number.
Params byNumber(qint64 n)
{
    Params p;
    p.integer(QStringLiteral("n"), n);
    return p;
}

// Each test gets its own copy of the "small" fixtures, a store on that copy and a prompter.
// Members start in declaration order, so work exists before store is built from its path. TearDown
// fails the test if a queued prompt was never shown.
class WriteGrid : public ::testing::Test {
protected:
    WriteSummary write(Family f, const TextGrid& g) { return store.write(f, g, prompter); }
    // One meter's rows in Telv2, ordered by date.
    Rows telv2(qint64 number) { return rowsOf(work.path(), "telv2", "number = :n ORDER BY date_meas", byNumber(number)); }
    void TearDown() override { EXPECT_TRUE(prompter.allAnswered()); }

    Scratch work;
    ReadingStore store{work.path()};
    ScriptedPrompter prompter;
};

TEST_F(WriteGrid, NewReadingsAreInsertedWithEveryValueAndASecondWriteChangesNothing)
{
    const MeterReading full = threeTariffReading(42, QDate(2025, 1, 10), clockAt(9, 30));
    MeterReading noAccount = threeTariffReading(43, QDate(2025, 1, 10), clockAt(9, 31));
    // An account of 0 means no account. With street and house cleared too, the record is stored
    // with a blank account.
    noAccount.account = 0;
    noAccount.street.clear();
    noAccount.house.clear();
    MeterReading big = threeTariffReading(999999, QDate(2025, 1, 11), clockAt(23, 59));
    big.account = 9999999999LL;
    big.status = 255;
    // 16777215 is 2^24 − 1.
    big.registers[0] = 16777215;
    // 24 bits hold up to 16777215 half-minutes, which is 8388607.5 minutes, so 8388607 whole
    // minutes.
    big.workMinutes = 8388607; // the longest running time 24 bits of half-minutes hold
    big.corrections = 255;
    // -128 is the least value of a signed byte.
    big.difference = -128;
    const TextGrid g = readingGrid(threeTariffTitles(), {full, noAccount, big});

    const WriteSummary first = write(Family::Telv2, g);
    EXPECT_EQ(3, first.inserted);
    EXPECT_EQ(0, first.failed);
    EXPECT_EQ(63, rowsOf(work.path(), "telv2").size()) << "60 rows of the fixture and three new ones";

    const Rows r = telv2(42);
    ASSERT_EQ(1, r.size());
    // The values threeTariffReading fills in, in the order of the Telv2 view's titles: account,
    // street, house, meter, date, time as text, status, then the three registers, the three values
    // for billing and the remaining counters.
    const QVariantList expected{123LL, "ЛЕНИНА", "12А", 42LL, QDate(2025, 1, 10), "09:30", 4LL, 100LL, 200LL, 300LL,
                                90LL, 190LL, 290LL, 17LL, 74045LL, 2LL, -5LL};
    for (int c = 0; c < expected.size(); ++c)
        EXPECT_EQ(expected[c], r.value(0, c)) << r.columns[c].toStdString();

    const Rows blank = telv2(43);
    ASSERT_EQ(1, blank.size());
    EXPECT_TRUE(blank.value(0, "pers").isNull()) << "a record without an account is stored blank";
    EXPECT_EQ("", blank.value(0, "street").toString().toStdString());

    // SQL date literals are written YYYY-MM-DD.
    const Rows edge = rowsOf(work.path(), "telv2", "number = 999999 AND date_meas = '2025-01-11'");
    ASSERT_EQ(1, edge.size());
    EXPECT_EQ(9999999999LL, edge.value(0, "pers"));
    EXPECT_EQ(255LL, edge.value(0, "status"));
    EXPECT_EQ(16777215LL, edge.value(0, "meas_1"));
    EXPECT_EQ(8388607LL, edge.value(0, "work_time"));
    EXPECT_EQ(-128LL, edge.value(0, "delta"));

    // The file bytes before the second write, kept to prove that the write touches nothing.
    const QByteArray before = tk::test::readAll(work.file("Telv2.dbf"));
    const WriteSummary second = write(Family::Telv2, g);
    // Each record's time equals the stored one, so all three are kept and the file stays byte for
    // byte as it was.
    EXPECT_EQ(3, second.kept) << "equal times are not later";
    EXPECT_EQ(before, tk::test::readAll(work.file("Telv2.dbf")));
}

// The stored reading is at 09:41. Writing 09:40 or 09:41 keeps the old record, and only 09:42
// replaces it, new account, street and house included. The table keeps its 60 rows.
TEST_F(WriteGrid, AStoredReadingOfTheSameDayIsReplacedOnlyByAStrictlyLaterTime)
{
    // Fixture record 0: meter 102471 read on 20.11.2022 at 09:41.
    struct Case {
        int minute; // of 09:mm
        bool replaced;
    };
    for (const Case c : {Case{40, false}, Case{41, false}, Case{42, true}}) {
        SCOPED_TRACE(c.minute);
        // A fresh copy per case, so a replacement in one case cannot change the next case's stored
        // reading.
        Scratch fresh;
        ReadingStore s(fresh.path());
        MeterReading m = threeTariffReading(102471, QDate(2022, 11, 20), clockAt(9, c.minute));
        m.account = 77;
        m.street = "Зелёная";
        m.house = "5а";
        // Saved to prove that a case without a replacement leaves the file unchanged.
        const QByteArray before = tk::test::readAll(fresh.file("Telv2.dbf"));
        const WriteSummary w = s.write(Family::Telv2, readingGrid(threeTariffTitles(), {m}), prompter);
        EXPECT_EQ(c.replaced ? 1 : 0, w.replaced);
        const Rows r = rowsOf(fresh.path(), "telv2", "number = 102471 AND date_meas = '2022-11-20'");
        ASSERT_EQ(1, r.size()) << "still one reading of that meter and day";
        if (!c.replaced) {
            EXPECT_EQ(before, tk::test::readAll(fresh.file("Telv2.dbf")));
            continue;
        }
        const QVariantList expected{77LL, "Зелёная", "5а", 102471LL, QDate(2022, 11, 20), "09:42", 4LL, 100LL, 200LL,
                                    300LL, 90LL, 190LL, 290LL, 17LL, 74045LL, 2LL, -5LL};
        for (int col = 0; col < expected.size(); ++col)
            EXPECT_EQ(expected[col], r.value(0, col)) << r.columns[col].toStdString();
        EXPECT_EQ(60, rowsOf(fresh.path(), "telv2").size());
    }
}

// Within one grid the later time wins, and a tie keeps the first record. 8 then 9 stores the
// second record's 2, while 9 then 8 and 9 then 9 store the first record's 1.
TEST_F(WriteGrid, TwoRecordsOfOneMeterAndDayKeepTheLaterTime)
{
    struct Case {
        int first, second, stored; // hours
        qint64 register1;          // the first record carries 1, the second 2
    };
    for (const Case c : {Case{8, 9, 9, 2}, Case{9, 8, 9, 1}, Case{9, 9, 9, 1}}) {
        SCOPED_TRACE(testing::Message() << c.first << " then " << c.second);
        Scratch fresh;
        ReadingStore s(fresh.path());
        MeterReading a = threeTariffReading(555, QDate(2025, 2, 1), clockAt(c.first, 0));
        MeterReading b = threeTariffReading(555, QDate(2025, 2, 1), clockAt(c.second, 0));
        a.registers[0] = 1;
        b.registers[0] = 2;
        s.write(Family::Telv2, readingGrid(threeTariffTitles(), {a, b}), prompter);
        const Rows r = rowsOf(fresh.path(), "telv2", "number = 555");
        ASSERT_EQ(1, r.size());
        // The hour is zero-padded, so 9 gives "09:00".
        EXPECT_EQ(QStringLiteral("%1:00").arg(c.stored, 2, 10, QLatin1Char('0')).toStdString(),
                  r.value(0, "time_meas").toString().toStdString());
        EXPECT_EQ(c.register1, r.value(0, "meas_1").toLongLong());
    }
}

TEST_F(WriteGrid, ARecordWithoutADateOrTimeOfDayIsReportedAndTheOthersAreWritten)
{
    // Each bad record fails alone, naming the cell as the grid shows it; the good ones around it
    // are written. A time is compared only with a stored reading of that meter and day (fixture
    // record 0: meter 102471 on 20.11.2022).
    MeterReading noDate = threeTariffReading(200, QDate(), clockAt(10, 0));
    // The clock bytes show as two hex digits each, so an hour byte of 0x25 reads "25:00" and 0x1A
    // with minute 0x05 reads "1A:05". Both are refused before any comparison with the stored
    // 09:41.
    MeterReading lateHour = threeTariffReading(102471, QDate(2022, 11, 20), {0x25, 0x00, 0});
    MeterReading damagedByte = threeTariffReading(102471, QDate(2022, 11, 20), {0x1A, 0x05, 0});
    TextGrid g = readingGrid(threeTariffTitles(), {threeTariffReading(100, QDate(2025, 3, 1), clockAt(10, 0)), noDate,
                                                   lateHour, damagedByte});
    // Row 5 holds a reading's cells as text only, with no reading behind them, and fails on its
    // own.
    g.appendRecord({"", "", "", "000201", "01.03.2025", "10:00"}); // text alone: no reading behind it
    // Row 6 is a good reading after the failures and is still written.
    g.appendReading(threeTariffReading(101, QDate(2025, 3, 1), clockAt(10, 0)), tk::regional::Formats());
    // One error per failing row, in grid order, each naming the row and the column title.
    for (const char* reason : {"строка 2, «дата»: «» — не дата (формат dd.MM.yyyy)",
                               "строка 3, «время»: «25:00» — не время суток",
                               "строка 4, «время»: «1A:05» — не время суток",
                               "строка 5: не показания счетчика"})
        prompter.expectError(kCaption, kFailed + QString::fromUtf8(reason));
    const WriteSummary w = write(Family::Telv2, g);
    // Rows 1 and 6 are inserted, giving 60 + 2 = 62 rows in all, and the stored 102471 reading
    // keeps 09:41.
    EXPECT_EQ(2, w.inserted);
    EXPECT_EQ(4, w.failed);
    EXPECT_EQ(62, rowsOf(work.path(), "telv2").size());
    EXPECT_EQ(1, telv2(100).size());
    EXPECT_EQ(1, telv2(101).size());
    EXPECT_EQ("09:41", rowsOf(work.path(), "telv2", "number = 102471 AND date_meas = '2022-11-20'")
                           .text(0, "time_meas").toStdString());
}

TEST_F(WriteGrid, AStoredTimeThatIsNoTimeFailsItsRow)
{
    // Damages the stored time through SQL. The new 23:00 reading of that meter and day must be
    // compared with it, and the comparison fails naming the file, meter, date and stored text.
    store.sql().execute({"UPDATE telv2 SET time_meas = 'xx:yy' WHERE number = 102471 AND date_meas = '2022-11-20'"});
    prompter.expectError(kCaption, kFailed + "в Telv2.dbf у счетчика 102471 за 20.11.2022 записано время «xx:yy» — не время суток");
    const WriteSummary w = write(Family::Telv2, readingGrid(threeTariffTitles(),
                                                            {threeTariffReading(102471, QDate(2022, 11, 20), clockAt(23, 0))}));
    EXPECT_EQ(1, w.failed);
}

TEST_F(WriteGrid, SingleRegisterReadingsStoreBlankStatusAndTheirReadingAsShown)
{
    // The file is Telv1.DBF; the store names it Telv1.DBF too, but any letter case is found.
    QFile::rename(work.file("Telv1.DBF"), work.file("telv1.dbf"));
    // 530000,125 exactly; 0,002 (six quarters of a thousandth, rounded as the grid shows them).
    const MeterReading exact = tk::test::singleRegisterReading(7, QDate(2025, 5, 5), clockAt(12, 0), 2120000500LL);
    const MeterReading rounded = tk::test::singleRegisterReading(8, QDate(2025, 5, 5), clockAt(12, 0), 6);
    const TextGrid g = readingGrid(tk::test::singleRegisterTitles(), {exact, rounded});
    ASSERT_EQ("530000,125", g.cell(1, 7).toStdString());
    ASSERT_EQ("0,002", g.cell(2, 7).toStdString());
    const WriteSummary w = store.write(Family::Telv1, g, prompter);
    EXPECT_EQ(2, w.inserted);
    const Rows r = rowsOf(work.path(), "telv1", "number = 7");
    ASSERT_EQ(1, r.size());
    // Single-register rows leave the status blank.
    EXPECT_TRUE(r.value(0, "status").isNull());
    EXPECT_TRUE(r.value(0, "pers").isNull());
    EXPECT_DOUBLE_EQ(530000.125, r.value(0, "meas_1").toDouble());
    // Telv1 has eight columns.
    EXPECT_EQ(8, r.columns.size());
    // The stored value is the grid's rounded 0.002, not 0.0015.
    EXPECT_DOUBLE_EQ(0.002, rowsOf(work.path(), "telv1", "number = 8").value(0, "meas_1").toDouble());
}

TEST_F(WriteGrid, AMissingTableIsReportedForEveryRowByItsFileName)
{
    QFile::remove(work.file("VaklDr.dbf"));
    // The folder is named as an absolute path with native separators.
    const QString why = kFailed + "нет файла VaklDr.dbf в папке " + QDir::toNativeSeparators(QDir(work.path()).absolutePath());
    // The same error is shown once for each of the two rows.
    prompter.expectError(kCaption, why);
    prompter.expectError(kCaption, why);
    // Counts the progress calls; each call must carry the next 1-based row number.
    int progress = 0;
    const WriteSummary w = store.write(
        Family::VaklDr,
        readingGrid(threeTariffTitles(), {threeTariffReading(1, QDate(2025, 1, 1), clockAt(10, 0), Family::VaklDr),
                                          threeTariffReading(2, QDate(2025, 1, 1), clockAt(10, 0), Family::VaklDr)}),
        prompter, [&](int row) { EXPECT_EQ(++progress, row); });
    EXPECT_EQ(2, w.failed);
    EXPECT_EQ(2, progress) << "the gauge runs over every record";
    EXPECT_FALSE(QFileInfo::exists(work.file("VaklDr.dbf"))) << "nothing is created";
}

TEST_F(WriteGrid, AnEmptyGridWritesNothing)
{
    const QByteArray before = tk::test::readAll(work.file("Vakl4.dbf"));
    const WriteSummary w = write(Family::Vakl4, TextGrid(threeTariffTitles()));
    // Every count is zero and Vakl4.dbf is unchanged to the byte.
    EXPECT_EQ(0, w.inserted + w.replaced + w.kept + w.failed);
    EXPECT_EQ(before, tk::test::readAll(work.file("Vakl4.dbf")));
}

// ---- erase

TEST(EraseTable, RemovesEveryReadingOnOrBeforeTheDateAndPacksTheFile)
{
    // The same checks run on two fixture folders, copying only Telv2.dbf from each.
    for (const QString& folder : {QStringLiteral("small"), QStringLiteral("odd/deleted")}) {
        SCOPED_TRACE(folder.toStdString());
        Scratch work(folder, {"Telv2.dbf"});
        // The counts through SQL are of live rows. Rows dated 31.12.2023 are among the erased,
        // since only later dates survive.
        const int total = rowsOf(work.path(), "telv2").size();
        const int after = rowsOf(work.path(), "telv2", "date_meas > '2023-12-31'").size();
        // Both asserts make sure the date really splits the table, so the test cannot pass with
        // nothing or everything erased.
        ASSERT_GT(after, 0);
        ASSERT_LT(after, total);
        ReadingStore store(work.path());
        // erase returns how many readings it removed.
        EXPECT_EQ(total - after, store.erase(Family::Telv2, QDate(2023, 12, 31)));

        EXPECT_EQ(after, rowsOf(work.path(), "telv2").size());
        EXPECT_EQ(0, rowsOf(work.path(), "telv2", "date_meas <= '2023-12-31'").size());
        dbf::TableModel view;
        view.open(work.file("Telv2.dbf"));
        // The header's record count includes deleted records, so matching the live count means the
        // file was packed.
        EXPECT_EQ(std::uint32_t(after), view.schema().recordCount) << "packed: no deleted records are left";
    }
}

TEST(EraseTable, AMissingTableIsAnErrorNamingTheFile)
{
    // Only Telv2.dbf exists in this copy.
    Scratch work("small", {"Telv2.dbf"});
    ReadingStore store(work.path());
    try {
        // Erasing a family whose file is missing throws rather than returning 0.
        store.erase(Family::Vakl4, QDate(2023, 12, 31));
        FAIL() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith("нет файла Vakl4.dbf в папке")) << e.message().toStdString();
    }
}

// ---- the views

TEST(ReadingViewsTest, OpenEveryTableUnderTheGridTitlesAndCountItsRows)
{
    Scratch work;
    // An upper-case name, to show the view finds the file in any letter case.
    QFile::rename(work.file("VaklPdr.dbf"), work.file("VAKLPDR.DBF"));
    // Vakl4 then fails to open. open returns false, rowCount gives std::nullopt and failure holds
    // the reason, while the model still exists with no rows.
    QFile::remove(work.file("Vakl4.dbf"));
    ReadingViews views(work.path());
    // The fixture row counts, with std::nullopt for the missing table.
    const std::pair<Family, std::optional<int>> counts[] = {
        {Family::Telv1, 36}, {Family::Telv2, 60}, {Family::Vakl4, std::nullopt}, {Family::VaklDr, 18}, {Family::VaklPdr, 18}};
    for (const auto& [f, n] : counts) {
        EXPECT_EQ(n.has_value(), views.open(f)) << familyName(f).toStdString();
        EXPECT_EQ(n, views.rowCount(f)) << familyName(f).toStdString();
    }
    EXPECT_TRUE(views.failure(Family::Vakl4).startsWith("нет файла Vakl4.dbf")) << views.failure(Family::Vakl4).toStdString();
    EXPECT_EQ(0, views.model(Family::Vakl4)->rowCount());

    // Joins a view's column titles with '|'.
    auto titles = [&](Family f) {
        QStringList out;
        const QAbstractItemModel* m = views.model(f);
        for (int c = 0; c < m->columnCount(); ++c)
            out << m->headerData(c, Qt::Horizontal).toString();
        return out.join('|').toStdString();
    };
    EXPECT_EQ("Лиц.счет|Улица|Дом|Счетчик|Дата|Время|Статус|Показания", titles(Family::Telv1));
    EXPECT_EQ("Лиц.счет|Улица|Дом|Счетчик|Дата|Время|Статус|1 тариф|2 тариф|3 тариф|1 тар.на расч.|2 тар.на расч.|"
              "3 тар.на расч.|Контр. сумма|Нараб.|Коррекции|Разница",
              titles(Family::Telv2));
    const TitledTableModel* t1 = views.model(Family::Telv1);
    const TitledTableModel* t2 = views.model(Family::Telv2);
    // The width of each Telv1 column, in order.
    EXPECT_EQ(std::vector<int>({0, 0, 40, 50, 0, 0, 0, 0}), [&] {
        std::vector<int> w;
        for (int c = 0; c < t1->columnCount(); ++c)
            w.push_back(t1->widthOf(c));
        return w;
    }());
    // A column is found by its field name.
    EXPECT_EQ(45, t2->widthOf(t2->columnOf("STATUS")));
    // The first record of the fixture, as the grid shows it.
    EXPECT_EQ("102471", t2->index(0, 3).data().toString().toStdString());
    // Column 4 is the date, shown in the Russian format set for this program.
    EXPECT_EQ("20.11.2022", t2->index(0, 4).data().toString().toStdString());

    // Closing keeps the model pointer valid: the view t2 taken before the close stays usable and
    // shows no rows.
    views.close(Family::Telv2);
    EXPECT_EQ(std::nullopt, views.rowCount(Family::Telv2));
    EXPECT_EQ(0, t2->rowCount()) << "a closed view shows nothing";
}

} // namespace
