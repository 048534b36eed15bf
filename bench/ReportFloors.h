/*
 * Each report function opens its tables one at a time through Table, which maps a dBASE file and
 * reads its header. It then walks the records, skips those flagged as deleted and gathers
 * per-meter readings in a hash map, before sorting them and appending tab-separated figures to
 * out. The returned count is the number of lines appended. Dates are compared as the integers
 * their eight digits spell, so a larger value is a later date. A file that cannot be opened or
 * mapped, or a named field that is absent, ends the process with a message on stderr.
 */
#pragma once
// The floors of the report benchmark: the least work each report's figures take, written here
// without the project's code. One pass over each table file read into memory, fixed-width
// fields parsed by hand, a hash map per meter, sorted output written into a text buffer. A
// report within a small multiple of its floor runs at the speed of the disk, not of its code.
#include <algorithm>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace tk::bench::floors {

// A .dbf file in memory with its field offsets by name.
struct Table {
    // The mapped file; count, headerLength and recordLength are read from its header.
    const char* bytes = nullptr;
    std::size_t size = 0;
    std::uint32_t count = 0, headerLength = 0, recordLength = 0;
    struct F {
        std::string name;
        char type;
        // offset is the field's position within a record and width its length in bytes.
        int offset, width;
    };
    std::vector<F> fields;

    // Mapped whole and read in at once, the quickest way to a file's bytes here.
    explicit Table(const std::string& path)
    {
        const int fd = ::open(path.c_str(), O_RDONLY);
        struct stat st {};
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            std::fprintf(stderr, "cannot open %s\n", path.c_str());
            std::exit(1);
        }
        size = std::size_t(st.st_size);
        // MAP_POPULATE reads all pages in at once. The descriptor can be closed right after,
        // because the mapping keeps the file.
        void* p = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE | MAP_POPULATE, fd, 0);
        ::close(fd);
        if (p == MAP_FAILED) {
            std::fprintf(stderr, "cannot map %s\n", path.c_str());
            std::exit(1);
        }
        bytes = static_cast<const char*>(p);
        // Reads n bytes at position at as a little-endian number, from the last byte down: bytes
        // 0x10 0x27 give 0x2710, which is 10000.
        auto u = [&](int at, int n) {
            std::uint32_t v = 0;
            for (int i = n - 1; i >= 0; --i)
                v = v << 8 | std::uint8_t(bytes[std::size_t(at + i)]);
            return v;
        };
        // In the dBASE header, bytes 4-7 hold the record count, bytes 8-9 the header length and
        // bytes 10-11 the record length.
        count = u(4, 4);
        headerLength = u(8, 2);
        recordLength = u(10, 2);
        // Offsets start at 1 because the first byte of each record is the deletion flag, '*' for a
        // deleted record.
        int offset = 1;
        // Field descriptors are 32 bytes each, starting at byte 32 and ending at a 0x0D byte.
        // Within a descriptor the name takes up to 11 bytes, the type sits at byte 11 and the
        // width at byte 16.
        for (std::size_t at = 32; bytes[at] != 0x0D; at += 32) {
            const char* d = bytes + at;
            fields.push_back({std::string(d, strnlen(d, 11)), d[11], offset, std::uint8_t(d[16])});
            offset += std::uint8_t(d[16]);
        }
    }
    ~Table() { ::munmap(const_cast<char*>(bytes), size); }
    // Copying is deleted because each Table owns its mapping and unmaps it once, on destruction.
    Table(const Table&) = delete;
    Table& operator=(const Table&) = delete;
    // Searches by exact name in header order; a missing field ends the process instead of
    // returning.
    const F& field(const char* name) const
    {
        for (const F& f : fields)
            if (f.name == name)
                return f;
        std::fprintf(stderr, "no field %s\n", name);
        std::exit(1);
    }
    // Records follow the header at a fixed length, so record i starts at headerLength + i *
    // recordLength.
    const char* record(std::uint32_t i) const { return bytes + headerLength + std::size_t(i) * recordLength; }
};

