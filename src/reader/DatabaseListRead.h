#pragma once
// The read of the database list (ActionReadList): the name of every database 0-63 and the
// record count of each one that has a name.
#include "reader/Chain.h"

namespace tk::reader {

class Engine;
class ReaderData;

class DatabaseListRead final : public Chain {
public:
    DatabaseListRead(Engine& engine, ReaderData& data);

    void start();

    bool ownsStep(int step) const override;
    Request request(int step) override;
    void onReply(const RxCollector& reply) override;

private:
    void nextDatabase();

    ChainEngine& engine_;
    ReaderData& data_;
    int db_ = 0; // the database being asked
};

} // namespace tk::reader
