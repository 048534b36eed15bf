/*
 * Drives the route database exchanges with the reader as one engine chain: writing the route list
 * into its slot, reading a slot back, clearing a slot, and loading a whole task of routes after
 * emptying the reader. Each start method sets up the state and calls begin with the first step;
 * request builds the frame for the engine's current step, and onReply or onRefused picks the next
 * step. work_ is shared across steps: it is the entry index during record writes but a database
 * number during the task's clearing and probing. task_ decides whether a finished route ends the
 * chain or leads on to the next task route, and pendingStreet_ links a street record sent ahead of
 * an entry to the reply that confirms it.
 */
#include "routes/RouteTransfer.h"

#include "common/Error.h"
#include "common/Prompter.h"
#include "reader/Engine.h"
#include "routes/Abbreviations.h"
#include "routes/RouteRecord.h"
#include "routes/RouteSources.h"
#include "routes/RouteState.h"

namespace tk::routes {

using namespace reader;

namespace {
const QString kWriteTitle = QStringLiteral("Запись маршрута");
const QString kTaskTitle = QStringLiteral("Загрузка задания");
constexpr int kLastListDb = 7; // databases 0-7 hold readings, streets, journal and diary
} // namespace

RouteTransfer::RouteTransfer(Engine& engine, RouteState& state, RouteSources& sources, const Abbreviations& abbreviations)
    : QObject(&engine), engine_(engine.addChain(*this)), state_(state), sources_(sources), abbreviations_(abbreviations)
{
}

int RouteTransfer::db() const
{
    // The slot follows the route number in RouteState, so raising that number during a task moves
    // every later request to the next slot.
    return routeDb(state_.number());
}

bool RouteTransfer::ownsStep(int step) const
{
    switch (step) {
    case StepWriteName: case StepWriteRecord: case StepReadName: case StepReadCount: case StepReadFirst:
    case StepReadNext: case StepDestroy: case StepTaskClear: case StepTaskProbe: case StepTaskDelete:
    case StepTaskName: case StepTaskRecord:
        return true;
    default:
        return false;
    }
}

void RouteTransfer::begin(int firstStep)
{
    engine_.prepareChain(true);
    emit started();
    // Reset so that a street remembered by an earlier run cannot be added to the street list by a
    // reply in this one.
    pendingStreet_.reset();
    engine_.setStepNo(firstStep);
}

bool RouteTransfer::startWrite()
{
    if (state_.name().isEmpty()
        && !engine_.prompter().confirm(kWriteTitle, QStringLiteral("Нет названия маршрута. Все равно продолжить?"),
                                       Prompter::Icon::Question))
        return false;
    task_ = false;
    work_ = 0;
    // For a write the gauge counts entries; continueAt and the refusal path each advance it by one
    // per entry they pass.
    engine_.setGauge(0, state_.list().rowCount());
    begin(StepWriteName);
    return true;
}

void RouteTransfer::startRead()
{
    task_ = false;
    // The list and name are emptied up front and filled as replies arrive; the gauge maximum may
    // later be replaced by the record count the reader reports.
    state_.list().clear();
    state_.setName(QString());
    work_ = 0;
    engine_.setGauge(0, engine_.gaugeMaximum());
    begin(StepReadName);
}

bool RouteTransfer::startDestroy()
{
    if (!engine_.prompter().confirm(QStringLiteral("Очистка ридера"), QStringLiteral("Данные о маршруте №")
                                        + QString::number(state_.number()) + QStringLiteral(" будут уничтожены !")))
        return false;
    task_ = false;
    // The destroy request sends SetDbName with only the database byte, and its reply leads to a
    // fresh name read of the same slot.
    begin(StepDestroy);
    return true;
}

bool RouteTransfer::startTask()
{
    // Emptying the reader cannot be taken back: a route that would fail later must fail now.
    std::vector<LoadedRoute> routes;
    // Every route is loaded before anything is sent; a table route without rows counts as a
    // failure, while an empty file route is allowed and skipped later.
    for (const QString& entry : state_.taskList()) {
        try {
            if (state_.taskSource() == RouteState::TaskSource::Table) {
                routes.push_back(sources_.readTable(entry));
                if (routes.back().entries.empty())
                    throw Error(QStringLiteral("В таблице маршрутов нет маршрута \"%1\".").arg(entry));
            } else {
                routes.push_back(sources_.readFile(entry));
            }
        } catch (const Error& e) {
            engine_.prompter().error(kTaskTitle, e.message() + QStringLiteral("\nЗадание не загружено, данные в ридере не изменены."));
            return false;
        }
    }
    taskRoutes_ = std::move(routes);
    task_ = true;
    // work_ starts at database 0 for the clearing that opens the task, and the gauge here counts
    // task routes.
    work_ = 0;
    engine_.setGauge(0, int(state_.taskList().size()));
    begin(StepTaskClear);
    return true;
}

Request RouteTransfer::request(int step)
{
    const QByteArray dbByte(1, char(db()));
    const QByteArray workByte(1, char(work_));
    switch (step) {
    case StepWriteName:
    case StepTaskName:
        return {SetDbName, routeNamePayload(db(), state_.name()), QStringLiteral("Запись маршрута")};
    case StepReadName: return {GetDbName, dbByte, QStringLiteral("Запрос названия маршрута")};
    case StepReadCount: return {GetCount, dbByte, QStringLiteral("Запрос числа записей маршрута")};
    case StepReadFirst: return {ReadFirst, dbByte, QStringLiteral("Чтение данных маршрута")};
    case StepReadNext: return {ReadNext, dbByte, QStringLiteral("Чтение данных маршрута")};
    case StepDestroy: return {SetDbName, dbByte, QStringLiteral("Удаление маршрута")};
    case StepTaskClear: return {ClearDb, workByte, QStringLiteral("Очистка данных БД № ") + QString::number(work_)};
    case StepTaskProbe:
        // In task steps work_ is a database number, and the label shows it as a route number:
        // database 8 is route 1.
        return {GetDbName, workByte, QStringLiteral("Запрос наличия маршрута № ") + QString::number(work_ - kLastListDb)};
    case StepTaskDelete:
        return {SetDbName, workByte, QStringLiteral("Удаление маршрута № ") + QString::number(work_ - kLastListDb)};
    default: break;
    }

    // A record step: the entry's street first when the reader's street base lacks it.
    const QStringList entry = state_.list().rowCount() > work_ ? entryAt(work_) : QStringList();
    if (entry.isEmpty())
        throw Error(QStringLiteral("В списке маршрута нет записи %1").arg(work_ + 1));
    const QString status = QStringLiteral("Запись лиц. счет №") + entry[ColAccount];
    const int firmware = engine_.firmwareWord();
    const StreetList& streets = engine_.streets();
    const QString street = entry[ColStreet];
    // From firmware 5.02 on, a record names its street by number, so a street the reader lacks is
    // written first under the lowest free number from 1 to 255.
    if (firmware >= 0x0502 && !street.trimmed().isEmpty() && streets.numberOf(street) < 1) {
        int free = 0;
        for (int n = 1; n <= 255 && !free; ++n)
            if (streets.nameOf(n).isEmpty())
                free = n;
        if (!free) {
            engine_.prompter().error(kWriteTitle, QStringLiteral("БД \"Улицы\" переполнена."));
            throw Error(QStringLiteral("БД \"Улицы\" переполнена."));
        }
        // Remembered so that the reply from the street database can add the street to the local
        // list.
        pendingStreet_ = std::make_pair(free, street.left(kNameLength));
        return {WriteRecord, streetRecordPayload(free, street), status};
    }
    pendingStreet_.reset();
    // Before 5.02 no street number is sent; a negative number from the list goes out as 255.
    const int streetNumber = firmware >= 0x0502 ? streets.numberOf(street) : 0;
    return {WriteRecord, routeRecordPayload(entry, db(), streetNumber < 0 ? 255 : streetNumber, firmware, abbreviations_),
            status};
}

void RouteTransfer::onReply(const RxCollector& reply)
{
    const int step = engine_.stepNo();
    const uint8_t function = reply.function();
    switch (step) {
    case StepWriteName:
    case StepTaskName:
        // A reply with any other function is ignored and the step stays, so the name step waits
        // for its own reply.
        if (function == SetDbName)
            continueAt(0);
        return;
    case StepWriteRecord:
    case StepTaskRecord:
        if (function != WriteRecord)
            return;
        // Only a reply naming the street database completes a pending street; any other
        // WriteRecord reply counts as the entry written.
        if (pendingStreet_ && reply.at(2) == kStreetDb) {
            // The street is in the reader now; the same entry goes again and finds it.
            engine_.streets().append(pendingStreet_->first, pendingStreet_->second);
            pendingStreet_.reset();
            return;
        }
        advanceGauge();
        continueAt(work_ + 1);
        return;
    case StepReadName:
        if (function != GetDbName || reply.at(2) != db())
            return;
        // A slot without a name leaves the field empty, whatever an earlier read stored.
        if (reply.length() == 15) {
            // A 15-byte answer means the slot has a name; the name itself is taken from the
            // engine's list of database names.
            state_.setName(engine_.dbNames()[size_t(db())]);
            engine_.setStepNo(StepReadCount);
        } else {
            state_.setName(QString());
            engine_.setStepNo(StepVersion);
        }
        return;
    case StepReadCount:
        // Only a count for a route database, one above 7, is taken; it is little-endian, so bytes
        // 0x2C and 0x01 give 300.
        if (function == GetCount && reply.at(2) > kLastListDb) {
            engine_.setGauge(0, reply.at(3) | (reply.at(4) << 8));
            engine_.setStepNo(StepReadFirst);
        }
        return;
    case StepReadFirst:
    case StepReadNext:
        if (function != ReadFirst && function != ReadNext)
            return;
        // The database byte of a 13-byte record may carry house bits: the slot is the one asked.
        if (const auto entry = decodeRouteRecord(reply.data(), reply.length(), engine_.streets())) {
            state_.list().append(*entry);
            advanceGauge();
            engine_.setStepNo(StepReadNext);
        } else {
            // A reply that does not decode as a record ends the read, which is how the end of the
            // slot is found.
            engine_.setStepNo(StepVersion);
        }
        return;
    case StepDestroy:
        if (function == SetDbName) {
            state_.list().clear();
            engine_.setStepNo(StepReadName);
        }
        return;
    case StepTaskClear:
        if (function != ClearDb)
            return;
        ++work_;
        // One database is cleared per reply; after database 7, work_ is 8, and because 0-7 include
        // the street base, the local street list is emptied too before probing starts.
        if (work_ > kLastListDb) {
            engine_.streets().clear();
            engine_.setStepNo(StepTaskProbe);
        }
        return;
    case StepTaskProbe:
        if (function != GetDbName || reply.at(2) != work_)
            return;
        // A named slot is deleted before the probe moves on, while an unnamed slot is simply
        // passed.
        if (reply.length() == 15) {
            engine_.setStepNo(StepTaskDelete);
            return;
        }
        ++work_;
        if (lastRouteDbPassed()) {
            // Once every slot has been probed, the task's routes are written, starting from the
            // first route.
            state_.setNumber(kFirstRoute);
            loadTaskRoute();
        }
        return;
    case StepTaskDelete:
        if (function != SetDbName)
            return;
        ++work_;
        if (lastRouteDbPassed()) {
            state_.setNumber(kFirstRoute);
            loadTaskRoute();
        } else {
            engine_.setStepNo(StepTaskProbe);
        }
        return;
    default:
        return;
    }
}

void RouteTransfer::onRefused()
{
    const int step = engine_.stepNo();
    // A refused name ends the whole write, in a task as well.
    if (step == StepWriteName || step == StepTaskName) {
        engine_.setStepNo(StepVersion);
        engine_.prompter().error(QStringLiteral("Запись установок"),
                                 QStringLiteral("Ошибка при записи маршрута. Номер иаршрута должен быть меньше 56."));
        return;
    }
    if (!recordStep(step))
        return; // the request goes out again
    // The refused entry (or the street it needed) is skipped, also in a task, where sending it
    // again would never end.
    pendingStreet_.reset();
    advanceGauge();
    const TextList& list = state_.list();
    // The message names the entry at work_, the refused one, read cell by cell from the list.
    const QString text = QStringLiteral("Ошибка при записи лиц. счет ") + list.cell(work_, ColAccount)
        + QStringLiteral(" улица ") + list.cell(work_, ColStreet) + QStringLiteral(" дом ") + list.cell(work_, ColHouse)
        + QStringLiteral(" счетчик №") + list.cell(work_, ColMeter) + QStringLiteral(" тип счетчика \"")
        + list.cell(work_, ColType) + QStringLiteral("\".");
    // Yes resumes at the next entry; after No, askToGoOn has already ended the chain.
    if (askToGoOn(text))
        continueAt(work_ + 1);
}

bool RouteTransfer::askToGoOn(const QString& text)
{
    if (engine_.prompter().message(kWriteTitle, text + QStringLiteral(" Продолжить со следующей записи ?"),
                                   Prompter::Icon::Error, Prompter::Buttons::YesNo)
        == Prompter::Answer::Yes)
        return true;
    // Returning to the poll ends the chain, so callers only need to stop.
    engine_.setStepNo(StepVersion);
    return false;
}

QStringList RouteTransfer::entryAt(int row) const
{
    QStringList cells;
    for (int c = 0; c < kRouteColumns; ++c)
        cells << state_.list().cell(row, c);
    return cells;
}

void RouteTransfer::continueAt(int entry)
{
    const TextList& list = state_.list();
    for (work_ = entry; work_ < list.rowCount(); ++work_) {
        try {
            // The payload is built here only as a trial, with street number 0, to catch entries
            // that cannot be encoded before any request is made; request builds the real payload
            // again.
            routeRecordPayload(entryAt(work_), db(), 0, engine_.firmwareWord(), abbreviations_);
            engine_.setStepNo(task_ ? StepTaskRecord : StepWriteRecord);
            return;
        } catch (const Error& e) {
            // An entry the record cannot hold is never sent; the user hears of it once.
            advanceGauge();
            if (!askToGoOn(e.message()))
                return;
        }
    }
    // Reached when the list runs out, which includes an empty list or every remaining entry being
    // skipped.
    routeWritten();
}

void RouteTransfer::routeWritten()
{
    if (!task_) {
        engine_.setStepNo(StepVersion);
        return;
    }
    state_.setNumber(state_.number() + 1);
    // With three task routes, finishing the third raises the number to 4, which is past the list,
    // and the task ends.
    if (state_.taskList().size() < state_.number()) {
        engine_.setStepNo(StepVersion);
        engine_.prompter().information(kTaskTitle, QStringLiteral("Загрузка задания завершена."));
        return;
    }
    loadTaskRoute();
}

void RouteTransfer::loadTaskRoute()
{
    // The route loaded before the reader was emptied goes into the route list now. A route that
    // brings no points (a file whose every line was refused) is skipped; its slot stays empty,
    // so task entry i still lands in slot i.
    const size_t index = size_t(state_.number() - 1);
    TextList& list = state_.list();
    list.clear();
    // The index is the route number minus one; a number past the loaded routes leaves an empty
    // list, which is handled like an empty route.
    if (index < taskRoutes_.size()) {
        for (const QStringList& entry : taskRoutes_[index].entries)
            list.append(entry);
        state_.setName(taskRoutes_[index].name);
    }
    if (list.rowCount() == 0) {
        // An empty route is passed at once, which comes back here for the next number until a
        // route has entries or the task list is done.
        routeWritten();
        return;
    }
    work_ = 0;
    // From here the gauge counts this route's entries instead of task routes.
    engine_.setGauge(0, list.rowCount());
    engine_.setStepNo(StepTaskName);
}

// Later firmware has one route slot fewer, so the probe and the delete stop one database sooner.
bool RouteTransfer::lastRouteDbPassed() const
{
    // From firmware 6.00 on database 63 holds ЖКВ data and is no route slot.
    return engine_.firmwareWord() < 0x0600 ? work_ >= kDatabaseCount : work_ >= kDatabaseCount - 1;
}

void RouteTransfer::advanceGauge()
{
    // Keeps the maximum and moves the position on by one.
    engine_.setGauge(engine_.gaugePosition() + 1, engine_.gaugeMaximum());
}

bool RouteTransfer::keepsStreetsOnTimeout(int step) const
{
    // True for the record steps alone.
    return recordStep(step);
}

} // namespace tk::routes
