#pragma once
// The decoded records behind the reader-data grids. A family grid is a view of its readings: the
// texts of a row are made once from its reading (readingCells) for the window and the add-on's text
// export, while the local store and the exports take the values from the reading itself, so that
// no number, date or time is written under the regional formats and read back.
#include "common/Families.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QTime>
#include <array>
#include <cstdint>
#include <optional>
#include <variant>

namespace tk {

namespace regional {
class Formats;
}

// A time of day as the reader's clock keeps it: hour, minute and second bytes in BCD. The grids
// show the bytes as they are, two hexadecimal digits each, so a damaged byte shows too.
struct ClockBytes {
    uint8_t hour = 0;
    uint8_t minute = 0;
    uint8_t second = 0;

    // The time of day the bytes name; invalid when a byte is not two decimal digits or lies past
    // its range, exactly when the text they show is no time of day.
    QTime time() const;
};

// A record of one of the five meter families.
struct MeterReading {
    Family family = Family::Telv2;
    qint64 account = 0;                // the personal account; the record carries none when 0 or below
    QString street;                    // empty when the record names none
    QString house;                     // number and suffix as shown; empty when the record carries none
    int number = 0;                    // the meter number as shown (six digits): 0 .. 999999
    QDate date;                        // invalid when the record's date bytes form no date
    ClockBytes time;                   // hour and minute
    std::optional<int> status;         // the status byte; ТЕЛВ-1 records carry none
    qint64 quarters = 0;               // ТЕЛВ-1: the reading, in 1/4000 of its unit
    std::array<qint64, 6> registers{}; // the other families: tariffs 1-3, then 1-3 at the billing date
    int checkSum = 0;
    int workMinutes = 0;               // the meter's running time
    int corrections = 0;
    int difference = 0;                // -128 .. 127
    QString route;                     // the name of the route's database; empty when none (or not yet known)

    // ТЕЛВ-1: the reading as the grid shows it, to three decimals.
    double reading() const;
};

// A contact of a sensor module with the ЖКВ reader.
struct SensorContact {
    QDate date; // invalid when the date bytes form no date
    ClockBytes time;
};

// A record of a ЖКВ sensor module; the short form carries session numbers and a reception count,
// the long one four channels.
struct SensorReading {
    int number = 0; // as shown (six digits)
    SensorContact first;
    SensorContact last;
    qint64 initialReading = 0;
    qint64 finalReading = 0;
    std::optional<int> firstSession;
    std::optional<int> lastSession;
    std::optional<int> receptions;
    std::optional<std::array<int, 4>> channels;
};

using Reading = std::variant<MeterReading, SensorReading>;

// Columns of a family's reader-data grid; -1 where the family has none.
int routeColumn(Family f);
int statusColumn(Family f);
int numberColumn(Family f);

// The texts of a reading's grid row, column by column: numbers in decimal (the meter number in six
// digits), dates in the short date format, clock bytes in hexadecimal, the running time as H:MM, the
// ТЕЛВ-1 reading with three decimals and the decimal separator of the formats; a cell the record
// does not fill stays empty.
QStringList readingCells(const Reading& reading, const regional::Formats& formats);

// A meter or module number as the grids show it: six digits with leading zeros (its last six).
QString sixDigits(int number);

// A meter's time of day as its grid cell shows it: hour and minute bytes, "08:05".
QString clockText(const ClockBytes& time);

// How a spreadsheet takes a cell of a reading's row. A number is written as its value; a date or a
// time as its text; the names the reader keeps (street, house, route) are text that is written as
// a number only where it reads as one, like the cells of any other grid.
struct SheetCell {
    enum class Kind { Text, Number, Name };
    Kind kind = Kind::Text;
    double number = 0; // Number
};
SheetCell sheetCell(const Reading& reading, int column);

} // namespace tk
