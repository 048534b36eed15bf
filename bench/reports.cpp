// Figures of the data-processing reports on a generated working directory: Telv2 with
// 1,000,000 rows (28,000 meters read monthly over three years; the count is the first
// argument), 20,000 rows in each other reading table, a route table of every meter and
// 100 balance groups of ten sub-meters each. Each report (consumption of one month, the
// yearly report of one year, the readings of one month, the balance of the 100 groups) is
// timed in the same run against its floor, the least work its figures take (ReportFloors.h),
// the two taking turns; the ratio is the target (<= 3). A second figure runs the reports'
// statements, correlated per meter, on native SQLite tables with an index on
// (number, date_meas). The peak resident memory of the runs on the table files has a target
// of 150 MB.
#include "ProcessMemory.h"
#include "ReportFloors.h"
#include "processing/BalanceGroups.h"
#include "processing/Reports.h"
#include "store/dbf/DbfFile.h"
#include "store/dbf/LocalSql.h"
#include "store/dbf/Restructure.h"
#include "store/dbf/StandardTables.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <chrono>
#include <functional>
#include <QTemporaryDir>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sqlite3.h>
#include <string>

using namespace tk;
using namespace tk::processing;
namespace floors = tk::bench::floors;

namespace {

constexpr long kMeters = 28000;
constexpr int kFirstMeter = 100000;

std::string street(long meter) { return "Улица " + std::to_string(meter % 40); }
std::string house(long meter) { return std::to_string(meter % 90); }

// A reading table: meter i % meters read in month i / meters from January 2022, on day
// 1 + meter % 28, registers growing by month.
void generateReadings(const QString& path, const QString& layout, long rows, long meters, long firstMeter)
{
    dbf::createTable(path, dbf::standardTable(layout)->schema);
    dbf::DbfFile f;
    f.open(path, dbf::DbfFile::Access::ReadWrite);
    const dbf::Schema& s = f.schema();
    std::string rec(std::size_t(s.recordLength), ' ');
    const bool single = s.fields.size() == 8;
    for (long i = 0; i < rows; ++i) {
        const long meter = firstMeter + i % meters;
        const long month = i / meters;
        char date[40];
        std::snprintf(date, sizeof date, "%04ld-%02ld-%02ld", 2022 + month / 12, 1 + month % 12, 1 + meter % 28);
        std::vector<dbf::Value> v = {dbf::Value::integer(1000000000 + meter), dbf::Value::textValue(street(meter)),
                                     dbf::Value::textValue(house(meter)),     dbf::Value::integer(meter),
                                     dbf::Value::date(date),                  dbf::Value::textValue("10:00"),
                                     single ? dbf::Value::null() : dbf::Value::integer(0)};
        if (single) {
            v.push_back(dbf::Value::real(double(month * 100 + meter % 7) + 0.125));
        } else {
            for (int k = 0; k < 6; ++k)
                v.push_back(dbf::Value::integer(month * (100 + meter % 13) + k));
            v.push_back(dbf::Value::integer(17));
            v.push_back(dbf::Value::integer(month * 720));
            v.push_back(dbf::Value::integer(0));
            v.push_back(dbf::Value::integer(-3));
        }
        for (std::size_t k = 0; k < v.size(); ++k)
            dbf::encodeField(s.fields[k], s.codePage, v[k], rec.data(), f.name());
        f.appendUnflushed(rec.data());
    }
    f.finish();
}

void generateDirectory(const QString& dir, long telv2Rows)
{
    generateReadings(dir + "/Telv2.dbf", "Telv2.dbf", telv2Rows, kMeters, kFirstMeter);
    const char* others[] = {"Telv1.DBF", "Vakl4.dbf", "VaklDr.dbf", "VaklPdr.dbf"};
    for (int t = 0; t < 4; ++t)
        generateReadings(dir + "/" + others[t], others[t], 20000, 1000, 200000 + t * 1000);

    dbf::createTable(dir + "/Route.dbf", dbf::standardTable("Route.dbf")->schema);
    dbf::DbfFile route;
    route.open(dir + "/Route.dbf", dbf::DbfFile::Access::ReadWrite);
    std::string rec(std::size_t(route.schema().recordLength), ' ');
    auto point = [&](long meter, int type) {
        const std::vector<dbf::Value> v = {dbf::Value::integer(1000000000 + meter), dbf::Value::textValue(street(meter)),
                                           dbf::Value::textValue(house(meter)),     dbf::Value::integer(meter),
                                           dbf::Value::integer(type),               dbf::Value::textValue("Абонент " + std::to_string(meter)),
                                           dbf::Value::textValue("Маршрут " + std::to_string(meter % 25))};
        for (std::size_t k = 0; k < v.size(); ++k)
            dbf::encodeField(route.schema().fields[k], route.schema().codePage, v[k], rec.data(), route.name());
        route.appendUnflushed(rec.data());
    };
    for (long m = 0; m < kMeters; ++m)
        point(kFirstMeter + m, 1);
    const int otherTypes[] = {0, 2, 3, 4};
    for (int t = 0; t < 4; ++t)
        for (long m = 0; m < 1000; ++m)
            point(200000 + t * 1000 + m, otherTypes[t]);
    route.finish();

    dbf::createTable(dir + "/Balance.dbf", dbf::standardTable("Balance.dbf")->schema);
    dbf::DbfFile balance;
    balance.open(dir + "/Balance.dbf", dbf::DbfFile::Access::ReadWrite);
    std::string brec(std::size_t(balance.schema().recordLength), ' ');
    for (long g = 0; g < 100; ++g)
        for (long s = 0; s < 10; ++s) {
            const std::vector<dbf::Value> v = {dbf::Value::integer(kFirstMeter + g), dbf::Value::integer(1),
                                               dbf::Value::integer(kFirstMeter + 1000 + g * 10 + s), dbf::Value::integer(1),
                                               dbf::Value::integer(1 + g % 3)};
            for (std::size_t k = 0; k < v.size(); ++k)
                dbf::encodeField(balance.schema().fields[k], balance.schema().codePage, v[k], brec.data(), balance.name());
            balance.appendUnflushed(brec.data());
        }
    balance.finish();
}

void exec(sqlite3* db, const QString& sql)
{
    char* err = nullptr;
    if (sqlite3_exec(db, sql.toUtf8().constData(), nullptr, nullptr, &err) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", qPrintable(sql), err ? err : "?");
        std::exit(1);
    }
}

// The same tables as native SQLite tables in a file database beside the directory, declared
// with the column types the table layer shows (dates as "DATE TEXT", so they read back alike).
void copyToNative(const QString& dir, const QString& file)
{
    store::LocalSql sql(dir);
    exec(sql.handle(), "ATTACH DATABASE '" + file + "' AS nat");
    exec(sql.handle(), "PRAGMA nat.journal_mode=OFF");
    for (const dbf::StandardTable& t : dbf::standardTables()) {
        const QString name = t.fileName.chopped(4).toLower();
        QStringList columns;
        for (const dbf::Field& f : t.schema.fields) {
            const char* type = f.type == 'C' ? "TEXT" : f.type == 'D' ? "DATE TEXT" : f.decimals > 0 ? "REAL" : "INTEGER";
            columns << QString::fromLatin1(f.name).toLower() + " " + type;
        }
        exec(sql.handle(), "CREATE TABLE nat." + name + "(" + columns.join(",") + ")");
        exec(sql.handle(), "BEGIN");
        exec(sql.handle(), "INSERT INTO nat." + name + " SELECT * FROM temp." + name);
        exec(sql.handle(), "COMMIT");
        if (t.schema.fields.size() > 8 || name == "telv1")
            exec(sql.handle(), "CREATE INDEX nat." + name + "_nd ON " + name + "(number, date_meas)");
    }
    exec(sql.handle(), "DETACH DATABASE nat");
}

using Clock = std::chrono::steady_clock;

double seconds(const std::function<void()>& f)
{
    const auto t0 = Clock::now();
    f();
    return std::chrono::duration<double>(Clock::now() - t0).count();
}

struct Case {
    const char* name;
    std::function<std::size_t()> program, floor;
    double programBest = 1e9, floorBest = 1e9;
    std::size_t programRows = 0, floorRows = 0;
    long peakKb = 0; // the program's peak resident memory in its runs
};

ReportInputs inputs()
{
    ReportInputs in;
    in.from = QDate(2024, 6, 1);
    in.to = QDate(2024, 7, 1);
    in.year = 2024;
    in.settings.set("Check_T2", 1);
    in.settings.set("Check_T3", 1);
    in.settings.set("CheckRoute", 1);
    in.settings.set("CheckSubscriber", 1);
    return in;
}

// The reports' statements on native tables: the meter list, then the start and end readings of
// each meter by correlated look-ups (consumption); the rows of the year in number and date order
// (yearly); the rows of the month in street, house and date order (readings); the values of every
// group's meters at the two dates (balance). Rows are stepped through, values read.
std::size_t nativeRows(sqlite3* db, const char* sql, std::initializer_list<const char*> binds = {})
{
    sqlite3_stmt* st = nullptr;
    if (sqlite3_prepare_v2(db, sql, -1, &st, nullptr) != SQLITE_OK) {
        std::fprintf(stderr, "%s: %s\n", sql, sqlite3_errmsg(db));
        std::exit(1);
    }
    int i = 1;
    for (const char* b : binds)
        sqlite3_bind_text(st, i++, b, -1, SQLITE_TRANSIENT);
    std::size_t n = 0;
    while (sqlite3_step(st) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(st); ++c)
            sqlite3_column_value(st, c);
        ++n;
    }
    sqlite3_finalize(st);
    return n;
}

