// The exports of the main window: when they are offered, the spreadsheets they write (read back
// with openpyxl), the text files our add-on writes, the folder chooser, failures (a chosen file
// is replaced only by a complete one); and start-up:
// the add-ons bound before the forms, the about box shown from the menu.
#include "BuiltAddOns.h"
#include "ExportTestSupport.h"
#include "ManagerTestSupport.h"
#include "Readings.h"
#include "ScriptedPrompter.h"

#include "common/Cp1251.h"
#include "common/Regional.h"
#include "common/TAboutBox.h"
#include "manager/ActionRules.h"
#include "manager/ManagerSettings.h"
#include "manager/Startup.h"
#include "manager/TFormSelDir.h"
#include "manager/TFormVorm.h"
#include "reader/Engine.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <gtest/gtest.h>

#include <memory>

using namespace tk;
using tk::manager::TFormVorm;
using tk::test::ScriptedPrompter;
using Icon = tk::Prompter::Icon;
using Buttons = tk::Prompter::Buttons;
using Answer = tk::Prompter::Answer;

namespace {

// Title carried by this window's error messages; the expectError calls below match against it.
const QString kTitle = QStringLiteral("ТК4718ЕН-менеджер");

// One reading of a three-tariff family, the texts its grid row shows and how each cell must arrive
// in the sheet.
MeterReading reading(Family family)
{
    // Builds reading 42 of 5 March 2024 at 12:30 for the given family, then sets account and house
    // so that its grid row matches kReading cell for cell.
    MeterReading m = test::threeTariffReading(42, QDate(2024, 3, 5), test::clockAt(12, 30), family);
    m.account = 1234567890;
    m.house = "12/2";
    return m;
}
// The grid texts of that reading, in column order; AFamilySpreadsheetIsItsGridUnderTodaysShortDate
// checks the grid against these before exporting.
const QStringList kReading = {"1234567890", "ЛЕНИНА", "12/2", "000042", "05.03.2024", "12:30", "4", "100", "200",
                              "300", "90", "190", "290", "17", "1234:05", "2", "-5", "Центр"};
QJsonArray readingInSheet()
{
    using test::number, test::text;
    // Cells holding a whole number arrive as numbers and the rest as text: "000042" arrives as 42
    // and "-5" as -5, while the date, the time, "12/2" and "1234:05" stay text.
    return {number(1234567890), text("ЛЕНИНА"), text("12/2"), number(42), text("05.03.2024"), text("12:30"),
            number(4), number(100), number(200), number(300), number(90), number(190), number(290), number(17),
            text("1234:05"), number(2), number(-5), text("Центр")};
}

// Each caption becomes a text cell, for comparing with the caption row of a sheet.
QJsonArray textRow(const QStringList& cells)
{
    QJsonArray out;
    for (const QString& c : cells)
        out.append(test::text(c));
    return out;
}

// A title row: the title in A1 and nothing beside it.
QJsonArray titleRow(const QString& title, int columns)
{
    // Pads with null cells up to the column count: 18 columns for kReading give the title followed
    // by 17 empty cells.
    QJsonArray out{test::text(title)};
    while (out.size() < columns)
        out.append(QJsonValue());
    return out;
}

class FormVormExport : public ::testing::Test {
protected:
    // Builds the window from the given add-ons. Tests that need other add-ons call this themselves
    // before they touch any grid.
    void start(const addons::AddOns& addOns = test::builtAddOns())
    {
        manager::StartupOptions options{{QStringLiteral("Vormer_2005")}, {}, {}};
        options.addOns = &addOns;
        window_ = std::make_unique<TFormVorm>(&prompter_, options);
    }
    void TearDown() override
    {
        // The window is destroyed before the check, so prompts it raises while closing must also
        // have been scripted; then every scripted answer must have been used.
        window_.reset();
        EXPECT_TRUE(prompter_.allAnswered());
    }

    TextGrid& grid(Family f) { return window_->readerData().familyGrid(f); }
    // Actions are looked up by object name, e.g. "ActionExportVaklDr".
    QAction* action(const char* name) const { return window_->action(QString::fromLatin1(name)); }
    // What the window does when a reader operation ends.
    void exchangeEnded() { emit window_->engine().exchangeActionsEnabled(); }
    // The hourglass counts only when the window has its own cursor set and that cursor is the wait
    // shape.
    bool busyCursor() const { return window_->testAttribute(Qt::WA_SetCursor) && window_->cursor().shape() == Qt::WaitCursor; }

