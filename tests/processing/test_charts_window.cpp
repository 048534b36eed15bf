// The chart window on the demo content of 20 January 2024 (the period ends 01.01.2024, so the
// charts end with December 2023): for a meter, a balance group and a route it shows the series
// worked out from the readings, saves them, and the command line writes the same.
#include "DemoFolder.h"
#include "FindPart.h"
#include "ProcessingTestSupport.h"
#include "ScriptedPrompter.h"

#include "processing/ChartPicture.h"
#include "processing/TFormChart.h"
#include "processing/TFormMain.h"

#include <QAction>
#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QFile>
#include <QImage>
#include <QLineSeries>
#include <QProcess>
#include <QPushButton>
#include <QTableView>
#include <QAbstractSpinBox>
#include <QAccessible>
#include <QApplication>
#include <QComboBox>
#include <QTest>
#include <QToolButton>
#include <QValueAxis>
#include <memory>

using namespace tk;
using namespace tk::processing;
using tk::test::part;

namespace {

// The demo folder as the working directory, and the window started on it.
struct DemoWindow {
    DemoWindow() : window(&prompter, nullptr, {QDate(2024, 1, 20)}) {}
    ~DemoWindow() { EXPECT_TRUE(prompter.allAnswered()); }

    static bool made(const test::ScratchWorkDir& wd) { return test::makeDemoFolder(wd.path(), QStringLiteral("2024-01-20")); }

    TFormChart* chart() const { return part<TFormChart>(window, "FormChart"); }

    test::ScriptedPrompter prompter;
    TFormMain window;
};

// The rows of a view whose column `column` reads `text`.
int rowWith(const QTableView* view, int column, const QString& text)
{
    for (int r = 0; r < view->model()->rowCount(); ++r)
        if (view->model()->index(r, column).data().toString() == text)
            return r;
    return -1;
}

int columnOf(const QTableView* view, const QString& caption)
{
    for (int c = 0; c < view->model()->columnCount(); ++c)
        if (view->model()->headerData(c, Qt::Horizontal).toString() == caption)
            return c;
    return -1;
}

// What the chart view draws: each bar set by its name, and the line's points by month index.
struct Drawn {
    QStringList months;
    std::map<QString, std::vector<double>> bars;
    std::map<int, double> line;
    QString lineName;
};

Drawn drawn(const QChartView* view)
{
    Drawn d;
    const QChart* chart = view->chart();
    for (QAbstractAxis* axis : chart->axes(Qt::Horizontal))
        if (auto* months = qobject_cast<QBarCategoryAxis*>(axis))
            d.months = months->categories();
    for (QAbstractSeries* s : chart->series()) {
        if (auto* bars = qobject_cast<QBarSeries*>(s)) {
            for (QBarSet* set : bars->barSets()) {
                std::vector<double>& values = d.bars[set->label()];
                for (int i = 0; i < set->count(); ++i)
                    values.push_back(set->at(i));
            }
        } else if (auto* line = qobject_cast<QLineSeries*>(s)) {
            d.lineName = line->name();
            for (const QPointF& p : line->points())
                d.line[int(p.x())] = p.y();
        }
    }
    return d;
}

// A series of 24 months, zero but where given.
std::vector<double> months24(std::map<int, double> given)
{
    std::vector<double> out(kChartMonths, 0.0);
    for (const auto& [at, v] : given)
        out[size_t(at)] = v;
    return out;
}

QStringList expectedMonths()
{
    QStringList out;
    for (QDate m(2022, 1, 1); m <= QDate(2023, 12, 1); m = m.addMonths(1))
        out << m.toString(QStringLiteral("MM.yyyy"));
    return out;
}

// The program itself in the users' locale; with `noDisplay` neither a display nor a platform is
// named in its environment.
struct CliRun {
    int status = -1;
    QString out, err;
};
CliRun kelvadi(const QStringList& args, bool noDisplay = false)
{
    QProcess p;
    QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
    env.insert(QStringLiteral("LC_ALL"), QStringLiteral("ru_RU.UTF-8"));
    env.insert(QStringLiteral("LANG"), QStringLiteral("ru_RU.UTF-8"));
    if (noDisplay)
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
            env.remove(QString::fromLatin1(name));
    p.setProcessEnvironment(env);
    p.start(qEnvironmentVariable("TK_BIN_DIR", QStringLiteral(TK_BIN_DIR_DEFAULT)) + QStringLiteral("/Kelvadi"), args);
    EXPECT_TRUE(p.waitForFinished(60000));
    return {p.exitCode(), QString::fromUtf8(p.readAllStandardOutput()), QString::fromUtf8(p.readAllStandardError())};
}

// The series the window shows, as the command line writes them to standard output.
QString asOutput(const ChartData& chart)
{
    const ReportGrid g = chartGrid(chart);
    QString text = g.captions.join(QLatin1Char('\t')) + QLatin1Char('\n');
    for (const QStringList& row : g.rows)
        text += row.join(QLatin1Char('\t')) + QLatin1Char('\n');
    return text;
}

} // namespace

