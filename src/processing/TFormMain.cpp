/*
 * Builds the main window of the processing program and routes its actions to reports, dialogs and
 * the chart window. The constructor sets up the prompter and question dialogs, the local tables
 * and route table of the current directory, and the actions, in that order, before buildTabs,
 * which hands all of them to the tabs. It then loads the saved settings into the controls, fills
 * the lists and widens old route tables. Report actions go through runReport, which shows the
 * target tab, runs the report on the UI thread with a wait cursor and a gauge, and shows the grid
 * even when an Error stops it part way. Errors of other steps reach the user through reporting.
 * Settings are read from the controls by object name, and written once when the window closes.
 */
#include "processing/TFormMain.h"

#include "common/DesktopOpen.h"
#include "common/Error.h"
#include "common/FontScale.h"
#include "common/GridView.h"
#include "common/HelpFile.h"
#include "common/PrompterDialog.h"
#include "common/Settings.h"
#include "common/ToExcel.h"
#include "processing/BalanceTab.h"
#include "processing/ChartLinks.h"
#include "processing/Controls.h"
#include "processing/FilterPanel.h"
#include "processing/PointsTab.h"
#include "processing/ProcessingActions.h"
#include "processing/ReportTabs.h"
#include "processing/RouteTable.h"
#include "processing/TFormBalance.h"
#include "processing/TFormChart.h"
#include "processing/TFormMemo.h"
#include "processing/TFormNoBalance.h"
#include "processing/TextQuestionDialog.h"
#include "store/dbf/LocalSql.h"
#include "store/dbf/Restructure.h"
#include "store/office/OfficeFolder.h"

#include <QAction>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QTableView>
#include <QSpinBox>
#include <QStatusBar>
#include <QTabWidget>
#include <QVBoxLayout>
#include <memory>

