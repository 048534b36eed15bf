// The report tabs and balance dialogs of the Kelvadi window, and the command line against them:
// the same grids, tables of another layout refused, outputs that cannot be written.
#include "FindPart.h"
#include "ProcessingTestSupport.h"
#include "ScriptedPrompter.h"

#include "ExportTestSupport.h"
#include "processing/BalanceGroups.h"
#include "processing/SubMeterBoxes.h"
#include "processing/TFormBalance.h"
#include "processing/TFormMain.h"
#include "processing/TFormMemo.h"
#include "processing/TFormNoBalance.h"
#include "store/dbf/LocalSql.h"
#include "store/dbf/Restructure.h"
#include "store/dbf/StandardTables.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProcess>
#include <QProgressBar>
#include <QPushButton>
#include <QSpinBox>
#include <QTabWidget>
#include <QTableView>
#include <QTest>
#include <QTimer>
#include <map>

#include <algorithm>
#include <functional>

#if defined(Q_OS_UNIX)
#include <csignal>
#include <sys/resource.h>
#endif

using namespace tk;
using namespace tk::processing;

using tk::test::part;

namespace {

// The grid as the command line prints it: the caption row, then each row, tab-separated.
QStringList shownLines(const QTableView* view)
{
    // Captions come from the horizontal header and cells from each index's default display data,
    // so a grid of 2 columns and 3 rows gives 4 lines, the first of them the captions.
    const QAbstractItemModel* m = view->model();
    QStringList lines, captions;
    for (int c = 0; c < m->columnCount(); ++c)
        captions << m->headerData(c, Qt::Horizontal).toString();
    lines << captions.join(QLatin1Char('\t'));
    for (int r = 0; r < m->rowCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < m->columnCount(); ++c)
            cells << m->index(r, c).data().toString();
        lines << cells.join(QLatin1Char('\t'));
    }
    return lines;
}

// Status stays -1 only until kelvadi fills it with the process's exit code; out and err are the
// whole standard output and error decoded as UTF-8.
struct CliRun {
    int status = -1;
    QString out, err;
};

// The program itself, in the locale the window's tests pin; `prepare` may redirect or limit it.
CliRun kelvadi(QStringList args, const std::function<void(QProcess&)>& prepare = {})
{
    // A fresh process per call, so one run's environment, limits or redirection never reach the
    // next.
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    // Both LC_ALL and LANG are set so the child cannot fall back to the host's locale through
    // either variable.
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    p.setProcessEnvironment(env);
    // The hook runs before start, so settings that only act at launch, such as a child process
    // modifier or an output file, apply to this run.
    if (prepare)
        prepare(p);
    // TK_BIN_DIR from the environment wins; otherwise the build-time default directory is used.
    p.start(qEnvironmentVariable("TK_BIN_DIR", QStringLiteral(TK_BIN_DIR_DEFAULT)) + QStringLiteral("/Kelvadi"), args);
    // Up to 60 seconds; a timeout is recorded as a failure, but the function still returns
    // whatever was read.
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

QStringList outputLines(const CliRun& r)
{
    // A final line break would leave one empty element: "a\tb\nc\n" splits to ["a\tb", "c", ""]
    // and becomes ["a\tb", "c"]; only that one trailing empty line is dropped.
    QStringList lines = r.out.split(QLatin1Char('\n'));
    if (!lines.isEmpty() && lines.back().isEmpty())
        lines.removeLast();
    return lines;
}

// Members are built in declaration order: the prompter before the window that takes its address,
// the window before the dialogs that use its sql() and prompter(), and shot before balance.
// Because shot comes first, its nullptr initializer runs before balance's lambda sets it; declared
// after balance, it would overwrite the pointer.
struct Window {
    Window()
        : window(&prompter, nullptr, {QDate(2024, 5, 10)}),
          balance(window.sql(), window.prompter(), [this] {
              // The lambda is called at once: the unique_ptr hands the clock to the balance
              // dialog, and shot keeps a plain pointer so tests can advance its time.
              auto s = std::make_unique<test::ManualShot>();
              shot = s.get();
              return s;
          }(), &window),
          noBalance(window.sql(), window.prompter(), &window), memo(&window)
    {
        // Without this the window's balance actions have no dialogs to open; these instances are
        // the ones the tests script.
        window.setBalanceDialogs(&balance, &noBalance, &memo);
    }
    // Checked at destruction, so every scripted answer must have been used by the end of the test
    // that made this Window.
    ~Window() { EXPECT_TRUE(prompter.allAnswered()); }

    test::ScriptedPrompter prompter;
    TFormMain window;
    test::ManualShot* shot = nullptr;
    TFormBalance balance;
    TFormNoBalance noBalance;
    TFormMemo memo;
};

} // namespace

