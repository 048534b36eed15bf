#pragma once
// The read of the reader's street base into ListStreet, which the poll leads into when the
// reader's street count differs from the list's: every record in turn, with a clock read
// inserted whenever the clock is due. The engine plugs it in itself.
#include "reader/Chain.h"

namespace tk::reader {

class Engine;

class StreetRead final : public Chain {
public:
    explicit StreetRead(Engine& engine);

    bool ownsStep(int step) const override;
    Request request(int step) override;
    void onReply(const RxCollector& reply) override;

private:
    ChainEngine& engine_;
};

} // namespace tk::reader
