/*
 * Shows a consumption chart computed by a function the caller supplies, for the months ending with
 * the month in the month field, and lets the user save it as a picture. showChart runs the
 * computation first and stores the function, the result and the month only when it succeeds, then
 * sets the month field quietly and calls draw. draw swaps the QChart in the view and builds a
 * spoken description from the same data. monthChanged reruns showChart with the stored function,
 * and on an Error puts the field back to the shown month. save writes the current data through
 * saveChartPicture.
 */
#include "processing/TFormChart.h"

#include "common/Error.h"
#include "common/Prompter.h"
#include "processing/ChartPicture.h"
#include "processing/Controls.h"

#include <QChart>
#include <QChartView>
#include <QDateEdit>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace tk::processing {

namespace {

// Both the window title and the caption of every error message this window shows.
const QString kCaption = QStringLiteral("График потребления");

// A file name from a chart title: the characters file systems refuse become "_".
QString fileNameOf(QString title)
{
    // Only these nine characters are replaced; for example "Route 5/A" gives "Route 5_A".
    for (QChar& c : title)
        if (QStringLiteral("\\/:*?\"<>|").contains(c))
            c = QLatin1Char('_');
    return title;
}

} // namespace

// The prompter is held by reference, so it must stay alive as long as the dialog can save or
// report an error.
TFormChart::TFormChart(Prompter& prompter, QWidget* parent) : QDialog(parent), prompter_(prompter)
{
    setObjectName(QStringLiteral("FormChart"));
    setWindowTitle(kCaption);
    setWindowFlags(windowFlags() | Qt::WindowMaximizeButtonHint | Qt::WindowMinimizeButtonHint);
    setSizeGripEnabled(true);

    DateLastMonth = new QDateEdit(this);
    DateLastMonth->setObjectName(QStringLiteral("DateLastMonth"));
    DateLastMonth->setDisplayFormat(QStringLiteral("MM.yyyy"));
    DateLastMonth->setDateRange(QDate(2000, 1, 1), QDate(2099, 12, 1));
    // Each change reads the tables again: typed digits count once the field is left.
    DateLastMonth->setKeyboardTracking(false);
    QLabel* monthLabel = labelFor(QStringLiteral("&Последний месяц:"), DateLastMonth, this);

    ChartView = new QChartView(this);
    ChartView->setObjectName(QStringLiteral("ChartView"));
    ChartView->setAccessibleName(QStringLiteral("График"));
    ChartView->setRenderHint(QPainter::Antialiasing);
    // StrongFocus lets Tab and a click reach the view, so the focus frame set below can show.
    ChartView->setFocusPolicy(Qt::StrongFocus);
    // A picture draws no focus of its own: a frame in the highlight colour shows where Tab went.
    ChartView->setStyleSheet(QStringLiteral("#ChartView { border: 2px solid transparent; }"
                                            " #ChartView:focus { border: 2px solid palette(highlight); }"));

    BtnSave = new QPushButton(QStringLiteral("&Сохранить..."), this);
    BtnSave->setObjectName(QStringLiteral("BtnSave"));
    BtnSave->setAccessibleName(accessibleText(BtnSave->text()));
    BtnClose = new QPushButton(QStringLiteral("&Закрыть"), this);
    BtnClose->setObjectName(QStringLiteral("BtnClose"));
    BtnClose->setAccessibleName(accessibleText(BtnClose->text()));
    // Enter in the month field shows that month; it neither saves nor closes.
    for (QPushButton* b : {BtnSave, BtnClose}) {
        // Without this, a QDialog presses its auto-default button when Enter is hit in the month
        // field.
        b->setAutoDefault(false);
        b->setDefault(false);
    }

    auto* top = new QHBoxLayout;
    top->addWidget(monthLabel);
    top->addWidget(DateLastMonth);
    top->addStretch(1);
    top->addWidget(BtnSave);
    top->addWidget(BtnClose);
    auto* v = new QVBoxLayout(this);
    v->addLayout(top);
    v->addWidget(ChartView, 1);
    // Tab runs month field, save, close, then the chart.
    setTabOrder(DateLastMonth, BtnSave);
    setTabOrder(BtnSave, BtnClose);
    setTabOrder(BtnClose, ChartView);
    resize(960, 600);

    connect(DateLastMonth, &QDateEdit::dateChanged, this, &TFormChart::monthChanged);
    connect(BtnSave, &QPushButton::clicked, this, &TFormChart::save);
    // Closing only hides the dialog, so the same window can be shown again with another chart.
    connect(BtnClose, &QPushButton::clicked, this, &QDialog::close);
}

