#pragma once
// Column widths of the grids and lists on screen (the rules are in common/FontScale.h): the
// designed pixel widths scaled to the font in use, and a grid's spare room given to the columns
// that would cut their text. A grid is fitted again whenever its rows or its width change, until
// the user drags a column edge; from then on the user's widths stay. Captions stand at the left.
#include <vector>

class QTableView;
class QWidget;

namespace tk {

// The width of a digit in the widget's font, the measure the designed widths are scaled by.
double digitWidthOf(const QWidget* widget);
// The width a cell of the widget's style spends beside its text.
int cellMarginOf(const QWidget* widget);

// Designed widths, one per column from the first; a column with a width of 0 (or beyond the
// list) is as wide as its contents. Calling it again replaces the designed widths.
void fitColumns(QTableView* view, std::vector<int> designWidths);

} // namespace tk
