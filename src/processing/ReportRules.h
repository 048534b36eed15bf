#pragma once
// The small rules of the reports, pure functions of typed values, so that each can be checked
// with a table of cases apart from the tables and the grids.
#include "common/Regional.h"

#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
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

// A meter's value at a reading, what the checks of the readings and the charts follow: MEAS_1 for
// ТЕЛВ-1 (type 0), the sum of the current MEAS_1, MEAS_2 and MEAS_3 for the other types, an empty
// register counting 0. None when every register it takes is empty: such a reading has no value
// to compare (taken as 0 it would be a fall and a leap).
std::optional<double> meterValue(int type, const std::array<std::optional<double>, 3>& current);

// The checks of the readings, in the order their findings are listed on one date.
enum class Check { Wrap, Decrease, Flat, Jump, NoReadings, WrongDate, Status };
// "Переход через ноль" … "Статус счётчика".
QString checkName(Check check);

// The thresholds of the checks, settings of the program.
struct CheckLimits {
    int flatReadings = 3; // N: the readings of a run without consumption
    int jumpFactor = 3;   // K: how many times the median a day's consumption may reach
    int jumpMinimum = 100; // M: the least consumption of a jump
};

// One reading of a meter as the checks take it.
struct CheckedReading {
    std::int32_t date = 0;  // YYYYMMDD; 0 when empty
    double value = 0;       // meterValue
    bool registers = false; // false: every register of the value is empty
    int status = 0;         // storedStatus
};

// What a check found, with the figures that raised it.
struct Finding {
    Check check = Check::Wrap;
    std::size_t reading = 0;  // the reading that raised it, by its place in the meter's readings
    double previous = 0;      // Wrap, Decrease, Jump: the value at the reading before
    double value = 0;         // Wrap, Decrease, Jump: the value at this reading; Flat: the run's value
    double consumption = 0;   // Wrap: across the wrap
    double perDay = 0, median = 0; // Jump
    int days = 0;             // Flat: from the run's first reading to its last; Jump: of the interval
    int count = 0;            // Flat: the run's readings
    std::int32_t since = 0;   // Flat: the date of the run's first reading
    QStringList lines;        // Status: the lines that are not those of normal working
};

// Every finding on the readings of one meter, given in date order (readings of one date in the
// order they were taken), with the status model of its type (meterStatusModel). A reading with an
// empty date or with every register empty takes part only in the date check, and that only for
// a date that is not empty. `today` is YYYYMMDD.
std::vector<Finding> checkMeter(const std::vector<CheckedReading>& readings, int statusModel, const CheckLimits& limits,
                                std::int32_t today);

// The consumption across a wrap of the register from `previous` to `value`, or none when the
// fall is not a wrap: the previous value at least 0.9 C and the new one below 0.1 C, C the
// smallest power of ten above the previous value.
std::optional<double> wrapConsumption(double previous, double value);
// The median: the middle figure, or the mean of the two middle ones of an even count. 0 when empty.
double medianOf(std::vector<double> figures);
// Whether a reading's date cannot be right: after today or before 01.01.2000 (both YYYYMMDD).
bool wrongDate(std::int32_t date, std::int32_t today);
// A stored STATUS as the status window takes it: a whole number, 0 for an empty field or any
// other value.
int storedStatus(std::optional<double> field);
// A stored TIME_MEAS, "hh:mm" or "hh:mm:ss", as seconds into the day; -1 for anything else. It
// puts the readings of one day in the order they were taken, for the checks and the charts alike.
std::int32_t secondsOfDay(std::string_view time);
// The lines of a status, decoded as the status window decodes it for the model (the value held
// to the model's bounds), without those that tell of normal working.
QStringList statusFindingLines(int statusModel, int status);

// "Подробности" of a finding: its figures, numbers as the report grids write them (computedText).
QString findingDetails(const Finding& f, const regional::Formats& formats);

} // namespace tk::processing
