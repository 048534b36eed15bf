#pragma once
// The main window's actions, menus and the tabs' vertical tool bars: every action made once
// from the action table, found by name, and placed into the menus and tool bars.
#include "common/ActionSet.h"

#include <QObject>
#include <QString>
#include <initializer_list>
#include <vector>

class QAction;
class QMainWindow;
class QToolBar;

namespace tk::processing {

struct ActionInfo {
    const char* name;       // objectName
    const char16_t* caption; // with its & accelerator
    const char16_t* hint;
    bool enabledAtStart;
};

const std::vector<ActionInfo>& actionTable();

class ProcessingActions : public QObject {
    Q_OBJECT
public:
    // The actions are children of the window, so that findChild finds them by name there.
    explicit ProcessingActions(QMainWindow* window);

    QAction* action(const char* name) const { return set_.action(name); }

    // A tab's vertical tool bar with the named actions.
    QToolBar* verticalToolBar(const QString& name, std::initializer_list<const char*> actionNames) const
    {
        return set_.verticalToolBar(name, actionNames);
    }

    // The menu bar. Its items that are not actions of the table are handed back to their owners.
    struct MenuItems {
        QAction* workDir = nullptr; // another office folder
        QAction* exit = nullptr;
        QAction* help = nullptr;
        QAction* about = nullptr;
    };
    MenuItems buildMenus();

private:
    ActionSet set_;
};

} // namespace tk::processing
