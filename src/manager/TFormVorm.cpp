/*
 * Builds and runs the program's main window. The constructor creates the reader engine with its
 * serial channel, timers and clock, the reading store and views, the route objects, the menus and
 * toolbar, and the tabs, in an order where each object exists before anything that takes it. It
 * then routes engine and reader-data signals to the header, tabs, status text and action enabling,
 * restores the saved settings and opens the stored families' tables. Closing runs one sequence
 * that saves the settings, drops the link, writes any exchange log and clears the route task; the
 * destructor detaches the data observers before the views go.
 */
#include "manager/TFormVorm.h"

#include "common/DesktopOpen.h"
#include "common/Error.h"
#include "common/FontScale.h"
#include "common/GridView.h"
#include "common/HelpFile.h"
#include "common/PrompterDialog.h"
#include "common/Settings.h"
#include "common/ToExcel.h"
#include "manager/ActionRules.h"
#include "manager/ExportActions.h"
#include "manager/FamilyTab.h"
#include "manager/Gauge.h"
#include "manager/HeaderView.h"
#include "manager/ListTabs.h"
#include "manager/MainActions.h"
#include "manager/PanelStatusBar.h"
#include "manager/PortChooser.h"
#include "manager/RouteActions.h"
#include "manager/RoutesTab.h"
#include "manager/SettingsPage.h"
#include "manager/StatusLink.h"
#include "manager/StoreActions.h"
#include "manager/TFormDelDate.h"
#include "manager/WaitCursor.h"
#include "reader/ReaderOperations.h"
#include "reader/SerialChannel.h"
#include "routes/RouteSources.h"
#include "routes/RouteState.h"
#include "routes/RouteTransfer.h"
#include "store/reading/ReadingStore.h"
#include "store/reading/ReadingTables.h"
#include "store/reading/ReadingViews.h"
#include "store/office/OfficeFolder.h"

#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QScreen>
#include <QTabWidget>
#include <QTextStream>
#include <QTimer>
#include <QVBoxLayout>

