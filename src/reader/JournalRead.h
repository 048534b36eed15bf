#pragma once
// The read of the journal (ActionReadJournal) or the diary (ActionReadDiary) into its grid: the
// count first, then every record in turn, and the summary when fewer records came than counted.
#include "reader/Chain.h"
#include "reader/ReaderLists.h"

namespace tk {
class TextGrid;
}

namespace tk::reader {

class Engine;
class ReaderData;

class JournalRead final : public Chain {
public:
    enum class Kind { Journal, Diary };

    JournalRead(Engine& engine, ReaderData& data, Kind kind);

    void start();

    bool ownsStep(int step) const override;
    Request request(int step) override;
    void onReply(const RxCollector& reply) override;

private:
    bool journal() const { return kind_ == Kind::Journal; }
    TextGrid& grid() const;
    void onRecord(const RxCollector& reply);
    void summarize();

    ChainEngine& engine_;
    ReaderData& data_;
    const Kind kind_;
    const int count_, first_, next_; // steps
    RepeatSuppression repeat_;
};

} // namespace tk::reader
