// The "dbf" virtual-table module: one virtual table per table file.
//
//   CREATE VIRTUAL TABLE temp.telv2 USING dbf('/dir/Telv2.dbf')
//
// Columns are the file's fields: N/F without decimals INTEGER, with decimals REAL, D as
// ISO text (declared "DATE TEXT"), C as text in the RU collation, L as 0/1. Deleted records
// are never returned. The rowid is the 0-based record number.
//
// Locks (OS byte-range locks on the file, released by the kernel if the process dies):
// a statement that reads holds the presence slot and the data slot shared while its
// cursors are open; a statement that writes takes the data slot exclusively from xBegin
// to xCommit/xRollback. Between statements nothing is held, so an exclusive open (pack,
// widen) elsewhere can proceed. On every first lock the file is checked against what was
// read last and re-read, and the in-memory indexes dropped, when it changed; whatever
// fails after a lock was taken lets go of it before the error goes up.
//
// Writes: a statement's changed records are held by DbfFile and written at xCommit, behind
// a rollback journal (Journal.h), and the header's record count is written then, from the
// count read under the same exclusive lock: a count is never carried from one lock to the
// next. A statement that fails part way is dropped from memory, or undone from its journal
// when it was large enough to have been written already.
//
// Indexes: equality and range constraints are served from in-memory indexes of the
// columns (ColumnIndex.h); xBestIndex encodes the constraints it takes as the plan, xFilter
// narrows the scan to the candidate records of the plan's constraints.
#include "store/dbf/SqlModule.h"

#include "store/dbf/ColumnIndex.h"
#include "store/dbf/DbfFile.h"
#include "common/Error.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

namespace tk::dbf {
namespace {

using enum Op;

// ---------------------------------------------------------------- table state

struct Table {
    explicit Table(ModuleOptions* o) : options(o), indexes(file, *o) {}

    sqlite3_vtab base {};
    ModuleOptions* options = nullptr;
    QString path;
    DbfFile file;
    int readers = 0;       // open cursors of this connection
    bool writing = false;  // inside xBegin .. xCommit
    ColumnIndexes indexes;
    std::string scratch;