// Skips spaces and any other non-digit, and a minus anywhere negates the result: " -12" gives -12,
// and an all-blank field gives 0.
inline std::int64_t integer(const char* p, int w)
{
    std::int64_t v = 0;
    bool neg = false;
    for (int i = 0; i < w; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9')
            v = v * 10 + (c - '0');
        else if (c == '-')
            neg = true;
    }
    return neg ? -v : v;
}

// Whole and fractional digits are gathered separately and joined once: "-3.25" gives whole 3, frac
// 25 and scale 100, so the result is -3.25.
inline double number(const char* p, int w)
{
    std::int64_t whole = 0, frac = 0, scale = 1;
    bool neg = false, point = false;
    for (int i = 0; i < w; ++i) {
        const char c = p[i];
        if (c >= '0' && c <= '9') {
            if (point) {
                frac = frac * 10 + (c - '0');
                scale *= 10;
            } else {
                whole = whole * 10 + (c - '0');
            }
        } else if (c == '.') {
            point = true;
        } else if (c == '-') {
            neg = true;
        }
    }
    const double v = double(whole) + double(frac) / double(scale);
    return neg ? -v : v;
}

// A date field starting with a space is blank and reads as 0. Otherwise the eight digits are read
// as one integer, year*10000 + month*100 + day.
inline std::int32_t date(const char* p) { return p[0] == ' ' ? 0 : std::int32_t(integer(p, 8)); }

inline void put(std::string& out, double v)
{
    char buf[32];
    // %.15g prints up to 15 significant digits, and each value carries its own trailing tab.
    out.append(buf, std::size_t(std::snprintf(buf, sizeof buf, "%.15g\t", v)));
}

struct Reading {
    // A date of 0 marks a slot that has not been filled yet.
    std::int32_t date = 0;
    double values[3] = {0, 0, 0};
};

// Registers of a reading table: the three billing-day registers, or MEAS_1 alone for ТЕЛВ-1.
struct Registers {
    const Table::F* f[3] = {nullptr, nullptr, nullptr};
    explicit Registers(const Table& t)
    {
        // A table of exactly eight fields is taken as the single-register layout; any other layout
        // must have all three MEAS_n_1 fields.
        if (t.fields.size() == 8) {
            f[0] = &t.field("MEAS_1");
        } else {
            f[0] = &t.field("MEAS_1_1");
            f[1] = &t.field("MEAS_2_1");
            f[2] = &t.field("MEAS_3_1");
        }
    }
    void read(const char* rec, Reading& r) const
    {
        // Registers absent from the layout read as 0, so single-register tables still print three
        // differences.
        for (int k = 0; k < 3; ++k)
            r.values[k] = f[k] ? number(rec + f[k]->offset, f[k]->width) : 0;
    }
};

// Consumption: per meter the first reading on or after each date, the differences, sorted by number.
inline std::size_t consumption(const std::vector<std::string>& tables, std::int32_t from, std::int32_t to, std::string& out)
{
    std::size_t rows = 0;
    for (const std::string& path : tables) {
        const Table t(path);
        const auto& num = t.field("NUMBER");
        const auto& dat = t.field("DATE_MEAS");
        const Registers regs(t);
        struct Meter {
            Reading start, end;
        };
        // Keyed by the meter number read as an integer, so numbers that differ only in padding or
        // leading zeros share one entry.
        std::unordered_map<std::int64_t, Meter> meters;
        for (std::uint32_t i = 0; i < t.count; ++i) {
            const char* rec = t.record(i);
            if (rec[0] == '*')
                continue;
            const std::int32_t d = date(rec + dat.offset);
            if (d < from)
                continue;
            Meter& m = meters[integer(rec + num.offset, num.width)];
            // start keeps the earliest reading on or after from. end keeps the earliest reading on
            // or after to, and stays at 0 when no reading reaches to.
            if (m.start.date == 0 || d < m.start.date) {
                m.start.date = d;
                regs.read(rec, m.start);
            }
            if (d >= to && (m.end.date == 0 || d < m.end.date)) {
                m.end.date = d;
                regs.read(rec, m.end);
            }
        }
        std::vector<std::pair<std::int64_t, const Meter*>> sorted;
        for (const auto& [n, m] : meters)
            sorted.emplace_back(n, &m);
        // Pairs sort by meter number first; the numbers are unique map keys, so the pointer never
        // decides the order.
        std::sort(sorted.begin(), sorted.end());
        for (const auto& [n, m] : sorted) {
            put(out, double(n));
            for (int k = 0; k < 3; ++k)
                put(out, m->end.values[k] - m->start.values[k]);
            out += '\n';
            ++rows;
        }
    }
    return rows;
}