std::size_t nativeConsumption(sqlite3* db)
{
    std::size_t rows = 0;
    for (const char* t : {"telv1", "telv2", "vakl4", "vakldr", "vaklpdr"}) {
        sqlite3_stmt* list = nullptr;
        const std::string q = std::string("SELECT MIN(date_meas),number,street,house FROM ") + t
            + " WHERE date_meas >= '2024-06-01' GROUP BY number,street,house ORDER BY street,house,number";
        sqlite3_prepare_v2(db, q.c_str(), -1, &list, nullptr);
        const std::string qs = std::string("SELECT * FROM ") + t + " WHERE date_meas = ?1 AND number = ?2";
        const std::string qe = std::string("SELECT * FROM ") + t + " WHERE date_meas = (SELECT MIN(date_meas) FROM " + t
            + " WHERE number = ?1 AND date_meas >= '2024-07-01') AND number = ?1 AND street = ?2 AND house = ?3";
        sqlite3_stmt *start = nullptr, *end = nullptr;
        sqlite3_prepare_v2(db, qs.c_str(), -1, &start, nullptr);
        sqlite3_prepare_v2(db, qe.c_str(), -1, &end, nullptr);
        while (sqlite3_step(list) == SQLITE_ROW) {
            sqlite3_bind_value(start, 1, sqlite3_column_value(list, 0));
            sqlite3_bind_value(start, 2, sqlite3_column_value(list, 1));
            if (sqlite3_step(start) == SQLITE_ROW)
                sqlite3_column_double(start, 7);
            sqlite3_reset(start);
            sqlite3_bind_value(end, 1, sqlite3_column_value(list, 1));
            sqlite3_bind_value(end, 2, sqlite3_column_value(list, 2));
            sqlite3_bind_value(end, 3, sqlite3_column_value(list, 3));
            if (sqlite3_step(end) == SQLITE_ROW)
                sqlite3_column_double(end, 7);
            sqlite3_reset(end);
            ++rows;
        }
        sqlite3_finalize(list);
        sqlite3_finalize(start);
        sqlite3_finalize(end);
    }
    return rows;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const long rows = argc > 1 ? std::atol(argv[1]) : 1000000;
    // A second argument keeps the tables in that folder (made there once), for profiling runs.
    QTemporaryDir work;
    const QString dir = argc > 2 ? QString::fromLocal8Bit(argv[2]) : work.path() + "/tables";
    const bool reuse = argc > 2 && QFileInfo::exists(dir + "/Telv2.dbf");
    QDir().mkpath(dir);
    const auto t0 = Clock::now();
    if (!reuse)
        generateDirectory(dir, rows);
    std::printf("generated: Telv2 %ld rows (%ld meters), 20,000 rows in each other reading table, in %.1f s\n", rows, kMeters,
                std::chrono::duration<double>(Clock::now() - t0).count());

    std::vector<std::string> tables;
    for (const char* t : {"Telv1.DBF", "Telv2.dbf", "Vakl4.dbf", "VaklDr.dbf", "VaklPdr.dbf"})
        tables.push_back((dir + "/" + t).toStdString());
    const long rssStart = tk::bench::rssKb("VmRSS:");

    std::string sink; // the floors' output, kept so that the work is not optimised away
    store::LocalSql sql(dir);
    const ReportInputs in = inputs();
    std::vector<Case> cases;
    cases.push_back({"consumption, one month",
                     [&] { ReportGrid g; consumptionReport(sql, in, g); return g.rows.size(); },
                     [&] { sink.clear(); return floors::consumption(tables, 20240601, 20240701, sink); }});
    cases.push_back({"yearly report, one year",
                     [&] { ReportGrid g; yearlyReport(sql, in, g); return g.rows.size(); },
                     [&] { sink.clear(); return floors::yearly(tables, 2024, sink); }});
    cases.push_back({"readings, one month",
                     [&] { ReportInputs r = in; r.to = QDate(2024, 6, 30); ReportGrid g; readingsReport(sql, r, g); return g.rows.size(); },
                     [&] { sink.clear(); return floors::readings(tables, 20240601, 20240630, sink); }});
    cases.push_back({"balance, 100 groups",
                     [&] { ReportGrid g; balanceReport(sql, loadBalanceGroups(sql), in.from, in.to, g); return g.rows.size(); },
                     [&] { sink.clear(); return floors::balance((dir + "/Balance.dbf").toStdString(), tables, 20240601, 20240701, sink); }});
    long peak = 0; // of the program's runs alone: the floors map whole files
    // The program first in the first round, the floor first in the next: neither always finds
    // the system cache warmed by the other.
    for (int round = 0; round < 4; ++round)
        for (Case& c : cases) {
            auto program = [&] {
                tk::bench::resetPeakRss();
                c.programBest = std::min(c.programBest, seconds([&] { c.programRows = c.program(); }));
                c.peakKb = std::max(c.peakKb, tk::bench::rssKb("VmHWM:"));
                peak = std::max(peak, c.peakKb);
            };
            auto floor = [&] { c.floorBest = std::min(c.floorBest, seconds([&] { c.floorRows = c.floor(); })); };
            if (round % 2 == 0) {
                program();
                floor();
            } else {
                floor();
                program();
            }
        }
    std::printf("%-26s %10s %10s %7s %9s %9s %8s\n", "report (best of 4)", "program s", "floor s", "ratio", "rows", "floor rows", "peak MB");
    for (const Case& c : cases)
        std::printf("%-26s %10.3f %10.3f %7.2f %9zu %9zu %8.1f  (target: ratio <= 3)\n", c.name, c.programBest, c.floorBest,
                    c.programBest / c.floorBest, c.programRows, c.floorRows, c.peakKb / 1024.0);
    std::printf("resident memory: %.1f MB before the reports, peak %.1f MB over the program's runs (target < 150 MB)\n", rssStart / 1024.0,
                peak / 1024.0);

    // Second figure: the statements on native SQLite tables.
    const QString nativeFile = work.path() + "/native.db";
    const auto t1 = Clock::now();
    copyToNative(dir, nativeFile);
    std::printf("native copy made in %.1f s\n", std::chrono::duration<double>(Clock::now() - t1).count());
    sqlite3* db = nullptr;
    sqlite3_open(nativeFile.toUtf8().constData(), &db);
    std::size_t n = 0;
    const double consumption = seconds([&] { n = nativeConsumption(db); });
    std::printf("native SQLite, consumption (correlated look-ups): %.3f s, %zu rows; the program %.3f s (%.2fx)\n", consumption, n,
                cases[0].programBest, cases[0].programBest / consumption);
    const double yearly = seconds([&] {
        n = 0;
        for (const char* t : {"telv1", "telv2", "vakl4", "vakldr", "vaklpdr"})
            n += nativeRows(db, (std::string("SELECT pers,street,house,number,date_meas,") + (t == std::string("telv1") ? "meas_1" : "meas_1_1") + " FROM " + t
                                 + " WHERE date_meas >= '2024-01-01' ORDER BY number,date_meas").c_str());
    });
    std::printf("native SQLite, yearly (ordered rows of the year): %.3f s, %zu rows; the program %.3f s (%.2fx)\n", yearly, n,
                cases[1].programBest, cases[1].programBest / yearly);
    const double readings = seconds([&] {
        n = 0;
        for (const char* t : {"telv1", "telv2", "vakl4", "vakldr", "vaklpdr"})
            n += nativeRows(db, (std::string("SELECT * FROM ") + t
                                 + " WHERE date_meas >= '2024-06-01' AND date_meas <= '2024-06-30' ORDER BY street,house,date_meas").c_str());
    });
    std::printf("native SQLite, readings (ordered rows of the month): %.3f s, %zu rows; the program %.3f s (%.2fx)\n", readings, n,
                cases[2].programBest, cases[2].programBest / readings);
    sqlite3_close(db);
    return 0;
}