TEST(ChartsWindow, MeterChartOpensFromEachReportGridAndShowsItsMonthsAndTheYearBefore)
{
    test::ConfigHome home;
    test::ScratchWorkDir wd;
    ASSERT_TRUE(DemoWindow::made(wd));
    DemoWindow w;
    auto* calc = part<QTableView>(w.window, "StringCalc");
    QAction* action = w.window.action("ActionCalcChart");
    EXPECT_TRUE(calc->actions().contains(action)) << "in the grid's context menu";
    EXPECT_EQ(action, part<QToolButton>(w.window, "BtnCalcChart")->defaultAction());
    EXPECT_FALSE(action->isEnabled());
    w.window.action("ActionCalc")->trigger();
    const int row = rowWith(calc, columnOf(calc, QStringLiteral("Счётчик")), QStringLiteral("101234"));
    ASSERT_GE(row, 0);
    calc->setCurrentIndex(calc->model()->index(row, 0));
    ASSERT_TRUE(action->isEnabled());
    action->trigger();

    TFormChart* chart = w.chart();
    ASSERT_TRUE(chart);
    EXPECT_TRUE(chart->isVisible());
    EXPECT_EQ(QStringLiteral("График потребления"), chart->windowTitle());
    EXPECT_EQ(QDate(2023, 12, 1), chart->DateLastMonth->date());
    EXPECT_EQ(QStringLiteral("Счётчик 101234 (ТЕЛВ-2)"), chart->ChartView->chart()->title());
    // The meter's readings on the 8th of each month, October 2022 to January 2024, give these
    // months (test_charts works them out); the months before its first reading have no bar.
    const Drawn d = drawn(chart->ChartView);
    EXPECT_EQ(expectedMonths(), d.months);
    EXPECT_EQ(months24({{9, 270}, {10, 294}, {11, 330}, {12, 336}, {13, 288}, {14, 289}, {15, 240}, {16, 214}, {17, 183},
                        {18, 182}, {19, 198}, {20, 222}, {21, 268}, {22, 297}, {23, 329}}),
              d.bars.at(QStringLiteral("Потребление")));
    EXPECT_EQ(months24({{21, 270}, {22, 294}, {23, 330}}), d.bars.at(QStringLiteral("Год назад")));
    EXPECT_TRUE(d.line.empty());
    // A screen reader has the figures in words.
    EXPECT_TRUE(chart->ChartView->accessibleDescription().startsWith(
        QStringLiteral("Счётчик 101234 (ТЕЛВ-2); 10.2022: Потребление 270; 11.2022: Потребление 294;")))
        << chart->ChartView->accessibleDescription().toStdString();
    EXPECT_TRUE(chart->ChartView->accessibleDescription().endsWith(QStringLiteral("12.2023: Потребление 329, Год назад 330")));

    // The command line writes the same series, and the same chart as a picture where there is
    // no display at all.
    const QStringList args{QStringLiteral("--chart"), QStringLiteral("meter"), QStringLiteral("101234"), QStringLiteral("--dir"),
                           wd.path(), QStringLiteral("--to"), QStringLiteral("2023-12"), QStringLiteral("--out")};
    CliRun r = kelvadi(args + QStringList{QStringLiteral("-")});
    EXPECT_EQ(0, r.status) << r.err.toStdString();
    EXPECT_EQ(asOutput(chart->chart()), r.out);
    r = kelvadi(args + QStringList{wd.file(QStringLiteral("cli.png"))}, true);
    EXPECT_EQ(0, r.status) << r.err.toStdString();
    EXPECT_EQ(kChartPictureSize, QImage(wd.file(QStringLiteral("cli.png"))).size());

    // Another month in the month field: the chart moves with it.
    chart->DateLastMonth->setDate(QDate(2023, 11, 1));
    EXPECT_EQ(QStringLiteral("11.2023"), drawn(chart->ChartView).months.back());
    EXPECT_EQ(297, drawn(chart->ChartView).bars.at(QStringLiteral("Потребление")).back());

    // Saved as a PNG of the size shown; a name without a known ending gets ".png".
    w.prompter.answerFile(wd.file(QStringLiteral("meter")));
    chart->BtnSave->click();
    const QImage saved(wd.file(QStringLiteral("meter.png")));
    EXPECT_FALSE(saved.isNull());
    EXPECT_EQ(chart->ChartView->size().expandedTo(QSize(640, 400)), saved.size());
    // Cancelled: nothing.
    w.prompter.answerFile(QString());
    chart->BtnSave->click();

    // The readings and the yearly report offer the meter of their rows the same way, each row of
    // its own type.
    struct Grid {
        const char* view;
        const char* query;
        const char* chart;
    };
    for (const Grid& g : {Grid{"StringCount", "ActionCount", "ActionCountChart"}, Grid{"StringYear", "ActionCountYear", "ActionYearChart"}}) {
        auto* view = part<QTableView>(w.window, g.view);
        w.window.action(g.query)->trigger();
        const int at = rowWith(view, columnOf(view, QStringLiteral("Счётчик")), QStringLiteral("301001"));
        ASSERT_GE(at, 0) << g.view;
        view->setCurrentIndex(view->model()->index(at, 0));
        w.window.action(g.chart)->trigger();
        EXPECT_EQ(QStringLiteral("Счётчик 301001 (ТЕЛВ-1)"), chart->ChartView->chart()->title()) << g.view;
    }
    // The checks name a finding's meter and its type in their own columns.
    auto* checks = part<QTableView>(w.window, "StringCheck");
    w.window.action("ActionCheck")->trigger();
    const int number = columnOf(checks, QStringLiteral("Счётчик")), type = columnOf(checks, QStringLiteral("Тип"));
    int found = -1;
    for (int r = 0; r < checks->model()->rowCount() && found < 0; ++r)
        if (!checks->model()->index(r, number).data().toString().isEmpty())
            found = r;
    ASSERT_GE(found, 0);
    checks->setCurrentIndex(checks->model()->index(found, 0));
    w.window.action("ActionCheckChart")->trigger();
    EXPECT_EQ(QStringLiteral("Счётчик %1 (%2)")
                  .arg(checks->model()->index(found, number).data().toString(), checks->model()->index(found, type).data().toString()),
              chart->ChartView->chart()->title());
}

