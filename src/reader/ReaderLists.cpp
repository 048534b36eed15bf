/*
 * Decodes reply frames into cell texts. Journal records of 21, 24 or 27 bytes hold three tariff
 * readings in fields of 3, 4 or 5 bytes. Diary records of 13, 25, 28 or 32 bytes hold a status
 * and, above 13 bytes, three readings. Both leave the meter columns empty while the meter and type
 * repeat. The RepeatSuppression passed in carries that state from call to call, so records must be
 * decoded in arrival order. Database names are cut from a fixed 12-byte field.
 */
#include "reader/ReaderLists.h"

#include "common/Bcd.h"
#include "common/Reading.h"
#include "reader/Bytes.h"
#include "common/Cp1251.h"
#include "common/Regional.h"

namespace tk::reader {
namespace {

using bytes::hex2;
using bytes::le32signed;

// Fields here are at most 5 bytes, so the value fits a qint64.
qint64 le(const uint8_t* p, int count)
{
    return qint64(bytes::le(p, count)); // at most 40 bits here
}

// Columns 0 and 1: written only when the meter or its type differs from the previous record's.
void meterColumns(const uint8_t* frame, RepeatSuppression& repeat, QStringList& cells)
{
    // The meter number is BCD in bytes 3 to 5; the type is byte 6.
    const int number = meterNumber(frame + 3);
    const int type = frame[6];
    // When both match the previous record, columns 0 and 1 stay empty.
    if (number != repeat.prevMeter || type != repeat.prevType) {
        cells[0] = meterNumberText(frame + 3);
        cells[1] = meterTypeName(type);
        repeat.prevMeter = number;
        repeat.prevType = type;
    }
}

} // namespace

QString meterTypeName(int code)
{
    switch (code) {
    case 0xA0: return QStringLiteral("ТЕЛВ-2");
    case 0xA1: return QStringLiteral("ВАКЛ-4");
    case 0xA2: return QStringLiteral("ТЕЛВ-1");
    case 0xA3: return QStringLiteral("ВАКЛ-ДР");
    case 0xA4: return QStringLiteral("ВАКЛ-ПДР");
    default: return {};
    }
}

int meterNumber(const uint8_t* bcd)
{
    // For example, 0x12 0x34 0x56 gives 12*10000 + 34*100 + 56 = 123456.
    return BcdToByte(bcd[0]) * 10000 + BcdToByte(bcd[1]) * 100 + BcdToByte(bcd[2]);
}

int shownMeterNumber(const uint8_t* bcd)
{
    // For example, 0xA1 0x00 0x00 reads as 101*10000 = 1010000, which is shown as 010000.
    return meterNumber(bcd) % 1000000;
}

QString meterNumberText(const uint8_t* bcd)
{
    return sixDigits(shownMeterNumber(bcd));
}

std::optional<QStringList> decodeJournalRecord(const uint8_t* frame, int length, RepeatSuppression& repeat)
{
    if (length != 21 && length != 24 && length != 27)
        return std::nullopt;
    QStringList cells(7);
    meterColumns(frame, repeat, cells);
    cells[2] = hex2(frame[8]) + QLatin1Char('.') + QStringLiteral("%1").arg(frame[7], 2, 10, QLatin1Char('0'));
    // The field width follows the length. At 21 bytes, plain 3-byte numbers sit at 9, 12 and 15.
    // At 24, signed 4-byte values go through quartersOfMilli. At 27, 5-byte values do. In each
    // case the fields end exactly where the last three bytes begin.
    for (int k = 0; k < 3; ++k) {
        if (length == 21)
            cells[3 + k] = QString::number(le(frame + 9 + 3 * k, 3));
        else if (length == 24)
            cells[3 + k] = regional::quartersOfMilli(le32signed(frame + 9 + 4 * k));
        else
            cells[3 + k] = regional::quartersOfMilli(le(frame + 9 + 5 * k, 5));
    }
    const qint64 w = le(frame + length - 3, 3);
    // 120 units per hour and 2 per minute: w = 7500 shows "62:30". Minutes are not padded, so w =
    // 2 shows "0:1".
    cells[6] = QString::number(w / 120) + QLatin1Char(':') + QString::number((w % 120) >> 1);
    return cells;
}

std::optional<QStringList> decodeDiaryRecord(const uint8_t* frame, int length, RepeatSuppression& repeat)
{
    if (length != 13 && length != 25 && length != 28 && length != 32)
        return std::nullopt;
    QStringList cells(8);
    meterColumns(frame, repeat, cells);
    cells[2] = QString::number(frame[7]);
    cells[3] = hex2(frame[10]) + QLatin1Char('.') + hex2(frame[11]) + QLatin1Char(' ') + hex2(frame[9])
        + QLatin1Char(':') + hex2(frame[8]);
    // The status is the last byte for lengths 13, 25 and 28. At 32 it is two bytes at 27, and
    // bytes 29 to 31 are not shown.
    switch (length) {
    case 13: cells[4] = QString::number(frame[12]); break;
    case 25: cells[4] = QString::number(frame[24]); break;
    case 28: cells[4] = QString::number(frame[27]); break;
    case 32: cells[4] = QString::number(le(frame + 27, 2)); break;
    }
    // A 13-byte record has no readings, so cells 5 to 7 stay empty. At 25 bytes the readings are
    // signed 4-byte values; at 28 and 32 they are 5-byte values.
    for (int k = 0; k < 3 && length > 13; ++k) {
        if (length == 25)
            cells[5 + k] = regional::quartersOfMilli(le32signed(frame + 12 + 4 * k));
        else
            cells[5 + k] = regional::quartersOfMilli(le(frame + 12 + 5 * k, 5));
    }
    return cells;
}

QString decodeDbName(const uint8_t* frame)
{
    int first = 3;
    int last = 14;
    // Bytes 3 to 14 are trimmed of bytes up to 32 at both ends. An all-blank name leaves first at
    // 15 and last at 14, giving length 0 and an empty name.
    while (first <= last && frame[first] <= 32)
        ++first;
    while (last >= first && frame[last] <= 32)
        --last;
    return fromCp1251(reinterpret_cast<const char*>(frame + first), last - first + 1);
}

} // namespace tk::reader
