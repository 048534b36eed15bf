// Column widths on screen: designed widths scaled to the font, spare room to the columns that
// would cut their text, and a user's own widths kept.
#include "common/FontScale.h"
#include "common/GridView.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

using namespace tk;

namespace {

// One row of real-looking values. The view is shown and waited on until it is exposed, so column
// widths come from a laid-out window.
struct Grid {
    Grid()
    {
        model.setHorizontalHeaderLabels({"Улица", "Лиц. счёт", "Показания на расчётный день"});
        model.appendRow({new QStandardItem("ВОКЗАЛЬНАЯ"), new QStandardItem("4295067511"), new QStandardItem("55122,181")});
        view.setModel(&model);
        view.resize(800, 200);
        view.show();
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&view));
    }
    // Pixel width of row 0's text in the view's font, without the cell margin.
    int needed(int column) const
    {
        return view.fontMetrics().horizontalAdvance(model.item(0, column)->text());
    }
    std::vector<int> widths() const
    {
        return {view.columnWidth(0), view.columnWidth(1), view.columnWidth(2)};
    }
    // Lets pending events run, so the fitting reacts to the latest resize or model change.
    void settle() { QTest::qWait(50); }

    QStandardItemModel model;
    QTableView view;
};

} // namespace

TEST(GridView, WithRoomNothingIsCutWithoutItTheDesignedProportionsHold)
{
    Grid g;
    fitColumns(&g.view, {30, 30, 64});
    g.settle();
    for (int c = 0; c < 3; ++c) {
        EXPECT_GT(g.view.columnWidth(c), g.needed(c)) << c;
        // The width must also reach the header's size hint, so the captions are not cut either.
        EXPECT_GE(g.view.columnWidth(c), g.view.horizontalHeader()->sectionSizeHint(c)) << "caption " << c;
    }

    // Too narrow for the values: each column keeps its designed width in this font.
    g.view.resize(120, 200);
    g.settle();
    const double digit = digitWidthOf(&g.view);
    const int margin = cellMarginOf(&g.view);
    // Each column is its designed width scaled by this view's digit width and cell margin.
    EXPECT_EQ(std::vector<int>({scaledColumnWidth(30, digit, margin), scaledColumnWidth(30, digit, margin),
                                scaledColumnWidth(64, digit, margin)}),
              g.widths());
}

TEST(GridView, AColumnTheUserDraggedKeepsItsWidth)
{
    Grid g;
    fitColumns(&g.view, {30, 30, 64});
    g.settle();
    QHeaderView* header = g.view.horizontalHeader();
    // The last pixel of section 0 in the header viewport is where a press grabs the resize handle.
    const int edge = header->sectionViewportPosition(0) + header->sectionSize(0) - 1;
    const int y = header->height() / 2;
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, QPoint(edge, y));
    QTest::mouseMove(header->viewport(), QPoint(edge + 40, y));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(edge + 40, y));
    const std::vector<int> dragged = g.widths();
    // A longer value and a wider view would change fitted widths. Every width must still match the
    // one measured after the drag.
    g.model.appendRow({new QStandardItem("ОЧЕНЬ ДЛИННАЯ УЛИЦА"), new QStandardItem("1"), new QStandardItem("2")});
    g.view.resize(900, 200);
    g.settle();
    EXPECT_EQ(dragged, g.widths());
}
