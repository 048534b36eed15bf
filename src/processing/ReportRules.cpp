/*
 * Implements the report rules: which registers to read, text forms, the month slot of a reading,
 * meter values and the checks of a meter's readings. checkMeter runs three passes. It first lists
 * the date and status findings reading by reading. It then lists wrap, decrease and jump findings
 * interval by interval. It ends with the flat-run findings, so the result is grouped by pass, not
 * by date. It relies on wrongDate, statusFindingLines, wrapConsumption and medianOf, and
 * findingDetails turns its findings into text.
 */
#include "processing/ReportRules.h"

#include "common/StatusDecoding.h"
#include "processing/ReportGrid.h"
#include "processing/Reports.h"
#include "store/dbf/DbfFormat.h"

#include <QDate>
#include <algorithm>
#include <cmath>
#include <limits>

namespace tk::processing {

std::vector<const char*> tariffColumns(int type, bool current)
{
    // Type 0 reads a single register whatever current is.
    if (type == 0)
        return {"MEAS_1"};
    if (current)
        return {"MEAS_1", "MEAS_2", "MEAS_3"};
    return {"MEAS_1_1", "MEAS_2_1", "MEAS_3_1"};
}

QString workTimeText(const dbf::Value& v)
{
    const bool number = v.kind == dbf::Value::Kind::Integer || v.kind == dbf::Value::Kind::Real;
    // A real truncates toward zero, and anything below one minute, negative values included, gives
    // empty; 125.9 gives 125, which is written "2:5".
    const qint64 minutes = !number ? 0 : v.kind == dbf::Value::Kind::Integer ? qint64(v.i) : qint64(v.d);
    if (minutes < 1)
        return {};
    return QString::number(minutes / 60) + QLatin1Char(':') + QString::number(minutes % 60);
}

int monthSlot(std::int32_t date, int year, bool current, int billingDay)
{
    // For example, 20240315 splits into y 2024, m 3, d 15.
    const int y = date / 10000, m = date / 100 % 100, d = date % 100;
    // With current registers, billingDay 20 and year 2024, the date 20240315 gives slot 2 and
    // 20240110 gives 0. On this branch a reading of any year other than year gives 13.
    if (!current || d >= billingDay)
        return y == year ? m : 13;
    if (y == year && m > 1)
        return m - 1;
    return 0;
}

bool startsNewMeter(bool rowOpen, bool numberDiffers, const QString& rowPers, const QString& account)
{
    // An account change counts only when both accounts are non-empty, so an empty account never
    // starts a row by itself.
    return !rowOpen || numberDiffers || (!rowPers.isEmpty() && !account.isEmpty() && rowPers != account);
}

double balanceValue(int type, const std::array<double, 3>& registers)
{
    return type == 0 ? registers[0] : registers[0] + registers[1] + registers[2];
}

std::optional<double> meterValue(int type, const std::array<std::optional<double>, 3>& current)
{
    // For example, type 1 with registers {5, none, 2} gives 7; none is returned only when every
    // register used is empty.
    const int used = type == 0 ? 1 : 3;
    std::optional<double> sum;
    for (int k = 0; k < used; ++k)
        if (current[size_t(k)])
            sum = sum.value_or(0) + *current[size_t(k)];
    return sum;
}

QString checkName(Check check)
{
    switch (check) {
    case Check::Wrap: return QStringLiteral("Переход через ноль");
    case Check::Decrease: return QStringLiteral("Показание уменьшилось");
    case Check::Flat: return QStringLiteral("Нет потребления");
    case Check::Jump: return QStringLiteral("Скачок потребления");
    case Check::NoReadings: return QStringLiteral("Нет показаний");
    case Check::WrongDate: return QStringLiteral("Неверная дата");
    case Check::Status: return QStringLiteral("Статус счётчика");
    }
    return {};
}

std::optional<double> wrapConsumption(double previous, double value)
{
    // Negated comparisons make a NaN fail and return none, and previous must be positive and
    // finite for the loops below to end.
    if (!(value < previous) || !(previous > 0) || !std::isfinite(previous))
        return std::nullopt;
    double c = 1;
    // The first loop makes c the smallest power of ten above previous; the second matters only
    // below 1, where previous 0.05 brings c down to 0.1.
    while (c <= previous)
        c *= 10;
    while (c / 10 > previous)
        c /= 10;
    // Compared in tenths, so that whole values meet the limits exactly (0.9 * 100000 is not
    // 90000 in binary).
    if (previous * 10 >= 9 * c && value * 10 < c)
        return c - previous + value;
    return std::nullopt;
}

double medianOf(std::vector<double> figures)
{
    if (figures.empty())
        return 0;
    const std::size_t mid = figures.size() / 2;
    // nth_element puts the upper middle in place with no larger figure before it, so the maximum
    // of the first mid figures is the lower middle; {4, 1, 3, 2} gives (2 + 3) / 2 = 2.5.
    std::nth_element(figures.begin(), figures.begin() + std::ptrdiff_t(mid), figures.end());
    const double upper = figures[mid];
    if (figures.size() % 2 == 1)
        return upper;
    const double lower = *std::max_element(figures.begin(), figures.begin() + std::ptrdiff_t(mid));
    return (lower + upper) / 2;
}

bool wrongDate(std::int32_t date, std::int32_t today)
{
    // Comparing YYYYMMDD integers keeps calendar order.
    return date > today || date < 20000101;
}

int storedStatus(std::optional<double> field)
{
    // A NaN also fails the trunc test and gives 0.
    if (!field || std::trunc(*field) != *field || *field < std::numeric_limits<int>::min()
        || *field > std::numeric_limits<int>::max())
        return 0;
    return int(*field);
}

std::int32_t secondsOfDay(std::string_view time)
{
    std::int32_t parts[3] = {0, 0, 0};
    int count = 0;
    bool digit = false;
    for (char c : time) {
        if (c >= '0' && c <= '9') {
            // Once a part exceeds 99, any further digit rejects the text. For example, "08:30"
            // gives 30600, while "8" and "8:" both give -1.
            if (count == 3 || parts[count] > 99)
                return -1;
            parts[count] = parts[count] * 10 + (c - '0');
            digit = true;
        } else if (c == ':' && digit && count < 2) {
            ++count;
            digit = false;
        } else {
            return -1;
        }
    }
    if (!digit || count == 0)
        return -1;
    return parts[0] * 3600 + parts[1] * 60 + parts[2];
}

QStringList statusFindingLines(int statusModel, int status)
{
    if (statusModel < 0)
        return {};
    // The status is clamped to 0..statusLargestValue before decoding.
    QStringList lines = statusLines(statusModel, std::clamp(status, 0, statusLargestValue(statusModel)));
    lines.removeIf([](const QString& line) { return statusLineIsNormal(line); });
    return lines;
}

std::vector<Finding> checkMeter(const std::vector<CheckedReading>& readings, int statusModel, const CheckLimits& limits,
                                std::int32_t today)
{
    std::vector<Finding> out;
    // The readings that take part in the checks of the series, with their day numbers.
    std::vector<std::size_t> at;
    std::vector<qint64> day;
    for (std::size_t i = 0; i < readings.size(); ++i) {
        const CheckedReading& r = readings[i];
        // The date check runs before the registers test, so a reading with no registers can still
        // get WrongDate.
        if (r.date != 0 && wrongDate(r.date, today)) {
            Finding f;
            f.check = Check::WrongDate;
            f.reading = i;
            out.push_back(f);
        }
        if (r.date == 0 || !r.registers)
            continue;
        at.push_back(i);
        day.push_back(dateOfKey(r.date).toJulianDay());
        if (QStringList lines = statusFindingLines(statusModel, r.status); !lines.isEmpty()) {
            Finding f;
            f.check = Check::Status;
            f.reading = i;
            f.lines = std::move(lines);
            out.push_back(f);
        }
    }

    // Interval by interval: a fall of the value, and consumption per day against the median of
    // the intervals that ended in the year before this one began. An interval within one day
    // has no figure per day: it is neither judged nor a part of a median.
    const double noFigure = std::numeric_limits<double>::quiet_NaN();
    std::vector<double> perDay(at.size(), noFigure); // of the interval that ends at each reading
    std::vector<double> window;
    std::size_t first = 1; // the earliest interval that may still be in a window
    for (std::size_t k = 1; k < at.size(); ++k) {
        const CheckedReading& before = readings[at[k - 1]];
        const CheckedReading& now = readings[at[k]];
        // A fall is reported even when the interval ends on the same day, because the day count is
        // checked after it.
        if (now.value < before.value) {
            Finding f;
            f.reading = at[k];
            f.previous = before.value;
            f.value = now.value;
            if (const std::optional<double> across = wrapConsumption(before.value, now.value)) {
                f.check = Check::Wrap;
                f.consumption = *across;
            } else {
                f.check = Check::Decrease;
            }
            out.push_back(f);
        }
        const qint64 days = day[k] - day[k - 1];
        if (days <= 0)
            continue;
        const double consumption = now.value - before.value;
        perDay[k] = consumption / double(days);
        // first only moves forward; it drops intervals whose end lies more than 365 days before
        // this interval starts, and same-day intervals (NaN) are left out of the window.
        while (first < k && day[first] < day[k - 1] - 365)
            ++first;
        window.clear();
        for (std::size_t j = first; j < k; ++j)
            if (!std::isnan(perDay[j]))
                window.push_back(perDay[j]);
        // With fewer than three figures before it, an interval is not judged.
        if (window.size() < 3)
            continue;
        const double median = medianOf(window);
        // For example, K 3, M 100 and a median of 2 per day: 300 over 30 days gives 10 > 6 and 300
        // > 100, so a Jump is raised.
        if (perDay[k] > limits.jumpFactor * median && consumption > limits.jumpMinimum) {
            Finding f;
            f.check = Check::Jump;
            f.reading = at[k];
            f.previous = before.value;
            f.value = now.value;
            f.days = int(days);
            f.perDay = perDay[k];
            f.median = median;
            out.push_back(f);
        }
    }

    // Runs of one value, each as long as it goes.
    for (std::size_t start = 0; start < at.size();) {
        std::size_t end = start;
        // Values are compared for exact equality, and the run ends at the first different value.
        while (end + 1 < at.size() && readings[at[end + 1]].value == readings[at[start]].value)
            ++end;
        const int count = int(end - start + 1);
        const qint64 days = day[end] - day[start];
        // For example, N = 3 with the same value on 1 Jan, 1 Feb and 1 Mar spans 59 days in 2023
        // and raises nothing, but in 2024 it spans 60 days and raises Flat at the last reading.
        if (count >= limits.flatReadings && days >= 60) {
            Finding f;
            f.check = Check::Flat;
            f.reading = at[end];
            f.value = readings[at[start]].value;
            f.count = count;
            f.days = int(days);
            f.since = readings[at[start]].date;
            out.push_back(f);
        }
        start = end + 1;
    }
    return out;
}

QString findingDetails(const Finding& f, const regional::Formats& formats)
{
    // Counts and day numbers are passed through computedText too.
    auto n = [&formats](double v) { return computedText(v, formats); };
    const QString change = QStringLiteral("было ") + n(f.previous) + QStringLiteral(" → стало ") + n(f.value);
    switch (f.check) {
    case Check::Wrap: return change + QStringLiteral(", расход ") + n(f.consumption);
    case Check::Decrease: return change;
    case Check::Flat:
        return QStringLiteral("показание ") + n(f.value) + QStringLiteral(" с ") + dateOfKey(f.since).toString(QStringLiteral("dd.MM.yyyy"))
            + QStringLiteral(", показаний ") + n(f.count) + QStringLiteral(", дней ") + n(f.days);
    case Check::Jump:
        // A day's figure and the median are quotients, not differences of registers: no rounding
        // to the registers' decimals makes them exact, so they are written as any number is.
        return change + QStringLiteral(" за ") + n(f.days) + QStringLiteral(" дн., в сутки ") + formats.number(f.perDay)
            + QStringLiteral(" при медиане ") + formats.number(f.median);
    case Check::Status: return f.lines.join(QStringLiteral("; "));
    case Check::NoReadings:
    // These two checks have no figures, so their details are empty.
    case Check::WrongDate: break;
    }
    return {};
}

} // namespace tk::processing
