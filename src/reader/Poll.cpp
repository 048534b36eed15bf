#include "reader/Poll.h"

#include "common/Families.h"

namespace tk::reader {
namespace {

struct PollStep {
    int step;
    uint8_t function;
    int db; // -1: no payload
    const char16_t* status;
};

constexpr PollStep kPollSteps[] = {
    {StepVersion, GetVersion, -1, u"Запрос версии"},
    {StepCountTelv1, GetCount, familyInfo(Family::Telv1).readerDb, u"Запрос числа записей ТЕЛВ (1 тариф)"},
    {StepCountTelv2, GetCount, familyInfo(Family::Telv2).readerDb, u"Запрос числа записей ТЕЛВ (3 тарифа)"},
    {StepCountVakl4, GetCount, familyInfo(Family::Vakl4).readerDb, u"Запрос числа записей ВАКЛ-4"},
    {StepCountVaklDr, GetCount, familyInfo(Family::VaklDr).readerDb, u"Запрос числа записей ВАКЛ-ДР"},
    {StepCountVaklPdr, GetCount, familyInfo(Family::VaklPdr).readerDb, u"Запрос числа записей ВАКЛ-ПДР"},
    {StepCountZkv, GetCount, familyInfo(Family::Zkv).readerDb, u"Запрос числа записей ЖКВ"},
    {StepCountStreets, GetCount, kStreetDb, u"Запрос числа улиц в БД"},
    {StepClock, GetClock, -1, u"Запрос времени"},
};

} // namespace

Request Engine::Poll::request(int step)
{
    const PollStep& s = kPollSteps[size_t(step - StepVersion)];
    Request r{s.function, {}, QString::fromUtf16(s.status)};
    if (s.db >= 0)
        r.payload.append(char(s.db));
    return r;
}

// The engine has shown the reply (version, count, clock) before it gets here.
void Engine::Poll::onReply(const RxCollector& reply)
{
    int& step = engine_.stepNo_;
    switch (step) {
    case StepVersion:
        // A chain started while this request was out keeps its actions off until it ends: its
        // version reply never gets here, the step having changed.
        engine_.setReaderActions(true);
        emit engine_.exchangeActionsEnabled();
        step = StepCountTelv1;
        return;
    case StepCountStreets: {
        const int count = reply.at(3) | (reply.at(4) << 8);
        StreetList& streets = engine_.data_.streets();
        if (count == streets.size()) {
            step = StepClock;
            return;
        }
        engine_.prepareChain(true);
        // Read the base anew rather than append a second copy to what is listed.
        streets.clear();
        step = StepStreetFirst;
        return;
    }
    case StepClock:
        step = StepVersion;
        return;
    default: // the counts of the meter databases
        ++step;
        return;
    }
}

} // namespace tk::reader
