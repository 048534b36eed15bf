// tk-screenshots: the pictures of the user guide, taken from the programs' real windows.
//
//   tk-screenshots OUTDIR READER.json
//
// Run in an office folder with the demo tables (tk-table demo), with the reader emulator and the
// add-ons in this program's folder. It opens the manager on the emulator (demo reader content),
// reads every family, the journal, the diary, the list of databases and the settings, loads a
// route, then opens the data-processing window and runs each of its reports, saving every tab and
// the main dialogs as OUTDIR/<name>.png. The window sizes are those of a first start on the screen
// it runs on. Every message a step raises is printed, answered with OK, and counted as a failure.
#include "common/AddOns.h"
#include "common/Error.h"
#include "common/Prompter.h"
#include "common/TAboutBox.h"
#include "manager/Startup.h"
#include "manager/TFormVorm.h"
#include "processing/TFormAddPoint.h"
#include "processing/TFormBalance.h"
#include "processing/TFormChart.h"
#include "processing/TFormEditPoint.h"
#include "processing/TFormMain.h"
#include "processing/TFormMemo.h"
#include "processing/TFormNoBalance.h"
#include "reader/Engine.h"
#include "reader/TFormStatus.h"

#include <QAction>
#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QLineEdit>
#include <QListWidget>
#include <QProcess>
#include <QTabWidget>
#include <QTableView>
#include <QThread>
#include <QTimer>
#include <cstdio>
#include <functional>

using namespace tk;

namespace {

// Every line this tool prints goes to stderr with the program's name in front.
void say(const QString& text)
{
    std::fprintf(stderr, "tk-screenshots: %s\n", qPrintable(text));
}

// Every question is answered the way that lets the work go on; anything the programs say is a
// sign that a step went wrong, so it is printed and counted.
class AnsweringPrompter : public Prompter {
public:
    // Prints and counts every message. A yes/no question gets Yes, everything else gets Ok.
    Answer message(const QString& title, const QString& text, Icon, Buttons buttons) override
    {
        say(QStringLiteral("message [%1] %2").arg(title, text));
        ++messages;
        return buttons == Buttons::YesNo ? Answer::Yes : Answer::Ok;
    }
    // Returns whatever nextFile holds.
    QString openFile(const QString&, const QString&) override { return nextFile; }
    QString saveFile(const QString&, const QString&, const QString&) override { return {}; }
    QStringList openFiles(const QString&, const QString&) override { return {}; }
    QString nextFile;
    int messages = 0;
};

// Polls done, handling events for up to 20 ms and then sleeping 5 ms each round. It returns false
// once timeoutMs has passed with done still false.
bool waitFor(const std::function<bool()>& done, int timeoutMs)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}

// Lets the window settle (layouts, column fitting, a dialog's delayed load) before a picture.
void settle(int ms = 300)
{
    // The predicate is never true, so this only runs the event loop for ms milliseconds.
    waitFor([] { return false; }, ms);
}

class Shots {
public:
    explicit Shots(QString dir) : dir_(std::move(dir)) {}

    // Renders the widget into a picture. A write that fails is printed and counted in failures.
    void save(QWidget* w, const QString& name, int settleMs = 300)
    {
        settle(settleMs);
        const QString path = QDir(dir_).filePath(name + QStringLiteral(".png"));
        if (!w->grab().save(path)) {
            say(QStringLiteral("cannot write ") + path);
            ++failures;
        }
    }
    // The next modal dialog of type D, once it is up: pictured, then answered.
    template <class D> void whenShown(const QString& name, std::function<void(D*)> answer)
    {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, timer, [this, timer, name, answer] {
            if (auto* d = qobject_cast<D*>(QApplication::activeModalWidget())) {
                timer->stop();
                timer->deleteLater();
                // A longer settle than the default, to cover a dialog's delayed load.
                save(d, name, 1500);
                answer(d);
            }
        });
        timer->start(50);
    }

    int failures = 0;

private:
    QString dir_;
};