    const Schema& schema() const { return file.schema(); }
    const QString& name() const { return file.name(); }
};

struct Cursor {
    sqlite3_vtab_cursor base {};
    std::vector<std::uint32_t> candidates;
    bool useCandidates = false;
    std::size_t pos = 0;
    std::uint32_t end = 0;
    std::uint32_t recno = 0;
    bool eof = true;
    std::string record;
    Value value;
};

Table* T(sqlite3_vtab* v) { return reinterpret_cast<Table*>(v); }
Cursor* C(sqlite3_vtab_cursor* c) { return reinterpret_cast<Cursor*>(c); }

void setError(sqlite3_vtab* v, const QString& msg)
{
    sqlite3_free(v->zErrMsg);
    v->zErrMsg = sqlite3_mprintf("%s", msg.toUtf8().constData());
}

void releaseIfIdle(Table* t)
{
    if (t->readers == 0 && !t->writing && t->file.isOpen()) {
        t->file.os().unlock(LockSlot::Data);
        t->file.os().unlock(LockSlot::Presence);
    }
}

// Takes the locks for reading or writing and re-reads the file when it changed. On any
// failure the locks this call took are let go again.
void acquire(Table* t, bool exclusive)
{
    const bool first = t->readers == 0 && !t->writing;
    const int wait = t->options->lockTimeoutMs;
    if (!first) {
        // Our own cursors hold the shared lock: nobody changed the file since it was read.
        if (exclusive && !t->file.lockForWrite(wait))
            throw Error(lockedMessage(t->name())); // the shared lock is still held, as before the call
        return;
    }
    for (int attempt = 0; attempt < 5; ++attempt) {
        if (!t->file.isOpen())
            t->file.open(t->path, DbfFile::Access::PreferWrite, wait);
        OsFile& os = t->file.os();
        try {
            if (!os.lock(LockSlot::Presence, LockKind::Shared, wait))
                throw Error(lockedMessage(t->name()));
            if (!(exclusive ? t->file.lockForWrite(wait) : t->file.lockForRead(wait)))
                throw Error(lockedMessage(t->name()));
            const DbfFile::Refresh r = t->file.refresh();
            if (r != DbfFile::Refresh::Same)
                t->indexes.clear();
            if (r != DbfFile::Refresh::Reopened)
                return;
            // Reopened: the new descriptor holds no locks yet.
        } catch (...) {
            if (t->file.isOpen()) {
                t->file.os().unlock(LockSlot::Data);
                t->file.os().unlock(LockSlot::Presence);
            }
            throw;
        }
    }
    throw Error(QStringLiteral("%1 keeps being replaced; try again later").arg(t->name()));
}

// ---------------------------------------------------------------- module slots

// xCreate/xConnect: argv[3] is the quoted path of the table file.
int xConnect(sqlite3* db, void* aux, int argc, const char* const* argv, sqlite3_vtab** out, char** err)
{
    if (argc < 4) {
        *err = sqlite3_mprintf("dbf: the table file is missing");
        return SQLITE_ERROR;
    }
    std::string p = argv[3];
    if (p.size() >= 2 && (p.front() == '\'' || p.front() == '"') && p.back() == p.front())
        p = p.substr(1, p.size() - 2);
    for (std::size_t i = 0; (i = p.find("''", i)) != std::string::npos; ++i)
        p.erase(i, 1);
    auto t = std::make_unique<Table>(static_cast<ModuleOptions*>(aux));
    t->path = QString::fromStdString(p);
    try {
        t->file.open(t->path, DbfFile::Access::PreferWrite, t->options->lockTimeoutMs);
    } catch (const Error& e) {
        *err = sqlite3_mprintf("%s", e.message().toUtf8().constData());
        return SQLITE_ERROR;
    }
    std::string ddl = "CREATE TABLE x(";
    const Schema& s = t->schema();
    for (std::size_t i = 0; i < s.fields.size(); ++i) {
        const Field& f = s.fields[i];
        if (i)
            ddl += ",";
        ddl += "\"" + f.name + "\" ";
        switch (f.type) {
        case 'C': ddl += "TEXT COLLATE RU"; break;
        case 'D': ddl += "DATE TEXT"; break;
        case 'L': ddl += "INTEGER"; break;
        default: ddl += f.decimals == 0 ? "INTEGER" : "REAL"; break;
        }
    }
    ddl += ")";
    const int rc = sqlite3_declare_vtab(db, ddl.c_str());
    if (rc != SQLITE_OK) {
        *err = sqlite3_mprintf("%s: %s", t->name().toUtf8().constData(), sqlite3_errmsg(db));
        return rc;
    }
    *out = &t.release()->base;
    return SQLITE_OK;
}

int xDisconnect(sqlite3_vtab* v)
{
    delete T(v);
    return SQLITE_OK;
}

// Encodes the usable constraints as "col,op;..." in idxStr; every one gets an argv slot.
int xBestIndex(sqlite3_vtab* v, sqlite3_index_info* info)
{
    Table* t = T(v);
    const double rows = std::max<double>(1.0, t->file.recordCount());
    std::string plan;
    int arg = 0;
    bool eq = false, range = false;
    for (int i = 0; i < info->nConstraint; ++i) {
        const auto& c = info->aConstraint[i];
        if (!c.usable || c.iColumn < 0)
            continue;
        const Field& f = t->schema().fields[std::size_t(c.iColumn)];
        Op op;
        switch (c.op) {
        case SQLITE_INDEX_CONSTRAINT_EQ: op = EQ; break;
        case SQLITE_INDEX_CONSTRAINT_GT: op = GT; break;
        case SQLITE_INDEX_CONSTRAINT_GE: op = GE; break;
        case SQLITE_INDEX_CONSTRAINT_LT: op = LT; break;
        case SQLITE_INDEX_CONSTRAINT_LE: op = LE; break;
        default: continue;
        }
        if (f.type == 'L' || (f.type == 'C' && op != EQ))
            continue;
        if (arg >= 8)
            break;
        info->aConstraintUsage[i].argvIndex = ++arg;
        info->aConstraintUsage[i].omit = 0;
        plan += std::to_string(c.iColumn) + "," + std::to_string(int(op)) + ";";
        (op == EQ ? eq : range) = true;
    }
    info->idxNum = arg;
    if (arg) {
        info->idxStr = sqlite3_mprintf("%s", plan.c_str());
        info->needToFreeIdxStr = 1;
    }
    const double est = eq ? std::max(1.0, rows / 1000) : range ? rows / 4 : rows;
    info->estimatedRows = sqlite3_int64(est);
    info->estimatedCost = est * 10 + 10;
    return SQLITE_OK;
}

int xOpen(sqlite3_vtab* v, sqlite3_vtab_cursor** out)
{
    Table* t = T(v);
    try {
        acquire(t, false);
    } catch (const Error& e) {
        setError(v, e.message());
        return SQLITE_BUSY;
    }
    ++t->readers;
    auto* c = new Cursor;
    *out = &c->base;
    return SQLITE_OK;
}

int xClose(sqlite3_vtab_cursor* cur)
{
    Table* t = T(cur->pVtab);
    --t->readers;
    releaseIfIdle(t);
    delete C(cur);
    return SQLITE_OK;
}

// Moves to the next live record from the current position.
void settle(Table* t, Cursor* c)
{
    while (true) {
        std::uint32_t r;
        if (c->useCandidates) {
            if (c->pos >= c->candidates.size())
                break;
            r = c->candidates[c->pos];
        } else {
            if (c->pos >= c->end)
                break;
            r = std::uint32_t(c->pos);
        }
        if (r < t->file.recordCount()) {
            const char* raw = t->file.record(r);
            if (!DbfFile::isDeleted(raw)) {
                c->recno = r;
                c->record.assign(raw, std::size_t(t->schema().recordLength));
                c->eof = false;
                return;
            }
        }
        ++c->pos;
    }
    c->eof = true;
}

int xFilter(sqlite3_vtab_cursor* cur, int idxNum, const char* idxStr, int argc, sqlite3_value** argv)
{
    Table* t = T(cur->pVtab);
    Cursor* c = C(cur);
    c->pos = 0;
    c->useCandidates = false;
    c->candidates.clear();
    c->end = t->file.recordCount();
    try {
        if (idxNum > 0 && idxStr) {
            // The columns the look-up can narrow by, built in one pass before the first is used.
            std::vector<int> wanted;
            for (const char* q = idxStr; *q; q = std::strchr(q, ';') + 1)
                wanted.push_back(std::atoi(q));
            for (std::size_t i = 0; i < wanted.size() && int(i) < argc; ++i)
                if (!t->indexes.serves(wanted[i], argv[i]))
                    wanted[i] = -1;
            wanted.erase(std::remove(wanted.begin(), wanted.end(), -1), wanted.end());
            t->indexes.build(wanted);
            const char* p = idxStr;
            bool have = false, none = false;
            std::vector<std::vector<std::uint32_t>> lists;
            for (int i = 0; i < argc && *p; ++i) {
                const int col = std::atoi(p);
                p = std::strchr(p, ',') + 1;
                const Op op = Op(std::atoi(p));
                p = std::strchr(p, ';') + 1;
                std::vector<std::uint32_t> trial;
                if (!t->indexes.candidates(col, op, argv[i], trial, none))
                    continue;
                have = true;
                if (none)
                    break;
                lists.push_back(std::move(trial));
            }
            // The constraints all hold for a row SQLite wants, so its record is in every list:
            // the smallest list, narrowed by the others that are not much longer.
            std::vector<std::uint32_t> best;
            if (have && !none) {
                std::sort(lists.begin(), lists.end(), [](const auto& a, const auto& b) { return a.size() < b.size(); });
                best.swap(lists.front());
                std::sort(best.begin(), best.end());
                best.erase(std::unique(best.begin(), best.end()), best.end());
                for (std::size_t k = 1; k < lists.size() && !best.empty(); ++k) {
                    std::vector<std::uint32_t>& other = lists[k];
                    if (other.size() > 8 * best.size() + 1024)
                        break;
                    std::sort(other.begin(), other.end());
                    std::vector<std::uint32_t> both;
                    std::set_intersection(best.begin(), best.end(), other.begin(), other.end(), std::back_inserter(both));
                    best.swap(both);
                }
            }
            // An index pays off only when it leaves out a good part of the table.
            if (have && best.size() < std::size_t(c->end) / 2 + 1) {
                c->candidates.swap(best);
                c->useCandidates = true;
            }
        }
        settle(t, c);
    } catch (const Error& e) {
        setError(cur->pVtab, e.message());
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

int xNext(sqlite3_vtab_cursor* cur)
{
    Cursor* c = C(cur);
    ++c->pos;
    try {
        settle(T(cur->pVtab), c);
    } catch (const Error& e) {
        setError(cur->pVtab, e.message());
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

int xEof(sqlite3_vtab_cursor* cur) { return C(cur)->eof; }

int xColumn(sqlite3_vtab_cursor* cur, sqlite3_context* ctx, int col)
{
    Table* t = T(cur->pVtab);
    Cursor* c = C(cur);
    try {
        decodeField(t->schema().fields[std::size_t(col)], t->schema().codePage, c->record.data(), c->value,
                    {t->name(), long(c->recno)});
    } catch (const Error& e) {
        sqlite3_result_error(ctx, e.message().toUtf8().constData(), -1);
        return SQLITE_ERROR;
    }
    const Value& v = c->value;
    switch (v.kind) {
    case Value::Kind::Null: sqlite3_result_null(ctx); break;
    case Value::Kind::Integer: sqlite3_result_int64(ctx, v.i); break;
    case Value::Kind::Real: sqlite3_result_double(ctx, v.d); break;
    case Value::Kind::Text:
    case Value::Kind::Date: sqlite3_result_text(ctx, v.text.data(), int(v.text.size()), SQLITE_TRANSIENT); break;
    }
    return SQLITE_OK;
}

int xRowid(sqlite3_vtab_cursor* cur, sqlite3_int64* rowid)
{
    *rowid = C(cur)->recno;
    return SQLITE_OK;
}

Value fromSqlite(sqlite3_value* v)
{
    switch (sqlite3_value_type(v)) {
    case SQLITE_INTEGER: return Value::integer(sqlite3_value_int64(v));
    case SQLITE_FLOAT: return Value::real(sqlite3_value_double(v));
    case SQLITE_NULL: return Value::null();
    default:
        return Value::textValue(std::string(reinterpret_cast<const char*>(sqlite3_value_text(v)),
                                            std::size_t(sqlite3_value_bytes(v))));
    }
}

// xUpdate: argc == 1 deletes argv[0]; argv[0] NULL inserts; otherwise updates argv[0].
// The whole new record is encoded before it is handed over, so a value that does not fit
// leaves the record untouched.
int xUpdate(sqlite3_vtab* v, int argc, sqlite3_value** argv, sqlite3_int64* rowid)
{
    Table* t = T(v);
    try {
        if (!t->writing)
            throw Error(QStringLiteral("%1: write outside a transaction").arg(t->name()));
        if (!t->file.writable())
            throw Error(QStringLiteral("%1 cannot be written: the file is read-only").arg(t->name()));
        const Schema& s = t->schema();
        if (argc == 1) {
            t->file.markDeleted(std::uint32_t(sqlite3_value_int64(argv[0])));
            return SQLITE_OK;
        }
        const bool insert = sqlite3_value_type(argv[0]) == SQLITE_NULL;
        if (sqlite3_value_type(argv[1]) != SQLITE_NULL
            && (insert || sqlite3_value_int64(argv[1]) != sqlite3_value_int64(argv[0])))
            throw Error(QStringLiteral("%1: record numbers cannot be set or changed").arg(t->name()));
        std::uint32_t r;
        std::string& rec = t->scratch;
        if (insert) {
            r = t->file.recordCount();
            rec.assign(std::size_t(s.recordLength), ' ');
        } else {
            r = std::uint32_t(sqlite3_value_int64(argv[0]));
            rec.assign(t->file.record(r), std::size_t(s.recordLength));
        }
        for (std::size_t i = 0; i < s.fields.size() && int(i) + 2 < argc; ++i)
            encodeField(s.fields[i], s.codePage, fromSqlite(argv[i + 2]), rec.data(), t->name());
        t->file.change(r, rec.data());
        t->indexes.noteWrite(rec.data(), r);
        *rowid = r;
    } catch (const Error& e) {
        setError(v, e.message());
        return SQLITE_ERROR;
    }
    return SQLITE_OK;
}

int xBegin(sqlite3_vtab* v)
{
    Table* t = T(v);
    try {
        acquire(t, true);
        t->file.beginChanges(t->options->heldChangesLimit);
    } catch (const Error& e) {
        setError(v, e.message());
        return SQLITE_BUSY;
    }
    t->writing = true;
    return SQLITE_OK;
}

void endWrite(Table* t)
{
    t->writing = false;
    if (t->readers > 0)
        t->file.os().lock(LockSlot::Data, LockKind::Shared, 0); // back to shared: converts at once
    releaseIfIdle(t);
}

// Puts back every record the failed statement changed and drops what it appended.
void undo(Table* t)
{
    t->indexes.clear(); // they hold keys of the changes
    t->file.rollbackChanges();
}

int xSync(sqlite3_vtab*) { return SQLITE_OK; }

// SQLite also commits a table it has just created (CREATE VIRTUAL TABLE) without an xBegin:
// then nothing is locked and nothing was written, so nothing may be written now either.
int xCommit(sqlite3_vtab* v)
{
    Table* t = T(v);
    if (!t->writing)
        return SQLITE_OK;
    int rc = SQLITE_OK;
    try {
        t->file.commitChanges();
    } catch (const Error& e) {
        setError(v, e.message());
        rc = SQLITE_ERROR;
        try {
            undo(t);
        } catch (const Error&) {
            // The journal stays: the next lock of the table, here or elsewhere, undoes it.
        }
    }
    endWrite(t);
    return rc;
}

int xRollback(sqlite3_vtab* v)
{
    Table* t = T(v);
    if (!t->writing)
        return SQLITE_OK;
    int rc = SQLITE_OK;
    try {
        undo(t);
    } catch (const Error& e) {
        setError(v, e.message());
        rc = SQLITE_ERROR;
    }
    endWrite(t);
    return rc;
}

sqlite3_module makeModule()
{
    sqlite3_module m {};
    m.iVersion = 1;
    m.xCreate = xConnect;
    m.xConnect = xConnect;
    m.xBestIndex = xBestIndex;
    m.xDisconnect = xDisconnect;
    m.xDestroy = xDisconnect;
    m.xOpen = xOpen;
    m.xClose = xClose;
    m.xFilter = xFilter;
    m.xNext = xNext;
    m.xEof = xEof;
    m.xColumn = xColumn;
    m.xRowid = xRowid;
    m.xUpdate = xUpdate;
    m.xBegin = xBegin;
    m.xSync = xSync;
    m.xCommit = xCommit;
    m.xRollback = xRollback;
    return m;
}

const sqlite3_module kModule = makeModule();

} // namespace

void registerModule(sqlite3* db, ModuleOptions* options)
{
    sqlite3_create_module(db, "dbf", &kModule, options);
    registerRussianCollation(db);
}

} // namespace tk::dbf
