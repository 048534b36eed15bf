#pragma once
// The reader's own operations, each a chain of the engine, plugged in together; the window
// wires its actions to the starts here. Each start asks its confirmation first where it has
// one (Cancel changes nothing), prepares the controls and sets the chain's first step; nothing
// is sent from here.
#include "common/Families.h"

#include <QObject>
#include <array>
#include <memory>

namespace tk::reader {

class ClockSync;
class DatabaseClear;
class DatabaseListRead;
class Engine;
class FamilyRead;
class JournalRead;
class ReaderData;
class SettingsRead;
class SettingsWrite;

class ReaderOperations : public QObject {
    Q_OBJECT
public:
    // Both must outlive the operations.
    ReaderOperations(Engine& engine, ReaderData& data, QObject* parent = nullptr);
    ~ReaderOperations() override;

    void startClockSync();      // ActionTime
    void startWriteSettings();  // ActionWriteTarif
    void startReadSettings();   // ActionReadTarif
    void startReadJournal();    // ActionReadJournal
    void startClearJournal();   // ActionClearJournal
    void startReadDiary();      // ActionReadDiary
    void startClearDiary();     // ActionClearDiary
    void startReadList();       // ActionReadList
    void startClearStreets();   // ActionFormatStreet
    void startReadFamily(Family f);  // ActionTelv_1 … ActionZKV
    void startClearFamily(Family f); // ActionFormat_1 … ActionFormat_ZKV

private:
    std::unique_ptr<ClockSync> clockSync_;
    std::unique_ptr<SettingsWrite> settingsWrite_;
    std::unique_ptr<SettingsRead> settingsRead_;
    std::unique_ptr<JournalRead> journalRead_;
    std::unique_ptr<JournalRead> diaryRead_;
    std::unique_ptr<DatabaseClear> journalClear_;
    std::unique_ptr<DatabaseClear> diaryClear_;
    std::unique_ptr<DatabaseClear> streetsClear_;
    std::unique_ptr<DatabaseListRead> listRead_;
    std::array<std::unique_ptr<FamilyRead>, 6> familyReads_;
    std::array<std::unique_ptr<DatabaseClear>, 6> familyClears_;
};

} // namespace tk::reader
