/*
 * Checks ManagerSettings against an isolated settings home: first-start defaults, a full save/load
 * round trip, and the stored text of booleans, times and numbers. Load on a missing key creates
 * it, while save writes only into an existing key. Port 0 and maximised bounds are not written,
 * and damaged values fall back to defaults. The last two tests cover the free functions
 * restoredGeometry and passwordFromText.
 */
#include "manager/ManagerSettings.h"
#include "ManagerTestSupport.h"

#include "common/Settings.h"

#include <gtest/gtest.h>

using tk::Settings;
using tk::manager::ManagerSettings;
using tk::test::ConfigHome;

namespace tk::manager {
// PrintTo lives in the type's namespace, so gtest finds it by argument lookup and prints failed
// comparisons field by field. Unset optional bounds print as -1.
void PrintTo(const ManagerSettings& s, std::ostream* os)
{
    *os << "{max " << s.maximized << " w " << s.width.value_or(-1) << " h " << s.height.value_or(-1) << " l "
        << s.left.value_or(-1) << " t " << s.top.value_or(-1) << " grids " << s.gridHeights[0] << ',' << s.gridHeights[1] << ','
        << s.gridHeights[2] << " port " << s.port << " '" << s.portName.toStdString() << "' tariffs";
    for (int z = 0; z < kZones; ++z)
        *os << ' ' << s.tariffs[size_t(z)].toStdString() << '@' << s.times[size_t(z)].toString().toStdString();
    *os << " one " << s.oneTarif << " day " << s.countDay << " hour " << s.countHour << " summer " << s.summer << " indi "
        << s.indi << " pass " << s.password << '}';
}
} // namespace tk::manager

