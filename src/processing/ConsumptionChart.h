#pragma once
// Consumption per calendar month, for the charts: of one meter, of a balance group (its main
// meter against the sum of its sub-meters) and of a route (the sum of its meters). Computed
// without a window; the chart window draws it and the command line writes it.
//
// A month's consumption is the meter's value at its first reading on or after the first day of
// the next month, minus its value at its first reading on or after the month's first day; empty
// when either reading is missing or both are the same reading (a month before the meter's first
// reading, or a month without a reading of its own). A meter is its number in its type's table,
// whatever the address; its readings are taken in date order, readings of one date in table
// order.
#include "processing/ReportGrid.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <array>
#include <cstdint>
#include <optional>
#include <vector>

namespace tk::store {
class LocalSql;
}

namespace tk::processing {

// A reading as the month rule takes it.
struct DatedValue {
    std::int32_t date; // YYYYMMDD
    double value;
    std::int32_t time = -1; // secondsOfDay of TIME_MEAS: orders the readings of one date
};

// The consumption of `count` months from `firstMonth` on (its day is ignored), from a meter's
// readings in date order, those of one date by their time (the earliest is the date's first).
std::vector<std::optional<double>> monthlyConsumption(const std::vector<DatedValue>& readings, const QDate& firstMonth,
                                                      int count);

// How many months a chart shows, ending with the chosen month.
inline constexpr int kChartMonths = 24;

// What a chart shows: bars per month, side by side, and optionally a line on an axis of its own.
struct ChartSeries {
    QString caption;
    std::vector<std::optional<double>> values; // one per month; none: no value that month
};

struct ChartData {
    QString title;
    std::vector<QDate> months; // first days, oldest first
    std::vector<ChartSeries> bars;
    std::optional<ChartSeries> line; // in per cent
    QString valueAxis; // the bars' unit
    QString lineAxis;  // the line's unit
};

// The month as the charts name it: "MM.YYYY".
QString chartMonthText(const QDate& month);

// One meter: its consumption over the months ending with `lastMonth` ("Потребление") and the same
// months a year before ("Год назад"). Without a type the meter is looked for in every reading
// table, then in the route table: Error when it is found under no type or under several.
ChartData meterChart(store::LocalSql& sql, qint64 number, std::optional<int> type, const QDate& lastMonth);

// A balance group: the main meter's consumption times the group's coefficient ("Счётчик
// баланса"), the sum of its sub-meters' consumption ("Абонентские счётчики"), and the loss
// ("Потери (%)": main minus sub-meters, in per cent of main, to one decimal). The sum takes the
// sub-meters that have a value that month and is empty when none has; the loss is empty when
// either side is, or the main side is 0. Error when Balance.dbf holds no such group.
ChartData groupChart(store::LocalSql& sql, qint64 mainNumber, int mainType, const QDate& lastMonth);

// A route: the sum of its meters' consumption (each meter of the route table rows of that route
// once) over the months ending with `lastMonth`, and a year before, as for one meter. A month
// none of them has a value for is empty. Error when the route table has no row of that route.
ChartData routeChart(store::LocalSql& sql, const QString& route, const QDate& lastMonth);

// A meter as the charts name it: its number and its type's code.
struct MeterRef {
    qint64 number = 0;
    int type = -1;
};
// The meter of a report grid's data row: the whole number in its "Счётчик" column, of the type
// the report noted for the row or, in a grid that shows it, named in its "Тип" column. None for
// a grid without those, and a row without a meter.
std::optional<MeterRef> meterOfRow(const ReportGrid& grid, int row);

// The series as the command line writes them: "Месяц", then one column per bar series and the
// line; one row per month, oldest first, the numbers as the report grids write them.
ReportGrid chartGrid(const ChartData& chart);

} // namespace tk::processing
