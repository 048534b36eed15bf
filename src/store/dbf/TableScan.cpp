#include "store/dbf/TableScan.h"

#include "common/Error.h"

#include <QDate>

#include <cstring>

namespace tk::dbf {
namespace {

const char* kindName(ColumnKind k)
{
    switch (k) {
    case ColumnKind::Number: return "числовой (N)";
    case ColumnKind::Date: return "дата (D)";
    case ColumnKind::Text: return "текст (C)";
    case ColumnKind::Any: return "любой";
    }
    return "";
}

bool fits(const Field& f, ColumnKind k)
{
    switch (k) {
    case ColumnKind::Number: return f.isNumeric();
    case ColumnKind::Date: return f.type == 'D';
    case ColumnKind::Text: return f.type == 'C';
    case ColumnKind::Any: return true;
    }
    return false;
}

// Whether the eight bytes at p are all digits, and their value if so, checked and added up as
// one 64-bit word: every record of a scan comes through here for its date, and most numbers for
// their digits.
inline bool eightDigits(const char* p, std::uint32_t& value)
{
    std::uint64_t x;
    std::memcpy(&x, p, sizeof x);
    constexpr std::uint64_t kHigh = 0xF0F0F0F0F0F0F0F0ull, kZeros = 0x3030303030303030ull;
    // A byte is a digit when it is 0x30..0x39: its high half is 3, and still 3 with 6 added (a
    // carry out of a byte happens only for bytes whose high half is F, refused by the first test).
    if ((x & kHigh) != kZeros || ((x + 0x0606060606060606ull) & kHigh) != kZeros)
        return false;
    // The first byte is the most significant digit: pairs, then fours, then all eight.
    x -= kZeros;
    x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFull;
    x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFull;
    x = (x * 10000 + (x >> 32)) & 0xFFFFFFFFull;
    value = std::uint32_t(x);
    return true;
}

// YYYYMMDD of a D field's bytes; 0 for blanks, -1 for anything that is not eight digits (the
// record is then decoded, and refused with its place, if it is read at all).
inline std::int32_t rawDate(const char* p)
{
    std::uint32_t v;
    if (eightDigits(p, v))
        return std::int32_t(v);
    for (int j = 0; j < 8; ++j)
        if (p[j] != ' ' && p[j] != '0')
            return -1;
    return 0;
}

// The first byte at or after a that is not a blank, before b.
inline int skipBlanks(const char* p, int a, int b)
{
    constexpr std::uint64_t kBlanks = 0x2020202020202020ull;
    for (std::uint64_t w; b - a >= 8 && (std::memcpy(&w, p + a, 8), w == kBlanks);)
        a += 8;
    while (a < b && p[a] == ' ')
        ++a;
    return a;
}

// Digits at p[i..b) added to v, as far as they go; returns where they stop.
inline int addDigits(const char* p, int i, int b, std::int64_t& v)
{
    for (std::uint32_t eight; b - i >= 8 && eightDigits(p + i, eight); i += 8)
        v = v * 100000000 + eight;
    for (; i < b && p[i] >= '0' && p[i] <= '9'; ++i)
        v = v * 10 + (p[i] - '0');
    return i;
}

inline bool calendarDate(std::int32_t d)
{
    const int day = d % 100, month = d / 100 % 100;
    if (day < 1 || month < 1 || month > 12)
        return false;
    return day <= 28 || QDate::isValid(d / 10000, month, day); // the month's length only where it matters
}

} // namespace

Value ScanRecord::value(int k) const
{
    Value v;
    decodeField(scan_.field(k), scan_.file_.schema().codePage, raw_, v, {scan_.name(), long(recno_)});
    return v;
}

double ScanRecord::number(int k) const
{
    // Whole numbers, what most fields hold, read straight from the bytes; anything else (a
    // fraction, a malformed field that must be refused with its place) as the decoder reads it.
    const Field& f = scan_.field(k);
    const char* p = raw_ + f.offset;
    int b = f.width;
    const int a = skipBlanks(p, 0, b);
    while (b > a && p[b - 1] == ' ')
        --b;
    if (a == b)
        return 0;
    const bool negative = p[a] == '-';
    const int first = a + int(negative);
    if (first < b && b - first <= 16) {
        std::int64_t v = 0;
        int i = addDigits(p, first, b, v);
        if (i == b && b - first <= 15)
            return double(negative ? -v : v); // -0 reads as 0, as the decoder has it
        // A fraction of at most 15 digits in all: the digits as a whole number (exact in a
        // double) divided by an exact power of ten is the nearest double to the text, the one
        // the decoder reads.
        if (i > first && i < b && p[i] == '.') {
            const int point = i;
            i = addDigits(p, i + 1, b, v);
            if (i == b && b - first <= 16) {
                static constexpr double kPowers[] = {1e0, 1e1, 1e2, 1e3, 1e4, 1e5, 1e6, 1e7,
                                                     1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};
                const double d = double(v) / kPowers[b - point - 1];
                return negative ? -d : d;
            }
        }
    }
    const Value v = value(k);
    return v.kind == Value::Kind::Integer ? double(v.i) : v.kind == Value::Kind::Real ? v.d : 0.0;
}

std::optional<double> ScanRecord::numberOrNull(int k) const
{
    const Field& f = scan_.field(k);
    const char* p = raw_ + f.offset;
    const int a = skipBlanks(p, 0, f.width);
    if (a == f.width || (p[a] == '*' && value(k).kind == Value::Kind::Null))
        return std::nullopt;
    return number(k);
}

std::int32_t ScanRecord::date(int k) const
{
    const std::int32_t d = rawDate(raw_ + scan_.field(k).offset);
    if (d == 0 || (d > 0 && calendarDate(d)))
        return d;
    value(k); // throws with the place
    return 0;
}

std::string_view ScanRecord::key(int k) const
{
    const Field& f = scan_.field(k);
    const char* p = raw_ + f.offset;
    int a = 0, n = f.width;
    while (n > 0 && (p[n - 1] == ' ' || p[n - 1] == '\0'))
        --n;
    if (f.isNumeric())
        while (a < n && p[a] == ' ')
            ++a;
    return {p + a, std::size_t(n - a)};
}

std::string_view ScanRecord::bytes() const
{
    return {raw_, std::size_t(scan_.file_.schema().recordLength)};
}

TableScan::TableScan(const QString& path, std::vector<WantedColumn> columns, int lockWaitMs)
{
    file_.open(path, DbfFile::Access::ReadOnly, lockWaitMs);
    OsFile& os = file_.os();
    if (!os.lock(LockSlot::Presence, LockKind::Shared, lockWaitMs) || !file_.lockForRead(lockWaitMs)) {
        os.unlock(LockSlot::Presence);
        throw Error(lockedMessage(file_.name()));
    }
    try {
        file_.refresh();
        const Schema& s = file_.schema();
        for (const WantedColumn& c : columns) {
            const int i = s.fieldIndex(c.name);
            if (i < 0)
                throw Error(QStringLiteral("В таблице %1 нет столбца %2").arg(file_.name(), QString::fromLatin1(c.name).toUpper()));
            const Field& f = s.fields[std::size_t(i)];
            if (!fits(f, c.kind))
                throw Error(QStringLiteral("В таблице %1 столбец %2 имеет тип %3, а нужен %4")
                                .arg(file_.name(), QString::fromStdString(f.name), QString(QChar::fromLatin1(f.type)),
                                     QString::fromUtf8(kindName(c.kind))));
            fields_.push_back(&f);
        }
    } catch (...) {
        os.unlock(LockSlot::Data);
        os.unlock(LockSlot::Presence);
        throw;
    }
}

TableScan::~TableScan()
{
    if (file_.isOpen()) {
        file_.os().unlock(LockSlot::Data);
        file_.os().unlock(LockSlot::Presence);
    }
}

void TableScan::keepDates(int k, std::int32_t from, std::int32_t to)
{
    dateColumn_ = k;
    from_ = from;
    to_ = to;
}

void TableScan::run(const std::function<void(const ScanRecord&)>& onRecord,
                    const std::function<void(std::uint32_t, std::uint32_t)>& progress)
{
    const std::uint32_t total = file_.recordCount();
    const std::size_t length = std::size_t(file_.schema().recordLength);
    const int dateOffset = dateColumn_ >= 0 ? field(dateColumn_).offset : 0;
    constexpr std::uint32_t kProgressEvery = 1u << 15;
    std::uint32_t nextProgress = 0;
    if (progress)
        progress(0, total);
    // Mapped a window at a time: a report over a large table then holds a few megabytes of it in
    // memory, not the whole file.
    constexpr std::size_t kWindow = std::size_t(8) << 20;
    struct Stopped {}; // out of the file's walk, which knows no end but the last record
    stopped_ = false;
    try {
        file_.forEachRun([&](std::uint32_t first, std::uint32_t n, const char* base) {
            for (std::uint32_t i = 0; i < n; ++i) {
                const char* raw = base + std::size_t(i) * length;
                if (DbfFile::isDeleted(raw))
                    continue;
                if (dateColumn_ >= 0) {
                    const std::int32_t d = rawDate(raw + dateOffset);
                    if (d < 0 || (d > 0 && !calendarDate(d)))
                        ScanRecord(*this, raw, first + i).value(dateColumn_); // refused with its place
                    if (d == 0 || d < from_ || d > to_)
                        continue;
                }
                onRecord(ScanRecord(*this, raw, first + i));
                if (stopped_)
                    throw Stopped{};
            }
            if (progress && first + n >= nextProgress) {
                progress(first + n, total);
                nextProgress = first + n + kProgressEvery;
            }
        }, kWindow);
    } catch (const Stopped&) {
    }
    if (progress)
        progress(total, total);
}

ScanRecord TableScan::at(std::uint32_t recno)
{
    return ScanRecord(*this, file_.record(recno), recno);
}

} // namespace tk::dbf
