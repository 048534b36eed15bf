/*
 * Builds one chain object per reader operation, all against the same engine and data, and forwards
 * each window action to its chain's start. The journal and diary reads are two JournalRead
 * instances that differ only in kind. The clears of the journal, the diary, the streets and each
 * family are DatabaseClear instances told their base. Reads and clears of meter families sit in
 * arrays indexed by the family's value.
 */
#include "reader/ReaderOperations.h"

#include "reader/ClockSync.h"
#include "reader/DatabaseClear.h"
#include "reader/DatabaseListRead.h"
#include "reader/FamilyRead.h"
#include "reader/JournalRead.h"
#include "reader/SettingsRead.h"
#include "reader/SettingsWrite.h"

namespace tk::reader {

ReaderOperations::ReaderOperations(Engine& engine, ReaderData& data, QObject* parent)
    : QObject(parent), clockSync_(std::make_unique<ClockSync>(engine)),
      settingsWrite_(std::make_unique<SettingsWrite>(engine, data)),
      settingsRead_(std::make_unique<SettingsRead>(engine, data)),
      journalRead_(std::make_unique<JournalRead>(engine, data, JournalRead::Kind::Journal)),
      diaryRead_(std::make_unique<JournalRead>(engine, data, JournalRead::Kind::Diary)),
      journalClear_(std::make_unique<DatabaseClear>(engine, DatabaseClear::Base::Journal)),
      diaryClear_(std::make_unique<DatabaseClear>(engine, DatabaseClear::Base::Diary)),
      streetsClear_(std::make_unique<DatabaseClear>(engine, DatabaseClear::Base::Streets)),
      listRead_(std::make_unique<DatabaseListRead>(engine, data))
{
    // Slots are filled from kFamilies by each entry's family. startReadFamily and startClearFamily
    // index without a check, so every Family passed there must appear in kFamilies.
    for (const FamilyInfo& info : kFamilies) {
        familyReads_[size_t(info.family)] = std::make_unique<FamilyRead>(engine, data, info.family);
        familyClears_[size_t(info.family)] = std::make_unique<DatabaseClear>(engine, info.family);
    }
}

// Defined here, where the chain types are complete: the header only forward-declares them, and
// unique_ptr needs the complete type to destroy them.
ReaderOperations::~ReaderOperations() = default;

void ReaderOperations::startClockSync() { clockSync_->start(); }
void ReaderOperations::startWriteSettings() { settingsWrite_->start(); }
void ReaderOperations::startReadSettings() { settingsRead_->start(); }
void ReaderOperations::startReadJournal() { journalRead_->start(); }
void ReaderOperations::startClearJournal() { journalClear_->start(); }
void ReaderOperations::startReadDiary() { diaryRead_->start(); }
void ReaderOperations::startClearDiary() { diaryClear_->start(); }
void ReaderOperations::startReadList() { listRead_->start(); }
void ReaderOperations::startClearStreets() { streetsClear_->start(); }
// The index is size_t(f), into arrays of 6.
void ReaderOperations::startReadFamily(Family f) { familyReads_[size_t(f)]->start(); }
void ReaderOperations::startClearFamily(Family f) { familyClears_[size_t(f)]->start(); }

} // namespace tk::reader
