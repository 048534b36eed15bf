// The widget-free part of Kelvadi: the route-table statements on real tables, the route list,
// accounts, the opening period and the settings, without a window.
#include "ProcessingTestSupport.h"

#include "common/Error.h"
#include "common/Settings.h"
#include "processing/BalanceGroups.h"
#include "processing/Filter.h"
#include "processing/PointText.h"
#include "processing/ProcessingSettings.h"
#include "processing/RouteList.h"
#include "processing/RouteTable.h"
#include "store/dbf/DbfFile.h"
#include "store/dbf/LocalSql.h"

#include <QLocale>

using namespace tk;
using namespace tk::processing;

namespace {

// Sets the default QLocale to Russian/Russia before any test runs, so the number and text
// formatting the code under test relies on is the same on every machine.
class LocaleEnvironment : public ::testing::Environment {
public:
    void SetUp() override { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
};
// Registers the environment at static initialisation, before gtest runs any test; gtest takes
// ownership of the object, and the constant exists only to force the call.
[[maybe_unused]] ::testing::Environment* const env = ::testing::AddGlobalTestEnvironment(new LocaleEnvironment);

// Builds a MeteringPoint in which only account, route, type and meter number vary; street, house
// and subscriber are fixed, so street and house queries later see the same text on every row.
MeteringPoint point(qint64 account, const QString& route, int type = 1, int number = 42)
{
    return {account, QStringLiteral("ЛЕНИНА"), QStringLiteral("12А"), number, type, QStringLiteral("Петров П.П."), route};
}

} // namespace

TEST(RouteList, CountsPerTypeTotalsAndPanels)
{
    // Ordered as the statement returns them; the empty route and a type outside 0..4 count nowhere.
    const std::vector<RouteCountRow> rows = {
        {QString(), 1, 7}, {QStringLiteral("Восток"), 0, 125}, {QStringLiteral("Восток"), 2, 3},
        {QStringLiteral("Запад"), 7, 9},  {QStringLiteral("Центр"), 1, 4},   {QStringLiteral("Центр"), 4, 2},
    };
    // Only Восток, Запад and Центр appear: the row with an empty route yields no entry. Запад
    // appears even though its only type (7) is outside 0..4, so its total is 0 and all its
    // per-type cells are blank.
    const RouteSummary s = summarizeRoutes(rows);
    ASSERT_EQ(3u, s.entries.size());
    // Cells are route, total, then one cell per type 0..4, with a zero count shown as empty text:
    // Восток totals 125 + 3 = 128, with 125 under type 0 and 3 under type 2.
    EXPECT_EQ(QStringList({"Восток", "128", "125", "", "3", "", ""}), s.entries[0].cells());
    EXPECT_EQ(QStringList({"Запад", "0", "", "", "", "", ""}), s.entries[1].cells());
    EXPECT_EQ(QStringList({"Центр", "6", "", "4", "", "", "2"}), s.entries[2].cells()) << "the last route too";
    // perType sums each type over named routes only: type 1 is 4 (Центр), because the 7 on the
    // empty route is left out; type 0 is 125, type 2 is 3, type 4 is 2.
    EXPECT_EQ((std::array<qint64, 5>{125, 4, 3, 0, 2}), s.perType);
    EXPECT_EQ("ТЕЛВ-1:  125", typePanelText(0, 125));
    EXPECT_EQ("ВАКЛ-ПДР:  0", typePanelText(4, 0));
}

TEST(PointText, PaddingAndAccountsReadAsSixtyFourBits)
{
    // Accounts are zero-padded to nine digits. A wider value is shown in full: 4294967396 is above
    // 2^32 and would come out wrong if it were stored or formatted in 32 bits.
    EXPECT_EQ("000012345", accountText(12345));
    EXPECT_EQ("4294967396", accountText(4294967396LL));
    // Meter numbers are padded to six digits; a seven-digit number is shown unchanged.
    EXPECT_EQ("000042", meterNumberText(42));
    EXPECT_EQ("1234567", meterNumberText(1234567));

    // parseAccount trims surrounding spaces and keeps leading zeros as value. It gives nullopt for
    // blank text, letters, any sign, inner spaces, and twenty nines, which exceed the qint64
    // range.
    EXPECT_EQ(std::optional<qint64>(9999999999LL), parseAccount(QStringLiteral(" 9999999999 ")));
    EXPECT_EQ(std::optional<qint64>(12345), parseAccount(QStringLiteral("000012345")));
    for (const char* bad : {"", "  ", "12a", "-5", "+5", "1 2", "99999999999999999999"})
        EXPECT_EQ(std::nullopt, parseAccount(QString::fromUtf8(bad))) << bad;
    // accountFromText reports bad text by throwing Error rather than returning an empty optional.
    EXPECT_THROW(accountFromText(QStringLiteral("abc")), Error);
}

TEST(Filter, OpeningPeriodIsThePreviousMonth)
{
    struct Case {
        QDate today, from, to;
    };
    // The period runs from the first of the previous month to the first of the current month,
    // whatever the day. A January date reaches back into December of the year before.
    const Case cases[] = {
        {QDate(2024, 1, 15), QDate(2023, 12, 1), QDate(2024, 1, 1)},
        {QDate(2024, 3, 31), QDate(2024, 2, 1), QDate(2024, 3, 1)},
        {QDate(2024, 12, 1), QDate(2024, 11, 1), QDate(2024, 12, 1)},
    };
    for (const Case& c : cases) {
        const Period p = initialPeriod(c.today);
        EXPECT_EQ(c.from, p.from) << c.today.toString(Qt::ISODate).toStdString();
        EXPECT_EQ(c.to, p.to) << c.today.toString(Qt::ISODate).toStdString();
    }
    // The expected values fit value + value * delta / 100 in integer arithmetic: 255 * -5 = -1275,
    // and -1275 / 100 = -12, giving 243. Zero stays 0.
    EXPECT_EQ(243, shiftChannel(255, -5));
    EXPECT_EQ(0, shiftChannel(0, -5));
    EXPECT_EQ(19, shiftChannel(19, -5)) << "-95 / 100 truncates toward zero, not down to -1";
}

TEST(RouteTable, AddEditRenameDeleteRoundTripOnFreshTables)
{
    // createTables gives empty route and reading tables in a private directory, so this test sees
    // only the rows it adds itself.
    test::WorkDir wd;
    wd.createTables();
    store::LocalSql sql(wd.path());
    RouteTable t(sql);
    EXPECT_TRUE(summarizeRoutes(t.routesWithCounts()).entries.empty());

    // Adding under a ten-digit account and counting it back checks that the account survives
    // storage and lookup as a 64-bit value; big + 1 must match nothing.
    const qint64 big = 9876543210LL; // above 2^31 and 2^32
    t.add(point(big, QStringLiteral("Север"), 1, 7));
    t.add(point(12345, QStringLiteral("Север"), 0, 8));
    t.add(point(777, QStringLiteral("Юг"), 4, 9));
    EXPECT_EQ(1, t.accountCount(big));
    EXPECT_EQ(0, t.accountCount(big + 1));

    std::vector<PointRow> north = t.pointsOfRoute(QStringLiteral("Север"));
    ASSERT_EQ(2u, north.size());
    // pointsOfRoute returns display rows: the account padded, the number padded to six digits, and
    // type 0 shown by its name rather than its number.
    EXPECT_EQ("9876543210", north[0].account);
    EXPECT_EQ("000012345", north[1].account);
    EXPECT_EQ("000008", north[1].number);
    EXPECT_EQ("ТЕЛВ-1", north[1].typeName);
    EXPECT_EQ("Петров П.П.", north[1].subscriber);
    EXPECT_EQ("12А", north[1].house);

    // Edit moves the ten-digit account's point to another route and type.
    MeteringPoint moved = point(big, QStringLiteral("Юг"), 3, 999999);
    moved.street = QStringLiteral("ПЕР.ШКОЛЬНЫЙ");
    // edit finds the row by account, replaces every other field, and returns the number of rows
    // changed.
    EXPECT_EQ(1, t.edit(moved));
    const std::vector<PointRow> south = t.pointsOfRoute(QStringLiteral("Юг"));
    ASSERT_EQ(2u, south.size());
    // The test does not fix the order of the two Юг rows, so it picks the moved one by its
    // account.
    const PointRow& movedRow = south[0].account == QLatin1String("9876543210") ? south[0] : south[1];
    EXPECT_EQ("ПЕР.ШКОЛЬНЫЙ", movedRow.street);
    EXPECT_EQ("ВАКЛ-ДР", movedRow.typeName);
    EXPECT_EQ("999999", movedRow.number);

    // Both Юг rows are renamed: 777 (type 4) and the moved ten-digit account (type 3). The summary
    // then shows Юг-2 with a 1 in each of the last two type cells.
    EXPECT_EQ(2, t.rename(QStringLiteral("Юг"), QStringLiteral("Юг-2")));
    const RouteSummary s = summarizeRoutes(t.routesWithCounts());
    ASSERT_EQ(2u, s.entries.size());
    EXPECT_EQ(QStringList({"Север", "1", "1", "", "", "", ""}), s.entries[0].cells());
    EXPECT_EQ(QStringList({"Юг-2", "2", "", "", "", "1", "1"}), s.entries[1].cells());

    EXPECT_EQ(1, t.remove(big));
    EXPECT_EQ(0, t.accountCount(big));
    // streets lists ЛЕНИНА once although two rows remain, while housesOfStreet returns one house
    // per row. Its match is on exact text, so the lower-case spelling finds nothing.
    EXPECT_EQ(QStringList({"ЛЕНИНА"}), t.streets());
    EXPECT_EQ(QStringList({"12А", "12А"}), t.housesOfStreet(QStringLiteral("ЛЕНИНА"))) << "one entry per row";
    EXPECT_TRUE(t.housesOfStreet(QStringLiteral("ленина")).isEmpty()) << "exact text";
}

TEST(RouteTable, TypedTextIsBoundNeverSpliced)
{
    test::WorkDir wd;
    wd.createTables();
    store::LocalSql sql(wd.path());
    RouteTable t(sql);
    // The route text carries quotes and a condition that is always true. Spliced into SQL, it
    // would either match every row or break the statement; bound as a value, it matches only
    // itself.
    const QString nasty = QStringLiteral("x' OR '1'='1");
    t.add(point(1, QStringLiteral("Д'АРКА")));
    t.add(point(2, QStringLiteral("Другой")));
    EXPECT_TRUE(t.pointsOfRoute(nasty).empty());
    // Renaming from the hostile text changes no row. Renaming into it stores the text literally,
    // so it can be looked up again, and the other route is left untouched.
    EXPECT_EQ(0, t.rename(nasty, QStringLiteral("всё")));
    EXPECT_EQ(1u, t.pointsOfRoute(QStringLiteral("Д'АРКА")).size());
    EXPECT_EQ(1, t.rename(QStringLiteral("Д'АРКА"), nasty));
    EXPECT_EQ(1u, t.pointsOfRoute(nasty).size());
    EXPECT_EQ(1u, t.pointsOfRoute(QStringLiteral("Другой")).size());
}

TEST(RouteTable, FixtureRoutesStreetsAndGroups)
{
    test::WorkDir wd;
    // The counts below belong to the copied "small" fixture: 7 routes, 7 streets, 26 rows, and one
    // account present on two rows.
    wd.copyFixtures(QStringLiteral("small"));
    store::LocalSql sql(wd.path());
    RouteTable t(sql);
    const RouteSummary s = summarizeRoutes(t.routesWithCounts());
    EXPECT_EQ(7u, s.entries.size());
    qint64 all = 0;
    for (qint64 n : s.perType)
        all += n;
    // Adding up the per-type totals gives 26, the same as allRows, so no fixture row falls on an
    // empty route or a type outside 0..4.
    EXPECT_EQ(26, all) << "every point of the fixture is on a named route";
    EXPECT_EQ(7, t.streets().size());
    EXPECT_EQ(QStringList({"Южный-1", "4", "1", "3", "", "", ""}), s.entries.back().cells());
    EXPECT_EQ(2, t.accountCount(537914921)) << "the account that is on two rows";
    EXPECT_EQ(26, t.allRows().size());

    // loadBalanceGroups reads the groups through the same connection. A group's description is
    // empty when its main meter has no readings.
    const std::vector<BalanceGroup> groups = loadBalanceGroups(sql);
    ASSERT_EQ(3u, groups.size());
    EXPECT_EQ("284554", groups[0].caption);
    EXPECT_EQ(3, groups[0].type);
    EXPECT_EQ("604922", groups[1].caption);
    EXPECT_EQ("20", groups[1].kent);
    EXPECT_FALSE(groups[1].description.isEmpty()) << "the main meter has readings";
    EXPECT_EQ("", groups[2].description) << "609440 was never read";
}

TEST(RouteTable, MissingTableIsAnErrorWithTheLayersMessage)
{
    test::WorkDir wd;
    // No createTables here, so the directory holds no tables, and both the route layer and the
    // group loader must throw Error instead of returning nothing.
    store::LocalSql sql(wd.path());
    RouteTable t(sql);
    EXPECT_THROW(t.routesWithCounts(), Error);
    EXPECT_THROW(loadBalanceGroups(sql), Error);
}

TEST(ProcessingSettings, DefaultsRoundTripAndDamagedValues)
{
    test::ConfigHome home;
    ProcessingSettings defaults;
    // A new ProcessingSettings already holds defaults, and asking for a key it does not know
    // throws Error rather than returning a value.
    EXPECT_EQ(1, defaults.value(QStringLiteral("Check_T1")));
    EXPECT_EQ(0, defaults.value(QStringLiteral("Check_T2")));
    EXPECT_EQ(0, defaults.value(QStringLiteral("CheckFinish_Y")));
    EXPECT_EQ(1, defaults.value(QStringLiteral("SpinDay")));
    EXPECT_THROW(defaults.value(QStringLiteral("Port")), Error);

    {
        Settings store(QString::fromLatin1(kSettingsKey));
        ProcessingSettings s;
        // load must run before save can succeed: the stored key only comes into being when
        // settings are loaded, and the writes below depend on that.
        ASSERT_TRUE(s.save(store) == false) << "a missing key is not created at close";
        ASSERT_TRUE(s.load(store)) << "but at start";
    }
    ProcessingSettings changed;
    changed.set(QStringLiteral("CheckDelta"), 0);
    changed.set(QStringLiteral("Check_T3"), 1);
    changed.set(QStringLiteral("RadioValue_Y"), 1);
    changed.set(QStringLiteral("SpinDay"), 25);
    {
        Settings store(QString::fromLatin1(kSettingsKey));
        ASSERT_TRUE(changed.save(store));
    }
    // Reading the raw stored values checks that save writes plain integers under the same key
    // names that set uses.
    EXPECT_EQ(0, home.raw(QStringLiteral("CheckDelta")).toInt());
    EXPECT_EQ(25, home.raw(QStringLiteral("SpinDay")).toInt());
    ProcessingSettings back;
    Settings store(QString::fromLatin1(kSettingsKey));
    ASSERT_TRUE(back.load(store));
    // Loading what was saved gives an object equal to the one that was saved, field for field.
    EXPECT_TRUE(back == changed);

    // Out of the controls' limits: the default stays.
    home.put(QStringLiteral("SpinDay"), 32);
    home.put(QStringLiteral("RadioValue"), 2);
    ProcessingSettings damaged;
    ASSERT_TRUE(damaged.load(store));
    // Each out-of-range stored value is replaced by that key's default on load (SpinDay falls back
    // to 1, RadioValue to 0), and load still reports success.
    EXPECT_EQ(1, damaged.value(QStringLiteral("SpinDay")));
    EXPECT_EQ(0, damaged.value(QStringLiteral("RadioValue")));
}
