#include "processing/ReportSources.h"

#include "common/Error.h"
#include "processing/MeterTypes.h"
#include "processing/ReportGrid.h"
#include "store/dbf/LocalSql.h"
#include "store/dbf/SqlModule.h"

#include <algorithm>
#include <numeric>

namespace tk::processing {

std::unique_ptr<dbf::TableScan> scanReadings(store::LocalSql& sql, int type, std::vector<dbf::WantedColumn> columns)
{
    return sql.scan(readingTable(type), std::move(columns));
}

std::unique_ptr<dbf::TableScan> scanReadingsWithTariffs(store::LocalSql& sql, int type, const std::vector<const char*>& tariffs)
{
    std::vector<dbf::WantedColumn> columns = {{"PERS", dbf::ColumnKind::Number},
                                              {"STREET", dbf::ColumnKind::Text},
                                              {"HOUSE", dbf::ColumnKind::Text},
                                              {"NUMBER", dbf::ColumnKind::Number},
                                              {"DATE_MEAS", dbf::ColumnKind::Date}};
    for (const char* name : tariffs)
        columns.push_back({name, dbf::ColumnKind::Number});
    return scanReadings(sql, type, std::move(columns));
}

std::uint32_t TextKeys::id(const dbf::ScanRecord& r, int column)
{
    const std::string_view key = r.key(column);
    // Readings come route by route: a street or house is often the one of the record before.
    if (!texts_.empty() && key == lastKey_)
        return lastId_;
    auto [it, added] = ids_.try_emplace(std::string(key), std::uint32_t(texts_.size()));
    if (added) {
        dbf::Value v = r.value(column);
        texts_.push_back(QString::fromStdString(v.text));
        utf8_.push_back(std::move(v.text));
    }
    lastKey_.assign(key);
    lastId_ = it->second;
    return it->second;
}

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
    enum { Pers, Street, House, Subscriber, Route };
    const auto scan = sql.scan(QStringLiteral("Route"),
                               {{"PERS", dbf::ColumnKind::Number},
                                {"STREET", dbf::ColumnKind::Text},
                                {"HOUSE", dbf::ColumnKind::Text},
                                {"SUBSCRIBER", dbf::ColumnKind::Text},
                                {"ROUTE", dbf::ColumnKind::Text}});
    const regional::Formats formats;
    scan->run([&](const dbf::ScanRecord& r) {
        byAddress_.insert(key(fieldText(r.value(Pers), formats), fieldText(r.value(Street), formats),
                              fieldText(r.value(House), formats)),
                          {fieldText(r.value(Route), formats), fieldText(r.value(Subscriber), formats)});
    });
}

} // namespace tk::processing