// The emulated reader on a pseudo-terminal, with a copy of the demo content.
class Emulator {
public:
    // Launches reader-sim on the given state file and waits up to 10 s for its first output line.
    // The pty path is what follows "PTY ". Any other first line counts as a failed start.
    bool start(const QString& binDir, const QString& state)
    {
        process_.setProgram(QDir(binDir).filePath(QStringLiteral("reader-sim")));
        process_.setArguments({QStringLiteral("--state"), state});
        process_.start();
        if (!process_.waitForStarted(5000))
            return false;
        QByteArray line;
        waitFor([&] {
            process_.waitForReadyRead(20);
            line += process_.readAllStandardOutput();
            return line.contains('\n');
        }, 10000);
        if (!line.startsWith("PTY "))
            return false;
        pty_ = QString::fromLocal8Bit(line.mid(4).trimmed());
        return true;
    }
    // Asks the emulator to quit through its stdin, and kills it if it has not finished within 5 s.
    ~Emulator()
    {
        if (process_.state() == QProcess::NotRunning)
            return;
        process_.write("quit\n");
        if (!process_.waitForFinished(5000))
            process_.kill();
    }
    QString pty() const { return pty_; }

private:
    QProcess process_;
    QString pty_;
};

bool idle(manager::TFormVorm& w)
{
    // The manager is taken as idle when its engine is at or before the clock step and ActionTime
    // is enabled.
    return w.engine().stepNo() <= reader::StepClock && w.action(QStringLiteral("ActionTime"))->isEnabled();
}

bool run(manager::TFormVorm& w, const char* action, int timeoutMs = 30000)
{
    w.action(QString::fromLatin1(action))->trigger();
    // The pause gives the action time to start, so idle() is not checked before the engine has
    // left its idle state.
    settle();
    const bool done = waitFor([&] { return idle(w); }, timeoutMs);
    if (!done)
        say(QStringLiteral("%1 did not end").arg(QString::fromLatin1(action)));
    return done;
}