namespace tk::processing {

TFormMain::TFormMain(Prompter* prompter, TextQuestion* question, StartupOptions options, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormMain"));
    setWindowTitle(applicationTitle());
    // The designed 800 x 480 in the font in use, grown to a comfortable share of the screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    // With no primary screen an empty size is passed as the available area.
    resize(firstStartSize(QSize(800, 480), digitWidthOf(this), screen ? screen->availableGeometry().size() : QSize()));
    // When no prompter is given the window makes and owns a dialog one; a prompter that is passed
    // in is only pointed to.
    if (!prompter) {
        ownPrompter_ = std::make_unique<PrompterDialog>(this);
        prompter = ownPrompter_.get();
    }
    prompter_ = prompter;
    if (!question) {
        ownQuestion_ = std::make_unique<TextQuestionDialog>(this);
        question = ownQuestion_.get();
    }
    question_ = question;

    // The help file is the reader manager's, looked for where the program was started.
    helpFile_ = QDir::toNativeSeparators(QDir::currentPath() + QStringLiteral("/Vormer_2005.chm"));
    // The tables are the working directory's, as the program finds it when it starts.
    sql_ = std::make_unique<store::LocalSql>(QDir::currentPath());
    routes_ = std::make_unique<RouteTable>(*sql_);

    actions_ = new ProcessingActions(this);
    const ProcessingActions::MenuItems menus = actions_->buildMenus();
    connect(menus.exit, &QAction::triggered, this, &QWidget::close);
    connect(menus.help, &QAction::triggered, this, &TFormMain::openHelp);
    connect(menus.workDir, &QAction::triggered, this, &TFormMain::chooseOfficeFolder);
    // about_ stays null until setAboutBox, and the menu item stays disabled until then.
    connect(menus.about, &QAction::triggered, this, [this] {
        if (about_)
            about_->exec();
    });
    menus.about->setEnabled(false); // until the about box is there
    // buildTabs dereferences prompter_, question_, routes_, sql_ and actions_, so all of them must
    // already be set here.
    buildTabs();
    // Which office's tables the window works on, always in sight.
    auto* folder = new QLabel(QDir::toNativeSeparators(QDir::currentPath()), this);
    folder->setObjectName(QStringLiteral("LabelWorkDir"));
    folder->setAccessibleName(QStringLiteral("Рабочая папка"));
    folder->setToolTip(folder->text());
    // A long path gives way on the left, keeping the folder's own name in sight.
    folder->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // Never wider than 320 pixels at minimum, so a long path cannot push the status bar wide.
    folder->setMinimumWidth(std::min(folder->sizeHint().width(), 320));
    statusBar()->addPermanentWidget(folder);
    // The balance dialogs come after the main window; their actions wait for them.
    for (const char* name : {"ActionBalance", "ActionNoBalance"})
        action(name)->setEnabled(false);

    // Kept invalid when no date is given, so reportInputs takes the current date at each run, not
    // the start-up date.
    today_ = options.today;
    const QDate today = options.today.isValid() ? options.today : QDate::currentDate();
    yearTab_->SpinYear->setValue(today.year());
    filter_->setPeriod(initialPeriod(today));

    ProcessingSettings settings;
    Settings store(QString::fromLatin1(kSettingsKey));
    // The settings are applied to the controls by object name through applySettings.
    settings.load(store); // an unopenable key leaves the designed state
    applySettings(settings);
    yearTab_->showDay();

    ActionRefreshExecute();
    filter_->colour();
    PageControl1->setCurrentIndex(TabCalc);
    upgradeAccountColumn();
}

// Defined here, where the types held by unique_ptr are complete, so they can be destroyed.
TFormMain::~TFormMain() = default;

void TFormMain::buildTabs()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("PanelMain"));
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    filter_ = new FilterPanel(central);
    v->addWidget(filter_);
    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    // The tabs are made without a parent; addTab below reparents them to PageControl1, which then
    // owns them.
    pointsTab_ = new PointsTab(*routes_, *prompter_, *question_, *actions_);
    readingsTab_ = new ReadingsTab(*actions_);
    calcTab_ = new CalcTab(*actions_);
    balanceTab_ = new BalanceTab(*sql_, *actions_);
    yearTab_ = new YearTab(*actions_);
    checksTab_ = new ChecksTab(*actions_);
    // The order matches the Tab enum: Points 0, Count 1, Calc 2, Balance 3, Year 4, Check 5, so
    // PageControl1->setCurrentIndex(TabCalc) shows the calc tab.
    const std::pair<QWidget*, const char16_t*> tabs[] = {
        {pointsTab_, u"Точки учёта"}, {readingsTab_, u"Показания"}, {calcTab_, u"Расчёт"},
        {balanceTab_, u"Баланс"},     {yearTab_, u"Годовой отчет"}, {checksTab_, u"Проверка показаний"},
    };
    for (const auto& [page, title] : tabs)
        PageControl1->addTab(page, QString::fromUtf16(title));
    v->addWidget(PageControl1, 1);
    setCentralWidget(central);

    pointsTab_->setExportAvailable(&ExcelAvailable);
    connect(pointsTab_, &PointsTab::routeNamesLoaded, yearTab_, &YearTab::setRoutes);
    connect(pointsTab_, &PointsTab::routeNamesLoaded, checksTab_, &ChecksTab::setRoutes);
    // A change of street in the filter or of route in the year tab reloads the house list; an
    // Error there is only shown.
    connect(filter_, &FilterPanel::streetTextChanged, this, [this] { reporting([this] { LoadHouses(); }); });
    connect(yearTab_, &YearTab::routeTextChanged, this, [this] { reporting([this] { LoadHouses(); }); });
    connect(action("ActionRefresh"), &QAction::triggered, this, &TFormMain::ActionRefreshExecute);
    balanceTab_->setExportAvailable(&ExcelAvailable);
    connect(action("ActionCount"), &QAction::triggered, this, &TFormMain::ActionCountExecute);
    connect(action("ActionCalc"), &QAction::triggered, this, &TFormMain::ActionCalcExecute);
    connect(action("ActionCountYear"), &QAction::triggered, this, &TFormMain::ActionCountYearExecute);
    connect(action("ActionCheck"), &QAction::triggered, this, &TFormMain::ActionCheckExecute);
    connect(action("ActionBalance"), &QAction::triggered, this, &TFormMain::ActionBalanceExecute);
    connect(action("ActionCountBalance"), &QAction::triggered, this, &TFormMain::ActionCountBalanceExecute);
    connect(action("ActionNoBalance"), &QAction::triggered, this, &TFormMain::ActionNoBalanceExecute);
    // The files are named by the report; the title on the sheet says the rest.
    connect(action("ActionCountExcel"), &QAction::triggered, this,
            [this] { exportReport(readingsTab_->StringCount, QStringLiteral("Показания")); });
    connect(action("ActionCalcExcel"), &QAction::triggered, this,
            [this] { exportReport(calcTab_->StringCalc, QStringLiteral("Расчёт")); });
    connect(action("ActionYearExcel"), &QAction::triggered, this,
            [this] { exportReport(yearTab_->StringYear, QStringLiteral("Годовой отчет")); });
    connect(action("ActionCheckExcel"), &QAction::triggered, this,
            [this] { exportReport(checksTab_->StringCheck, QStringLiteral("Проверка показаний")); });
    // The balance export takes the balance tab's own grid and title, not a report grid.
    connect(action("ActionBalanceExcel"), &QAction::triggered, this, [this] {
        reporting([this] { GridToExcel(balanceTab_->resultGrid(), balanceTab_->exportTitle(), QStringLiteral("Баланс")); });
    });

    // The charts: of the meter of a report grid's current row, of the selected group, of the
    // selected route.
    auto meterChartOf = [this](const MeterRef& m) { openMeterChart(m); };
    linkMeterChart(readingsTab_->StringCount, action("ActionCountChart"), meterChartOf);
    linkMeterChart(calcTab_->StringCalc, action("ActionCalcChart"), meterChartOf);
    linkMeterChart(yearTab_->StringYear, action("ActionYearChart"), meterChartOf);
    linkMeterChart(checksTab_->StringCheck, action("ActionCheckChart"), meterChartOf);
    connect(action("ActionBalanceChart"), &QAction::triggered, this, [this] {
        if (const auto g = balanceTab_->singleSelectedGroup())
            openChart([this, n = g->caption.toLongLong(), t = g->type](const QDate& month) { return groupChart(*sql_, n, t, month); });
    });
    connect(action("ActionRouteChart"), &QAction::triggered, this, [this] {
        const QString route = pointsTab_->selectedRoute();
        // With no route selected the action does nothing.
        if (!route.isEmpty())
            openChart([this, route](const QDate& month) { return routeChart(*sql_, route, month); });
    });
}

