/*
 * Stores a family's grid rows in its local table, erases old readings and widens account columns.
 * write reads each record row through RowReader and looks up the stored row by meter number and
 * date. It inserts when there is none, replaces when the grid's time of day is later, and
 * otherwise keeps the stored row. A row that fails is counted and reported, and the loop goes on.
 * The LocalSql connection is made by sql() on first use and kept for the store's life.
 * findTableFile is the lookup every method uses to find a table in any letter case.
 */
#include "store/reading/ReadingStore.h"

#include "common/Error.h"
#include "store/dbf/LocalSql.h"
#include "common/Prompter.h"
#include "store/reading/ReadingTables.h"
#include "common/Regional.h"
#include "store/dbf/Restructure.h"
#include "common/TextGrid.h"

#include <QDir>
#include <QFileInfo>

namespace tk::store {
namespace {

// Grid columns named in the messages about a record.
enum Col { Number = 3, Date = 4, Time = 5 };

// Bound by position to MeterReading::registers, so the i-th name receives registers[i]; reordering
// moves values between columns.
const char* const kRegisters[] = {"meas_1", "meas_2", "meas_3", "meas_1_1", "meas_2_1", "meas_3_1"};

// A record row of the grid: the values come from its reading, the messages quote its cells.
class RowReader {
public:
    // The reading is fetched once here. The reader holds a reference to the grid, so the grid must
    // outlive it.
    RowReader(const TextGrid& g, int row) : g_(g), row_(row), reading_(&g.requireMeterReading(row)) {}

    const MeterReading& reading() const { return *reading_; }
    QString cell(int c) const { return g_.cell(row_, c); }

