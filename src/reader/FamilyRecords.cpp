/*
 * Turns one reply frame into a FamilyRecord. decodeFamilyRecord() first rejects any length that is
 * neither of the family's two forms, then chooses a decoder. Telv1 and Zkv have their own
 * decoders, and every other family uses the multi-tariff one. The meter decoders share the
 * number-and-date and route helpers. A route database above 7 takes its cached name; if the name
 * is empty, routeDbToName is set so the caller can ask the reader for it. Dates that are not valid
 * leave their cell empty and add the meter's number to invalidDates.
 */
#include "reader/FamilyRecords.h"

#include "common/Bcd.h"
#include "reader/Bytes.h"
#include "common/Cp1251.h"
#include "reader/ReaderLists.h"
#include "reader/StreetList.h"

namespace tk::reader {
namespace {

using bytes::le;
using bytes::le32signed;

// Number and date of every meter family; the date message names the meter.
void numberAndDate(const uint8_t* f, int year, MeterReading& m, FamilyRecord& r)
{
    // The meter number starts at byte 3; the day and month bytes are at 8 and 9.
    m.number = shownMeterNumber(f + 3);
    m.date = recordDate(f[8], f[9], year);
    if (!m.date.isValid())
        r.invalidDates.push_back(meterNumberText(f + 3));
}

// The route: the cached name, or a request for it. A database number beyond the reader's 64
// names no database at all (a damaged record); its route stays empty rather than asking the
// reader for a name it would refuse, over and over.
void route(int db, const DbNames& names, MeterReading& m, FamilyRecord& r)
{
    // A database number at or beyond the name cache's size gets no route and no name request.
    if (db >= int(names.size()))
        return;
    if (!names[size_t(db)].isEmpty())
        m.route = names[size_t(db)];
    else
        r.routeDbToName = db;
}

FamilyRecord decodeTelv1(const uint8_t* f, int length, int year, const StreetList& streets, const DbNames& names)
{
    FamilyRecord r;
    MeterReading m;
    m.family = Family::Telv1;
    numberAndDate(f, year, m, r);
    // Byte 7 comes first, then byte 6, and seconds are always zero.
    m.time = {f[7], f[6], 0};
    m.quarters = le32signed(f + 10);
    if (length == 21) {
        // In the short form, the low 6 bits of byte 14 are the database number and its top two
        // bits extend the house number. For example, 0xC9 gives database 9 and a house of byte 15
        // + 768.
        const int db = f[14] & 0x3F;
        if (f[15] != 0)
            m.house = houseText(f[15] + 256 * (f[14] >> 6), f[16]);
        m.account = le32signed(f + 17);
        // Databases 0-7 have no route.
        if (db >= 8)
            route(db, names, m, r);
    } else {
        // In the long form, byte 14 is the whole database number and byte 15 is an index into the
        // street list. The house number is 14 bits: the low 6 bits of byte 16, then byte 17. The
        // top two bits of byte 16 become bits 32-33 of the account; for example, 0x41 and 0x02
        // give house 258 and add 1<<32 to the account.
        const int db = f[14];
        if (db > 7) {
            m.street = streets.nameOf(f[15]);
            const QString house = houseText(((f[16] & 0x3F) << 8) | f[17], f[18]);
            if (house != QLatin1String("0"))
                m.house = house;
            m.account = qint64(le(f + 19, 4)) + (qint64(f[16] >> 6) << 32);
            route(db, names, m, r);
        }
    }
    r.reading = std::move(m);
    return r;
}

FamilyRecord decodeMultiTariff(Family family, const uint8_t* f, int length, int year, const StreetList& streets,
                               const DbNames& names)
{
    FamilyRecord r;
    MeterReading m;
    m.family = family;
    numberAndDate(f, year, m, r);
    m.time = {f[7], f[6], 0};
    m.status = f[10];
    if (length == 37) {
        // Each 16-bit register at bytes 12-23 takes a 17th bit from byte 11, at bit positions 0,
        // 1, 2, 4, 5 and 6; bit 3 is skipped.
        static constexpr int bit16[6] = {0, 1, 2, 4, 5, 6};
        for (int k = 1; k <= 6; ++k)
            m.registers[size_t(k - 1)] = qint64(((f[11] >> bit16[k - 1]) & 1) * 65536 + le(f + 10 + 2 * k, 2));
        m.checkSum = f[24];
        m.corrections = f[25];
        // The 24-bit field's lowest bit is dropped.
        m.workMinutes = int(le(f + 26, 3) >> 1);
        m.difference = int8_t(f[29]);
        const int db = f[30] & 0x3F;
        if (f[31] != 0)
            m.house = houseText(f[31] + 256 * (f[30] >> 6), f[32]);
        m.account = le32signed(f + 33);
        if (db >= 8)
            route(db, names, m, r);
    } else {
        // In the long form, the six registers are 3 bytes each, at bytes 11-28.
        for (int k = 1; k <= 6; ++k)
            m.registers[size_t(k - 1)] = qint64(le(f + 8 + 3 * k, 3));
        m.checkSum = f[29];
        m.corrections = f[30];
        m.workMinutes = int(le(f + 31, 3) >> 1);
        m.difference = int8_t(f[34]);
        const int db = f[35];
        if (db > 7) {
            m.street = streets.nameOf(f[36]);
            const QString house = houseText(((f[37] & 0x3F) << 8) | f[38], f[39]);
            if (house != QLatin1String("0"))
                m.house = house;
            m.account = qint64(le(f + 40, 4)) + (qint64(f[37] >> 6) << 32);
            route(db, names, m, r);
        }
    }
    r.reading = std::move(m);
    return r;
}

FamilyRecord decodeZkv(const uint8_t* f, int length, int year)
{
    FamilyRecord r;
    SensorReading s;
    s.number = shownMeterNumber(f + 3);
    // The contacts are 5 bytes each: the first at 6-10, the last at 15-19.
    const auto contact = [&](int at) {
        // second, minute, hour, then the two date bytes
        SensorContact c{recordDate(f[at + 3], f[at + 4], year), {f[at + 2], f[at + 1], f[at]}};
        if (!c.date.isValid())
            r.invalidDates.push_back(meterNumberText(f + 3));
        return c;
    };
    s.first = contact(6);
    s.last = contact(15);
    // The short form has 3-byte readings, session bytes and a reception count. The long form has
    // 4-byte readings, which use the bytes of the session fields, plus four 2-byte channel counts
    // at 24-31.
    if (length == 26) {
        s.initialReading = qint64(le(f + 11, 3));
        s.firstSession = f[14];
        s.finalReading = qint64(le(f + 20, 3));
        s.lastSession = f[23];
        s.receptions = int(le(f + 24, 2));
    } else {
        s.initialReading = qint64(le(f + 11, 4));
        s.finalReading = qint64(le(f + 20, 4));
        std::array<int, 4> channels{};
        for (int c = 0; c < 4; ++c)
            channels[size_t(c)] = int(le(f + 24 + 2 * c, 2));
        s.channels = channels;
    }
    r.reading = std::move(s);
    return r;
}

} // namespace

std::array<int, 2> recordLengths(Family f)
{
    switch (f) {
    case Family::Telv1: return {21, 23};
    case Family::Zkv: return {26, 32};
    default: return {37, 44};
    }
}

bool isRecordLength(Family f, int length)
{
    const auto l = recordLengths(f);
    return length == l[0] || length == l[1];
}

QDate recordDate(uint8_t dayByte, uint8_t monthByte, int currentYear)
{
    int year = currentYear;
    const int bits = dayByte >> 6;
    // The double modulo keeps the remainder non-negative. The loop steps back at most 3 years: if
    // the current year mod 4 is 1 and the bits are 3, it goes back two.
    while (((year % 4) + 4) % 4 != bits)
        --year;
    // The top bits are masked off before the BCD conversion: the month keeps 5 bits and the day
    // keeps 6.
    return QDate(year, BcdToByte(monthByte & 0x1F), BcdToByte(dayByte & 0x3F));
}

QString houseText(int number, uint8_t suffix)
{
    QString text = QString::number(number);
    if (suffix >= 1 && suffix <= 64)
        text += QLatin1Char('/') + QString::number(suffix);
    else if (suffix >= 65) {
        // A suffix of 65 or above is one Windows-1251 byte, converted on its own.
        const char c = char(suffix);
        text += fromCp1251(&c, 1);
    }
    return text;
}

std::optional<FamilyRecord> decodeFamilyRecord(Family f, const uint8_t* frame, int length, int currentYear,
                                               const StreetList& streets, const DbNames& dbNames)
{
    // A length of neither form gives nullopt, and FamilyRead takes that as the end of the read.
    if (!isRecordLength(f, length))
        return std::nullopt;
    switch (f) {
    case Family::Telv1: return decodeTelv1(frame, length, currentYear, streets, dbNames);
    case Family::Zkv: return decodeZkv(frame, length, currentYear);
    default: return decodeMultiTariff(f, frame, length, currentYear, streets, dbNames);
    }
}

} // namespace tk::reader
