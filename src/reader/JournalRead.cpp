/*
 * Reads the reader's journal or diary into its grid as a chain of three engine steps: a count
 * request, then the first record, then each next record until a 3-byte reply ends the read. start
 * clears the shown count, resets the gauge and the repeat suppression, and sets the count step.
 * The count reply sizes the gauge and empties the grid. Each record reply is decoded by kind and
 * appended. A warning follows when the number of records in the grid differs from the count shown
 * in the header.
 */
#include "reader/JournalRead.h"

#include "common/Prompter.h"
#include "reader/Engine.h"
#include "reader/ReaderData.h"

namespace tk::reader {

// The engine reference kept is the one addChain returns for this chain, and the three step numbers
// are fixed here by kind, so ownsStep needs no branch on kind.
JournalRead::JournalRead(Engine& engine, ReaderData& data, Kind kind)
    : engine_(engine.addChain(*this)), data_(data), kind_(kind),
      count_(journal() ? StepJournalCount : StepDiaryCount), first_(journal() ? StepJournalFirst : StepDiaryFirst),
      next_(journal() ? StepJournalNext : StepDiaryNext)
{
}

TextGrid& JournalRead::grid() const
{
    return journal() ? data_.journalGrid() : data_.diaryGrid();
}

void JournalRead::start()
{
    engine_.prepareChain(true);
    engine_.announce(journal() ? Operation::ReadJournal : Operation::ReadDiary);
    // Without this, the last meter of a previous read would leave the number and type empty in a
    // first record of that same meter.
    repeat_.reset();
    engine_.setGauge(0, engine_.gaugeMaximum());
    const bool j = journal();
    // j is captured by value. changeHeader signals only if the count was not already empty.
    data_.changeHeader([j](HeaderPanel& h) { (j ? h.journalCount : h.diaryCount).clear(); });
    engine_.setStepNo(count_);
}

bool JournalRead::ownsStep(int step) const
{
    return step == count_ || step == first_ || step == next_;
}

Request JournalRead::request(int step)
{
    // Every request of this chain carries one byte, the database number chosen by kind.
    const QByteArray db(1, char(journal() ? kJournalDb : kDiaryDb));
    if (step == count_)
        return {GetCount, db,
                journal() ? QStringLiteral("Запрос числа записей журнала") : QStringLiteral("Запрос числа записей дневника")};
    return {step == first_ ? ReadFirst : ReadNext, db,
            journal() ? QStringLiteral("Чтение журнала") : QStringLiteral("Чтение дневника")};
}

void JournalRead::onReply(const RxCollector& reply)
{
    // Any reply at the first or next step is a record.
    if (engine_.stepNo() != count_) {
        onRecord(reply);
        return;
    }
    // The engine has shown the count in the tab's status bar.
    const int count = reply.at(3) | (reply.at(4) << 8);
    // The count is bytes 3 and 4, low byte first: 0x2C, 0x01 gives 300, and the gauge then climbs
    // by one per decoded record.
    engine_.setGauge(0, count);
    grid().clear();
    // With no records the chain goes straight back to the poll's version step, without a summary.
    engine_.setStepNo(count > 0 ? first_ : StepVersion);
}

void JournalRead::onRecord(const RxCollector& reply)
{
    const int length = reply.length();
    // A 3-byte reply carries no record and ends the read.
    if (length == 3) {
        engine_.setStepNo(StepVersion);
        summarize();
        return;
    }
    const auto cells = journal() ? decodeJournalRecord(reply.data(), length, repeat_)
                                 : decodeDiaryRecord(reply.data(), length, repeat_);
    if (cells) {
        grid().appendRecord(*cells);
        engine_.setGauge(engine_.gaugePosition() + 1, engine_.gaugeMaximum());
    }
    // A record of an unknown length is skipped; the next one is asked for.
    engine_.setStepNo(next_);
}

void JournalRead::summarize()
{
    // Text that does not parse as a number, including an empty count, counts as 0. For example,
    // 298 records read of 300 gives the warning, and equal numbers give none.
    const int n = grid().recordCount();
    bool ok = false;
    int m = (journal() ? data_.header().journalCount : data_.header().diaryCount).toInt(&ok);
    if (!ok)
        m = 0;
    if (n == m)
        return;
    engine_.prompter().message(journal() ? QStringLiteral("Чтение журнала") : QStringLiteral("Чтение дневника"),
                               QStringLiteral("Считаны данные о ") + QString::number(n) + QStringLiteral(" записях ")
                                   + QStringLiteral(" из ") + QString::number(m) + QStringLiteral("."),
                               Prompter::Icon::Warning, Prompter::Buttons::Ok);
}

} // namespace tk::reader
