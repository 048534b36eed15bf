/*
 * Shows the routes with their meter counts per type above the points of the selected route, and
 * runs the add, edit, delete, rename and Excel export actions against a RouteTable. LoadRouteList
 * fills the upper list and the status panels. Selecting one route loads its points through
 * LoadRoutePoints, and selecting points turns on edit and delete. The five handlers connected here
 * each run inside guarded, so an Error thrown in one of them ends as a message box. The add and
 * edit actions do nothing until setDialogs has given their dialogs. After a change, the route list
 * is rebuilt and the route that was selected is selected again.
 */
#include "processing/PointsTab.h"

#include "common/Error.h"
#include "common/Prompter.h"
#include "common/ToExcel.h"
#include "processing/Controls.h"
#include "processing/MeterTypes.h"
#include "processing/PointFields.h"
#include "processing/PointText.h"
#include "processing/ProcessingActions.h"
#include "processing/ProcessingSettings.h"
#include "processing/RouteList.h"
#include "processing/RouteTable.h"
#include "processing/TFormAddPoint.h"
#include "processing/TFormEditPoint.h"
#include "processing/TextQuestion.h"

#include <QAction>
#include <QComboBox>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace tk::processing {

namespace {

// The type code travels with each point row in its first cell, not as a column of its own.
constexpr int kTypeRole = Qt::UserRole + 1;

// The column order of ListRoute as the constructor builds it. ActionEditExecute reads and writes
// cells by these indexes, so a change to the header order must be made here too.
enum PointColumn { ColAccount, ColStreet, ColHouse, ColSubscriber, ColNumber, ColType };

// Title shared by the delete confirmation and by the message for each point that fails to be
// removed.
const QString kDeleteTitle = QStringLiteral("Удаление точек учёта");

} // namespace

