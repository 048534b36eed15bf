#pragma once
// The demo content of a fixed day in a folder, made by the table tool as a newcomer makes it.
#include <QProcess>
#include <QString>
#include <gtest/gtest.h>

namespace tk::test {

// tk-table demo DIR --today YYYY-MM-DD; false (and the tool's message in the failure) when it fails.
inline bool makeDemoFolder(const QString& dir, const QString& today)
{
    QProcess p;
    p.start(qEnvironmentVariable("TK_BIN_DIR", QStringLiteral(TK_BIN_DIR_DEFAULT)) + QStringLiteral("/tk-table"),
            {QStringLiteral("demo"), dir, QStringLiteral("--today"), today});
    if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        ADD_FAILURE() << "tk-table demo failed: " << p.readAllStandardError().toStdString();
        return false;
    }
    return true;
}

} // namespace tk::test
