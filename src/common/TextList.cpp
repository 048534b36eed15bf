/*
 * Keeps rows of text cells and tells every registered observer about each change, in the order the
 * observers were added. setCell ignores positions outside the rows or titles, while append takes a
 * row of any length unchanged. cell gives empty text for anything out of range.
 */
#include "common/TextList.h"

namespace tk {

QString TextList::cell(int row, int col) const
{
    if (row < 0 || row >= rowCount() || col < 0)
        return {};
    const QStringList& r = rows_[size_t(row)];
    return col < r.size() ? r.at(col) : QString();
}

void TextList::setCell(int row, int col, const QString& text)
{
    if (row < 0 || row >= rowCount() || col < 0 || col >= columnCount())
        return;
    QStringList& r = rows_[size_t(row)];
    // The row is padded only as far as the written column.
    while (r.size() <= col)
        r.append(QString());
    r[col] = text;
    notify([&](const Observer& o) {
        if (o.cellChanged)
            o.cellChanged(row, col);
    });
}

void TextList::append(QStringList cells)
{
    const int row = rowCount();
    notify([&](const Observer& o) {
        if (o.beforeInsert)
            o.beforeInsert(row, row);
    });
    rows_.push_back(std::move(cells));
    notify([](const Observer& o) {
        if (o.afterInsert)
            o.afterInsert();
    });
}

void TextList::clear()
{
    notify([](const Observer& o) {
        if (o.beforeReset)
            o.beforeReset();
    });
    rows_.clear();
    notify([](const Observer& o) {
        if (o.afterReset)
            o.afterReset();
    });
}

int TextList::addObserver(Observer o)
{
    observers_.emplace_back(nextObserver_, std::move(o));
    // Ids start at 0 and are never reused, so removing one id cannot remove a later registration.
    return nextObserver_++;
}

void TextList::removeObserver(int id)
{
    std::erase_if(observers_, [id](const auto& entry) { return entry.first == id; });
}

} // namespace tk
