/*
 * Builds the routes tab: a vertical tool bar with the route actions, then a splitter. Its left
 * side holds a one-panel status bar, a route number spin box, a route name field and the route
 * list; its right side holds the street list. Number and name are bound both ways to the shared
 * RouteState, so edits in the tab update the state and changes in the state update the tab. Each
 * number change is also re-emitted as routeNumberChanged. The tab keeps a reference to the state,
 * so the state must outlive it.
 */
#include "manager/RoutesTab.h"

#include "common/GridView.h"

#include "manager/Controls.h"
#include "manager/MainActions.h"
#include "manager/PanelStatusBar.h"
#include "manager/StreetListModel.h"
#include "common/TextListModel.h"
#include "routes/RouteRecord.h"
#include "routes/RouteState.h"

#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSpinBox>
#include <QSplitter>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace tk::manager {

RoutesTab::RoutesTab(routes::RouteState& state, reader::StreetList& streets, const MainActions& actions, QWidget* parent)
    : QWidget(parent), state_(state)
{
    setObjectName(QStringLiteral("TabRoutes"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(actions.verticalToolBar(QStringLiteral("ToolBarRoutes"),
                                         {"ActionWizard", "ActionRouteFromBd", "ActionLoadRoute", "ActionWriteRoute", "ActionReadRoute",
                                          "ActionDestroyRoute", "ActionFormatStreet", "ActionAbbr", "ActionRouteExcel"}));

    auto* split = new QSplitter(Qt::Horizontal, this);
    split->setObjectName(QStringLiteral("SplitterRoutes"));
    // Neither pane can be dragged down to nothing.
    split->setChildrenCollapsible(false);
    h->addWidget(split, 1);

    auto* left = new QWidget(split);
    auto* v = new QVBoxLayout(left);
    v->setContentsMargins(0, 0, 0, 0);
    StatusBar4 = new PanelStatusBar(QStringLiteral("StatusBar4"), {100}, left);
    v->addWidget(StatusBar4);

    auto* line = new QHBoxLayout;
    auto* routeNoLabel = new QLabel(QStringLiteral("Номер маршрута:"), left);
    SpinRoute = new QSpinBox(left);
    SpinRoute->setObjectName(QStringLiteral("SpinRoute"));
    // The range is set before the value, because QSpinBox would otherwise clamp the state's number
    // to its default range of 0..99.
    SpinRoute->setRange(routes::kFirstRoute, routes::kLastRoute);
    // These initial values are set before the connections below, so filling the fields sends
    // nothing back to the state.
    SpinRoute->setValue(state_.number());
    SpinRoute->setAccessibleName(withoutColon(routeNoLabel->text()));
    routeNoLabel->setBuddy(SpinRoute);
    auto* routeLabel = new QLabel(QStringLiteral("Маршрут:"), left);
    EditRoute = new QLineEdit(left);
    EditRoute->setObjectName(QStringLiteral("EditRoute"));
    EditRoute->setAccessibleName(withoutColon(routeLabel->text()));
    routeLabel->setBuddy(EditRoute);
    line->addWidget(routeNoLabel);
    line->addWidget(SpinRoute);
    line->addSpacing(12);
    line->addWidget(routeLabel);
    line->addWidget(EditRoute, 1);
    v->addLayout(line);

    QTableView* list =
        reportList(QStringLiteral("ListRoute"), new TextListModel(state_.list()), withoutColon(routeLabel->text()), left);
    fitColumns(list, {100, 100, 0, 80, 80});
    v->addWidget(list, 1);

    auto* streetBox = new QGroupBox(QStringLiteral(" Список улиц"), split);
    streetBox->setObjectName(QStringLiteral("GroupStreets"));
    auto* sv = new QVBoxLayout(streetBox);
    sv->setContentsMargins(2, 2, 2, 2);
    QTableView* streetList =
        reportList(QStringLiteral("ListStreet"), new StreetListModel(streets), streetBox->title().trimmed(), streetBox);
    fitColumns(streetList, {30, 120});
    sv->addWidget(streetList);
    // Extra width goes to the route side, and the street list keeps its size.
    split->setStretchFactor(0, 1);
    split->setStretchFactor(1, 0);

    EditRoute->setText(state_.name());
    // textEdited fires only for the user's typing and not for setText, so the state's echo below
    // does not loop back.
    connect(EditRoute, &QLineEdit::textEdited, &state_, &routes::RouteState::setName);
    connect(&state_, &routes::RouteState::nameChanged, EditRoute, [this](const QString& name) {
        // When the state reports the name just typed, the field is left alone, so the cursor and
        // undo history are not disturbed.
        if (EditRoute->text() != name)
            EditRoute->setText(name);
    });
    connect(SpinRoute, &QSpinBox::valueChanged, &state_, &routes::RouteState::setNumber);
    // QSpinBox::setValue emits valueChanged only when the value changes, so the
    // spin-to-state-to-spin cycle stops after one round.
    connect(&state_, &routes::RouteState::numberChanged, SpinRoute, &QSpinBox::setValue);
    // This is emitted for every value change, including those pushed in from the state through the
    // connection above.
    connect(SpinRoute, &QSpinBox::valueChanged, this, &RoutesTab::routeNumberChanged);
}

int RoutesTab::routeRowCount() const
{
    return state_.list().rowCount();
}

bool RoutesTab::routeNamed() const
{
    return !state_.name().isEmpty();
}

void RoutesTab::lockRouteNumber()
{
    // Only the spin box is disabled. The name field and the list stay usable.
    SpinRoute->setEnabled(false);
}

void RoutesTab::showRouteCount()
{
    StatusBar4->setPanelText(0, QString::number(routeRowCount()));
}

} // namespace tk::manager
