/*
 * Turns a TextList's notifications into the model's begin and end calls through an observer that
 * is registered on construction and removed on destruction. List rows are model rows one to one,
 * since the list has no header row, and the titles become the horizontal header. The model never
 * changes the list; it only reads cells and titles.
 */
#include "common/TextListModel.h"

namespace tk {

TextListModel::TextListModel(TextList& list, QObject* parent) : QAbstractTableModel(parent), list_(list)
{
    TextList::Observer o;
    o.beforeInsert = [this](int first, int last) { beginInsertRows({}, first, last); };
    o.afterInsert = [this] { endInsertRows(); };
    o.beforeReset = [this] { beginResetModel(); };
    o.afterReset = [this] { endResetModel(); };
    o.cellChanged = [this](int row, int col) {
        const QModelIndex i = index(row, col);
        emit dataChanged(i, i, {Qt::DisplayRole});
    };
    observer_ = list_.addObserver(std::move(o));
}

TextListModel::~TextListModel()
{
    list_.removeObserver(observer_);
}

int TextListModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : list_.rowCount();
}

int TextListModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : list_.columnCount();
}

QVariant TextListModel::data(const QModelIndex& index, int role) const
{
    // Accessibility tools get the same text as the display.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::AccessibleTextRole))
        return {};
    return list_.cell(index.row(), index.column());
}

QVariant TextListModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (role != Qt::DisplayRole || orientation != Qt::Horizontal)
        return {};
    // value gives empty text for a section beyond the titles.
    return list_.titles().value(section);
}

} // namespace tk