// Copies the reader content to reader.json in the office folder, starts the emulator on it, opens
// the manager with that pty and pictures each tab. It returns 1 when the copy, the emulator, the
// add-ons or the connection fails, and 0 otherwise.
int managerShots(Shots& shots, AnsweringPrompter& prompter, const QString& work, const QString& content)
{
    const QString binDir = QCoreApplication::applicationDirPath();
    const QString state = QDir(work).filePath(QStringLiteral("reader.json"));
    // QFile::copy does not overwrite, so a copy left by an earlier run is removed first.
    QFile::remove(state);
    if (!QFile::copy(content, state)) {
        say(QStringLiteral("cannot copy the reader content ") + content);
        return 1;
    }
    // Makes the copy writable by its owner even when the source file is read-only.
    QFile::setPermissions(state, QFile::ReadOwner | QFile::WriteOwner);
    Emulator sim;
    if (!sim.start(binDir, state)) {
        say(QStringLiteral("the reader emulator did not start"));
        return 1;
    }
    const std::optional<addons::AddOns> addOns = manager::bindAddOns(binDir, prompter);
    if (!addOns)
        return 1;
    // The manager starts as if run with the program name, "--port" followed by the emulator's pty,
    // and "--connect".
    manager::ManagerForms forms(*addOns, &prompter,
                                manager::StartupOptions{{QStringLiteral("Vormer_2005"), QStringLiteral("--port"), sim.pty(),
                                                         QStringLiteral("--connect")},
                                                        {},
                                                        {}});
    manager::TFormVorm& w = forms.window();
    w.show();
    auto* tabs = w.findChild<QTabWidget*>(QStringLiteral("PageControl1"));
    // A filled date field, together with an idle engine, is taken as the sign that the manager has
    // connected.
    if (!waitFor([&] { return idle(w) && !w.findChild<QLineEdit*>(QStringLiteral("EditDate"))->text().isEmpty(); }, 15000)) {
        say(QStringLiteral("the manager did not connect"));
        return 1;
    }

    // reads[f] and names[f] pair by index, and f is also the index of the tab shown for that
    // family.
    static const char* const reads[] = {"ActionTelv_1", "ActionTelv_2", "ActionVakl", "ActionVaklDr", "ActionVaklPdr", "ActionZKV"};
    static const char* const names[] = {"manager-telv1", "manager-telv2", "manager-vakl4", "manager-vakldr", "manager-vaklpdr",
                                        "manager-zkv"};
    for (size_t f = 0; f < std::size(reads); ++f) {
        run(w, reads[f]);
        tabs->setCurrentIndex(int(f));
        shots.save(&w, QString::fromLatin1(names[f]));
    }

    // A route of the route table into the route list, through the route choice.
    shots.whenShown<QDialog>(QStringLiteral("manager-route-choice"), [](QDialog* d) {
        auto* list = d->findChild<QListWidget*>(QStringLiteral("ListRoute"));
        if (list && list->count() > 0)
            list->setCurrentRow(0);
        d->accept();
    });
    // Triggered without run(), because the modal route choice is answered by the handler
    // registered above.
    w.action(QStringLiteral("ActionRouteFromBd"))->trigger();
    tabs->setCurrentIndex(manager::TabRoutes);
    shots.save(&w, QStringLiteral("manager-routes"));

    const std::pair<const char*, int> lists[] = {
        {"ActionReadJournal", manager::TabJournal},
        {"ActionReadDiary", manager::TabDiary},
        {"ActionReadList", manager::TabDatabases},
        {"ActionReadTarif", manager::TabSettings},
    };
    static const char* const listNames[] = {"manager-journal", "manager-diary", "manager-databases", "manager-settings"};
    for (size_t i = 0; i < std::size(lists); ++i) {
        // Reading these lists is given 60 s instead of the default 30 s.
        run(w, lists[i].first, 60000);
        tabs->setCurrentIndex(lists[i].second);
        shots.save(&w, QString::fromLatin1(listNames[i]));
    }

    // The status explained, as a double-click on a ТЕЛВ-2 status cell shows it.
    tabs->setCurrentIndex(1);
    // Opens the status explanation for the value "88" in the ТЕЛВ-2 table.
    w.ShowTableRowStatus(Family::Telv2, QStringLiteral("88"));
    if (auto* status = w.findChild<reader::TFormStatus*>())
        shots.save(status, QStringLiteral("manager-status"));

    shots.whenShown<TAboutBox>(QStringLiteral("manager-about"), [](TAboutBox* d) { d->accept(); });
    if (QAction* about = w.findChild<QAction*>(QStringLiteral("NAbout")))
        about->trigger();

    w.close();
    return 0;
}

