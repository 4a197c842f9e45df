// A month of 100,000 wage records loaded through the shipped wage manager and saved back, on the
// program folder's encrypted database, against the raw engine in the same run, with none of the
// project's database layer between: the load against a plain SELECT of the same rows reading every
// column as text, the save against a plain prepared insert of the same rows in one transaction,
// both in an encrypted file of the floor's own. Targets: load within 2x, save within 3x.
//
// Each sample runs the four steps interleaved (raw load, manager load, plain insert, manager
// save) on the same month, and the medians are compared, since single samples on these machines
// vary by a third.
//
// Then the year of one payee among 12 months of up to 10,000 payees: its select through the index
// by payee against the select of the payee's one month.
//
// Usage: bench_managers [--samples N] [records]   (default 5 samples of 100000)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/rtl/datetime.h"
#include "testing/support/env.h"
#include "wagetax/core/bench/benchtime.h"
#include "platform/dbhub/bench/rawfloor.h"
#include "wagetax/core/managers/gzxj_manager.h"
#include "wagetax/core/records/schema.h"
#include "wagetax/core/tests/support/fakes.h"
#include "wagetax/core/tests/support/itemmgr.h"

namespace {

using namespace qwt;
using namespace qwt::wagetax;
using namespace qwt::wagetax::test;
using namespace qwt::testsupport;
using namespace qwt::bench;

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

void run(IDBMechanism* db, const std::string& sql, const BoundValues& values = {}) {
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    std::string error;
    if (!ExecCommand(cmd.get(), sql, values, error)) fail(sql + ": " + error);
}

void clearMonth(IDBMechanism* db, const std::string& month = TestEnv::Month) {
    run(db, "DELETE FROM QWT_YKYJ_GZXJB WHERE KJYWRID=? AND SDYF=?", {std::int64_t{TestEnv::AgentId}, month});
}

void seedMonth(IDBMechanism* db, int count, const std::string& month = TestEnv::Month) {
    clearMonth(db, month);
    run(db,
        "WITH RECURSIVE ids(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM ids WHERE i < ?) "
        "INSERT INTO QWT_YKYJ_GZXJB (KJYWRID, NSRID, SDYF, SDXM, KJYF, QSRQ, ZZRQ, SJLY, SRE, MSSD, JMSE, YKJSE, GXBZ, "
        "BZ) SELECT ?, printf('BENCHNSR%08d', i), ?, '0101', '201902', '2019-01-01', '2019-01-31', 0, "
        "5000 + (i % 977) * 13.57, 0, 0, i % 300, 1, '' FROM ids",
        {std::int64_t{count}, std::int64_t{TestEnv::AgentId}, month});
}

// The statement the manager runs for a month without other filters.
const char* kLoadSql =
    "SELECT t.* FROM QWT_YKYJ_GZXJB t  WHERE t.KJYWRID=?  AND t.SDYF>=?  AND t.SDYF<=?   order by t.rowid asc";

// Every column of every row read once, as text, straight from the engine: the floor's own copy of
// the month's rows (the seeded rows in the first sample, then the rows the plain insert wrote).
void rawLoad(RawFloorDb& floor, int expected) {
    const std::string month = TestEnv::Month;
    const std::size_t cells = floor.readAll(kLoadSql, {std::int64_t{TestEnv::AgentId}, month, month});
    if (cells == 0 || cells % static_cast<std::size_t>(expected) != 0)
        fail("raw load read " + std::to_string(cells) + " cells for " + std::to_string(expected) + " rows");
}

void managerLoad(TQWT_YKYJ_TaxItemManagerGZXJ* manager, ComPtr<IQWT_YKYJ_TaxItems>& items, int expected) {
    if (manager->LoadObjects(items, true, nullptr, nullptr, nullptr, false) != 0) fail("manager load failed");
    if (items->GetCount() != expected) fail("manager loaded " + std::to_string(items->GetCount()) + " records");
}

// The rows of the records inserted by one prepared statement in one transaction, straight into
// the engine (a copy of the wage table in a database of the floor's own).
void plainInsert(RawFloorDb& floor, IQWT_YKYJ_TaxItems* items) {
    const std::string sql =
        "INSERT INTO QWT_YKYJ_GZXJB (KJYWRID, NSRID, SDYF, SDXM, KJYF, QSRQ, ZZRQ, SJLY, SRE, MSSD, JMSE, YKJSE, "
        "GXBZ, BZ) VALUES (?,?,?,?,?,?,?,?,?,?,?,?,?,?)";
    std::string nsrid, sdyf, sdxm, kjyf, bz;
    floor.insert(sql, items->GetCount(), [&](int i, BoundValues& values) {
        ComPtr<IQWT_YKYJ_TaxItem> r;
        items->GetTaxItem(i, r);
        r->GetNSRID(nsrid);
        r->GetSDYF(sdyf);
        r->GetSDXM(sdxm);
        r->GetKJYF(kjyf);
        r->GetBZ(bz);
        values = {std::int64_t{r->GetKJYWRID()}, nsrid, sdyf, sdxm, kjyf, dateToStr(r->GetQSRQ()),
                  dateToStr(r->GetZZRQ()), std::int64_t{r->GetSJLY()}, r->GetSRE().round2().toDouble(),
                  r->GetMSSD().round2().toDouble(), r->GetJMSE().round2().toDouble(),
                  r->GetYKJSE().round2().toDouble(), std::int64_t{r->GetGXBZ()}, bz};
    });
}

void managerSave(TQWT_YKYJ_TaxItemManagerGZXJ* manager, IQWT_YKYJ_TaxItems* items) {
    if (manager->SaveObjects(items, "SAVETYPE=INSERT;", nullptr) != 0) fail("manager save failed");
}

// The year of one payee: 12 months of `payees` payees each; the select of one payee's 12 months
// (the index by payee) against the select of the same payee's one month, over a spread of payees.
// Prints the median of each and their ratio (aim: the year within 5 ms).
void payeeYear(IDBMechanism* db, int payees, int samples) {
    std::vector<std::string> months;
    for (int m = 1; m <= 12; ++m) months.push_back(std::string("2018") + (m < 10 ? "0" : "") + std::to_string(m));
    for (const auto& month : months) seedMonth(db, payees, month);
    auto select = [&](const std::string& sql, const BoundValues& values, int expected) {
        ComPtr<IDBQuery> q;
        db->NewQuery(0, q);
        std::string error;
        if (!OpenQuery(q.get(), sql, values, error)) fail(error);
        int rows = 0;
        for (; !q->Eof(); q->Next()) ++rows;
        q->Close();
        if (rows != expected) fail("payee select read " + std::to_string(rows) + " rows");
    };
    const std::int64_t agent = TestEnv::AgentId;
    std::vector<double> year, month;
    char nsrid[32];
    for (int s = 0; s < samples * 20; ++s) {
        std::snprintf(nsrid, sizeof nsrid, "BENCHNSR%08d", 1 + (s * 7919) % payees);
        year.push_back(timed([&] {
                           select("SELECT t.* FROM QWT_YKYJ_GZXJB t WHERE t.KJYWRID=? AND t.NSRID=? AND t.SDYF>=? "
                                  "AND t.SDYF<=? ORDER BY t.SDYF",
                                  {agent, std::string(nsrid), months.front(), months.back()}, 12);
                       }).wall);
        month.push_back(timed([&] {
                            select("SELECT t.* FROM QWT_YKYJ_GZXJB t WHERE t.KJYWRID=? AND t.SDYF=? AND t.NSRID=?",
                                   {agent, months.back(), std::string(nsrid)}, 1);
                        }).wall);
    }
    for (const auto& m : months) clearMonth(db, m);
    std::printf("RESULT managers_payee_year_ms %.3f ms\n", median(year));
    std::printf("RESULT managers_payee_month_ms %.3f ms\n", median(month));
    std::printf("%d payees x 12 months: one payee's year %s (aim: 5 ms)\n", payees,
                median(year) <= 5.0 ? "within target" : "ABOVE target");
    std::printf("RESULT managers_payee_year_ratio %.2f x\n", median(year) / median(month));
}

double wallMedian(const std::vector<Timing>& t) {
    std::vector<double> v;
    for (const auto& x : t) v.push_back(x.wall);
    return median(v);
}

double cpuMedian(const std::vector<Timing>& t) {
    std::vector<double> v;
    for (const auto& x : t) v.push_back(x.cpu);
    return median(v);
}

}  // namespace

