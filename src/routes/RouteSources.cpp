/*
 * Builds route lists from two sources: the Route table read through LocalSql, and route text files
 * that the vormadd add-on decodes and checks. tableEntries and fileEntries produce the five-text
 * entries. The load methods copy these into the RouteState list and set its name, while the read
 * methods return them as a LoadedRoute and leave the state alone. File reading first settles the
 * encoding of the whole file in routeFileLines, then decodes each line, and on a bad line asks the
 * user whether to continue.
 */
#include "routes/RouteSources.h"

#include "common/AddOns.h"
#include "common/Cp1251.h"
#include "common/Error.h"
#include "common/Families.h"
#include "common/Prompter.h"
#include "routes/Abbreviations.h"
#include "routes/RouteRecord.h"
#include "routes/RouteState.h"
#include "store/dbf/LocalSql.h"

#include <QFile>
#include <QStringDecoder>

#include <algorithm>

namespace tk::routes {

RouteSources::RouteSources(store::LocalSql& sql, const addons::Vormadd* vormadd, const Abbreviations& abbreviations,
                           Prompter& prompter)
    : sql_(sql), vormadd_(vormadd), abbreviations_(abbreviations), prompter_(prompter)
{
}

QStringList RouteSources::routeNames()
{
    const store::Rows rows = sql_.select({QStringLiteral("SELECT DISTINCT route FROM Route ORDER BY route")});
    QStringList names;
    for (int r = 0; r < rows.size(); ++r)
        names << rows.text(r, 0);
    return names;
}

std::vector<QStringList> RouteSources::tableEntries(const QString& name)
{
    const store::Rows rows = sql_.select({QStringLiteral("SELECT pers, street, house, number, ctype FROM Route"),
                                          QStringLiteral("WHERE route = :route")},
                                         store::Params().text(QStringLiteral("route"), name));
    std::vector<QStringList> entries;
    entries.reserve(size_t(rows.size()));
    for (int r = 0; r < rows.size(); ++r) {
        const QVariant type = rows.value(r, 4);
        // A null type becomes -1, which no family matches, because only families with a
        // non-negative routeType are compared.
        const int ctype = type.isNull() ? -1 : type.toInt();
        QString typeName;
        // The loop has no break, so the last matching family in kFamilies gives the name; when
        // nothing matches, the name stays empty.
        for (const FamilyInfo& f : kFamilies)
            if (f.routeType >= 0 && f.routeType == ctype)
                typeName = familyName(f.family);
        const QVariant pers = rows.value(r, 0);
        const QVariant number = rows.value(r, 3);
        // Null numbers stay empty and others are zero-padded, so account 1234 becomes "0000001234"
        // and meter 42 becomes "000042".
        entries.push_back({pers.isNull() ? QString() : QString::number(pers.toLongLong()).rightJustified(10, QLatin1Char('0')),
                           rows.text(r, 1), rows.text(r, 2),
                           number.isNull() ? QString() : QString::number(number.toLongLong()).rightJustified(6, QLatin1Char('0')),
                           typeName});
    }
    return entries;
}

void RouteSources::loadFromTable(const QString& name, RouteState& state)
{
    TextList& list = state.list();
    // The old list is emptied first, so a name with no rows leaves an empty list under that name.
    list.clear();
    for (QStringList& entry : tableEntries(name))
        list.append(std::move(entry));
    state.setName(name);
}

LoadedRoute RouteSources::readTable(const QString& name)
{
    return {name, tableEntries(name)};
}

QList<QByteArray> routeFileLines(const QByteArray& content)
{
    static const QByteArray bom("\xEF\xBB\xBF");
    bool utf8 = content.startsWith(bom);
    // Pure ASCII needs no decision, since it reads the same in both encodings; utf8 stays false
    // and the lines pass through unchanged.
    if (!utf8 && std::any_of(content.begin(), content.end(), [](char c) { return uchar(c) >= 0x80; })) {
        // Stateless: a sequence cut off at the end counts as an error too.
        QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString text = decoder.decode(content);
        utf8 = !decoder.hasError();
    }
    // The mark is removed before splitting, so it does not end up inside the first line.
    QList<QByteArray> lines = (content.startsWith(bom) ? content.mid(bom.size()) : content).split('\n');
    for (QByteArray& line : lines) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (utf8)
            line = toCp1251(QString::fromUtf8(line));
    }
    return lines;
}

