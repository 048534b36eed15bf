/*
 * Connects a report grid to a meter-chart action. The action sits in the grid's context menu and
 * is enabled while the current row names a meter. It is rechecked on row changes and model resets,
 * and on trigger it opens that meter.
 */
#include "processing/ChartLinks.h"

#include "processing/ReportTabs.h"

#include <QAction>
#include <QItemSelectionModel>
#include <QTableView>

namespace tk::processing {

void linkMeterChart(QTableView* grid, QAction* action, std::function<void(const MeterRef&)> open)
{
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    grid->addAction(action);
    // The meter is looked up again at each use, so a trigger opens the row that is current at that
    // moment.
    auto meter = [grid] { return meterOfRow(shownReport(grid), grid->currentIndex().row()); };
    auto update = [action, meter] { action->setEnabled(meter().has_value()); };
    QObject::connect(grid->selectionModel(), &QItemSelectionModel::currentRowChanged, action, update);
    QObject::connect(grid->model(), &QAbstractItemModel::modelReset, action, update);
    QObject::connect(action, &QAction::triggered, grid, [meter, open = std::move(open)] {
        if (const std::optional<MeterRef> m = meter())
            open(*m);
    });
    update();
}

} // namespace tk::processing