    // Declared before the prompter and the window, so these are destroyed after them.
    test::ConfigHome home_;
    test::WorkDir work_;
    test::ExportPlace place_;
    ScriptedPrompter prompter_;
    std::unique_ptr<TFormVorm> window_;
};

TEST_F(FormVormExport, ExportsAreOfferedByWhatTheirGridHoldsAndWhetherASpreadsheetCanBeMade)
{
    start();
    // Only the Telv2 and Zkv grids and the journal get a record; the diary stays empty.
    grid(Family::Telv2).appendRecord(kReading);
    grid(Family::Zkv).appendRecord({"77"});
    window_->readerData().journalGrid().appendRecord({"000123"});

    // The first pass runs with a usable export folder. The second points TK4718EH_XLSX_FOLDER
    // below a plain file, which should turn off the spreadsheet exports but not the text ones.
    for (const bool spreadsheet : {true, false}) {
        SCOPED_TRACE(spreadsheet ? "spreadsheet files can be made" : "no folder for spreadsheet files");
        if (!spreadsheet) { // a file where the folder should be: nothing can be written there
            QFile(work_.file("not a folder")).open(QIODevice::WriteOnly);
            qputenv("TK4718EH_XLSX_FOLDER", work_.file("not a folder/Excel").toLocal8Bit());
        }
        // While the reader works, every family export, spreadsheet or text, is off, whatever its
        // grid holds.
        emit window_->engine().exchangeActionsDisabled();
        for (const manager::FamilyActionNames& a : manager::kFamilyActions) {
            EXPECT_FALSE(action(a.excel)->isEnabled()) << a.excel << " while an exchange runs";
            // A family without a text export has a null name here.
            if (a.text) {
                EXPECT_FALSE(action(a.text)->isEnabled()) << a.text << " while an exchange runs";
            }
        }
        exchangeEnded();
        for (const FamilyInfo& f : kFamilies) {
            // kFamilyActions is indexed by the family's value.
            const manager::FamilyActionNames& a = manager::kFamilyActions[size_t(f.family)];
            const bool records = f.family == Family::Telv2 || f.family == Family::Zkv;
            // A spreadsheet export needs both a record and a usable folder; a text export needs
            // only a record.
            EXPECT_EQ(records && spreadsheet, action(a.excel)->isEnabled()) << a.excel;
            if (a.text) {
                EXPECT_EQ(records, action(a.text)->isEnabled()) << a.text;
            }
        }
        // The journal holds a record, so only the folder decides.
        EXPECT_EQ(spreadsheet, action("ActionExportJournal")->isEnabled());
        EXPECT_FALSE(action("ActionExportDiary")->isEnabled()) << "an empty diary";
    }
}

TEST_F(FormVormExport, AFamilySpreadsheetIsItsGridUnderTodaysShortDate)
{
    start();
    // With default regional formats the appended reading shows the texts of kReading in row 1 of
    // the grid.
    grid(Family::VaklDr).appendReading(reading(Family::VaklDr), regional::Formats());
    for (int c = 0; c < kReading.size(); ++c)
        ASSERT_EQ(kReading[c], grid(Family::VaklDr).cell(1, c)) << c;
    grid(Family::Telv2).appendReading(reading(Family::Telv2), regional::Formats()); // another family's grid stays out of it
    exchangeEnded();
    // The date is read on both sides of the export, so a run that crosses midnight still matches
    // one of them.
    const QDate before = QDate::currentDate();
    action("ActionExportVaklDr")->trigger();
    const QDate after = QDate::currentDate();

    // One file is expected to be opened after the export; readSheet returns its rows as read back
    // by openpyxl.
    const QStringList opened = place_.opened(1);
    ASSERT_EQ(1, opened.size());
    const QJsonArray rows = test::readSheet(opened[0]);
    ASSERT_EQ(3, rows.size()) << "title, captions, the reading (the empty last row holds nothing)";
    // First cell of the first row; each cell arrives as an array whose second entry holds its
    // value.
    const QString a1 = rows[0].toArray()[0].toArray()[1].toString();
    EXPECT_TRUE(a1 == regional::shortDate(before) || a1 == regional::shortDate(after)) << a1.toStdString();
    EXPECT_EQ(titleRow(a1, int(kReading.size())), rows[0].toArray()) << "the date alone in A1";
    // The caption row is the grid's titles, all as text.
    EXPECT_EQ(textRow(grid(Family::VaklDr).titles()), rows[1].toArray());
    EXPECT_EQ(readingInSheet(), rows[2].toArray());
    EXPECT_FALSE(busyCursor());
}

TEST_F(FormVormExport, JournalAndDiarySpreadsheetsCarryTheirNames)
{
    start();
    // Each case pairs an export action with its grid and the title expected in A1.
    const struct {
        const char* action;
        TextGrid& grid;
        QString title;
    } cases[] = {
        {"ActionExportJournal", window_->readerData().journalGrid(), "Журнал"},
        {"ActionExportDiary", window_->readerData().diaryGrid(), "Дневник"},
    };
    // Both grids get the same record, so row 2 of each sheet must hold 123 as a number and the
    // family text as text.
    for (const auto& c : cases)
        c.grid.appendRecord({"000123", "ТЕЛВ-2"});
    exchangeEnded();
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].action);
        action(cases[i].action)->trigger();
        // Each export opens one more file, so the last one opened is the sheet of this case.
        const QStringList opened = place_.opened(int(i) + 1);
        ASSERT_EQ(int(i) + 1, opened.size());
        const QJsonArray rows = test::readSheet(opened.back());
        ASSERT_EQ(3, rows.size());
        EXPECT_EQ(titleRow(cases[i].title, cases[i].grid.columnCount()), rows[0].toArray());
        EXPECT_EQ(textRow(cases[i].grid.titles()), rows[1].toArray());
        EXPECT_EQ(test::number(123), rows[2].toArray()[0]);
        EXPECT_EQ(test::text("ТЕЛВ-2"), rows[2].toArray()[1]);
    }
}

