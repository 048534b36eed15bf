#pragma once
// Where "Справка" leads. The office's own help file Vormer_2005.chm, in the folder the program
// works on, comes first, as it always has; where there is none, the user guide shipped with the
// programs (Russian HTML pages) is opened instead, at the program's chapter.
#include <QString>
#include <QStringList>

namespace tk {

// The folders the guide is looked for in, beside the program: the installed layout
// (<prefix>/lib/tk4718eh/ → <prefix>/share/tk4718eh/guide) and the build tree
// (build/bin/ → build/share/tk4718eh/guide).
QStringList guideFolders(const QString& programFolder);

// The help file when it exists, else the page of the first guide folder that has it; empty when
// neither is there.
QString helpTarget(const QString& helpFile, const QStringList& guideFolders, const QString& page);

// The message for a program that finds neither.
QString helpMissingText(const QString& helpFile, const QStringList& guideFolders);

} // namespace tk
