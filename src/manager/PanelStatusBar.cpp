/*
 * Builds a status bar of sunken label panels, one per designed width. Each panel except the last
 * has a fixed width. The last one gets a minimum width and stretch factor 1, so it takes whatever
 * room is left. Panels are addressed by index: getters return an empty string and setters do
 * nothing for an index outside the panels.
 */
#include "manager/PanelStatusBar.h"

#include "common/FontScale.h"
#include "common/GridView.h"

#include <QLabel>

namespace tk::manager {

PanelStatusBar::PanelStatusBar(const QString& objectName, std::vector<int> widths, QWidget* parent)
    : QStatusBar(parent)
{
    setObjectName(objectName);
    setSizeGripEnabled(false);
    for (size_t i = 0; i < widths.size(); ++i) {
        auto* l = new QLabel(this);
        // Each panel is named after its bar plus its index, for example "StatusBar4_0".
        l->setObjectName(objectName + QStringLiteral("_%1").arg(i));
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        const bool last = i + 1 == widths.size();
        // The designed widths are of the original's font; the texts must fit in this one.
        const int width = scaledWidth(widths[i], digitWidthOf(l));
        if (last)
            l->setMinimumWidth(width);
        else
            l->setFixedWidth(width);
        addWidget(l, last ? 1 : 0);
        panels_.push_back(l);
    }
}

QString PanelStatusBar::panelText(int i) const
{
    return i >= 0 && i < panelCount() ? panels_[size_t(i)]->text() : QString();
}

void PanelStatusBar::setPanelText(int i, const QString& text)
{
    // Unchanged text is not set again. The accessible name follows the text, so assistive tools
    // read the current value.
    if (i >= 0 && i < panelCount() && panels_[size_t(i)]->text() != text) {
        panels_[size_t(i)]->setText(text);
        panels_[size_t(i)]->setAccessibleName(text);
    }
}

QString PanelStatusBar::panelToolTip(int i) const
{
    return i >= 0 && i < panelCount() ? panels_[size_t(i)]->toolTip() : QString();
}

void PanelStatusBar::setPanelToolTip(int i, const QString& text)
{
    if (i >= 0 && i < panelCount())
        panels_[size_t(i)]->setToolTip(text);
}

} // namespace tk::manager
