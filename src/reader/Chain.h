#pragma once
// The extension point of the exchange engine, and the only way an operation on the reader exists:
// a chain of steps (the clock sync, the family reads and clears, the settings, the journal and
// diary, the database list, the street base, the route transfers) plugs into the engine's step
// table and reply dispatch without the engine knowing it. The engine sends every request,
// collects every reply, checks that it answers the request sent, keeps the time-outs and does
// what every reply of a kind does (names into DbNames, counts into the header, the reader clock
// shown); the chain builds the requests of its steps and chooses the next step.
#include "common/Families.h"
#include "reader/Databases.h"
#include "reader/Frame.h"

#include <QByteArray>
#include <QDateTime>
#include <QString>
#include <cstdint>

namespace tk {
class Prompter;
}

namespace tk::reader {

class StreetList;

// What one step sends and the status text shown while it is out.
struct Request {
    uint8_t function = 0;
    QByteArray payload;
    QString status;
};

// The reader's own operations, as the engine announces them when one starts; the window decides
// from them what to show.
enum class Operation {
    ClockSync,
    ReadFamily,
    ClearFamily,
    WriteSettings,
    ReadSettings,
    ReadJournal,
    ClearJournal,
    ReadDiary,
    ClearDiary,
    ReadList,
    ClearStreets,
};

// The engine as a chain sees it: the step, the preparation of a start, and the little link state
// that chains share. A chain gets it from Engine::addChain.
class ChainEngine {
public:
    // The current step. A chain's start sets its first step (the engine sends it after the reply
    // that is outstanding); its replies set the next one, and the last sets StepVersion, the poll.
    virtual int stepNo() const = 0;
    virtual void setStepNo(int step) = 0;
    // What every chain start does before its first step: the reader actions off and, for the
    // chains that fill grids or lists, the data and export actions off too.
    virtual void prepareChain(bool disableExchangeActions) = 0;
    // Tells the window which of the reader's own operations has started (the family counts for
    // the family reads and clears only).
    virtual void announce(Operation operation, Family family = Family::Telv1) = 0;

    virtual Prompter& prompter() = 0;
    virtual QDateTime now() const = 0;
    // Version byte × 256 + build byte of the last version reply; 0 before the first.
    virtual int firmwareWord() const = 0;
    // Set by every tick, cleared by every clock reply: a long read inserts a clock read.
    virtual bool clockDue() const = 0;
    virtual const DbNames& dbNames() const = 0;
    // The reader's street base as last read (ListStreet).
    virtual StreetList& streets() = 0;

    virtual void setGauge(int position, int maximum) = 0;
    virtual int gaugePosition() const = 0;
    virtual int gaugeMaximum() const = 0;

protected:
    ~ChainEngine() = default;
};

class Chain {
public:
    virtual ~Chain() = default;

    // The steps this chain owns; no two chains share a step.
    virtual bool ownsStep(int step) const = 0;
    // The request of one of its steps. An Error thrown here sends the engine back to the poll.
    virtual Request request(int step) = 0;
    // A normal reply to the request of its current step: same function and, where the request
    // names a database, the same database. The chain sets the next step (or leaves it, and the
    // same request goes out again).
    virtual void onReply(const RxCollector& reply) = 0;
    // The reader refused the request (error answer code 4); by default it is sent again.
    virtual void onRefused() {}
    // A time-out empties the street list, which the poll then reads anew; a chain that relies on
    // the list it has built up keeps it.
    virtual bool keepsStreetsOnTimeout(int /*step*/) const { return false; }
};

} // namespace tk::reader
