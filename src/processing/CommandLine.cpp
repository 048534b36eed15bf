/*
 * Runs one report without a window and writes its grid. runCommandLine passes chart arguments to
 * the chart command line. Otherwise it starts from defaults taken from `today` and lets each
 * option override them. It then checks the report name and the output file, loads the stored
 * settings and applies the --set overrides, and dispatches on the report name. Failures are thrown
 * as UsageError or Error, and commandStatus turns them into status 2 or 1 with a message on err.
 * writeGrid chooses tab-separated output, xlsx or csv by the --out name.
 */
#include "processing/CommandLine.h"

#include "common/AtomicFile.h"
#include "common/Error.h"
#include "common/Settings.h"
#include "common/ToExcel.h"
#include "processing/BalanceGroups.h"
#include "processing/ChartCommandLine.h"
#include "processing/Filter.h"
#include "processing/Reports.h"
#include "store/dbf/LocalSql.h"

#include <QDir>
#include <QFile>

namespace tk::processing {

namespace {

// A field is quoted only when it holds the separator ';', a quote or a line break, and inner
// quotes are doubled: a"b;c becomes "a""b;c". Any other text passes through unchanged.
QString csvField(const QString& text)
{
    if (!text.contains(QLatin1Char(';')) && !text.contains(QLatin1Char('"')) && !text.contains(QLatin1Char('\n'))
        && !text.contains(QLatin1Char('\r')))
        return text;
    QString quoted = text;
    quoted.replace(QLatin1Char('"'), QStringLiteral("\"\""));
    return QLatin1Char('"') + quoted + QLatin1Char('"');
}

// Joins the cells with the separator and, when csv is set, quotes each cell through csvField
// first.
QString joined(const QStringList& cells, QChar separator, bool csv)
{
    if (!csv)
        return cells.join(separator);
    QStringList out;
    out.reserve(cells.size());
    for (const QString& c : cells)
        out << csvField(c);
    return out.join(separator);
}


// Besides being a valid ISO date, the text must be exactly ten characters, the length of
// YYYY-MM-DD. Anything else is a UsageError that names the option.
QDate isoDate(const QString& option, const QString& text)
{
    const QDate d = QDate::fromString(text, Qt::ISODate);
    if (!d.isValid() || text.size() != 10)
        throw UsageError{option + QStringLiteral(": expected a date YYYY-MM-DD, got \"") + text + QLatin1Char('"')};
    return d;
}

void applySet(ProcessingSettings& settings, const QString& assignment)
{
    // The first '=' splits name from value, so a value may itself contain '='. An eq of -1 (no
    // '=') or 0 (empty name) is refused. "SpinDay=25" gives name SpinDay and value 25.
    const qsizetype eq = assignment.indexOf(QLatin1Char('='));
    if (eq <= 0)
        throw UsageError{QStringLiteral("--set: expected NAME=VALUE, got \"") + assignment + QLatin1Char('"')};
    const QString name = assignment.left(eq);
    const QString valueText = assignment.mid(eq + 1);
    // The name must match a settingsTable entry exactly. The value must parse as a whole number
    // within that entry's low..high, inclusive. An unknown name ends with an error listing every
    // name in the table.
    for (const SettingInfo& info : settingsTable()) {
        if (name != QLatin1String(info.name))
            continue;
        bool ok = false;
        const int v = valueText.toInt(&ok);
        if (!ok || v < info.low || v > info.high)
            throw UsageError{QStringLiteral("--set %1: the value must be a whole number from %2 to %3").arg(name).arg(info.low).arg(info.high)};
        settings.set(name, v);
        return;
    }
    QStringList names;
    for (const SettingInfo& info : settingsTable())
        names << QString::fromLatin1(info.name);
    throw UsageError{QStringLiteral("--set: no setting is named %1; the settings are: %2").arg(name, names.join(QStringLiteral(", ")))};
}

// With no --group, every group that loadBalanceGroups returns is kept. Otherwise only the groups
// marked by at least one argument are kept.
std::vector<BalanceGroup> chosenGroups(store::LocalSql& sql, const QStringList& groupArgs)
{
    std::vector<BalanceGroup> all = loadBalanceGroups(sql);
    if (groupArgs.isEmpty())
        return all;
    std::vector<bool> chosen(all.size(), false);
    for (const QString& groupArg : groupArgs) {
        // "12345:2" splits into the two parts; "12345" or "1:2:3" fails. parts.value gives an
        // empty string for a missing part, so that part's parse fails as well.
        const QStringList parts = groupArg.split(QLatin1Char(':'));
        bool okNumber = false, okType = false;
        const qint64 number = parts.value(0).toLongLong(&okNumber);
        const int type = parts.value(1).toInt(&okType);
        if (parts.size() != 2 || !okNumber || !okType)
            throw UsageError{QStringLiteral("--group: expected NUMBER:TYPE, got \"") + groupArg + QLatin1Char('"')};
        bool found = false;
        // A group matches when its type is equal and its caption parses to the number. All
        // matching groups are marked. Repeating an argument marks the same entries again and adds
        // no duplicates.
        for (size_t i = 0; i < all.size(); ++i)
            if (all[i].type == type && all[i].caption.toLongLong() == number)
                chosen[i] = found = true;
        // The argument is well formed but names no group, so this is an Error (status 1), not a
        // UsageError.
        if (!found)
            throw Error(QStringLiteral("There is no balance group of main meter %1, type %2").arg(number).arg(type));
    }
    // The groups come in the order of the group list, as the selected entries of the window do.
    std::vector<BalanceGroup> out;
    // The groups come out in list order, not in argument order.
    for (size_t i = 0; i < all.size(); ++i)
        if (chosen[i])
            out.push_back(all[i]);
    return out;
}

} // namespace

// "-" writes tab-separated text to `out`, a name ending in .xlsx (any case) writes the
// spreadsheet, and every other name writes csv.
void writeGrid(const ReportGrid& grid, const QString& file, QTextStream& out)
{
    if (file == QLatin1String("-")) {
        out << grid.captions.join(QLatin1Char('\t')) << '\n';
        for (const QStringList& row : grid.rows)
            out << row.join(QLatin1Char('\t')) << '\n';
        // A script must not take a cut-off grid for a whole one (a full disk, say).
        out.flush();
        // The status is checked only after the flush, so a write that fails while flushing is
        // still reported.
        if (out.status() != QTextStream::Ok)
            throw Error(QStringLiteral("Cannot write to standard output: %1")
                            .arg(out.device() ? out.device()->errorString() : QStringLiteral("write failed")));
        return;
    }
    if (file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)) {
        GridToXlsxFile(grid.toStringGrid(), grid.title, file);
        return;
    }
    // The BOM comes first and lines end in CRLF. The captions are quoted the same way as the
    // cells.
    QString text = QChar(0xFEFF) + joined(grid.captions, QLatin1Char(';'), true) + QStringLiteral("\r\n");
    for (const QStringList& row : grid.rows)
        text += joined(row, QLatin1Char(';'), true) + QStringLiteral("\r\n");
    // Written beside the target and renamed over it, so a failed run leaves no half file.
    AtomicFile f(file);
    f.write(text.toUtf8());
    f.commit();
}