namespace {

// Values move away from the defaults where these tests show them, for example times[5] is 23:59
// against the default 20:30.
ManagerSettings everythingChanged()
{
    ManagerSettings s;
    s.maximized = false;
    s.width = 900;
    s.height = 600;
    s.left = 15;
    s.top = 25;
    s.gridHeights = {120, 95, 140};
    s.port = 12;
    s.portName = QStringLiteral("/dev/ttyUSB1");
    s.tariffs = {QStringLiteral("3"), QStringLiteral("1"), QStringLiteral("1"), QStringLiteral("3"), QStringLiteral("2"), QStringLiteral("1")};
    s.times = {QTime(1, 5), QTime(7, 15), QTime(9, 0), QTime(12, 45), QTime(18, 0), QTime(23, 59)};
    s.oneTarif = false;
    s.countDay = 31;
    s.countHour = 23;
    s.summer = false;
    s.indi = 0x0A;
    s.password = 65535;
    return s;
}

TEST(ManagerSettings, FirstStartCreatesTheKeyAndKeepsEveryDefault)
{
    ConfigHome home;
    Settings store(QStringLiteral("TK4718EH"));
    ManagerSettings s;
    // Loading with no key present succeeds and creates the key, keeping every default.
    ASSERT_TRUE(s.load(store));
    EXPECT_TRUE(home.exists());
    EXPECT_EQ(ManagerSettings(), s);
    EXPECT_EQ(QStringLiteral("1"), s.tariffs[0]);
    EXPECT_EQ(QTime(20, 30), s.times[5]);
    // The default size 760×428 is centred on 1280×1024: (1280−760)/2 = 260 and (1024−428)/2 = 298.
    EXPECT_EQ(QRect(260, 298, 760, 428), restoredGeometry(s, QRect(0, 0, 1280, 1024)));
}

TEST(ManagerSettings, EveryValueSurvivesSaveAndLoad)
{
    ConfigHome home;
    Settings store(QStringLiteral("TK4718EH"));
    // The key is created first, because save on a missing key writes nothing and returns false.
    ASSERT_TRUE(store.open(true));
    store.close();

    const ManagerSettings written = everythingChanged();
    ASSERT_TRUE(written.save(store));
    ManagerSettings read;
    ASSERT_TRUE(read.load(store));
    EXPECT_EQ(written, read);

    // Booleans are stored as 0/1 and times in the long time format.
    EXPECT_EQ(QStringLiteral("0"), home.raw(QStringLiteral("OneTarif")).toString());
    EXPECT_EQ(QStringLiteral("07:15:00"), home.raw(QStringLiteral("Time_1")).toString());
    EXPECT_EQ(10, home.raw(QStringLiteral("Indi")).toInt());
}

TEST(ManagerSettings, NothingIsWrittenWhenTheKeyIsMissing)
{
    ConfigHome home;
    Settings store(QStringLiteral("TK4718EH"));
    EXPECT_FALSE(everythingChanged().save(store));
    EXPECT_FALSE(home.exists());
}

TEST(ManagerSettings, PortZeroIsNeverWritten)
{
    ConfigHome home;
    // A stored port of 7 survives saving port 0, and no port name is written either.
    home.put(QStringLiteral("Port"), 7);
    Settings store(QStringLiteral("TK4718EH"));
    ManagerSettings s;
    s.port = 0;
    ASSERT_TRUE(s.save(store));
    EXPECT_EQ(7, home.raw(QStringLiteral("Port")).toInt());
    EXPECT_FALSE(home.has(QStringLiteral("PortName")));
}

TEST(ManagerSettings, MaximisedCloseKeepsTheNormalBounds)
{
    ConfigHome home;
    // The key is created by storing a value. The first save then records normal bounds of 900×600
    // at 15,25.
    home.put(QStringLiteral("Maximized"), 0);
    Settings store(QStringLiteral("TK4718EH"));
    ASSERT_TRUE(everythingChanged().save(store));

    ManagerSettings maximised = everythingChanged();
    maximised.maximized = true;
    maximised.width = 1920;
    maximised.height = 1080;
    maximised.left = 0;
    maximised.top = 0;
    // A maximised save stores the flag but leaves the earlier normal bounds in place, so the
    // window can restore to them.
    ASSERT_TRUE(maximised.save(store));

    ManagerSettings read;
    ASSERT_TRUE(read.load(store));
    EXPECT_TRUE(read.maximized);
    EXPECT_EQ(900, read.width);
    EXPECT_EQ(600, read.height);
    EXPECT_EQ(15, read.left);
    EXPECT_EQ(25, read.top);
}

TEST(ManagerSettings, DamagedValuesLeaveTheDefaults)
{
    ConfigHome home;
    // Each value is out of range or unparsable and leaves its default. Indi keeps only its low
    // byte, so 0x1F5 loads as 0xF5.
    home.put(QStringLiteral("Tarif_0"), QStringLiteral("7"));
    home.put(QStringLiteral("Time_1"), QStringLiteral("half past six"));
    home.put(QStringLiteral("CountDay"), 45);
    home.put(QStringLiteral("CountHour"), -1);
    home.put(QStringLiteral("Password"), 70000);
    home.put(QStringLiteral("Port"), 0);
    home.put(QStringLiteral("Grid2"), QStringLiteral("tall"));
    home.put(QStringLiteral("Indi"), 0x1F5); // only one byte is used
    Settings store(QStringLiteral("TK4718EH"));
    ManagerSettings s;
    ASSERT_TRUE(s.load(store));

    ManagerSettings expected;
    expected.indi = 0xF5;
    EXPECT_EQ(expected, s);
}

TEST(ManagerSettings, TimesWrittenInTheShortFormatAreReadToo)
{
    ConfigHome home;
    home.put(QStringLiteral("Time_3"), QStringLiteral("12:05"));
    Settings store(QStringLiteral("TK4718EH"));
    ManagerSettings s;
    ASSERT_TRUE(s.load(store));
    EXPECT_EQ(QTime(12, 5), s.times[3]);
}

TEST(ManagerSettings, RestoredGeometry)
{
    const QRect screen(0, 0, 1280, 1024);
    struct Case {
        const char* what;
        std::optional<int> w, h, l, t;
        QRect expected;
    };
    // Size only: (1280−1000)/2 = 140 and (1024−800)/2 = 112. Sizes below 480×360 are raised to
    // that minimum while the saved position is kept.
    const Case cases[] = {
        {"nothing saved: default size, centred", {}, {}, {}, {}, QRect(260, 298, 760, 428)},
        {"all saved", 900, 600, 10, 20, QRect(10, 20, 900, 600)},
        {"size only: centred with that size", 1000, 800, {}, {}, QRect(140, 112, 1000, 800)},
        {"below the minimum", 100, 100, 5, 5, QRect(5, 5, 480, 360)},
    };
    for (const Case& c : cases) {
        ManagerSettings s;
        s.width = c.w;
        s.height = c.h;
        s.left = c.l;
        s.top = c.t;
        EXPECT_EQ(c.expected, restoredGeometry(s, screen)) << c.what;
    }
    // Centred on the available area, wherever it lies.
    EXPECT_EQ(QRect(360, 348, 760, 428), restoredGeometry(ManagerSettings(), QRect(100, 50, 1280, 1024)));
}

TEST(ManagerSettings, PasswordText)
{
    // Empty, non-numeric and partly numeric text gives 0, and surrounding spaces are ignored.
    const std::pair<const char*, int> cases[] = {{"123", 123}, {"0", 0}, {"65535", 65535}, {"", 0}, {"abc", 0}, {"12a", 0}, {" 42 ", 42}};
    for (const auto& [text, value] : cases)
        EXPECT_EQ(value, tk::manager::passwordFromText(QString::fromLatin1(text))) << text;
}

} // namespace