// The dialogs are held, not owned; the memo goes only to a balance dialog that exists.
void TFormMain::setBalanceDialogs(TFormBalance* balance, TFormNoBalance* noBalance, TFormMemo* memo)
{
    balanceDialog_ = balance;
    noBalanceDialog_ = noBalance;
    if (balance)
        balance->setMemo(memo);
    action("ActionBalance")->setEnabled(balance != nullptr);
    action("ActionNoBalance")->setEnabled(noBalance != nullptr);
}

// Read once when a report starts, so changes to the controls during a run do not affect it.
ReportInputs TFormMain::reportInputs() const
{
    ReportInputs in;
    const Filter f = filter_->filter();
    in.from = f.from;
    in.to = f.to;
    in.street = f.street;
    in.house = f.house;
    in.year = yearTab_->SpinYear->value();
    in.route = yearTab_->ComboRoute->currentText();
    in.today = today_.isValid() ? today_ : QDate::currentDate();
    in.settings = currentSettings();
    in.readingsPers = findChild<QCheckBox*>(QStringLiteral("CheckPers"))->isChecked();
    in.readingsStreet = findChild<QCheckBox*>(QStringLiteral("CheckStreet"))->isChecked();
    in.readingsHouse = findChild<QCheckBox*>(QStringLiteral("CheckHouse"))->isChecked();
    return in;
}

Progress TFormMain::gauge()
{
    // The reports run on this thread, as every action of the window does; the gauge is repainted
    // at each step, and now and then the window is let paint (no input reaches it meanwhile), so
    // that it does not look hung over a large table.
    auto sinceRepaint = std::make_shared<QElapsedTimer>();
    sinceRepaint->start();
    // The timer is shared by every copy of the returned function. A maximum of 0 gives the range 0
    // to 1; a position of 150 with a maximum of 100 shows 100.
    return [g = filter_->Gauge1, sinceRepaint](int position, int maximum) {
        g->setRange(0, std::max(maximum, 1));
        g->setValue(std::min(position, std::max(maximum, 1)));
        g->repaint();
        // The window gets to paint at most about every 100 ms, so frequent steps stay cheap.
        if (sinceRepaint->elapsed() >= 100) {
            QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
            sinceRepaint->restart();
        }
    };
}

void TFormMain::runReport(QTableView* view, const char* excelAction, const std::function<void(ReportGrid&)>& compute)
{
    // The tab comes first, so the gauge and the grid are in sight while the report runs.
    showTabOf(view);
    ReportGrid grid;
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    filter_->Gauge1->show();
    try {
        compute(grid);
    } catch (const Error& e) {
        QGuiApplication::restoreOverrideCursor();
        filter_->Gauge1->hide();
        // The partial grid is shown before the message; the export action is left as it was.
        showReport(view, std::move(grid)); // the rows computed so far stay
        prompter_->error(applicationTitle(), e.message());
        return;
    }
    QGuiApplication::restoreOverrideCursor();
    filter_->Gauge1->hide();
    showReport(view, std::move(grid));
    // A null excelAction means the report has no export; otherwise export is enabled only when
    // ExcelAvailable reports true.
    if (excelAction)
        action(excelAction)->setEnabled(ExcelAvailable());
}

