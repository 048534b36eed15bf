#pragma once
// A consumption chart without a window, for a script or a scheduled job:
//
//   Kelvadi --chart meter NUMBER[:TYPE] | group NUMBER:TYPE | route NAME
//           --dir DIR --to YYYY-MM --out FILE.png | FILE.svg | FILE.csv | -
//
// .png and .svg get the picture the chart window saves, drawn by the window library (the
// program hands it in); .csv and "-" the series, in the text conventions of --report.
#include <QDate>
#include <QStringList>
#include <QTextStream>
#include <functional>

namespace tk::processing {

struct ChartData;

// Draws a chart into a .png or .svg file, replaced only by a whole one; Error when it cannot.
using ChartPictureWriter = std::function<void(const ChartData& chart, const QString& file)>;

// Whether the arguments ask for a chart: --chart among them; and whether as a picture (--out
// a .png or .svg file), which takes the widget application.
bool wantsChart(const QStringList& args);
bool wantsChartPicture(const QStringList& args);

// Runs it; the exit status is that of --report (0 done, 1 failed, 2 wrong arguments). `today`
// gives the default month, the one before today's (invalid: the current date). Without a
// picture writer, a .png or .svg output is refused as a wrong argument.
int runChartCommandLine(const QStringList& args, QTextStream& out, QTextStream& err, const ChartPictureWriter& picture,
                        QDate today = {});

} // namespace tk::processing