// The yearly report: per meter the first reading of each month of the year (and the first of a
// later year), the differences between months, sorted by number.
inline std::size_t yearly(const std::vector<std::string>& tables, int year, std::string& out)
{
    std::size_t rows = 0;
    for (const std::string& path : tables) {
        const Table t(path);
        const auto& num = t.field("NUMBER");
        const auto& dat = t.field("DATE_MEAS");
        const Registers regs(t);
        std::unordered_map<std::int64_t, std::vector<Reading>> meters;
        for (std::uint32_t i = 0; i < t.count; ++i) {
            const char* rec = t.record(i);
            if (rec[0] == '*')
                continue;
            const std::int32_t d = date(rec + dat.offset);
            // year*10000 + 101 is the first of January of the year, so readings before the year
            // are skipped.
            if (d < year * 10000 + 101)
                continue;
            std::vector<Reading>& slots = meters[integer(rec + num.offset, num.width)];
            // Fourteen slots: 1 to 12 for the months of the year, 13 for any later year, and 0
            // unused. A reading in March goes to slot 3.
            slots.resize(14);
            const int slot = d / 10000 == year ? d / 100 % 100 : 13;
            // Each slot keeps its earliest reading, as consumption does for its two dates.
            if (slots[std::size_t(slot)].date == 0 || d < slots[std::size_t(slot)].date) {
                slots[std::size_t(slot)].date = d;
                regs.read(rec, slots[std::size_t(slot)]);
            }
        }
        std::vector<std::int64_t> numbers;
        for (const auto& m : meters)
            numbers.push_back(m.first);
        std::sort(numbers.begin(), numbers.end());
        for (std::int64_t n : numbers) {
            // operator[] only finds here, since every number in numbers came from this map.
            const std::vector<Reading>& s = meters[n];
            put(out, double(n));
            // Month m's figure is slot m+1 minus slot m, so December's figure uses the first
            // reading of a later year. An empty slot counts as all zeros.
            for (int m = 1; m <= 12; ++m)
                for (int k = 0; k < 3; ++k)
                    put(out, s[std::size_t(m + 1)].values[k] - s[std::size_t(m)].values[k]);
            out += '\n';
            ++rows;
        }
    }
    return rows;
}

// The readings of a period: the records dated within it, sorted by street, house and date, their
// fields copied out.
inline std::size_t readings(const std::vector<std::string>& tables, std::int32_t from, std::int32_t to, std::string& out)
{
    std::size_t rows = 0;
    for (const std::string& path : tables) {
        const Table t(path);
        const auto& dat = t.field("DATE_MEAS");
        const auto& street = t.field("STREET");
        const auto& house = t.field("HOUSE");
        std::vector<std::uint32_t> hits;
        for (std::uint32_t i = 0; i < t.count; ++i) {
            const char* rec = t.record(i);
            const std::int32_t d = date(rec + dat.offset);
            // Both ends of the period are inclusive here, unlike the "on or after" dates of the
            // other reports.
            if (rec[0] != '*' && d >= from && d <= to)
                hits.push_back(i);
        }
        // stable_sort keeps file order among records equal in street, house and date. Fields are
        // compared as raw bytes, so the order follows byte values.
        std::stable_sort(hits.begin(), hits.end(), [&](std::uint32_t a, std::uint32_t b) {
            const char* ra = t.record(a);
            const char* rb = t.record(b);
            if (const int c = std::memcmp(ra + street.offset, rb + street.offset, std::size_t(street.width)))
                return c < 0;
            if (const int c = std::memcmp(ra + house.offset, rb + house.offset, std::size_t(house.width)))
                return c < 0;
            // The eight date characters are compared directly; for digit-only dates this matches
            // numeric order.
            return std::memcmp(ra + dat.offset, rb + dat.offset, 8) < 0;
        });
        for (std::uint32_t i : hits) {
            const char* rec = t.record(i);
            // Every field of the record is copied, trimmed of spaces and followed by a tab. The
            // deletion flag is not a field, so it is never copied.
            for (const auto& f : t.fields) {
                std::string_view v(rec + f.offset, std::size_t(f.width));
                while (!v.empty() && v.front() == ' ')
                    v.remove_prefix(1);
                while (!v.empty() && v.back() == ' ')
                    v.remove_suffix(1);
                out.append(v);
                out += '\t';
            }
            out += '\n';
            ++rows;
        }
    }
    return rows;
}