// Builds the processing window with its dialogs, then pictures the points tab, each report tab,
// the balance, the chart and three dialogs. The dialogs are declared after the window, so they are
// destroyed first, and each one leaves its parent before the window is destroyed.
int processingShots(Shots& shots, AnsweringPrompter& prompter)
{
    using namespace tk::processing;
    TFormMain window(&prompter);
    TFormEditPoint edit(window.routeTable(), window.prompter(), &window);
    TFormAddPoint add(window.routeTable(), window.prompter(), nullptr, &window);
    window.setPointDialogs(&add, &edit);
    TAboutBox about(TAboutBox::Program::Processing, std::nullopt, &window);
    window.setAboutBox(&about);
    TFormNoBalance noBalance(window.sql(), window.prompter(), &window);
    TFormBalance balance(window.sql(), window.prompter(), nullptr, &window);
    TFormMemo memo(&window);
    window.setBalanceDialogs(&balance, &noBalance, &memo);
    window.show();
    auto* tabs = window.findChild<QTabWidget*>(QStringLiteral("PageControl1"));

    tabs->setCurrentIndex(TabPoints);
    // The first route is selected only when the list has rows.
    if (auto* routes = window.findChild<QTableView*>(QStringLiteral("ListEnum")); routes && routes->model()->rowCount() > 0)
        routes->selectRow(0);
    shots.save(&window, QStringLiteral("kelvadi-points"));

    const std::pair<const char*, int> reports[] = {
        {"ActionCount", TabCount}, {"ActionCalc", TabCalc}, {"ActionCountYear", TabYear}, {"ActionCheck", TabCheck}};
    static const char* const reportNames[] = {"kelvadi-readings", "kelvadi-calc", "kelvadi-year", "kelvadi-checks"};
    for (size_t i = 0; i < std::size(reports); ++i) {
        tabs->setCurrentIndex(reports[i].second);
        // The tab is switched before the report's action is triggered, and the picture is taken
        // after that.
        window.action(reports[i].first)->trigger();
        shots.save(&window, QString::fromLatin1(reportNames[i]));
    }

    tabs->setCurrentIndex(TabBalance);
    if (auto* groups = window.findChild<QTableView*>(QStringLiteral("ListBalance")))
        groups->selectAll();
    window.action("ActionCountBalance")->trigger();
    shots.save(&window, QStringLiteral("kelvadi-balance"));

    // The chart of the first group, beside the window.
    if (auto* groups = window.findChild<QTableView*>(QStringLiteral("ListBalance")); groups && groups->model()->rowCount() > 0) {
        groups->clearSelection();
        groups->selectRow(0);
        window.action("ActionBalanceChart")->trigger();
        if (TFormChart* chart = window.chartWindow()) {
            shots.save(chart, QStringLiteral("kelvadi-chart"), 600);
            chart->close();
        }
    }

    // One group is selected for the balance dialog, which is opened below.
    if (auto* groups = window.findChild<QTableView*>(QStringLiteral("ListBalance")); groups && groups->model()->rowCount() > 0)
        groups->selectRow(0);
    // Registered before the trigger. The dialog is pictured and then rejected, so nothing it holds
    // is applied.
    shots.whenShown<TFormBalance>(QStringLiteral("kelvadi-balance-group"), [](TFormBalance* d) { d->reject(); });
    window.action("ActionBalance")->trigger();
    shots.whenShown<TFormNoBalance>(QStringLiteral("kelvadi-no-balance"), [](TFormNoBalance* d) { d->reject(); });
    window.action("ActionNoBalance")->trigger();

    shots.whenShown<TAboutBox>(QStringLiteral("kelvadi-about"), [](TAboutBox* d) { d->accept(); });
    if (QAction* item = window.findChild<QAction*>(QStringLiteral("NAbout")))
        item->trigger();

    window.close();
    return 0;
}

} // namespace

// Exits with 2 on wrong usage and 1 on any failure. Any message from a program or any failed
// picture also makes the exit status 1.
int main(int argc, char* argv[])
{
    QApplication app(argc, argv);
    app.setWindowIcon(TAboutBox::applicationIcon());
    if (argc != 3) {
        std::fputs("usage: tk-screenshots OUTDIR READER.json   (in an office folder with the demo tables)\n", stderr);
        return 2;
    }
    const QString out = QString::fromLocal8Bit(argv[1]);
    if (!QDir().mkpath(out)) {
        say(QStringLiteral("cannot make ") + out);
        return 1;
    }
    Shots shots(QDir(out).absolutePath());
    AnsweringPrompter prompter;
    const QString work = QDir::currentPath();
    int status = 0;
    try {
        // The display name changes for each program, so each set of pictures carries the name of
        // the program it shows.
        app.setApplicationDisplayName(QStringLiteral("ТК4718ЕН-менеджер"));
        status |= managerShots(shots, prompter, work, QString::fromLocal8Bit(argv[2]));
        app.setApplicationDisplayName(QStringLiteral("Обработка данных"));
        // The two results are OR-ed, so a failure in either part makes the status nonzero.
        status |= processingShots(shots, prompter);
    } catch (const Error& e) {
        say(e.message());
        return 1;
    }
    if (prompter.messages > 0 || shots.failures > 0)
        status = 1;
    return status;
}
