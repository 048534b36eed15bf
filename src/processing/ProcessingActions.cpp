/*
 * Keeps the table of the window's actions (name, caption with accelerator, hint, enabled at start)
 * and turns it into the ActionSet that holds them. The constructor converts each entry through
 * specs and gives iconFor to the set to choose icons by name. Chart actions get three bars drawn
 * in the palette's text colour; a fixed list gives the others standard style icons. buildMenus
 * places the named actions into the menu bar in a fixed order and creates the few items that are
 * not table actions, handing them back to the caller.
 */
#include "processing/ProcessingActions.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QStyle>
#include <QToolBar>

namespace tk::processing {

const std::vector<ActionInfo>& actionTable()
{
    // Entries marked false start disabled; the tabs enable them when a selection allows, as
    // PointsTab does for its route and point actions.
    static const std::vector<ActionInfo> table = {
        {"ActionAdd", u"&Добавить", u"Добавить точку учёта", true},
        {"ActionEdit", u"&Изменить", u"Изменить точку учёта", false},
        {"ActionDelete", u"&Удалить", u"Удалить точки учёта", false},
        {"ActionRename", u"&Переименовать маршрут", u"Переименовать маршрут", false},
        {"ActionRouteExcel", u"&Экспорт в Excel", u"Экспорт в Excel", false},
        {"ActionRefresh", u"&Обновить", u"Обновить", true},
        {"ActionCount", u"&Запрос", u"Запрос", true},
        {"ActionCountExcel", u"&Экспорт в Excel", u"Экспорт в Excel", false},
        {"ActionCalc", u"&Запрос", u"Запрос", true},
        {"ActionCalcExcel", u"&Экспорт в Excel", u"Экспорт в Excel", false},
        {"ActionBalance", u"&Счётчики баланса", u"Счётчики баланса", true},
        {"ActionCountBalance", u"&Расчёт баланса", u"Расчёт баланса", false},
        {"ActionBalanceExcel", u"&Экспорт в Excel", u"Экспорт в Excel", false},
        {"ActionNoBalance", u"&Вне баланса", u"Вне баланса", true},
        {"ActionCountYear", u"&Запрос", u"Запрос", true},
        {"ActionYearExcel", u"&Экспорт в Excel", u"Экспорт в Excel", false},
        {"ActionCheck", u"&Запрос", u"Запрос", true},
        {"ActionCheckExcel", u"&Экспорт в Excel", u"Экспорт в Excel", false},
        // The charts of the selected meter, group or route.
        {"ActionCountChart", u"&График", u"График потребления счётчика", false},
        {"ActionCalcChart", u"&График", u"График потребления счётчика", false},
        {"ActionYearChart", u"&График", u"График потребления счётчика", false},
        {"ActionCheckChart", u"&График", u"График потребления счётчика", false},
        {"ActionBalanceChart", u"&График", u"График баланса группы", false},
        {"ActionRouteChart", u"&График маршрута", u"График потребления маршрута", false},
    };
    // The static vector is built on the first call, and the same one is returned every time after.
    return table;
}

namespace {

// Three bars in the text colour: the style has no picture of a chart.
QIcon chartIcon(QStyle* style)
{
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter p(&pixmap);
        const QColor ink = style->standardPalette().color(QPalette::WindowText);
        const int w = size / 5;
        // Bar width and heights scale with the size. At 16 the width is 3 and the heights are 8,
        // 12 and 4, since integer division drops 12.8 and 4.8 to 12 and 4.
        const int heights[] = {size * 5 / 10, size * 8 / 10, size * 3 / 10};
        for (int i = 0; i < 3; ++i)
            p.fillRect(QRect(w / 2 + i * (w + w / 2 + 1), size - 1 - heights[i], w, heights[i]), ink);
        // A one-pixel base line runs along the bottom row of the pixmap.
        p.fillRect(QRect(0, size - 1, size, 1), ink);
        // Three sizes give the icon a drawn pixmap for each common tool bar and menu size.
        icon.addPixmap(pixmap);
    }
    return icon;
}

QIcon iconFor(const QString& name, QStyle* style)
{
    // Every name ending in Chart gets the drawn bars, so a new chart action needs no entry in
    // picks.
    if (name.endsWith(QLatin1String("Chart")))
        return chartIcon(style);
    struct Pick {
        const char* name;
        QStyle::StandardPixmap pixmap;
    };
    static const Pick picks[] = {
        {"ActionAdd", QStyle::SP_FileDialogNewFolder},   {"ActionEdit", QStyle::SP_FileDialogDetailedView},
        {"ActionDelete", QStyle::SP_TrashIcon},          {"ActionRename", QStyle::SP_FileLinkIcon},
        {"ActionRouteExcel", QStyle::SP_FileDialogListView}, {"ActionRefresh", QStyle::SP_BrowserReload},
        {"ActionBalance", QStyle::SP_FileDialogContentsView}, {"ActionCountBalance", QStyle::SP_MediaPlay},
        {"ActionBalanceExcel", QStyle::SP_FileDialogListView},
    };
    for (const Pick& p : picks)
        if (name == QLatin1String(p.name))
            return style->standardIcon(p.pixmap);
    // Names not in picks, such as ActionCount, get an empty icon.
    return {};
}

std::vector<ActionSpec> specs()
{
    std::vector<ActionSpec> out;
    for (const ActionInfo& info : actionTable())
        out.push_back({QString::fromLatin1(info.name), QString::fromUtf16(info.caption), QString::fromUtf16(info.hint), info.enabledAtStart});
    return out;
}

} // namespace