TEST(ReportsWindow, CommandLineWritesTheGridsTheWindowShows)
{
    test::ConfigHome home;
    test::WorkDir wd;
    wd.copyFixtures(QStringLiteral("small"));
    Window w;
    // The period, year and two options set here are the same ones given to the command line below
    // through --from, --to, --year and --set.
    part<QDateEdit>(w.window, "DTP1")->setDate(QDate(2023, 1, 1));
    part<QDateEdit>(w.window, "DTP2")->setDate(QDate(2024, 1, 1));
    part<QSpinBox>(w.window, "SpinYear")->setValue(2023);
    part<QCheckBox>(w.window, "Check_T2")->setChecked(true);
    part<QCheckBox>(w.window, "Check_Y3")->setChecked(true);
    const QStringList period{QStringLiteral("--dir"), wd.path(), QStringLiteral("--from"), QStringLiteral("2023-01-01"),
                             QStringLiteral("--to"), QStringLiteral("2024-01-01"), QStringLiteral("--out"), QStringLiteral("-")};

    // Export stays off until the readings grid has been filled.
    EXPECT_FALSE(w.window.action("ActionCountExcel")->isEnabled());
    w.window.action("ActionCount")->trigger();
    const QStringList readings = shownLines(part<QTableView>(w.window, "StringCount"));
    // More than 10 lines means the captions plus at least 10 rows, so an empty grid cannot pass
    // the equality below.
    EXPECT_GT(readings.size(), 10);
    // The progress gauge is hidden again once the run has finished.
    EXPECT_TRUE(part<QWidget>(w.window, "Gauge1")->isHidden());
    CliRun r = kelvadi(QStringList{QStringLiteral("--report"), QStringLiteral("readings")} + period);
    EXPECT_EQ(0, r.status) << r.err.toStdString();
    EXPECT_EQ(readings, outputLines(r));

    w.window.action("ActionCalc")->trigger();
    const QStringList calc = shownLines(part<QTableView>(w.window, "StringCalc"));
    EXPECT_GT(calc.size(), 10);
    // --set Check_T2=1 stands for the checkbox ticked in the window; without it the two outputs
    // would be built with different options.
    r = kelvadi(QStringList{QStringLiteral("--report"), QStringLiteral("consumption"), QStringLiteral("--set"), QStringLiteral("Check_T2=1")} + period);
    EXPECT_EQ(0, r.status) << r.err.toStdString();
    EXPECT_EQ(calc, outputLines(r));

    w.window.action("ActionCountYear")->trigger();
    const QStringList year = shownLines(part<QTableView>(w.window, "StringYear"));
    EXPECT_GT(year.size(), 3);
    // The yearly report takes --year instead of a period, so it is built by hand rather than from
    // `period`.
    r = kelvadi({QStringLiteral("--report"), QStringLiteral("yearly"), QStringLiteral("--dir"), wd.path(), QStringLiteral("--year"),
                 QStringLiteral("2023"), QStringLiteral("--set"), QStringLiteral("Check_Y3=1"), QStringLiteral("--out"), QStringLiteral("-")});
    EXPECT_EQ(0, r.status) << r.err.toStdString();
    EXPECT_EQ(year, outputLines(r));

    auto* groups = part<QTableView>(w.window, "ListBalance");
    // The fixture holds three groups.
    ASSERT_EQ(3, groups->model()->rowCount());
    // The balance action stays off until a group is selected.
    EXPECT_FALSE(w.window.action("ActionCountBalance")->isEnabled());
    groups->selectAll();
    ASSERT_TRUE(w.window.action("ActionCountBalance")->isEnabled());
    w.window.action("ActionCountBalance")->trigger();
    const QStringList balance = shownLines(part<QTableView>(w.window, "CountBalanceList"));
    // The command line names no groups, yet its output must equal the grid built with all three
    // groups selected.
    r = kelvadi(QStringList{QStringLiteral("--report"), QStringLiteral("balance")} + period);
    EXPECT_EQ(0, r.status) << r.err.toStdString();
    EXPECT_EQ(balance, outputLines(r));
    // At least one cell after the first column begins with a minus sign.
    EXPECT_TRUE(balance.join(QLatin1Char('\n')).contains(QStringLiteral("\t-")))
        << "the fixture's groups give a balance: " << balance.join(QLatin1Char('\n')).toStdString();

    // Dates the wrong way round run as in the window, with a word to the script's author.
    r = kelvadi({QStringLiteral("--report"), QStringLiteral("readings"), QStringLiteral("--dir"), wd.path(), QStringLiteral("--from"),
                 QStringLiteral("2024-01-01"), QStringLiteral("--to"), QStringLiteral("2023-01-01"), QStringLiteral("--out"), QStringLiteral("-")});
    // A reversed period still succeeds with status 0.
    EXPECT_EQ(0, r.status);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Kelvadi: warning: the period starts 2024-01-01, after its end 2023-01-01")))
        << r.err.toStdString();
    // The same report with the period in order writes nothing to standard error, so the warning
    // comes only from the reversed dates.
    EXPECT_TRUE(kelvadi(QStringList{QStringLiteral("--report"), QStringLiteral("readings")} + period).err.isEmpty());

    // A spreadsheet with the title in A1 and a csv with a BOM; wrong arguments exit with 2.
    const QString sheet = wd.path() + QStringLiteral("/calc.xlsx");
    // period.mid(0, 6) keeps --dir, --from and --to with their values and drops "--out -", which
    // is replaced by the spreadsheet path.
    r = kelvadi(QStringList{QStringLiteral("--report"), QStringLiteral("consumption"), QStringLiteral("--set"), QStringLiteral("Check_T2=1")}
                + period.mid(0, 6) + QStringList{QStringLiteral("--out"), sheet});
    ASSERT_EQ(0, r.status) << r.err.toStdString();
    const QJsonArray rows = test::readSheet(sheet);
    // One row more than the grid's lines: the title row comes first, then the captions, then each
    // row.
    ASSERT_EQ(calc.size() + 1, rows.size());
    // The dates in the title are written as dd.MM.yy: 2023-01-01 becomes 01.01.23.
    EXPECT_EQ(test::text(QStringLiteral("Расчёт с 01.01.23 по 01.01.24")), rows[0].toArray()[0]);
    const QString csv = wd.path() + QStringLiteral("/out.csv");
    // period.mid(0, 2) keeps only --dir and its path; no dates are passed to this report.
    r = kelvadi(QStringList{QStringLiteral("--report"), QStringLiteral("out-of-balance")} + period.mid(0, 2)
                + QStringList{QStringLiteral("--out"), csv});
    ASSERT_EQ(0, r.status) << r.err.toStdString();
    QFile f(csv);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // EF BB BF is the UTF-8 byte order mark; the captions follow, joined by ';', and the line ends
    // with CR LF.
    EXPECT_TRUE(f.readAll().startsWith("\xEF\xBB\xBF" "ТЕЛВ (1т);ТЕЛВ (3т);ВАКЛ-4;ВАКЛ-ДР;ВАКЛ-ПДР\r\n"));
    // Three bad calls: an unknown report name, SpinDay=32, and an output file ending in .txt; none
    // of them passes --dir.
    for (const QStringList& bad : {QStringList{QStringLiteral("--report"), QStringLiteral("nonsense"), QStringLiteral("--out"), QStringLiteral("-")},
                                   QStringList{QStringLiteral("--report"), QStringLiteral("readings"), QStringLiteral("--set"),
                                               QStringLiteral("SpinDay=32"), QStringLiteral("--out"), QStringLiteral("-")},
                                   QStringList{QStringLiteral("--report"), QStringLiteral("readings"), QStringLiteral("--out"), QStringLiteral("x.txt")}}) {
        r = kelvadi(bad);
        // Each must exit with 2, leave standard output empty and say something on standard error.
        EXPECT_EQ(2, r.status) << bad.join(QLatin1Char(' ')).toStdString();
        EXPECT_TRUE(r.out.isEmpty());
        EXPECT_FALSE(r.err.isEmpty());
    }
    // A missing table is named and ends the run with status 1.
    ASSERT_TRUE(QFile::remove(wd.path() + QStringLiteral("/Vakl4.dbf")));
    r = kelvadi(QStringList{QStringLiteral("--report"), QStringLiteral("readings")} + period);
    EXPECT_EQ(1, r.status);
    // The match ignores case, so the message may name the table in any case.
    EXPECT_TRUE(r.err.contains(QStringLiteral("vakl4"), Qt::CaseInsensitive)) << r.err.toStdString();
}

