/*
 * Builds the balance tab: a vertical toolbar beside a splitter with the list of balance groups
 * above the grid of a computed balance. LoadBalanceList fills the group list from the database and
 * keeps the groups in loaded_, row for row with the list model, so selectedGroups can map selected
 * rows back to groups. selectionChanged sets the count, chart and Excel actions from the
 * selection. showResult writes a result into the lower grid and resultGrid reads it back for
 * export.
 */
#include "processing/BalanceTab.h"

#include "processing/BalanceGroups.h"
#include "processing/Controls.h"
#include "processing/ProcessingActions.h"
#include "common/ToExcel.h"

#include <QAction>
#include <QItemSelectionModel>

#include <QHBoxLayout>
#include <QHeaderView>
#include <QSplitter>
#include <QStandardItemModel>
#include <QTableView>
#include <QToolBar>

namespace tk::processing {

BalanceTab::BalanceTab(store::LocalSql& sql, const ProcessingActions& actions, QWidget* parent) : QWidget(parent), sql_(sql), actions_(actions)
{
    setObjectName(QStringLiteral("TabBalance"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    h->addWidget(actions.verticalToolBar(QStringLiteral("ToolBarBalance"), {"ActionBalance", "ActionCountBalance", "ActionBalanceExcel", "ActionBalanceChart"}));
    auto* split = new QSplitter(Qt::Vertical, this);
    split->setObjectName(QStringLiteral("SplitterBalance"));
    split->setChildrenCollapsible(false);
    h->addWidget(split, 1);
    ListBalance = reportList("ListBalance", QStringLiteral("Счётчики баланса"),
                             {{QStringLiteral("Счетчик"), 100}, {QStringLiteral("Описание"), 300}}, true, false, split);
    groups_ = listModel(ListBalance);
    CountBalanceList = reportList("CountBalanceList", QStringLiteral("Расчёт баланса"),
                                  {{QStringLiteral("Счётчик"), 80}, {QStringLiteral("Описание"), 150}, {QStringLiteral("Дата с"), 75},
                                   {QStringLiteral("Дата по"), 75}, {QStringLiteral("Показания"), 100}, {QStringLiteral("Баланс"), 80},
                                   {QStringLiteral("Баланс (%)"), 100}, {QStringLiteral("Без учета"), 80}},
                                  true, false, split);
    // The chart action is also offered by right-clicking the group list.
    ListBalance->setContextMenuPolicy(Qt::ActionsContextMenu);
    ListBalance->addAction(actions.action("ActionBalanceChart"));
    split->addWidget(ListBalance);
    split->addWidget(CountBalanceList);
    // When the window grows, the extra height goes to the result grid.
    split->setStretchFactor(1, 1);
    // Four whole rows under the captions, as the designed 81 pixels held in the original's font.
    const int fourRows = ListBalance->horizontalHeader()->sizeHint().height()
        + 4 * ListBalance->verticalHeader()->defaultSectionSize() + 2 * ListBalance->frameWidth();
    split->setSizes({fourRows, 300});
    connect(ListBalance->selectionModel(), &QItemSelectionModel::selectionChanged, this, &BalanceTab::selectionChanged);
    // Called once here so the actions match the empty selection from the start: count, chart and
    // Excel all begin disabled.
    selectionChanged();
}

void BalanceTab::selectionChanged()
{
    const bool any = ListBalance->selectionModel()->hasSelection();
    actions_.action("ActionCountBalance")->setEnabled(any);
    // A chart is of one group.
    actions_.action("ActionBalanceChart")->setEnabled(ListBalance->selectionModel()->selectedRows().size() == 1);
    // exportAvailable_ is tested before it is called, so an unset callable keeps the Excel action
    // disabled. Its answer is read again at each call.
    actions_.action("ActionBalanceExcel")->setEnabled(any && exportAvailable_ && exportAvailable_());
}

std::vector<BalanceGroup> BalanceTab::selectedGroups() const
{
    std::vector<BalanceGroup> out;
    // Both bounds keep the index inside loaded_ if the model and loaded_ ever differ in length.
    // For example, with three groups and rows 0 and 2 selected, the result is loaded_[0] and then
    // loaded_[2], in row order.
    for (int r = 0; r < groups_->rowCount() && r < int(loaded_.size()); ++r)
        if (ListBalance->selectionModel()->isRowSelected(r, {}))
            out.push_back(loaded_[size_t(r)]);
    return out;
}

std::optional<BalanceGroup> BalanceTab::singleSelectedGroup() const
{
    const std::vector<BalanceGroup> s = selectedGroups();
    // With no selection or with several groups selected, there is no single group.
    if (s.size() != 1)
        return std::nullopt;
    return s.front();
}

void BalanceTab::showResult(const ReportGrid& result)
{
    QStandardItemModel* model = listModel(CountBalanceList);
    // The previous result is removed first. Each row of the result becomes one model row with as
    // many cells as the row holds.
    model->removeRows(0, model->rowCount());
    for (const QStringList& row : result.rows) {
        QList<QStandardItem*> items;
        for (const QString& cell : row)
            items << new QStandardItem(cell);
        model->appendRow(items);
    }
}

StringGrid BalanceTab::resultGrid() const
{
    // The 8 matches the eight columns the constructor gives this grid.
    return ListViewToGrid(*CountBalanceList->model(), 8);
}

QString BalanceTab::exportTitle() const
{
    // Each selected caption is appended after a space, so groups "A" and "B" give "Баланс для
    // счётчиков A B".
    QString title = QStringLiteral("Баланс для счётчиков");
    for (const BalanceGroup& g : selectedGroups())
        title += QLatin1Char(' ') + g.caption;
    return title;
}

void BalanceTab::LoadBalanceList()
{
    // The model and loaded_ are emptied together and refilled in the same order, so row r stays
    // loaded_[r].
    groups_->removeRows(0, groups_->rowCount());
    loaded_.clear();
    loaded_ = loadBalanceGroups(sql_);
    for (const BalanceGroup& g : loaded_) {
        groups_->appendRow({new QStandardItem(g.caption), new QStandardItem(g.description)});
    }
}

} // namespace tk::processing
