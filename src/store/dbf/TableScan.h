#pragma once
// One pass over a table file in record order, for the reports that read a whole table: only the
// columns asked for, each checked by name and kind before the first record is read, and an
// optional date range tested on the raw bytes before anything is decoded. The records are
// walked where they lie (memory-mapped where the system allows), under the table's shared lock
// as a statement that reads would hold it; the lock is kept until the scan is destroyed, so the
// records a report picked during the pass can be read again, unchanged, by their numbers.
#include "store/dbf/DbfFile.h"

#include <QString>
#include <cstdint>
#include <functional>
#include <optional>
#include <string_view>
#include <vector>

namespace tk::dbf {

// Any: a column read as whatever its type gives (a description shown as it stands).
enum class ColumnKind { Number, Date, Text, Any };

struct WantedColumn {
    const char* name; // without regard to case
    ColumnKind kind;
};

class TableScan;

// A live record during a scan (or read again by number): the wanted columns by their index in
// the list the scan was made with. Values are decoded as the local SQL gives them.
class ScanRecord {
public:
    std::uint32_t recno() const { return recno_; }
    // The field decoded; a malformed field throws tk::Error naming table, record and column.
    Value value(int k) const;
    // A number, 0 when blank.
    double number(int k) const;
    // A number, none when blank (a field of asterisks, another writer's blank, is decoded as such).
    std::optional<double> numberOrNull(int k) const;
    // A date as YYYYMMDD, 0 when blank.
    std::int32_t date(int k) const;
    // The field's bytes without the blanks that pad it: two fields of one column hold the same
    // text exactly when their keys are equal, so keys group and match without decoding.
    std::string_view key(int k) const;
    // The whole record, for a report that keeps it to read after the pass (TableScan::over).
    std::string_view bytes() const;

private:
    friend class TableScan;
    ScanRecord(const TableScan& scan, const char* raw, std::uint32_t recno) : scan_(scan), raw_(raw), recno_(recno) {}
    const TableScan& scan_;
    const char* raw_;
    std::uint32_t recno_;
};

class TableScan {
public:
    // Opens the table file for reading, takes its shared lock and checks the columns: a
    // missing column, or one of another kind, throws tk::Error naming the table and the column.
    TableScan(const QString& path, std::vector<WantedColumn> columns, int lockWaitMs = kDefaultLockWaitMs);
    ~TableScan();
    TableScan(const TableScan&) = delete;
    TableScan& operator=(const TableScan&) = delete;

    const QString& name() const { return file_.name(); }
    std::uint32_t recordCount() const { return file_.recordCount(); }

    // Only records whose date column k lies in [from, to] (YYYYMMDD, both inclusive) reach the
    // callback; a blank date never does.
    void keepDates(int k, std::int32_t from, std::int32_t to);

    // Every live record that passes, in file order. progress(done, total) is called now and then.
    void run(const std::function<void(const ScanRecord&)>& onRecord,
             const std::function<void(std::uint32_t done, std::uint32_t total)>& progress = {});

    // Ends the run after the record in hand: the rest of the table is not read (a look-up that
    // has found everything it wanted).
    void stop() { stopped_ = true; }

    // A record the scan met, read again.
    ScanRecord at(std::uint32_t recno);
    // A record the scan met, from a copy of its bytes kept during the pass.
    ScanRecord over(const char* bytes, std::uint32_t recno) const { return ScanRecord(*this, bytes, recno); }

private:
    friend class ScanRecord;
    const Field& field(int k) const { return *fields_[std::size_t(k)]; }

    DbfFile file_;
    std::vector<const Field*> fields_;
    int dateColumn_ = -1;
    std::int32_t from_ = 0, to_ = 0;
    bool stopped_ = false;
};

} // namespace tk::dbf
