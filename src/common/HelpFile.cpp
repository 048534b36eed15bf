/*
 * Works out where help opens: helpTarget returns the help file when it is an existing file, else
 * the page in the first of the given folders that has it, else an empty string; helpMissingText
 * builds the failure message from the help file and the first folder only.
 */
#include "common/HelpFile.h"

#include <QDir>
#include <QFileInfo>

namespace tk {

QStringList guideFolders(const QString& programFolder)
{
    const QDir dir(programFolder);
    // cleanPath folds the ".." steps out; the list order is the order helpTarget searches in.
    return {QDir::cleanPath(dir.filePath(QStringLiteral("../../share/tk4718eh/guide"))),
            QDir::cleanPath(dir.filePath(QStringLiteral("../share/tk4718eh/guide")))};
}

QString helpTarget(const QString& helpFile, const QStringList& guideFolders, const QString& page)
{
    if (QFileInfo(helpFile).isFile())
        return helpFile;
    for (const QString& folder : guideFolders) {
        const QString path = QDir(folder).filePath(page);
        if (QFileInfo(path).isFile())
            return QDir::toNativeSeparators(path);
    }
    return {};
}

QString helpMissingText(const QString& helpFile, const QStringList& guideFolders)
{
    return QStringLiteral("Справка не найдена: нет ни файла ") + QDir::toNativeSeparators(helpFile)
        + QStringLiteral(", ни руководства пользователя (") + QDir::toNativeSeparators(guideFolders.value(0))
        + QStringLiteral(").");
}

} // namespace tk