void TFormMain::exportReport(QTableView* view, const QString& name)
{
    // Exports the grid already shown, without computing again; the reference stays valid because
    // reporting runs the step at once.
    const ReportGrid& grid = shownReport(view);
    reporting([&] { GridToExcel(grid.toStringGrid(), grid.title, name); });
}

void TFormMain::ActionCountExecute()
{
    const ReportInputs in = reportInputs();
    // The lambda captures `in` by reference, which holds because runReport calls it before
    // returning.
    runReport(readingsTab_->StringCount, "ActionCountExcel", [&](ReportGrid& g) { readingsReport(*sql_, in, g, gauge()); });
}

void TFormMain::ActionCalcExecute()
{
    const ReportInputs in = reportInputs();
    runReport(calcTab_->StringCalc, "ActionCalcExcel", [&](ReportGrid& g) { consumptionReport(*sql_, in, g, gauge()); });
}

void TFormMain::ActionCountYearExecute()
{
    const ReportInputs in = reportInputs();
    runReport(yearTab_->StringYear, "ActionYearExcel", [&](ReportGrid& g) { yearlyReport(*sql_, in, g, gauge()); });
}

void TFormMain::ActionCheckExecute()
{
    ReportInputs in = reportInputs();
    // The checks report takes its route from its own combo instead of the year tab's.
    in.route = checksTab_->ComboRouteCheck->currentText();
    runReport(checksTab_->StringCheck, "ActionCheckExcel", [&](ReportGrid& g) { checksReport(*sql_, in, g, gauge()); });
}

void TFormMain::ActionBalanceExecute()
{
    if (!balanceDialog_)
        return;
    // The dialog is preset only when singleSelectedGroup gives a group; otherwise it opens as it
    // was.
    if (const auto g = balanceTab_->singleSelectedGroup())
        balanceDialog_->setGroup(g->caption, g->type, g->kent);
    balanceDialog_->exec();
    // The balance list is read again once the modal dialog returns.
    reporting([this] { LoadBalanceList(); });
}

void TFormMain::showTabOf(QWidget* part)
{
    // A report run from the menu of another tab would fill a grid out of sight: its tab is shown.
    for (int i = 0; i < PageControl1->count(); ++i)
        if (PageControl1->widget(i)->isAncestorOf(part))
            PageControl1->setCurrentIndex(i);
}

// Runs like runReport, but the result goes to the balance tab's own grid and no export action is
// touched.
void TFormMain::ActionCountBalanceExecute()
{
    const ReportInputs in = reportInputs();
    const std::vector<BalanceGroup> groups = balanceTab_->selectedGroups();
    ReportGrid grid;
    filter_->Gauge1->show();
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    try {
        // A partial result from a failed run is still shown before the message.
        balanceReport(*sql_, groups, in.from, in.to, grid, gauge());
    } catch (const Error& e) {
        QGuiApplication::restoreOverrideCursor();
        filter_->Gauge1->hide();
        balanceTab_->showResult(grid);
        prompter_->error(applicationTitle(), e.message());
        return;
    }
    QGuiApplication::restoreOverrideCursor();
    filter_->Gauge1->hide();
    balanceTab_->showResult(grid);
}

void TFormMain::openChart(const std::function<ChartData(const QDate& lastMonth)>& compute)
{
    // Made once with this window as parent, which deletes it; later calls reuse it and replace its
    // chart.
    if (!chart_)
        chart_ = new TFormChart(*prompter_, this);
    // The filter's end date is the day after the period, so 01.03.2024 gives 29.02.2024 and a
    // chart ending with February.
    const QDate lastDay = filter_->filter().to.addDays(-1);
    // If showChart throws, the window is not shown or raised, and it keeps its previous chart.
    reporting([&] {
        chart_->showChart(compute, lastDay);
        chart_->show();
        chart_->raise();
        chart_->activateWindow();
    });
}

void TFormMain::openMeterChart(const MeterRef& meter)
{
    // The meter is captured by value, because the chart window keeps the function for later month
    // changes.
    openChart([this, meter](const QDate& month) { return meterChart(*sql_, meter.number, meter.type, month); });
}

void TFormMain::ActionNoBalanceExecute()
{
    if (noBalanceDialog_)
        noBalanceDialog_->exec();
}

QAction* TFormMain::action(const char* name) const
{
    return actions_->action(name);
}

void TFormMain::setPointDialogs(TFormAddPoint* add, TFormEditPoint* edit)
{
    pointsTab_->setDialogs(add, edit);
}