TEST(ChartsWindow, GroupChartShowsMainAgainstSubMetersAndTheLossAndSavesAsSvg)
{
    test::ConfigHome home;
    test::ScratchWorkDir wd;
    ASSERT_TRUE(DemoWindow::made(wd));
    DemoWindow w;
    auto* groups = part<QTableView>(w.window, "ListBalance");
    QAction* action = w.window.action("ActionBalanceChart");
    EXPECT_TRUE(groups->actions().contains(action));
    groups->selectAll();
    EXPECT_FALSE(action->isEnabled()) << "a chart is of one group";
    const int row = rowWith(groups, 0, QStringLiteral("410015"));
    ASSERT_GE(row, 0);
    groups->clearSelection();
    groups->selectRow(row);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();

    TFormChart* chart = w.chart();
    ASSERT_TRUE(chart);
    EXPECT_EQ(QStringLiteral("Баланс счётчика 410015 (ВАКЛ-ДР), к-ент трансф. 20"), chart->ChartView->chart()->title());
    // October and November 2023 as test_charts works them out from the readings.
    const Drawn d = drawn(chart->ChartView);
    EXPECT_EQ(expectedMonths(), d.months);
    EXPECT_EQ(7800, d.bars.at(QStringLiteral("Счётчик баланса"))[21]);
    EXPECT_EQ(8680, d.bars.at(QStringLiteral("Счётчик баланса"))[22]);
    EXPECT_DOUBLE_EQ(7621.204, d.bars.at(QStringLiteral("Абонентские счётчики"))[21]);
    EXPECT_DOUBLE_EQ(8402.553, d.bars.at(QStringLiteral("Абонентские счётчики"))[22]);
    EXPECT_EQ(QStringLiteral("Потери (%)"), d.lineName);
    EXPECT_DOUBLE_EQ(2.3, d.line.at(21));
    EXPECT_DOUBLE_EQ(3.2, d.line.at(22));
    EXPECT_EQ(15u, d.line.size()) << "October 2022 to December 2023";

    CliRun r = kelvadi({QStringLiteral("--chart"), QStringLiteral("group"), QStringLiteral("410015:3"), QStringLiteral("--dir"), wd.path(),
                        QStringLiteral("--to"), QStringLiteral("2023-12"), QStringLiteral("--out"), QStringLiteral("-")});
    EXPECT_EQ(0, r.status) << r.err.toStdString();
    EXPECT_EQ(asOutput(chart->chart()), r.out);

    w.prompter.answerFile(wd.file(QStringLiteral("group.svg")));
    chart->BtnSave->click();
    QFile svg(wd.file(QStringLiteral("group.svg")));
    ASSERT_TRUE(svg.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(svg.readAll());
    EXPECT_TRUE(text.contains(QStringLiteral("<svg"))) << text.left(200).toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<title>Баланс счётчика 410015 (ВАКЛ-ДР), к-ент трансф. 20</title>")));

    // A folder that cannot take the file: said, and the chart stays.
    w.prompter.answerFile(wd.file(QStringLiteral("no/such/folder/group.png")));
    w.prompter.expectErrorStartingWith(QStringLiteral("График потребления"), QStringLiteral("График не сохранён: "));
    chart->BtnSave->click();
    EXPECT_TRUE(chart->isVisible());
}

TEST(ChartsWindow, RouteChartOpensFromTheRouteListAndShowsItsTotal)
{
    test::ConfigHome home;
    test::ScratchWorkDir wd;
    ASSERT_TRUE(DemoWindow::made(wd));
    DemoWindow w;
    auto* routes = part<QTableView>(w.window, "ListEnum");
    QAction* action = w.window.action("ActionRouteChart");
    EXPECT_TRUE(routes->actions().contains(action));
    EXPECT_FALSE(action->isEnabled());
    const int row = rowWith(routes, 0, QStringLiteral("Центр"));
    ASSERT_GE(row, 0);
    routes->selectRow(row);
    ASSERT_TRUE(action->isEnabled());
    action->trigger();

    TFormChart* chart = w.chart();
    ASSERT_TRUE(chart);
    EXPECT_EQ(QStringLiteral("Маршрут: Центр"), chart->ChartView->chart()->title());
    // November 2023 of the route's five meters, and a year before, as test_charts works them out.
    const Drawn d = drawn(chart->ChartView);
    EXPECT_EQ(expectedMonths(), d.months);
    EXPECT_DOUBLE_EQ(6964.177, d.bars.at(QStringLiteral("Потребление"))[22]);
    EXPECT_DOUBLE_EQ(6959.177, d.bars.at(QStringLiteral("Год назад"))[22]);
    EXPECT_EQ(0, d.bars.at(QStringLiteral("Год назад"))[8]) << "before the first readings";

    CliRun r = kelvadi({QStringLiteral("--chart"), QStringLiteral("route"), QStringLiteral("Центр"), QStringLiteral("--dir"), wd.path(),
                        QStringLiteral("--to"), QStringLiteral("2023-12"), QStringLiteral("--out"), QStringLiteral("-")});
    EXPECT_EQ(0, r.status) << r.err.toStdString();
    EXPECT_EQ(asOutput(chart->chart()), r.out);
}

// Tab reaches the chart itself (its figures are in words for screen readers there): the chart
// then shows a frame that it has no other time, so the user sees where the focus went.
TEST(ChartsWindow, TheChartShowsWhenItHasTheFocus)
{
    test::ConfigHome home;
    test::ScratchWorkDir wd;
    ASSERT_TRUE(DemoWindow::made(wd));
    DemoWindow w;
    auto* routes = part<QTableView>(w.window, "ListEnum");
    routes->selectRow(0);
    w.window.action("ActionRouteChart")->trigger();
    TFormChart* chart = w.chart();
    ASSERT_TRUE(chart);
    chart->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(chart));
    // The frame's edge: the view's top-left pixels, with the focus elsewhere and on the chart.
    auto edge = [chart] {
        const QImage image = chart->ChartView->grab().toImage();
        return image.pixelColor(1, image.height() / 2);
    };
    chart->BtnSave->setFocus();
    QCoreApplication::processEvents();
    const QColor without = edge();
    chart->BtnClose->setFocus();
    QTest::keyClick(chart->BtnClose, Qt::Key_Tab);
    ASSERT_EQ(chart->ChartView, QApplication::focusWidget()) << "Tab after \"Закрыть\" goes to the chart";
    const QColor with = edge();
    EXPECT_NE(without, with);
    EXPECT_EQ(chart->palette().color(QPalette::Highlight), with);
}

