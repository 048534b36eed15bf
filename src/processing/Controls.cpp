/*
 * Builds the processing windows' widgets in one manner: each gets an object name and an accessible
 * name taken from its caption, report lists get a model of their own, and panels and radio buttons
 * are named after their container with an index suffix. reportList parents a QStandardItemModel to
 * the view, and listModel casts back to that type, so listModel fits only views whose model is
 * one. PanelBar and RadioGroup keep their children in creation order, so callers address panels
 * and buttons by position.
 */
#include "processing/Controls.h"

#include "common/FontScale.h"
#include "common/GridView.h"

#include <QCheckBox>
#include <QHeaderView>
#include <QLabel>
#include <QStandardItemModel>
#include <QTableView>

namespace tk::processing {

namespace {
// The cream of the lists (R 255, G 251, B 240).
const QColor kCream(255, 251, 240);
} // namespace

QString accessibleText(QString caption)
{
    // Drops the mnemonic marker and the label colon, then trims, so "&Улица:" is read as "Улица"
    // and " Счётчик " as "Счётчик".
    caption.remove(QLatin1Char('&'));
    caption.remove(QLatin1Char(':'));
    return caption.trimmed();
}

QCheckBox* checkBox(const char* name, const QString& caption, bool checked, QWidget* parent)
{
    auto* c = new QCheckBox(caption, parent);
    c->setObjectName(QString::fromLatin1(name));
    c->setChecked(checked);
    c->setAccessibleName(accessibleText(caption));
    return c;
}

QLabel* labelFor(const QString& caption, QWidget* control, QWidget* parent)
{
    auto* l = new QLabel(caption, parent);
    // The buddy lets the label's mnemonic move focus to the control; the control takes the
    // accessible name because it is what holds focus.
    l->setBuddy(control);
    control->setAccessibleName(accessibleText(caption));
    return l;
}

QTableView* reportList(const char* name, const QString& accessibleName, const std::vector<std::pair<QString, int>>& columns,
                       bool multiSelect, bool gridLines, QWidget* parent)
{
    auto* v = new QTableView(parent);
    v->setObjectName(QString::fromLatin1(name));
    // The model is parented to the view and dies with it; it starts with one header item per
    // column and no rows.
    auto* model = new QStandardItemModel(0, int(columns.size()), v);
    for (int c = 0; c < int(columns.size()); ++c)
        model->setHorizontalHeaderItem(c, new QStandardItem(columns[size_t(c)].first));
    v->setModel(model);
    std::vector<int> widths;
    for (const auto& column : columns)
        widths.push_back(column.second);
    // The widths are passed in column order, the same order as the header items.
    fitColumns(v, widths);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(multiSelect ? QAbstractItemView::ExtendedSelection : QAbstractItemView::SingleSelection);
    v->setShowGrid(gridLines);
    v->setWordWrap(false);
    v->verticalHeader()->hide();
    v->verticalHeader()->setDefaultSectionSize(18);
    v->horizontalHeader()->setHighlightSections(false);
    // Tab leaves the list instead of stepping through its cells, so the dialog's tab order keeps
    // working.
    v->setTabKeyNavigation(false);
    QPalette p = v->palette();
    p.setColor(QPalette::Base, kCream);
    v->setPalette(p);
    v->setAccessibleName(accessibleName);
    return v;
}

QStandardItemModel* listModel(QTableView* list)
{
    // Unchecked cast: valid only when the view's model is a QStandardItemModel, as reportList sets
    // it.
    return static_cast<QStandardItemModel*>(list->model());
}

QTableView* reportGrid(const char* name, const QString& accessibleName, QWidget* parent)
{
    // No model is set here, unlike reportList; the caller supplies one.
    auto* v = new QTableView(parent);
    v->setObjectName(QString::fromLatin1(name));
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->verticalHeader()->hide();
    v->verticalHeader()->setDefaultSectionSize(16);
    v->setTabKeyNavigation(false);
    v->setAccessibleName(accessibleName);
    return v;
}

PanelBar::PanelBar(const char* name, const std::vector<int>& widths, QWidget* parent) : QStatusBar(parent)
{
    setObjectName(QString::fromLatin1(name));
    setSizeGripEnabled(false);
    for (size_t i = 0; i < widths.size(); ++i) {
        auto* l = new QLabel(this);
        // Panels are named "<bar>_0", "<bar>_1" and so on in the order of `widths`.
        l->setObjectName(objectName() + QStringLiteral("_%1").arg(i));
        l->setFrameShape(QFrame::StyledPanel);
        l->setFrameShadow(QFrame::Sunken);
        // The designed widths are of the original's font; the texts must fit in this one.
        l->setFixedWidth(scaledWidth(widths[i], digitWidthOf(l)));
        addWidget(l);
        panels_.push_back(l);
    }
}

QString PanelBar::panelText(int i) const
{
    // An index outside the panels gives empty text rather than failing.
    return i >= 0 && i < panelCount() ? panels_[size_t(i)]->text() : QString();
}

void PanelBar::setPanelText(int i, const QString& text)
{
    if (i >= 0 && i < panelCount()) {
        panels_[size_t(i)]->setText(text);
        // The accessible name follows the text so a screen reader announces the panel's current
        // contents.
        panels_[size_t(i)]->setAccessibleName(text);
    }
}

} // namespace tk::processing

#include <QButtonGroup>
#include <QGroupBox>
#include <QRadioButton>
#include <QVBoxLayout>

namespace tk::processing {

RadioGroup::RadioGroup(const char* name, const QString& title, const QStringList& items, QWidget* parent)
    : QWidget(parent), buttons_(new QButtonGroup(this))
{
    setObjectName(QString::fromLatin1(name));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(title, this);
    box->setAccessibleName(title.trimmed());
    outer->addWidget(box);
    auto* v = new QVBoxLayout(box);
    v->setContentsMargins(6, 2, 6, 2);
    v->setSpacing(0);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        b->setObjectName(objectName() + QStringLiteral("_%1").arg(i));
        b->setAccessibleName(items[i]);
        // The button's id is its item index, so checkedId gives the position, counted from 0.
        buttons_->addButton(b, i);
        v->addWidget(b);
    }
    // The first item starts checked, so index() is -1 only when there are no items.
    setIndex(0);
    // idClicked fires on clicks only, not on setIndex, so setting the index from code does not
    // emit clicked.
    connect(buttons_, &QButtonGroup::idClicked, this, &RadioGroup::clicked);
}

int RadioGroup::index() const
{
    return buttons_->checkedId();
}

void RadioGroup::setIndex(int index)
{
    // An index with no button is ignored and the current choice stays.
    if (QAbstractButton* b = buttons_->button(index))
        b->setChecked(true);
}

} // namespace tk::processing
