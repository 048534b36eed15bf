// Kelvadi: processing of the local meter-reading tables.
#include "common/Error.h"
#include "common/PrompterDialog.h"
#include "common/TAboutBox.h"
#include "common/UsersLocale.h"
#include "processing/ChartPicture.h"
#include "processing/CommandLine.h"
#include "processing/ProcessingSettings.h"
#include "processing/TFormAddPoint.h"
#include "processing/TFormBalance.h"
#include "processing/TFormEditPoint.h"
#include "processing/TFormMain.h"
#include "processing/TFormMemo.h"
#include "processing/TFormNoBalance.h"
#include "store/office/OfficeFolder.h"

#include <QApplication>
#include <QLocale>
#include <QCoreApplication>
#include <cstdio>

int main(int argc, char* argv[])
{
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (tk::processing::wantsChartPicture(args) && tk::processing::wantsChart(args)) {
        // A chart picture for a script: Qt Charts draws on the widget application, which needs no display
        // on the offscreen platform; nothing is shown.
        qputenv("QT_QPA_PLATFORM", "offscreen");
        QApplication app(argc, argv);
        tk::useCNumericLocale();
        QTextStream out(stdout), err(stderr);
        return tk::processing::runCommandLine(args, out, err, {}, [](const tk::processing::ChartData& chart, const QString& file) {
            tk::processing::saveChartPicture(chart, file);
        });
    }
    if (tk::processing::wantsCommandLine(args)) {
        // A report for a script: no window, so no display is needed.
        QCoreApplication core(argc, argv);
        tk::useCNumericLocale();
        QTextStream out(stdout), err(stderr);
        return tk::processing::runCommandLine(args, out, err);
    }

    QApplication app(argc, argv);
    tk::useCNumericLocale();
    tk::loadQtTranslations(app, QLocale::system());
    app.setApplicationName(tk::processing::applicationTitle());
    app.setApplicationDisplayName(tk::processing::applicationTitle());
    app.setWindowIcon(tk::TAboutBox::applicationIcon());
    app.setDesktopFileName(QStringLiteral("tk4718eh-kelvadi"));

    // The office's tables: where the program was started when they are there, else the folder the
    // user chose before, else, at the very first start, a new one in the documents folder.
    tk::PrompterDialog startPrompter;
    tk::store::enterOfficeFolder(startPrompter, tk::processing::applicationTitle());

    using namespace tk::processing;
    for (;;) {
        QString nextFolder;
        int status = 0;
        {
            // All forms are made at start, in this order, and live until exit.
            TFormMain window;
            TFormEditPoint edit(window.routeTable(), window.prompter(), &window);
            TFormAddPoint add(window.routeTable(), window.prompter(), nullptr, &window);
            window.setPointDialogs(&add, &edit);
            tk::TAboutBox about(tk::TAboutBox::Program::Processing, std::nullopt, &window);
            window.setAboutBox(&about);
            TFormNoBalance noBalance(window.sql(), window.prompter(), &window);
            TFormBalance balance(window.sql(), window.prompter(), nullptr, &window);
            TFormMemo memo(&window);
            window.setBalanceDialogs(&balance, &noBalance, &memo);
            QObject::connect(&window, &TFormMain::officeFolderChosen,
                             [&nextFolder](const QString& folder) { nextFolder = folder; });

            window.show();
            status = app.exec();
        }
        if (nextFolder.isEmpty())
            return status;
        // Another office folder: the forms are made again there, as at a start.
        try {
            tk::store::enterFolder(nextFolder);
        } catch (const tk::Error& e) {
            startPrompter.error(applicationTitle(), e.message());
            return status;
        }
    }
}
