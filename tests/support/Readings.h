#pragma once
// Readings as a family read leaves them in its grid, for the tests of what takes them from there:
// the store and the exports.
#include "common/Bcd.h"
#include "common/Reading.h"
#include "common/Regional.h"
#include "common/TextGrid.h"

#include <QDate>
#include <QStringList>
#include <vector>

namespace tk::test {

// The clock bytes of a time of day (BCD), as the reader sends them.
inline ClockBytes clockAt(int hour, int minute)
{
    return {ByteToBcd(hour), ByteToBcd(minute), 0};
}

// A three-tariff reading with every cell filled: account 123, ЛЕНИНА 12А, status 4, registers
// 100, 200, 300, 90, 190, 290, check sum 17, running time 1234:05, 2 corrections, difference -5,
// route Центр. Tests change the fields they are about.
inline MeterReading threeTariffReading(int number, const QDate& date, ClockBytes time, Family family = Family::Telv2)
{
    MeterReading m;
    m.family = family;
    m.account = 123;
    m.street = QStringLiteral("ЛЕНИНА");
    m.house = QStringLiteral("12А");
    m.number = number;
    m.date = date;
    m.time = time;
    m.status = 4;
    m.registers = {100, 200, 300, 90, 190, 290};
    m.checkSum = 17;
    m.workMinutes = 1234 * 60 + 5;
    m.corrections = 2;
    m.difference = -5;
    m.route = QStringLiteral("Центр");
    return m;
}

// A ТЕЛВ-1 reading: no account, street, house or status; the reading in 1/4000.
inline MeterReading singleRegisterReading(int number, const QDate& date, ClockBytes time, qint64 quarters)
{
    MeterReading m;
    m.family = Family::Telv1;
    m.number = number;
    m.date = date;
    m.time = time;
    m.quarters = quarters;
    m.route = QStringLiteral("Центр");
    return m;
}

inline QStringList threeTariffTitles()
{
    return {"лиц.счет", "улица", "дом", "счетчик", "дата", "время", "статус", "1 тариф", "2 тариф", "3 тариф",
            "1 тар.на расч.", "2 тар.на расч.", "3 тар.на расч.", "контр. сумма", "нараб.", "коррекции", "разница",
            "маршрут"};
}
inline QStringList singleRegisterTitles()
{
    return {"лиц.счет", "улица", "дом", "счетчик", "дата", "время", "статус", "показания", "маршрут"};
}

// A grid of readings, their texts made with the locale in force.
inline TextGrid readingGrid(const QStringList& titles, const std::vector<Reading>& readings)
{
    TextGrid g(titles);
    const regional::Formats formats;
    for (const Reading& r : readings)
        g.appendReading(r, formats);
    return g;
}

} // namespace tk::test
