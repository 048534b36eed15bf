#pragma once
// A consumption chart drawn with Qt Charts: the bars of each month side by side, the line (the
// balance's loss) on an axis of its own at the right; and the chart as a PNG or SVG file, the
// same picture from the chart window and from the command line.
#include "processing/ConsumptionChart.h"

#include <QSize>

class QChart;

namespace tk::processing {

// A new chart of the data; the caller owns it. A month without a value has no bar and breaks
// the line.
QChart* makeChart(const ChartData& data);

// The size of the pictures the command line draws.
inline constexpr QSize kChartPictureSize{1100, 600};

// Draws the chart into `file`, PNG or SVG by its suffix (another suffix: PNG), `size` pixels.
// The file is replaced only by a whole picture; Error with the reason when it cannot be.
void saveChartPicture(const ChartData& data, const QString& file, QSize size = kChartPictureSize);

} // namespace tk::processing
