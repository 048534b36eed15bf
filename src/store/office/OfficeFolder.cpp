/*
 * Decides, sets up, remembers and enters the folder the programs work in, and the process's
 * working directory is where that choice ends up. decideStartFolder only chooses: it takes a
 * StartPlace and touches nothing on disk. enterOfficeFolder first gathers that place from the
 * working directory, the shared settings and the documents folder, then acts on the decision, and
 * falls back to the starting directory on any Error. chooseOfficeFolder is the menu path: it only
 * remembers the folder and returns it, and the caller enters it.
 */
#include "store/office/OfficeFolder.h"

#include "common/Error.h"
#include "common/Prompter.h"
#include "common/Settings.h"
#include "store/dbf/StandardTables.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>

namespace tk::store {
namespace {

const QString kSettingsKey = QStringLiteral("TK4718EH");

// Folders in messages use the platform's separators, e.g. "C:/Office" is shown as "C:\Office" on
// Windows.
QString shown(const QString& folder)
{
    return QDir::toNativeSeparators(folder);
}

} // namespace

// Stops at the first standard table that has a file in the folder, so one table is enough to count
// the folder as an office.
bool holdsTables(const QString& folder)
{
    for (const dbf::StandardTable& t : dbf::standardTables())
        if (!dbf::existingTableFile(folder, t).isEmpty())
            return true;
    return false;
}

QString firstStartFolder(const QString& documentsFolder)
{
    return QDir(documentsFolder).filePath(QStringLiteral("ТК4718ЕН"));
}

// The checks go in this order so a program started inside a folder with tables works there even
// when another folder is remembered. A remembered folder that is gone does not count as a first
// start, so no tables are made; the decision names the current directory. Only an empty remembered
// value leads to FirstStart.
StartDecision decideStartFolder(const StartPlace& place)
{
    using Kind = StartDecision::Kind;
    if (holdsTables(place.current))
        return {Kind::Current, place.current};
    if (!place.remembered.isEmpty()) {
        if (QFileInfo(place.remembered).isDir())
            return {Kind::Remembered, place.remembered};
        return {Kind::RememberedMissing, place.current};
    }
    return {Kind::FirstStart, firstStartFolder(place.documents)};
}

// mkpath also succeeds when the folder already exists. Only tables flagged as made are listed, so
// running this again on a complete folder returns an empty list.
QStringList setUpOfficeFolder(const QString& folder)
{
    if (!QDir().mkpath(folder))
        throw Error(QStringLiteral("Не удалось создать папку ") + shown(folder));
    QStringList made;
    for (const dbf::TableMade& t : dbf::createMissingTables(folder))
        if (t.made)
            made << t.fileName;
    return made;
}

// Settings that cannot be opened, or a missing or blank value, give an empty string, which
// decideStartFolder reads as a first start.
QString rememberedOfficeFolder()
{
    Settings settings(kSettingsKey);
    if (!settings.open(false))
        return {};
    return settings.readString(QString::fromLatin1(kWorkDirValue)).value_or(QString()).trimmed();
}

// The folder is stored as a cleaned absolute path, e.g. "sub/../Office" given in "C:/Users" is
// stored as "C:/Users/Office", so later starts in other directories read the same folder.
void rememberOfficeFolder(const QString& folder)
{
    Settings settings(kSettingsKey);
    if (!settings.open(true))
        throw Error(QStringLiteral("Не удалось открыть настройки ") + settings.location());
    settings.writeString(QString::fromLatin1(kWorkDirValue), QDir::cleanPath(QDir(folder).absolutePath()));
    settings.close();
}

void enterFolder(const QString& folder)
{
    if (!QDir::setCurrent(folder))
        throw Error(QStringLiteral("Не удалось перейти в папку ") + shown(folder));
}

// The documents folder comes from the argument, then the system's documents location, then the
// home folder, so a first start always has a parent folder.
QString enterOfficeFolder(Prompter& prompter, const QString& programTitle, const QString& documents)
{
    StartPlace place;
    place.current = QDir::currentPath();
    place.remembered = rememberedOfficeFolder();
    place.documents = documents;
    if (place.documents.isEmpty())
        place.documents = QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
    if (place.documents.isEmpty())
        place.documents = QDir::homePath();

    const StartDecision d = decideStartFolder(place);
    // Built from the starting directory before anything changes it, because every warning says the
    // program stays there.
    const QString stayHere = QStringLiteral("\nПрограмма работает с папкой ") + shown(place.current)
        + QStringLiteral("; другую папку можно выбрать в меню (\"Рабочая папка...\").");
    try {
        switch (d.kind) {
        case StartDecision::Kind::Current:
        case StartDecision::Kind::Remembered:
            enterFolder(d.folder);
            break;
        case StartDecision::Kind::RememberedMissing:
            prompter.message(programTitle, QStringLiteral("Рабочая папка ") + shown(place.remembered)
                                 + QStringLiteral(" не найдена.") + stayHere,
                             Prompter::Icon::Warning, Prompter::Buttons::Ok);
            break;
        // The folder and its tables are made before it is remembered. A folder that could not be
        // made is then never stored, and the next start tries the first start again.
        case StartDecision::Kind::FirstStart:
            setUpOfficeFolder(d.folder);
            rememberOfficeFolder(d.folder);
            enterFolder(d.folder);
            break;
        }
    } catch (const Error& e) {
        // The working directory goes back to where the program started, so after any failure the
        // program really works where stayHere says.
        QDir::setCurrent(place.current);
        prompter.message(programTitle, QStringLiteral("Не удалось открыть рабочую папку ") + shown(d.folder)
                             + QStringLiteral(": ") + e.message() + stayHere,
                         Prompter::Icon::Warning, Prompter::Buttons::Ok);
    }
    // Returns the directory actually entered: for RememberedMissing or after a failure this is the
    // starting directory, not d.folder.
    return QDir::currentPath();
}

std::optional<QString> chooseOfficeFolder(Prompter& prompter, const QString& programTitle, const QString& current)
{
    const QString folder = prompter.chooseFolder(QStringLiteral("Рабочая папка"), current);
    if (folder.isEmpty())
        return std::nullopt;
    // The question is asked only for a folder without tables, and only OK takes it; closing the
    // question in any other way keeps the old folder.
    if (!holdsTables(folder)
        && prompter.message(programTitle,
                            QStringLiteral("В папке ") + shown(folder)
                                + QStringLiteral(" нет таблиц показаний и маршрутов. Работать с этой папкой?"),
                            Prompter::Icon::Question, Prompter::Buttons::OkCancel)
            != Prompter::Answer::Ok)
        return std::nullopt;
    try {
        // If the settings cannot keep the folder, the error is shown and nothing is returned, so
        // the caller stays on its current folder.
        rememberOfficeFolder(folder);
    } catch (const Error& e) {
        prompter.error(programTitle, e.message());
        return std::nullopt;
    }
    return QDir::cleanPath(QDir(folder).absolutePath());
}

} // namespace tk::store