TEST(ReportsWindow, GroupDialogLoadsHalfASecondAfterTheLastChangeAndNamesSharedSubMeters)
{
    test::ConfigHome home;
    test::WorkDir wd;
    // Empty standard tables, filled only by the writes below.
    wd.createTables();
    {
        store::LocalSql sql(wd.path());
        // Group 1 holds sub-meters 10 and 11 in its second box and group 2 holds 12 there; the
        // dialog later shows group 1 with number 000001, type index 1 and the value 2.
        writeGroup(sql, 1, 1, 2, {QStringList{}, QStringList{"10", "11"}, {}, {}, {}});
        writeGroup(sql, 2, 3, 1, {QStringList{}, QStringList{"12"}, {}, {}, {}});
        // A route meter numbered 40 with ctype 1; the out-of-balance dialog later lists it in its
        // second box.
        sql.execute({QStringLiteral("INSERT INTO Route(pers,street,house,number,ctype,subscriber,route) VALUES(5,'А','1',40,1,'','Р')")});
    }
    Window w;
    auto* groups = part<QTableView>(w.window, "ListBalance");
    ASSERT_EQ(2, groups->model()->rowCount());
    // The first row is selected, so the dialog opens on group 1.
    groups->selectRow(0);
    auto* boxes = w.balance.SubMeters;
    // Screen readers name each sub-meter box by its meter type, in both group dialogs.
    const QStringList typeNames{"ТЕЛВ (1т)", "ТЕЛВ (3т)", "ВАКЛ-4", "ВАКЛ-ДР", "ВАКЛ-ПДР"};
    for (int c = 0; c < typeNames.size(); ++c) {
        EXPECT_EQ(typeNames[c], boxes->boxes[size_t(c)]->accessibleName());
        EXPECT_EQ(typeNames[c], w.noBalance.SubMeters->boxes[size_t(c)]->accessibleName());
    }

    bool ran = false;
    // Queued before the trigger, this runs once the dialog's event loop has started; `ran` proves
    // it ran while the dialog was open.
    QTimer::singleShot(0, &w.balance, [&] {
        ran = true;
        EXPECT_EQ(QStringLiteral("000001"), w.balance.EditNumber->text());
        EXPECT_EQ(1, w.balance.ComboType->currentIndex());
        EXPECT_TRUE(w.balance.BtnWrite->isEnabled());
        // The manual clock moves only when told: at 499 ms nothing is loaded, and one more
        // millisecond loads the box, so the delay is exactly 500 ms.
        w.shot->advance(499);
        EXPECT_TRUE(boxes->boxes[1]->toPlainText().isEmpty()) << "not loaded before 500 ms";
        w.shot->advance(1);
        // Numbers are shown one per line, and the count label beside the box shows how many there
        // are.
        EXPECT_EQ(QStringLiteral("10\n11"), boxes->boxes[1]->toPlainText());
        EXPECT_EQ(QStringLiteral("2"), boxes->counts[1]->text());
        EXPECT_EQ(QStringLiteral("2"), w.balance.EditKent->text());

        // A line that is not a meter number: refused, named, nothing written.
        boxes->boxes[0]->setPlainText(QStringLiteral("12\n\nx7"));
        w.prompter.expectErrorStartingWith(QStringLiteral("Счётчики баланса"), QStringLiteral("ТЕЛВ (1т), строка 3: \"x7\""));
        w.balance.BtnWrite->click();
        // The button stays enabled and the gauge hidden, so no write was started.
        EXPECT_TRUE(w.balance.BtnWrite->isEnabled());
        EXPECT_TRUE(w.balance.Gauge->isHidden());

        // Sub-meter 12 of type ТЕЛВ-2 also belongs to group 2: the text window says so, the groups
        // in table order (group 1 was just rewritten, so its rows come last).
        boxes->boxes[0]->setPlainText(QStringLiteral("7"));
        boxes->boxes[1]->setPlainText(QStringLiteral("10\n12"));
        bool memoShown = false;
        // Queued before the click so that it answers the memo window the click opens.
        QTimer::singleShot(0, &w.memo, [&] {
            memoShown = true;
            EXPECT_EQ(QStringLiteral("Счетчики в нескольких балансах"), w.memo.windowTitle());
            EXPECT_EQ(QStringLiteral("№12 ТЕЛВ-2 в балансе для\n  2 ВАКЛ-ДР\n  1 ТЕЛВ-2"), w.memo.Memo1->toPlainText());
            w.memo.accept();
        });
        w.balance.BtnWrite->click();
        EXPECT_TRUE(memoShown);
        // The shared meter brings up a notice but does not stop the write: the group read back
        // below holds the new lists.
        w.balance.accept();
    });
    w.window.action("ActionBalance")->trigger();
    EXPECT_TRUE(ran);
    // Read straight from the tables, so these checks confirm what the click stored rather than
    // what the dialog shows.
    const GroupContent g = loadGroup(w.window.sql(), 1, 1);
    EXPECT_EQ(QStringList{"7"}, g.subMeters[0]);
    EXPECT_EQ((QStringList{"10", "12"}), g.subMeters[1]);

    ran = false;
    QTimer::singleShot(0, &w.noBalance, [&] {
        ran = true;
        // The route meter 40 from the setup is listed in the second box; the first box has none.
        EXPECT_EQ(QStringLiteral("40"), w.noBalance.SubMeters->boxes[1]->toPlainText());
        EXPECT_EQ(QStringLiteral("1"), w.noBalance.SubMeters->counts[1]->text());
        EXPECT_EQ(QStringLiteral("0"), w.noBalance.SubMeters->counts[0]->text());
        w.noBalance.accept();
    });
    w.window.action("ActionNoBalance")->trigger();
    EXPECT_TRUE(ran);
}