// With the window as QObject parent, this object is destroyed together with the window.
ProcessingActions::ProcessingActions(QMainWindow* window) : QObject(window), set_(window, specs(), iconFor)
{
}

ProcessingActions::MenuItems ProcessingActions::buildMenus()
{
    MenuItems items;
    QMenu* points = set_.menu(QStringLiteral("&Точки учёта"), "MenuPoints");
    set_.add(points, {"ActionRename", nullptr, "ActionAdd", "ActionEdit", "ActionDelete", nullptr, "ActionRouteExcel", nullptr});
    // "П" is taken by the rename item of this menu.
    items.workDir = ActionSet::item(points, QStringLiteral("&Рабочая папка..."), "NWorkDir");
    points->addSeparator();
    items.exit = ActionSet::item(points, QStringLiteral("В&ыход"), "NExit");
    set_.add(set_.menu(QStringLiteral("&Показания"), "MenuCount"), {"ActionCount", nullptr, "ActionCountExcel"});
    set_.add(set_.menu(QStringLiteral("&Расчёт"), "MenuCalc"), {"ActionCalc", nullptr, "ActionCalcExcel"});
    set_.add(set_.menu(QStringLiteral("&Баланс"), "MenuBalance"),
             {"ActionBalance", "ActionCountBalance", nullptr, "ActionBalanceExcel", nullptr, "ActionNoBalance"});
    set_.add(set_.menu(QStringLiteral("&Годовой отчет"), "MenuYear"), {"ActionCountYear", nullptr, "ActionYearExcel"});
    // "П" and "Р" are taken by the menus of the readings and of the calculation.
    set_.add(set_.menu(QStringLiteral("Пр&оверка показаний"), "MenuCheck"), {"ActionCheck", nullptr, "ActionCheckExcel"});
    set_.add(set_.menu(QStringLiteral("&Вид"), "MenuView"), {"ActionRefresh"});
    QMenu* help = set_.menu(QStringLiteral("&?"), "MenuHelp");
    items.help = ActionSet::item(help, QStringLiteral("&Справка"), "NHelp");
    help->addSeparator();
    items.about = ActionSet::item(help, QStringLiteral("&О программе"), "NAbout");
    // Only the four items outside the table are returned; the table actions are reached by name
    // through action().
    return items;
}

} // namespace tk::processing