void TFormChart::showChart(Compute compute, const QDate& lastMonth)
{
    // The first of the month, for example 31.05 becomes 01.05, so the field and shownMonth_ hold
    // the same day and monthChanged compares months.
    const QDate month(lastMonth.year(), lastMonth.month(), 1);
    QGuiApplication::setOverrideCursor(Qt::WaitCursor);
    ChartData data;
    // The computation runs before any member changes; on an Error the cursor is restored and the
    // error rethrown with compute_, data_ and shownMonth_ untouched, which monthChanged relies on
    // to go back.
    try {
        data = compute(month);
    } catch (const Error&) {
        QGuiApplication::restoreOverrideCursor();
        throw;
    }
    QGuiApplication::restoreOverrideCursor();
    // Moved only after success; monthChanged passes compute_ by copy, so the parameter is its own
    // object.
    compute_ = std::move(compute);
    data_ = std::move(data);
    shownMonth_ = month;
    {
        // Blocked so that setting the field does not fire dateChanged and run monthChanged and
        // showChart again.
        const QSignalBlocker quiet(DateLastMonth);
        DateLastMonth->setDate(month);
    }
    draw();
}

void TFormChart::monthChanged()
{
    const QDate month = DateLastMonth->date();
    // No chart shown yet, or the field moved to the month already shown: nothing to compute.
    if (!compute_ || month == shownMonth_)
        return;
    try {
        showChart(compute_, month);
    } catch (const Error& e) {
        {
            // Quietly back to the month still on screen, so the field matches the chart.
            const QSignalBlocker quiet(DateLastMonth);
            DateLastMonth->setDate(shownMonth_);
        }
        prompter_.error(kCaption, e.message());
    }
}

void TFormChart::draw()
{
    QChart* old = ChartView->chart();
    ChartView->setChart(makeChart(data_));
    delete old; // the view gives the chart it showed back to its owner
    // What a screen reader can say of a picture: the title and the months that have values.
    const ReportGrid grid = chartGrid(data_);
    QStringList lines{data_.title};
    for (const QStringList& row : grid.rows) {
        QStringList values;
        for (int c = 1; c < row.size(); ++c)
            if (!row[c].isEmpty())
                values << grid.captions[c] + QLatin1Char(' ') + row[c];
        if (!values.isEmpty())
            lines << row[0] + QStringLiteral(": ") + values.join(QStringLiteral(", "));
    }
    ChartView->setAccessibleDescription(lines.join(QStringLiteral("; ")));
}

void TFormChart::save()
{
    // An empty answer means the user cancelled.
    QString file = prompter_.saveFile(QStringLiteral("Сохранение графика"), QStringLiteral("Рисунок PNG (*.png);;Рисунок SVG (*.svg)"),
                                      fileNameOf(data_.title) + QStringLiteral(".png"));
    if (file.isEmpty())
        return;
    // "chart" becomes "chart.png", "chart.SVG" is kept as it is, and "chart.jpg" becomes
    // "chart.jpg.png".
    if (!file.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) && !file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive))
        file += QStringLiteral(".png");
    // The picture as the window shows it, but never smaller than a readable one.
    const QSize size = ChartView->size().expandedTo(QSize(640, 400));
    try {
        // A failure is reported here, not thrown; the chart and its data stay as they were.
        saveChartPicture(data_, file, size);
    } catch (const Error& e) {
        prompter_.error(kCaption, QStringLiteral("График не сохранён: ") + e.message());
    }
}

} // namespace tk::processing
