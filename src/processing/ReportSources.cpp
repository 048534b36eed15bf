/*
 * Reads the reading tables and the route table through the local SQL layer's record scan, turns a
 * scanned text column into dense ids with one decoded text per distinct key, and builds the route
 * snapshot, optionally on a second thread. scanReadingsWithTariffs fixes the first five columns,
 * so a scan callback can read PERS, STREET, HOUSE, NUMBER and DATE_MEAS as columns 0 to 4 and the
 * tariffs from column 5. TextKeys::id is called once per record during a scan; text() and rank()
 * then read the tables it filled. PendingRouteSnapshot starts its scan when it is built, and its
 * thread holds a reference to the LocalSql, which must outlive that work.
 */
#include "processing/ReportSources.h"

#include "common/Error.h"
#include "processing/MeterTypes.h"
#include "processing/ReportGrid.h"
#include "store/dbf/LocalSql.h"
#include "store/dbf/SqlModule.h"

#include <algorithm>
#include <cstring>
#include <numeric>

namespace tk::processing {

std::unique_ptr<dbf::TableScan> scanReadings(store::LocalSql& sql, int type, std::vector<dbf::WantedColumn> columns)
{
    return sql.scan(readingTable(type), std::move(columns));
}

std::unique_ptr<dbf::TableScan> scanReadingsWithTariffs(store::LocalSql& sql, int type, const std::vector<const char*>& tariffs)
{
    // Tariff register i of the list becomes column 5 + i of each scanned record.
    std::vector<dbf::WantedColumn> columns = {{"PERS", dbf::ColumnKind::Number},
                                              {"STREET", dbf::ColumnKind::Text},
                                              {"HOUSE", dbf::ColumnKind::Text},
                                              {"NUMBER", dbf::ColumnKind::Number},
                                              {"DATE_MEAS", dbf::ColumnKind::Date}};
    for (const char* name : tariffs)
        columns.push_back({name, dbf::ColumnKind::Number});
    return scanReadings(sql, type, std::move(columns));
}

namespace {

// A hash of a key's bytes, eight at a time.
std::uint64_t hashBytes(std::string_view s)
{
    // Mixing in the length keeps keys that differ only by trailing zero bytes apart, since the
    // tail word below is padded with zeros.
    std::uint64_t h = 0x9E3779B97F4A7C15ull ^ s.size();
    std::size_t i = 0;
    // Whole eight-byte words first; memcpy reads them from any alignment.
    for (; i + 8 <= s.size(); i += 8) {
        std::uint64_t w;
        std::memcpy(&w, s.data() + i, 8);
        h = (h ^ w) * 0xFF51AFD7ED558CCDull;
        h ^= h >> 32;
    }
    // The 0 to 7 remaining bytes go into a zeroed word, so an 11-byte key takes one loop step and
    // then 3 bytes here; with nothing left, memcpy copies nothing.
    std::uint64_t w = 0;
    std::memcpy(&w, s.data() + i, s.size() - i);
    h = (h ^ w) * 0xC4CEB9FE1A85EC53ull;
    // The last shift folds high bits into the low ones, which are the only bits the table uses as
    // its index (h & mask).
    return h ^ (h >> 29);
}

} // namespace

std::uint32_t TextKeys::id(const dbf::ScanRecord& r, int column)
{
    const std::string_view key = r.key(column);
    // Readings come route by route: a street or house is often the one of the record before.
    if (!keys_.empty() && key == keys_[lastId_])
        return lastId_;
    // Keeps at most half of the slots full, so a probe always meets a free slot: 64 slots hold up
    // to 32 keys, and the 33rd grows them to 128. The first call finds no slots and grows to 64.
    if ((keys_.size() + 1) * 2 > slots_.size())
        grow();
    const std::uint64_t h = hashBytes(key);
    // Valid only because the slot count is a power of two, starting at 64 and doubling.
    const std::size_t mask = slots_.size() - 1;
    std::size_t i = h & mask;
    // Linear probing from the hash's home slot; a slot holds id + 1, so 0 marks it free.
    for (; slots_[i] != 0; i = (i + 1) & mask) {
        const std::uint32_t id = slots_[i] - 1;
        // The stored hash is compared first, so most mismatches cost no byte comparison.
        if (hashes_[id] == h && keys_[id] == key)
            return lastId_ = id;
    }
    // A new key takes the next dense id, in first-met order; its value is decoded only here, once,
    // into both the shown text and the UTF-8 bytes that rank() sorts.
    lastId_ = std::uint32_t(keys_.size());
    slots_[i] = lastId_ + 1;
    hashes_.push_back(h);
    keys_.emplace_back(key);
    dbf::Value v = r.value(column);
    texts_.push_back(QString::fromStdString(v.text));
    utf8_.push_back(std::move(v.text));
    return lastId_;
}

void TextKeys::grow()
{
    // Rebuilds every slot from the stored hashes, so no key is hashed again and ids stay
    // unchanged.
    slots_.assign(slots_.empty() ? 64 : slots_.size() * 2, 0);
    const std::size_t mask = slots_.size() - 1;
    for (std::uint32_t id = 0; id < keys_.size(); ++id) {
        std::size_t i = hashes_[id] & mask;
        while (slots_[i] != 0)
            i = (i + 1) & mask;
        slots_[i] = id + 1;
    }
}

// Sorts the ids by their texts with the same Russian comparison as the SQL layer, then inverts the
// permutation: for texts 0 "Б" and 1 "А" the order is [1, 0] and the rank is [1, 0].
std::vector<std::uint32_t> TextKeys::rank() const
{
    std::vector<std::uint32_t> order(utf8_.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return dbf::compareRussian(utf8_[a].data(), int(utf8_[a].size()), utf8_[b].data(), int(utf8_[b].size())) < 0;
    });
    std::vector<std::uint32_t> rank(order.size());
    for (std::uint32_t i = 0; i < order.size(); ++i)
        rank[order[i]] = i;
    return rank;
}

RouteSnapshot::RouteSnapshot(store::LocalSql& sql)
{
    // The enum values are the column positions of the scan below.
    enum { Pers, Street, House, Subscriber, Route };
    const auto scan = sql.scan(QStringLiteral("Route"),
                               {{"PERS", dbf::ColumnKind::Number},
                                {"STREET", dbf::ColumnKind::Text},
                                {"HOUSE", dbf::ColumnKind::Text},
                                {"SUBSCRIBER", dbf::ColumnKind::Text},
                                {"ROUTE", dbf::ColumnKind::Text}});
    const regional::Formats formats;
    // QHash::insert replaces an existing entry, so a later row with the same account, street and
    // house wins.
    scan->run([&](const dbf::ScanRecord& r) {
        byAddress_.insert(key(fieldText(r.value(Pers), formats), fieldText(r.value(Street), formats),
                              fieldText(r.value(House), formats)),
                          {fieldText(r.value(Route), formats), fieldText(r.value(Subscriber), formats)});
    });
}

PendingRouteSnapshot::PendingRouteSnapshot(store::LocalSql& sql, bool wanted)
{
    if (wanted)
        making_ = std::async(std::launch::async, [&sql] { return RouteSnapshot(sql); });
    else
        made_.emplace();
}

const RouteSnapshot& PendingRouteSnapshot::get()
{
    // A future's result can be taken only once, so the first call moves it into made_ and later
    // calls return that copy; this waits for the thread and rethrows what it threw.
    if (!made_)
        made_.emplace(making_.get());
    return *made_;
}

} // namespace tk::processing
