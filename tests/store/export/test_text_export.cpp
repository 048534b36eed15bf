// The text export's dialogs and calls into the add-on, and the spreadsheet exports' titles.
#include "ExportTestSupport.h"
#include "ScriptedPrompter.h"

#include "common/AddOns.h"
#include "common/Cp1251.h"
#include "common/Error.h"
#include "store/export/TextExport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QTemporaryDir>

using namespace tk;
using namespace tk::store;
using tk::test::ScriptedPrompter;

namespace {

// Reads the folder of the program's own add-on from TK_BIN_DIR, falling back to the built-in
// TK_BIN_DIR_DEFAULT when the variable is unset or empty.
QString binDir()
{
    const QString dir = qEnvironmentVariable("TK_BIN_DIR");
    return dir.isEmpty() ? QStringLiteral(TK_BIN_DIR_DEFAULT) : dir;
}

// One title row and one record. The expected add-on log and the expected written file below are
// spelled from exactly these cells, so changing a cell means changing those texts too.
TextGrid grid()
{
    TextGrid g({"Номер", "Т1"});
    g.appendRecord({"000042", "12,5"});
    return g;
}

// Queues the single message box shown after a successful export, answered Ok. A test that queues
// it fails through allAnswered when the export stops before its end.
void expectCompletion(ScriptedPrompter& p)
{
    p.expect("Экспорт данных", "Экспорт завершен.", Prompter::Icon::None, Prompter::Buttons::Ok, Prompter::Answer::Ok);
}

} // namespace

// Table-driven over the scripted add-on's answer to GetDialogSave. In the "0" and "7" cases the
// export runs with an empty target and no chooser. "1" asks the folder chooser once, and a
// std::nullopt answer cancels. "2" shows a save-file dialog whose empty answer cancels.
TEST(TextExport, TheAddOnChoosesTheDialogAndGetsTheTargetAndTheFamilysCode)
{
    struct Case {
        const char* dialog;             // what GetDialogSave answers
        Family family;
        std::optional<QString> folder;  // the folder chooser's answer
        QString file;                   // the save dialog's answer, empty = cancel
        std::optional<QString> target;  // what ExportToFile writes to; none = not called
    };
    // The log lives in dir, apart from chosen, so chosen can be required to hold nothing but
    // out.txt afterwards.
    QTemporaryDir dir, chosen;
    const QString file = chosen.filePath("out.txt");
    const std::vector<Case> cases = {
        {"0", Family::VaklDr, {}, {}, QString()},
        {"7", Family::Telv1, {}, {}, QString()},
        {"1", Family::Telv2, QString("/data/Выгрузка"), {}, QString("/data/Выгрузка")},
        {"1", Family::Vakl4, std::nullopt, {}, std::nullopt},
        {"2", Family::VaklPdr, {}, file, file},
        {"2", Family::VaklDr, {}, "", std::nullopt},
    };
    const QString log = dir.filePath("log.txt");
    // The scripted add-on writes what it was asked into the file named by TESTADDON_LOG.
    qputenv("TESTADDON_LOG", log.toLocal8Bit());
    // Loaded once for all cases. TESTADDON_DIALOG is set per case after loading and the cases
    // behave differently, so the add-on reads it at each call.
    const auto addOn = addons::Vormadd::load(QStringLiteral(TESTADDON_DIR "/scripted"));

    for (const Case& c : cases) {
        SCOPED_TRACE(std::string("GetDialogSave ") + c.dialog + ", " + familyName(c.family).toStdString());
        // Removing the log first means that its absence after a cancelled case proves the add-on's
        // export was never called.
        QFile::remove(log);
        qputenv("TESTADDON_DIALOG", c.dialog);
        ScriptedPrompter prompter;
        // Only answer "2" opens the save-file dialog, so only then is a file answer queued; an
        // unused answer would fail allAnswered.
        if (QByteArray(c.dialog) == "2")
            prompter.answerFile(c.file);
        if (c.target)
            expectCompletion(prompter);
        int chooserCalls = 0;
        // The chooser counts its calls and returns the case's folder, with std::nullopt standing
        // for a cancelled chooser.
        const auto result = exportFamilyText(c.family, grid(), *addOn, prompter, [&] {
            ++chooserCalls;
            return c.folder;
        });

        EXPECT_EQ(QByteArray(c.dialog) == "1" ? 1 : 0, chooserCalls);
        EXPECT_TRUE(prompter.allAnswered());
        if (!c.target) {
            EXPECT_EQ(TextExportResult::Cancelled, result);
            EXPECT_FALSE(QFile::exists(log)) << "cancelled before the add-on";
            EXPECT_TRUE(prompter.asked().empty()) << "cancelled silently";
            continue;
        }
        EXPECT_EQ(TextExportResult::Exported, result);
        QFile f(log);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        QString logged = fromCp1251(f.readAll());
        // Only the save-file case writes a real file. The log's first line is "target=<path>", and
        // mid(7) drops the seven characters of "target=".
        if (c.file == file) {
            // A file is written under a hidden name beside the chosen one, which it then replaces.
            const QString written = logged.section('\n', 0, 0).mid(7);
            EXPECT_EQ(QFileInfo(file).absolutePath(), QFileInfo(written).absolutePath());
            EXPECT_TRUE(QFileInfo(written).fileName().startsWith(".out-")) << written.toStdString();
            // Putting the chosen path back in place of the hidden name lets the single full
            // comparison below serve every case.
            logged.replace(written, file);
            QFile out(file);
            ASSERT_TRUE(out.open(QIODevice::ReadOnly));
            EXPECT_EQ("exported\n", out.readAll());
            // Hidden files are listed too, so a dotted temporary file left behind would show up.
            EXPECT_EQ(QStringList{"out.txt"}, QDir(chosen.path()).entryList(QDir::Files | QDir::Hidden));
        }
        // The expected log holds the target, the family's exportCode as kind, the grid joined by
        // '|', then the closing lines the scripted add-on writes in every case.
        EXPECT_EQ(("target=" + *c.target + "\nkind=" + QString::number(familyInfo(c.family).exportCode)
                   + "\nНомер|Т1\n000042|12,5\n|\noutside=[]\n")
                      .toStdString(),
                  logged.toStdString());
    }
    // Cleared so later tests in the process do not see this test's dialog answer or log path.
    qunsetenv("TESTADDON_DIALOG");
    qunsetenv("TESTADDON_LOG");
}

