/*
 * Clears one reader database once the user confirms it. Each of the three constructors delegates
 * to the private one, which fixes the step, database, announced operation and texts. start() asks
 * first, then readies the engine and sets the step. request() sends ClearDb for the database, and
 * the reply hands control back to the poll.
 */
#include "reader/DatabaseClear.h"

#include "common/Prompter.h"
#include "reader/Engine.h"
#include "reader/StreetList.h"

namespace tk::reader {
namespace {

// The clears of the databases that are no family's.
struct BaseClear {
    int step;
    int db;
    Operation operation;
    const char16_t* question;
    const char16_t* status;
};

// Indexed by size_t(DatabaseClear::Base), so the rows must stay in the order Journal, Diary,
// Streets.
constexpr BaseClear kBaseClears[] = {
    {StepJournalClear, kJournalDb, Operation::ClearJournal, u"Данные в БД ридера \"Журнал\" будут уничтожены !",
     u"Очистка данных журнала"},
    {StepDiaryClear, kDiaryDb, Operation::ClearDiary, u"Данные в БД ридера \"Дневник\" будут уничтожены !",
     u"Очистка данных дневника"},
    {StepStreetClear, kStreetDb, Operation::ClearStreets, u"Данные в БД ридера \"Улицы\" !",
     u"Очистка данных БД \"Улицы\""},
};

} // namespace

DatabaseClear::DatabaseClear(Engine& engine, int step, int db, Operation operation, Family family, QString question,
                             QString status)
    : engine_(engine.addChain(*this)), step_(step), db_(db), operation_(operation), family_(family),
      question_(std::move(question)), status_(std::move(status))
{
}

DatabaseClear::DatabaseClear(Engine& engine, Family f)
    : DatabaseClear(engine, familySteps(f).clear, familyInfo(f).readerDb, Operation::ClearFamily, f,
                    QStringLiteral("Данные в БД ридера ") + familyName(f) + QStringLiteral(" будут уничтожены !"),
                    QStringLiteral("Очистка данных ") + familyName(f))
{
}

// Telv1 only fills the family slot, which the window reads for the family clears alone.
DatabaseClear::DatabaseClear(Engine& engine, Base base)
    : DatabaseClear(engine, kBaseClears[size_t(base)].step, kBaseClears[size_t(base)].db,
                    kBaseClears[size_t(base)].operation, Family::Telv1,
                    QString::fromUtf16(kBaseClears[size_t(base)].question),
                    QString::fromUtf16(kBaseClears[size_t(base)].status))
{
}

bool DatabaseClear::start()
{
    // A cancel returns before anything is prepared, so the reader actions and the current step
    // stay unchanged.
    if (!engine_.prompter().confirm(QStringLiteral("Очистка ридера"), question_, Prompter::Icon::Warning))
        return false;
    engine_.prepareChain(false);
    engine_.announce(operation_, family_);
    // ListStreet is emptied at once rather than after the reply, because the reader's street base
    // is being wiped.
    if (operation_ == Operation::ClearStreets)
        engine_.streets().clear();
    engine_.setStepNo(step_);
    return true;
}

Request DatabaseClear::request(int)
{
    // The payload is the database number as its only byte.
    return {ClearDb, QByteArray(1, char(db_)), status_};
}

void DatabaseClear::onReply(const RxCollector&)
{
    // Any normal reply ends the clear; StepVersion resumes the poll.
    engine_.setStepNo(StepVersion);
}

} // namespace tk::reader