namespace tk::manager {

// Gives the tab an operation brings to the front when it starts; a family read goes to that
// family's own tab.
int tabShownAtStart(reader::Operation operation, Family family)
{
    using reader::Operation;
    switch (operation) {
    case Operation::ReadFamily: return familyInfo(family).tab;
    case Operation::WriteSettings: return TabSettings;
    case Operation::ReadJournal: return TabJournal;
    case Operation::ReadDiary: return TabDiary;
    case Operation::ReadList: return TabDatabases;
    case Operation::ClearStreets: return TabRoutes;
    // -1 tells the caller to leave the current tab as it is.
    default: return -1;
    }
}

TFormVorm::TFormVorm(Prompter* prompter, StartupOptions options, QWidget* parent) : QMainWindow(parent)
{
    setObjectName(QStringLiteral("FormVorm"));
    setWindowTitle(applicationTitle());
    setMinimumSize(kMinimumWidth, kMinimumHeight);
    commandLine_ = parseCommandLine(options.arguments);

    // Without a prompter from the caller the window makes and owns a dialog prompter; the same is
    // done for the add-ons below.
    if (!prompter) {
        ownPrompter_ = std::make_unique<PrompterDialog>(this);
        prompter = ownPrompter_.get();
    }
    prompter_ = prompter;
    if (!options.addOns) {
        ownAddOns_ = addons::loadAddOns();
        options.addOns = &ownAddOns_;
    }
    addOns_ = options.addOns;
    channel_ = std::make_unique<reader::SerialChannel>();
    timers_ = std::make_unique<reader::QtTimerSource>();
    clock_ = std::make_unique<reader::SystemClock>();
    readerData_ = std::make_unique<reader::ReaderData>();
    engine_ = std::make_unique<reader::Engine>(*readerData_, *channel_, *timers_, *clock_, *prompter_);
    // The operations object has the engine as its QObject parent, so it is deleted when engine_ is
    // reset.
    operations_ = new reader::ReaderOperations(*engine_, *readerData_, engine_.get());
    // Engine timers fire through this handler, which hands each timer id back to the engine.
    timers_->setHandler([e = engine_.get()](reader::TimerId id) { e->onTimer(id); });

    // The help file is looked for where the program was started, not where it is installed.
    helpFile_ = QDir::toNativeSeparators(QDir::currentPath() + QStringLiteral("/Vormer_2005.chm"));
    // The tables are the working directory's, as the program finds it when it starts.
    store_ = std::make_unique<store::ReadingStore>(QDir::currentPath());
    views_ = std::make_unique<store::ReadingViews>(QDir::currentPath());
    routeState_ = std::make_unique<routes::RouteState>();
    // The route sources query through the store's SQL connection, so the store has to be made
    // first.
    routeSources_ = std::make_unique<routes::RouteSources>(store_->sql(), addOns_->vormadd.get(), abbreviations_, *prompter_);
    routeTransfer_ = new routes::RouteTransfer(*engine_, *routeState_, *routeSources_, abbreviations_);

    actions_ = new MainActions(this);
    const MainActions::MenuItems menus = actions_->buildMenus();
    ports_ = new PortChooser(*channel_, menus.port, this);
    Gauge1 = new Gauge(this);
    // The port combo box and the gauge go into the toolbar, so both exist before it is built.
    actions_->buildToolBar(ports_->comboBox(), Gauge1);
    // The status link is made before buildTabs, since every family tab is given it.
    statusLink_ = new StatusLink(menus.status, this);
    connect(menus.exit, &QAction::triggered, this, &QWidget::close);
    connect(menus.help, &QAction::triggered, this, &TFormVorm::openHelp);
    connect(menus.workDir, &QAction::triggered, this, &TFormVorm::chooseOfficeFolder);
    aboutItem_ = menus.about;
    aboutItem_->setEnabled(false); // until the about box is made
    connect(aboutItem_, &QAction::triggered, this, [this] {
        if (about_)
            about_->exec();
    });
    connect(action(QStringLiteral("ActionConnect")), &QAction::triggered, this, &TFormVorm::ActionConnectExecute);
    connect(action(QStringLiteral("ActionDisconnect")), &QAction::triggered, this, &TFormVorm::ActionDisconnectExecute);

    // The family tabs fill familyTabs_, which the store actions below take, and the status bar
    // comes after the tabs.
    buildTabs();
    StatusBar1 = new PanelStatusBar(QStringLiteral("StatusBar1"), {250, 50}, this);
    setStatusBar(StatusBar1);
    // Which office's tables the window works on, always in sight.
    auto* folder = new QLabel(QDir::toNativeSeparators(QDir::currentPath()), StatusBar1);
    folder->setObjectName(QStringLiteral("LabelWorkDir"));
    folder->setAccessibleName(QStringLiteral("Рабочая папка"));
    folder->setToolTip(folder->text());
    // A long path gives way on the left, keeping the folder's own name in sight.
    folder->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // A path wider than 320 pixels gets no wider minimum than that.
    folder->setMinimumWidth(std::min(folder->sizeHint().width(), 320));
    StatusBar1->addPermanentWidget(folder);
    // Must exist before connectEngine, which connects the engine's status text to it.
    operationText_ = new OperationText(StatusBar1);
    storeActions_ = new StoreActions(*readerData_, *store_, familyTabs_, *actions_, *prompter_, *Gauge1,
                                     [this](Family f) { PageControl1->setCurrentIndex(familyInfo(f).tab); }, this);
    // The second callback runs after a route change; only without a live link does it re-enable
    // the exchange actions itself.
    routeActions_ = new RouteActions(*routeState_, *routeSources_, *routeTransfer_, *actions_, *prompter_,
                                     [this] { PageControl1->setCurrentIndex(TabRoutes); },
                                     [this] {
                                         // With the link up the poll re-applies the exchange
                                         // enabling every cycle; without it, it is done here.
                                         if (!engine_->linkUp())
                                             EnableExchangeActions();
                                     },
                                     this);
    exportActions_ = new ExportActions(*readerData_, *addOns_, *actions_, *prompter_, *Gauge1, this);
    // Connected only now, when the settings page, route tab and operation text it connects to all
    // exist.
    connectEngine();

    // Settings come after the tabs, whose grid heights and settings page they set, and before the
    // port list is built from the saved port.
    loadSettings();
    ports_->build(settings_.port, settings_.portName, commandLine_.port);
    checkClock(options);
    // Old tables get their 10-digit account column before anything opens them. The upgrade says
    // nothing: a table it could not take keeps its old width until a later start.
    store::widenAccountColumns(QDir::currentPath());
    // Only the families the store keeps have a table to open.
    for (Family f : store::storedFamilies())
        familyTabs_[size_t(f)]->openTable();
    PageControl1->setCurrentIndex(familyInfo(Family::Telv1).tab);
    // In debug mode each exchange is kept in memory and written to protocol.txt when the window
    // closes.
    if (commandLine_.debug) {
        exchangeLog_ = std::make_unique<QStringList>();
        engine_->setExchangeLog(exchangeLog_.get());
    }
    header_->colour();

    // The engine starts ticking only once every signal it sends is connected.
    engine_->startTicking();
    if (commandLine_.connect)
        QTimer::singleShot(0, this, [this] {
            QAction* connect = action(QStringLiteral("ActionConnect"));
            if (connect->isEnabled())
                connect->trigger();
        });
}

TFormVorm::~TFormVorm()
{
    // The views and their models go before the grids and lists they show.
    for (const FamilyInfo& info : kFamilies)
        readerData_->familyGrid(info.family).setObserver({});
    readerData_->journalGrid().setObserver({});
    readerData_->diaryGrid().setObserver({});
    readerData_->streets().setObserver({});
    delete takeCentralWidget();
    // The channel is detached before the engine it feeds is destroyed.
    channel_->detach();
    engine_.reset();
}

QAction* TFormVorm::action(const QString& name) const
{
    return actions_->action(name);
}

void TFormVorm::buildTabs()
{
    auto* central = new QWidget(this);
    central->setObjectName(QStringLiteral("PanelMain"));
    auto* v = new QVBoxLayout(central);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    header_ = new HeaderView(central);
    v->addWidget(header_);
    PageControl1 = new QTabWidget(central);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    PageControl1->setTabPosition(QTabWidget::South);
    PageControl1->setUsesScrollButtons(true);
    // Family tabs are added in kFamilies order and each must land at its FamilyInfo::tab index,
    // which the assert checks.
    for (const FamilyInfo& info : kFamilies) {
        auto* tab = new FamilyTab(info.family, readerData_->familyGrid(info.family), *views_, *actions_, *statusLink_);
        familyTabs_[size_t(info.family)] = tab;
        const int index = PageControl1->addTab(tab, familyName(info.family));
        Q_ASSERT(index == info.tab);
    }
    routesTab_ = new RoutesTab(*routeState_, readerData_->streets(), *actions_);
    journalTab_ = new JournalTab(false, readerData_->journalGrid(), *actions_);
    diaryTab_ = new JournalTab(true, readerData_->diaryGrid(), *actions_);
    settingsPage_ = new SettingsPage(*actions_);
    // The order here fixes the indices of the remaining tabs; only the settings page's position is
    // asserted.
    const std::pair<QWidget*, const char16_t*> others[] = {
        {routesTab_, u"Маршруты"}, {journalTab_, u"Журнал"},   {diaryTab_, u"Дневник"},
        {new DatabasesTab(readerData_->databaseList()), u"Базы"}, {settingsPage_, u"Установки"},
    };
    for (const auto& [page, title] : others)
        PageControl1->addTab(page, QString::fromUtf16(title));
    Q_ASSERT(PageControl1->indexOf(settingsPage_) == TabSettings);
    v->addWidget(PageControl1, 1);
    setCentralWidget(central);
}

void TFormVorm::connectEngine()
{
    reader::Engine* e = engine_.get();
    connect(e, &reader::Engine::statusTextChanged, operationText_, &OperationText::show);
    connect(readerData_.get(), &reader::ReaderData::headerChanged, this, &TFormVorm::showHeader);
    connect(e, &reader::Engine::gaugeChanged, Gauge1, &Gauge::showProgress);
    connect(e, &reader::Engine::readerActionsChanged, this, &TFormVorm::applyReaderActions);
    connect(e, &reader::Engine::exchangeActionsDisabled, this, &TFormVorm::DisableExchangeActions);
    connect(e, &reader::Engine::exchangeActionsEnabled, this, &TFormVorm::EnableExchangeActions);
    connect(e, &reader::Engine::linkChanged, this, &TFormVorm::setLinkControls);
    connect(e, &reader::Engine::tick, this, &TFormVorm::showTick);
    connect(e, &reader::Engine::operationStarted, this, [this](reader::Operation operation, Family family) {
        // Operations with no tab of their own leave the current tab alone.
        const int tab = tabShownAtStart(operation, family);
        if (tab >= 0)
            PageControl1->setCurrentIndex(tab);
    });
    connect(readerData_.get(), &reader::ReaderData::settingsReadDone, this,
            [this] { PageControl1->setCurrentIndex(TabSettings); });

    // The settings page edits the reader settings of the model; a settings read replaces them
    // and the page shows the result, and a value the page cannot show (a tariff outside its
    // list) is sent back as the page shows it.
    connect(settingsPage_, &SettingsPage::edited, this, [this] { readerData_->settings() = settingsPage_->values(); });
    // After the page shows new settings they are read back, so the model holds what the page can
    // show.
    connect(readerData_.get(), &reader::ReaderData::settingsChanged, this, [this] {
        settingsPage_->setValues(readerData_->settings());
        readerData_->settings() = settingsPage_->values();
    });
    connect(routeTransfer_, &routes::RouteTransfer::started, this, [this] {
        PageControl1->setCurrentIndex(TabRoutes);
        routesTab_->lockRouteNumber();
    });
    connect(routesTab_, &RoutesTab::routeNumberChanged, this,
            [this] { applyReaderActions(action(QStringLiteral("ActionTime"))->isEnabled()); });

    // The reader's own operations: each sets its first step after its confirmation.
    using reader::ReaderOperations;
    reader::ReaderOperations* ops = operations_;
    const std::pair<const char*, void (ReaderOperations::*)()> operations[] = {
        {"ActionTime", &ReaderOperations::startClockSync},
        {"ActionReadTarif", &ReaderOperations::startReadSettings},
        {"ActionWriteTarif", &ReaderOperations::startWriteSettings},
        {"ActionReadJournal", &ReaderOperations::startReadJournal},
        {"ActionClearJournal", &ReaderOperations::startClearJournal},
        {"ActionReadDiary", &ReaderOperations::startReadDiary},
        {"ActionClearDiary", &ReaderOperations::startClearDiary},
        {"ActionReadList", &ReaderOperations::startReadList},
        {"ActionFormatStreet", &ReaderOperations::startClearStreets},
    };
    for (const auto& [name, start] : operations)
        connect(actions_->action(name), &QAction::triggered, ops, start);
    // The family reads and clears, one action of each per family.
    for (const FamilyInfo& f : kFamilies) {
        const Family family = f.family;
        const FamilyActionNames& names = kFamilyActions[size_t(family)];
        // The family is captured by value, one lambda per action.
        connect(actions_->action(names.read), &QAction::triggered, ops, [ops, family] { ops->startReadFamily(family); });
        connect(actions_->action(names.format), &QAction::triggered, ops, [ops, family] { ops->startClearFamily(family); });
    }
}

// ---- what the engine shows ----

void TFormVorm::showHeader()
{
    const reader::HeaderPanel& hp = readerData_->header();
    header_->showHeader(hp);
    journalTab_->showReaderCount(hp.journalCount);
    diaryTab_->showReaderCount(hp.diaryCount);
    for (FamilyTab* tab : familyTabs_)
        tab->showReadCount(hp.gridCounts[size_t(tab->family())]);
}

void TFormVorm::showTick(const QDateTime& now)
{
    header_->showPcClock(now);
    routesTab_->showRouteCount();
}

void TFormVorm::setLinkControls(bool up)
{
    // Connect and disconnect are enabled opposite to each other by the link state.
    action(QStringLiteral("ActionConnect"))->setEnabled(!up);
    action(QStringLiteral("ActionDisconnect"))->setEnabled(up);
    ports_->setLinkUp(up);
}

void TFormVorm::applyReaderActions(bool on)
{
    actions_->applyStates(readerActionStates(on, engine_->firmwareWord(), routesTab_->routeRowCount()));
}

void TFormVorm::DisableExchangeActions()
{
    actions_->applyStates(exchangeActionsOff());
    // Clearing the cached answer makes the next enabling look it up again.
    spreadsheetAvailable_.reset(); // looked at again when the exchange ends
}

void TFormVorm::EnableExchangeActions()
{
    ExchangeView view;
    // The enabling depends on how many rows each grid has, so the counts are gathered fresh on
    // every call.
    for (const FamilyInfo& info : kFamilies)
        view.familyGridRows[size_t(info.family)] = readerData_->familyGrid(info.family).rowCount();
    view.journalRows = readerData_->journalGrid().rowCount();
    view.diaryRows = readerData_->diaryGrid().rowCount();
    view.routeNamed = routesTab_->routeNamed();
    view.routeEntries = routesTab_->routeRowCount();
    // The poll re-applies the enabling every cycle; whether a spreadsheet can be made (settings,
    // the folder on disk) is looked up once per exchange, not per cycle.
    if (!spreadsheetAvailable_)
        spreadsheetAvailable_ = ExcelAvailable();
    view.spreadsheetAvailable = *spreadsheetAvailable_;
    actions_->applyStates(exchangeActionsOn(view));
}

void TFormVorm::SetWaitCursor(bool busy, QWidget* control)
{
    setWaitCursor(busy, control);
}

void TFormVorm::ActionConnectExecute()
{
    // The channel is attached before the link comes up; on an Error it is detached again and the
    // message shown, leaving the window as before the attempt.
    channel_->attach(engine_.get());
    try {
        engine_->connectLink();
    } catch (const Error& e) {
        channel_->detach();
        prompter_->error(applicationTitle(), e.message());
    }
}

void TFormVorm::ActionDisconnectExecute()
{
    // The channel is detached first, so the disconnect does not reach the engine through it.
    channel_->detach();
    engine_->disconnectLink();
}

void TFormVorm::setStatusWindow(reader::TFormStatus* window)
{
    statusLink_->setWindow(window);
}

void TFormVorm::setDeleteDateDialog(TFormDelDate* dialog)
{
    storeActions_->setDeleteDateDialog(dialog);
}

void TFormVorm::setRouteDialogs(routes::TFormRouteList* routeList, routes::TFormAlternative* alternative,
                                routes::TFormAbbr* abbr)
{
    routeActions_->setDialogs(routeList, alternative, abbr);
}

void TFormVorm::setFolderChooser(TFormSelDir* dialog)
{
    exportActions_->setFolderChooser(dialog);
}

void TFormVorm::setAboutBox(TAboutBox* box)
{
    about_ = box;
    aboutItem_->setEnabled(box != nullptr);
    if (box)
        connect(box, &QObject::destroyed, aboutItem_, [item = aboutItem_] { item->setEnabled(false); });
}

void TFormVorm::ShowTableRowStatus(Family family, const QString& statusText)
{
    statusLink_->showStatus(family, statusText);
}

// ---- start-up and close ----

void TFormVorm::loadSettings()
{
    Settings store(QString::fromLatin1(kSettingsKey));
    settings_.load(store); // an unopenable key leaves the defaults
    const QScreen* screen = QGuiApplication::primaryScreen();
    // Without a primary screen a 1024×768 area is assumed for placing the window.
    const QRect available = screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768);
    const QRect r = restoredGeometry(settings_, available,
                                     firstStartSize(QSize(kDefaultWidth, kDefaultHeight), digitWidthOf(this), available.size()));
    resize(r.size());
    move(r.topLeft());
    if (settings_.maximized)
        setWindowState(windowState() | Qt::WindowMaximized);
    for (FamilyTab* tab : familyTabs_) {
        const size_t f = size_t(tab->family());
        // A family with no saved height keeps the height its tab already has.
        tab->setGridHeight(f < settings_.gridHeights.size() ? settings_.gridHeights[f] : tab->gridHeight(), height());
    }
    settingsPage_->setValues(settings_.readerSettings());
    // Read back from the page as in the settings-changed handler, so the reader data holds what
    // the page shows.
    readerData_->settings() = settingsPage_->values();
}

