#include "processing/ChartPicture.h"

#include "common/AtomicFile.h"
#include "common/Error.h"

#include <QBarCategoryAxis>
#include <QBarSeries>
#include <QBarSet>
#include <QBuffer>
#include <QChart>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QImage>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLocale>
#include <QPainter>
#include <QSvgGenerator>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

namespace tk::processing {

namespace {

// The range of an axis over the values, from 0 or below to at least `least`.
std::pair<double, double> rangeOf(const std::vector<const ChartSeries*>& series, double least)
{
    double lo = 0, hi = least;
    for (const ChartSeries* s : series)
        for (const std::optional<double>& v : s->values)
            if (v) {
                lo = std::min(lo, *v);
                hi = std::max(hi, *v);
            }
    return {lo, hi};
}

// The label format of a value axis: as few decimals as write each tick exactly (at most 3). Whole
// numbers would write the ticks of a small range (0, 0.2, 0.4 … of a meter without consumption,
// 0, 2.5, 5 … of a few kWh) as 0, 0, 0, 1, 1 or 0, 3, 5: labels that repeat or lie.
QString tickFormat(const QValueAxis& axis)
{
    const int ticks = std::max(2, axis.tickCount());
    const double step = (axis.max() - axis.min()) / (ticks - 1);
    int decimals = 0;
    for (double scaled = step; decimals < 3; scaled *= 10, ++decimals)
        if (std::abs(scaled - std::round(scaled)) < 1e-6 * std::max(1.0, std::abs(scaled)))
            break;
    return QStringLiteral("%.%1f").arg(decimals);
}

} // namespace

QChart* makeChart(const ChartData& data)
{
    auto* chart = new QChart;
    chart->setTitle(data.title);
    chart->setAnimationOptions(QChart::NoAnimation);
    chart->legend()->setAlignment(Qt::AlignBottom);
    // Axis labels with the decimal separator of the user's locale, as the grids write numbers.
    chart->setLocalizeNumbers(true);
    chart->setLocale(QLocale());

    auto* months = new QBarCategoryAxis;
    for (const QDate& m : data.months)
        months->append(chartMonthText(m));
    months->setLabelsAngle(-90);
    chart->addAxis(months, Qt::AlignBottom);

    auto* bars = new QBarSeries;
    std::vector<const ChartSeries*> barSeries;
    for (const ChartSeries& s : data.bars) {
        auto* set = new QBarSet(s.caption);
        for (std::size_t m = 0; m < data.months.size(); ++m)
            set->append(m < s.values.size() && s.values[m] ? *s.values[m] : 0.0);
        bars->append(set);
        barSeries.push_back(&s);
    }
    chart->addSeries(bars);
    auto* values = new QValueAxis;
    values->setTitleText(data.valueAxis);
    const auto [lo, hi] = rangeOf(barSeries, 1);
    values->setRange(lo, hi);
    values->applyNiceNumbers();
    values->setLabelFormat(tickFormat(*values));
    chart->addAxis(values, Qt::AlignLeft);
    bars->attachAxis(months);
    bars->attachAxis(values);

    if (data.line) {
        auto* percent = new QValueAxis;
        percent->setTitleText(data.lineAxis);
        const auto [pLo, pHi] = rangeOf({&*data.line}, 1);
        percent->setRange(pLo, pHi);
        percent->applyNiceNumbers();
        percent->setLabelFormat(tickFormat(*percent));
        chart->addAxis(percent, Qt::AlignRight);
        // One piece of line per run of months with a value; only the first is named in the legend.
        std::vector<QLineSeries*> pieces;
        QLineSeries* piece = nullptr;
        for (std::size_t m = 0; m < data.months.size(); ++m) {
            const std::optional<double> v = m < data.line->values.size() ? data.line->values[m] : std::nullopt;
            if (!v) {
                piece = nullptr;
                continue;
            }
            if (!piece) {
                piece = new QLineSeries;
                pieces.push_back(piece);
            }
            piece->append(double(m), *v);
        }
        if (pieces.empty())
            pieces.push_back(new QLineSeries); // the legend still names it
        // A colour of its own, apart from the theme's colours of the bars.
        QPen pen(QColor(190, 30, 45));
        pen.setWidth(2);
        for (std::size_t i = 0; i < pieces.size(); ++i) {
            QLineSeries* p = pieces[i];
            p->setName(data.line->caption);
            p->setPointsVisible(true);
            chart->addSeries(p);
            p->attachAxis(months);
            p->attachAxis(percent);
            p->setPen(pen);
            if (i > 0)
                for (QLegendMarker* marker : chart->legend()->markers(p))
                    marker->setVisible(false);
        }
    }
    return chart;
}

void saveChartPicture(const ChartData& data, const QString& file, QSize size)
{
    QGraphicsScene scene;
    QChart* chart = makeChart(data);
    scene.addItem(chart); // the scene owns it
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    chart->layout()->activate();
    const QRectF area(QPointF(0, 0), size);

    QBuffer bytes;
    bytes.open(QIODevice::WriteOnly);
    if (file.endsWith(QLatin1String(".svg"), Qt::CaseInsensitive)) {
        QSvgGenerator svg;
        svg.setOutputDevice(&bytes);
        svg.setSize(size);
        svg.setViewBox(QRect(QPoint(0, 0), size));
        svg.setTitle(data.title);
        QPainter p(&svg);
        p.fillRect(area, Qt::white);
        scene.render(&p, area, area);
    } else {
        QImage image(size, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::white);
        {
            QPainter p(&image);
            p.setRenderHint(QPainter::Antialiasing);
            scene.render(&p, area, area);
        }
        if (!image.save(&bytes, "PNG"))
            throw Error(QStringLiteral("Не удалось нарисовать график для файла %1.").arg(file));
    }
    AtomicFile out(file);
    out.write(bytes.data());
    out.commit();
}

} // namespace tk::processing