TEST_F(FormVormExport, EachTextExportHandsItsOwnGridAndCodeToOurAddOn)
{
    start();
    // Each grid gets its own number, 100001 plus the family value, and the family name, so a line
    // read back can only have come from that family's grid.
    for (const FamilyInfo& f : kFamilies)
        grid(f.family).appendRecord({QString::number(100001 + int(f.family)), familyName(f.family)});
    exchangeEnded();
    for (const FamilyInfo& f : kFamilies) {
        const char* name = manager::kFamilyActions[size_t(f.family)].text;
        if (!name)
            continue;
        SCOPED_TRACE(name);
        // Our vormadd asks for a file.
        const QString file = work_.file(QStringLiteral("выгрузка %1.txt").arg(f.exportCode));
        // First the file the add-on asks for, then the completion message answered with OK.
        prompter_.answerFile(file);
        prompter_.expect("Экспорт данных", "Экспорт завершен.", Icon::None, Buttons::Ok, Answer::Ok);
        action(name)->trigger();
        EXPECT_TRUE(prompter_.allAnswered());

        QFile written(file);
        ASSERT_TRUE(written.open(QIODevice::ReadOnly));
        // The text is decoded from Windows-1251 and split at CRLF; the CRLF after the record
        // leaves an empty fourth part.
        const QStringList lines = fromCp1251(written.readAll()).split("\r\n");
        ASSERT_EQ(4, lines.size()) << lines.join('/').toStdString();
        EXPECT_EQ(QString::number(f.exportCode), lines[0]);
        EXPECT_EQ(grid(f.family).titles().join(';'), lines[1]);
        EXPECT_TRUE(lines[2].startsWith(QString::number(100001 + int(f.family)) + ";" + familyName(f.family) + ";"))
            << lines[2].toStdString();
        EXPECT_EQ("", lines[3]);
    }
    EXPECT_FALSE(busyCursor());
}

// The stand-in add-on of the binding tests: it answers GetDialogSave as told and logs ExportToFile.
class FormVormFolderExport : public FormVormExport {
protected:
    void SetUp() override
    {
        // The add-on reads these variables, so they are set before it is loaded.
        qputenv("TESTADDON_DIALOG", "1");
        qputenv("TESTADDON_LOG", log_.toLocal8Bit());
        // vormadd comes from the scripted add-on, vormadddb from binDir.
        addOns_.vormadd = addons::Vormadd::load(QStringLiteral(TESTADDON_DIR "/scripted"));
        addOns_.vormadddb = addons::Vormadddb::load(test::binDir());
        start(addOns_);
        // The chooser is created as a child of the window and set as its folder chooser.
        selDir_ = std::make_unique<manager::TFormSelDir>(window_.get());
        window_->setFolderChooser(selDir_.get());
        // Only Vakl4 holds a record, so ActionExpVakl has something to export.
        grid(Family::Vakl4).appendRecord({"42"});
        exchangeEnded();
    }
    void TearDown() override
    {
        // The chooser goes before the window: as a Qt child it would otherwise be deleted along
        // with the window and then a second time by selDir_.
        selDir_.reset();
        FormVormExport::TearDown();
        // Unset so that later tests do not see the scripted add-on's settings.
        qunsetenv("TESTADDON_DIALOG");
        qunsetenv("TESTADDON_LOG");
    }
    // Answers the folder chooser when it shows: the folder typed into its field, then OK, or Cancel.
    void answerChooser(const QString& folder)
    {
        // A zero timer fires inside the event loop the modal chooser runs, so the answer comes
        // while the chooser is shown.
        QTimer::singleShot(0, selDir_.get(), [this, folder] {
            chooserShown_ = selDir_->isVisible();
            // An hourglass on the window or one over the OK button both count.
            hourglassOverChooser_ = busyCursor() || selDir_->BtnOk->cursor().shape() == Qt::WaitCursor;
            if (folder.isEmpty())
                selDir_->BtnCancel->click();
            else {
                selDir_->EditDir->setText(folder);
                selDir_->BtnOk->click();
            }
        });
    }
    QString logged() const
    {
        QFile f(log_);
        // Empty when the add-on never wrote its log.
        return f.open(QIODevice::ReadOnly) ? fromCp1251(f.readAll()) : QString();
    }