PointsTab::PointsTab(RouteTable& table, Prompter& prompter, TextQuestion& question, const ProcessingActions& actions,
                     QWidget* parent)
    : QWidget(parent), table_(table), prompter_(prompter), question_(question), actions_(actions)
{
    setObjectName(QStringLiteral("TabPoints"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(actions.verticalToolBar(QStringLiteral("ToolBarPoints"),
                                         {"ActionRename", "ActionAdd", "ActionEdit", "ActionDelete", "ActionRouteExcel",
                                          "ActionRouteChart"}));

    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("SplitterPoints"));
    split->setChildrenCollapsible(false);
    // Stretch 1 gives the splitter all the width the tool bar does not take.
    h->addWidget(split, 1);

    auto* top = new QWidget(split);
    auto* tv = new QVBoxLayout(top);
    tv->setContentsMargins(0, 0, 0, 0);
    tv->setSpacing(0);
    std::vector<std::pair<QString, int>> routeColumns = {{QStringLiteral("Маршрут"), 150}, {QStringLiteral("Счетчиков"), 80}};
    // After the route name and the point count, each meter type gets a 70-pixel count column, in
    // type order.
    for (int c = 0; c < kTypeCount; ++c)
        routeColumns.push_back({typeName(c), 70});
    ListEnum = reportList("ListEnum", QStringLiteral("Маршруты"), routeColumns, false, true, top);
    // The same 62 pixels start the splitter's first size, so the route list opens at its minimum
    // height.
    ListEnum->setMinimumHeight(62);
    routes_ = listModel(ListEnum);
    tv->addWidget(ListEnum, 1);
    // LoadRouteList writes the first kTypeCount panels, one per type, by type code.
    StatusEnum = new PanelBar("StatusEnum", {120, 120, 120, 120, 120, 50}, top);
    tv->addWidget(StatusEnum);

    ListRoute = reportList("ListRoute", QStringLiteral("Точки учёта"),
                           {{QStringLiteral("Лицевой счёт"), 100}, {QStringLiteral("Улица"), 100}, {QStringLiteral("Дом"), 0},
                            {QStringLiteral("Абонент"), 100}, {QStringLiteral("№ счётчика"), 100}, {QStringLiteral("Тип счётчика"), 100}},
                           true, false, split);
    points_ = listModel(ListRoute);
    split->addWidget(ListRoute);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    // The upper part keeps its height as the window grows (stretch 0). It starts at 62 for the
    // list, plus the status bar, plus 60; the points list starts at 300.
    split->setSizes({62 + StatusEnum->sizeHint().height() + 60, 300});

    // The context menus reuse the same QAction objects as the tool bar, so enabling or disabling
    // an action affects every place it is shown.
    ListEnum->setContextMenuPolicy(Qt::ActionsContextMenu);
    ListEnum->addAction(actions.action("ActionRename"));
    ListEnum->addAction(actions.action("ActionRouteChart"));
    ListRoute->setContextMenuPolicy(Qt::ActionsContextMenu);
    for (const char* name : {"ActionAdd", "ActionEdit", "ActionDelete"})
        ListRoute->addAction(actions.action(name));

    connect(ListEnum->selectionModel(), &QItemSelectionModel::selectionChanged, this, &PointsTab::routeSelectionChanged);
    connect(ListRoute->selectionModel(), &QItemSelectionModel::selectionChanged, this, &PointsTab::pointSelectionChanged);
    const std::pair<const char*, void (PointsTab::*)()> handlers[] = {
        {"ActionAdd", &PointsTab::ActionAddExecute},
        {"ActionEdit", &PointsTab::ActionEditExecute},
        {"ActionDelete", &PointsTab::ActionDeleteExecute},
        {"ActionRename", &PointsTab::ActionRenameExecute},
        {"ActionRouteExcel", &PointsTab::ActionRouteExcelExecute},
    };
    // The handler pointer is copied into each lambda because the handlers array ends with the
    // constructor. Routing every trigger through guarded keeps an Error from escaping into the
    // event loop.
    for (const auto& [name, handler] : handlers)
        connect(actions.action(name), &QAction::triggered, this, [this, handler = handler] { guarded([&] { (this->*handler)(); }); });
}

// Only Error is caught; any other exception passes through unchanged.
void PointsTab::guarded(const std::function<void()>& operation)
{
    // An error no step of the operation handles ends the operation and is shown as it is.
    try {
        operation();
    } catch (const Error& e) {
        prompter_.error(applicationTitle(), e.message());
    }
}

// Either pointer may be null; the matching action then returns without doing anything.
void PointsTab::setDialogs(TFormAddPoint* add, TFormEditPoint* edit)
{
    add_ = add;
    edit_ = edit;
}

void PointsTab::LoadRouteList()
{
    // Points are cleared first because the route rows they belong to are removed next.
    points_->removeRows(0, points_->rowCount());
    routes_->removeRows(0, routes_->rowCount());
    // The list is rebuilt even when the table cannot be read, so that nothing stale stays on show.
    RouteSummary summary;
    // A read failure is held until the list, the actions, the panels and the signal are updated,
    // and is then rethrown at the end.
    QString failure;
    try {
        summary = summarizeRoutes(table_.routesWithCounts());
    } catch (const Error& e) {
        failure = e.message();
    }
    for (const RouteEntry& e : summary.entries) {
        QList<QStandardItem*> row;
        for (const QString& cell : e.cells())
            row << new QStandardItem(cell);
        routes_->appendRow(row);
    }
    // Every route- and point-bound action stays off until a new selection turns it back on through
    // the selection handlers.
    for (const char* name : {"ActionRename", "ActionEdit", "ActionDelete", "ActionRouteExcel", "ActionRouteChart"})
        actions_.action(name)->setEnabled(false);
    for (int c = 0; c < kTypeCount; ++c)
        StatusEnum->setPanelText(c, typePanelText(c, summary.perType[size_t(c)]));
    // The signal is emitted even when reading failed, carrying the names of the summary as it
    // stands.
    emit routeNamesLoaded(summary.names());
    if (!failure.isEmpty())
        throw Error(failure);
}

void PointsTab::LoadRoutePoints(const QString& route)
{
    points_->removeRows(0, points_->rowCount());
    // Edit and Delete stay off until the user selects points in the rebuilt list.
    setPointActions(false, false);
    // If pointsOfRoute throws, the list stays empty and the caller's guard shows the message.
    for (const PointRow& p : table_.pointsOfRoute(route)) {
        QList<QStandardItem*> row;
        for (const QString& cell : {p.account, p.street, p.house, p.subscriber, p.number, p.typeName})
            row << new QStandardItem(cell);
        // The type code is kept on the first cell, so edit can preset the dialog's type without
        // parsing the type-name text.
        row.front()->setData(p.type, kTypeRole);
        points_->appendRow(row);
    }
}

QString PointsTab::selectedRoute() const
{
    const QModelIndexList rows = ListEnum->selectionModel()->selectedRows();
    // More than one selected route counts as none and yields an empty string.
    return rows.size() == 1 ? routes_->item(rows.front().row(), 0)->text() : QString();
}

// The names in list order, used to fill the dialogs' route choice.
QStringList PointsTab::routeNames() const
{
    QStringList names;
    for (int r = 0; r < routes_->rowCount(); ++r)
        names << routes_->item(r, 0)->text();
    return names;
}

// The first row with an exactly equal name is selected. Selecting it emits selectionChanged, so
// routeSelectionChanged also runs and loads that route's points. The method returns false when the
// route is no longer listed, for example after its last point was deleted.
bool PointsTab::selectRoute(const QString& name)
{
    for (int r = 0; r < routes_->rowCount(); ++r) {
        if (routes_->item(r, 0)->text() == name) {
            ListEnum->selectionModel()->select(routes_->index(r, 0),
                                               QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            ListEnum->setCurrentIndex(routes_->index(r, 0));
            return true;
        }
    }
    return false;
}

void PointsTab::routeSelectionChanged()
{
    const int selected = int(ListEnum->selectionModel()->selectedRows().size());
    const QString route = selectedRoute();
    if (!route.isEmpty())
        guarded([&] { LoadRoutePoints(route); });
    actions_.action("ActionRename")->setEnabled(selected == 1);
    actions_.action("ActionRouteChart")->setEnabled(selected == 1);
    // With no exportAvailable_ callback set, export stays off.
    actions_.action("ActionRouteExcel")->setEnabled(selected == 1 && exportAvailable_ && exportAvailable_());
}

void PointsTab::pointSelectionChanged()
{
    const int selected = int(ListRoute->selectionModel()->selectedRows().size());
    // Edit needs exactly one point; delete needs one or more. With three points selected, only
    // Delete is on.
    setPointActions(selected == 1, selected >= 1);
}

void PointsTab::setPointActions(bool edit, bool remove)
{
    actions_.action("ActionEdit")->setEnabled(edit);
    actions_.action("ActionDelete")->setEnabled(remove);
}

void PointsTab::ActionAddExecute()
{
    if (!add_)
        return;
    PointFields* f = add_->fields();
    f->prepareTypes();
    // A new point starts from empty fields: typing into the last point's account would append
    // to it, and the field's limit would cut the result without a word.
    f->clearPoint();
    // Read before the dialog runs, because LoadRouteList clears the route selection.
    const QString remembered = selectedRoute();
    f->setRoutes(routeNames(), remembered);
    // The dialog's result is not checked; the lists are reloaded whether it was accepted or not.
    add_->exec();
    LoadRouteList();
    // This explicit load runs outside routeSelectionChanged's own guard, so an Error from it
    // reaches the action's guard and is shown.
    if (!remembered.isEmpty() && selectRoute(remembered))
        LoadRoutePoints(remembered);
}

void PointsTab::ActionEditExecute()
{
    const QModelIndexList selected = ListRoute->selectionModel()->selectedRows();
    if (!edit_ || selected.size() != 1)
        return;
    const int row = selected.front().row();
    PointFields* f = edit_->fields();
    f->prepareTypes();
    const QString remembered = selectedRoute();
    f->setRoutes(routeNames(), remembered);
    PointRow p;
    p.account = points_->item(row, ColAccount)->text();
    p.street = points_->item(row, ColStreet)->text();
    p.house = points_->item(row, ColHouse)->text();
    p.subscriber = points_->item(row, ColSubscriber)->text();
    p.number = points_->item(row, ColNumber)->text();
    // The type comes from the stored role, not from the shown type name.
    p.type = points_->item(row, ColAccount)->data(kTypeRole).toInt();
    f->setPoint(p);
    // Cancelling leaves the row and both lists as they were.
    if (edit_->exec() != QDialog::Accepted)
        return;

    // The combo's index is used as the type code, both for the shown name and for the stored role.
    const int type = f->ComboType->currentIndex();
    // The row is updated in place from the dialog's fields; the account cell's text is left as it
    // was.
    points_->item(row, ColStreet)->setText(f->EditStreet->text());
    points_->item(row, ColHouse)->setText(f->EditHouse->text());
    points_->item(row, ColSubscriber)->setText(f->EditSubscriber->text());
    points_->item(row, ColNumber)->setText(QString::number(f->SpinNumber->value()));
    points_->item(row, ColType)->setText(typeName(type));
    points_->item(row, ColAccount)->setData(type, kTypeRole);

    // If the route is unchanged, the edited row stays where it is and nothing is reloaded.
    if (f->ComboRoute->currentText() == remembered)
        return;
    // The point moved to another route: the lists are reloaded, and the point is looked for
    // again in the route that stays selected.
    const QString account = f->EditPers->text();
    LoadRouteList();
    // The selected route can vanish if the moved point was its last one; then nothing is selected.
    if (!selectRoute(remembered)) {
        setPointActions(false, false);
        return;
    }
    // The first row whose account text matches is selected again.
    for (int r = 0; r < points_->rowCount(); ++r) {
        if (points_->item(r, ColAccount)->text() == account) {
            ListRoute->selectionModel()->select(points_->index(r, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
            setPointActions(true, true);
            return;
        }
    }
    setPointActions(false, false);
}

void PointsTab::ActionDeleteExecute()
{
    // Any answer other than Ok, including closing the box, deletes nothing.
    if (prompter_.message(kDeleteTitle, QStringLiteral("Вы подтверждаете удаление выбранных точек учета?"), Prompter::Icon::Question,
                          Prompter::Buttons::OkCancel)
        != Prompter::Answer::Ok)
        return;
    // Rows are visited bottom-up so that removing one does not shift the rows still to be visited.
    // Example: with rows 1 and 3 of 0–4 selected, 3 is removed before 1. Going upward, removing 1
    // would move the old row 3 to 2, and it would be skipped.
    for (int r = points_->rowCount() - 1; r >= 0; --r) {
        if (!ListRoute->selectionModel()->isRowSelected(r, {}))
            continue;
        const QString caption = points_->item(r, ColAccount)->text();
        try {
            // The row leaves the list only after the table accepts the removal. A failure keeps
            // the row, reports it, and goes on with the other selected rows.
            table_.remove(accountFromText(caption));
            points_->removeRow(r);
        } catch (const Error&) {
            prompter_.error(kDeleteTitle, QStringLiteral("Точка учёта ") + caption + QStringLiteral(" не удалена."));
        }
    }
    setPointActions(false, false);
    // The counts and the panels follow the table at once, as after an add; the route stays
    // selected while it still has points.
    const QString remembered = selectedRoute();
    LoadRouteList();
    if (!remembered.isEmpty() && selectRoute(remembered))
        LoadRoutePoints(remembered);
}

void PointsTab::ActionRouteExcelExecute()
{
    const QString route = selectedRoute();
    if (route.isEmpty())
        return;
    // The six shown columns; the type code each row carries is not one of them.
    const StringGrid grid = ListViewToGrid(*points_, points_->columnCount());
    GridToExcel(grid, QStringLiteral("Маршрут: ") + route, QStringLiteral("Маршрут ") + route);
}

void PointsTab::ActionRenameExecute()
{
    const QModelIndexList rows = ListEnum->selectionModel()->selectedRows();
    if (rows.size() != 1)
        return;
    // Column 0 holds the route name.
    QStandardItem* entry = routes_->item(rows.front().row(), 0);
    const QString title = QStringLiteral("Переименовать маршрут");
    // No value means the user cancelled, and nothing changes.
    const auto name = question_.askText(title, QStringLiteral("Название"), entry->text());
    if (!name)
        return;
    // An empty name would hide every point of the route: such points are listed nowhere.
    if (name->trimmed().isEmpty()) {
        prompter_.error(title, QStringLiteral("Название маршрута не может быть пустым."));
        return;
    }
    try {
        // The list cell takes the new name only after the table accepts it, so a failed rename
        // leaves both the table and the list unchanged.
        table_.rename(entry->text(), *name);
    } catch (const Error& e) {
        prompter_.error(title, e.message());
        return;
    }
    entry->setText(*name);
}

} // namespace tk::processing
