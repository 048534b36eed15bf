// Grids to .xlsx: the file read back by an independent reader, the naming, the opener, errors.
#include "ExportTestSupport.h"
#include "ProcessLocale.h"
#include "Readings.h"

#include "common/Error.h"
#include "common/Regional.h"
#include "common/TextList.h"
#include "common/TextListModel.h"
#include "common/ToExcel.h"

#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>
#include <clocale>
#ifdef Q_OS_UNIX
#include <sys/stat.h>
#endif

using namespace tk;
using namespace tk::test;

namespace {

// Sets Qt's default locale for one scope and restores the C locale on exit, so a test's decimal
// separator does not leak into later tests.
struct PinnedLocale {
    explicit PinnedLocale(const QLocale& l) { QLocale::setDefault(l); }
    ~PinnedLocale() { QLocale::setDefault(QLocale::c()); }
};

const QLocale kRussian(QLocale::Russian, QLocale::Russia);
const QLocale kEnglish(QLocale::English, QLocale::UnitedStates);

QStringList filesIn(const QString& folder)
{
    // Hidden files are listed too, so a leftover temporary file whose name starts with a dot is
    // still counted.
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

TEST(ToExcel, TitleAloneInA1ThenTheGridWithNumbersWhereTheWholeTextIsOne)
{
    const PinnedLocale ru(kRussian);
    ExportPlace place;
    TextGrid grid({"Номер", "Дата", "Время", "Т1", "Т2", "Счёт"});
    grid.appendRecord({"000042", "01.02.2005", "12:30", "12,5", "12.5", "12345678901234567890"});
    grid.appendRecord({" 7 ", "", "1 234", "-0,25", "1e3", "инф"});

    // The second argument goes alone into A1 and also starts the file name in the export folder,
    // followed by a space.
    const QString path = GridToExcel(grid, "05.03.2024");
    EXPECT_EQ(QStringList{path}, place.opened(1)) << "handed to the open command";
    EXPECT_TRUE(path.startsWith(place.folder() + "/05.03.2024 ")) << path.toStdString();
    EXPECT_TRUE(path.endsWith(".xlsx"));

    const QJsonArray rows = readSheet(path);
    ASSERT_EQ(4, rows.size()) << "title row, captions, two readings (the empty last row holds nothing)";
    EXPECT_EQ((QJsonArray{text("05.03.2024"), {}, {}, {}, {}, {}}), rows[0].toArray()) << "A1 alone";
    EXPECT_EQ((QJsonArray{text("Номер"), text("Дата"), text("Время"), text("Т1"), text("Т2"), text("Счёт")}),
              rows[1].toArray());
    // Under the Russian locale "12,5" becomes 12.5 while "12.5" stays text. "000042" loses its
    // zeros as the number 42, and a twenty-digit value stays text.
    EXPECT_EQ((QJsonArray{number(42), text("01.02.2005"), text("12:30"), number(12.5), text("12.5"),
                          text("12345678901234567890")}),
              rows[2].toArray())
        << "a number longer than a double keeps stays text";
    // " 7 " is trimmed to 7, "" leaves the cell empty, "1e3" is read as 1000, and "1 234" with a
    // group space stays text.
    EXPECT_EQ((QJsonArray{number(7), {}, text("1 234"), number(-0.25), number(1000), text("инф")}), rows[3].toArray());
}

TEST(ToExcel, AReaderGridsNumbersComeFromItsReadingsAndItsNamesGoByTheirText)
{
    // The same readings under a decimal comma and a decimal point: the cells keep the rule on the
    // text (numbers where the text is one) without the texts being read back.
    for (const QLocale& l : {kRussian, kEnglish}) {
        const PinnedLocale pinned(l);
        SCOPED_TRACE(l.name().toStdString());
        ExportPlace place;
        // The raw value 402000 must come out as the number 100.5 in its column under both locales.
        MeterReading telv1 = test::singleRegisterReading(42, QDate(2024, 3, 5), test::clockAt(8, 5), 402000); // 100,500
        telv1.house = "12"; // a house number alone is a number, as its text is one
        telv1.route = "7";
        // With no date and a bad hour byte, the date cell stays empty and the time cell holds the
        // text "1A:05".
        MeterReading telv2 = test::threeTariffReading(43, QDate(), {0x1A, 0x05, 0}); // no date, a damaged hour byte
        telv2.house = "12/2";
        SensorReading zkv;
        zkv.number = 1234;
        zkv.first = {QDate(2006, 6, 15), {0x10, 0x20, 0x30}};
        // The largest 32-bit unsigned value, which a double holds exactly, so it must come back
        // unchanged.
        zkv.initialReading = 4294967295LL;
        zkv.channels = std::array<int, 4>{1, 2, 3, 4};

        QStringList titles;
        // Eighteen numbered captions, one per column of the reading grid, so each row below is
        // compared cell by cell.
        for (int c = 0; c < 18; ++c)
            titles << QString::number(c);
        const TextGrid grid = test::readingGrid(titles, {telv1, telv2, zkv});
        const QJsonArray rows = readSheet(GridToExcel(grid, "05.03.2024"));
        ASSERT_EQ(5, rows.size());
        const QString date = regional::shortDate(QDate(2024, 3, 5));
        // The date cell is the locale's short-date text, so the expected value is built with the
        // same regional formatter.
        EXPECT_EQ((QJsonArray{{}, {}, number(12), number(42), text(date), text("08:05"), {}, number(100.5), number(7),
                              {}, {}, {}, {}, {}, {}, {}, {}, {}}),
                  rows[2].toArray());
        EXPECT_EQ((QJsonArray{number(123), text("ЛЕНИНА"), text("12/2"), number(43), {}, text("1A:05"), number(4),
                              number(100), number(200), number(300), number(90), number(190), number(290), number(17),
                              text("1234:05"), number(2), number(-5), text("Центр")}),
                  rows[3].toArray());
        EXPECT_EQ((QJsonArray{number(1234), text(regional::shortDate(QDate(2006, 6, 15)) + " 10:20:30"), {},
                              number(4294967295.0), number(0), {}, {}, {}, number(1), number(2), number(3), number(4),
                              {}, {}, {}, {}, {}, {}}),
                  rows[4].toArray());
    }
}

#ifdef Q_OS_UNIX
TEST(ToExcel, TheFileIsNamedByWhatItHoldsAndHasTheUsersUsualMode)
{
    ExportPlace place;
    TextGrid grid({"Номер"});
    grid.appendRecord({"1"});
    // Under umask 022 the file must get 0644, and under 002 it must get 0664. The old mask is
    // restored straight after the export so later files in the process are not affected.
    for (const mode_t mask : {mode_t(022), mode_t(002)}) {
        const mode_t old = ::umask(mask);
        const QString path = GridToExcel(grid, "05.03.2024", "ТЕЛВ-2");
        ::umask(old);
        // The third argument takes the title's place at the start of the file name; the "20" that
        // follows opens the year of the time stamp.
        EXPECT_TRUE(QFileInfo(path).fileName().startsWith("ТЕЛВ-2 20")) << path.toStdString();
        struct stat st {};
        ASSERT_EQ(0, ::stat(QFile::encodeName(path).constData(), &st));
        EXPECT_EQ(0666 & ~mask, st.st_mode & 0777) << "as any new file of the user, not private to the owner";
    }
    EXPECT_EQ(2, place.opened(2).size());
}
#endif

TEST(ToExcel, TheDecimalPointIsTheLocalesAndACaptionOnlyGridGivesTwoRows)
{
    const PinnedLocale en(kEnglish);
    ExportPlace place;
    // A StringGrid has no caption row of its own: its row 0 becomes the sheet's second row, under
    // the title.
    StringGrid grid(1, 3);
    grid.setCell(0, 0, "12.5");
    grid.setCell(0, 1, "12,5");
    grid.setCell(0, 2, "Журнал");
    const QJsonArray rows = readSheet(GridToExcel(grid, "Журнал"));
    ASSERT_EQ(2, rows.size());
    EXPECT_EQ((QJsonArray{text("Журнал"), {}, {}}), rows[0].toArray());
    // Under the English locale only "12.5" is a number; the comma form stays text, and a cell
    // equal to the title is plain text.
    EXPECT_EQ((QJsonArray{number(12.5), text("12,5"), text("Журнал")}), rows[1].toArray());
}

TEST(ToExcel, ADesktopWithADecimalCommaGetsExactNumbersInAFileOtherProgramsRead)
{
    // The C library formats as the desktop's locale says, as in a Qt program on such a desktop;
    // the file must not follow it.
    for (const char* name : kDecimalCommaLocales) {
        SCOPED_TRACE(name);
        const ProcessLocale desktop(name);
        ASSERT_TRUE(desktop.ok());
        // Guards the premise: if the process did not really use a decimal comma, the checks below
        // would prove nothing.
        ASSERT_EQ(',', *std::localeconv()->decimal_point);
        // Qt's default follows the same language and country, taken from the first five characters
        // of the locale name.
        const PinnedLocale regional{QLocale(QString::fromLatin1(name).left(5))};
        QTemporaryDir dir;
        const QStringList cells = {"Счетчик", "Т1", "Баланс, %", "000042", "12345,678", "-0,001", "7", "6913,484", "100"};
        StringGrid grid(3, 3);
        // Cells fill row by row, index i going to row i / 3 and column i % 3, so "000042" (i = 3)
        // starts row 1.
        for (int i = 0; i < cells.size(); ++i)
            grid.setCell(i / 3, i % 3, cells[i]);
        const QString path = dir.filePath("balance.xlsx");
        GridToXlsxFile(grid, "Баланс", path);
        const QJsonArray rows = readSheet(path); // openpyxl refuses a number or margin with a comma
        ASSERT_EQ(4, rows.size());
        // The values come back exact although the process formats with a comma: "12345,678" is
        // read as 12345.678.
        EXPECT_EQ((QJsonArray{number(42), number(12345.678), number(-0.001)}), rows[2].toArray());
        EXPECT_EQ((QJsonArray{number(7), number(6913.484), number(100)}), rows[3].toArray());
    }
}

TEST(ToExcel, AnExistingFileIsNeverReplaced)
{
    ExportPlace place;
    // Files already named as the next exports would be: they must survive untouched.
    const QDateTime now = QDateTime::currentDateTime();
    QStringList taken;
    // Three files named for the current second and the two after it, in the export's name pattern,
    // so the next exports would collide with them.
    for (int s = 0; s < 3; ++s) {
        taken << place.folder() + "/Дневник " + now.addSecs(s).toString("yyyy-MM-dd HH-mm-ss") + ".xlsx";
        QFile f(taken.back());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("keep");
    }
    StringGrid one(1, 1), two(1, 1);
    one.setCell(0, 0, "first");
    two.setCell(0, 0, "second");
    const QString a = GridToExcel(one, "Дневник");
    const QString b = GridToExcel(two, "Дневник");
    ASSERT_NE(a, b);
    EXPECT_FALSE(taken.contains(a)) << a.toStdString();
    EXPECT_FALSE(taken.contains(b)) << b.toStdString();
    for (const QString& t : taken) {
        QFile f(t);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ("keep", f.readAll().toStdString());
    }
    EXPECT_EQ(text("first"), readSheet(a)[1].toArray()[0]);
    EXPECT_EQ(text("second"), readSheet(b)[1].toArray()[0]);
    // The three kept files plus two new workbooks; a sixth would be a temporary left behind.
    EXPECT_EQ(5, filesIn(place.folder()).size()) << "no temporary file left";
    EXPECT_EQ(2, place.opened(2).size());
}

TEST(ToExcel, FailuresCarryTheirReasonAndLeaveNothingHalfWritten)
{
    ExportPlace place;
    StringGrid grid(2, 1);
    // One character over the 32767 a cell may hold, so this export must fail.
    grid.setCell(1, 0, QString(32768, 'x'));
    EXPECT_THROW(
        {
            try {
                GridToExcel(grid, "Длинная ячейка");
            } catch (const Error& e) {
                // The message must name the limit, and the error is rethrown so EXPECT_THROW still
                // sees its type.
                EXPECT_TRUE(e.message().contains("32767")) << e.message().toStdString();
                throw;
            }
        },
        Error);
    // The failed export left no file, finished or partial, in the folder.
    EXPECT_TRUE(filesIn(place.folder()).isEmpty());

    // The folder setting names a file: nothing can be written there.
    const QString notAFolder = place.folder() + "/file";
    QFile f(notAFolder);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.close();
    // Points the export folder at an ordinary file; ExcelAvailable must then report false and an
    // export must throw.
    qputenv("TK4718EH_XLSX_FOLDER", notAFolder.toLocal8Bit());
    EXPECT_FALSE(ExcelAvailable());
    // A short value again, so the next failures can come only from the folder and the opener.
    grid.setCell(1, 0, "1");
    EXPECT_THROW(GridToExcel(grid, "Журнал"), Error);

    // Written, but the open command does not exist: the message names the file, which stays.
    qputenv("TK4718EH_XLSX_FOLDER", place.folder().toLocal8Bit());
    EXPECT_TRUE(ExcelAvailable());
    // The workbook is written first and only then handed to a command that does not exist.
    qputenv("TK4718EH_OPEN_COMMAND", "/nonexistent/opener");
    try {
        GridToExcel(grid, "Журнал");
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        EXPECT_TRUE(e.message().startsWith("Файл " + place.folder() + "/Журнал ")) << e.message().toStdString();
        EXPECT_TRUE(e.message().contains("/nonexistent/opener"));
    }
    EXPECT_EQ(2, filesIn(place.folder()).size()) << "the marker file and the written workbook";
}

TEST(ToExcel, AListBecomesAGridOfItsCaptionsAndItems)
{
    TextList list({"Маршрут", "Улица", "Дом"});
    list.append({"1", "Ленина", "12"});
    list.append({"2", "Мира", "3а"});
    TextListModel model(list);
    // Keeps the first two columns: the captions become row 0 and each item a row after it.
    const StringGrid grid = ListViewToGrid(model, 2);
    ASSERT_EQ(3, grid.rowCount());
    ASSERT_EQ(2, grid.columnCount());
    EXPECT_EQ("Маршрут", grid.cell(0, 0));
    EXPECT_EQ("Улица", grid.cell(0, 1));
    EXPECT_EQ("2", grid.cell(2, 0));
    EXPECT_EQ("Мира", grid.cell(2, 1));
    EXPECT_THROW(ListViewToGrid(model, 4), Error) << "items without enough sub-items";
}
