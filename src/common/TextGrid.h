#pragma once
// A grid of text cells, the hand-over point between the reader side and the store and exports.
// Row 0 holds the column titles, rows 1 .. rowCount() - 2 one record each, and the last row is
// always present and empty, so an empty grid has two rows.
//
// A reader-data grid is a view of decoded readings: each of its records keeps the reading its
// texts were made from, and the store and the exports take their values from there. The journal
// and diary grids hold text only.
#include "common/Reading.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <optional>
#include <vector>

namespace tk {

namespace regional {
class Formats;
}

class TextGrid {
public:
    struct Observer {
        std::function<void(int firstRow, int lastRow)> beforeInsert; // grid rows, not records
        std::function<void()> afterInsert;
        std::function<void(int firstRow, int lastRow)> beforeRemove;
        std::function<void()> afterRemove;
        std::function<void()> beforeReset;
        std::function<void()> afterReset;
        std::function<void(int row, int col)> cellChanged;
    };

    explicit TextGrid(QStringList titles = {});

    int columnCount() const { return int(titles_.size()); }
    int rowCount() const { return int(records_.size()) + 2; }
    int recordCount() const { return int(records_.size()); }
    const QStringList& titles() const { return titles_; }

    // Row 0 gives the titles; the last row and cells beyond a row's end give empty text.
    QString cell(int row, int col) const;

    // Appends one record in front of the always-empty last row; returns its grid row.
    int appendRecord(QStringList cells);
    // The same for a decoded reading: its texts are made here, once, with the formats given.
    int appendReading(Reading reading, const regional::Formats& formats);
    // The reading a record shows; nullptr for a record of text only and for rows that are no record.
    const Reading* reading(int row) const;
    const MeterReading* meterReading(int row) const;
    // The meter reading of a row that must show one (a record to store or export); Error naming
    // the row otherwise.
    const MeterReading& requireMeterReading(int row) const;
    // The route name of a meter reading, which the reader gives after the record: the reading and
    // its route cell. Error for a row that shows no meter reading.
    void nameRoute(int row, const QString& name);
    void removeRecord(int row);
    void clear();                                         // back to titles + one empty row
    void setTitles(QStringList titles);                   // also clears

    void setObserver(Observer o) { observer_ = std::move(o); }

private:
    struct Record {
        QStringList cells;
        std::optional<Reading> reading;
    };

    int append(Record record);

    QStringList titles_;
    std::vector<Record> records_;
    Observer observer_;
};

} // namespace tk
