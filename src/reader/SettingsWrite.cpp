/*
 * Writes the settings held in ReaderData to the reader, one request per step, each built from a
 * function code, a payload encoded from the current settings and a status text. kWriteSteps pairs
 * each step with its function, status and refusal message and is indexed by the step's distance
 * from StepWriteTariffs, so its order must follow the step numbers. A reply and a refusal both
 * move on to the next step, and after the password the engine returns to the poll at StepVersion.
 */
#include "reader/SettingsWrite.h"

#include "common/Bcd.h"
#include "common/Prompter.h"
#include "reader/Engine.h"
#include "reader/ReaderData.h"

namespace tk::reader {
namespace {

struct WriteStep {
    int step;
    uint8_t function;
    const char16_t* status;
    const char16_t* refused; // the message when the reader refuses the value
};

constexpr WriteStep kWriteSteps[] = {
    {StepWriteTariffs, SetTariffs, u"Запись тарифного расписания",
     u"Ошибка при записи тарифного расписания. Время должно нарастать."},
    {StepWriteBillingDay, SetBillingDay, u"Запись расчетного дня и часа",
     u"Ошибка при записи расчетного дня и часа. День должен быть от 1 до 31. Час должен быть от 0 до 23."},
    {StepWriteSummer, SetSummerFlag, u"Запись флага автоперехода",
     u"Ошибка при записи флага автоперехода на летнее время. Не знаю что и посоветовать."},
    {StepWriteDisplay, SetDisplayMode, u"Запись режима индикации",
     u"Ошибка при записи режима индикации. Не знаю что и посоветовать."},
    {StepWritePassword, SetPassword, u"Запись пароля", u"Ошибка при записи пароля. Не знаю что и посоветовать."},
};

const WriteStep& writeStep(int step)
{
    // Precondition: the step lies between StepWriteTariffs and StepWritePassword, the range
    // ownsStep accepts.
    return kWriteSteps[size_t(step - StepWriteTariffs)];
}

int nextStep(int step)
{
    // Shared by the reply and the refusal paths, so a refused value never stops the remaining
    // writes.
    return step == StepWritePassword ? StepVersion : step + 1;
}

QByteArray payload(int step, const ReaderSettings& s)
{
    QByteArray p;
    switch (step) {
    case StepWriteTariffs:
        if (s.oneTariff)
            break; // single-tariff operation: no zones
        for (const TariffZone& z : s.zones) {
            // The tariff text becomes one byte, and hour and minute go as BCD, giving the
            // three-byte zones that the settings read decodes.
            p.append(char(z.tariff.toInt()));
            p.append(char(ByteToBcd(z.start.hour())));
            p.append(char(ByteToBcd(z.start.minute())));
        }
        break;
    case StepWriteBillingDay:
        p.append(char(ByteToBcd(s.billingHour)));
        p.append(char(ByteToBcd(s.billingDay)));
        break;
    case StepWriteSummer:
        // Only the top bit carries the flag, the same bit that the read tests.
        p.append(char(s.summer ? 0x80 : 0x00));
        break;
    case StepWriteDisplay:
        p.append(char(s.display & 0x0F));
        break;
    case StepWritePassword: {
        const int v = s.passwordValue();
        // Low byte first: 12345 goes out as 0x39 and then 0x30, the order in which the read puts
        // it back together.
        p.append(char(v % 256));
        p.append(char((v / 256) % 256));
        break;
    }
    }
    return p;
}

} // namespace

SettingsWrite::SettingsWrite(Engine& engine, const ReaderData& data) : engine_(engine.addChain(*this)), data_(data) {}

void SettingsWrite::start()
{
    engine_.prepareChain(true);
    engine_.announce(Operation::WriteSettings);
    engine_.setStepNo(StepWriteTariffs);
}

bool SettingsWrite::ownsStep(int step) const
{
    return step >= StepWriteTariffs && step <= StepWritePassword;
}

Request SettingsWrite::request(int step)
{
    const WriteStep& w = writeStep(step);
    return {w.function, payload(step, data_.settings()), QString::fromUtf16(w.status)};
}

void SettingsWrite::onReply(const RxCollector&)
{
    engine_.setStepNo(nextStep(engine_.stepNo()));
}

void SettingsWrite::onRefused()
{
    // Captured before advancing, so the message names the refused value and not the next one.
    const int step = engine_.stepNo();
    engine_.setStepNo(nextStep(step));
    engine_.prompter().error(QStringLiteral("Запись установок"), QString::fromUtf16(writeStep(step).refused));
}

} // namespace tk::reader
