#pragma once
// The reports without a window, for a scheduled job or a script:
//
//   Kelvadi --report NAME --out FILE [options]
//
// computes one report with the same library code and the same inputs as the window and writes
// its grid: FILE ending in .xlsx gets the spreadsheet layout of the export (title in A1), .csv the
// rows caption first, ';'-separated UTF-8 with a BOM, and "-" the rows tab-separated on standard
// output. Cell texts are the window's, in the locale's formats.
#include "processing/ChartCommandLine.h"

#include <QDate>
#include <QStringList>
#include <QTextStream>
#include <functional>

namespace tk::processing {

// Whether the arguments (without the program name) ask for the command line rather than the
// window: --report, --chart or --help among them.
bool wantsCommandLine(const QStringList& args);

// Runs it; returns the exit status (0 done, 1 the report failed, 2 the arguments are wrong).
// `today` gives the default period and year (invalid: the current date). A --chart goes to
// runChartCommandLine with `picture` (ChartCommandLine.h).
int runCommandLine(const QStringList& args, QTextStream& out, QTextStream& err, QDate today = {},
                   const ChartPictureWriter& picture = {});

QString commandLineHelp();

// A wrong argument: the command ends with status 2.
struct UsageError {
    QString message;
};
// Runs one command of the command line and gives its status; a UsageError ends it with 2 and an
// Error with 1, the message on `err`.
int commandStatus(QTextStream& err, const std::function<int()>& command);

struct ReportGrid;
// Writes a grid as --out FILE asks: "-" tab-separated on `out`, .xlsx the spreadsheet of the
// export, anything else the ;-separated csv; a file is replaced only by a whole one. Error when
// it cannot be written whole.
void writeGrid(const ReportGrid& grid, const QString& file, QTextStream& out);

} // namespace tk::processing
