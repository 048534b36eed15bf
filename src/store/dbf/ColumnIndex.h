#pragma once
// The in-memory indexes of one table file's columns, which serve the equality and range
// constraints of the "dbf" module (SqlModule.cpp).
//
// A column's index is a sorted (key, record) list, built on first use; the columns a look-up
// needs are built together in one pass over the file, which a large table shares out between
// threads. Numbers are keyed by their value, dates by the number YYYYMMDD, text by a hash of
// it (equality only). Our own writes add entries to a small unsorted tail; entries made stale
// by an update stay behind, which is harmless because SQLite checks every constraint again on
// the rows the module returns (it never sets `omit`).
#include <sqlite3.h>

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

namespace tk::dbf {

class DbfFile;
struct ModuleOptions;

// The comparison of a constraint; xBestIndex hands its number on to xFilter in the plan.
enum class Op { EQ, GT, GE, LT, LE };

struct NumIndex {
    std::vector<std::pair<double, std::uint32_t>> sorted, tail;
    // Whole keys lying closer together than there are entries (account and meter numbers,
    // dates) are kept by key instead of in `sorted`: the records of key lo + k are
    // records[start[k] .. start[k + 1]), in record order. Four bytes an entry instead of
    // sixteen, and built by one placing pass over them.
    double lo = 0;
    std::vector<std::uint32_t> start, records;
    bool dense() const { return !start.empty(); }
};
struct TextIndex {
    std::vector<std::pair<std::uint64_t, std::uint32_t>> sorted, tail;
};

// The indexes of one open table file.
class ColumnIndexes {
public:
    // The file and the options must outlive the indexes.
    ColumnIndexes(DbfFile& file, const ModuleOptions& options) : file_(file), options_(options) {}

    // Drops every index: the file changed under them, or they hold keys of undone changes.
    void clear();
    // Builds the missing indexes of these columns together, in one pass over the file. The
    // first look-up into a large table waits for this, so a large table's records are scanned
    // in shares by several threads, and the indexes are then sorted side by side.
    void build(const std::vector<int>& cols);
    // Whether a look-up of this value in the column would use the column's index.
    bool serves(int col, sqlite3_value* v) const;
    // The candidate records of one constraint (the index is built if need be); false when the
    // value cannot be served from an index (then the constraint does not narrow the scan).
    // `none`: a comparison that is never true, so no record can match.
    bool candidates(int col, Op op, sqlite3_value* v, std::vector<std::uint32_t>& out, bool& none);
    // Takes in the keys of a record this connection has written (changed or appended).
    void noteWrite(const char* raw, std::uint32_t recno);

private:
    DbfFile& file_;
    const ModuleOptions& options_;
    std::map<int, NumIndex> num_;
    std::map<int, TextIndex> text_;
};

} // namespace tk::dbf
