#pragma once
// The actions of a program's main window and where they go, the same way in both programs: every
// action of the program's table made once, as a child of the window (so that findChild finds it
// by name), found by name, and placed into the menus and tool bars by name lists.
#include <QHash>
#include <QIcon>
#include <QString>
#include <functional>
#include <initializer_list>
#include <vector>

class QAction;
class QMainWindow;
class QMenu;
class QStyle;
class QToolBar;

namespace tk {

struct ActionSpec {
    QString name;    // objectName
    QString caption; // with its & accelerator
    QString hint;    // tool tip and status tip
    bool enabledAtStart = false;
};

class ActionSet {
public:
    using IconOf = std::function<QIcon(const QString& name, QStyle* style)>;
    ActionSet(QMainWindow* window, const std::vector<ActionSpec>& table, const IconOf& iconOf);

    QAction* action(const QString& name) const { return actions_.value(name); }
    QAction* action(const char* name) const { return action(QString::fromLatin1(name)); }
    const QHash<QString, QAction*>& actions() const { return actions_; }

    // A menu of the window's menu bar, named.
    QMenu* menu(const QString& title, const char* objectName) const;
    // The named actions at the end of a menu; a nullptr entry is a separator.
    void add(QMenu* menu, std::initializer_list<const char*> names) const;
    // An item of a menu that is no action of the table, named; its owner connects it.
    static QAction* item(QMenu* menu, const QString& caption, const char* objectName);
    // A tab's vertical tool bar with the named actions (nullptr entries skipped).
    QToolBar* verticalToolBar(const QString& name, std::initializer_list<const char*> actionNames) const;

private:
    QMainWindow* window_;
    QHash<QString, QAction*> actions_;
};

} // namespace tk