// --report is recognised both as a separate word and in the --report=NAME form. --chart is
// recognised only as a separate word. A help flag anywhere selects the command line.
bool wantsCommandLine(const QStringList& args)
{
    for (const QString& a : args)
        if (a == QLatin1String("--report") || a.startsWith(QLatin1String("--report=")) || a == QLatin1String("--chart")
            || a == QLatin1String("--help")
            || a == QLatin1String("-h"))
            return true;
    return false;
}

// --help prints this text to standard output, and the run ends with status 0.
QString commandLineHelp()
{
    return QStringLiteral(
        "Usage: Kelvadi                                    the window, on the current directory\n"
        "       Kelvadi --report NAME --out FILE [options] one report without a window\n"
        "       Kelvadi --chart KIND SUBJECT --out FILE [--dir DIR] [--to YYYY-MM]\n"
        "                                                  one consumption chart without a window\n"
        "\n"
        "NAME: readings, consumption, balance, out-of-balance, yearly or checks.\n"
        "FILE: *.xlsx  the spreadsheet of the window's export (title in A1, the grid from row 2)\n"
        "      *.csv   the grid, caption row first, ';'-separated, UTF-8 with a BOM\n"
        "      -       the grid, caption row first, tab-separated, on standard output\n"
        "\n"
        "Options:\n"
        "  --dir DIR           working directory with the tables (default: the current one)\n"
        "  --from YYYY-MM-DD   start of the period (default: the 1st of the previous month)\n"
        "  --to YYYY-MM-DD     end of the period (default: the 1st of this month)\n"
        "  --street TEXT       only this street (readings, consumption, yearly, checks)\n"
        "  --house TEXT        only this house of the street\n"
        "  --year N            year of the yearly report (default: this year)\n"
        "  --route NAME        route filter of the yearly report and of the checks\n"
        "  --group NUMBER:TYPE balance group by main meter number and type code 0-4;\n"
        "                      repeatable; default: every group\n"
        "  --set NAME=VALUE    a setting of the window for this run only, e.g. --set Check_T2=1\n"
        "                      --set RadioValue=1 --set SpinDay=25; repeatable. Without it the\n"
        "                      stored settings apply, as in the window. The thresholds of\n"
        "                      the checks: SpinFlatReadings (N, default 3), SpinJumpFactor\n"
        "                      (K, default 3), SpinJumpMinimum (M, default 100).\n"
        "  --help              this text\n"
        "\n"
        "Charts:\n"
        "  --chart meter NUMBER[:TYPE]  one meter (the type code 0-4 only where the number is a\n"
        "                               meter of several types); bars \"Потребление\", \"Год назад\"\n"
        "  --chart group NUMBER:TYPE    a balance group by its main meter; bars \"Счётчик баланса\"\n"
        "                               (times the coefficient), \"Абонентские счётчики\", line\n"
        "                               \"Потери (%)\"\n"
        "  --chart route NAME           the sum of a route's meters; as for one meter\n"
        "  --to YYYY-MM                 the last month shown (default: the previous month); the\n"
        "                               chart shows the 24 months ending with it\n"
        "  --out FILE                   *.png or *.svg the chart; *.csv (as above) or - the series,\n"
        "                               a row per month \"MM.YYYY\", oldest first\n"
        "\n"
        "Cell texts are those of the window, in the locale's date and number formats.\n"
        "Exit status: 0 done, 1 the report failed (message on standard error), 2 wrong arguments.\n");
}

