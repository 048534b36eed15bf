#pragma once
// How the report grids offer the chart of a meter: any grid shown through a ReportGridModel whose
// report has a "Счётчик" column (and notes each row's type, or shows a "Тип" column) gets it
// with one call.
#include "processing/ConsumptionChart.h"

#include <functional>

class QAction;
class QTableView;

namespace tk::processing {

// Puts `action` into the grid's context menu, keeps it enabled while the grid's current row
// names a meter (meterOfRow), and calls `open` with that meter when it is triggered.
void linkMeterChart(QTableView* grid, QAction* action, std::function<void(const MeterRef&)> open);

} // namespace tk::processing
