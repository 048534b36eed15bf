// The office folder a program starts on: the current directory when it holds tables, the folder
// remembered in the shared settings, or, at the very first start, a new folder in the documents
// folder with the empty tables. Real folders, real settings files in a scratch config home.
#include "common/Error.h"
#include "store/dbf/DbfFile.h"
#include "store/dbf/StandardTables.h"
#include "store/office/OfficeFolder.h"

#include "ConfigHome.h"
#include "ScratchWorkDir.h"
#include "ScriptedPrompter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <gtest/gtest.h>

using namespace tk;
using namespace tk::store;
using Kind = StartDecision::Kind;

namespace {

// The caption every prompt in these tests is expected to carry.
const QString kTitle = QStringLiteral("ТК4718ЕН-менеджер");
// The first start's tables with their exact letter case, in the order filesIn lists them.
const QStringList kSevenTables = {"Balance.dbf", "Route.dbf", "Telv1.DBF", "Telv2.dbf", "Vakl4.dbf", "VaklDr.dbf", "VaklPdr.dbf"};

// Creates an empty file. An ASSERT that fails inside this helper returns only from the helper, so
// the calling test runs on.
void touch(const QString& path)
{
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly)) << path.toStdString();
}

// Hidden files are listed too, so a stray hidden file also breaks the equality checks.
QStringList filesIn(const QString& folder)
{
    return QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
}

} // namespace

// The cases show the order of the decision. A current folder holding a known table file wins even
// over a remembered folder. Otherwise an existing remembered folder is chosen. A remembered folder
// that is gone keeps the program in the current folder. With nothing remembered, the first start
// picks ТК4718ЕН in the documents folder.
TEST(OfficeFolder, StartDecisionFollowsTablesThenTheRememberedFolderThenTheFirstStart)
{
    QTemporaryDir withTable, withOtherFile, empty, remembered, documents;
    // "telv2.DBF" matches the table Telv2.dbf in a different letter case.
    touch(withTable.filePath("telv2.DBF")); // any letter case counts
    // Notes.dbf is not a table name and Route.txt has the wrong extension, so this folder counts
    // as holding no tables.
    touch(withOtherFile.filePath("Notes.dbf"));
    touch(withOtherFile.filePath("Route.txt"));
    // A path under an existing folder that is never created.
    const QString gone = remembered.filePath("gone");

    const struct {
        QString current, remembered;
        Kind kind;
        QString folder;
    } cases[] = {
        {withTable.path(), remembered.path(), Kind::Current, withTable.path()},
        {withTable.path(), QString(), Kind::Current, withTable.path()},
        {empty.path(), remembered.path(), Kind::Remembered, remembered.path()},
        {withOtherFile.path(), remembered.path(), Kind::Remembered, remembered.path()},
        {empty.path(), gone, Kind::RememberedMissing, empty.path()},
        {empty.path(), QString(), Kind::FirstStart, documents.filePath("ТК4718ЕН")},
    };
    for (const auto& c : cases) {
        // The three inputs are the current folder, the remembered one and the documents folder.
        const StartDecision d = decideStartFolder({c.current, c.remembered, documents.path()});
        // Kinds are compared as int so that a mismatch prints as numbers.
        EXPECT_EQ(int(c.kind), int(d.kind)) << c.current.toStdString() << " / " << c.remembered.toStdString();
        EXPECT_EQ(c.folder, d.folder);
    }
}

TEST(OfficeFolder, FirstStartMakesTheFolderWithEmptyTablesOnceAndLaterStartsGoBackToIt)
{
    test::ConfigHome config;
    QTemporaryDir documents;
    test::ScratchWorkDir home; // started from the desktop menu: the home folder, no tables
    test::ScriptedPrompter prompter;
    const QString office = documents.filePath("ТК4718ЕН");

    // One call creates the folder, makes it current, fills it with the seven empty tables and
    // stores it under WorkDir in the shared settings.
    EXPECT_EQ(office, enterOfficeFolder(prompter, kTitle, documents.path()));
    EXPECT_EQ(office, QDir::currentPath());
    EXPECT_EQ(kSevenTables, filesIn(office));
    EXPECT_EQ(office, config.raw("WorkDir").toString());
    // The tables are those the table tool makes: the layouts the programs expect, no rows.
    for (const dbf::StandardTable& t : dbf::standardTables()) {
        dbf::DbfFile f;
        // Each table is opened read-only (false) and must have no records and as many fields as
        // its standard schema.
        f.open(QDir(office).filePath(t.fileName), false);
        EXPECT_EQ(0u, f.recordCount()) << t.fileName.toStdString();
        EXPECT_EQ(t.schema.fields.size(), f.schema().fields.size()) << t.fileName.toStdString();
    }

    // Later starts from the desktop work there; a table lost meanwhile is not made again.
    ASSERT_TRUE(QFile::remove(QDir(office).filePath("Balance.dbf")));
    // Deleting Balance.dbf and going back to the home folder, which has no tables, sends the
    // decision to the remembered folder. The next check shows that this later start does not make
    // the lost table again.
    QDir::setCurrent(home.path());
    EXPECT_EQ(office, enterOfficeFolder(prompter, kTitle, documents.path()));
    EXPECT_FALSE(QFile::exists(QDir(office).filePath("Balance.dbf")));
    // Nothing is created in the folder the program was started from.
    EXPECT_TRUE(filesIn(home.path()).isEmpty());
    // Neither start asks anything.
    EXPECT_TRUE(prompter.allAnswered());
}

