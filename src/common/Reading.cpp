/*
 * Turns one decoded Reading into its grid row. columnCount fixes the row's width from the variant
 * and the family. cellOf makes a typed Cell for each column through meterCell or sensorCell.
 * textOf renders that Cell as text and sheetCell as a spreadsheet value, so the window, the text
 * export and the sheets share one column layout. routeColumn, statusColumn and numberColumn must
 * stay in step with meterCell and sensorCell.
 */
#include "common/Reading.h"

#include "common/Bcd.h"
#include "common/Regional.h"

namespace tk {
namespace {

// What one cell of a reading's row holds. Texts are built character by character: a long read
// makes thousands of rows, and the general formatting functions would cost more than the decoding.
struct Cell {
    enum Kind { Empty, SixDigits, Integer, Quarters, Date, Time, Contact, WorkTime, Name };
    Kind kind = Empty;
    qint64 value = 0;              // SixDigits, Integer, Quarters, WorkTime (minutes)
    QDate date;                    // Date, Contact
    ClockBytes clock;              // Time, Contact
    // Points into the reading, so a Cell must not outlive the reading it was made from.
    const QString* name = nullptr; // Name

    // The braces fill the fields in declaration order: kind, value, date, clock, name.
    static Cell integer(qint64 v) { return {Integer, v}; }
    static Cell named(const QString& s) { return {Name, 0, {}, {}, &s}; }
};

Cell meterCell(const MeterReading& r, int col)
{
    switch (col) {
    // An account of 0 or below means the record carries none, so the cell stays empty rather than
    // showing 0.
    case 0: return r.account > 0 ? Cell::integer(r.account) : Cell();
    case 1: return Cell::named(r.street);
    case 2: return Cell::named(r.house);
    case 3: return {Cell::SixDigits, r.number};
    case 4: return {Cell::Date, 0, r.date};
    case 5: return {Cell::Time, 0, {}, r.time};
    case 6: return r.status ? Cell::integer(*r.status) : Cell();
    default: break;
    }
    // Telv1 rows stop at nine columns: column 7 holds the reading in quarters and column 8 the
    // route, the column routeColumn gives this family.
    if (r.family == Family::Telv1) {
        if (col == 7)
            return {Cell::Quarters, r.quarters};
        return col == 8 ? Cell::named(r.route) : Cell();
    }
    // Columns 7 to 12 are the six registers in order; column 9, for example, reads registers[2].
    if (col >= 7 && col <= 12)
        return Cell::integer(r.registers[size_t(col - 7)]);
    switch (col) {
    case 13: return Cell::integer(r.checkSum);
    case 14: return {Cell::WorkTime, r.workMinutes};
    case 15: return Cell::integer(r.corrections);
    case 16: return Cell::integer(r.difference);
    case 17: return Cell::named(r.route);
    default: return {};
    }
}

Cell sensorCell(const SensorReading& r, int col)
{
    const auto optional = [](const std::optional<int>& v) { return v ? Cell::integer(*v) : Cell(); };
    switch (col) {
    case 0: return {Cell::SixDigits, r.number};
    case 1: return {Cell::Contact, 0, r.first.date, r.first.time};
    case 2: return {Cell::Contact, 0, r.last.date, r.last.time};
    case 3: return Cell::integer(r.initialReading);
    case 4: return Cell::integer(r.finalReading);
    case 5: return optional(r.firstSession);
    case 6: return optional(r.lastSession);
    case 7: return optional(r.receptions);
    default: break;
    }
    // A short-form record has no channels, so its four channel columns stay empty.
    if (col >= 8 && col <= 11 && r.channels)
        return Cell::integer((*r.channels)[size_t(col - 8)]);
    return {};
}

int columnCount(const Reading& r)
{
    // Sensor rows are 12 cells wide, Telv1 meter rows 9, and every other meter family 18.
    if (std::holds_alternative<SensorReading>(r))
        return 12;
    return std::get<MeterReading>(r).family == Family::Telv1 ? 9 : 18;
}

Cell cellOf(const Reading& r, int col)
{
    if (const auto* m = std::get_if<MeterReading>(&r))
        return meterCell(*m, col);
    return sensorCell(std::get<SensorReading>(r), col);
}

// Writes minutes as H:MM. For 125: 125 / 60 = 2 hours, and 125 % 60 = 5 split into the digits 0
// and 5, giving "2:05". Hours are not padded and may pass 24.
QString workTimeText(qint64 minutes)
{
    QString s = QString::number(minutes / 60);
    s += QLatin1Char(':');
    s += QChar(u'0' + char16_t(minutes % 60 / 10));
    s += QChar(u'0' + char16_t(minutes % 10));
    return s;
}

QString textOf(const Cell& c, const regional::Formats& fm)
{
    switch (c.kind) {
    case Cell::Empty: return {};
    case Cell::SixDigits: return sixDigits(int(c.value));
    case Cell::Integer: return QString::number(c.value);
    case Cell::Quarters: return fm.quartersOfMilli(c.value);
    case Cell::Date: return fm.shortDate(c.date);
    case Cell::Time: return clockText(c.clock);
    // A contact shows the date, then the hour and minute, then the second byte in hex, so a whole
    // cell reads like the date followed by "08:05:30". An invalid date blanks the cell even when
    // the clock bytes are set.
    case Cell::Contact: {
        if (!c.date.isValid())
            return {};
        QString s = fm.shortDate(c.date);
        s += QLatin1Char(' ');
        s += clockText(c.clock);
        s += QLatin1Char(':');
        appendHex2(s, c.clock.second);
        return s;
    }
    case Cell::WorkTime: return workTimeText(c.value);
    case Cell::Name: return *c.name;
    }
    return {};
}

// A byte of two decimal digits, or -1.
int decimalByte(uint8_t b)
{
    // Each nibble must be 0 to 9 before BcdToByte sees the byte; 0x5A, for example, gives -1.
    return (b >> 4) <= 9 && (b & 0x0F) <= 9 ? BcdToByte(b) : -1;
}

} // namespace

QTime ClockBytes::time() const
{
    const int h = decimalByte(hour);
    const int m = decimalByte(minute);
    const int s = decimalByte(second);
    // A byte that is not two decimal digits gives an invalid time. A decimal byte out of range,
    // such as hour 0x25, passes this check, and QTime rejects it next.
    if (h < 0 || m < 0 || s < 0)
        return {};
    return QTime(h, m, s); // invalid past 23:59:59
}

double MeterReading::reading() const
{
    return regional::quartersOfMilliValue(quarters);
}

int routeColumn(Family f)
{
    // Zkv grids have no route column; Telv1 rows are 9 cells wide, so the route sits at 8, and the
    // other meters' at 17.
    return f == Family::Zkv ? -1 : f == Family::Telv1 ? 8 : 17;
}

int statusColumn(Family f)
{
    return f == Family::Zkv ? -1 : 6;
}

int numberColumn(Family f)
{
    return f == Family::Zkv ? 0 : 3;
}

QString sixDigits(int number)
{
    // Fills digits from the right and stops once the number reaches zero. 42 gives "000042" and 0
    // stays "000000"; 1234567 gives "234567", as only six places exist. A negative number also
    // gives "000000".
    QString s(6, QLatin1Char('0'));
    for (int i = 5; i >= 0 && number > 0; --i, number /= 10)
        s[i] = QChar(u'0' + char16_t(number % 10));
    return s;
}

QString clockText(const ClockBytes& time)
{
    QString s;
    s.reserve(8);
    // The bytes are written in hex, so a damaged byte stays visible; the seconds are left out and
    // only sensor contacts add them.
    appendHex2(s, time.hour);
    s += QLatin1Char(':');
    appendHex2(s, time.minute);
    return s;
}

QStringList readingCells(const Reading& reading, const regional::Formats& formats)
{
    const int n = columnCount(reading);
    QStringList cells;
    cells.reserve(n);
    for (int c = 0; c < n; ++c)
        cells.append(textOf(cellOf(reading, c), formats));
    return cells;
}

SheetCell sheetCell(const Reading& reading, int column)
{
    const Cell c = cellOf(reading, column);
    switch (c.kind) {
    case Cell::SixDigits:
    // Both number kinds go out as plain values, so in a sheet the meter number loses its leading
    // zeros.
    case Cell::Integer: return {SheetCell::Kind::Number, double(c.value)};
    case Cell::Quarters: return {SheetCell::Kind::Number, regional::quartersOfMilliValue(c.value)};
    // No value is carried here; the writer decides from the row's text whether a name reads as a
    // number.
    case Cell::Name: return {SheetCell::Kind::Name};
    // Dates, times, contacts, running time and empty cells fall through to Text.
    default: return {};
    }
}

} // namespace tk