int main(int argc, char** argv) {
    int samples = 5;
    int count = 100000;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--samples" && i + 1 < argc) {
            samples = std::atoi(argv[++i]);
        } else {
            count = std::atoi(argv[i]);
        }
        if (samples < 1 || count < 1) {
            std::fprintf(stderr, "usage: %s [--samples N] [records]\n", argv[0]);
            return 2;
        }
    }
    auto& env = TestEnv::get();
    if (!env.ok()) {
        std::fprintf(stderr, "environment failed to start: %s\n", env.error().c_str());
        return 1;
    }
    try {
        env.resetDefaults();
        ManagerDoubles doubles;
        SBCBDouble();
        if (auto payees = env.payees()) payees->Init("", 0);
        auto db = env.db();
        EnsureWagetaxSchema(db.get());
        seedMonth(db.get(), count);
        RawFloorDb floor(db.get(), {"QWT_YKYJ_GZXJB"});
        {
            const TableRows month = snapshotRows(db.get(), "QWT_YKYJ_GZXJB", TestEnv::AgentId);
            floor.insert(month.insertSql, static_cast<int>(month.rows.size()),
                         [&](int i, BoundValues& values) { values = month.rows[static_cast<std::size_t>(i)]; });
        }
        auto manager = makeCom<TQWT_YKYJ_TaxItemManagerGZXJ>();
        if (manager->Init() != 0) fail("manager init failed");

        std::vector<Timing> raw, load, insert, save;
        ComPtr<IQWT_YKYJ_TaxItems> items;
        for (int s = 0; s < samples; ++s) {
            raw.push_back(timed([&] { rawLoad(floor, count); }));
            load.push_back(timed([&] { managerLoad(manager.get(), items, count); }));
            floor.exec("DELETE FROM QWT_YKYJ_GZXJB");
            insert.push_back(timed([&] { plainInsert(floor, items.get()); }));
            clearMonth(db.get());
            save.push_back(timed([&] { managerSave(manager.get(), items.get()); }));
            std::printf("sample %d (wall / processor ms): raw select %.1f / %.1f, manager load %.1f / %.1f, plain "
                        "insert %.1f / %.1f, manager save %.1f / %.1f\n",
                        s + 1, raw.back().wall, raw.back().cpu, load.back().wall, load.back().cpu,
                        insert.back().wall, insert.back().cpu, save.back().wall, save.back().cpu);
        }
        clearMonth(db.get());
        const double loadRatio = wallMedian(load) / wallMedian(raw);
        const double saveRatio = wallMedian(save) / wallMedian(insert);
        std::printf("RESULT managers_raw_select_ms %.1f ms\n", wallMedian(raw));
        std::printf("RESULT managers_load_ms %.1f ms\n", wallMedian(load));
        std::printf("RESULT managers_plain_insert_ms %.1f ms\n", wallMedian(insert));
        std::printf("RESULT managers_save_ms %.1f ms\n", wallMedian(save));
        std::printf("RESULT managers_load_cpu_ratio %.2f x\n", cpuMedian(load) / cpuMedian(raw));
        std::printf("RESULT managers_save_cpu_ratio %.2f x\n", cpuMedian(save) / cpuMedian(insert));
        std::printf("%d records: load %s (limit 2 x the raw select), save %s (limit 3 x the plain insert)\n", count,
                    loadRatio <= 2.0 ? "within target" : "ABOVE target",
                    saveRatio <= 3.0 ? "within target" : "ABOVE target");
        std::printf("RESULT managers_load_ratio %.2f x\n", loadRatio);
        std::printf("RESULT managers_save_ratio %.2f x\n", saveRatio);
        payeeYear(db.get(), std::min(count, 10000), samples);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_managers FAILED: %s\n", e.what());
        return 1;
    }
    return 0;
}
