#pragma once
// A file replaced whole or not at all. What is written goes into a new temporary file beside the
// target; commit() makes sure all of it reached the disk (every write, the flush, the sync and the
// close are checked) and only then renames it over the target. Until then, and after any failure,
// the target is as it was, and the temporary file is removed when the object goes.
//
// A new target gets the mode of any newly created file; a replaced one keeps its own.
#include <QFile>
#include <QString>

namespace tk {

class AtomicFile {
public:
    // Creates the temporary file; Error when the target's folder cannot take it.
    explicit AtomicFile(const QString& target);
    ~AtomicFile();
    AtomicFile(const AtomicFile&) = delete;
    AtomicFile& operator=(const AtomicFile&) = delete;

    // Appends; Error unless every byte was written.
    void write(const QByteArray& bytes);

    // For a writer that makes the file by its name: the temporary file is closed and removed,
    // and its path returned. The writer must have made and closed it before commit().
    QString handOver();
    // A writer's message about the temporary file, naming the target instead.
    QString aboutTarget(QString message) const;

    // Flushes, syncs and closes the temporary file, then renames it over the target. Error with
    // the system's reason; the target is then as it was.
    void commit();

private:
    [[noreturn]] void fail(const QString& reason);

    QString target_;
    QFile file_;
    bool committed_ = false;
};

} // namespace tk
