#include "common/FileMode.h"

#include <QFile>

#ifdef Q_OS_UNIX
#include <sys/stat.h>
#include <sys/types.h>
#endif

namespace tk {

#ifdef Q_OS_UNIX

namespace {

// The umask, read where no other thread can see it change: /proc on Linux; elsewhere set and
// put back at once.
mode_t currentUmask()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (status.open(QIODevice::ReadOnly)) {
        while (!status.atEnd()) {
            const QByteArray line = status.readLine();
            if (line.startsWith("Umask:")) {
                bool ok = false;
                const uint mask = line.mid(6).trimmed().toUInt(&ok, 8);
                if (ok)
                    return mode_t(mask);
            }
        }
    }
    const mode_t mask = ::umask(022);
    ::umask(mask);
    return mask;
}

} // namespace

bool giveUsualFileMode(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    return ::chmod(name.constData(), 0666 & ~currentUmask()) == 0;
}

#else

bool giveUsualFileMode(const QString&)
{
    return true;
}

#endif

} // namespace tk
