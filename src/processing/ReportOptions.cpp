/*
 * Turns the window's inputs and stored settings into the typed option structs the reports take.
 * Each function reads named flags and values from ProcessingSettings and copies them into its
 * struct field by field, keeping no state. The readings columns mix the tab's own boxes with
 * stored flags.
 */
#include "processing/ReportOptions.h"

namespace tk::processing {

AddressFilter addressFilter(const ReportInputs& in)
{
    // A house without a street gives an empty filter, whose any() is false.
    if (in.street.isEmpty())
        return {};
    return {in.street, in.house};
}

QString addressSuffix(const ReportInputs& in)
{
    QString t;
    // Unlike addressFilter, the suffix names a house even without a street; street "Ленина" and
    // house "5" give " (Улица Ленина) (Дом 5)".
    if (!in.street.isEmpty())
        t += QStringLiteral(" (Улица ") + in.street + QLatin1Char(')');
    if (!in.house.isEmpty())
        t += QStringLiteral(" (Дом ") + in.house + QLatin1Char(')');
    return t;
}

ReadingsOptions readingsOptions(const ReportInputs& in)
{
    const ProcessingSettings& s = in.settings;
    ReadingsOptions o;
    // The order must follow ReadingsOptions::Column, from Pers to Delta. Number is always shown,
    // and WorkTime comes from CheckAccum.
    o.shown = {in.readingsPers,
               in.readingsStreet,
               in.readingsHouse,
               true,
               s.flag(QStringLiteral("CheckDate")),
               s.flag(QStringLiteral("CheckTime")),
               s.flag(QStringLiteral("CheckStatus")),
               s.flag(QStringLiteral("CheckT1")),
               s.flag(QStringLiteral("CheckT2")),
               s.flag(QStringLiteral("CheckT3")),
               s.flag(QStringLiteral("CheckC1")),
               s.flag(QStringLiteral("CheckC2")),
               s.flag(QStringLiteral("CheckC3")),
               s.flag(QStringLiteral("CheckCheckSum")),
               s.flag(QStringLiteral("CheckAccum")),
               s.flag(QStringLiteral("CheckCorrect")),
               s.flag(QStringLiteral("CheckDelta"))};
    return o;
}

ConsumptionOptions consumptionOptions(const ReportInputs& in)
{
    const ProcessingSettings& s = in.settings;
    ConsumptionOptions o;
    o.tariffs = {s.flag(QStringLiteral("Check_T1")), s.flag(QStringLiteral("Check_T2")), s.flag(QStringLiteral("Check_T3"))};
    o.endValues = s.flag(QStringLiteral("CheckFinish"));
    o.pers = s.flag(QStringLiteral("Check_Pers"));
    o.street = s.flag(QStringLiteral("Check_Street"));
    o.house = s.flag(QStringLiteral("Check_House"));
    o.route = s.flag(QStringLiteral("CheckRoute"));
    o.subscriber = s.flag(QStringLiteral("CheckSubscriber"));
    // Only a stored 1 selects the current registers; any other value keeps the billing-day ones.
    o.current = s.value(QStringLiteral("RadioValue")) == 1;
    return o;
}

YearlyOptions yearlyOptions(const ReportInputs& in)
{
    const ProcessingSettings& s = in.settings;
    YearlyOptions o;
    o.tariffs = {s.flag(QStringLiteral("Check_Y1")), s.flag(QStringLiteral("Check_Y2")), s.flag(QStringLiteral("Check_Y3"))};
    o.values = s.flag(QStringLiteral("CheckFinish_Y"));
    o.street = s.flag(QStringLiteral("Check_Street_Y"));
    o.house = s.flag(QStringLiteral("Check_House_Y"));
    o.route = s.flag(QStringLiteral("CheckRoute_Y"));
    o.pers = s.flag(QStringLiteral("Check_Pers_Y"));
    o.subscriber = s.flag(QStringLiteral("CheckSubscriber_Y"));
    o.current = s.value(QStringLiteral("RadioValue_Y")) == 1;
    // Taken as stored, with no range check here; monthSlot compares day numbers against it.
    o.billingDay = s.value(QStringLiteral("SpinDay"));
    return o;
}

CheckLimits checksOptions(const ReportInputs& in)
{
    const ProcessingSettings& s = in.settings;
    CheckLimits o;
    // The stored values replace the struct's defaults unchecked.
    o.flatReadings = s.value(QStringLiteral("SpinFlatReadings"));
    o.jumpFactor = s.value(QStringLiteral("SpinJumpFactor"));
    o.jumpMinimum = s.value(QStringLiteral("SpinJumpMinimum"));
    return o;
}

} // namespace tk::processing
