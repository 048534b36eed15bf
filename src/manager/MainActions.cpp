/*
 * Builds the main window's actions once, from actionTable through specs, with icons chosen by
 * iconFor, and keeps them in an ActionSet. Other code reaches them by name. applyStates enables or
 * disables actions, or window controls, by name. buildToolBar and buildMenus place the actions
 * created in the constructor into the main tool bar and the menu bar. Menu entries that are not
 * table actions are returned in MenuItems for their owners to connect.
 */
#include "manager/MainActions.h"

#include "manager/ActionTable.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QStyle>
#include <QToolBar>

namespace tk::manager {

namespace {

// The standard icon of each tool-bar action; the captions are in the hints and menus.
QIcon iconFor(const QString& name, QStyle* style)
{
    // Names are matched by prefix and the first match wins, so longer prefixes must come before
    // the shorter ones they start with. For example, "ActionExportJournal" matches "ActionExport"
    // before it can reach "ActionExp". "ActionFormatStreet" precedes "ActionFormat",
    // "ActionClearJournal" precedes "ActionClear", and "ActionReadList" precedes "ActionRead".
    struct Pick {
        const char* prefix;
        QStyle::StandardPixmap pixmap;
    };
    static const Pick picks[] = {
        {"ActionConnect", QStyle::SP_MediaPlay},
        {"ActionDisconnect", QStyle::SP_MediaStop},
        {"ActionTime", QStyle::SP_BrowserReload},
        {"ActionReadList", QStyle::SP_FileDialogDetailedView},
        {"ActionFormatStreet", QStyle::SP_TrashIcon},
        {"ActionFormat", QStyle::SP_TrashIcon},
        {"ActionClearJournal", QStyle::SP_TrashIcon},
        {"ActionClearDiary", QStyle::SP_TrashIcon},
        {"ActionClear", QStyle::SP_DialogResetButton},
        {"ActionDb", QStyle::SP_DriveNetIcon},
        {"ActionExport", QStyle::SP_FileDialogListView},
        {"ActionExp", QStyle::SP_FileIcon},
        {"ActionWrite", QStyle::SP_DialogSaveButton},
        {"ActionErase", QStyle::SP_DialogDiscardButton},
        {"ActionRead", QStyle::SP_ArrowDown},
        {"ActionWizard", QStyle::SP_FileDialogStart},
        {"ActionRouteFromBd", QStyle::SP_DirOpenIcon},
        {"ActionLoadRoute", QStyle::SP_DialogOpenButton},
        {"ActionDestroyRoute", QStyle::SP_TrashIcon},
        {"ActionAbbr", QStyle::SP_FileDialogInfoView},
        {"ActionRouteExcel", QStyle::SP_FileDialogListView},
    };
    for (const Pick& p : picks)
        if (name.startsWith(QLatin1String(p.prefix)))
            return style->standardIcon(p.pixmap);
    // Any name that matches no prefix gets the down arrow.
    return style->standardIcon(QStyle::SP_ArrowDown); // the family read actions
}

std::vector<ActionSpec> specs()
{
    std::vector<ActionSpec> out;
    // The table's order and its four fields are carried over unchanged.
    for (const ActionInfo& info : actionTable())
        out.push_back({info.name, info.caption, info.hint, info.enabledAtStart});
    return out;
}

} // namespace

// window_ is declared before set_, so it is initialised first. The actions are created here with
// the window as their parent.
MainActions::MainActions(QMainWindow* window) : QObject(window), window_(window), set_(window, specs(), iconFor)
{
}

void MainActions::applyStates(const ActionStates& states) const
{
    // An action name is looked up first. A window child with the same object name as an action is
    // therefore never reached, and a name that matches neither is only reported.
    for (const auto& [name, on] : states) {
        if (QAction* a = set_.action(name))
            a->setEnabled(on);
        else if (auto* w = window_->findChild<QWidget*>(name))
            w->setEnabled(on);
        else
            qWarning("no action or control named %s", qPrintable(name));
    }
}

void MainActions::buildToolBar(QWidget* portChoice, QWidget* gauge)
{
    QToolBar* bar = window_->addToolBar(QStringLiteral("ToolBar1"));
    // The object name is set apart from the title so that findChild can locate the bar by name.
    bar->setObjectName(QStringLiteral("ToolBar1"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    bar->addWidget(portChoice);
    bar->addSeparator();
    bar->addAction(action("ActionConnect"));
    bar->addAction(action("ActionDisconnect"));
    bar->addSeparator();
    bar->addAction(action("ActionTime"));
    bar->addAction(action("ActionReadList"));
    bar->addSeparator();
    bar->addWidget(gauge);
}

MainActions::MenuItems MainActions::buildMenus()
{
    auto add = [this](QMenu* m, std::initializer_list<const char*> names) { set_.add(m, names); };
    // item is called without an object, which requires ActionSet::item to be static. It is taken
    // as a plain function pointer only to shorten the calls below.
    auto item = &ActionSet::item;
    MenuItems items;

    QMenu* reader = set_.menu(QStringLiteral("&Ридер"), "MenuReader");
    // Only the empty port submenu is created here; whoever receives MenuItems fills it.
    items.port = reader->addMenu(QStringLiteral("Порт"));
    items.port->setObjectName(QStringLiteral("NPort"));
    add(reader, {"ActionConnect", "ActionDisconnect", nullptr, "ActionTime", "ActionReadList", nullptr});
    items.status = item(reader, QStringLiteral("Расши&фровка статуса"), "NStatus");
    reader->addSeparator();
    items.workDir = item(reader, QStringLiteral("Рабочая &папка..."), "NWorkDir");
    reader->addSeparator();
    items.exit = item(reader, QStringLiteral("В&ыход"), "NExit");

    // These two arrays are indexed together with kFamilyActions by f. Their six entries must
    // follow kFamilyActions in order and must be at least as many as it has.
    static const char16_t* const familyMenus[] = {u"ТЕЛВ-&1", u"ТЕЛВ-&2", u"ВАК&Л-4", u"ВА&КЛ-ДР", u"ВАКЛ-&ПДР", u"ЖК&В"};
    static const char* const familyMenuNames[] = {"MenuTelv1", "MenuTelv2", "MenuVakl4", "MenuVaklDr", "MenuVaklPdr", "MenuZkv"};
    for (size_t f = 0; f < kFamilyActions.size(); ++f) {
        const FamilyActionNames& a = kFamilyActions[f];
        QMenu* m = set_.menu(QString::fromUtf16(familyMenus[f]), familyMenuNames[f]);
        add(m, {a.read, a.format, nullptr, a.clear});
        // A family may lack some of these actions; a null name just leaves that entry out of its
        // menu.
        for (const char* n : {a.db, a.text, a.excel, a.write, a.erase})
            if (n)
                m->addAction(action(n));
    }

    QMenu* routes = set_.menu(QStringLiteral("Мар&шруты"), "MenuRoutes");
    add(routes, {"ActionWizard", nullptr, "ActionRouteFromBd", "ActionLoadRoute", "ActionWriteRoute", "ActionReadRoute",
                 "ActionDestroyRoute", nullptr, "ActionFormatStreet", nullptr, "ActionAbbr", "ActionRouteExcel"});
    QMenu* journal = set_.menu(QStringLiteral("&Журнал"), "MenuJournal");
    add(journal, {"ActionReadJournal", "ActionExportJournal", "ActionClearJournal"});
    QMenu* diary = set_.menu(QStringLiteral("&Дневник"), "MenuDiary");
    add(diary, {"ActionReadDiary", "ActionExportDiary", "ActionClearDiary"});
    QMenu* settings = set_.menu(QStringLiteral("&Установки"), "MenuSettings");
    add(settings, {"ActionReadTarif", "ActionWriteTarif"});

    QMenu* help = set_.menu(QStringLiteral("&?"), "MenuHelp");
    items.help = item(help, QStringLiteral("&Справка"), "NHelp");
    help->addSeparator();
    items.about = item(help, QStringLiteral("&О программе"), "NAbout");
    return items;
}

} // namespace tk::manager
