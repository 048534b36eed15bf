#include "store/export/TextExport.h"

#include "common/AddOns.h"
#include "common/AtomicFile.h"
#include "common/Error.h"
#include "common/Prompter.h"
#include "common/Regional.h"
#include "common/ToExcel.h"

namespace tk::store {

TextExportResult exportFamilyText(Family family, const TextGrid& grid, const addons::Vormadd& vormadd,
                                  Prompter& prompter, const FolderChooser& chooseFolder)
{
    const int code = familyInfo(family).exportCode;
    if (code < 1)
        throw Error(QStringLiteral("Показания %1 в текстовый файл не выгружаются").arg(familyName(family)));

    QString target;
    const int destination = vormadd.getDialogSave();
    switch (destination) {
    case 1: {
        if (!chooseFolder) // a wiring fault, not a cancel: say so instead of doing nothing
            throw Error(QStringLiteral("Дополнение просит папку, а выбор папки не подключён"));
        const std::optional<QString> folder = chooseFolder();
        if (!folder)
            return TextExportResult::Cancelled;
        target = *folder;
        break;
    }
    case 2:
        // The system's save dialog as it comes: no filter, default extension or title of ours.
        target = prompter.saveFile(QString(), QString(), QString());
        if (target.isEmpty())
            return TextExportResult::Cancelled;
        break;
    default:
        break;
    }
    if (destination == 2) {
        // The add-on writes a file beside the chosen one, which replaces it only when complete:
        // whatever add-on a site has, a failed export leaves the old file as it was.
        AtomicFile file(target);
        try {
            vormadd.exportToFile(grid, file.handOver(), code);
        } catch (const Error& e) {
            throw Error(file.aboutTarget(e.message()));
        }
        file.commit();
    } else {
        vormadd.exportToFile(grid, target, code);
    }
    prompter.message(QStringLiteral("Экспорт данных"), QStringLiteral("Экспорт завершен."), Prompter::Icon::None,
                     Prompter::Buttons::Ok);
    return TextExportResult::Exported;
}

QString familySheetTitle(const QDate& today)
{
    return regional::shortDate(today);
}

QString exportFamilySheet(Family family, const TextGrid& grid, const QDate& today)
{
    return GridToExcel(grid, familySheetTitle(today), familyName(family));
}

QString exportJournalSheet(const TextGrid& journal)
{
    return GridToExcel(journal, QStringLiteral("Журнал"));
}

QString exportDiarySheet(const TextGrid& diary)
{
    return GridToExcel(diary, QStringLiteral("Дневник"));
}

} // namespace tk::store
