/*
 * Stores the column titles and the records, each record holding its cell texts and, for reader
 * data, the reading they were made from. Every change calls the observer's matching before and
 * after callbacks around the change itself, so a table model can follow the grid. Out-of-range
 * reads give empty text or nullptr, while out-of-range writes either do nothing or raise Error.
 */
#include "common/TextGrid.h"

#include "common/Error.h"

namespace tk {

TextGrid::TextGrid(QStringList titles) : titles_(std::move(titles)) {}

// The column is checked first, so a bad column is empty even in the title row; with two records,
// row 3 is the always-empty last row and gives empty text.
QString TextGrid::cell(int row, int col) const
{
    if (col < 0 || col >= columnCount())
        return {};
    if (row == 0)
        return titles_.at(col);
    if (row < 1 || row > recordCount())
        return {};
    const QStringList& r = records_[size_t(row - 1)].cells;
    return col < r.size() ? r.at(col) : QString();
}

int TextGrid::appendRecord(QStringList cells)
{
    return append({std::move(cells), std::nullopt});
}

int TextGrid::appendReading(Reading reading, const regional::Formats& formats)
{
    QStringList cells = readingCells(reading, formats);
    return append({std::move(cells), std::move(reading)});
}

int TextGrid::append(Record record)
{
    // The new record takes the grid row of the empty last row; beforeInsert is called while the
    // old counts still hold.
    const int row = recordCount() + 1;
    if (observer_.beforeInsert)
        observer_.beforeInsert(row, row);
    // Short records are padded to the title count; longer ones keep their extra cells.
    while (record.cells.size() < columnCount())
        record.cells.append(QString());
    records_.push_back(std::move(record));
    if (observer_.afterInsert)
        observer_.afterInsert();
    return row;
}

const Reading* TextGrid::reading(int row) const
{
    if (row < 1 || row > recordCount())
        return nullptr;
    const std::optional<Reading>& r = records_[size_t(row - 1)].reading;
    return r ? &*r : nullptr;
}

const MeterReading* TextGrid::meterReading(int row) const
{
    const Reading* r = reading(row);
    return r ? std::get_if<MeterReading>(r) : nullptr;
}

const MeterReading& TextGrid::requireMeterReading(int row) const
{
    if (const MeterReading* m = meterReading(row))
        return *m;
    throw Error(QStringLiteral("строка %1: не показания счетчика").arg(row));
}

void TextGrid::nameRoute(int row, const QString& name)
{
    MeterReading* m = nullptr;
    if (row >= 1 && row <= recordCount() && records_[size_t(row - 1)].reading)
        m = std::get_if<MeterReading>(&*records_[size_t(row - 1)].reading);
    // When the row has no meter reading, or its route column does not exist, Error is raised
    // before anything changes, so the reading and its cell stay in step.
    const int col = m ? routeColumn(m->family) : -1;
    if (col < 0 || col >= columnCount())
        throw Error(QStringLiteral("Строка %1 не показания счетчика: маршрут некуда записать").arg(row));
    m->route = name;
    QStringList& cells = records_[size_t(row - 1)].cells;
    while (cells.size() <= col)
        cells.append(QString());
    cells[col] = name;
    if (observer_.cellChanged)
        observer_.cellChanged(row, col);
}

void TextGrid::removeRecord(int row)
{
    // Row 0 and the empty last row are ignored, like any other row that is no record.
    if (row < 1 || row > recordCount())
        return;
    if (observer_.beforeRemove)
        observer_.beforeRemove(row, row);
    records_.erase(records_.begin() + (row - 1));
    if (observer_.afterRemove)
        observer_.afterRemove();
}

void TextGrid::clear()
{
    if (observer_.beforeReset)
        observer_.beforeReset();
    records_.clear();
    if (observer_.afterReset)
        observer_.afterReset();
}

// Clears the records as well, since old cells would not match the new columns.
void TextGrid::setTitles(QStringList titles)
{
    if (observer_.beforeReset)
        observer_.beforeReset();
    titles_ = std::move(titles);
    records_.clear();
    if (observer_.afterReset)
        observer_.afterReset();
}

} // namespace tk
