#pragma once
// The settings read (ActionReadTarif): the tariff schedule, the billing day and hour, the
// summer-time flag, the display mode and the password into the settings the page shows.
#include "reader/Chain.h"

namespace tk::reader {

class Engine;
class ReaderData;

class SettingsRead final : public Chain {
public:
    SettingsRead(Engine& engine, ReaderData& data);

    void start();

    bool ownsStep(int step) const override;
    Request request(int step) override;
    void onReply(const RxCollector& reply) override;

private:
    ChainEngine& engine_;
    ReaderData& data_;
};

} // namespace tk::reader
