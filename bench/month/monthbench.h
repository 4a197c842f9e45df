#pragma once
// The month benchmarks of the non-resident, classified-income and restricted-share families share
// this driver: a family's month (one record per payee made through the family's shipped item
// manager, filled, calculated and saved in one save) against the floor of the very rows that save
// wrote, every column, inserted through one prepared statement in one transaction straight into
// the engine (a copy of the table and its indexes in an encrypted database of the floor's own).
//
// Samples alternate (floor first in odd samples, the month first in even ones: Alternate), so a
// slow spell of the machine weighs on both; the ratio of the medians is printed with the processor-time ratio.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/db/sqlbind.h"
#include "kernel/intf/db.h"
#include "testing/support/env.h"
#include "wagetax/core/bench/benchtime.h"
#include "platform/dbhub/bench/rawfloor.h"

namespace qwt::bench {

[[noreturn]] inline void monthFail(const std::string& what) { throw std::runtime_error(what); }

inline void monthExec(IDBMechanism* db, const std::string& sql, const BoundValues& values = {}) {
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    std::string error;
    if (!ExecCommand(cmd.get(), sql, values, error)) monthFail(sql + ": " + error);
}

struct MonthFamily {
    const char* key;    // the RESULT names' prefix, e.g. "nonres_month"
    const char* what;   // what a sample makes, for the printed lines
    const char* unit = "payees";  // what the count counts
    std::string table;  // the table the save writes, one row per payee
    std::vector<std::string> alsoWritten;  // other tables the step writes, their rows in the floor too
    // The family's records and payees of earlier samples gone (not timed).
    std::function<void(IDBMechanism*)> clear;
    // The month: `rows` records made, filled, calculated and saved through the family's manager.
    std::function<void(int rows)> month;
    // Figures of the family's own, printed after the samples (none: nothing more).
    std::function<void()> report;
};

// "[--samples N] [payees]"; returns the process's exit status.
inline int RunMonthBench(int argc, char** argv, int defaultRows, const std::function<MonthFamily(int rows)>& setUp) {
    int samples = 3;
    int rows = defaultRows;
    if (!ParseBenchArgs(argc, argv, samples, rows)) return 2;
    auto& env = testsupport::TestEnv::get();
    if (!env.ok()) {
        std::fprintf(stderr, "environment failed to start: %s\n", env.error().c_str());
        return 1;
    }
    const char* key = "month";
    try {
        env.resetDefaults();
        const MonthFamily family = setUp(rows);
        key = family.key;
        auto db = env.db();
        // A first month, untimed, gives the rows the floor writes.
        family.clear(db.get());
        family.month(rows);
        std::vector<std::string> tables{family.table};
        tables.insert(tables.end(), family.alsoWritten.begin(), family.alsoWritten.end());
        std::vector<TableRows> written;
        std::vector<std::string> sqls;
        std::size_t most = 0;
        for (const auto& table : tables) {
            written.push_back(snapshotRows(db.get(), table, testsupport::TestEnv::AgentId));
            sqls.push_back(written.back().insertSql);
            most = std::max(most, written.back().rows.size());
        }
        if (static_cast<int>(written[0].rows.size()) != rows)
            monthFail(family.table + " holds " + std::to_string(written[0].rows.size()) + " rows, not " +
                      std::to_string(rows));
        RawFloorDb raw(db.get(), tables);
        // The floor writes every table's rows in one transaction, a row of each in turn.
        auto floorStep = [&] {
            for (const auto& table : tables) raw.exec("DELETE FROM " + table);
            return timed([&] {
                raw.insertInterleaved(sqls, most, [&](std::size_t k, std::size_t r, BoundValues& values) {
                    if (r >= written[k].rows.size()) return false;
                    values = written[k].rows[r];
                    return true;
                });
            });
        };
        auto monthStep = [&] {
            family.clear(db.get());
            return timed([&] { family.month(rows); });
        };
        std::vector<double> floor, month, floorCpu, monthCpu, ratios;
        for (int s = 0; s < samples; ++s) {
            Timing f, m;
            Alternate(s, [&] { f = floorStep(); }, [&] { m = monthStep(); });
            floor.push_back(f.wall);
            month.push_back(m.wall);
            floorCpu.push_back(f.cpu);
            monthCpu.push_back(m.cpu);
            ratios.push_back(m.wall / f.wall);
            std::printf("sample %d (%s first): floor %.1f ms, %s %.1f ms, ratio %.2f x (processor: %.1f / %.1f ms)\n",
                        s + 1, s % 2 == 0 ? "floor" : "month", f.wall, family.what, m.wall, ratios.back(), f.cpu,
                        m.cpu);
        }
        family.clear(db.get());
        const double ratio = median(month) / median(floor);
        std::printf("%d %s, %zu columns a row of %s\n", rows, family.unit,
                    written[0].rows.empty() ? 0 : written[0].rows[0].size(), family.table.c_str());
        for (std::size_t k = 1; k < tables.size(); ++k)
            std::printf("  and %zu rows of %s\n", written[k].rows.size(), tables[k].c_str());
        if (family.report) family.report();
        std::printf("RESULT %s_floor_ms %.1f ms\n", key, median(floor));
        std::printf("RESULT %s_ms %.1f ms\n", key, median(month));
        std::printf("RESULT %s_cpu_ratio %.2f x\n", key, median(monthCpu) / median(floorCpu));
        std::printf("RESULT %s_ratio %.2f x\n", key, ratio);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench %s FAILED: %s\n", key, e.what());
        return 1;
    }
    return 0;
}

}  // namespace qwt::bench
