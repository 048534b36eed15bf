/*
 * Covers the shared helpers: Windows-1251 conversion, TextGrid rows and the readings attached to
 * them, regional number and date formatting, Settings storage, font scaling with column fitting,
 * and the help-file lookup. Each test builds its own objects, but several change process-wide
 * state. These are the C locale, which is restored, the default QLocale, which the regional tests
 * set back to C, and XDG_CONFIG_HOME, which the Settings test points at a temporary folder.
 */
#include "common/Cp1251.h"
#include "common/Error.h"
#include "common/FontScale.h"
#include "common/HelpFile.h"
#include "common/Regional.h"
#include "common/Settings.h"
#include "common/TextGrid.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <QTemporaryDir>
#include <clocale>
#include <cmath>
#include <cstring>
#include <iomanip>
#include <random>
#include <string>
#include <gtest/gtest.h>

using namespace tk;

// The suite runs in the locale its environment names (scripts/test: ru_RU.UTF-8). A locale the
// machine lacks would leave every test in "C" without a word.
TEST(Locale, TheLocaleTheEnvironmentNamesIsInstalled)
{
    // setlocale returns a pointer into storage that the next call may overwrite, so the name is
    // copied before the locale changes.
    const std::string saved = std::setlocale(LC_ALL, nullptr);
    // An empty name takes the locale from LC_ALL/LANG. A null result means that locale is not
    // available on this machine.
    const char* set = std::setlocale(LC_ALL, "");
    EXPECT_NE(nullptr, set) << "the locale of LANG=" << qgetenv("LANG").toStdString() << " LC_ALL="
                            << qgetenv("LC_ALL").toStdString()
                            << " is not installed on this machine (scripts/setup generates ru_RU.UTF-8)";
    std::setlocale(LC_ALL, saved.c_str());
}

TEST(Cp1251, RoundTripsCyrillicAndReportsWhatItCannotCarry)
{
    const QString text = QString::fromUtf8("САДОВАЯ ул. Ёлки №5 ё");
    bool lost = true;
    // lost starts as true, so the check below shows that toCp1251 clears it.
    const QByteArray bytes = toCp1251(text, &lost);
    EXPECT_FALSE(lost);
    EXPECT_EQ(char(0xD1), bytes[0]);
    EXPECT_EQ(char(0xB9), bytes[bytes.indexOf(char(0xB9))]) << "№";
    EXPECT_EQ(text, fromCp1251(bytes));
    toCp1251(QString::fromUtf8("日本"), &lost);
    EXPECT_TRUE(lost);
    // 0x98 maps to no character, so it decodes to U+FFFD.
    EXPECT_EQ(QString(QChar(0xFFFD)), fromCp1251(QByteArray(1, char(0x98)))) << "the unused byte";
}

TEST(TextGrid, LastRowIsAlwaysEmpty)
{
    // Row 0 holds the captions and the last row is always empty, so rowCount is the record count +
    // 2. appendRecord returns the new record's row and pads a short record with empty cells.
    TextGrid g({"a", "b"});
    EXPECT_EQ(2, g.rowCount());
    EXPECT_EQ(0, g.recordCount());
    EXPECT_EQ(1, g.appendRecord({"x"}));
    EXPECT_EQ(2, g.appendRecord({"y", "z"}));
    EXPECT_EQ(4, g.rowCount());
    EXPECT_EQ("a", g.cell(0, 0).toStdString());
    EXPECT_EQ("", g.cell(1, 1).toStdString());
    EXPECT_EQ("z", g.cell(2, 1).toStdString());
    EXPECT_EQ("", g.cell(3, 0).toStdString()) << "the last row";
    // Removing record row 1 moves "y" up into it.
    g.removeRecord(1);
    EXPECT_EQ("y", g.cell(1, 0).toStdString());
    g.clear();
    EXPECT_EQ(2, g.rowCount());
}