void TFormVorm::saveSettings()
{
    // A copy is saved, leaving settings_ as loaded.
    ManagerSettings s = settings_;
    s.maximized = isMaximized();
    // A maximized window keeps the last normal size and place, so it is restored to them when
    // unmaximized.
    if (!s.maximized) {
        s.width = width();
        s.height = height();
        s.left = x();
        s.top = y();
    }
    for (size_t f = 0; f < s.gridHeights.size(); ++f)
        s.gridHeights[f] = familyTabs_[f]->gridHeight();
    s.port = ports_->portNumber();
    s.portName = ports_->deviceName();
    s.setReaderSettings(settingsPage_->values());
    Settings store(QString::fromLatin1(kSettingsKey));
    // An Error from the store is swallowed so that closing goes on.
    try {
        s.save(store);
    } catch (const Error&) {
        // The window closes whatever happens; a store that refuses values keeps the old ones.
    }
}

void TFormVorm::checkClock(const StartupOptions& options)
{
    // Both times can come in through the options; otherwise the system clock and the program
    // file's modification time are used.
    const QDateTime now = options.now.isValid() ? options.now : QDateTime::currentDateTime();
    const QDateTime built = options.programFileTime.isValid()
        ? options.programFileTime
        : QFileInfo(QCoreApplication::applicationFilePath()).lastModified();
    // A clock earlier than the program file's time gets a warning, but start-up continues.
    if (built.isValid() && now < built)
        prompter_->message(QStringLiteral("TK4718EH"), QStringLiteral("Некорректное системное время."), Prompter::Icon::Error,
                           Prompter::Buttons::Ok);
}