    QString log_ = work_.file("addon.log");
    addons::AddOns addOns_;
    std::unique_ptr<manager::TFormSelDir> selDir_;
    bool chooserShown_ = false;
    // Starts true, so the hourglass check fails if the chooser never showed.
    bool hourglassOverChooser_ = true;
};

TEST_F(FormVormFolderExport, TheChosenFolderGoesToTheAddOnAndACancelEndsSilently)
{
    // An empty folder answers with Cancel.
    answerChooser(QString());
    action("ActionExpVakl")->trigger();
    EXPECT_TRUE(chooserShown_);
    EXPECT_TRUE(logged().isEmpty()) << "the add-on is not called after a cancel";
    EXPECT_TRUE(prompter_.asked().empty()) << "and nothing is said";

    const QString folder = work_.file("Выгрузка");
    answerChooser(folder);
    prompter_.expect("Экспорт данных", "Экспорт завершен.", Icon::None, Buttons::Ok, Answer::Ok);
    action("ActionExpVakl")->trigger();
    // Only the part before the first '|' is compared: the chosen folder as target, then the kind
    // and the text that follow it.
    EXPECT_EQ("target=" + folder + "\nkind=3\nлиц.счет", logged().section('|', 0, 0));
    EXPECT_FALSE(hourglassOverChooser_) << "the user is asked without the hourglass";
    EXPECT_FALSE(busyCursor());
}

TEST_F(FormVormExport, FailuresEndTheExportWithTheirMessage)
{
    addons::AddOns failing;
    // vormadd comes from the failing add-on; vormadddb still loads from binDir.
    failing.vormadd = addons::Vormadd::load(QStringLiteral(TESTADDON_DIR "/failing"));
    failing.vormadddb = addons::Vormadddb::load(test::binDir());
    start(failing);
    grid(Family::Telv1).appendRecord({"1"});
    exchangeEnded();

    // An add-on failure: its message, and no completion message after it.
    prompter_.expectError(kTitle, "Сбой дополнения: нет связи");
    // The text export of Telv1 runs into the add-on's failure.
    action("ActionExpTelv_1")->trigger();
    EXPECT_TRUE(prompter_.allAnswered());

    // A folder that stopped taking files after the export was offered.
    const QString folder = work_.file("not a folder/Excel");
    QFile(work_.file("not a folder")).open(QIODevice::WriteOnly);
    // The folder was usable when exchangeEnded offered the export, so the action is enabled and
    // the failure appears only when it runs.
    qputenv("TK4718EH_XLSX_FOLDER", folder.toLocal8Bit());
    prompter_.expectError(kTitle, "Не удалось создать папку " + folder + " для файлов Excel");
    action("ActionExportTelv_1")->trigger();
    EXPECT_FALSE(busyCursor()) << "the hourglass goes with the failed export";
}