namespace {

// The controls of a part the Tab key stops at, each as "objectName: accessible name"; not the
// editors inside spin and combo boxes, nor a view's viewport (they speak for their box or view),
// nor a combo box's drop-down list (a window of its own).
QStringList namedStops(QWidget* root)
{
    QStringList out;
    for (QWidget* w : root->findChildren<QWidget*>()) {
        if (!(w->focusPolicy() & Qt::TabFocus) || w->focusProxy() || w->window() != root->window() ||
            qobject_cast<QAbstractSpinBox*>(w->parentWidget()) || qobject_cast<QComboBox*>(w->parentWidget()))
            continue;
        QAccessibleInterface* a = QAccessible::queryAccessibleInterface(w);
        out << w->objectName() + QStringLiteral(": ") + (a ? a->text(QAccessible::Name) : QString());
    }
    return out;
}

} // namespace

// Screen readers find every control of the checks tab and the chart window by a name, and tools
// by its objectName.
TEST(ChartsWindow, TheChecksTabAndTheChartWindowNameEveryControl)
{
    test::ConfigHome home;
    test::ScratchWorkDir wd;
    ASSERT_TRUE(DemoWindow::made(wd));
    DemoWindow w;
    auto* routes = part<QTableView>(w.window, "ListEnum");
    routes->selectRow(0);
    w.window.action("ActionRouteChart")->trigger();
    ASSERT_TRUE(w.chart());
    for (QWidget* root : {part<QWidget>(w.window, "TabCheck"), static_cast<QWidget*>(w.chart())}) {
        const QStringList stops = namedStops(root);
        EXPECT_GE(stops.size(), 4) << root->objectName().toStdString();
        for (const QString& stop : stops)
            EXPECT_FALSE(stop.startsWith(QLatin1Char(':')) || stop.endsWith(QStringLiteral(": "))) << stop.toStdString();
    }
}