    // Quotes the row number, the column's header from row 0 and the cell text, e.g. row 5, header
    // "Дата", cell "31.02" gives "строка 5, «Дата»: «31.02» — не дата (формат …)".
    Error problem(int c, const QString& what) const
    {
        return Error(QStringLiteral("строка %1, «%2»: «%3» — %4").arg(row_).arg(g_.cell(0, c), cell(c), what));
    }
    QDate date() const
    {
        if (!reading_->date.isValid())
            throw problem(Date, QStringLiteral("не дата (формат %1)").arg(regional::shortDateFormat()));
        return reading_->date;
    }
    QTime time() const
    {
        const QTime t = reading_->time.time();
        if (!t.isValid())
            throw problem(Time, QStringLiteral("не время суток"));
        return t;
    }

private:
    const TextGrid& g_;
    int row_;
    const MeterReading* reading_;
};

// All parameters of the insert and the update statement from one record row. Every number is
// bound as floating point, as the statements have always taken them.
Params rowParams(const ReadingTable& t, const RowReader& r)
{
    const MeterReading& m = r.reading();
    Params p;
    // A record without an account is stored blank.
    if (m.account > 0)
        p.real(QStringLiteral("pers"), double(m.account));
    else
        p.null(QStringLiteral("pers"));
    p.text(QStringLiteral("street"), m.street);
    p.text(QStringLiteral("house"), m.house);
    p.real(QStringLiteral("number"), m.number);
    p.date(QStringLiteral("date_meas"), r.date());
    p.text(QStringLiteral("time_meas"), clockText(m.time));
    // ТЕЛВ-1 readings carry no status.
    if (m.status)
        p.real(QStringLiteral("status"), *m.status);
    else
        p.null(QStringLiteral("status"));
    // A single-register table gets meas_1 from the shown reading and nothing more. The six
    // registers, check sum, work time, corrections and delta are bound only for multi-register
    // tables.
    if (t.singleRegister) {
        p.real(QStringLiteral("meas_1"), m.reading()); // three decimals, as shown
        return p;
    }
    for (size_t i = 0; i < std::size(kRegisters); ++i)
        p.real(QString::fromLatin1(kRegisters[i]), double(m.registers[i]));
    p.real(QStringLiteral("check_sum"), m.checkSum);
    p.real(QStringLiteral("work_time"), m.workMinutes);
    p.real(QStringLiteral("correct"), m.corrections);
    p.real(QStringLiteral("delta"), m.difference);
    return p;
}

// Error for a family that has no reading table.
const ReadingTable& tableOf(Family f)
{
    const ReadingTable* t = readingTable(f);
    if (!t)
        throw Error(QStringLiteral("%1 не хранится в таблицах").arg(familyName(f)));
    return *t;
}

Error missingTable(const ReadingTable& t, const QString& dir)
{
    return Error(QStringLiteral("нет файла %1 в папке %2").arg(t.fileName, QDir::toNativeSeparators(dir)));
}

} // namespace

// Scans every file because the match ignores letter case. It returns the absolute path, or empty
// when there is no match. It raises an Error when two files differ only in case (e.g. "Telv1.dbf"
// and "TELV1.DBF"), since either could be the table.
QString findTableFile(const QString& directory, const QString& fileName)
{
    QString found;
    for (const QFileInfo& fi : QDir(directory).entryInfoList(QDir::Files)) {
        if (fi.fileName().compare(fileName, Qt::CaseInsensitive) != 0)
            continue;
        if (!found.isEmpty())
            throw Error(QStringLiteral("в папке %1 есть и %2, и %3; оставьте один из них")
                            .arg(QDir::toNativeSeparators(directory), QFileInfo(found).fileName(), fi.fileName()));
        found = fi.absoluteFilePath();
    }
    return found;
}

// Made absolute at construction, so later changes of the working directory do not move the store.
ReadingStore::ReadingStore(QString directory) : dir_(QDir(directory).absolutePath()) {}
ReadingStore::~ReadingStore() = default;

LocalSql& ReadingStore::sql()
{
    if (!sql_)
        sql_ = std::make_unique<LocalSql>(dir_);
    return *sql_;
}

WriteSummary ReadingStore::write(Family family, const TextGrid& grid, Prompter& prompter,
                                 const std::function<void(int)>& beforeRow)
{
    const ReadingTable& t = tableOf(family);
    WriteSummary summary;
    // Looked for once per write: the question is the same for every row.
    QString missing;
    try {
        if (findTableFile(dir_, t.fileName).isEmpty())
            missing = missingTable(t, dir_).message();
    } catch (const Error& e) {
        missing = e.message();
    }
    const QString timeCol = QStringLiteral("time_meas");
    // Row 0 is the header and the last row is skipped: with rowCount 5, rows 1 to 3 are written.
    for (int row = 1; row <= grid.rowCount() - 2; ++row) {
        if (beforeRow)
            beforeRow(row);
        try {
            if (!missing.isEmpty())
                throw Error(missing);
            const RowReader r(grid, row);
            Params key;
            key.real(QStringLiteral("number"), r.reading().number);
            key.date(QStringLiteral("date_meas"), r.date());
            LocalSql& db = sql();
            const Rows stored = db.select(t.select, key);
            if (stored.isEmpty()) {
                db.execute(t.insert, rowParams(t, r));
                ++summary.inserted;
                continue;
            }
            // Only the first stored row's time is compared.
            const QString storedText = stored.text(0, timeCol);
            const auto storedTime = regional::parseTime(storedText);
            if (!storedTime)
                throw Error(QStringLiteral("в %1 у счетчика %2 за %3 записано время «%4» — не время суток")
                                .arg(t.fileName, r.cell(Number), r.cell(Date), storedText));
            // The grid replaces the stored row only when it is strictly later. With equal times
            // the row is kept, so writing the same grid twice counts every row as kept the second
            // time.
            if (r.time() > *storedTime) {
                db.execute(t.update, rowParams(t, r));
                ++summary.replaced;
            } else {
                ++summary.kept;
            }
        } catch (const Error& e) {
            ++summary.failed;
            prompter.message(QStringLiteral("Запись данных"), QStringLiteral("Данные не записаны. Ошибка: ") + e.message(),
                             Prompter::Icon::Error, Prompter::Buttons::Ok);
        }
    }
    return summary;
}

// Throws before deleting anything when the table file is missing. The count comes from the delete
// of every row dated up to upTo; packing afterwards is best effort.
int ReadingStore::erase(Family family, const QDate& upTo)
{
    const ReadingTable& t = tableOf(family);
    const QString path = findTableFile(dir_, t.fileName);
    if (path.isEmpty())
        throw missingTable(t, dir_);
    Params p;
    p.date(QStringLiteral("date_meas"), upTo);
    const int deleted = sql().execute(t.erase, p);
    try {
        dbf::packTable(path);
    } catch (const Error&) {
        // Another program has the file open: the rows are deleted all the same, the space
        // comes back with the next erase.
    }
    return deleted;
}

// Route first, then the reading tables. widenAccountColumns follows this order and stops at the
// first failure, so the files after it stay untouched.
const QStringList& accountUpgradeOrder()
{
    static const QStringList order{QStringLiteral("Route.dbf"), QStringLiteral("Telv1.dbf"), QStringLiteral("Telv2.dbf"),
                                   QStringLiteral("Vakl4.dbf"), QStringLiteral("VaklDr.dbf"), QStringLiteral("VaklPdr.dbf")};
    return order;
}

UpgradeResult widenAccountColumns(const QString& directory)
{
    UpgradeResult result;
    for (const QString& name : accountUpgradeOrder()) {
        try {
            const QString path = findTableFile(directory, name);
            if (path.isEmpty())
                throw Error(QStringLiteral("нет файла %1").arg(name));
            // Only files the widening reports as changed are listed; files already widened are
            // passed over without being named.
            if (dbf::widenAccountColumn(path))
                result.widened << QFileInfo(path).fileName();
        } catch (const Error& e) {
            // stoppedAt and reason name the file that failed and why; widened still lists the
            // files changed before it.
            result.stoppedAt = name;
            result.reason = e.message();
            break;
        }
    }
    return result;
}

} // namespace tk::store
