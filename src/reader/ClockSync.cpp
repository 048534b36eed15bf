#include "reader/ClockSync.h"

#include "reader/Engine.h"
#include "reader/ReaderClock.h"

namespace tk::reader {

ClockSync::ClockSync(Engine& engine) : engine_(engine.addChain(*this)) {}

void ClockSync::start()
{
    engine_.prepareChain(false);
    engine_.announce(Operation::ClockSync);
    engine_.setStepNo(StepSetClock);
}

bool ClockSync::ownsStep(int step) const
{
    return step == StepSetClock;
}

Request ClockSync::request(int)
{
    // The time of the send, not of the start: the request may wait for an outstanding reply.
    return {SetClock, encodeReaderClock(engine_.now()), QStringLiteral("Установка времени")};
}

void ClockSync::onReply(const RxCollector&)
{
    engine_.setStepNo(StepVersion);
}

} // namespace tk::reader
