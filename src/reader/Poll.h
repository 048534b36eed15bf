#pragma once
// The poll, part of the engine (Engine.cpp and Poll.cpp only): steps 1-9 over and over while no
// chain runs, and the street read it leads into when the reader's street count changed.
#include "reader/Engine.h"

namespace tk::reader {

class Engine::Poll final : public Chain {
public:
    explicit Poll(Engine& engine) : engine_(engine) {}

    bool ownsStep(int step) const override { return step >= StepVersion && step <= StepClock; }
    Request request(int step) override;
    void onReply(const RxCollector& reply) override;

private:
    Engine& engine_;
};

} // namespace tk::reader
