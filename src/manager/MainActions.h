#pragma once
// The main window's actions, menus and tool bars: every action of the action table made once,
// found by name, switched by name lists (applyStates), and placed into the menus, the main tool
// bar and the tabs' vertical tool bars.
#include "common/ActionSet.h"
#include "manager/ActionRules.h"

#include <QObject>
#include <QString>
#include <initializer_list>

class QAction;
class QMainWindow;
class QMenu;
class QToolBar;
class QWidget;

namespace tk::manager {

class MainActions : public QObject {
    Q_OBJECT
public:
    // The actions are children of the window, so that findChild finds them by name there.
    explicit MainActions(QMainWindow* window);

    QAction* action(const QString& name) const { return set_.action(name); }
    QAction* action(const char* name) const { return set_.action(name); }

    // Enables or disables each named action; a name that is no action is a control of the window
    // (the route number spin box).
    void applyStates(const ActionStates& states) const;

    // A tab's vertical tool bar with the named actions (nullptr entries skipped).
    QToolBar* verticalToolBar(const QString& name, std::initializer_list<const char*> actionNames) const
    {
        return set_.verticalToolBar(name, actionNames);
    }

    // The main tool bar: port choice, link, clock, database list, progress gauge.
    void buildToolBar(QWidget* portChoice, QWidget* gauge);

    // The menu bar. Its items that are not actions of the table are handed back to their owners.
    struct MenuItems {
        QMenu* port = nullptr;       // "Ридер" → "Порт"
        QAction* status = nullptr;   // "Ридер" → the status window
        QAction* workDir = nullptr;  // "Ридер" → another office folder
        QAction* exit = nullptr;
        QAction* help = nullptr;
        QAction* about = nullptr;
    };
    MenuItems buildMenus();

private:
    QMainWindow* window_;
    ActionSet set_;
};

} // namespace tk::manager