TEST_F(FormVormExport, ATextExportThatFailsHalfwayLeavesTheChosenFileAsItWas)
{
    // chosen holds only the target, so any other file left in it would show in the listings below.
    QTemporaryDir logDir, chosen;
    qputenv("TESTADDON_DIALOG", "2");
    qputenv("TESTADDON_LOG", logDir.filePath("addon.log").toLocal8Bit());
    // TESTADDON_FULL makes the scripted add-on fail partway through its writing.
    qputenv("TESTADDON_FULL", "1");
    addons::AddOns scripted;
    scripted.vormadd = addons::Vormadd::load(QStringLiteral(TESTADDON_DIR "/scripted"));
    scripted.vormadddb = addons::Vormadddb::load(test::binDir());
    start(scripted);
    grid(Family::Telv2).appendRecord(kReading);
    exchangeEnded();
    const QString target = chosen.filePath("telv2.txt"); // the stand-in opens the name as it gets it
    // The target already holds content that the failed export must leave in place.
    QFile file(target);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("last month");
    file.close();
    auto content = [&] {
        QFile f(target);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("(missing)");
    };
    const char* exportText = manager::kFamilyActions[size_t(Family::Telv2)].text;

    // The add-on's message names the chosen file, not the hidden one it was given.
    prompter_.answerFile(target);
    prompter_.expectError(kTitle, "Disk full: " + target);
    action(exportText)->trigger();
    EXPECT_EQ("last month", content());
    // The listing includes hidden files, so it also shows that nothing was left beside the target.
    EXPECT_EQ(QStringList{"telv2.txt"}, QDir(chosen.path()).entryList(QDir::Files | QDir::Hidden));

    // Without TESTADDON_FULL the same export completes and replaces the content.
    qunsetenv("TESTADDON_FULL");
    prompter_.answerFile(target);
    prompter_.expect("Экспорт данных", "Экспорт завершен.", Icon::None, Buttons::Ok, Answer::Ok);
    action(exportText)->trigger();
    EXPECT_EQ("exported\n", content());
    EXPECT_EQ(QStringList{"telv2.txt"}, QDir(chosen.path()).entryList(QDir::Files | QDir::Hidden));
    // Unset so that later tests do not see the scripted add-on's settings.
    qunsetenv("TESTADDON_DIALOG");
    qunsetenv("TESTADDON_LOG");
}

TEST_F(FormVormExport, TheAboutBoxMadeAtStartIsShownFromTheMenu)
{
    // ManagerForms builds the window and the about box together from the add-ons.
    manager::ManagerForms forms(test::builtAddOns(), &prompter_, {{QStringLiteral("Vormer_2005")}, {}, {}});
    QAction* about = forms.window().findChild<QAction*>(QStringLiteral("NAbout"));
    ASSERT_NE(nullptr, about);
    ASSERT_TRUE(about->isEnabled());
    QWidget* shown = nullptr;
    QString addOnText;
    // The timer runs inside the about box's modal loop: it records the modal widget and the add-on
    // label, then closes the box with OK.
    QTimer::singleShot(0, &forms.about(), [&] {
        shown = QApplication::activeModalWidget();
        addOnText = forms.about().LabelAddOn->text();
        forms.about().OKButton->click();
    });
    about->trigger();
    EXPECT_EQ(&forms.about(), shown) << "shown modally";
    EXPECT_EQ(test::builtAddOns().vormadd->aboutString(), addOnText) << "our add-on's text";
    EXPECT_FALSE(forms.about().isVisible());
}

TEST(ManagerStartUp, AMissingAddOnOrFunctionStopsTheStartNamingIt)
{
    test::WorkDir dir;
    const QString ownFolder = test::binDir();
    // onlyVormadd gets a copy of vormadd alone, so that library loads and the start then fails on
    // vormadddb.
    QDir().mkpath(dir.file("onlyVormadd"));
    QFile::copy(addons::Vormadd::load(ownFolder)->fileName(),
                dir.file("onlyVormadd/") + QFileInfo(addons::Vormadd::load(ownFolder)->fileName()).fileName());
    const struct {
        QString folder;
        QString message; // the start of it; the system's reason follows
    } cases[] = {
        {dir.path(), "Не удалось загрузить библиотеку vormadd из папки"},
        {dir.file("onlyVormadd"), "Не удалось загрузить библиотеку vormadddb из папки"},
        {TESTADDON_DIR "/lacking", "В библиотеке vormadd нет функции CheckRecord"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.folder.toStdString());
        ScriptedPrompter prompter;
        // Only the start of the message is matched, so any reason text the system adds still
        // passes.
        prompter.expectErrorStartingWith(kTitle, c.message);
        EXPECT_FALSE(manager::bindAddOns(c.folder, prompter).has_value());
        EXPECT_TRUE(prompter.allAnswered());
    }
    ScriptedPrompter quiet;
    // From the program's own folder both libraries bind and nothing is said.
    const std::optional<addons::AddOns> ours = manager::bindAddOns(ownFolder, quiet);
    ASSERT_TRUE(ours.has_value());
    EXPECT_TRUE(ours->vormadd && ours->vormadddb);
    EXPECT_TRUE(quiet.asked().empty());
}

} // namespace
