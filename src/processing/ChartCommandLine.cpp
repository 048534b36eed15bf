/*
 * Runs a consumption chart from the command line. It parses the arguments, checks the chart kind,
 * the subject and the output, then loads the chart from the database in --dir. The result goes to
 * the caller's picture writer or is written as a text grid. wantsChart and wantsChartPicture only
 * inspect the arguments, so the program can choose how to start; runChartCommandLine does the full
 * validation inside a lambda whose thrown errors are left to commandStatus along with err.
 */
#include "processing/ChartCommandLine.h"

#include "common/Error.h"
#include "processing/CommandLine.h"
#include "processing/ConsumptionChart.h"
#include "store/dbf/LocalSql.h"

#include <QDir>
#include <QRegularExpression>

namespace tk::processing {

namespace {

// The case is ignored, so "OUT.PNG" counts as .png.
bool endsWith(const QString& file, const char* suffix)
{
    return file.endsWith(QLatin1String(suffix), Qt::CaseInsensitive);
}

// NUMBER or NUMBER:TYPE, the type a code 0..4.
std::pair<qint64, std::optional<int>> meterArgument(const QString& kind, const QString& text, bool typeRequired)
{
    const QStringList parts = text.split(QLatin1Char(':'));
    bool okNumber = false, okType = true;
    // parts.value(0) gives an empty string for empty text, and an empty string fails the number
    // parse.
    const qint64 number = parts.value(0).toLongLong(&okNumber);
    std::optional<int> type;
    if (parts.size() == 2)
        type = parts[1].toInt(&okType);
    // Examples: "12:3" gives 12 with type 3, and "12" gives 12 with no type. "12:", "12:5",
    // "1:2:3" and "-4" all throw, as does "12" when the type is required.
    if (!okNumber || number < 0 || !okType || parts.size() > 2 || (type && (*type < 0 || *type > 4)) || (typeRequired && !type))
        throw UsageError{QStringLiteral("--chart %1: expected %2, got \"%3\"")
                        .arg(kind, typeRequired ? QStringLiteral("NUMBER:TYPE (type code 0-4)")
                                                : QStringLiteral("NUMBER or NUMBER:TYPE (type code 0-4)"),
                             text)};
    return {number, type};
}

} // namespace

bool wantsChart(const QStringList& args)
{
    return args.contains(QStringLiteral("--chart"));
}

bool wantsChartPicture(const QStringList& args)
{
    QString file;
    // Both "--out FILE" and "--out=FILE" are read, and the last one wins. Without --out the file
    // is empty and the answer is false.
    for (int i = 0; i < args.size(); ++i)
        if (args[i] == QLatin1String("--out") && i + 1 < args.size())
            file = args[i + 1];
        else if (args[i].startsWith(QLatin1String("--out=")))
            file = args[i].mid(6);
    return endsWith(file, ".png") || endsWith(file, ".svg");
}

int runChartCommandLine(const QStringList& args, QTextStream& out, QTextStream& err, const ChartPictureWriter& picture, QDate today)
{
    if (!today.isValid())
        today = QDate::currentDate();
    return commandStatus(err, [&]() -> int {
        QString kind, subject, file, dir = QDir::currentPath();
        // The first day of the month before today: 15 March gives 1 February, and 10 January 2024
        // gives 1 December 2023.
        QDate month = QDate(today.year(), today.month(), 1).addMonths(-1);
        for (int i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            // Help works only when it is reached as an argument of its own. If an option before it
            // has no "=", that option takes it as its value.
            if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
                out << commandLineHelp();
                out.flush();
                return 0;
            }
            if (!a.startsWith(QLatin1String("--")))
                throw UsageError{QStringLiteral("unexpected argument \"") + a + QLatin1Char('"')};
            QString name = a, value;
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            // "--out=a.png" splits into the name and its value. Any other option takes the next
            // argument as its value.
            if (eq > 0) {
                name = a.left(eq);
                value = a.mid(eq + 1);
            } else {
                if (i + 1 >= args.size())
                    throw UsageError{a + QStringLiteral(" needs a value")};
                value = args[++i];
            }
            // --chart takes two arguments: its value is the kind, and the one after it is the
            // subject. For example, "--chart meter 12:1" gives kind "meter" and subject "12:1".
            if (name == QLatin1String("--chart")) {
                if (i + 1 >= args.size())
                    throw UsageError{QStringLiteral("--chart needs a kind and what to chart: meter NUMBER, group NUMBER:TYPE or route NAME")};
                kind = value;
                subject = args[++i];
            } else if (name == QLatin1String("--out"))
                file = value;
            else if (name == QLatin1String("--dir"))
                dir = value;
            else if (name == QLatin1String("--to")) {
                // The pattern is built once. It accepts "2024-13", but QDate then rejects month
                // 13, and that raises the error below.
                static const QRegularExpression yearMonth(QStringLiteral("^(\\d{4})-(\\d{2})$"));
                const QRegularExpressionMatch m = yearMonth.match(value);
                month = m.hasMatch() ? QDate(m.captured(1).toInt(), m.captured(2).toInt(), 1) : QDate();
                if (!month.isValid())
                    throw UsageError{QStringLiteral("--to: expected a month YYYY-MM, got \"") + value + QLatin1Char('"')};
            } else
                throw UsageError{QStringLiteral("unknown option ") + name + QStringLiteral(" for --chart")};
        }
        // The checks come after the loop, so options may appear in any order. A repeated option
        // keeps its last value.
        if (kind != QLatin1String("meter") && kind != QLatin1String("group") && kind != QLatin1String("route"))
            throw UsageError{QStringLiteral("--chart: expected meter NUMBER, group NUMBER:TYPE or route NAME")};
        if (kind == QLatin1String("route") && subject.isEmpty())
            throw UsageError{QStringLiteral("--chart route: the route's name is empty")};
        if (file.isEmpty())
            throw UsageError{QStringLiteral("--out FILE is required")};
        const bool isPicture = endsWith(file, ".png") || endsWith(file, ".svg");
        if (file != QLatin1String("-") && !isPicture && !endsWith(file, ".csv"))
            throw UsageError{QStringLiteral("--out: the file must end in .png, .svg or .csv, or be - for standard output")};
        if (isPicture && !picture)
            throw UsageError{QStringLiteral("--out: this build draws no pictures; use .csv or -")};
        // A group's type is required, so *meter->second below always has a value.
        std::optional<std::pair<qint64, std::optional<int>>> meter;
        if (kind != QLatin1String("route"))
            meter = meterArgument(kind, subject, kind == QLatin1String("group"));

        // A relative output path means the directory the command was given in, not --dir.
        if (file != QLatin1String("-"))
            file = QDir::current().absoluteFilePath(file);
        // The database is opened only after every argument has been accepted.
        store::LocalSql sql(dir);
        ChartData chart;
        if (kind == QLatin1String("meter"))
            chart = meterChart(sql, meter->first, meter->second, month);
        else if (kind == QLatin1String("group"))
            chart = groupChart(sql, meter->first, *meter->second, month);
        else
            chart = routeChart(sql, subject, month);
        if (isPicture)
            picture(chart, file);
        else
            writeGrid(chartGrid(chart), file, out);
        return 0;
    });
}

} // namespace tk::processing