TEST(TextGrid, ARecordsReadingGoesWithItsTextsWhenRowsAreNamedRemovedOrCleared)
{
    const regional::Formats formats;
    TextGrid g(QStringList(18, "t"));
    int changed = -1;
    TextGrid::Observer o;
    // row * 100 + col packs both values into one int, e.g. 317 is row 3, column 17.
    o.cellChanged = [&](int row, int col) { changed = row * 100 + col; };
    g.setObserver(o);
    // Readings numbered 1, 2 and 3 land in rows 1, 2 and 3.
    for (int n = 1; n <= 3; ++n) {
        MeterReading m;
        m.number = n;
        m.status = 0;
        g.appendReading(m, formats);
    }
    g.appendRecord({"text"});
    EXPECT_EQ(nullptr, g.reading(4)) << "a record of text only";
    EXPECT_EQ(nullptr, g.reading(5)) << "the last row";

    // nameRoute writes column 17 and also the attached reading's route. A row without a reading
    // throws instead.
    g.nameRoute(3, "Центр");
    EXPECT_EQ("Центр", g.cell(3, 17).toStdString());
    EXPECT_EQ("Центр", g.meterReading(3)->route.toStdString());
    EXPECT_EQ(317, changed) << "the view hears of it";
    EXPECT_THROW(g.nameRoute(4, "Центр"), Error);

    // After removing row 2 (number 2), rows 1 and 2 hold numbers 1 and 3. Column 3 shows each
    // number padded with zeros to six digits, and the route named on old row 3 moves with its
    // reading.
    g.removeRecord(2);
    ASSERT_EQ(3, g.recordCount());
    for (const auto& [row, number] : {std::pair{1, 1}, std::pair{2, 3}}) {
        EXPECT_EQ(QStringLiteral("%1").arg(number, 6, 10, QLatin1Char('0')), g.cell(row, 3));
        EXPECT_EQ(number, g.meterReading(row)->number);
    }
    EXPECT_EQ("Центр", g.meterReading(2)->route.toStdString());
    g.clear();
    EXPECT_EQ(nullptr, g.reading(1));
    EXPECT_EQ(2, g.rowCount());
}

// Numbers are written as QString::number(v, 'g', 15) writes them, by a quicker road for most
// values: any value where the two could differ is a fault in every grid.
TEST(Regional, NumbersAreWrittenExactlyAsQtWritesThemToFifteenDigits)
{
    QLocale::setDefault(QLocale::c());
    // These cover edge cases: both zeros, the 15-digit limit, the switch to exponent form between
    // 1e-4 and 1e-5, the smallest subnormal, huge magnitudes, and long fractions.
    std::vector<double> values = {0.0, -0.0, 1e15, 1e14, 999999999999999.0, 1e-4, 1e-5, 1e-6, 123456789012345678.0,
                                  0.1, 1.0 / 3, 2.0 / 3, 1e300, -1e-300, 5e-324, 1e6, 1e16, 16777215, 530000.125,
                                  340.024999999907, -59824303013261.25, 311769086788380.5, 7485484706477605.0};
    // The fixed seed gives the same values on every run, so any failure can be repeated.
    std::mt19937_64 rng(7);
    std::uniform_int_distribution<long> digits(0, 99999999999L);
    std::uniform_real_distribution<double> power(-20, 20);
    for (int i = 0; i < 200000; ++i) {
        // Up to 11 digits divided by 1000 gives register-like values with three decimals.
        values.push_back(double(digits(rng)) / 1000);                       // registers
        values.push_back(double(digits(rng) - digits(rng)) / 1000);         // their differences
        values.push_back(double(digits(rng) % 100000));                     // whole numbers
        values.push_back(std::pow(10.0, power(rng)) * (i % 2 ? 1 : -1));    // any size
        // Random bit patterns read as a double cover every exponent. NaN and infinity are skipped.
        const std::uint64_t bits = rng();
        double any;
        std::memcpy(&any, &bits, sizeof any);
        if (std::isfinite(any))
            values.push_back(any);
    }
    // Around a million values. ASSERT stops at the first mismatch and prints the value with 17
    // digits, enough to rebuild the exact double.
    for (const double v : values)
        ASSERT_EQ(QString::number(v, 'g', 15), regional::number(v)) << std::setprecision(17) << v;
}

TEST(Regional, FormatsFollowThePinnedLocaleBothWays)
{
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    EXPECT_EQ("31.12.2004", regional::shortDate(QDate(2004, 12, 31)).toStdString());
    EXPECT_EQ("06:30:00", regional::longTime(QTime(6, 30)).toStdString());
    // Times are accepted with or without seconds. An hour of 25 gives no value.
    EXPECT_EQ(QTime(6, 30), regional::parseTime("06:30:00").value());
    EXPECT_EQ(QTime(17, 30), regional::parseTime("17:30").value());
    EXPECT_FALSE(regional::parseTime("25:00").has_value());
    EXPECT_EQ(QDate(2004, 12, 31), regional::parseShortDate("31.12.2004").value());
    EXPECT_EQ(',', regional::decimalSeparator().toLatin1());
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    EXPECT_EQ('.', regional::decimalSeparator().toLatin1());
    // Even under a 12-hour locale, 24-hour hh:mm still parses.
    EXPECT_EQ(QTime(14, 5), regional::parseTime("14:05").value()) << "the reader's hh:mm in an AM/PM locale";
    EXPECT_EQ(QDate(2004, 12, 31), regional::parseShortDate(regional::shortDate(QDate(2004, 12, 31))).value());
    QLocale::setDefault(QLocale::c());
}

