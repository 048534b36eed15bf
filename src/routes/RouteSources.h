#pragma once
// Where a route comes from: the route table of the working directory (Route.dbf) and route
// files read through the add-on's decoders. Both replace the route list and set the route name.
#include <QString>
#include <QStringList>
#include <vector>

namespace tk {
class Prompter;
namespace addons {
class Vormadd;
}
namespace store {
class LocalSql;
}
} // namespace tk

namespace tk::routes {

class Abbreviations;
class RouteState;

// One route as its source gives it: the name and the entries (five texts each, in list order).
struct LoadedRoute {
    QString name;
    std::vector<QStringList> entries;
};

class RouteSources {
public:
    // vormadd may be null where no route file is ever read (the route table alone).
    RouteSources(store::LocalSql& sql, const addons::Vormadd* vormadd, const Abbreviations& abbreviations,
                 Prompter& prompter);

    // The distinct route names of the route table, ascending. Throws Error when the table is
    // missing or cannot be read.
    QStringList routeNames();

    // The rows of one route in table order: account padded to 10 digits, street and house as
    // stored, meter number padded to 6 digits, the type's family name.
    void loadFromTable(const QString& name, RouteState& state);

    // A route file: the route name from the file's name, then each non-empty line decoded and
    // checked; a bad line is reported by its line number (empty lines counted) and the user
    // chooses to go on or stop (the entries before it stay). Returns false when stopped.
    // The file is Windows-1251 or UTF-8 as a whole (see routeFileLines).
    bool loadFromFile(const QString& path, RouteState& state);

    // The same two sources without touching the route list, for a task that loads every route
    // before it empties the reader. Error when the table or the file cannot be read.
    LoadedRoute readTable(const QString& name);
    LoadedRoute readFile(const QString& path);

private:
    std::vector<QStringList> tableEntries(const QString& name);
    // The entries of the file's good lines; `stopped` when the user stopped at a bad line.
    std::vector<QStringList> fileEntries(const QString& path, bool& stopped);

    store::LocalSql& sql_;
    const addons::Vormadd* vormadd_;
    const Abbreviations& abbreviations_;
    Prompter& prompter_;
};

// The lines of a route file in Windows-1251, the code page the add-on reads, without their line
// ends; empty lines included, so that positions are the file's line numbers. The encoding is
// decided once for the whole file: UTF-8 when it starts with the byte-order mark, or when it has
// bytes above 127 and all of it is well-formed UTF-8; Windows-1251 otherwise. (A Windows-1251
// line alone may happen to be well-formed UTF-8, "Р№" for one; a whole Cyrillic file hardly ever.)
QList<QByteArray> routeFileLines(const QByteArray& content);

} // namespace tk::routes