std::vector<QStringList> RouteSources::fileEntries(const QString& path, bool& stopped)
{
    stopped = false;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Error(QStringLiteral("Не удалось открыть файл %1: %2").arg(path, file.errorString()));
    const QByteArray bytes = file.readAll();
    // A NUL byte rejects the whole file before any line is decoded.
    if (bytes.contains('\0'))
        throw Error(QStringLiteral("Файл %1 не является текстовым файлом маршрута.").arg(path));
    const QList<QByteArray> lines = routeFileLines(bytes);
    std::vector<QStringList> entries;
    for (int i = 0; i < lines.size(); ++i) {
        const QByteArray& line = lines[i];
        // The piece after the last line end is no line of the file.
        if (line.isEmpty())
            continue;
        const addons::RouteLine decoded = vormadd_->decodeLine(line);
        QString reason;
        // Results 1, 2 and 3 each name one bad field; any other result goes on to the meter-type
        // check, where a type code of 0 is refused.
        switch (vormadd_->checkRecord(decoded.account, decoded.house, decoded.meterNumber)) {
        case 1: reason = QStringLiteral(" Неверный лицевой счет."); break;
        case 2: reason = QStringLiteral(" Неверный номер дома."); break;
        case 3: reason = QStringLiteral(" Неверный номер счетчика."); break;
        default:
            if (abbreviations_.typeCode(decoded.meterType) == 0)
                reason = QStringLiteral(" Неверный тип счетчика.");
            break;
        }
        if (reason.isEmpty()) {
            entries.push_back({decoded.account, decoded.street.left(kNameLength), decoded.house, decoded.meterNumber,
                               decoded.meterType});
            continue;
        }
        // Any answer other than Yes stops the read, and the entries gathered so far are returned.
        if (prompter_.message(QStringLiteral("Ошибка в файле"),
                              QStringLiteral("Ошибка в строке №") + QString::number(i + 1) + QLatin1Char('.') + reason
                                  + QStringLiteral(" Продолжить загрузку ?"),
                              Prompter::Icon::Error, Prompter::Buttons::YesNo)
            != Prompter::Answer::Yes) {
            stopped = true;
            break;
        }
    }
    return entries;
}

bool RouteSources::loadFromFile(const QString& path, RouteState& state)
{
    if (!vormadd_)
        throw Error(QStringLiteral("Библиотека vormadd не загружена: файлы маршрутов читать нечем."));
    // The name is set and the list emptied before the file is opened, so a throw from fileEntries
    // leaves an empty list under the new name.
    state.setName(vormadd_->routeFromFileName(path));
    TextList& list = state.list();
    list.clear();
    bool stopped = false;
    for (QStringList& entry : fileEntries(path, stopped))
        list.append(std::move(entry));
    // A stop still leaves the good lines read before it in the list.
    return !stopped;
}

LoadedRoute RouteSources::readFile(const QString& path)
{
    if (!vormadd_)
        throw Error(QStringLiteral("Библиотека vormadd не загружена: файлы маршрутов читать нечем."));
    LoadedRoute route;
    route.name = vormadd_->routeFromFileName(path);
    // The flag is only needed by fileEntries' signature; readFile returns the same entries whether
    // or not the user stopped.
    bool stopped = false; // the lines before the stop are the route, as when it is loaded alone
    route.entries = fileEntries(path, stopped);
    return route;
}

} // namespace tk::routes
