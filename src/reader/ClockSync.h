#pragma once
// The clock sync (ActionTime): the PC's date and time written into the reader.
#include "reader/Chain.h"

namespace tk::reader {

class Engine;

class ClockSync final : public Chain {
public:
    explicit ClockSync(Engine& engine);

    void start();

    bool ownsStep(int step) const override;
    Request request(int step) override;
    void onReply(const RxCollector& reply) override;

private:
    ChainEngine& engine_;
};

} // namespace tk::reader