// The value axes label each tick with its own value: a meter that used nothing, or a few kWh, or
// a loss of a few per cent gets ticks such as 0.2 or 2.5, which whole numbers wrote as repeated
// or wrong labels (0, 0, 0, 1, 1, 1 beside the empty bars).
TEST(ChartsWindow, AxisLabelsWriteEachTickExactlyAndNoneTwice)
{
    const std::optional<double> none;
    const std::vector<std::vector<std::optional<double>>> cases = {
        {},                 // no value at all: a meter without readings
        {0.0, 0.0},         // a meter that stood still
        {0.3, 0.1},         // less than one
        {3.0, 1.0},         // a few
        {7.5, 2.0, none},   // a step of 2.5 with whole numbers
        {1234.0, 870.0},    // the usual
        {96000.0, 104.0},   // a wrap
    };
    for (const auto& given : cases) {
        ChartData data;
        data.title = QStringLiteral("Счётчик 1 (ТЕЛВ-1)");
        for (int m = 0; m < kChartMonths; ++m)
            data.months.push_back(QDate(2023, 1, 1).addMonths(m));
        ChartSeries bars{QStringLiteral("Потребление"), given};
        bars.values.resize(size_t(kChartMonths));
        data.bars.push_back(bars);
        data.line = ChartSeries{QStringLiteral("Потери (%)"), given};
        data.line->values.resize(size_t(kChartMonths));
        std::unique_ptr<QChart> chart(makeChart(data));
        for (QAbstractAxis* axis : chart->axes(Qt::Vertical)) {
            auto* values = qobject_cast<QValueAxis*>(axis);
            ASSERT_TRUE(values);
            const int ticks = values->tickCount();
            const double step = (values->max() - values->min()) / (ticks - 1);
            QStringList labels;
            for (int i = 0; i < ticks; ++i) {
                const double tick = values->min() + i * step;
                const QString label = QString::asprintf(values->labelFormat().toLatin1().constData(), tick);
                EXPECT_NEAR(tick, label.toDouble(), 1e-9) << label.toStdString() << " of " << given.size() << " values";
                EXPECT_FALSE(labels.contains(label)) << label.toStdString();
                labels << label;
            }
        }
    }
}
