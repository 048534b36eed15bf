// The add-on binding against our libraries and against stand-ins that misbehave, and our
// vormadd and vormadddb through it.
#include "common/AddOns.h"
#include "common/Cp1251.h"
#include "common/Error.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace tk;
using namespace tk::addons;

namespace {

// Returns $TK_BIN_DIR when it is set and not empty, else the built-in TK_BIN_DIR_DEFAULT. The real
// vormadd and vormadddb are loaded from that folder.
QString binDir()
{
    const QString dir = qEnvironmentVariable("TK_BIN_DIR");
    return dir.isEmpty() ? QStringLiteral(TK_BIN_DIR_DEFAULT) : dir;
}

// Joins TESTADDON_DIR and a kind, e.g. "garbage" gives TESTADDON_DIR "/garbage". Vormadd::load
// takes that path the same way it takes binDir().
QString standIn(const char* kind)
{
    return QStringLiteral(TESTADDON_DIR "/") + QLatin1String(kind);
}

// Runs f and returns the message of the tk::Error it throws, or "(no error)" if it returns
// normally, so tests compare failures as text. Exceptions of other types are not caught here.
QString errorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Error& e) {
        return e.message();
    }
    return QStringLiteral("(no error)");
}

// An unreadable file gives the marker "(missing)" rather than empty bytes, so a failed EXPECT_EQ
// shows why.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
}

// One text holds the separator ';' and one holds double quotes, so exports must quote them.
// TextGrid keeps an empty row after the two records, which the scripted log shows as "||".
TextGrid readingGrid()
{
    TextGrid g({QStringLiteral("Номер"), QStringLiteral("Дата"), QStringLiteral("Улица")});
    g.appendRecord({QStringLiteral("000042"), QStringLiteral("01.02.2005"), QStringLiteral("Ленина; угол")});
    g.appendRecord({QStringLiteral("123456"), QStringLiteral("02.02.2005"), QStringLiteral("Мира \"2\"")});
    return g;
}

} // namespace

TEST(AddOnBinding, AMissingLibraryOrFunctionIsNamed)
{
    QTemporaryDir empty;
    EXPECT_TRUE(errorOf([&] { Vormadd::load(empty.path()); }).startsWith("Не удалось загрузить библиотеку vormadd"));
    EXPECT_EQ("В библиотеке vormadd нет функции CheckRecord",
              errorOf([&] { Vormadd::load(standIn("lacking")); }).toStdString());

    // Only vormadd present: start-up must still stop, naming the other one.
    const QString ours = Vormadd::load(binDir())->fileName();
    // Copies only our vormadd into the folder, so vormadd can load there and only vormadddb is
    // missing.
    ASSERT_TRUE(QFile::copy(ours, empty.filePath(QFileInfo(ours).fileName())));
    EXPECT_TRUE(errorOf([&] { loadAddOns(empty.path()); }).startsWith("Не удалось загрузить библиотеку vormadddb"));

    // From the build folder both libraries load, and both members of AddOns are set.
    const AddOns both = loadAddOns(binDir());
    EXPECT_TRUE(both.vormadd && both.vormadddb);
}

TEST(AddOnBinding, TextIsTakenUpToTheBufferWhateverTheLibraryWrites)
{
    const auto garbage = Vormadd::load(standIn("garbage"));
    const QString letters(1023, QChar(u'Ж'));
    EXPECT_EQ(letters, garbage->aboutString()) << "1023 characters and no NUL";
    EXPECT_EQ(letters, garbage->routeFromFileName("/routes/r.txt")) << "the whole 1024-byte buffer without a NUL";
    // decodeLine reaches DecodeStreet, which writes capacity + 100 bytes. The binding must throw
    // an error containing "больше 1024 байт" instead of returning those bytes.
    EXPECT_TRUE(errorOf([&] { garbage->decodeLine("1;2;3;4;5"); }).contains("больше 1024 байт"))
        << "writing past the buffer is reported, not read";
    // GetAboutBadge here sets width to maxWidth + 1, which the binding must reject.
    EXPECT_TRUE(errorOf([&] { garbage->aboutBadge(); }).contains("негодную картинку"));
}

TEST(AddOnBinding, FailuresReportedByTheAddOnBecomeErrorsWithItsMessage)
{
    const auto failing = Vormadd::load(standIn("failing"));
    const std::string failure = "Сбой дополнения: нет связи";
    EXPECT_EQ(failure, errorOf([&] { failing->exportToFile(readingGrid(), "/tmp/x.txt", 2); }).toStdString());
    EXPECT_EQ(failure, errorOf([&] { failing->getDialogSave(); }).toStdString());
    EXPECT_EQ(failure, errorOf([&] { failing->decodeLine("1;2;3;4;5"); }).toStdString());
    EXPECT_EQ(failure, errorOf([&] { failing->aboutBadge(); }).toStdString());
    // The failing CheckRecord sets raised but leaves the message untouched. The binding then
    // writes its own message naming the library and the function.
    EXPECT_EQ("Библиотека vormadd сообщила об ошибке в функции CheckRecord",
              errorOf([&] { failing->checkRecord("1", "2", "3"); }).toStdString())
        << "a failure without a message still names the call";
}