// The balance: the value (sum of the billing-day registers) of the main and sub-meters of every
// group at the first reading on or after each date; the groups' sums.
inline std::size_t balance(const std::string& balancePath, const std::vector<std::string>& tables, std::int32_t from,
                           std::int32_t to, std::string& out)
{
    const Table b(balancePath);
    const auto& nm = b.field("NUMBER_M");
    const auto& tm = b.field("TYPE_M");
    const auto& ns = b.field("NUMBER_S");
    const auto& ts = b.field("TYPE_S");
    struct Values {
        Reading atFrom, atTo;
    };
    // One map per reading table. A balance row's type is the index of the table holding that
    // meter's readings, so every type must be below tables.size().
    std::vector<std::unordered_map<std::int64_t, Values>> wanted(tables.size());
    struct Row {
        std::int64_t main, sub;
        int mainType, subType;
    };
    std::vector<Row> rows;
    for (std::uint32_t i = 0; i < b.count; ++i) {
        const char* rec = b.record(i);
        if (rec[0] == '*')
            continue;
        const Row r{integer(rec + nm.offset, nm.width), integer(rec + ns.offset, ns.width), int(integer(rec + tm.offset, tm.width)),
                    int(integer(rec + ts.offset, ts.width))};
        rows.push_back(r);
        // operator[] creates an empty entry, which marks that meter as wanted in that table.
        wanted[std::size_t(r.mainType)][r.main];
        wanted[std::size_t(r.subType)][r.sub];
    }
    for (std::size_t ti = 0; ti < tables.size(); ++ti) {
        // Tables with no wanted meter are never opened.
        if (wanted[ti].empty())
            continue;
        const Table t(tables[ti]);
        const auto& num = t.field("NUMBER");
        const auto& dat = t.field("DATE_MEAS");
        const Registers regs(t);
        for (std::uint32_t i = 0; i < t.count; ++i) {
            const char* rec = t.record(i);
            const std::int32_t d = date(rec + dat.offset);
            // Records before the earlier of from and to are skipped. The two dates are then
            // handled separately, each taking the earliest reading on or after it.
            if (rec[0] == '*' || d < std::min(from, to))
                continue;
            const auto found = wanted[ti].find(integer(rec + num.offset, num.width));
            if (found == wanted[ti].end())
                continue;
            if (d >= from && (found->second.atFrom.date == 0 || d < found->second.atFrom.date)) {
                found->second.atFrom.date = d;
                regs.read(rec, found->second.atFrom);
            }
            if (d >= to && (found->second.atTo.date == 0 || d < found->second.atTo.date)) {
                found->second.atTo.date = d;
                regs.read(rec, found->second.atTo);
            }
        }
    }
    // A meter's value is the sum of its three registers; a meter with no reading on or after a
    // date contributes 0.
    auto value = [&](int type, std::int64_t n, bool atFrom) {
        const Values& v = wanted[std::size_t(type)][n];
        const Reading& r = atFrom ? v.atFrom : v.atTo;
        return r.values[0] + r.values[1] + r.values[2];
    };
    // The key is the main meter together with its type, so the same number under two types stays
    // two groups. std::map emits the groups in key order.
    std::map<std::pair<std::int64_t, int>, double> sums;
    for (const Row& r : rows)
        sums[{r.main, r.mainType}] += value(r.subType, r.sub, false) - value(r.subType, r.sub, true);
    for (const auto& [main, sum] : sums) {
        put(out, double(main.first));
        // Each line gives the main meter's number, its own consumption and the sum of its
        // sub-meters' consumption.
        put(out, value(main.second, main.first, false) - value(main.second, main.first, true));
        put(out, sum);
        out += '\n';
    }
    return sums.size();
}

} // namespace tk::bench::floors
