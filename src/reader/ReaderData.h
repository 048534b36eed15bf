#pragma once
// What the window shows of the reader: the header panel, the reader-data, journal and diary
// grids, the street base, the database list and the settings. The engine and its chains fill it;
// the window observes it (the grids and lists through their observers, the header and the
// settings through the signals here) and edits what the user may edit.
#include "common/Families.h"
#include "common/TextGrid.h"
#include "common/TextList.h"
#include "reader/ReaderSettings.h"
#include "reader/StreetList.h"

#include <QObject>
#include <array>

namespace tk::reader {

// What the header panel shows; the window mirrors it into its fields.
struct HeaderPanel {
    QString version;                 // EditVersion
    QString build;                   // EditBuild
    std::array<QString, 6> counts;   // by Family: EditTelv_1, EditTelv_2, EditVakl_4, EditVaklDr, EditVaklPdr, Edit_ZKV
    bool pdrZkvEnabled = true;       // EditVaklPdr and Edit_ZKV are disabled below firmware 6.01
    QString readerDate;              // EditDate
    QString readerTime;              // EditTime
    QString journalCount;            // panel 0 of the journal tab's status bar
    QString diaryCount;              // panel 0 of the diary tab's status bar
    std::array<QString, 6> gridCounts; // by Family: records in the reader-data grid (panel 0 of its tab)

    bool operator==(const HeaderPanel&) const = default;
};

class ReaderData : public QObject {
    Q_OBJECT
public:
    explicit ReaderData(QObject* parent = nullptr);

    const HeaderPanel& header() const { return header_; }
    // Changes the header panel and tells the window only when something it shows changed: the
    // poll refreshes every field many times a second, mostly with the same text.
    template <class Change>
    void changeHeader(Change change)
    {
        const HeaderPanel before = header_;
        change(header_);
        if (!(before == header_))
            emit headerChanged();
    }

    // The reader-data grids by family, the journal and diary grids, with their column titles.
    TextGrid& familyGrid(Family f) { return familyGrids_[size_t(f)]; }
    const TextGrid& familyGrid(Family f) const { return familyGrids_[size_t(f)]; }
    TextGrid& journalGrid() { return journalGrid_; }
    TextGrid& diaryGrid() { return diaryGrid_; }
    // The reader's street base as last read (ListStreet).
    StreetList& streets() { return streets_; }
    const StreetList& streets() const { return streets_; }
    // The database list (ListDb): number, name, record count.
    TextList& databaseList() { return databaseList_; }

    // The settings page's values: what a settings write sends and a settings read replaces.
    ReaderSettings& settings() { return settings_; }
    const ReaderSettings& settings() const { return settings_; }
    // A settings read has replaced values (the page shows them); complete: it brought the
    // whole set (its last reply, the password, has arrived).
    void settingsWereRead(bool complete);

signals:
    void headerChanged();
    void settingsChanged();
    void settingsReadDone();

private:
    HeaderPanel header_;
    std::array<TextGrid, 6> familyGrids_;
    TextGrid journalGrid_;
    TextGrid diaryGrid_;
    StreetList streets_;
    TextList databaseList_;
    ReaderSettings settings_;
};

} // namespace tk::reader
