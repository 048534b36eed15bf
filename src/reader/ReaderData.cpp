/*
 * Gives every grid and the database list its column titles when the data object is built, and
 * turns the stages of a settings read into signals for the window.
 */
#include "reader/ReaderData.h"

namespace tk::reader {
namespace {

// Converts the UTF-16 literals in order, so column order is the order written.
QStringList titles(std::initializer_list<const char16_t*> names)
{
    QStringList out;
    for (const char16_t* n : names)
        out << QString::fromUtf16(n);
    return out;
}

} // namespace

ReaderData::ReaderData(QObject* parent) : QObject(parent)
{
    const QStringList common = titles({u"лиц.счет", u"улица", u"дом", u"счетчик", u"дата", u"время", u"статус"});
    // The four multi-tariff families share one set: the seven common columns followed by eleven
    // more.
    const QStringList multiTariff = common
        + titles({u"1 тариф", u"2 тариф", u"3 тариф", u"1 тар.на расч.", u"2 тар.на расч.", u"3 тар.на расч.",
                  u"контр. сумма", u"нараб.", u"коррекции", u"разница", u"маршрут"});
    familyGrid(Family::Telv1).setTitles(common + titles({u"показания", u"маршрут"}));
    for (Family f : {Family::Telv2, Family::Vakl4, Family::VaklDr, Family::VaklPdr})
        familyGrid(f).setTitles(multiTariff);
    // This family's grid shares no columns with the others.
    familyGrid(Family::Zkv).setTitles(titles({u"номер", u"первый сеанс", u"последний сеанс",
        u"начальные показания", u"конечные показания", u"начальная сессия", u"конечная сессия",
        u"счетчик приемов", u"канал 0", u"канал 1", u"канал 2", u"канал 3"}));
    journalGrid_.setTitles(titles({u"счетчик", u"тип", u"дата", u"1 тар.", u"2 тар.", u"3 тар.", u"нараб."}));
    diaryGrid_.setTitles(
        titles({u"счетчик", u"тип", u"запись", u"время", u"статус", u"1 тар.", u"2 тар.", u"3 тар."}));
    databaseList_ = TextList(titles({u"№ ", u"Название", u"Записи"}));
}

// settingsChanged comes first on every call, so observers hold the new values before
// settingsReadDone reports a complete set.
void ReaderData::settingsWereRead(bool complete)
{
    emit settingsChanged();
    if (complete)
        emit settingsReadDone();
}

} // namespace tk::reader