TEST(AddOnBinding, TheGridGoesAcrossWholeInWindows1251)
{
    QTemporaryDir dir;
    const QString log = dir.filePath("log.txt");
    qputenv("TESTADDON_LOG", log.toLocal8Bit());
    const auto scripted = Vormadd::load(standIn("scripted"));

    scripted->exportToFile(readingGrid(), QStringLiteral("/tmp/Папка"), 4);
    EXPECT_EQ("target=/tmp/Папка\nkind=4\n"
              "Номер|Дата|Улица\n000042|01.02.2005|Ленина; угол\n123456|02.02.2005|Мира \"2\"\n||\n"
              "outside=[]\n",
              fromCp1251(readAll(log)).toStdString())
        << "captions, readings and the empty last row; empty text outside the grid";

    QFile::remove(log);
    // Japanese characters cannot be put into Windows-1251, so exportToFile must throw before it
    // calls the add-on. The log file therefore never reappears.
    EXPECT_TRUE(errorOf([&] { scripted->exportToFile(readingGrid(), QStringLiteral("/tmp/日本"), 4); })
                    .contains("Windows-1251"));
    EXPECT_FALSE(QFile::exists(log)) << "the add-on is not called with a mangled path";
    qunsetenv("TESTADDON_LOG");
}

// ---------------------------------------------------------------------------------- vormadd

TEST(Vormadd, RouteLinesDecodeIntoFieldsAndAreChecked)
{
    const auto vormadd = Vormadd::load(binDir());
    // Each case pairs a raw Windows-1251 line with its five decoded fields and the code that
    // checkRecord should give for it.
    struct Case {
        QByteArray line;
        QStringList fields; // account, street, house, meter number, meter type
        int check;
    };
    const QByteArray lenina = toCp1251(QStringLiteral("Ленина"));
    const QByteArray telv = toCp1251(QStringLiteral("ТЕЛВ-2"));
    // The cases give these check codes: 0 for a good record, 1 for a bad account, 2 for a bad
    // house and 3 for a bad meter number. Spaces and tabs around fields are trimmed, and a sixth
    // field is ignored. A line with only three fields leaves the missing fields empty.
    const std::vector<Case> cases = {
        {"1234567890;" + lenina + ";12/3;123456;" + telv, {"1234567890", "Ленина", "12/3", "123456", "ТЕЛВ-2"}, 0},
        {"  42 ; " + lenina + " ;\t" + toCp1251(QStringLiteral("7а")) + " ; 000001 ;" + telv, {"42", "Ленина", "7а", "000001", "ТЕЛВ-2"}, 0},
        // A line that happens to be well-formed UTF-8 is still Windows-1251: the file decides.
        {toCp1251(QStringLiteral("5;Р№;1;2;")) + telv, {"5", "Р№", "1", "2", "ТЕЛВ-2"}, 0},
        {"17179869183;x;1;1;t", {"17179869183", "x", "1", "1", "t"}, 1},    // 11 digits
        {"9999999999;x;1;1;t", {"9999999999", "x", "1", "1", "t"}, 0},      // below 2^34
        {"12a;x;1;1;t", {"12a", "x", "1", "1", "t"}, 1},
        {";x;1;1;t", {"", "x", "1", "1", "t"}, 1},
        {"1;x;a1;1;t", {"1", "x", "a1", "1", "t"}, 2},
        {"1;x;1234567;1;t", {"1", "x", "1234567", "1", "t"}, 2},
        {"1;x;1;1234567;t", {"1", "x", "1", "1234567", "t"}, 3},
        {"1;x;1;12b;t", {"1", "x", "1", "12b", "t"}, 3},
        {"1;x;1", {"1", "x", "1", "", ""}, 3},                              // too few fields
        {"1;x;1;2;t;extra", {"1", "x", "1", "2", "t"}, 0},
    };
    // The fields decoded from each line are fed straight back into checkRecord. On a failure the
    // raw line is printed.
    for (const Case& c : cases) {
        const RouteLine r = vormadd->decodeLine(c.line);
        EXPECT_EQ(c.fields, QStringList({r.account, r.street, r.house, r.meterNumber, r.meterType})) << c.line.toStdString();
        EXPECT_EQ(c.check, vormadd->checkRecord(r.account, r.house, r.meterNumber)) << c.line.toStdString();
    }

    // The folder and the last extension are removed, and both '/' and '\' count as separators. In
    // "/x/.route" the leading dot is kept as the name.
    EXPECT_EQ("Маршрут 5", vormadd->routeFromFileName("/home/u/Маршрут 5.txt").toStdString());
    EXPECT_EQ("r.2024", vormadd->routeFromFileName("C:\\routes\\r.2024.csv").toStdString());
    EXPECT_EQ(".route", vormadd->routeFromFileName("/x/.route").toStdString());
}

