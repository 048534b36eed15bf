#pragma once
// The small rules of the reports, pure functions of typed values, so that each can be checked
// with a table of cases apart from the tables and the grids.
#include <QString>
#include <array>
#include <cstdint>
#include <vector>

namespace tk::dbf {
struct Value;
}

namespace tk::processing {

// The registers that give a reading's three tariff values: ТЕЛВ-1 (type 0) has only MEAS_1;
// the other types the current registers or those of the billing day.
std::vector<const char*> tariffColumns(int type, bool current);

// "Нараб.": whole hours, a colon and the minutes without a leading zero; empty below one minute
// and for anything that is not a number.
QString workTimeText(const dbf::Value& minutes);

// Where a reading lands in the yearly report of `year`: its month 1..12, 13 for a later year,
// 0 for none. With the billing-day registers a reading counts for its own month; with the
// current registers a reading taken before the billing day counts for the month before, and
// January's early readings for none. `date` is YYYYMMDD.
int monthSlot(std::int32_t date, int year, bool current, int billingDay);

// Whether a reading of the yearly report, taken in number and date order, starts a new row: a
// new meter number, or an account other than the last one the meter's readings named (a meter
// that went to another household). `account` is the last non-empty account of the open row.
bool startsNewMeter(bool rowOpen, bool numberDiffers, const QString& rowPers, const QString& account);

// The value of a meter for the balance: the single register of ТЕЛВ-1, the sum of the three
// billing-day registers otherwise (given in that order).
double balanceValue(int type, const std::array<double, 3>& registers);

} // namespace tk::processing
