#pragma once
// What every report fills and how its cells are written: the grid of texts the window shows and
// the command line writes, the column lists that shape it, and the text forms of the values.
#include "common/Regional.h"
#include "common/StringGrid.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

namespace tk::dbf {
struct Value;
}

namespace tk::processing {

struct ReportGrid {
    QString title; // the title of the spreadsheet export; not shown on the screen
    QStringList captions;
    std::vector<int> widths; // pixels, one per caption
    std::vector<QStringList> rows; // the data rows, each as wide as the captions
    // The meter type code (0..4) of each data row, for a report whose grid does not show it (the
    // same number may be a meter of two types); empty when the report does not note it, -1 for a
    // row of no meter. The charts take a row's meter from it.
    std::vector<int> rowTypes;

    // Row 0 the captions, then the data rows.
    StringGrid toStringGrid() const;
};

// Called with the position and the maximum of the gauge; position 0 starts a new stretch.
using Progress = std::function<void(int position, int maximum)>;

// One column a report may show.
struct GridColumn {
    QString caption;
    int width;
    bool present;
};

// Sets the title and the captions and widths of the present columns; no rows.
void startGrid(ReportGrid& out, const QString& title, const std::vector<GridColumn>& columns);
// Appends n rows to out, row i made by make(i, formats). A large grid is made by this thread and
// a second one, a half each, each with formats of its own; make must only read what the two
// share. progress(done, of) is called on this thread now and then.
void appendRows(ReportGrid& out, std::size_t n, const std::function<QStringList(std::size_t, const regional::Formats&)>& make,
                const Progress& progress);
// A grid always keeps one data row, empty when nothing was found.
void keepOneRow(ReportGrid& out);
// A row whose every cell is empty at the end is dropped, unless it is the only one.
void dropTrailingEmptyRow(ReportGrid& out);

// A field's value as the grids show it: numbers in their shortest form with the regional
// decimal separator, dates in the regional short date format, text as it is, empty for NULL.
QString fieldText(const dbf::Value& v, const regional::Formats& formats);

// A difference or sum of register values in the form of regional::number. The registers carry at most three
// decimals, but their binary doubles do not subtract exactly (532864.908 - 532524.883 comes out
// as 340.024999999907 at 15 digits); the result is rounded to six decimals first, which keeps
// every real digit and drops that noise.
QString computedText(double value);
// The same with the formats of a report's run, for the many cells of a grid.
QString computedText(double value, const regional::Formats& formats);
// "Баланс (%)": the integer nearest to (b - p) / p * 100, halves to the even neighbour.
QString balancePercent(double balance, double shown);

} // namespace tk::processing