TEST(OfficeFolder, StartedInAFolderWithTablesItStaysThereAndForgetsNothing)
{
    test::ConfigHome config;
    QTemporaryDir documents, remembered;
    config.put("WorkDir", remembered.path());
    test::ScratchWorkDir here;
    touch(here.file("Route.dbf"));
    test::ScriptedPrompter prompter;

    // The folder with Route.dbf is kept. The remembered WorkDir is neither used nor overwritten,
    // and the documents folder stays empty.
    EXPECT_EQ(here.path(), enterOfficeFolder(prompter, kTitle, documents.path()));
    EXPECT_EQ(remembered.path(), config.raw("WorkDir").toString());
    EXPECT_TRUE(filesIn(documents.path()).isEmpty());
    EXPECT_EQ(QStringList{"Route.dbf"}, filesIn(here.path()));
}

TEST(OfficeFolder, AFolderThatCannotBeUsedIsToldAndTheProgramStaysWhereItStarted)
{
    test::ConfigHome config;
    QTemporaryDir documents;
    test::ScratchWorkDir home;
    // Paths in the messages appear with native separators.
    const QString native = QDir::toNativeSeparators(home.path());
    // The tail of every warning here, naming the folder the program keeps working in.
    const QString stay = "\nПрограмма работает с папкой " + native
        + "; другую папку можно выбрать в меню (\"Рабочая папка...\").";

    {
        // The remembered folder is gone (an unmounted share): nothing is made in its place.
        const QString gone = documents.filePath("share/ТК4718ЕН");
        // With a remembered folder that does not exist, there is one warning and the program stays
        // in home. The folder is not made, and WorkDir still names it.
        config.put("WorkDir", gone);
        test::ScriptedPrompter prompter;
        prompter.expect(kTitle, "Рабочая папка " + QDir::toNativeSeparators(gone) + " не найдена." + stay,
                        Prompter::Icon::Warning, Prompter::Buttons::Ok, Prompter::Answer::Ok);
        EXPECT_EQ(home.path(), enterOfficeFolder(prompter, kTitle, documents.path()));
        EXPECT_FALSE(QFileInfo::exists(gone));
        EXPECT_EQ(gone, config.raw("WorkDir").toString());
        EXPECT_TRUE(prompter.allAnswered());
    }
    {
        // First start where the documents "folder" is a file: nothing remembered, so the next
        // start tries again.
        config.put("WorkDir", QString());
        // A plain file stands where the documents folder should be, so creating ТК4718ЕН under it
        // fails.
        const QString blocked = documents.filePath("file");
        touch(blocked);
        const QString office = QDir(blocked).filePath("ТК4718ЕН");
        test::ScriptedPrompter prompter;
        prompter.expect(kTitle,
                        "Не удалось открыть рабочую папку " + QDir::toNativeSeparators(office)
                            + ": Не удалось создать папку " + QDir::toNativeSeparators(office) + stay,
                        Prompter::Icon::Warning, Prompter::Buttons::Ok, Prompter::Answer::Ok);
        // blocked is passed as the documents folder. The failure is shown once, and WorkDir stays
        // empty because nothing was remembered.
        EXPECT_EQ(home.path(), enterOfficeFolder(prompter, kTitle, blocked));
        EXPECT_EQ(QString(), config.raw("WorkDir").toString());
        EXPECT_TRUE(prompter.allAnswered());
    }
}

// A cancelled folder dialog gives no result and asks nothing. A folder without tables asks first,
// and Cancel leaves WorkDir unset. A folder with tables is taken and remembered without asking. Ok
// takes a folder without tables and remembers it, and no tables are made in it.
TEST(OfficeFolder, ChoosingAnotherFolderRemembersItAndAsksBeforeOneWithoutTables)
{
    test::ConfigHome config;
    QTemporaryDir withTables, without;
    touch(withTables.filePath("Telv1.DBF"));
    const QString question = "В папке " + QDir::toNativeSeparators(without.path())
        + " нет таблиц показаний и маршрутов. Работать с этой папкой?";

    test::ScriptedPrompter prompter;
    // An empty folder answer stands for the cancelled dialog.
    prompter.answerFolder(QString()); // cancelled
    EXPECT_FALSE(chooseOfficeFolder(prompter, kTitle, without.path()));

    prompter.answerFolder(without.path());
    prompter.expect(kTitle, question, Prompter::Icon::Question, Prompter::Buttons::OkCancel, Prompter::Answer::Cancel);
    EXPECT_FALSE(chooseOfficeFolder(prompter, kTitle, withTables.path()));
    // Refusing the question remembers nothing.
    EXPECT_FALSE(config.has("WorkDir"));

    prompter.answerFolder(withTables.path());
    EXPECT_EQ(withTables.path(), chooseOfficeFolder(prompter, kTitle, without.path()));
    EXPECT_EQ(withTables.path(), config.raw("WorkDir").toString());

    prompter.answerFolder(without.path());
    prompter.expect(kTitle, question, Prompter::Icon::Question, Prompter::Buttons::OkCancel, Prompter::Answer::Ok);
    EXPECT_EQ(without.path(), chooseOfficeFolder(prompter, kTitle, withTables.path()));
    EXPECT_EQ(without.path(), config.raw("WorkDir").toString());
    EXPECT_TRUE(filesIn(without.path()).isEmpty()) << "choosing makes no tables";
    EXPECT_TRUE(prompter.allAnswered());
}
