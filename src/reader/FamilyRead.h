#pragma once
// The read of one family's database into its reader-data grid (ActionTelv_1 … ActionZKV): every
// record in turn, a clock read inserted whenever the clock is due, the name of a route the
// records name looked up once, and the summary when fewer records came than the header counted.
#include "common/Families.h"
#include "common/Regional.h"
#include "reader/Chain.h"
#include "reader/Steps.h"

namespace tk::reader {

class Engine;
class ReaderData;

class FamilyRead final : public Chain {
public:
    FamilyRead(Engine& engine, ReaderData& data, Family family);

    void start();

    bool ownsStep(int step) const override;
    Request request(int step) override;
    void onReply(const RxCollector& reply) override;

private:
    void onRecord(const RxCollector& reply);
    void summarize();

    ChainEngine& engine_;
    ReaderData& data_;
    const Family family_;
    const FamilySteps& steps_;
    regional::Formats formats_; // of the read in progress
    int nameDb_ = 0;            // the route database whose name the name step asks
};

} // namespace tk::reader
