#include "common/Regional.h"

#include <QLocale>

#include <charconv>
#include <cmath>

namespace tk::regional {

QString shortDateFormat()
{
    return QLocale().dateFormat(QLocale::ShortFormat);
}

static QString withoutZone(QString format)
{
    // Qt's long time format ends with the time-zone name ("t"); the office formats never show it.
    format.remove(QLatin1Char('t'));
    return format.trimmed();
}

QString longTimeFormat()
{
    return withoutZone(QLocale().timeFormat(QLocale::LongFormat));
}

QChar decimalSeparator()
{
    const QString dp = QLocale().decimalPoint();
    return dp.isEmpty() ? QLatin1Char('.') : dp.front();
}

QString shortDate(const QDate& d)
{
    return d.isValid() ? QLocale().toString(d, shortDateFormat()) : QString();
}

QString longTime(const QTime& t)
{
    return t.isValid() ? QLocale().toString(t, longTimeFormat()) : QString();
}

namespace {

// A count of quarters of a thousandth as whole thousandths, halves away from zero: its magnitude,
// and whether it is below zero (never for a magnitude of 0).
struct Thousandths {
    quint64 magnitude;
    bool negative;
};

Thousandths thousandthsOf(qint64 count)
{
    const bool negative = count < 0;
    const quint64 magnitude = negative ? quint64(-(count + 1)) + 1 : quint64(count);
    const quint64 thousandths = (magnitude + 2) / 4;
    return {thousandths, negative && thousandths != 0};
}

} // namespace

static QString quartersOfMilliWith(qint64 count, QChar separator)
{
    const Thousandths t = thousandthsOf(count);
    const quint64 fraction = t.magnitude % 1000;
    QString text = QString::number(t.magnitude / 1000);
    text.reserve(text.size() + 5);
    text += separator;
    text += QChar(u'0' + char16_t(fraction / 100));
    text += QChar(u'0' + char16_t(fraction / 10 % 10));
    text += QChar(u'0' + char16_t(fraction % 10));
    return t.negative ? QLatin1Char('-') + text : text;
}

double quartersOfMilliValue(qint64 count)
{
    // One correctly rounded division of exact numbers: the double nearest to the decimal the text
    // shows, as reading that text would give.
    const Thousandths t = thousandthsOf(count);
    const double v = double(t.magnitude) / 1000.0;
    return t.negative ? -v : v;
}

QString quartersOfMilli(qint64 count)
{
    return quartersOfMilliWith(count, decimalSeparator());
}

namespace {

// QString::number(v, 'g', 15) with the separator, made several times faster for the values the
// grids are full of. When the shortest text that reads back as v has at most 15 significant
// digits, printing v to 15 digits gives those digits (v lies far closer to them than to any tie
// of the 15th digit), and std::to_chars prints them without the arbitrary-precision arithmetic
// Qt falls back on for whole numbers. Longer values, where the two may round a tie differently,
// keep Qt's text.
// A number's ASCII text as a QString, the point written as the separator, in one allocation.
QString latin1(const char* begin, const char* end, QChar decimal)
{
    QString out(end - begin, Qt::Uninitialized);
    QChar* d = out.data();
    for (const char* p = begin; p != end; ++p)
        *d++ = *p == '.' ? decimal : QChar::fromLatin1(*p);
    return out;
}

QString numberWith(double v, QChar decimal)
{
    if (v == 0)
        return QStringLiteral("0"); // also for -0, as Qt writes it
    // Whole numbers below 10^15, most of a grid's cells, are their digits: written directly.
    if (std::fabs(v) < 1e15 && v == std::trunc(v)) {
        char digits[24];
        const auto r = std::to_chars(digits, digits + sizeof digits, static_cast<long long>(v));
        return latin1(digits, r.ptr, decimal);
    }
    char shortest[32];
    const auto s = std::to_chars(shortest, shortest + sizeof shortest, v, std::chars_format::scientific);
    int digits = 0;
    for (const char* p = shortest; p < s.ptr && *p != 'e'; ++p)
        digits += *p >= '0' && *p <= '9';
    if (s.ec != std::errc() || digits > 15)
        return QString::number(v, 'g', 15).replace(QLatin1Char('.'), decimal);
    char text[32];
    const auto r = std::to_chars(text, text + sizeof text, v, std::chars_format::general, 15);
    return latin1(text, r.ptr, decimal);
}

} // namespace

QString number(double v) { return numberWith(v, decimalSeparator()); }

QString Formats::number(double v) const { return numberWith(v, decimal_); }

Formats::Formats() : dateFormat_(locale_.dateFormat(QLocale::ShortFormat))
{
    const QString dp = locale_.decimalPoint();
    decimal_ = dp.isEmpty() ? QLatin1Char('.') : dp.front();
}

QString Formats::shortDate(const QDate& d) const
{
    if (!d.isValid())
        return {};
    const qint64 day = d.toJulianDay();
    for (auto it = dates_.rbegin(); it != dates_.rend(); ++it)
        if (it->first == day)
            return it->second;
    if (dates_.size() >= 64)
        dates_.erase(dates_.begin());
    dates_.emplace_back(day, locale_.toString(d, dateFormat_));
    return dates_.back().second;
}

QString Formats::quartersOfMilli(qint64 count) const
{
    return quartersOfMilliWith(count, decimal_);
}

std::optional<QDate> parseShortDate(const QString& text)
{
    const QLocale loc;
    QDate d = loc.toDate(text.trimmed(), shortDateFormat());
    if (!d.isValid())
        return std::nullopt;
    // A two-digit year format reads into the 1900s; the office's dates are all of this century.
    if (!shortDateFormat().contains(QLatin1String("yyyy")) && d.year() < 2000)
        d = d.addYears(100);
    return d;
}

std::optional<QTime> parseTime(const QString& text)
{
    const QLocale loc;
    const QString t = text.trimmed();
    for (const QString& f : {longTimeFormat(), withoutZone(loc.timeFormat(QLocale::ShortFormat))}) {
        const QTime v = loc.toTime(t, f);
        if (v.isValid())
            return v;
    }
    // Times the reader side writes are hours and minutes (with seconds for sensor contacts),
    // whatever the locale; a locale whose formats carry seconds or AM/PM would refuse them.
    for (const QString& f : {QStringLiteral("H:mm:ss"), QStringLiteral("H:mm")}) {
        const QTime v = QTime::fromString(t, f);
        if (v.isValid())
            return v;
    }
    return std::nullopt;
}

} // namespace tk::regional

namespace tk::regional {

std::optional<double> parseNumber(const QString& text)
{
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() | QLocale::RejectGroupSeparator);
    bool ok = false;
    const double value = locale.toDouble(text.trimmed(), &ok);
    if (!ok || !std::isfinite(value))
        return std::nullopt;
    return value;
}

} // namespace tk::regional

namespace tk::regional {

QString groupedWhole(double value)
{
    const double rounded = std::round(value); // std::round takes halves away from zero
    if (rounded == 0)
        return {};
    QLocale locale;
    locale.setNumberOptions(locale.numberOptions() & ~QLocale::OmitGroupSeparator);
    return locale.toString(rounded, 'f', 0);
}

} // namespace tk::regional