void TFormVorm::closeEvent(QCloseEvent* event)
{
    // closed_ makes the close sequence run once, whatever number of close events arrive.
    if (!closed_) {
        closed_ = true;
        runCloseSequence();
    }
    QMainWindow::closeEvent(event);
}

void TFormVorm::runCloseSequence()
{
    // Views are closed before anything else, and the channel is detached before the link is taken
    // down and the port closed.
    views_->closeAll();
    saveSettings();
    channel_->detach();
    if (engine_->linkUp())
        engine_->disconnectLink();
    channel_->close();
    writeExchangeLog();
    routeState_->clearTask();
}

void TFormVorm::writeExchangeLog()
{
    if (!exchangeLog_)
        return;
    QFile f(QDir::current().filePath(QStringLiteral("protocol.txt")));
    // If the file cannot be opened nothing is written, and the log is still dropped below.
    if (f.open(QIODevice::WriteOnly | QIODevice::Truncate | QIODevice::Text)) {
        QTextStream out(&f);
        for (const QString& line : *exchangeLog_)
            out << line << '\n';
    }
    // The engine stops logging before the list it writes to is freed.
    engine_->setExchangeLog(nullptr);
    exchangeLog_.reset();
}

void TFormVorm::chooseOfficeFolder()
{
    const std::optional<QString> folder = store::chooseOfficeFolder(*prompter_, applicationTitle(), QDir::currentPath());
    // No folder chosen, or the folder already in use, leaves the window open.
    if (!folder || QDir(*folder) == QDir::current())
        return;
    // The chosen folder is announced before the window closes.
    emit officeFolderChosen(*folder);
    close();
}

void TFormVorm::openHelp()
{
    const QStringList guides = guideFolders(QCoreApplication::applicationDirPath());
    const QString target = helpTarget(helpFile_, guides, QStringLiteral("index.html"));
    // An empty target means no help was found, and the prompt lists where it was looked for.
    if (target.isEmpty())
        prompter_->error(QStringLiteral("Справка"), helpMissingText(helpFile_, guides));
    else if (!openWithDesktop(target))
        prompter_->error(QStringLiteral("Справка"),
                         QStringLiteral("Не удалось открыть файл справки ") + target + QStringLiteral("."));
}

} // namespace tk::manager
