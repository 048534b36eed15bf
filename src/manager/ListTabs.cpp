/*
 * Builds two tab pages. JournalTab, depending on its diary flag, shows the diary or the journal: a
 * vertical tool bar with its read, export and clear actions, and beside it a one-panel status bar
 * above a grid over the given TextGrid. showReaderCount writes into that panel. DatabasesTab shows
 * a read-only two-line note above a list that views the given TextList through a TextListModel.
 * Both pages take their object names from the flag or a fixed name, and the same flag picks the
 * tool bar, status bar and grid names.
 */
#include "manager/ListTabs.h"

#include "common/GridView.h"
#include "common/TextGrid.h"

#include "common/TextListModel.h"
#include "manager/Controls.h"
#include "manager/MainActions.h"
#include "manager/PanelStatusBar.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QPlainTextEdit>
#include <QTableView>
#include <QToolBar>
#include <QVBoxLayout>

namespace tk::manager {

JournalTab::JournalTab(bool diary, TextGrid& grid, const MainActions& actions, QWidget* parent) : QWidget(parent)
{
    setObjectName(diary ? QStringLiteral("TabDiary") : QStringLiteral("TabJournal"));
    auto* h = new QHBoxLayout(this);
    h->setContentsMargins(0, 0, 0, 0);
    h->setSpacing(0);
    if (diary)
        h->addWidget(actions.verticalToolBar(QStringLiteral("ToolBarDiary"), {"ActionReadDiary", "ActionExportDiary", "ActionClearDiary"}));
    else
        h->addWidget(actions.verticalToolBar(QStringLiteral("ToolBarJournal"),
                                             {"ActionReadJournal", "ActionExportJournal", "ActionClearJournal"}));
    auto* v = new QVBoxLayout;
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    h->addLayout(v, 1);

    // One panel with a designed width of 100. Because it is the last panel, PanelStatusBar gives
    // it that width as a minimum and lets it stretch over the bar.
    statusBar_ = new PanelStatusBar(diary ? QStringLiteral("StatusBar6") : QStringLiteral("StatusBar5"), {100}, this);
    v->addWidget(statusBar_);
    QTableView* view = diary ? readerGrid(QStringLiteral("GridDiary"), grid, QStringLiteral("Дневник"), this)
                             : readerGrid(QStringLiteral("GridJournal"), grid, QStringLiteral("Журнал"), this);
    // Every column gets the same designed width, 80 for the diary and 70 for the journal. The
    // column count comes from the grid, so the vector matches it.
    fitColumns(view, std::vector<int>(size_t(grid.columnCount()), diary ? 80 : 70));
    v->addWidget(view, 1);
}

void JournalTab::showReaderCount(const QString& count)
{
    statusBar_->setPanelText(0, count);
}

DatabasesTab::DatabasesTab(TextList& databases, QWidget* parent) : QWidget(parent)
{
    setObjectName(QStringLiteral("TabDatabases"));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    auto* memo = new QPlainTextEdit(this);
    memo->setObjectName(QStringLiteral("MemoDb"));
    memo->setReadOnly(true);
    memo->setPlainText(QStringLiteral("Номера БД в ридере: 0 - ТЕЛВ-2, 1 - ВАКЛ-4, 2 - ТЕЛВ-1, 3 - ВАКЛ-ДР, 4 - ВАКЛ-ПДР,5 - названия улиц, 6 -\n"
                                      "журнал, 7 - дневник, 8-62 - маршруты с 1 до 55, 63 - ЖКВ."));
    memo->setLineWrapMode(QPlainTextEdit::NoWrap);
    // The height fits the two unwrapped lines of the note plus 16 pixels for the frame and
    // margins.
    memo->setMaximumHeight(memo->fontMetrics().lineSpacing() * 2 + 16);
    // The accessible name is the note's text up to its first colon. The list below reuses it as
    // its own accessible name.
    memo->setAccessibleName(memo->toPlainText().section(QLatin1Char(':'), 0, 0));
    v->addWidget(memo);
    QTableView* list = reportList(QStringLiteral("ListDb"), new TextListModel(databases), memo->accessibleName(), this);
    fitColumns(list, {});
    v->addWidget(list, 1);
}

} // namespace tk::manager
