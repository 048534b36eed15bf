#pragma once
// Sizes the forms were designed with are pixels of the original's font, whose digits are 6 pixels
// wide. With another font they are scaled by the ratio of its digit width to that, so that columns
// keep their proportions and hold the values they held, and windows hold what they held.
//
// Where a grid is wider than its columns need, the columns that would cut their text get the spare
// room; a window opened without saved bounds takes a comfortable share of the screen.
#include <QSize>
#include <vector>

namespace tk {

inline constexpr double kDesignDigitWidth = 6.0;
// What a designed column width spent on the cell's margins and its grid line.
inline constexpr int kDesignCellMargin = 4;

// A designed size in the font whose digits are digitWidth pixels wide.
int scaledWidth(int designWidth, double digitWidth);
// A designed column width: its text part scaled, plus the margin cells have here.
int scaledColumnWidth(int designWidth, double digitWidth, int cellMargin);

// What a column would take: its scaled width (base), the width its values need (cells), the
// width its caption needs (caption), and the width that shows the start of a caption (least).
struct ColumnNeeds {
    int base = 0;
    int cells = 0;
    int caption = 0;
    int least = 0;
};

// The widths to show in a grid whose visible width is room. Values come before captions:
// - when every column can have its base and what its values and caption need, it does;
// - else, when every column can have what its values and caption need, it has that, and the room
//   left goes to the columns narrower than their base, in proportion to the difference;
// - else, when every column can have what its values need and the start of its caption, it has
//   that, and the room left goes to the cut captions in proportion to what they lack;
// - else each keeps its base, and the room beyond the bases, if any, goes to the columns that
//   would cut their values, in proportion to what they lack.
std::vector<int> fittedWidths(const std::vector<ColumnNeeds>& columns, int room);

// The size of a main window opened without saved bounds: the designed size in the font in use,
// grown to the share of the available screen area below, never beyond that area.
inline constexpr double kFirstStartShare = 0.85;
QSize firstStartSize(QSize designed, double digitWidth, QSize available);

} // namespace tk