TEST(Vormadd, TextExportWritesCaptionsAndReadingsInWindows1251)
{
    const auto vormadd = Vormadd::load(binDir());
    // Our vormadd answers 2, the same kind passed to exportToFile below for a text file.
    EXPECT_EQ(2, vormadd->getDialogSave());
    QTemporaryDir dir;
    const QString target = dir.filePath("Экспорт.txt");
    // An existing file with other content shows that the export replaces the file instead of
    // appending to it.
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly));
    old.write("old content");
    old.close();

    vormadd->exportToFile(readingGrid(), target, 2);
    // The first line is the kind code. Lines end in CRLF and fields are separated by ';'. A field
    // containing ';' or '"' is quoted, with its own quotes doubled, and the grid's empty last row
    // is not written.
    EXPECT_EQ(toCp1251(QStringLiteral("2\r\nНомер;Дата;Улица\r\n000042;01.02.2005;\"Ленина; угол\"\r\n"
                                      "123456;02.02.2005;\"Мира \"\"2\"\"\"\r\n")),
              readAll(target))
        << "code first, no trailing empty row, separators and quotes quoted";

    const QString missing = dir.filePath("нет/такой/папки.txt");
    // The message gives the path, then the system's error text.
    EXPECT_EQ("Не удалось записать файл " + missing.toStdString() + ": No such file or directory",
              errorOf([&] { vormadd->exportToFile(readingGrid(), missing, 2); }).toStdString());
    // Hidden entries are listed too, so a leftover temporary dot-file would also make this fail.
    EXPECT_EQ(QStringList({"Экспорт.txt"}), QDir(dir.path()).entryList(QDir::Files | QDir::Hidden))
        << "nothing half-written left behind";
    EXPECT_TRUE(errorOf([&] { vormadd->exportToFile(readingGrid(), dir.path(), 2); }).contains(dir.path()))
        << "a folder is not a file";
    // Kind 6 is refused, and the message contains it.
    EXPECT_TRUE(errorOf([&] { vormadd->exportToFile(readingGrid(), target, 6); }).contains("6"));
}

TEST(Vormadd, AboutTextAndADrawnBadge)
{
    const auto vormadd = Vormadd::load(binDir());
    EXPECT_TRUE(vormadd->aboutString().startsWith("Дополнения vormadd"));
    const Badge badge = vormadd->aboutBadge();
    // The badge holds width × height pixels with alpha in the top byte. Index 0 is the top-left
    // corner, and 32 * 64 + 32 is row 32, column 32, the centre.
    ASSERT_EQ(64, badge.width);
    ASSERT_EQ(64, badge.height);
    EXPECT_EQ(0u, badge.pixels[0] >> 24) << "transparent corner";
    EXPECT_EQ(0xFFu, badge.pixels[32 * 64 + 32] >> 24) << "opaque dial";
}

// ---------------------------------------------------------------------------------- vormadddb

TEST(Vormadddb, WritesOneCsvLinePerReadingIntoTheDropFolder)
{
    // Clears the variable first, so the starting state does not depend on the caller's
    // environment.
    qunsetenv("VORMADDDB_DROP_DIR");
    const auto db = Vormadddb::load(binDir());
    EXPECT_FALSE(db->possibleWriteToDb()) << "no drop folder: the program's own connection";

    QTemporaryDir dir;
    // Set after loading, and possibleWriteToDb changes on the same object, so the library reads
    // the variable when it is called, not when it is loaded.
    qputenv("VORMADDDB_DROP_DIR", dir.path().toLocal8Bit());
    EXPECT_TRUE(db->possibleWriteToDb());
    // The values follow the column order of the CSV header below, ending with three tariffs and
    // then three billing values.
    DbReading a{2, 123456, 5, 45000.5, 77, 90, 1, -3, {1.5, 2.25, 0}, {1, 2, 3}};
    DbReading b{1, 42, 0, 45001.25, 0, 0, 0, 0, {100.125, 0, 0}, {0, 0, 0}};
    db->writeToDb(a);
    db->writeToDb(b);
    // Two writes yield one file with the header once and one line per reading.
    const QStringList files = QDir(dir.path()).entryList({"readings-*.csv"}, QDir::Files);
    ASSERT_EQ(1, files.size());
    EXPECT_EQ("kind,meter,status,datetime,checksum,runminutes,corrections,difference,"
              "t1,t2,t3,billing_t1,billing_t2,billing_t3\r\n"
              "2,123456,5,45000.5,77,90,1,-3,1.5,2.25,0,1,2,3\r\n"
              "1,42,0,45001.25,0,0,0,0,100.125,0,0,0,0,0\r\n",
              readAll(dir.filePath(files.front())).toStdString());

    // The drop folder now names a subfolder that does not exist. The error ends with the system's
    // text, and the variable is cleared afterwards.
    qputenv("VORMADDDB_DROP_DIR", dir.filePath("gone").toLocal8Bit());
    EXPECT_TRUE(errorOf([&] { db->writeToDb(a); }).endsWith("No such file or directory"));
    qunsetenv("VORMADDDB_DROP_DIR");
}
