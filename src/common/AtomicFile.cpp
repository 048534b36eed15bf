#include "common/AtomicFile.h"

#include "common/Error.h"

#include <QDir>
#include <QFileInfo>
#include <QRandomGenerator>

#include <cerrno>
#include <cstring>

#ifdef Q_OS_WIN
#include <io.h>
#include <windows.h>
#else
#include <unistd.h>
#endif

namespace tk {

namespace {

// The file's data on the disk, not only in the system's cache: a full disk or a failing device
// may only say so here.
bool syncToDisk(int handle)
{
#ifdef Q_OS_WIN
    return _commit(handle) == 0;
#else
    return ::fsync(handle) == 0;
#endif
}

QString systemReason()
{
    return QString::fromLocal8Bit(std::strerror(errno));
}

// Renames over an existing file in one step; the reason when it fails.
QString replaceFile(const QString& from, const QString& to)
{
#ifdef Q_OS_WIN
    if (MoveFileExW(reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(from).utf16()),
                    reinterpret_cast<const wchar_t*>(QDir::toNativeSeparators(to).utf16()),
                    MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH))
        return {};
    return QStringLiteral("ошибка Windows %1").arg(GetLastError());
#else
    if (::rename(QFile::encodeName(from).constData(), QFile::encodeName(to).constData()) == 0)
        return {};
    return systemReason();
#endif
}

} // namespace

AtomicFile::AtomicFile(const QString& target) : target_(QFileInfo(target).absoluteFilePath())
{
    const QFileInfo info(target_);
    // Hidden, beside the target (a rename never crosses file systems), with the target's
    // extension last for a writer that goes by it.
    const QString stem = info.suffix().isEmpty() ? info.fileName() : info.completeBaseName();
    const QString suffix = info.suffix().isEmpty() ? QString() : QLatin1Char('.') + info.suffix();
    for (int attempt = 0; attempt < 100; ++attempt) {
        const QString name = QStringLiteral(".%1-%2%3")
                                 .arg(stem)
                                 .arg(QRandomGenerator::global()->generate() & 0xFFFFFF, 6, 16, QLatin1Char('0'))
                                 .arg(suffix);
        file_.setFileName(info.dir().filePath(name));
        // NewOnly: never somebody else's file; created with the mode of any new file.
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            if (info.exists())
                file_.setPermissions(info.permissions());
            return;
        }
        if (!file_.exists())
            break; // not a clash of names: the folder refuses
    }
    throw Error(QStringLiteral("Не удалось записать файл %1: %2").arg(QDir::toNativeSeparators(target_), file_.errorString()));
}

AtomicFile::~AtomicFile()
{
    if (committed_)
        return;
    file_.close();
    file_.remove();
}

void AtomicFile::fail(const QString& reason)
{
    file_.close();
    file_.remove();
    throw Error(QStringLiteral("Не удалось записать файл %1: %2").arg(QDir::toNativeSeparators(target_), reason));
}

void AtomicFile::write(const QByteArray& bytes)
{
    // A write may take only part of the bytes (the disk filled up halfway); the next one then
    // says why.
    const char* data = bytes.constData();
    qint64 left = bytes.size();
    while (left > 0) {
        const qint64 n = file_.write(data, left);
        if (n <= 0)
            fail(file_.errorString());
        data += n;
        left -= n;
    }
}

QString AtomicFile::handOver()
{
    // The writer makes the file itself: one that returns without writing (or writes another
    // name) must not leave an empty file to be taken for the target.
    file_.close();
    file_.remove();
    return file_.fileName();
}

QString AtomicFile::aboutTarget(QString message) const
{
    return message.replace(QDir::toNativeSeparators(file_.fileName()), QDir::toNativeSeparators(target_))
        .replace(file_.fileName(), target_);
}

void AtomicFile::commit()
{
    if (!file_.isOpen()) {
        // A writer's file: opened again to sync it, nothing truncated.
        if (!file_.exists())
            fail(QStringLiteral("файл не создан"));
        if (!file_.open(QIODevice::ReadWrite | QIODevice::Unbuffered))
            fail(file_.errorString());
        if (QFileInfo::exists(target_))
            file_.setPermissions(QFileInfo(target_).permissions());
    }
    if (!file_.flush())
        fail(file_.errorString());
    if (!syncToDisk(file_.handle()))
        fail(systemReason());
    file_.close();
    if (file_.error() != QFileDevice::NoError)
        fail(file_.errorString());
    const QString reason = replaceFile(file_.fileName(), target_);
    if (!reason.isEmpty())
        fail(reason);
    committed_ = true;
}

} // namespace tk
