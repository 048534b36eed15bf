/*
 * Walks every reader database from 0 up. For each one it sends a name step, and for a named
 * database a count step follows. The name comes from DbNames, which the engine filled from the
 * reply, and the count fills the third cell of the row just appended.
 */
#include "reader/DatabaseListRead.h"

#include "reader/Engine.h"
#include "reader/ReaderData.h"

namespace tk::reader {

DatabaseListRead::DatabaseListRead(Engine& engine, ReaderData& data) : engine_(engine.addChain(*this)), data_(data) {}

void DatabaseListRead::start()
{
    engine_.prepareChain(true);
    engine_.announce(Operation::ReadList);
    data_.databaseList().clear();
    db_ = 0;
    // The gauge advances once per counted database, never per name request.
    engine_.setGauge(0, 62);
    engine_.setStepNo(StepListName);
}

bool DatabaseListRead::ownsStep(int step) const
{
    return step == StepListName || step == StepListCount;
}

Request DatabaseListRead::request(int step)
{
    const QByteArray db(1, char(db_));
    if (step == StepListName)
        return {GetDbName, db, QStringLiteral("Чтение заголовков")};
    return {GetCount, db, QStringLiteral("Запрос числа записей БД")};
}

void DatabaseListRead::onReply(const RxCollector& reply)
{
    TextList& list = data_.databaseList();
    if (engine_.stepNo() == StepListName) {
        // The engine keeps only 15-byte name replies, so any other length skips both the row and
        // the count.
        if (reply.length() != 15) { // no name: the database is not listed
            nextDatabase();
            return;
        }
        // The engine has put the name into DbNames.
        list.append({QString::number(db_), engine_.dbNames()[size_t(db_)], QString()});
        engine_.setStepNo(StepListCount);
        return;
    }
    engine_.setGauge(engine_.gaugePosition() + 1, engine_.gaugeMaximum());
    // The count is little-endian in reply bytes 3 and 4. For example, 0x2C and 0x01 give 300.
    list.setCell(list.rowCount() - 1, 2, QString::number(reply.at(3) | (reply.at(4) << 8)));
    nextDatabase();
}

void DatabaseListRead::nextDatabase()
{
    ++db_;
    // After the last database, StepVersion hands control back to the poll.
    engine_.setStepNo(db_ >= kDatabaseCount ? StepVersion : StepListName);
}

} // namespace tk::reader
