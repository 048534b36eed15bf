/*
 * A chain that reads one family's records from the reader into that family's grid. start() turns
 * the exchange actions off through prepareChain(true), announces the operation, sets the gauge,
 * clears the formats and sets the family's first step. The engine then asks request() for each
 * step this chain owns and passes each matching reply to onReply(). onRecord() appends the decoded
 * row and picks the next step: the name step when a route name is not cached, the clock step when
 * the clock is due, otherwise the next-record step. A reply without a record returns the engine to
 * step 1 and calls summarize().
 */
#include "reader/FamilyRead.h"

#include "common/Prompter.h"
#include "reader/Engine.h"
#include "reader/FamilyRecords.h"
#include "reader/ReaderData.h"

namespace tk::reader {
namespace {

// The count the header shows for a family; 0 before the poll has shown one.
int headerCount(const ReaderData& data, Family f)
{
    // An empty or non-numeric header count fails toInt, so the gauge maximum and the summary both
    // see 0.
    bool ok = false;
    const int count = data.header().counts[size_t(f)].toInt(&ok);
    return ok ? count : 0;
}

} // namespace

FamilyRead::FamilyRead(Engine& engine, ReaderData& data, Family family)
    : engine_(engine.addChain(*this)), data_(data), family_(family), steps_(familySteps(family))
{
}

void FamilyRead::start()
{
    engine_.prepareChain(true);
    engine_.announce(Operation::ReadFamily, family_);
    // The gauge runs to the count the header shows; before the poll has shown one, it is unknown.
    engine_.setGauge(0, headerCount(data_, family_));
    formats_ = regional::Formats();
    engine_.setStepNo(steps_.first);
}

bool FamilyRead::ownsStep(int step) const
{
    // The family's clear step is not in this list, so this chain never sees clear replies.
    return step == steps_.first || step == steps_.next || step == steps_.clock || step == steps_.name;
}

Request FamilyRead::request(int step)
{
    // Both record requests carry the family's reader database number as their single data byte.
    const QByteArray db(1, char(familyInfo(family_).readerDb));
    if (step == steps_.first)
        return {ReadFirst, db, QStringLiteral("Чтение данных ") + familyName(family_)};
    if (step == steps_.next)
        return {ReadNext, db, QStringLiteral("Чтение данных ") + familyName(family_)};
    if (step == steps_.clock)
        return {GetClock, {}, QStringLiteral("Запрос времени")};
    // Every other owned step is the name step; it asks for the database that onRecord() stored in
    // nameDb_.
    return {GetDbName, QByteArray(1, char(nameDb_)), QStringLiteral("Чтение заголовков")};
}

void FamilyRead::onReply(const RxCollector& reply)
{
    const int step = engine_.stepNo();
    // The step is read from the engine rather than from the reply: the reply only reaches this
    // chain while the step is still the one it was sent for.
    if (step == steps_.name) {
        // The engine has put the name into DbNames. The grid has not grown since the record that
        // asked: its route cell is on the last record row.
        TextGrid& grid = data_.familyGrid(family_);
        // Only a row that holds a meter reading has a route cell to name.
        if (grid.meterReading(grid.recordCount()))
            grid.nameRoute(grid.recordCount(), engine_.dbNames()[size_t(nameDb_ % kDatabaseCount)]);
        engine_.setStepNo(steps_.next);
    } else if (step == steps_.clock) {
        // The clock reply needs no handling here; the read simply resumes with the next record.
        engine_.setStepNo(steps_.next);
    } else {
        onRecord(reply);
    }
}

void FamilyRead::onRecord(const RxCollector& reply)
{
    TextGrid& grid = data_.familyGrid(family_);
    // The engine's current year lets recordDate() rebuild the full year from the two year bits in
    // each record.
    auto record = decodeFamilyRecord(family_, reply.data(), reply.length(), engine_.now().date().year(),
                                     engine_.streets(), engine_.dbNames());
    if (!record) {
        // A reply without a record ends the read.
        engine_.setStepNo(StepVersion);
        summarize();
        return;
    }
    // The header is updated before the append, so recordCount() + 1 already counts this record:
    // with 4 rows it shows 5.
    data_.changeHeader([&](HeaderPanel& h) { h.gridCounts[size_t(family_)] = QString::number(grid.recordCount() + 1); });
    grid.appendReading(std::move(record->reading), formats_);
    for (const QString& number : record->invalidDates)
        engine_.prompter().error(QStringLiteral("Некорректные данные"),
                                 QStringLiteral("Некорректное время для счетчика ") + number + QStringLiteral("."));
    engine_.setGauge(engine_.gaugePosition() + 1, engine_.gaugeMaximum());
    // The name step wins over a due clock. Because the name reply always moves on to the next
    // step, the clock read waits for a later record that needs no name.
    if (record->routeDbToName >= 0) {
        nameDb_ = record->routeDbToName;
        engine_.setStepNo(steps_.name);
    } else {
        engine_.setStepNo(engine_.clockDue() ? steps_.clock : steps_.next);
    }
}

void FamilyRead::summarize()
{
    const int n = data_.familyGrid(family_).recordCount();
    const int m = headerCount(data_, family_);
    // Reading exactly the number of records the header counted gives no message. If the header
    // count was unknown, it is 0, so any records read are reported as "n of 0".
    if (n == m)
        return;
    const bool zkv = family_ == Family::Zkv;
    engine_.prompter().message(QStringLiteral("Чтение БД ") + familyName(family_),
                               QStringLiteral("Считаны данные о ") + QString::number(n)
                                   + (zkv ? QStringLiteral(" датчиков ") : QStringLiteral(" счетчиках "))
                                   + QStringLiteral(" из ") + QString::number(m) + QStringLiteral("."),
                               Prompter::Icon::Warning, Prompter::Buttons::Ok);
}

} // namespace tk::reader
