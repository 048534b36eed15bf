/*
 * Connects the main window's export actions to the store's exporters and runs each one under a
 * wait cursor, turning any Error into a message box. Every dialog an export shows goes through a
 * prompter that lifts the wait cursor first. The DBMS export also drives the gauge and asks for a
 * login through the window's own prompter. The one connection object is made with the actions and
 * handed to every DBMS export.
 */
#include "manager/ExportActions.h"

#include "common/AddOns.h"
#include "common/Error.h"
#include "common/Prompter.h"
#include "manager/ActionRules.h"
#include "manager/Gauge.h"
#include "manager/MainActions.h"
#include "manager/ManagerSettings.h"
#include "manager/TLogin.h"
#include "manager/WaitCursor.h"
#include "reader/ReaderData.h"
#include "store/export/DbmsConnection.h"
#include "store/export/DbmsExport.h"
#include "store/export/TextExport.h"

#include <QAction>
#include <QDialog>

namespace tk::manager {

namespace {

// The window's prompter, with the hourglass lifted while it asks.
class LiftingPrompter : public Prompter {
public:
    // Holds both by reference; it lives only inside one export's lambda, next to the Busy it
    // lifts.
    LiftingPrompter(Prompter& inner, Busy& busy) : inner_(inner), busy_(busy) {}

    Answer message(const QString& title, const QString& text, Icon icon, Buttons buttons) override
    {
        // lifted runs the call without the wait cursor and hands back its result. Each override
        // below forwards the same way.
        return busy_.lifted([&] { return inner_.message(title, text, icon, buttons); });
    }
    QString openFile(const QString& title, const QString& filter) override
    {
        return busy_.lifted([&] { return inner_.openFile(title, filter); });
    }
    QString saveFile(const QString& title, const QString& filter, const QString& suggested) override
    {
        return busy_.lifted([&] { return inner_.saveFile(title, filter, suggested); });
    }
    QStringList openFiles(const QString& title, const QString& filter) override
    {
        return busy_.lifted([&] { return inner_.openFiles(title, filter); });
    }
    QString chooseFolder(const QString& title, const QString& start) override
    {
        return busy_.lifted([&] { return inner_.chooseFolder(title, start); });
    }

private:
    Prompter& inner_;
    Busy& busy_;
};

} // namespace

ExportActions::ExportActions(reader::ReaderData& data, const addons::AddOns& addOns, const MainActions& actions,
                             Prompter& prompter, Gauge& gauge, QWidget* window)
    : QObject(window), data_(data), vormadd_(*addOns.vormadd), vormadddb_(*addOns.vormadddb), prompter_(prompter),
      gauge_(gauge), window_(window), dbms_(std::make_unique<store::DbmsConnection>())
{
    // Every family gets a spreadsheet action. Text and DBMS actions are connected only where
    // kFamilyActions names one, since a null name means the family has none. f is captured by
    // value, so each lambda keeps its own family.
    for (const FamilyInfo& info : kFamilies) {
        const Family f = info.family;
        const FamilyActionNames& a = kFamilyActions[size_t(f)];
        if (a.text)
            connect(actions.action(a.text), &QAction::triggered, this, [this, f] { ActionExpExecute(f); });
        connect(actions.action(a.excel), &QAction::triggered, this, [this, f] { ActionExportExecute(f); });
        if (a.db)
            connect(actions.action(a.db), &QAction::triggered, this, [this, f] { ActionDbExecute(f); });
    }
    connect(actions.action("ActionExportJournal"), &QAction::triggered, this, &ExportActions::ActionExportJournalExecute);
    connect(actions.action("ActionExportDiary"), &QAction::triggered, this, &ExportActions::ActionExportDiaryExecute);
}

ExportActions::~ExportActions() = default;

void ExportActions::ActionExpExecute(Family family)
{
    report([this, family] {
        // Busy is made inside report's try, so unwinding from an Error restores the cursor before
        // the message box appears.
        Busy busy(window_);
        LiftingPrompter prompter(prompter_, busy);
        store::FolderChooser chooseFolder;
        // Without the dialog, chooseFolder stays an empty function. With it, the dialog runs with
        // the cursor lifted, and the QPointer is checked again inside because the dialog may have
        // gone by then.
        if (selDir_)
            chooseFolder = [this, &busy]() -> std::optional<QString> {
                const bool ok = busy.lifted([this] { return selDir_ && selDir_->exec() == QDialog::Accepted; });
                // A rejected dialog, or one that no longer exists, gives nullopt instead of a
                // folder.
                if (!ok)
                    return std::nullopt;
                return selDir_->directory();
            };
        store::exportFamilyText(family, data_.familyGrid(family), vormadd_, prompter, chooseFolder);
    });
}

void ExportActions::ActionExportExecute(Family family)
{
    report([this, family] {
        Busy busy(window_);
        store::exportFamilySheet(family, data_.familyGrid(family));
    });
}

void ExportActions::ActionExportJournalExecute()
{
    report([this] {
        Busy busy(window_);
        store::exportJournalSheet(data_.journalGrid());
    });
}

void ExportActions::ActionExportDiaryExecute()
{
    report([this] {
        Busy busy(window_);
        store::exportDiarySheet(data_.diaryGrid());
    });
}

void ExportActions::ActionDbExecute(Family family)
{
    report([this, family] {
        // GaugeBack is declared before Busy, so it is destroyed after it. The gauge goes back to 0
        // on a normal end and on an Error alike.
        struct GaugeBack {
            Gauge& g;
            ~GaugeBack() { g.showProgress(0, 0); }
        } back{gauge_};
        Busy busy(window_);
        LiftingPrompter prompter(prompter_, busy);
        // The login asks through the window's own prompter: the hourglass is already lifted.
        const store::LoginAsker askLogin = [this, &busy](store::DbmsConnection& connection) {
            // The dialog's result is not used; whatever the login did shows only in the connection
            // it was given.
            busy.lifted([&] {
                TLogin login(connection, prompter_, window_);
                return login.exec();
            });
        };
        const auto progress = [this](int position, int maximum) {
            gauge_.showProgress(position, maximum);
            // repaint paints at once instead of waiting for the event loop, so each step shows
            // while the export is still running in this call.
            gauge_.repaint();
        };
        // The exporter asks its own questions through the lifting prompter and gets the login
        // through askLogin, so both ways show their dialogs without the hourglass.
        store::exportToDbms(family, data_.familyGrid(family), vormadddb_, *dbms_, prompter, askLogin, progress);
    });
}

void ExportActions::report(const std::function<void()>& exportRun)
{
    try {
        exportRun();
    } catch (const Error& e) {
        prompter_.error(applicationTitle(), e.message());
    }
}

} // namespace tk::manager
