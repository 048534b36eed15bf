#pragma once
// The office folder: the folder whose tables both programs work on.
//
// Started in a folder that holds any of the tables (from a terminal, by a script), a program works
// there. Otherwise it works on the folder remembered in the shared settings (value WorkDir of the
// TK4718EH key, written when the user chooses a folder). At the very first start, with none
// remembered, that is "ТК4718ЕН" in the user's documents folder, set up the way an installation
// sets up an office: the folder and the empty tables, made once, before the program opens any
// window. During its work a program never makes tables; choosing another folder makes none either.
//
// The chosen folder becomes the process's working directory, as the rest of the programs address
// every file relative to it.
#include <QString>
#include <optional>

namespace tk {
class Prompter;
}

namespace tk::store {

// The settings value that remembers the folder, in the key both programs share.
inline constexpr char kWorkDirValue[] = "WorkDir";

// Whether the folder holds one of the tables the programs work on (any letter case).
bool holdsTables(const QString& folder);

// The folder of a first start: "ТК4718ЕН" in the documents folder.
QString firstStartFolder(const QString& documentsFolder);

// What start-up sees.
struct StartPlace {
    QString current;    // the working directory the program was started in
    QString remembered; // the WorkDir setting; empty when none
    QString documents;  // the user's documents folder
};

// What start-up does about it.
struct StartDecision {
    enum class Kind {
        Current,           // the current directory holds tables
        Remembered,        // the remembered folder
        FirstStart,        // none remembered: the first-start folder, to be set up and remembered
        RememberedMissing, // the remembered folder is not there: work on the current directory
    };
    Kind kind = Kind::Current;
    QString folder;
};

StartDecision decideStartFolder(const StartPlace& place);

// Makes the folder (with its parents) and the tables it does not hold yet. Error when either
// cannot be made. Returns the names of the tables made.
QStringList setUpOfficeFolder(const QString& folder);

// The remembered folder; empty when none.
QString rememberedOfficeFolder();
// Remembers the folder for the next starts of both programs. Error when the settings cannot
// keep it.
void rememberOfficeFolder(const QString& folder);

// Start-up: decides the folder from the current directory, the settings and the documents
// folder (empty: the system's), sets it up at a first start, remembers it, and makes it the
// working directory. What goes wrong is told through the prompter under the program's title;
// the program then works on the current directory. Returns the folder worked on.
QString enterOfficeFolder(Prompter& prompter, const QString& programTitle, const QString& documents = {});

// The menu item "Рабочая папка": asks for another folder, starting at the current one. A folder
// without tables is taken only when the user confirms it. The folder taken is remembered and
// returned; nothing when the user gives up.
std::optional<QString> chooseOfficeFolder(Prompter& prompter, const QString& programTitle, const QString& current);

// Makes the folder the working directory. Error when it cannot be entered.
void enterFolder(const QString& folder);

} // namespace tk::store