TEST(TextExport, AnAddOnFailureEndsTheExportWithoutTheCompletionMessage)
{
    const auto failing = addons::Vormadd::load(QStringLiteral(TESTADDON_DIR "/failing"));
    ScriptedPrompter prompter; // expects nothing: a completion message would fail the test
    try {
        exportFamilyText(Family::Telv2, grid(), *failing, prompter, [] { return std::optional<QString>(); });
        ADD_FAILURE() << "no error";
    } catch (const Error& e) {
        // The add-on's own text arrives inside the Error after a fixed prefix, and no completion
        // message follows it.
        EXPECT_EQ("Сбой дополнения: нет связи", e.message().toStdString());
    }
    EXPECT_TRUE(prompter.asked().empty());

    const auto ours = addons::Vormadd::load(binDir());
    // A family without an export code is refused with an Error.
    EXPECT_THROW(exportFamilyText(Family::Zkv, grid(), *ours, prompter, {}), Error) << "ЖКВ has no export code";
}

TEST(TextExport, OurAddOnWritesTheChosenFile)
{
    QTemporaryDir dir;
    const auto ours = addons::Vormadd::load(binDir());
    ScriptedPrompter prompter;
    prompter.answerFile(dir.filePath("ВАКЛ-ПДР.txt"));
    expectCompletion(prompter);
    // The queued file answer is the path the add-on writes to.
    ASSERT_EQ(TextExportResult::Exported, exportFamilyText(Family::VaklPdr, grid(), *ours, prompter, {}));
    QFile f(dir.filePath("ВАКЛ-ПДР.txt"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    // Our add-on writes CRLF-ended lines with ';' between cells, in Windows-1251, the cells as the
    // grid holds them.
    EXPECT_EQ(toCp1251("5\r\nНомер;Т1\r\n000042;12,5\r\n"), f.readAll());
}

TEST(SpreadsheetExport, FamilyGridsGoUnderTodaysShortDateTheJournalAndDiaryUnderTheirNames)
{
    // The sheet's title date uses the default locale's short format, so the Russian locale turns 5
    // March 2024 into "05.03.2024". The C locale is put back at the end.
    QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia));
    test::ExportPlace place;
    TextGrid journal({"Дата", "Событие"});
    journal.appendRecord({"01.02.2005", "Включение"});

    const QString familyFile = exportFamilySheet(Family::VaklPdr, grid(), QDate(2024, 3, 5));
    // The date passed goes into the title. The file name carries the family name and a time,
    // checked only up to the century digits.
    EXPECT_TRUE(QFileInfo(familyFile).fileName().startsWith("ВАКЛ-ПДР 20")) << "named by the family and the time";
    const QJsonArray family = test::readSheet(familyFile);
    // Three rows: the title, the grid's titles and its one record.
    ASSERT_EQ(3, family.size());
    EXPECT_EQ(test::text("05.03.2024"), family[0].toArray()[0]);
    // The cell "12,5" arrives in the sheet as the number 12.5.
    EXPECT_EQ(test::number(12.5), family[2].toArray()[1]);
    EXPECT_EQ(test::text("Журнал"), test::readSheet(exportJournalSheet(journal))[0].toArray()[0]);
    EXPECT_EQ(test::text("Дневник"), test::readSheet(exportDiarySheet(journal))[0].toArray()[0]);
    // place.opened(3) must report the three sheets exported above.
    EXPECT_EQ(3, place.opened(3).size());
    QLocale::setDefault(QLocale::c());
}