TEST(Settings, ValuesKeepTheirTypesAndMissingKeysAreNotCreatedOnWrite)
{
    QTemporaryDir dir;
    // Settings then live under the temporary folder, as the location check at the end confirms.
    qputenv("XDG_CONFIG_HOME", dir.path().toUtf8());
    {
        Settings s("TK4718EH");
        // open(false) fails while no key exists, and open(true) creates one.
        EXPECT_FALSE(s.open(false)) << "no key yet";
        ASSERT_TRUE(s.open(true));
        s.writeBool("OneTarif", true);
        s.writeInt("CountDay", 31);
        s.writeString("Time_1", "06:30:00");
    }
    Settings s("TK4718EH");
    ASSERT_TRUE(s.open(false));
    EXPECT_EQ(true, s.readBool("OneTarif").value());
    // The boolean was stored as 1, so it also reads as the integer 1.
    EXPECT_EQ(1, s.readInt("OneTarif").value()) << "booleans are kept as 0 and 1";
    EXPECT_EQ(31, s.readInt("CountDay").value());
    EXPECT_EQ("06:30:00", s.readString("Time_1").value().toStdString());
    EXPECT_FALSE(s.readInt("Port").has_value());
    // Text that is not a number gives no value, the same as a missing key.
    EXPECT_FALSE(s.readInt("Time_1").has_value()) << "text is not an integer";
    EXPECT_TRUE(s.location().startsWith(dir.path()));
}

TEST(FontScale, DesignedWidthsScaleWithTheDigitWidthAndSpareRoomGoesToCutText)
{
    EXPECT_EQ(80, scaledWidth(64, 7.5));
    EXPECT_EQ(64, scaledWidth(64, kDesignDigitWidth));
    EXPECT_EQ(82, scaledColumnWidth(64, 7.5, 7)) << "the text part scales, the cell margin is this style's";
    // A zero-width column stays zero; no margin is added.
    EXPECT_EQ(0, scaledColumnWidth(0, 7.5, 7));

    // base / cells / caption / least; the room decides how much of each is shown.
    const std::vector<ColumnNeeds> grid = {{80, 70, 50, 37}, {80, 120, 40, 37}, {50, 30, 100, 37}};
    const struct {
        int room;
        std::vector<int> widths;
        const char* what;
    } cases[] = {
        {300, {80, 120, 100}, "room for everything: the larger of base and need"},
        {295, {75, 120, 100}, "the needs fit: a column wider than it needs gives up room"},
        {280, {70, 120, 90}, "the values fit; the long caption gets the rest of the room"},
        {220, {80, 90, 50}, "no room for the values: the designed widths, the spare to the cut values"},
        {200, {80, 80, 50}, "no room at all: the designed widths"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.widths, fittedWidths(grid, c.room)) << c.what;

    // A first start: the designed size in this font, grown to a comfortable share of the screen.
    EXPECT_EQ(QSize(1161, 627), firstStartSize(QSize(760, 428), 7.5, QSize(1366, 738)));
    // On a 1000×600 screen that share is 850×510, smaller than the scaled 950×535, so the scaled
    // size is used.
    EXPECT_EQ(QSize(950, 535), firstStartSize(QSize(760, 428), 7.5, QSize(1000, 600))) << "the scaled size wins";
    // The scaled size would overflow 640×480, so the result is clipped to the screen.
    EXPECT_EQ(QSize(640, 480), firstStartSize(QSize(760, 428), 10, QSize(640, 480))) << "never beyond the screen";
}

TEST(HelpFile, TheOfficesHelpFileComesFirstThenTheGuideThenNothing)
{
    QTemporaryDir office, prefix;
    const QString chm = office.filePath("Vormer_2005.chm");
    const QString program = prefix.filePath("lib/tk4718eh");
    // The two folders are under the prefix, found from the program path "lib/tk4718eh".
    const QStringList guides = guideFolders(program);
    EXPECT_EQ(QStringList({prefix.filePath("share/tk4718eh/guide"), prefix.filePath("lib/share/tk4718eh/guide")}), guides)
        << "installed beside the programs' folder, and one level up in the build tree";

    // With neither the help file nor a guide present, the target is empty.
    EXPECT_EQ(QString(), helpTarget(chm, guides, "kelvadi.html"));
    // The message names the help file and only the first guide folder.
    EXPECT_EQ("Справка не найдена: нет ни файла " + QDir::toNativeSeparators(chm) + ", ни руководства пользователя ("
                  + QDir::toNativeSeparators(guides[0]) + ").",
              helpMissingText(chm, guides));

    ASSERT_TRUE(QDir().mkpath(guides[1]));
    // The temporary QFile creates an empty file and closes it when it is destroyed.
    QFile(guides[1] + "/index.html").open(QIODevice::WriteOnly);
    // A missing chapter gives no target, not the guide's index.
    EXPECT_EQ(QString(), helpTarget(chm, guides, "kelvadi.html")) << "the chapter is not there";
    EXPECT_EQ(QDir::toNativeSeparators(guides[1] + "/index.html"), helpTarget(chm, guides, "index.html"));

    // Once the help file exists it comes before the guide.
    QFile(chm).open(QIODevice::WriteOnly);
    EXPECT_EQ(chm, helpTarget(chm, guides, "index.html"));
}
