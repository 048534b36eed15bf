#pragma once
// How the reports read the tables: each reading table once, in record order, through the table
// layer's scan, taking only the columns a report uses; texts kept by their raw keys and decoded
// once per distinct value; the route table as a snapshot by account, street and house.
#include "common/Regional.h"
#include "processing/ReportOptions.h"
#include "store/dbf/TableScan.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <cstring>
#include <future>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace tk::store {
class LocalSql;
}

namespace tk::processing {

// A number field as the grid writes it, kept without its text.
struct NumberCell {
    dbf::Value::Kind kind = dbf::Value::Kind::Null;
    std::int64_t i = 0;
    double d = 0;

    static NumberCell of(const dbf::Value& v) { return {v.kind, v.i, v.d}; }
    bool null() const { return kind != dbf::Value::Kind::Integer && kind != dbf::Value::Kind::Real; }
    double value() const { return kind == dbf::Value::Kind::Integer ? double(i) : d; }
    QString text(const regional::Formats& f) const
    {
        return kind == dbf::Value::Kind::Integer ? QString::number(i) : kind == dbf::Value::Kind::Real ? f.number(d) : QString();
    }
};

// A meter number as a key: the value of the field, integer or not.
inline std::uint64_t numberKey(double n)
{
    std::uint64_t k;
    std::memcpy(&k, &n, sizeof k);
    return n == 0 ? 0 : k; // -0 and 0 are one number
}

// The scan of a reading table (type 0..4) with the columns given.
std::unique_ptr<dbf::TableScan> scanReadings(store::LocalSql& sql, int type, std::vector<dbf::WantedColumn> columns);
// The same with the columns of a reading's meter and its values: PERS, STREET, HOUSE, NUMBER,
// DATE_MEAS, then the tariff registers given, in this order.
std::unique_ptr<dbf::TableScan> scanReadingsWithTariffs(store::LocalSql& sql, int type, const std::vector<const char*>& tariffs);

// Items grouped by their owner, each owner's in the items' order (a counting sort): the items of
// owner o are order[first[o] .. first[o + 1]). An owner at or past `owners` is none; such items
// are listed apart, in their order.
struct Buckets {
    std::vector<std::uint32_t> order, first, ownerless;
    std::uint32_t* of(std::size_t owner) { return order.data() + first[owner]; }
    const std::uint32_t* of(std::size_t owner) const { return order.data() + first[owner]; }
    std::uint32_t count(std::size_t owner) const { return first[owner + 1] - first[owner]; }
};
template <class OwnerOf>
Buckets bucketsOf(std::size_t items, std::size_t owners, OwnerOf ownerOf)
{
    Buckets b;
    b.first.assign(owners + 1, 0);
    for (std::size_t i = 0; i < items; ++i)
        if (const std::size_t o = ownerOf(i); o < owners)
            ++b.first[o + 1];
    for (std::size_t o = 0; o < owners; ++o)
        b.first[o + 1] += b.first[o];
    b.order.resize(b.first[owners]);
    std::vector<std::uint32_t> next(b.first.begin(), b.first.end() - 1);
    for (std::size_t i = 0; i < items; ++i) {
        if (const std::size_t o = ownerOf(i); o < owners)
            b.order[next[o]++] = std::uint32_t(i);
        else
            b.ownerless.push_back(std::uint32_t(i));
    }
    return b;
}

// The distinct texts of a column met in a scan, numbered in the order first met. Each is decoded
// once; rank() orders them as the reports sort text (Russian order, as the local SQL sorts).
class TextKeys {
public:
    std::uint32_t id(const dbf::ScanRecord& r, int column);
    const QString& text(std::uint32_t id) const { return texts_[id]; }
    // rank()[id]: the position of text id among all of them in Russian order.
    std::vector<std::uint32_t> rank() const;

private:
    void grow();

    // Open addressing over the keys met, by a hash of their bytes: a look-up builds no string.
    std::vector<std::uint32_t> slots_; // id + 1; 0: free
    std::vector<std::uint64_t> hashes_;
    std::vector<std::string> keys_;
    std::vector<QString> texts_;
    std::vector<std::string> utf8_;
    std::uint32_t lastId_ = 0;
};

// Whether a reading's street and house texts pass the report's address filter.
class AddressMatch {
public:
    explicit AddressMatch(const AddressFilter& f) : filter_(f) {}
    bool operator()(const QString& street, const QString& house) const
    {
        return !filter_.any() || (street == filter_.street && (filter_.house.isEmpty() || house == filter_.house));
    }

private:
    AddressFilter filter_;
};

// Route and subscriber by account, street and house texts, the last row of the route table with
// those texts winning.
class RouteSnapshot {
public:
    RouteSnapshot() = default;
    explicit RouteSnapshot(store::LocalSql& sql);
    // {route, subscriber}; both empty without a match.
    std::pair<QString, QString> find(const QString& pers, const QString& street, const QString& house) const
    {
        return byAddress_.value(key(pers, street, house));
    }

private:
    static QString key(const QString& a, const QString& b, const QString& c) { return a + QChar(0x1f) + b + QChar(0x1f) + c; }
    QHash<QString, std::pair<QString, QString>> byAddress_;
};

// The route snapshot made on a second thread while the report reads its reading tables: the
// route table is a file of its own, so the two passes share nothing but the disk. get() waits
// for it and throws what making it threw. Not wanted, it is an empty snapshot made at once.
class PendingRouteSnapshot {
public:
    PendingRouteSnapshot(store::LocalSql& sql, bool wanted);
    const RouteSnapshot& get();

private:
    std::future<RouteSnapshot> making_;
    std::optional<RouteSnapshot> made_;
};

} // namespace tk::processing
