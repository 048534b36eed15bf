/*
 * Scales designed pixel sizes by the font's digit width and shares a grid's visible width among
 * its columns. fittedWidths builds four width sets, from fullest to the bases, and returns the
 * first whose total fits; if none does, it grows the bases toward what the values need, using
 * grownTowards. firstStartSize sizes each side of a window with scaledWidth.
 */
#include "common/FontScale.h"

#include <algorithm>
#include <cmath>

namespace tk {

int scaledWidth(int designWidth, double digitWidth)
{
    // Non-positive widths and digit widths pass through unscaled.
    if (designWidth <= 0 || digitWidth <= 0)
        return designWidth;
    // Design 60 with 7.5-pixel digits gives 60 * 7.5 / 6 = 75.
    return int(std::lround(designWidth * digitWidth / kDesignDigitWidth));
}

int scaledColumnWidth(int designWidth, double digitWidth, int cellMargin)
{
    if (designWidth <= 0)
        return designWidth;
    // Design 64, 6-pixel digits, margin 6: the designed margin is taken off (60), the text part
    // scaled (60), the local margin added, giving 66.
    return scaledWidth(std::max(designWidth - kDesignCellMargin, 0), digitWidth) + cellMargin;
}

namespace {

// Each column's width from `from` towards `to` by a share of the room beyond the sum of `from`:
// all of the way when the room allows, else in proportion to what each lacks.
std::vector<int> grownTowards(const std::vector<int>& from, const std::vector<int>& to, long room)
{
    long used = 0, lacking = 0;
    for (size_t c = 0; c < from.size(); ++c) {
        used += from[c];
        lacking += std::max(0, to[c] - from[c]);
    }
    // From {10,20} toward {30,20} with room 40: used 30, lacking 20, spare 10, giving {20,20}.
    // Integer division may leave a few pixels unused.
    const long spare = std::clamp(room - used, 0L, lacking);
    std::vector<int> out = from;
    for (size_t c = 0; c < from.size(); ++c)
        if (lacking > 0)
            out[c] += int(std::max(0, to[c] - from[c]) * spare / lacking);
    return out;
}

long total(const std::vector<int>& widths)
{
    long sum = 0;
    for (int w : widths)
        sum += w;
    return sum;
}

} // namespace

std::vector<int> fittedWidths(const std::vector<ColumnNeeds>& columns, int room)
{
    std::vector<int> base, full, whole, values;
    for (const ColumnNeeds& c : columns) {
        base.push_back(c.base);
        whole.push_back(std::max(c.cells, c.caption));
        full.push_back(std::max(c.base, whole.back()));
        values.push_back(std::max(c.cells, std::min(c.caption, c.least)));
    }
    if (total(full) <= room)
        return full;
    if (total(whole) <= room)
        return grownTowards(whole, full, room);
    if (total(values) <= room)
        return grownTowards(values, whole, room);
    std::vector<int> enough(base.size());
    for (size_t c = 0; c < base.size(); ++c)
        enough[c] = std::max(base[c], values[c]);
    return grownTowards(base, enough, room);
}

QSize firstStartSize(QSize designed, double digitWidth, QSize available)
{
    const auto side = [&](int design, int room) {
        const int wanted = std::max(scaledWidth(design, digitWidth), int(room * kFirstStartShare));
        // A room of 0 or less leaves the wanted size uncapped; design 800, 6-pixel digits, room
        // 1000 gives max(800, 850) = 850.
        return room > 0 ? std::min(wanted, room) : wanted;
    };
    return {side(designed.width(), available.width()), side(designed.height(), available.height())};
}

} // namespace tk
