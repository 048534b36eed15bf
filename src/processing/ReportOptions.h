#pragma once
// What a report reads from the window when it starts, and each report's options as one typed
// struct, filled from the settings in one place (ReportOptions.cpp) rather than by value names
// scattered through the reports.
#include "processing/ProcessingSettings.h"
#include "processing/ReportRules.h"

#include <QDate>
#include <QString>
#include <array>

namespace tk::processing {

struct ReportInputs {
    QDate from; // DTP1
    QDate to;   // DTP2
    QString street; // empty: no filter
    QString house;
    int year = 2000;
    QString route; // the route filter of the yearly report or of the checks; empty: none
    QDate today;   // what the checks take for today
    ProcessingSettings settings;
    // The account, street and house boxes of the readings tab, which are not kept as settings.
    bool readingsPers = true;
    bool readingsStreet = true;
    bool readingsHouse = true;
};

// The street and, with a street, the house a report's statements filter on. A house without a
// street filters nothing, as the window has always done; the titles still name it.
struct AddressFilter {
    QString street;
    QString house; // empty unless a street is given

    bool any() const { return !street.isEmpty(); }
};
AddressFilter addressFilter(const ReportInputs& in);
// " (Улица …)" and " (Дом …)" as the titles name the filters.
QString addressSuffix(const ReportInputs& in);

// The readings of a period: which of the seventeen columns show, in their order.
struct ReadingsOptions {
    enum Column {
        Pers, Street, House, Number, Date, Time, Status, T1, T2, T3, C1, C2, C3, CheckSum, WorkTime, Correct, Delta,
        ColumnCount
    };
    std::array<bool, ColumnCount> shown{};
};
ReadingsOptions readingsOptions(const ReportInputs& in);

// The consumption between two dates.
struct ConsumptionOptions {
    std::array<bool, 3> tariffs{}; // Check_T1..3
    bool endValues = false;        // CheckFinish
    bool pers = true, street = true, house = true; // Check_Pers, Check_Street, Check_House
    bool route = false, subscriber = false;        // CheckRoute, CheckSubscriber
    bool current = false; // RadioValue: the current registers instead of the billing-day ones
};
ConsumptionOptions consumptionOptions(const ReportInputs& in);

// The yearly report.
struct YearlyOptions {
    std::array<bool, 3> tariffs{}; // Check_Y1..3
    bool values = false;           // CheckFinish_Y: the readings beside the differences
    bool street = false, house = false, route = false, pers = false, subscriber = false;
    bool current = false; // RadioValue_Y: current registers, slotted by the billing day
    int billingDay = 1;   // SpinDay
};
YearlyOptions yearlyOptions(const ReportInputs& in);

// The checks of the readings: their thresholds.
CheckLimits checksOptions(const ReportInputs& in);

} // namespace tk::processing
