#include "common/GridView.h"

#include "common/FontScale.h"

#include <QEvent>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QHeaderView>
#include <QPointer>
#include <QStyle>
#include <QTableView>
#include <QTimer>

namespace tk {

namespace {

// The width the cells of a column need, which the view measures for itself only; reached through
// a member pointer named in a class that makes it public.
struct CellsHint : QTableView {
    using QTableView::sizeHintForColumn;
};
constexpr int (QTableView::*cellsHint)(int) const = &CellsHint::sizeHintForColumn;

class ColumnFitter : public QObject {
public:
    explicit ColumnFitter(QTableView* view) : QObject(view), view_(view)
    {
        setObjectName(QStringLiteral("ColumnFitter"));
        // A caption too wide for its column keeps its start: captions stand at the left, as the
        // designed grids had them, and end in an ellipsis where the Qt in use elides them.
        view->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        view->horizontalHeader()->setTextElideMode(Qt::ElideRight);
        // The values measured are those of the rows in sight: a local table's view reads each
        // value it measures from its file, and measuring a thousand rows after every write held
        // the window (and the reader link with it) for a second.
        view->horizontalHeader()->setResizeContentsPrecision(0);
        view->verticalHeader()->setResizeContentsPrecision(0);
        view->viewport()->installEventFilter(this);
        timer_.setSingleShot(true);
        timer_.setInterval(0);
        connect(&timer_, &QTimer::timeout, this, &ColumnFitter::fit);
        // A column edge dragged with the mouse; the header's own stretching of the last column
        // happens without a button held.
        connect(view->horizontalHeader(), &QHeaderView::sectionResized, this, [this](int, int, int) {
            if (!fitting_ && (QGuiApplication::mouseButtons() & Qt::LeftButton))
                userWidths_ = true;
        });
        watch();
    }

    void setDesign(std::vector<int> design)
    {
        design_ = std::move(design);
        fit();
    }

    // A new model (the processing reports set theirs once, the local tables reset theirs).
    void watch()
    {
        QAbstractItemModel* m = view_->model();
        if (m == model_)
            return;
        if (model_)
            disconnect(model_, nullptr, this, nullptr);
        model_ = m;
        if (!m)
            return;
        connect(m, &QAbstractItemModel::modelReset, this, &ColumnFitter::schedule);
        connect(m, &QAbstractItemModel::layoutChanged, this, &ColumnFitter::schedule);
        connect(m, &QAbstractItemModel::rowsInserted, this, &ColumnFitter::schedule);
        connect(m, &QAbstractItemModel::columnsInserted, this, &ColumnFitter::schedule);
        connect(m, &QAbstractItemModel::dataChanged, this, &ColumnFitter::schedule);
        connect(m, &QAbstractItemModel::headerDataChanged, this, &ColumnFitter::schedule);
    }

    void fit()
    {
        if (userWidths_ || !view_->model())
            return;
        watch();
        const int columns = view_->model()->columnCount();
        const double digit = digitWidthOf(view_);
        const int margin = cellMarginOf(view_);
        QHeaderView* header = view_->horizontalHeader();
        std::vector<ColumnNeeds> needs;
        fitting_ = true;
        for (int c = 0; c < columns; ++c) {
            ColumnNeeds n;
            // What the values and the caption need, as the view and its header measure them.
            n.caption = header->isHidden() ? 0 : header->sectionSizeHint(c);
            // A view out of sight has no rows in sight: the view would measure every row of the
            // model (a local table's view reads each from its file), so it is measured once shown.
            n.cells = view_->isVisible() && view_->model()->rowCount() > 0 ? (view_->*cellsHint)(c) : 0;
            n.least = int(4 * digit) + margin;
            // A column without a designed width is as wide as its contents.
            const int design = size_t(c) < design_.size() ? design_[size_t(c)] : 0;
            n.base = design > 0 ? scaledColumnWidth(design, digit, margin) : std::max(n.cells, n.caption);
            needs.push_back(n);
        }
        const std::vector<int> widths = fittedWidths(needs, view_->viewport()->width());
        for (int c = 0; c < columns; ++c)
            if (!view_->isColumnHidden(c))
                view_->setColumnWidth(c, widths[size_t(c)]);
        fitting_ = false;
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == view_->viewport() && (event->type() == QEvent::Resize || event->type() == QEvent::Show))
            schedule();
        return QObject::eventFilter(watched, event);
    }

private:
    void schedule() { timer_.start(); }

    QTableView* view_;
    QPointer<QAbstractItemModel> model_;
    std::vector<int> design_;
    QTimer timer_;
    bool fitting_ = false;
    bool userWidths_ = false;
};

} // namespace

int cellMarginOf(const QWidget* widget)
{
    // The item views' text margin on each side, and the grid line.
    return 2 * (widget->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, widget) + 1) + 1;
}

double digitWidthOf(const QWidget* widget)
{
    return QFontMetricsF(widget->font()).horizontalAdvance(QStringLiteral("0123456789")) / 10.0;
}

void fitColumns(QTableView* view, std::vector<int> designWidths)
{
    // The view's fitter is its one child of that name (the class carries no meta-object of its own).
    auto* fitter = static_cast<ColumnFitter*>(view->findChild<QObject*>(QStringLiteral("ColumnFitter"), Qt::FindDirectChildrenOnly));
    if (!fitter)
        fitter = new ColumnFitter(view);
    fitter->setDesign(std::move(designWidths));
}

} // namespace tk
