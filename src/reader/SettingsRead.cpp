/*
 * Reads the reader's settings through five requests, one per step, each carrying only a function
 * code, and stores every answer in the settings that ReaderData holds. kReadSteps pairs each step
 * with its function and status text, and request indexes it by the step's distance from
 * StepReadTariffs, so the table order must match the step numbers. onReply moves the engine to the
 * next step before it decodes, and after the password step it hands back to the poll at
 * StepVersion.
 */
#include "reader/SettingsRead.h"

#include "common/Bcd.h"
#include "common/Prompter.h"
#include "reader/Engine.h"
#include "reader/ReaderData.h"

namespace tk::reader {
namespace {

// Two leading bytes plus three bytes per zone: 2 + 3 × 6 = 20, with the last zone's minute at
// index 19.
constexpr int kScheduleLength = 20; // six tariff zones

struct ReadStep {
    int step;
    uint8_t function;
    const char16_t* status;
};

constexpr ReadStep kReadSteps[] = {
    {StepReadTariffs, GetTariffs, u"Чтение тарифного расписания"},
    {StepReadBillingDay, GetBillingDay, u"Чтение расчетного дня и часа"},
    {StepReadSummer, GetSummerFlag, u"Чтение флага автоперехода"},
    {StepReadDisplay, GetDisplayMode, u"Чтение режима индикации"},
    {StepReadPassword, GetPassword, u"Чтение пароля"},
};

} // namespace

SettingsRead::SettingsRead(Engine& engine, ReaderData& data) : engine_(engine.addChain(*this)), data_(data) {}

void SettingsRead::start()
{
    engine_.prepareChain(true);
    engine_.announce(Operation::ReadSettings);
    engine_.setStepNo(StepReadTariffs);
}

bool SettingsRead::ownsStep(int step) const
{
    return step >= StepReadTariffs && step <= StepReadPassword;
}

Request SettingsRead::request(int step)
{
    const ReadStep& r = kReadSteps[size_t(step - StepReadTariffs)];
    return {r.function, {}, QString::fromUtf16(r.status)};
}

void SettingsRead::onReply(const RxCollector& reply)
{
    const int step = engine_.stepNo();
    // Chosen before decoding, so every way out of the switch, the early return included, leaves
    // the next step already set.
    engine_.setStepNo(step == StepReadPassword ? StepVersion : step + 1);

    ReaderSettings& s = data_.settings();
    switch (step) {
    case StepReadTariffs:
        // Any other length is taken as single-tariff operation and leaves the stored zones as they
        // were.
        if (reply.length() != kScheduleLength) {
            s.oneTariff = true;
            break;
        }
        s.oneTariff = false;
        for (int k = 0; k < 6; ++k) {
            // Each zone is a tariff byte, then a BCD hour and a BCD minute; for zone 2 the tariff
            // is at index 8, the hour at 9 and the minute at 10.
            const QTime start(BcdToByte(reply.at(3 + 3 * k)), BcdToByte(reply.at(4 + 3 * k)), 0);
            if (!start.isValid()) {
                // The zones before the bad one are shown; the read goes on with the billing day.
                data_.settingsWereRead(false);
                engine_.prompter().error(QStringLiteral("Чтение установок"),
                                         QStringLiteral("Получены некорректные данные тарифного расписания."));
                return;
            }
            s.zones[size_t(k)] = {QString::number(reply.at(2 + 3 * k)), start};
        }
        break;
    case StepReadBillingDay:
        s.billingHour = BcdToByte(reply.at(2));
        s.billingDay = BcdToByte(reply.at(3));
        break;
    case StepReadSummer:
        s.summer = (reply.at(2) & 0x80) != 0;
        break;
    case StepReadDisplay:
        s.display = reply.at(2) & 0x0F;
        break;
    case StepReadPassword:
        // Little-endian: bytes 0x39 and 0x30 give 0x30 × 256 + 0x39 = 12345.
        s.password = QString::number(reply.at(3) * 256 + reply.at(2));
        break;
    }
    // The read is reported complete only after the password, the last step; every earlier step
    // reports false.
    data_.settingsWereRead(step == StepReadPassword);
}

} // namespace tk::reader
