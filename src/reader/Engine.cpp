#include "reader/Engine.h"

#include "common/Bcd.h"
#include "common/Error.h"
#include "common/Prompter.h"
#include "common/Regional.h"
#include "reader/Poll.h"
#include "reader/ReaderClock.h"
#include "reader/ReaderLists.h"
#include "reader/StreetRead.h"

#include <optional>

namespace tk::reader {
namespace {

// The shortest normal reply of each function that the engine and the chains read; a shorter
// one is not acted upon.
int minReplyLength(uint8_t function)
{
    switch (function) {
    case GetVersion: return 4;
    case GetClock: return 8;
    case GetCount: return 5;
    case ReadFirst:
    case ReadNext:
    case GetDbName:
    case WriteRecord: return 3;
    default: return 2;
    }
}

// The functions whose reply carries the database of the request at byte 2 (the others answer
// with their data or a bare acknowledgement).
bool replyNamesDatabase(uint8_t function)
{
    return function == GetCount || function == ReadFirst || function == ReadNext || function == GetDbName
        || function == WriteRecord;
}

// The database byte of a reply answers the one asked. Route databases (8-62) may carry house
// number bits in the top two bits of that byte, in a 13-byte route record sent or read back;
// for them the low six bits name the database.
bool sameDatabase(int asked, int answered)
{
    if (asked == answered)
        return true;
    const int route = asked & 0x3F;
    return route >= 8 && route <= 62 && route == (answered & 0x3F);
}

} // namespace

// The engine as its chains see it.
class Engine::ChainSide final : public ChainEngine {
public:
    explicit ChainSide(Engine& engine) : e_(engine) {}

