#pragma once
// The dBASE fixtures of tests/fixtures/dbf, made by tools outside the project (its README says
// which). TK_FIXTURES names another root. A fixture a test needs and cannot find fails the test
// and names what was looked for: a silent empty copy would test nothing.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <gtest/gtest.h>

namespace tk::test {

// A file or folder under the fixtures' dbf/ folder; fixturePath() alone is that folder.
inline QString fixturePath(const QString& relative = {})
{
    const QString root = qEnvironmentVariable("TK_FIXTURES", QStringLiteral(TK_FIXTURES_DEFAULT));
    const QString path = root + QStringLiteral("/dbf") + (relative.isEmpty() ? QString() : QLatin1Char('/') + relative);
    if (!QFileInfo::exists(path))
        ADD_FAILURE() << "fixture missing: " << path.toStdString();
    return path;
}

// Writable copies of a fixture folder's tables (or of the ones named) in a scratch folder.
inline void copyFixtures(const QString& folder, const QString& to, const QStringList& only = {})
{
    const QDir src(fixturePath(folder));
    int copied = 0;
    for (const QString& name : src.entryList(QDir::Files)) {
        if (!name.endsWith(QLatin1String(".dbf"), Qt::CaseInsensitive) || (!only.isEmpty() && !only.contains(name)))
            continue;
        const QString target = to + QLatin1Char('/') + name;
        QFile::remove(target);
        if (!QFile::copy(src.filePath(name), target)) {
            ADD_FAILURE() << "cannot copy the fixture " << src.filePath(name).toStdString() << " to " << to.toStdString();
            continue;
        }
        QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
        ++copied;
    }
    const bool complete = only.isEmpty() ? copied > 0 : copied == only.size();
    if (!complete)
        ADD_FAILURE() << "fixture tables missing in " << src.path().toStdString() << ": copied " << copied;
}

} // namespace tk::test
