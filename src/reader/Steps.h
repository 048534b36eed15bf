#pragma once
// The step numbers of the poll and of the reader's own chains, in one place so that no two
// share a number. The route chains number theirs in routes/RouteTransfer.h.
#include "common/Families.h"

#include <array>

namespace tk::reader {

enum Step : int {
    // The poll.
    StepVersion = 1,
    StepCountTelv1 = 2,
    StepCountTelv2 = 3,
    StepCountVakl4 = 4,
    StepCountVaklDr = 5,
    StepCountVaklPdr = 6,
    StepCountZkv = 7,
    StepCountStreets = 8,
    StepClock = 9,
    // The clock sync.
    StepSetClock = 10,
    // The settings write and read.
    StepWriteTariffs = 70,
    StepWriteBillingDay = 71,
    StepWriteSummer = 72,
    StepWriteDisplay = 73,
    StepWritePassword = 74,
    StepReadTariffs = 80,
    StepReadBillingDay = 81,
    StepReadSummer = 82,
    StepReadDisplay = 83,
    StepReadPassword = 84,
    // The journal and the diary.
    StepJournalCount = 120,
    StepJournalFirst = 121,
    StepJournalNext = 122,
    StepJournalClear = 130,
    StepDiaryCount = 140,
    StepDiaryFirst = 141,
    StepDiaryNext = 142,
    StepDiaryClear = 150,
    // The database list.
    StepListName = 160,
    StepListCount = 161,
    // The street base, read by the poll when its count changed.
    StepStreetFirst = 180,
    StepStreetNext = 181,
    StepStreetClock = 182,
    StepStreetClear = 183,
};

// The steps of a family's read and clear.
struct FamilySteps {
    Family family;
    int first, next, clock, name, clear; // name: -1 where the family has no route column
};

inline constexpr std::array<FamilySteps, 6> kFamilySteps = {{
    {Family::Telv1, 170, 171, 172, 173, 174},
    {Family::Telv2, 20, 21, 22, 23, 24},
    {Family::Vakl4, 30, 31, 32, 33, 34},
    {Family::VaklDr, 40, 41, 42, 43, 44},
    {Family::VaklPdr, 50, 51, 52, 53, 54},
    {Family::Zkv, 60, 61, 62, -1, 64},
}};

constexpr const FamilySteps& familySteps(Family f) { return kFamilySteps[size_t(f)]; }

} // namespace tk::reader