TEST(ReportsWindow, ExportsCarryEachReportsTitleAboveItsGrid)
{
    test::ConfigHome home;
    test::ExportPlace place;
    test::WorkDir wd;
    wd.copyFixtures(QStringLiteral("small"));
    Window w;
    part<QDateEdit>(w.window, "DTP1")->setDate(QDate(2023, 1, 1));
    part<QDateEdit>(w.window, "DTP2")->setDate(QDate(2024, 1, 1));
    // The street contains an apostrophe, and the titles below must keep it exactly.
    part<QComboBox>(w.window, "ComboStreet")->setEditText(QStringLiteral("Д'АРКА"));
    part<QSpinBox>(w.window, "SpinYear")->setValue(2023);

    w.window.action("ActionCount")->trigger();
    // Export becomes available only after the readings grid has been filled.
    ASSERT_TRUE(w.window.action("ActionCountExcel")->isEnabled());
    w.window.action("ActionCountExcel")->trigger();
    w.window.action("ActionCountYear")->trigger();
    w.window.action("ActionYearExcel")->trigger();
    auto* groups = part<QTableView>(w.window, "ListBalance");
    // Rows 2 and 0 are added to the selection in that order; the title below lists their meters.
    groups->selectionModel()->select(groups->model()->index(2, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    groups->selectionModel()->select(groups->model()->index(0, 0), QItemSelectionModel::Select | QItemSelectionModel::Rows);
    w.window.action("ActionCountBalance")->trigger();
    ASSERT_TRUE(w.window.action("ActionBalanceExcel")->isEnabled());
    w.window.action("ActionBalanceExcel")->trigger();

    // All three exports are waited for before any file is read.
    const QStringList opened = place.opened(3);
    ASSERT_EQ(3, opened.size());
    const struct {
        const char16_t* title;
        const char* grid;
    } expected[] = {{u"Показания с 01.01.23 по 01.01.24 (Улица Д'АРКА)", "StringCount"},
                    {u"2023 год. На расчетный день. (Улица Д'АРКА)", "StringYear"},
                    {u"Баланс для счётчиков 284554 609440", "CountBalanceList"}};
    // The openings run apart and may arrive in any order: each file is known by its title.
    std::map<QString, QJsonArray> byTitle;
    for (const QString& file : opened) {
        const QJsonArray rows = test::readSheet(file);
        ASSERT_FALSE(rows.isEmpty()) << file.toStdString();
        // In readSheet's form the first cell of the first row is an array whose element 1 holds
        // the text; that title is used as the key.
        byTitle[rows[0].toArray()[0].toArray()[1].toString()] = rows;
    }
    for (int i = 0; i < 3; ++i) {
        const QString title = QString::fromUtf16(expected[i].title);
        // ASSERT first, because operator[] on the map would otherwise insert an empty entry for a
        // missing title.
        ASSERT_TRUE(byTitle.count(title)) << title.toStdString();
        const QJsonArray& rows = byTitle[title];
        const QAbstractItemModel* shown = part<QTableView>(w.window, expected[i].grid)->model();
        // Two rows more than the grid: the title row and the caption row.
        EXPECT_EQ(shown->rowCount() + 2, rows.size()) << "title, captions, then every row shown: " << i;
        // The header is wrapped by test::text so that it is compared in the same form readSheet
        // gives.
        EXPECT_EQ(test::text(shown->headerData(0, Qt::Horizontal).toString()), rows[1].toArray()[0]) << i;
    }
}

namespace {

// A table of the working directory made again, empty, with its columns changed.
void remakeTable(const QString& dir, const QString& file, const std::function<void(std::vector<dbf::Field>&)>& change)
{
    // The standard schema is copied, so the change alters only this table's new layout.
    dbf::Schema schema = dbf::standardTable(file)->schema;
    change(schema.fields);
    // An ASSERT here returns only from this helper; the caller carries on regardless.
    ASSERT_TRUE(QFile::remove(dir + QLatin1Char('/') + file)) << file.toStdString();
    // The file is written again empty, so any rows a case needs are inserted afterwards.
    dbf::createTable(dir + QLatin1Char('/') + file, schema);
}

} // namespace

TEST(ReportsWindow, ReportsRefuseTablesWhoseColumnsAreMissingOrOfAnotherKind)
{
    // One broken column per case, checked both on the command line and in the window, against the
    // same message.
    struct Case {
        const char* file;
        const char* column;
        char type; // the type it is declared with; 0: the column is not there
        const char* report; // on the command line
        const char* action; // in the window; nullptr: the dialog of meters outside the balance
        const char* message;
        const char* rows = nullptr; // rows put into the remade table
    };
    const Case cases[] = {
        {"Balance.dbf", "NUMBER_S", 0, "balance", "ActionCountBalance", "в таблице Balance.dbf нет столбца NUMBER_S.",
         "INSERT INTO Balance(number_m,type_m,type_s,kent) VALUES(604922,2,0,20)"},
        {"Balance.dbf", "NUMBER_M", 'C', "balance", "ActionCountBalance",
         "в таблице Balance.dbf столбец NUMBER_M — символьный, а должен быть числовым.",
         "INSERT INTO Balance(number_m,type_m,number_s,type_s,kent) VALUES('604922',2,123456,0,20)"},
        {"Telv2.dbf", "DATE_MEAS", 'C', "consumption", "ActionCalc", "в таблице Telv2.dbf столбец DATE_MEAS — символьный, а должен быть датой."},
        {"Telv1.DBF", "DATE_MEAS", 0, "yearly", "ActionCountYear", "в таблице Telv1.DBF нет столбца DATE_MEAS."},
        {"Vakl4.dbf", "STREET", 'N', "readings", "ActionCount", "в таблице Vakl4.dbf столбец STREET — числовой, а должен быть символьным."},
        {"Route.dbf", "SUBSCRIBER", 0, "yearly", "ActionCountYear", "в таблице Route.dbf нет столбца SUBSCRIBER."},
        {"Route.dbf", "CTYPE", 'C', "out-of-balance", nullptr, "в таблице Route.dbf столбец CTYPE — символьный, а должен быть числовым."},
    };
    // Each case gets its own config home and working directory, so a table changed by one case
    // never reaches the next.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.report) + ": " + c.file + " " + c.column);
        test::ConfigHome home;
        test::WorkDir wd;
        wd.copyFixtures(QStringLiteral("small"));
        remakeTable(wd.path(), QString::fromLatin1(c.file), [&](std::vector<dbf::Field>& fields) {
            // An ASSERT_NE failure leaves only the lambda, and the table is then remade without
            // the change.
            const auto f = std::find_if(fields.begin(), fields.end(), [&](const dbf::Field& f) { return f.name == c.column; });
            ASSERT_NE(fields.end(), f);
            // Type 0 drops the column; otherwise the column keeps its name and takes the new type,
            // 10 wide for 'N' and 12 wide for anything else.
            if (!c.type)
                fields.erase(f);
            else
                *f = {f->name, c.type, c.type == 'N' ? 10 : 12, 0, 0};
        });
        // Inserted after the remake, so the balance cases read a non-empty table; the first case's
        // row has no number_s, since that column has been removed.
        if (c.rows)
            store::LocalSql(wd.path()).execute({QString::fromUtf8(c.rows)});
        // The same text must appear on standard error after "Kelvadi: " and in the window's error
        // prompt.
        const QString message = QStringLiteral("Отчёт не построен: ") + QString::fromUtf8(c.message);

        const CliRun r = kelvadi({QStringLiteral("--report"), QString::fromLatin1(c.report), QStringLiteral("--dir"), wd.path(),
                                  QStringLiteral("--out"), QStringLiteral("-")});
        EXPECT_EQ(1, r.status);
        // Exactly one line on standard error and nothing else.
        EXPECT_EQ(QStringLiteral("Kelvadi: ") + message + QLatin1Char('\n'), r.err);
        EXPECT_TRUE(r.out.isEmpty());

        Window w;
        // The expectation is checked when w is destroyed at the end of this iteration, including
        // in the dialog case that leaves through continue.
        w.prompter.expectError(QStringLiteral("Обработка данных"), message);
        if (!c.action) {
            // The out-of-balance dialog is modal, so its accept is queued before the trigger.
            QTimer::singleShot(0, &w.noBalance, [&] { w.noBalance.accept(); });
            w.window.action("ActionNoBalance")->trigger();
            continue;
        }
        // The balance action is only enabled once groups are selected.
        if (QByteArray(c.action) == "ActionCountBalance")
            part<QTableView>(w.window, "ListBalance")->selectAll();
        ASSERT_TRUE(w.window.action(c.action)->isEnabled());
        w.window.action(c.action)->trigger();
    }
}

#if defined(Q_OS_UNIX)
TEST(ReportsWindow, OutputsThatCannotBeWrittenWhollyFailAndLeaveTheOldFile)
{
    test::ConfigHome home;
    test::WorkDir wd;
    wd.copyFixtures(QStringLiteral("small"));
    // A period from 2022 to 2025 over the fixture gives more than 4 KB, as the check on the
    // successful write below confirms.
    const QStringList report{QStringLiteral("--report"), QStringLiteral("readings"), QStringLiteral("--dir"), wd.path(),
                             QStringLiteral("--from"), QStringLiteral("2022-01-01"), QStringLiteral("--to"), QStringLiteral("2025-01-01")};
    // No file may grow past 4 KB, as on a disk that fills up: the write that crosses the limit
    // is cut short and the next one fails (the signal it would send is ignored).
    const auto fullDisk = [](QProcess& p) {
        // The modifier runs in the child between fork and exec, so the limit applies only to the
        // program under test.
        p.setChildProcessModifier([] {
            ::signal(SIGXFSZ, SIG_IGN);
            // The soft and hard limits are both 4096 bytes.
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
        });
    };
    const QByteArray old("the report of last month");

    for (const QString& name : {QStringLiteral("report.csv"), QStringLiteral("report.xlsx")}) {
        SCOPED_TRACE(name.toStdString());
        // A fresh directory per format, so the file-list checks below see only this format's
        // files.
        QTemporaryDir out;
        const QString target = out.filePath(name);
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(old);
        f.close();

        // The run with the limit must fail with status 1 and name the file it could not write.
        CliRun r = kelvadi(report + QStringList{QStringLiteral("--out"), target}, fullDisk);
        EXPECT_EQ(1, r.status);
        EXPECT_TRUE(r.err.contains(QStringLiteral("Не удалось записать файл ") + target)) << r.err.toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(old, f.readAll()) << "the old file is as it was";
        f.close();
        // QDir::Hidden also lists names that start with a dot, so a hidden leftover would be
        // counted too.
        EXPECT_EQ(QStringList{name}, QDir(out.path()).entryList(QDir::Files | QDir::Hidden)) << "no temporary file is left";

        // The same run without the limit must succeed and replace the old content.
        r = kelvadi(report + QStringList{QStringLiteral("--out"), target});
        EXPECT_EQ(0, r.status) << r.err.toStdString();
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        const QByteArray written = f.readAll();
        f.close();
        EXPECT_GT(written.size(), 4096) << "larger than the limit above";
        // A csv starts with the UTF-8 BOM; an xlsx is a zip package and starts with "PK".
        EXPECT_TRUE(written.startsWith(name.endsWith(QLatin1String(".csv")) ? QByteArray("\xEF\xBB\xBF") : QByteArray("PK")));
        EXPECT_EQ(QStringList{name}, QDir(out.path()).entryList(QDir::Files | QDir::Hidden));
    }

    // A standard output that takes nothing.
    const CliRun r = kelvadi(report + QStringList{QStringLiteral("--out"), QStringLiteral("-")},
                             [](QProcess& p) { p.setStandardOutputFile(QStringLiteral("/dev/full")); });
    EXPECT_EQ(1, r.status);
    EXPECT_TRUE(r.err.startsWith(QStringLiteral("Kelvadi: Cannot write to standard output: "))) << r.err.toStdString();
}
#endif

namespace {

// The demo content of the table tool in the working directory, made for `today`.
void makeDemo(const QString& dir, const QDate& today)
{
    QProcess p;
    // The demo data is made for the given day, so dates relative to today line up with the
    // window's today.
    p.start(qEnvironmentVariable("TK_BIN_DIR", QStringLiteral(TK_BIN_DIR_DEFAULT)) + QStringLiteral("/tk-table"),
            {QStringLiteral("demo"), dir, QStringLiteral("--today"), today.toString(Qt::ISODate)});
    // The wait allows up to two minutes; ASSERT in a void helper returns only from it, and the
    // caller checks nothing further.
    ASSERT_TRUE(p.waitForFinished(120000));
    ASSERT_EQ(0, p.exitCode()) << p.readAllStandardError().toStdString();
}

// Whether the control is reached by the Tab key from the window's other controls.
bool inFocusChain(QWidget* window, QWidget* control)
{
    // The focus chain is circular, so the walk starts after the window and stops when it comes
    // back round to it.
    for (QWidget* w = window->nextInFocusChain(); w != window; w = w->nextInFocusChain())
        if (w == control)
            return (control->focusPolicy() & Qt::TabFocus) != 0;
    return false;
}

} // namespace

TEST(ReportsWindow, ChecksTabFindsWhatTheCommandLineFindsAndKeepsItsThresholds)
{
    test::ConfigHome home;
    test::ExportPlace place;
    test::WorkDir wd;
    // The command line takes the day it runs as today; so does this window.
    const QDate today = QDate::currentDate();
    makeDemo(wd.path(), today);
    test::ScriptedPrompter prompter;
    {
        TFormMain window(&prompter, nullptr, {today});
        auto* tabs = part<QTabWidget>(window, "PageControl1");
        // Six tabs; TabCheck is the index of the checks tab.
        ASSERT_EQ(6, tabs->count());
        EXPECT_EQ(QStringLiteral("Проверка показаний"), tabs->tabText(TabCheck));
        EXPECT_EQ(QStringLiteral("TabCheck"), tabs->widget(TabCheck)->objectName());
        // The checks tab is brought to the front and the window shown, so the controls checked
        // below are visible.
        tabs->setCurrentIndex(TabCheck);
        window.show();
        auto* grid = part<QTableView>(window, "StringCheck");
        EXPECT_EQ(QStringLiteral("Проверка показаний"), grid->accessibleName());
        for (const char* name : {"ComboRouteCheck", "SpinFlatReadings", "SpinJumpFactor", "SpinJumpMinimum", "BtnCheck", "StringCheck"}) {
            auto* control = part<QWidget>(window, name);
            EXPECT_TRUE(inFocusChain(&window, control)) << name;
            // This fails only when a control has no accessible name and is not a QToolButton; tool
            // buttons may go without one.
            EXPECT_FALSE(control->accessibleName().isEmpty() && !control->inherits("QToolButton")) << name;
        }
        // The flat-readings threshold starts at 3 in a fresh config home.
        EXPECT_EQ(3, part<QSpinBox>(window, "SpinFlatReadings")->value());
        EXPECT_FALSE(window.action("ActionCheckExcel")->isEnabled());

        window.action("ActionCheck")->trigger();
        const QStringList shown = shownLines(grid);
        // Each check's name must appear as a whole cell with a tab on both sides, so it sits in a
        // middle column.
        for (const char* check : {"Переход через ноль", "Показание уменьшилось", "Нет потребления", "Скачок потребления", "Нет показаний",
                                  "Неверная дата", "Статус счётчика"})
            EXPECT_TRUE(shown.join(QLatin1Char('\n')).contains(QLatin1Char('\t') + QString::fromUtf8(check) + QLatin1Char('\t')))
                << check << "\n" << shown.join(QLatin1Char('\n')).toStdString();
        CliRun r = kelvadi({QStringLiteral("--report"), QStringLiteral("checks"), QStringLiteral("--dir"), wd.path(), QStringLiteral("--out"),
                            QStringLiteral("-")});
        EXPECT_EQ(0, r.status) << r.err.toStdString();
        // Run with no options, the command line matches the window at its default thresholds.
        EXPECT_EQ(shown, outputLines(r));

        // A route and a threshold, in the window and on the command line.
        part<QComboBox>(window, "ComboRouteCheck")->setEditText(QStringLiteral("Южный"));
        // The threshold goes from 3 to 5; the run on this route has four readings, so it no longer
        // counts as no consumption.
        part<QSpinBox>(window, "SpinFlatReadings")->setValue(5);
        window.action("ActionCheck")->trigger();
        const QStringList southern = shownLines(grid);
        // Limiting to one route must leave fewer lines than the unfiltered run.
        EXPECT_LT(southern.size(), shown.size());
        EXPECT_FALSE(southern.join(QLatin1Char('\n')).contains(QStringLiteral("Нет потребления"))) << "the run has four readings";
        r = kelvadi({QStringLiteral("--report"), QStringLiteral("checks"), QStringLiteral("--dir"), wd.path(), QStringLiteral("--route"),
                     QStringLiteral("Южный"), QStringLiteral("--set"), QStringLiteral("SpinFlatReadings=5"), QStringLiteral("--out"),
                     QStringLiteral("-")});
        EXPECT_EQ(0, r.status) << r.err.toStdString();
        EXPECT_EQ(southern, outputLines(r));

        // The export carries the title with the route.
        ASSERT_TRUE(window.action("ActionCheckExcel")->isEnabled());
        window.action("ActionCheckExcel")->trigger();
        const QStringList opened = place.opened(1);
        ASSERT_EQ(1, opened.size());
        const QJsonArray rows = test::readSheet(opened[0]);
        // One row more than the grid's lines, for the title row above the captions.
        ASSERT_EQ(southern.size() + 1, rows.size());
        EXPECT_TRUE(rows[0].toArray()[0].toArray()[1].toString().startsWith(QStringLiteral("Проверка показаний с ")));
        EXPECT_TRUE(rows[0].toArray()[0].toArray()[1].toString().endsWith(QStringLiteral(" (Маршрут Южный)")));
        // The window is closed inside the scope, and then destroyed at the scope's end.
        window.close();
    }
    // Read back after the window is gone: the threshold set to 5 stays in the config home.
    EXPECT_EQ(5, home.raw(QStringLiteral("SpinFlatReadings")).toInt());
    EXPECT_TRUE(prompter.allAnswered());
}

namespace {

// The named controls in the order the Tab key reaches them, from the first of them on.
QStringList tabOrder(QWidget* window, const QStringList& names)
{
    // The walk starts at the first named control, so controls before it in the chain are met only
    // after going round.
    QWidget* first = part<QWidget>(*window, names[0].toLatin1().constData());
    QStringList order;
    QWidget* w = first;
    do {
        // A control is recorded only the first time it is met, only if its name is listed, and
        // only if it takes Tab focus; all others are skipped.
        if (names.contains(w->objectName()) && !order.contains(w->objectName()) && (w->focusPolicy() & Qt::TabFocus))
            order << w->objectName();
        w = w->nextInFocusChain();
    } while (w != first);
    return order;
}

} // namespace

// Tab goes as the strip reads: the choices a tab adds beside its boxes, then the query, export
// and chart buttons, then the grid; the buttons are not skipped to before the fields.
TEST(ReportsWindow, TabGoesThroughAStripsFieldsThenItsButtonsThenTheGrid)
{
    test::ConfigHome home;
    test::WorkDir wd;
    wd.createTables();
    Window w;
    // One list per strip: the readings-calculation strip, the yearly strip and the checks strip.
    const QStringList orders[] = {
        {"CheckFinish", "RadioValue_0", "RadioValue_1", "BtnCalc", "BtnCalcExcel", "BtnCalcChart", "StringCalc"},
        {"Check_House_Y", "ComboRoute", "SpinYear", "SpinDay", "RadioValue_Y_0", "RadioValue_Y_1", "BtnCountYear", "BtnYearExcel",
         "BtnYearChart", "StringYear"},
        {"ComboRouteCheck", "SpinFlatReadings", "SpinJumpFactor", "SpinJumpMinimum", "BtnCheck", "BtnCheckExcel", "BtnCheckChart",
         "StringCheck"},
    };
    // The order must match exactly, so a button placed before a field in the chain fails the
    // strip's check.
    for (const QStringList& expected : orders)
        EXPECT_EQ(expected, tabOrder(&w.window, expected)) << expected.join(QLatin1Char(' ')).toStdString();
}

// A report run from its menu while another tab is in front fills its grid and shows its tab, not
// a grid out of sight.
TEST(ReportsWindow, AReportRunFromTheMenuShowsItsTab)
{
    test::ConfigHome home;
    test::WorkDir wd;
    wd.createTables();
    Window w;
    auto* tabs = part<QTabWidget>(w.window, "PageControl1");
    const std::pair<const char*, int> runs[] = {
        {"ActionCount", TabCount}, {"ActionCalc", TabCalc}, {"ActionCountYear", TabYear}, {"ActionCheck", TabCheck},
    };
    for (const auto& [action, tab] : runs) {
        // Another tab is put in front before each run, so every switch to the report's tab can be
        // seen.
        tabs->setCurrentIndex(TabPoints);
        w.window.action(action)->trigger();
        EXPECT_EQ(tab, tabs->currentIndex()) << action;
    }
}

// Alt and the underlined letter of a caption on the checks tab moves to its field.
TEST(ReportsWindow, ChecksTabFieldsAreReachedByTheirLetters)
{
    test::ConfigHome home;
    test::WorkDir wd;
    wd.createTables();
    Window w;
    // The checks tab is put in front and the window made active, since Alt shortcuts only reach an
    // active window.
    part<QTabWidget>(w.window, "PageControl1")->setCurrentIndex(TabCheck);
    w.window.show();
    w.window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w.window));
    const std::pair<char16_t, const char*> letters[] = {
        {u'М', "ComboRouteCheck"}, {u'Н', "SpinFlatReadings"}, {u'К', "SpinJumpFactor"}, {u'Х', "SpinJumpMinimum"}};
    for (const auto& [letter, name] : letters) {
        // Focus starts on the grid each time, so reaching the field is the shortcut's doing.
        part<QWidget>(w.window, "StringCheck")->setFocus();
        // keyClick takes Latin letters only; the event of a Russian keyboard's key is sent as is.
        QTest::sendKeyEvent(QTest::Click, QApplication::focusWidget(), Qt::Key(letter), QString(QChar(letter)).toLower(),
                            Qt::AltModifier);
        QWidget* focus = QApplication::focusWidget();
        ASSERT_TRUE(focus);
        QWidget* field = part<QWidget>(w.window, name);
        // Focus may land inside the field, for example on a spin box's line edit, so a child of
        // the field is accepted too.
        EXPECT_TRUE(focus == field || field->isAncestorOf(focus)) << name << " got " << focus->objectName().toStdString();
    }
}
