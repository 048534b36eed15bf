/*
 * Builds the text grids that the reports fill and writes their cells. startGrid resets a grid and
 * keeps only the columns marked present. appendRows then fills the rows in row order, on one
 * thread or split across two. keepOneRow and dropTrailingEmptyRow tidy the finished row list. The
 * text helpers turn field values, computed register figures and balance percentages into cell
 * text. startGrid has to come first, because it also clears rows and rowTypes.
 */
#include "processing/ReportGrid.h"

#include "store/dbf/DbfFormat.h"

#include <QDate>
#include <algorithm>
#include <atomic>
#include <exception>
#include <future>
#include <thread>
#include <cmath>

namespace tk::processing {

StringGrid ReportGrid::toStringGrid() const
{
    // One extra row holds the captions, and the width comes from the captions alone, so a row's
    // cells beyond the caption count are not copied and a short row sets only its own cells.
    StringGrid g(int(rows.size()) + 1, int(captions.size()));
    for (int c = 0; c < captions.size(); ++c)
        g.setCell(0, c, captions[c]);
    for (size_t r = 0; r < rows.size(); ++r)
        for (int c = 0; c < captions.size() && c < rows[r].size(); ++c)
            g.setCell(int(r) + 1, c, rows[r][c]);
    return g;
}

void startGrid(ReportGrid& out, const QString& title, const std::vector<GridColumn>& columns)
{
    out.title = title;
    out.captions.clear();
    out.widths.clear();
    out.rows.clear();
    out.rowTypes.clear();
    for (const GridColumn& c : columns)
        if (c.present) {
            out.captions << c.caption;
            out.widths.push_back(c.width);
        }
}

void appendRows(ReportGrid& out, std::size_t n, const std::function<QStringList(std::size_t, const regional::Formats&)>& make,
                const Progress& progress)
{
    // Below this many rows a second thread costs more than it saves.
    constexpr std::size_t kAlone = 4096;
    // All new slots are sized before any thread starts, so each thread writes only its own slots
    // and the vector never reallocates under them.
    const std::size_t base = out.rows.size();
    out.rows.resize(base + n);
    // For example, n = 10000 with two or more hardware threads gives mine = 5000, so this thread
    // makes rows 0..4999 and the other makes 5000..9999. n = 4000, or a hardware_concurrency of 0
    // or 1, gives mine = n and no second thread.
    const std::size_t mine = n < kAlone || std::thread::hardware_concurrency() < 2 ? n : n / 2;
    // A row that cannot be made (a malformed field) ends the grid before it, as when the rows
    // are made one after the other: the earliest failure in row order wins.
    std::atomic<bool> stop{false};
    // Written only by the second thread and read only after other.wait(), which orders the access.
    std::size_t otherFailedAt = n;
    std::exception_ptr otherFailure;
    std::future<void> other;
    if (mine < n)
        other = std::async(std::launch::async, [&] {
            const regional::Formats formats;
            // The stop flag is checked before each row, so a failure on this thread ends the
            // second one early.
            for (std::size_t i = mine; i < n && !stop; ++i) {
                try {
                    out.rows[base + i] = make(i, formats);
                } catch (...) {
                    otherFailedAt = i;
                    otherFailure = std::current_exception();
                    return;
                }
            }
        });
    const regional::Formats formats;
    for (std::size_t i = 0; i < mine; ++i) {
        // Only this thread's share is reported, every 1024 rows, starting with progress(0, mine).
        if (progress && i % 1024 == 0)
            progress(int(i), int(mine));
        try {
            out.rows[base + i] = make(i, formats);
        } catch (...) {
            // Stop is raised before the wait so that the second thread finishes soon; the
            // truncation then also drops its rows, since this failure comes earlier in row order.
            stop = true;
            if (other.valid())
                other.wait();
            out.rows.resize(base + i);
            throw;
        }
    }
    if (other.valid())
        other.wait();
    if (otherFailure) {
        // This is reached only when this thread made all of its rows, so every row before
        // otherFailedAt is filled.
        out.rows.resize(base + otherFailedAt);
        std::rethrow_exception(otherFailure);
    }
}

void keepOneRow(ReportGrid& out)
{
    if (out.rows.empty()) {
        // The row is as wide as the captions, and rowTypes is cleared so that this row notes no
        // meter type.
        out.rows.emplace_back(QStringList(out.captions.size(), QString()));
        out.rowTypes.clear();
    }
}

void dropTrailingEmptyRow(ReportGrid& out)
{
    // A size above 1 keeps a lone row; rowTypes is popped only when it runs parallel to rows.
    if (out.rows.size() > 1 && std::all_of(out.rows.back().begin(), out.rows.back().end(), [](const QString& t) { return t.isEmpty(); })) {
        if (out.rowTypes.size() == out.rows.size())
            out.rowTypes.pop_back();
        out.rows.pop_back();
    }
}

QString fieldText(const dbf::Value& v, const regional::Formats& formats)
{
    switch (v.kind) {
    case dbf::Value::Kind::Null: return {};
    case dbf::Value::Kind::Integer: return QString::number(v.i);
    case dbf::Value::Kind::Real: return formats.number(v.d);
    case dbf::Value::Kind::Text: return QString::fromStdString(v.text);
    case dbf::Value::Kind::Date: return formats.shortDate(QDate::fromString(QString::fromLatin1(v.text.c_str()), Qt::ISODate));
    }
    return {};
}

QString computedText(double value)
{
    // Builds a fresh Formats on each call; the overload below lets a grid reuse one.
    return computedText(value, regional::Formats());
}

QString computedText(double value, const regional::Formats& formats)
{
    // For example, 340.024999999907 gives 340024999.999907, which rounds to 340025000 and then to
    // 340.025. A tiny negative such as -1e-9 rounds to -0.0, which compares equal to 0 and is
    // replaced.
    const double rounded = std::round(value * 1e6) / 1e6;
    return formats.number(rounded == 0 ? 0.0 : rounded); // no "-0"
}

QString balancePercent(double balance, double shown)
{
    // For example, balance 1015 and shown 1000 give 1.5, which rounds to 2; balance 1025 gives
    // 2.5, which also rounds to 2.
    if (shown == 0)
        return {}; // no consumption to compare with
    // Multiplying before dividing keeps a half of a percent exact (15 / 1000 * 100 is not 1.5 in
    // binary); nearbyint rounds in the default mode, to nearest with halves to even.
    return QString::number(qint64(std::nearbyint((balance - shown) * 100.0 / shown)));
}

} // namespace tk::processing
