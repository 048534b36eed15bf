/*
 * Gauge is a fixed-width progress bar with a navy chunk. showProgress adapts its range to each new
 * maximum, and paintEvent draws the bar without the style's own text. The label is then drawn
 * twice, clipped at the point filledWidth computes, so it is white over the fill and in the window
 * text colour beyond it. OperationText paces the text of panel 0 of a PanelStatusBar with a
 * single-shot timer. The first text appears at once; while the timer runs, later texts only
 * replace pending_, and the timeout shows the latest one.
 */
#include "manager/Gauge.h"

#include "manager/PanelStatusBar.h"

#include <QPainter>
#include <QStyleOptionProgressBar>
#include <QStylePainter>
#include <QTimer>

namespace tk::manager {

Gauge::Gauge(QWidget* parent) : QProgressBar(parent)
{
    setObjectName(QStringLiteral("Gauge1"));
    setFixedWidth(260);
    setRange(0, 100);
    setValue(0);
    setStyleSheet(QStringLiteral("QProgressBar { text-align: center; } QProgressBar::chunk { background-color: navy; }"));
}

void Gauge::showProgress(int position, int maximum)
{
    // For example, showProgress(5, 0) gives the range 0..1 and clamps the value to 1, which is a
    // full bar.
    const int max = std::max(maximum, 1);
    // The range is set only when the maximum differs, so repeated calls with a steady maximum only
    // move the value.
    if (this->maximum() != max)
        setRange(0, max);
    // QProgressBar ignores values outside its range, so the position is clamped rather than left
    // unchanged.
    setValue(std::clamp(position, 0, max));
}

int Gauge::filledWidth() const
{
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    // The product is computed in 64 bits so that the width times the value cannot overflow. For
    // example, a contents width of 256 with range 0..200 and value 50 gives 256*50/200 = 64
    // pixels.
    const qint64 span = qint64(maximum()) - minimum();
    // A zero or negative span would divide by zero, so it is treated as no fill.
    if (span <= 0)
        return 0;
    return int(contents.width() * (qint64(value()) - minimum()) / span);
}

void Gauge::paintEvent(QPaintEvent*)
{
    QStyleOptionProgressBar option;
    initStyleOption(&option);
    const QString label = option.text;
    // The style draws the bar without text; the label saved above is drawn by hand afterwards.
    option.textVisible = false;
    QStylePainter painter(this);
    painter.drawControl(QStyle::CE_ProgressBar, option);
    if (!isTextVisible() || label.isEmpty())
        return;
    const QRect contents = style()->subElementRect(QStyle::SE_ProgressBarContents, &option, this);
    const int filled = filledWidth();
    // The two clips meet at the end of the fill. Glyphs that straddle it are split between the two
    // colours, because the label is centred on the whole rect both times.
    const QRect done(contents.left(), rect().top(), filled, rect().height());
    const QRect rest(contents.left() + filled, rect().top(), rect().width() - contents.left() - filled, rect().height());
    painter.setClipRect(done);
    painter.setPen(Qt::white);
    painter.drawText(rect(), Qt::AlignCenter, label);
    painter.setClipRect(rest);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(rect(), Qt::AlignCenter, label);
}

OperationText::OperationText(PanelStatusBar* bar) : QObject(bar), bar_(bar), repaint_(new QTimer(this))
{
    repaint_->setSingleShot(true);
    repaint_->setInterval(kRepaintMs);
    // The timer restarts only when the panel is behind pending_. Otherwise it stops, and the next
    // show() displays its text immediately.
    connect(repaint_, &QTimer::timeout, this, [this] {
        if (bar_->panelText(0) != pending_) {
            bar_->setPanelText(0, pending_);
            repaint_->start();
        }
    });
}

void OperationText::show(const QString& text)
{
    pending_ = text;
    // While the interval runs, only pending_ changes, so a burst of texts ends with the last one
    // shown.
    if (repaint_->isActive())
        return; // shown when the interval is up
    bar_->setPanelText(0, text);
    repaint_->start();
}

} // namespace tk::manager
