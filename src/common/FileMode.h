#pragma once
// New files that were first written under a private name (a temporary file is made readable by
// its owner only) get the mode any new file of the user gets: 0666 less the process's umask.
#include <QString>

namespace tk {

// Nothing happens where files carry no such mode. False when the mode cannot be set.
bool giveUsualFileMode(const QString& path);

} // namespace tk