// The command's own return value passes through unchanged. Exceptions of any other type are not
// caught here. The flush makes the message reach `err` before the status is returned.
int commandStatus(QTextStream& err, const std::function<int()>& command)
{
    try {
        return command();
    } catch (const UsageError& u) {
        err << "Kelvadi: " << u.message << "\n(Kelvadi --help lists the options)\n";
        err.flush();
        return 2;
    } catch (const Error& e) {
        err << "Kelvadi: " << e.message() << '\n';
        err.flush();
        return 1;
    }
}

int runCommandLine(const QStringList& args, QTextStream& out, QTextStream& err, QDate today, const ChartPictureWriter& picture)
{
    // Charts are handed over before `today` gets its default, so the chart command receives the
    // date as it was given.
    if (wantsChart(args))
        return runChartCommandLine(args, out, err, picture, today);
    if (!today.isValid())
        today = QDate::currentDate();
    // Every failure inside the lambda is thrown, and commandStatus maps it to the exit status.
    return commandStatus(err, [&]() -> int {
        QString report, file, dir = QDir::currentPath();
        ReportInputs in;
        // The defaults apply until an option overrides them: the period from initialPeriod, this
        // year, and `today` itself.
        const Period period = initialPeriod(today);
        in.from = period.from;
        in.to = period.to;
        in.year = today.year();
        in.today = today;
        QStringList sets, groups;
        // Arguments are read left to right. A later single-valued option replaces an earlier one,
        // while --group and --set accumulate. --help returns at once, but a wrong argument before
        // it has already thrown.
        for (int i = 0; i < args.size(); ++i) {
            const QString& a = args[i];
            if (a == QLatin1String("--help") || a == QLatin1String("-h")) {
                out << commandLineHelp();
                out.flush();
                return 0;
            }
            QString name = a, value;
            const qsizetype eq = a.indexOf(QLatin1Char('='));
            // "--to=2024-05-01" splits at the '='. The value may be empty, so "--street=" sets an
            // empty street.
            if (a.startsWith(QLatin1String("--")) && eq > 0) {
                name = a.left(eq);
                value = a.mid(eq + 1);
            } else {
                // A word that is not an option is refused, so "-x" or a stray value ends with
                // status 2.
                if (!a.startsWith(QLatin1String("--")))
                    throw UsageError{QStringLiteral("unexpected argument \"") + a + QLatin1Char('"')};
                if (i + 1 >= args.size())
                    throw UsageError{a + QStringLiteral(" needs a value")};
                // The next argument is taken as the value even if it starts with "--": "--out
                // --dir" sets the file to "--dir".
                value = args[++i];
            }
            if (name == QLatin1String("--report"))
                report = value;
            else if (name == QLatin1String("--out"))
                file = value;
            else if (name == QLatin1String("--dir"))
                dir = value;
            else if (name == QLatin1String("--from"))
                in.from = isoDate(name, value);
            else if (name == QLatin1String("--to"))
                in.to = isoDate(name, value);
            else if (name == QLatin1String("--street"))
                in.street = value;
            else if (name == QLatin1String("--house"))
                in.house = value;
            else if (name == QLatin1String("--route"))
                in.route = value;
            else if (name == QLatin1String("--year")) {
                bool ok = false;
                in.year = value.toInt(&ok);
                // Years outside 2000..2099, and text that is not a number, are refused.
                if (!ok || in.year < 2000 || in.year > 2099)
                    throw UsageError{QStringLiteral("--year: expected a year from 2000 to 2099")};
            } else if (name == QLatin1String("--group"))
                groups << value;
            else if (name == QLatin1String("--set"))
                sets << value;
            else
                throw UsageError{QStringLiteral("unknown option ") + name};
        }
        // Report names are compared exactly. When --report is missing, the empty name fails this
        // check.
        static const QStringList kReports{QStringLiteral("readings"), QStringLiteral("consumption"), QStringLiteral("balance"),
                                          QStringLiteral("out-of-balance"), QStringLiteral("yearly"), QStringLiteral("checks")};
        if (!kReports.contains(report))
            throw UsageError{QStringLiteral("--report: expected one of ") + kReports.join(QStringLiteral(", "))};
        if (file.isEmpty())
            throw UsageError{QStringLiteral("--out FILE is required")};
        // The suffix test ignores case, just like writeGrid's .xlsx test.
        if (file != QLatin1String("-") && !file.endsWith(QLatin1String(".xlsx"), Qt::CaseInsensitive)
            && !file.endsWith(QLatin1String(".csv"), Qt::CaseInsensitive))
            throw UsageError{QStringLiteral("--out: the file must end in .xlsx or .csv, or be - for standard output")};

        // The window takes such a period as it is (the figures come out negative); a script's
        // author is more likely to have swapped the dates.
        if (in.from > in.to && report != QLatin1String("yearly") && report != QLatin1String("out-of-balance")) {
            // This is only a warning. The run goes on and the exit status does not change.
            err << "Kelvadi: warning: the period starts " << in.from.toString(Qt::ISODate) << ", after its end "
                << in.to.toString(Qt::ISODate) << "; the report is computed as the window computes it\n";
            err.flush();
        }

        // The stored settings, as the window reads them at start, then this run's overrides.
        Settings store(QString::fromLatin1(kSettingsKey));
        // The stored settings are loaded first, so each --set override wins over them. A bad --set
        // still ends with status 2, even though it is found only at this point.
        in.settings.load(store);
        for (const QString& s : sets)
            applySet(in.settings, s);

        // A relative output path means the directory the command was given in, not --dir.
        if (file != QLatin1String("-"))
            file = QDir::current().absoluteFilePath(file);
        store::LocalSql sql(dir);
        ReportGrid grid;
        if (report == QLatin1String("readings"))
            readingsReport(sql, in, grid);
        else if (report == QLatin1String("consumption"))
            consumptionReport(sql, in, grid);
        else if (report == QLatin1String("yearly"))
            yearlyReport(sql, in, grid);
        else if (report == QLatin1String("checks"))
            checksReport(sql, in, grid);
        else if (report == QLatin1String("balance")) {
            checkReportColumns(sql, Report::Balance); // before the group list reads the table
            balanceReport(sql, chosenGroups(sql, groups), in.from, in.to, grid);
        }
        else
            grid = outOfBalanceGrid(outOfBalance(sql));
        // The output is written only after the report has been computed, so a failed report never
        // touches the output file.
        writeGrid(grid, file, out);
        return 0;
    });
}

} // namespace tk::processing
