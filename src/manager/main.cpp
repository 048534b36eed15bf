// Vormer_2005: the manager of the handheld meter reader.
#include "common/Error.h"
#include "common/PrompterDialog.h"
#include "common/UsersLocale.h"
#include "common/TAboutBox.h"
#include "manager/CommandLine.h"
#include "manager/ManagerSettings.h"
#include "manager/SignalCloser.h"
#include "manager/Startup.h"
#include "store/office/OfficeFolder.h"

#include <QApplication>
#include <QLocale>
#include <cstdio>

int main(int argc, char* argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (args.contains(QStringLiteral("--help")) || args.contains(QStringLiteral("-h"))) {
        // Answered without a display.
        std::fputs(tk::manager::commandLineHelp().toUtf8().constData(), stdout);
        return 0;
    }

    QApplication app(argc, argv);
    tk::useCNumericLocale();
    tk::loadQtTranslations(app, QLocale::system());
    app.setApplicationName(tk::manager::applicationTitle());
    app.setApplicationDisplayName(tk::manager::applicationTitle());
    app.setWindowIcon(tk::TAboutBox::applicationIcon());
    app.setDesktopFileName(QStringLiteral("tk4718eh-manager"));

    // Before any window: the add-ons from the program's own folder. Without them there is no start.
    tk::PrompterDialog startPrompter;
    const std::optional<tk::addons::AddOns> addOns =
        tk::manager::bindAddOns(QCoreApplication::applicationDirPath(), startPrompter);
    if (!addOns)
        return 1;

    // The office's tables: where the program was started when they are there, else the folder the
    // user chose before, else, at the very first start, a new one in the documents folder.
    tk::store::enterOfficeFolder(startPrompter, tk::manager::applicationTitle());

    for (;;) {
        // All forms are made at start and live until exit; the dialogs are shown when needed.
        std::unique_ptr<tk::manager::ManagerForms> forms;
        try {
            forms = std::make_unique<tk::manager::ManagerForms>(*addOns, nullptr,
                                                                tk::manager::StartupOptions{app.arguments(), {}, {}});
        } catch (const tk::Error& e) {
            startPrompter.error(tk::manager::applicationTitle(), e.message());
            return 1;
        }
        QString nextFolder;
        QObject::connect(&forms->window(), &tk::manager::TFormVorm::officeFolderChosen,
                         [&nextFolder](const QString& folder) { nextFolder = folder; });

        int status = 0;
        {
            // A stop request from outside closes the window the normal way, so nothing is lost.
            tk::manager::SignalCloser closer(&forms->window());
            forms->window().show();
            status = app.exec();
        }
        forms.reset();
        if (nextFolder.isEmpty())
            return status;
        // Another office folder: the forms are made again there, as at a start.
        try {
            tk::store::enterFolder(nextFolder);
        } catch (const tk::Error& e) {
            startPrompter.error(tk::manager::applicationTitle(), e.message());
            return status;
        }
    }
}
