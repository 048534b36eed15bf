#pragma once
// The settings write (ActionWriteTarif): the tariff schedule, the billing day and hour, the
// summer-time flag, the display mode and the password, one request each. A value the reader
// refuses is reported and the write goes on with the next.
#include "reader/Chain.h"

namespace tk::reader {

class Engine;
class ReaderData;

class SettingsWrite final : public Chain {
public:
    SettingsWrite(Engine& engine, const ReaderData& data);

    void start();

    bool ownsStep(int step) const override;
    Request request(int step) override;
    void onReply(const RxCollector& reply) override;
    void onRefused() override;

private:
    ChainEngine& engine_;
    const ReaderData& data_;
};

} // namespace tk::reader
