#pragma once
// The clear of one reader database after the user's confirmation: a family's (ActionFormat_1 …
// ActionFormat_ZKV), the journal's, the diary's or the street base's (which also empties
// ListStreet at once). One chain per database, each owning its one step.
#include "common/Families.h"
#include "reader/Chain.h"

namespace tk::reader {

class Engine;

class DatabaseClear final : public Chain {
public:
    enum class Base { Journal, Diary, Streets };

    DatabaseClear(Engine& engine, Family family);
    DatabaseClear(Engine& engine, Base base);

    // Asks first; returns false when the user cancelled (nothing then changes).
    bool start();

    bool ownsStep(int step) const override { return step == step_; }
    Request request(int step) override;
    void onReply(const RxCollector& reply) override;

private:
    DatabaseClear(Engine& engine, int step, int db, Operation operation, Family family, QString question,
                  QString status);

    ChainEngine& engine_;
    const int step_;
    const int db_;
    const Operation operation_;
    const Family family_;
    const QString question_;
    const QString status_;
};

} // namespace tk::reader
