/*
 * Turns the argument list into a CommandLine in one pass over every argument, and holds the usage
 * text that --help prints. Flags only switch on, and a later --port replaces an earlier one, so
 * the last port given wins.
 */
#include "manager/CommandLine.h"

namespace tk::manager {

CommandLine parseCommandLine(const QStringList& args)
{
    CommandLine out;
    const QString portEq = QStringLiteral("--port=");
    for (qsizetype i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        // Compared whole against every argument in any letter case, index 0 included, and this
        // check does not stop the option checks below.
        if (a.compare(QLatin1String("debug"), Qt::CaseInsensitive) == 0)
            out.debug = true;
        if (a == QLatin1String("--connect")) {
            out.connect = true;
        } else if (a == QLatin1String("--port") && i + 1 < args.size()) {
            out.port = args[i + 1];
        } else if (a.startsWith(portEq)) {
            // "--port=/dev/pts/3" gives "/dev/pts/3"; a bare "--port=" gives an empty port.
            out.port = a.mid(portEq.size());
        }
    }
    return out;
}

QString commandLineHelp()
{
    return QStringLiteral(
        "Usage: Vormer_2005 [--port DEVICE] [--connect] [debug]\n"
        "The manager of the TK4718EH meter reader (window \"ТК4718ЕН-менеджер\").\n"
        "\n"
        "  --port DEVICE  offer and select this serial device (a pseudo-terminal, a symlink)\n"
        "  --connect      establish the link with the reader right after start-up\n"
        "  debug          (any letter case) write the exchange log protocol.txt at exit\n"
        "  --help         this text\n"
        "\n"
        "Office folder: started in a folder that holds the tables, the program works there;\n"
        "otherwise on the folder remembered in the settings (WorkDir), at the first start\n"
        "\"ТК4718ЕН\" in the documents folder, made with empty tables. \"Ридер\" -> \"Рабочая\n"
        "папка...\" chooses another.\n"
        "Settings: ~/.config/Korvent/TK4718EH.ini. See also: man Vormer_2005.\n");
}

} // namespace tk::manager
