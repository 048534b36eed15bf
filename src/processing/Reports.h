#pragma once
// The reports of the data-processing program, computed without a window: the readings of a
// period, the consumption between two dates, the balance of main meters against their
// sub-meters, the yearly report, and the checks of the readings. Each fills a ReportGrid of texts, the very cells the window
// shows and the command line writes, in the regional formats in force.
//
// Each report reads each table it needs once, in record order, taking only the columns it uses
// (ReportSources.h), keeps what it needs per meter as it goes and writes the cells at the end.
// The columns are checked by name and kind before anything is computed. A report fills its grid
// type by type: when a table fails part way (a missing reading table, say), the Error goes up and
// the rows of the types done so far stay in the grid.
#include "processing/ReportGrid.h"
#include "processing/ReportOptions.h"

#include <QDate>
#include <QStringList>
#include <array>
#include <vector>

namespace tk::store {
class LocalSql;
}

namespace tk::processing {

struct BalanceGroup;

// The reports, each by what it reads.
enum class Report { Readings, Consumption, Balance, OutOfBalance, Yearly, Checks };

// Every column the report reads, by name and kind (number, text, date), in each of its tables
// that is there; a table that is missing is left to the report's own read, which names it.
// Error naming the table and the column when one is missing or of another kind. Each report
// checks first, before it computes anything.
void checkReportColumns(store::LocalSql& sql, Report report);

void readingsReport(store::LocalSql& sql, const ReportInputs& in, ReportGrid& out, const Progress& progress = {});
void consumptionReport(store::LocalSql& sql, const ReportInputs& in, ReportGrid& out, const Progress& progress = {});
void yearlyReport(store::LocalSql& sql, const ReportInputs& in, ReportGrid& out, const Progress& progress = {});

// The checks of the readings: one row per finding of checkMeter on each meter number's readings
// of its own table, and one per route point of types 0-4 without a reading in the period. A
// finding is shown when the reading that raised it lies in the period (a wrong date whatever
// the period), at the filtered street and house, and, with a route given, when the meter has a
// row of that route in the route table (a point without readings: when it is one). Rows by
// street and house in Russian order, meter number, date (an empty one first) and check.
void checksReport(store::LocalSql& sql, const ReportInputs& in, ReportGrid& out, const Progress& progress = {});

// The energy value of a meter at its first reading on or after the date: the single register of
// type 0, the sum of the three billing-day registers otherwise; 0 without such a reading.
double meterValueAt(store::LocalSql& sql, int type, qint64 number, const QDate& date);

// The balance of the groups, in the given order, over the period: one main row per group and one
// extra row for each further left-out sub-meter. Its title names every group.
void balanceReport(store::LocalSql& sql, const std::vector<BalanceGroup>& groups, const QDate& from, const QDate& to,
                   ReportGrid& out, const Progress& progress = {});

// The route-table meters of each type (code order) that are in no balance group of that type,
// once per route-table row.
std::array<QStringList, 5> outOfBalance(store::LocalSql& sql);
// The same as a grid: one column per type, headed by its balance-dialog label.
ReportGrid outOfBalanceGrid(const std::array<QStringList, 5>& lists);

// YYYYMMDD of a date, as the table scans compare dates.
inline std::int32_t dateKey(const QDate& d) { return d.year() * 10000 + d.month() * 100 + d.day(); }
// The date of such a key.
inline QDate dateOfKey(std::int32_t k) { return QDate(k / 10000, k / 100 % 100, k % 100); }
// The scan's progress passed on to the gauge.
std::function<void(std::uint32_t, std::uint32_t)> scanProgress(const Progress& progress);

} // namespace tk::processing
