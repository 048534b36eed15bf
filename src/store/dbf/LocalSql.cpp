/*
 * Runs SQL over the dBASE tables of one directory through an in-memory SQLite connection that has
 * the dbf virtual table module registered. Each .dbf file appears as a temp table named by its
 * base name in lower case. run() prepares and caches a statement, binds the named values of a
 * Params and steps it, calling back once for the columns and once for each row; select() collects
 * the rows as QVariants in Rows, and execute() only counts changes. rescan() keeps the registered
 * tables in step with the files, and run() calls it when a statement names a table it does not
 * know yet.
 */
#include "store/dbf/LocalSql.h"
#include "store/dbf/TableScan.h"

#include "common/Error.h"
#include "common/Regional.h"
#include "store/dbf/SqlModule.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>
#include <map>
#include <sqlite3.h>

namespace tk::store {
namespace {

// Doubles every q inside s and wraps s in q, the SQL way of quoting a name (") or a string literal
// (').
QString quoted(const QString& s, QChar q)
{
    QString out = s;
    out.replace(q, QString(q) + q);
    return q + out + q;
}

} // namespace

// ---------------------------------------------------------------- Params

Params::Entry& Params::slot(const QString& name)
{
    // A leading colon is dropped, so ":id" and "id" are one entry. Setting a name again overwrites
    // its kind and value, but names that differ only in letter case stay separate entries.
    const QString key = name.startsWith(QLatin1Char(':')) ? name.mid(1) : name;
    for (Entry& e : entries_)
        if (e.name == key)
            return e;
    entries_.push_back({});
    entries_.back().name = key;
    return entries_.back();
}

Params& Params::text(const QString& name, const QString& v)
{
    Entry& e = slot(name);
    e.kind = Kind::Text;
    e.text = v;
    return *this;
}
Params& Params::real(const QString& name, double v)
{
    Entry& e = slot(name);
    e.kind = Kind::Real;
    e.real = v;
    return *this;
}
Params& Params::integer(const QString& name, qint64 v)
{
    Entry& e = slot(name);
    e.kind = Kind::Integer;
    e.integer = v;
    return *this;
}
Params& Params::date(const QString& name, const QDate& v)
{
    Entry& e = slot(name);
    // An invalid QDate is stored as NULL, and run() binds it that way.
    e.kind = v.isValid() ? Kind::Date : Kind::Null;
    e.date = v;
    return *this;
}
Params& Params::null(const QString& name)
{
    slot(name).kind = Kind::Null;
    return *this;
}

// ---------------------------------------------------------------- Rows

int Rows::column(const QString& name) const
{
    // Matches without regard to case and returns -1 when the result has no such column; the
    // name-based accessors turn that into an error.
    for (int i = 0; i < columns.size(); ++i)
        if (columns[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QVariant Rows::value(int row, const QString& name) const
{
    const int c = column(name);
    if (c < 0)
        throw Error(QStringLiteral("The result has no column %1").arg(name));
    return value(row, c);
}

QString Rows::text(int row, int col) const
{
    // NULL becomes an empty string, and dates and reals are formatted through the regional
    // settings.
    const QVariant& v = value(row, col);
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return regional::shortDate(v.toDate());
    case QMetaType::Double: return regional::number(v.toDouble());
    case QMetaType::LongLong: return QString::number(v.toLongLong());
    default: return v.toString();
    }
}

QString Rows::text(int row, const QString& name) const
{
    const int c = column(name);
    if (c < 0)
        throw Error(QStringLiteral("The result has no column %1").arg(name));
    return text(row, c);
}

// ---------------------------------------------------------------- LocalSql

// Borrows a cached statement and resets it when done, so that no cursor (and no lock)
// outlives the call.
struct LocalSql::Statement {
    sqlite3_stmt* s = nullptr;
    // Resets rather than finalizes, because the statement belongs to cache_ and the next call with
    // the same text uses it again.
    ~Statement()
    {
        if (s) {
            sqlite3_reset(s);
            sqlite3_clear_bindings(s);
        }
    }
};

// Throws when the directory is missing or SQLite cannot open. The connection is opened without
// SQLite's own mutex, so it must not be used from two threads at once.
LocalSql::LocalSql(const QString& directory)
    : dir_(QDir(directory).absolutePath()), options_(std::make_unique<dbf::ModuleOptions>())
{
    if (!QFileInfo(dir_).isDir())
        throw Error(QStringLiteral("The working directory %1 does not exist").arg(dir_));
    if (sqlite3_open_v2(":memory:", &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, nullptr) != SQLITE_OK) {
        sqlite3_close(db_); // a failed open may still have allocated the handle
        throw Error(QStringLiteral("The SQL engine could not be started"));
    }
    // The module gets the address of options_, which this object owns; the setters below change
    // that same object after registration.
    dbf::registerModule(db_, options_.get());
    rescan();
}

LocalSql::~LocalSql()
{
    // Cached statements are finalized before the connection is closed.
    for (auto& [sql, st] : cache_)
        sqlite3_finalize(st);
    sqlite3_close_v2(db_);
}

void LocalSql::setLockTimeout(int ms) { options_->lockTimeoutMs = ms; }
void LocalSql::setHeldChangesLimit(std::size_t bytes) { options_->heldChangesLimit = bytes; }
void LocalSql::setIndexThreads(unsigned threads, std::size_t recordsPerThread)
{
    options_->indexThreads = threads;
    options_->indexRecordsPerThread = recordsPerThread;
}

QString LocalSql::tablePath(const QString& name) const
{
    QString found;
    // Matches suffix and base name without regard to case. Two matching files throw rather than
    // have one picked; no match returns an empty string.
    for (const QFileInfo& fi : QDir(dir_).entryInfoList(QDir::Files)) {
        if (fi.suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0
            && fi.completeBaseName().compare(name, Qt::CaseInsensitive) == 0) {
            if (!found.isEmpty())
                throw Error(QStringLiteral("The names %1 and %2 differ only in letter case; keep one of them")
                                .arg(QFileInfo(found).fileName(), fi.fileName()));
            found = fi.absoluteFilePath();
        }
    }
    return found;
}

QString LocalSql::noTableMessage(const QString& name) const
{
    return QStringLiteral("There is no table %1 in %2").arg(name, dir_);
}

std::unique_ptr<dbf::TableScan> LocalSql::scan(const QString& table, std::vector<dbf::WantedColumn> columns)
{
    const QString path = tablePath(table);
    if (path.isEmpty())
        throw Error(noTableMessage(table.toLower()));
    return std::make_unique<dbf::TableScan>(path, std::move(columns), options_->lockTimeoutMs);
}

// Groups files by lower-case base name, drops the temp tables whose file is gone and creates one
// for each new name. broken_ is rebuilt on every call and holds the reason a name could not be
// registered.
void LocalSql::rescan()
{
    QMap<QString, QStringList> byName;
    for (const QFileInfo& fi : QDir(dir_).entryInfoList(QDir::Files, QDir::Name))
        if (fi.suffix().compare(QLatin1String("dbf"), Qt::CaseInsensitive) == 0)
            byName[fi.completeBaseName().toLower()].append(fi.absoluteFilePath());
    // Tables whose file went away are dropped from the connection.
    for (const QString& name : QStringList(registered_)) {
        if (!byName.contains(name)) {
            const QByteArray sql = ("DROP TABLE temp." + quoted(name, QLatin1Char('"'))).toUtf8();
            sqlite3_exec(db_, sql.constData(), nullptr, nullptr, nullptr);
            registered_.removeAll(name);
        }
    }
    broken_.clear();
    for (auto it = byName.begin(); it != byName.end(); ++it) {
        const QString& name = it.key();
        // A name with more than one file, such as TABLE.dbf beside table.DBF, is recorded as
        // broken and not registered.
        if (it.value().size() > 1) {
            broken_[name] = QStringLiteral("The names %1 differ only in letter case; keep one of them")
                                .arg(it.value().join(QStringLiteral(", ")));
            continue;
        }
        // A name already registered keeps its virtual table; only new names are created.
        if (registered_.contains(name))
            continue;
        // Builds CREATE VIRTUAL TABLE temp."name" USING dbf('path'), with any quotes inside the
        // name and the path doubled by quoted().
        const QByteArray sql = ("CREATE VIRTUAL TABLE temp." + quoted(name, QLatin1Char('"')) + " USING dbf("
                                + quoted(it.value().first(), QLatin1Char('\'')) + ")")
                                   .toUtf8();
        char* err = nullptr;
        if (sqlite3_exec(db_, sql.constData(), nullptr, nullptr, &err) == SQLITE_OK) {
            registered_.append(name);
        } else {
            // The module's error text becomes the name's reason, which run() reports when a
            // statement uses that table.
            broken_[name] = QString::fromUtf8(err ? err : "cannot be opened");
        }
        sqlite3_free(err);
    }
}

template <class S, class F>
void LocalSql::run(const QStringList& lines, const Params& params, S&& onStart, F&& onRow)
{
    // The lines are joined with spaces, and the joined UTF-8 text is the cache key, so the same
    // lines reuse one prepared statement.
    const QByteArray sql = lines.join(QLatin1Char(' ')).toUtf8();
    Statement st;
    // At most two passes. The first "no such table" failure rescans the directory and retries; a
    // second one reports the table's recorded reason or says that it does not exist.
    for (int attempt = 0;; ++attempt) {
        const auto hit = cache_.find(sql);
        if (hit != cache_.end()) {
            st.s = hit->second;
            break;
        }
        sqlite3_stmt* fresh = nullptr;
        if (sqlite3_prepare_v2(db_, sql.constData(), int(sql.size()), &fresh, nullptr) == SQLITE_OK) {
            // When the cache holds more than 64 statements, all of them are finalized and the
            // cache is emptied before the new one is added.
            if (cache_.size() > 64) {
                for (auto& [k, old] : cache_)
                    sqlite3_finalize(old);
                cache_.clear();
            }
            cache_[sql] = fresh;
            st.s = fresh;
            break;
        }
        const QString msg = QString::fromUtf8(sqlite3_errmsg(db_));
        static const QString kNoTable = QStringLiteral("no such table: ");
        if (msg.startsWith(kNoTable)) {
            // SQLite's message names the table as written, possibly with a main. or temp. prefix;
            // the name is lowered and stripped so that it matches the keys of broken_.
            QString name = msg.mid(kNoTable.size()).toLower();
            if (name.startsWith(QLatin1String("main.")) || name.startsWith(QLatin1String("temp.")))
                name = name.mid(5);
            if (attempt == 0) {
                rescan(); // a table file may have been added since
                continue;
            }
            if (broken_.contains(name))
                throw Error(broken_.value(name));
            throw Error(noTableMessage(name));
        }
        throw Error(msg);
    }
    const int n = sqlite3_bind_parameter_count(st.s);
    // Every parameter must have a value. Names are matched without regard to case, the last
    // matching entry wins, and a missing value throws before any step.
    for (int i = 1; i <= n; ++i) {
        const char* pname = sqlite3_bind_parameter_name(st.s, i);
        // SQLite's parameter name keeps its prefix character, so that character is skipped; a
        // nameless ? parameter gets an empty key.
        const QString key = pname ? QString::fromUtf8(pname + 1) : QString();
        const Params::Entry* e = nullptr;
        for (const auto& p : params.entries())
            if (p.name.compare(key, Qt::CaseInsensitive) == 0)
                e = &p;
        if (!e)
            throw Error(QStringLiteral("The parameter :%1 has no value").arg(key));
        switch (e->kind) {
        case Params::Kind::Null: sqlite3_bind_null(st.s, i); break;
        case Params::Kind::Text: {
            const QByteArray u = e->text.toUtf8();
            // SQLITE_TRANSIENT makes SQLite copy the text, because u is destroyed when this case
            // ends.
            sqlite3_bind_text(st.s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            break;
        }
        case Params::Kind::Real: sqlite3_bind_double(st.s, i, e->real); break;
        case Params::Kind::Integer: sqlite3_bind_int64(st.s, i, e->integer); break;
        case Params::Kind::Date: {
            // Dates are bound as ISO text, the YYYY-MM-DD form in which the tables' date columns
            // hold their values.
            const QByteArray u = e->date.toString(Qt::ISODate).toUtf8();
            sqlite3_bind_text(st.s, i, u.constData(), int(u.size()), SQLITE_TRANSIENT);
            break;
        }
        }
    }
    // onStart sees the statement after binding and before the first step, when its column names
    // and declared types are already known.
    onStart(st.s);
    while (true) {
        const int rc = sqlite3_step(st.s);
        if (rc == SQLITE_DONE)
            break;
        // Any other result code throws, and Statement's destructor then resets the statement.
        if (rc != SQLITE_ROW)
            throw Error(QString::fromUtf8(sqlite3_errmsg(db_)));
        onRow(st.s);
    }
}

Rows LocalSql::select(const QStringList& lines, const Params& params)
{
    Rows out;
    std::vector<bool> isDate;
    // A column counts as a date when its declared type is "DATE TEXT". SQLite gives a declared
    // type only for columns taken straight from a table, so a computed date arrives as plain text.
    auto start = [&](sqlite3_stmt* s) {
        for (int c = 0; c < sqlite3_column_count(s); ++c) {
            out.columns.append(QString::fromUtf8(sqlite3_column_name(s, c)));
            const char* decl = sqlite3_column_decltype(s, c);
            isDate.push_back(decl && qstrcmp(decl, "DATE TEXT") == 0);
        }
    };
    run(lines, params, start, [&](sqlite3_stmt* s) {
        const int n = sqlite3_column_count(s);
        std::vector<QVariant> row(static_cast<std::size_t>(n));
        for (int c = 0; c < n; ++c) {
            switch (sqlite3_column_type(s, c)) {
            case SQLITE_INTEGER: row[std::size_t(c)] = QVariant(qlonglong(sqlite3_column_int64(s, c))); break;
            case SQLITE_FLOAT: row[std::size_t(c)] = QVariant(sqlite3_column_double(s, c)); break;
            // NULL leaves the default QVariant, which isNull() reports as null.
            case SQLITE_NULL: break;
            default: {
                const QString t = QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(s, c)),
                                                    sqlite3_column_bytes(s, c));
                // Text from a date column becomes a QDate, which is invalid when the text is not
                // ISO.
                if (isDate[std::size_t(c)])
                    row[std::size_t(c)] = QVariant(QDate::fromString(t, Qt::ISODate));
                else
                    row[std::size_t(c)] = QVariant(t);
            }
            }
        }
        out.rows.push_back(std::move(row));
    });
    return out;
}

int LocalSql::execute(const QStringList& lines, const Params& params)
{
    run(lines, params, [](sqlite3_stmt*) {}, [](sqlite3_stmt*) {});
    // sqlite3_changes counts the rows changed by the most recent INSERT, UPDATE or DELETE on this
    // connection.
    return sqlite3_changes(db_);
}

} // namespace tk::store