void TFormMain::setAboutBox(QDialog* about)
{
    about_ = about;
    // The About menu item is found by object name and follows whether a box was given.
    findChild<QAction*>(QStringLiteral("NAbout"))->setEnabled(about != nullptr);
}

// Only Error is caught; any other exception goes on to the caller.
void TFormMain::reporting(const std::function<void()>& step)
{
    try {
        step();
    } catch (const Error& e) {
        prompter_->error(applicationTitle(), e.message());
    }
}

void TFormMain::LoadRouteList()
{
    pointsTab_->LoadRouteList();
}

void TFormMain::LoadStreets()
{
    // Emptied first, so the lists stay empty if reading the streets throws.
    filter_->setStreets({});
    filter_->setStreets(routes_->streets());
}

void TFormMain::LoadHouses()
{
    // Cleared first, so a failed read leaves no houses of the previous street.
    filter_->clearHouses();
    filter_->setHouses(routes_->housesOfStreet(filter_->ComboStreet->currentText()));
}

void TFormMain::LoadBalanceList()
{
    balanceTab_->LoadBalanceList();
}

void TFormMain::ActionRefreshExecute()
{
    // Each list is loaded on its own, so that a missing table empties only its own list.
    reporting([this] { LoadRouteList(); });
    reporting([this] { LoadStreets(); });
    reporting([this] { LoadBalanceList(); });
}

void TFormMain::upgradeAccountColumn()
{
    // Old route tables get their 10-digit account column. The upgrade says nothing: a table it
    // cannot take (missing, in use elsewhere) keeps its old width until a later start.
    try {
        // An empty path means there is no route table, so there is nothing to widen.
        const QString path = sql_->tablePath(QStringLiteral("Route"));
        if (!path.isEmpty())
            dbf::widenAccountColumn(path);
    } catch (const Error&) {
    }
}

ProcessingSettings TFormMain::currentSettings() const
{
    ProcessingSettings s;
    // Each setting's name is looked up as a check box, then a radio group, then a spin box; a name
    // matching none is skipped. A check box is stored as 1 or 0.
    for (const SettingInfo& info : settingsTable()) {
        const QString name = QString::fromLatin1(info.name);
        if (auto* c = findChild<QCheckBox*>(name))
            s.set(name, c->isChecked() ? 1 : 0);
        else if (auto* r = findChild<RadioGroup*>(name))
            s.set(name, r->index());
        else if (auto* spin = findChild<QSpinBox*>(name))
            s.set(name, spin->value());
    }
    return s;
}

void TFormMain::applySettings(const ProcessingSettings& s)
{
    for (const SettingInfo& info : settingsTable()) {
        const QString name = QString::fromLatin1(info.name);
        // The same lookup as currentSettings in reverse, so only settings with a control of that
        // name change.
        if (auto* c = findChild<QCheckBox*>(name))
            c->setChecked(s.flag(name));
        else if (auto* r = findChild<RadioGroup*>(name))
            r->setIndex(s.value(name));
        else if (auto* spin = findChild<QSpinBox*>(name))
            spin->setValue(s.value(name));
    }
}

void TFormMain::saveSettings()
{
    Settings store(QString::fromLatin1(kSettingsKey));
    try {
        currentSettings().save(store);
    } catch (const Error&) {
        // The window closes whatever happens; a store that refuses values keeps the old ones.
    }
}

void TFormMain::chooseOfficeFolder()
{
    const std::optional<QString> folder = store::chooseOfficeFolder(*prompter_, applicationTitle(), QDir::currentPath());
    // Nothing happens when the user cancels or picks the folder already in use.
    if (!folder || QDir(*folder) == QDir::current())
        return;
    // The signal goes out before close, so its receiver has the folder while the window still
    // exists.
    emit officeFolderChosen(*folder);
    close();
}

void TFormMain::openHelp()
{
    const QStringList guides = guideFolders(QCoreApplication::applicationDirPath());
    const QString target = helpTarget(helpFile_, guides, QStringLiteral("kelvadi.html"));
    // An empty target means no help file was found in the help file's place or the guide folders;
    // the message lists where it looked.
    if (target.isEmpty())
        prompter_->error(applicationTitle(), helpMissingText(helpFile_, guides));
    else if (!openWithDesktop(target))
        prompter_->error(applicationTitle(), QStringLiteral("Не удалось открыть справку ") + target + QLatin1Char('.'));
}

void TFormMain::closeEvent(QCloseEvent* event)
{
    // Settings are saved on the first close only, even if closeEvent comes again.
    if (!closed_) {
        closed_ = true;
        saveSettings();
    }
    QMainWindow::closeEvent(event);
}

} // namespace tk::processing
