#pragma once
// The chart window: the consumption chart of a meter, a balance group or a route over the 24
// months ending with the month in its month field, which the user may change; the chart can be
// saved as a PNG or SVG picture. One window, reused: opening another chart replaces the one shown.
#include "processing/ConsumptionChart.h"

#include <QDialog>
#include <functional>

class QChartView;
class QDateEdit;
class QPushButton;

namespace tk {
class Prompter;
}

namespace tk::processing {

class TFormChart : public QDialog {
    Q_OBJECT
public:
    // The chart of the subject for the months ending with the given one.
    using Compute = std::function<ChartData(const QDate& lastMonth)>;

    explicit TFormChart(Prompter& prompter, QWidget* parent = nullptr);

    // Computes the chart ending with `lastMonth` and shows it; an Error of the computation goes
    // up and leaves the window as it was.
    void showChart(Compute compute, const QDate& lastMonth);
    const ChartData& chart() const { return data_; }

    // "Сохранить...": asks for a .png or .svg file and draws the chart into it at the size shown.
    void save();

    QDateEdit* DateLastMonth = nullptr;
    QChartView* ChartView = nullptr;
    QPushButton* BtnSave = nullptr;
    QPushButton* BtnClose = nullptr;

private:
    void monthChanged();
    void draw();

    Prompter& prompter_;
    Compute compute_;
    ChartData data_;
    QDate shownMonth_;
};

} // namespace tk::processing
