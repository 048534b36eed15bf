/*
 * Builders of the manager's shared controls: each one sets the object and accessible names and
 * turns editing off. Every table it builds goes through compactRows, so all grids show one-line
 * rows. Widgets are made under the given parent, which deletes them with itself.
 */
#include "manager/Controls.h"

#include "common/TextGridModel.h"

#include <QHeaderView>
#include <QLineEdit>
#include <QTableView>

namespace tk::manager {

QString withoutColon(QString caption)
{
    // Every colon goes, not just a trailing one, and then the blanks at the ends: "Номер :"
    // becomes "Номер".
    caption.remove(QLatin1Char(':'));
    return caption.trimmed();
}

QLineEdit* readOnlyField(const char* name, const QString& accessibleName, int width, QWidget* parent)
{
    auto* e = new QLineEdit(parent);
    e->setObjectName(QString::fromLatin1(name));
    e->setReadOnly(true);
    e->setAccessibleName(accessibleName);
    e->setFixedWidth(width);
    return e;
}

void compactRows(QTableView* view)
{
    // One line of text a row, as the designed grids had; a date and time stay on one line.
    view->setWordWrap(false);
    // The row height is the font's line height plus 4 pixels, but never under 15: a 13-pixel font
    // gives 17, a 10-pixel one gives 15.
    view->verticalHeader()->setDefaultSectionSize(std::max(15, view->fontMetrics().height() + 4));
}

QTableView* readerGrid(const QString& name, TextGrid& grid, const QString& accessibleName, QWidget* parent)
{
    auto* v = new QTableView(parent);
    v->setObjectName(name);
    // The model is parented to the view, so it is deleted with it.
    v->setModel(new TextGridModel(grid, v));
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setAccessibleName(accessibleName);
    compactRows(v);
    return v;
}

QTableView* reportList(const QString& name, QAbstractItemModel* model, const QString& accessibleName, QWidget* parent)
{
    auto* v = new QTableView(parent);
    v->setObjectName(name);
    v->setModel(model);
    // After this the view owns the model, so the caller must not delete it; a model that had
    // another parent moves to this one.
    model->setParent(v);
    v->setEditTriggers(QAbstractItemView::NoEditTriggers);
    v->setSelectionBehavior(QAbstractItemView::SelectRows);
    v->setSelectionMode(QAbstractItemView::SingleSelection);
    v->verticalHeader()->hide();
    v->horizontalHeader()->setStretchLastSection(true);
    v->setAccessibleName(accessibleName);
    compactRows(v);
    return v;
}

void setIfChanged(QLineEdit* field, const QString& text)
{
    // The comparison keeps setText from running on equal text, because QLineEdit::setText also
    // resets the cursor and clears the undo history.
    if (field->text() != text)
        field->setText(text);
}

} // namespace tk::manager