    int stepNo() const override { return e_.stepNo_; }
    void setStepNo(int step) override { e_.stepNo_ = step; }
    void prepareChain(bool disableExchangeActions) override { e_.prepareChain(disableExchangeActions); }
    void announce(Operation operation, Family family) override { emit e_.operationStarted(operation, family); }
    Prompter& prompter() override { return e_.prompter_; }
    QDateTime now() const override { return e_.clock_.now(); }
    int firmwareWord() const override { return e_.firmwareWord_; }
    bool clockDue() const override { return e_.clockDue_; }
    const DbNames& dbNames() const override { return e_.dbNames_; }
    StreetList& streets() override { return e_.data_.streets(); }
    void setGauge(int position, int maximum) override { e_.setGauge(position, maximum); }
    int gaugePosition() const override { return e_.gaugePos_; }
    int gaugeMaximum() const override { return e_.gaugeMax_; }

private:
    Engine& e_;
};

Engine::Engine(ReaderData& data, ReaderPort& port, TimerSource& timers, Clock& clock, Prompter& prompter,
               QObject* parent)
    : QObject(parent), data_(data), port_(port), timers_(timers), clock_(clock), prompter_(prompter),
      chainSide_(std::make_unique<ChainSide>(*this))
{
    poll_ = std::make_unique<Poll>(*this);
    addChain(*poll_);
    streetRead_ = std::make_unique<StreetRead>(*this);
}

Engine::~Engine() = default;

ChainEngine& Engine::addChain(Chain& chain)
{
    chains_.push_back(&chain);
    return *chainSide_;
}

Chain* Engine::chainOwning(int step) const
{
    for (Chain* c : chains_)
        if (c->ownsStep(step))
            return c;
    return nullptr;
}

void Engine::startTicking()
{
    // The PC clock shows at once; the reader's clock falls due with the first tick.
    timers_.start(TimerId::Time, kTickMs);
    emit tick(clock_.now());
}

void Engine::setGauge(int position, int maximum)
{
    if (position == gaugePos_ && maximum == gaugeMax_)
        return;
    gaugePos_ = position;
    gaugeMax_ = maximum;
    emit gaugeChanged(position, maximum);
}

void Engine::setStatusText(const QString& text)
{
    statusText_ = text;
    emit statusTextChanged(text);
}

void Engine::setReaderActions(bool on)
{
    // Every version reply of the poll asks for the actions on; only a change is passed on.
    if (on == readerActionsOn_ && firmwareWord_ == readerActionsFirmware_)
        return;
    readerActionsOn_ = on;
    readerActionsFirmware_ = firmwareWord_;
    emit readerActionsChanged(on);
}

void Engine::prepareChain(bool disableExchangeActions)
{
    setReaderActions(false);
    if (disableExchangeActions)
        emit exchangeActionsDisabled();
}

void Engine::addLog(const QString& rest)
{
    if (!log_)
        return;
    const QTime t = clock_.now().time();
    log_->append(QStringLiteral("%1.%2").arg(t.second()).arg(t.msec(), 3, 10, QLatin1Char('0')) + rest);
}

void Engine::connectLink()
{
    if (linkUp_)
        return;
    dbNames_.fill(QString());
    data_.streets().clear();
    port_.open();
    linkUp_ = true;
    emit linkChanged(true);
    stepNo_ = StepVersion;
    runStep();
}

void Engine::disconnectLink()
{
    timers_.stop(TimerId::Out);
    timers_.stop(TimerId::Send);
    const bool wasUp = linkUp_;
    linkUp_ = false; // detaches the reply handler: late bytes are not delivered
    port_.close();

    setReaderActions(false);
    if (wasUp)
        emit linkChanged(false);
    emit exchangeActionsEnabled();

    data_.changeHeader([](HeaderPanel& h) {
        h.version.clear();
        h.build.clear();
        // Every count goes: a count left standing would describe a reader no longer connected.
        for (QString& c : h.counts)
            c.clear();
        h.readerDate.clear();
        h.readerTime.clear();
    });
    setStatusText(QString());
    setGauge(0, gaugeMax_);
}

void Engine::runStep()
{
    if (!linkUp_)
        return;
    std::optional<Request> request;
    if (Chain* chain = chainOwning(stepNo_)) {
        try {
            request = chain->request(stepNo_);
        } catch (const Error&) {
            // The chain cannot build it (it has told the user why, where the user must know).
        }
    }
    if (!request) {
        // A step without a request would leave the link waiting for nothing; resume the poll.
        stepNo_ = StepVersion;
        request = poll_->request(stepNo_);
    }
    const bool namesDb = replyNamesDatabase(request->function) && !request->payload.isEmpty();
    outstanding_ = {stepNo_, request->function, namesDb ? int(uint8_t(request->payload.at(0))) : -1};
    setStatusText(request->status);
    send(buildFrame(request->function, request->payload));
}

void Engine::send(const QByteArray& frame)
{
    rx_.reset();
    sendTail_ = frame.mid(1);
    timers_.start(TimerId::Out, kReplyTimeoutMs);
    addLog(QStringLiteral(" Send: ") + hexBytes(frame));
    try {
        port_.setParity(Parity::Mark);
        port_.write(frame.left(1));
        timers_.start(TimerId::Send, kSendSplitMs);
    } catch (const Error& e) {
        // A write that fails (a device gone away) is an unanswered request: the time-out repeats it.
        addLog(QStringLiteral(" ") + e.message());
    }
}

void Engine::sendTail()
{
    timers_.stop(TimerId::Send);
    if (!linkUp_)
        return;
    try {
        port_.setParity(Parity::Space);
        port_.write(sendTail_);
        port_.expect(3); // function, length and one more byte tell how long the reply is
    } catch (const Error& e) {
        addLog(QStringLiteral(" ") + e.message());
    }
}

void Engine::onTimer(TimerId id)
{
    switch (id) {
    case TimerId::Send:
        sendTail();
        break;
    case TimerId::Out:
        onTimeout();
        break;
    case TimerId::Time:
        timers_.start(TimerId::Time, kTickMs);
        clockDue_ = true;
        emit tick(clock_.now());
        break;
    }
}

void Engine::onTimeout()
{
    timers_.stop(TimerId::Out);
    if (!linkUp_)
        return;
    dbNames_.fill(QString());
    const Chain* chain = chainOwning(stepNo_);
    if (!chain || !chain->keepsStreetsOnTimeout(stepNo_))
        data_.streets().clear();
    addLog(QStringLiteral(" Timeout"));
    runStep();
}

void Engine::onLineError(int flags)
{
    addLog(QStringLiteral(" Error № ") + QString::number(flags));
}

void Engine::onReceived(const QByteArray& bytes)
{
    // Bytes that arrive while a reply is being handled (a modal message is open) belong to no
    // request: the next request has not been sent yet.
    if (!linkUp_ || dispatching_ || bytes.isEmpty())
        return;
    timers_.stop(TimerId::Out);
    const auto* data = reinterpret_cast<const uint8_t*>(bytes.constData());
    const int total = int(bytes.size());
    for (int offset = 0; offset < total && !rx_.complete(); offset += kChunkSize) {
        const int chunk = std::min(kChunkSize, total - offset);
        addLog(QStringLiteral(" Receive: ") + hexBytes(data + offset, chunk));
        rx_.append(data + offset, chunk);
    }
    if (!rx_.complete()) {
        timers_.start(TimerId::Out, kReplyTimeoutMs);
        port_.expect(rx_.count() < 3 ? 3 - rx_.count() : rx_.length() + 2 - rx_.count());
        return;
    }
    processReply();
}

void Engine::processReply()
{
    switch (rx_.state()) {
    case RxCollector::State::Normal:
        dispatch();
        return;
    case RxCollector::State::ErrorAnswer:
        addLog(errorAnswerText(rx_.errorCode()));
        onErrorAnswer(rx_.errorCode());
        return;
    case RxCollector::State::BadCrc:
        addLog(QStringLiteral(" Bad CheckSum"));
        runStep();
        return;
    case RxCollector::State::Incomplete:
        return;
    }
}

void Engine::onErrorAnswer(int code)
{
    // Only bit 7 of the function byte marks an error answer; the rest of it is not looked at, so
    // the answer is taken as the reader's word on the request that is out.
    dispatching_ = true;
    if (code == 5) {
        stepNo_ = StepVersion;
        prompter_.error(QStringLiteral("Ошибка при записи БД ридера"), QStringLiteral("Недостаточно памяти ридера."));
    } else if (code == 4 && stepNo_ == outstanding_.step) {
        // A chain hears of refusals of its own requests only, not of the one a chain started
        // since then found outstanding.
        if (Chain* chain = chainOwning(stepNo_))
            chain->onRefused();
    }
    dispatching_ = false;
    // Any other code leaves the step as it is, so the request goes out again.
    runStep();
}

bool Engine::answersOutstanding() const
{
    const uint8_t function = rx_.function();
    // A reply too short for what its function carries is no answer either.
    if (function != outstanding_.function || rx_.length() < minReplyLength(function))
        return false;
    return outstanding_.db < 0 || sameDatabase(outstanding_.db, rx_.at(2));
}

void Engine::dispatch()
{
    // A reply that does not answer the request out (a function never sent, another database, a
    // stray frame) is dropped; the current step's request goes out again and the poll stays alive.
    dispatching_ = true;
    if (answersOutstanding()) {
        showReply();
        // A chain started since the request went out: the reply has been shown, and the new
        // chain's first request follows.
        if (stepNo_ == outstanding_.step)
            if (Chain* chain = chainOwning(stepNo_))
                chain->onReply(rx_);
    }
    dispatching_ = false;
    runStep();
}

// What every reply of a kind does, whichever step asked for it.
void Engine::showReply()
{
    switch (rx_.function()) {
    case GetVersion: {
        const uint8_t version = rx_.at(2);
        const uint8_t build = rx_.at(3);
        data_.changeHeader([&](HeaderPanel& h) {
            h.version = QString::number(BcdToByte(version));
            h.build = QString::number(BcdToByte(build));
        });
        firmwareWord_ = version * 256 + build;
        setGauge(0, gaugeMax_);
        return;
    }
    case GetClock: {
        const uint8_t* image = rx_.data() + 2;
        data_.changeHeader([&](HeaderPanel& h) {
            h.readerDate = regional::shortDate(readerClockDate(image));
            h.readerTime = regional::longTime(readerClockTime(image));
        });
        clockDue_ = false;
        return;
    }
    case GetCount:
        showCount(rx_.at(2), rx_.at(3) | (rx_.at(4) << 8));
        return;
    case GetDbName: {
        const int db = rx_.at(2);
        if (rx_.length() == 15 && db < kDatabaseCount)
            dbNames_[size_t(db)] = decodeDbName(rx_.data());
        return;
    }
    default:
        return;
    }
}

void Engine::showCount(int db, int count)
{
    const QString text = QString::number(count);
    data_.changeHeader([&](HeaderPanel& h) {
        if (const auto family = familyOfReaderDb(db)) {
            // ВАКЛ-ПДР and ЖКВ exist from firmware 6.01 on; below it their fields stay empty.
            const bool newFamily = *family == Family::VaklPdr || *family == Family::Zkv;
            if (newFamily)
                h.pdrZkvEnabled = firmwareWord_ > 0x600;
            h.counts[size_t(*family)] = !newFamily || h.pdrZkvEnabled ? text : QString();
            return;
        }
        switch (db) {
        case kJournalDb: h.journalCount = text; break;
        case kDiaryDb: h.diaryCount = text; break;
        default: break;
        }
    });
}

} // namespace tk::reader
