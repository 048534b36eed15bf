/*
 * Reads the reader's street database record by record into the engine's street list, starting with
 * ReadFirst and continuing with ReadNext. Whenever the engine reports the clock due, a clock
 * request is slipped in, and its reply only resumes the reading with ReadNext. A reply of any
 * length other than a full record ends the read and returns to the poll.
 */
#include "reader/StreetRead.h"

#include "common/Cp1251.h"
#include "reader/Engine.h"
#include "reader/StreetList.h"

namespace tk::reader {
namespace {
constexpr int kStreetRecordLength = 16;
} // namespace

StreetRead::StreetRead(Engine& engine) : engine_(engine.addChain(*this)) {}

bool StreetRead::ownsStep(int step) const
{
    return step == StepStreetFirst || step == StepStreetNext || step == StepStreetClock;
}

Request StreetRead::request(int step)
{
    const QByteArray db(1, char(kStreetDb));
    switch (step) {
    case StepStreetFirst: return {ReadFirst, db, QStringLiteral("Чтение данных БД \"Улицы\"")};
    case StepStreetNext: return {ReadNext, db, QStringLiteral("Чтение данных БД \"Улицы\"")};
    default: return {GetClock, {}, QStringLiteral("Запрос времени")};
    }
}

void StreetRead::onReply(const RxCollector& reply)
{
    if (engine_.stepNo() == StepStreetClock) {
        engine_.setStepNo(StepStreetNext);
        return;
    }
    if (reply.length() != kStreetRecordLength) {
        engine_.setStepNo(StepVersion); // no more records
        return;
    }
    QByteArray name;
    // Bytes 4 to 15 hold the name, and any byte not above 31 is dropped; byte 3 gives the street's
    // number.
    for (int i = 4; i < kStreetRecordLength; ++i)
        if (reply.at(i) > 31)
            name.append(char(reply.at(i)));
    engine_.streets().append(reply.at(3), fromCp1251(name));
    engine_.setStepNo(engine_.clockDue() ? StepStreetClock : StepStreetNext);
}

} // namespace tk::reader
