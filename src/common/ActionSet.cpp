/*
 * Builds a main window's actions from a table and places them into menus and vertical tool bars by
 * name. The constructor fills the name-to-action hash that add and verticalToolBar look names up
 * in, so every name they are given must come from the table.
 */
#include "common/ActionSet.h"

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace tk {

ActionSet::ActionSet(QMainWindow* window, const std::vector<ActionSpec>& table, const IconOf& iconOf) : window_(window)
{
    for (const ActionSpec& entry : table) {
        auto* a = new QAction(entry.caption, window);
        a->setObjectName(entry.name);
        a->setToolTip(entry.hint);
        a->setStatusTip(entry.hint);
        a->setEnabled(entry.enabledAtStart);
        a->setIcon(iconOf(entry.name, window->style()));
        // QHash::insert replaces on a repeated name, so the later entry wins the lookup while the
        // earlier action stays a child of the window.
        actions_.insert(entry.name, a);
    }
}

QMenu* ActionSet::menu(const QString& title, const char* objectName) const
{
    QMenu* m = window_->menuBar()->addMenu(title);
    m->setObjectName(QString::fromLatin1(objectName));
    return m;
}

void ActionSet::add(QMenu* menu, std::initializer_list<const char*> names) const
{
    for (const char* n : names) {
        if (n)
            menu->addAction(action(n));
        else
            menu->addSeparator();
    }
}

QAction* ActionSet::item(QMenu* menu, const QString& caption, const char* objectName)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(objectName));
    return a;
}

QToolBar* ActionSet::verticalToolBar(const QString& name, std::initializer_list<const char*> actionNames) const
{
    // Made without a parent, so nothing owns it until it is placed in a window.
    auto* bar = new QToolBar(name);
    bar->setObjectName(name);
    bar->setOrientation(Qt::Vertical);
    bar->setToolButtonStyle(Qt::ToolButtonIconOnly);
    // Unlike add, a nullptr entry leaves no separator here.
    for (const char* n : actionNames)
        if (n)
            bar->addAction(action(n));
    return bar;
}

} // namespace tk
