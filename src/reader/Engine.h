#pragma once
// The exchange engine: the link, the poll, the time-out and repeat, and the reply dispatch. One
// request is out at a time, driven by a single step number; the request of a step is built by
// the chain that owns it (Chain.h), and every operation on the reader is such a chain. The
// engine is a state machine fed with events (bytes received, a timer fired, a chain started)
// that acts through ReaderPort, TimerSource and Clock, writes what the reader shows into the
// ReaderData model and tells the window what changed on the link through its signals. No I/O of
// its own: tests run it with a scripted port and a manual clock.
//
// STATES
//
//   LINK_DOWN    The port is closed and nothing is out; only the 500 ms tick runs. The step
//                keeps its value. A reply that comes late is not delivered.
//
//   POLLING      Steps 1-9: version, the counts of databases 2, 0, 1, 3, 4, 63 and 5, the
//                reader clock, and round again. The version reply turns the reader actions
//                and the data actions on.
//
//   STREET_READ  Steps 180-182: the reader's street base read into ListStreet, with a clock
//                read inserted whenever the clock is due. The reader and data actions are off.
//
//   CHAIN        Any other step: a chain plugged in with addChain() owns it. Its start turned
//                the reader actions off (and, for the chains that fill grids, the data actions).
//
// TRANSITIONS
//
//   LINK_DOWN   -> POLLING      connectLink(): DbNames and ListStreet emptied, the port opened,
//                               step 1 sent at once.
//   POLLING     -> STREET_READ  the street count (step 8) differs from ListStreet's size.
//   POLLING     -> CHAIN        a chain's start sets its first step; the reply outstanding is
//                               handled as usual (shown, no transition: its step is gone) and
//                               the chain's first request follows it.
//   STREET_READ -> POLLING      a reply without a street record.
//   CHAIN       -> POLLING      the chain sets step 1; error answer code 5 does so at any step,
//                               with its message.
//   any         -> LINK_DOWN    disconnectLink(), in the middle of a chain too.
//
//   Within every state, the current step's request goes out again after a time-out (1500 ms,
//   without limit), a reply with a bad CRC, an error answer the chain does not act upon, and a
//   reply that does not answer the request sent (another function, another database).
//
// A reply is checked against the request sent, not against the current step: between the send
// and the reply a chain may have been started. Only when the step is still the one the request
// was sent for does the owning chain see the reply (or the reader's refusal, error code 4).
#include "reader/Chain.h"
#include "reader/Databases.h"
#include "reader/Frame.h"
#include "reader/ReaderData.h"
#include "reader/ReaderPort.h"
#include "reader/Steps.h"

#include <QObject>
#include <QStringList>
#include <memory>
#include <vector>

namespace tk {
class Prompter;
}

namespace tk::reader {

inline constexpr int kReplyTimeoutMs = 1500;
inline constexpr int kSendSplitMs = 10;
inline constexpr int kTickMs = 500;

class StreetRead;

class Engine : public QObject {
    Q_OBJECT
public:
    // data: what the link brings is written there; it must outlive the engine.
    Engine(ReaderData& data, ReaderPort& port, TimerSource& timers, Clock& clock, Prompter& prompter,
           QObject* parent = nullptr);
    ~Engine() override;

    // Debug mode: the exchange log the window owns and writes at exit; nullptr for none.
    void setExchangeLog(QStringList* log) { log_ = log; }
    QStringList* exchangeLog() const { return log_; }

    // ActionConnectExecute: opens the port and starts the poll. An open failure throws an Error
    // with the system's reason; the link stays down.
    void connectLink();
    // ActionDisconnectExecute: from any step, in the middle of a chain too.
    void disconnectLink();
    bool linkUp() const { return linkUp_; }

    // Plugs in a chain; it must outlive the engine's use of it. Returns what the chain may do
    // with the engine.
    ChainEngine& addChain(Chain& chain);

    // Events.
    void onReceived(const QByteArray& bytes); // the bytes of one receive event
    void onLineError(int flags);
    void onTimer(TimerId id);
    // Starts the always-running 500 ms tick (the window calls it once it is ready).
    void startTicking();

    // The link as it stands, read-only.
    int stepNo() const { return stepNo_; }
    int firmwareWord() const { return firmwareWord_; }
    const DbNames& dbNames() const { return dbNames_; }
    bool readerActionsOn() const { return readerActionsOn_; }
    QString statusText() const { return statusText_; }
    int gaugePosition() const { return gaugePos_; }
    int gaugeMaximum() const { return gaugeMax_; }
    // A look at what the link has brought (the street base, a family's grid), read-only.
    const StreetList& streets() const { return data_.streets(); }
    const TextGrid& familyGrid(int family) const { return data_.familyGrid(Family(family)); }

signals:
    void statusTextChanged(const QString& text);
    void gaugeChanged(int position, int maximum);
    void readerActionsChanged(bool on);
    void exchangeActionsDisabled();
    void exchangeActionsEnabled();
    void linkChanged(bool up);
    void tick(const QDateTime& now);
    // One of the reader's own operations has started (the family is meaningful for the family
    // reads and clears only).
    void operationStarted(tk::reader::Operation operation, tk::Family family);

private:
    class ChainSide;
    class Poll;

    // The request on the wire: the step it was sent for, its function and, where its reply
    // names a database, that database.
    struct Outstanding {
        int step = 0;
        uint8_t function = 0;
        int db = -1;
    };

    void prepareChain(bool disableExchangeActions);
    void setGauge(int position, int maximum);
    Chain* chainOwning(int step) const;
    void setReaderActions(bool on);
    void runStep();
    void send(const QByteArray& frame);
    void sendTail();
    void processReply();
    bool answersOutstanding() const;
    void dispatch();
    void showReply();
    void onErrorAnswer(int code);
    void onTimeout();
    void addLog(const QString& rest);
    void setStatusText(const QString& text);
    void showCount(int db, int count);

    ReaderData& data_;
    ReaderPort& port_;
    TimerSource& timers_;
    Clock& clock_;
    Prompter& prompter_;
    QStringList* log_ = nullptr;
    std::unique_ptr<ChainSide> chainSide_;
    std::vector<Chain*> chains_;
    std::unique_ptr<Poll> poll_;
    std::unique_ptr<StreetRead> streetRead_;

    bool linkUp_ = false;
    bool dispatching_ = false;
    int stepNo_ = StepVersion;
    Outstanding outstanding_;
    bool clockDue_ = false;
    int firmwareWord_ = 0;
    DbNames dbNames_;
    bool readerActionsOn_ = false;
    int readerActionsFirmware_ = -1; // the firmware word the window last applied the actions for

    QByteArray sendTail_; // bytes 1 .. SendLength - 1 of the request being sent
    RxCollector rx_;

    QString statusText_;
    int gaugePos_ = 0;
    int gaugeMax_ = 100;
};

} // namespace tk::reader
