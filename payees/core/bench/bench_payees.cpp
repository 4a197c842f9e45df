// The staff register on the program's encrypted database, each figure against a floor measured in
// the same run:
// - loading 20,000 payees of one agent against a raw read of the same rows straight from the
//   engine, and the look-ups and a page of them;
// - a list save of 10,000 payees (counted transactions: one) against writing the same rows, with
//   the same indexes, once through one prepared statement in one transaction;
// the floors work on a copy of the register's table and indexes in an encrypted database of their
// own, with none of the database component between (platform/dbhub/bench/rawfloor.h);
// - a single save (a new payee, an edit of a known one) with 10,000 payees in the register
//   against the same with 1,000, and against one row written and committed alone.
// Single saves of both registers and the one-row floor alternate, so that a slow spell of the
// machine weighs on all; the figures are medians.
//
// Usage: bench_payees [--saves N]   (default 60 saves of each kind and size)
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/db/dbloader.h"
#include "kernel/db/sqlbind.h"
#include "kernel/tests/support/test_host.h"
#include "payees/core/nsrdao.h"
#include "payees/core/nsritem.h"
#include "payees/core/nsrmanager.h"
#include "payees/core/nsrrules.h"
#include "platform/dbhub/bench/rawfloor.h"

namespace {

using namespace qwt;
using Clock = std::chrono::steady_clock;
using qwt::bench::RawFloorDb;

class BenchManager : public payees::TTaxNsrManager {
public:
    payees::NsrContext context;

protected:
    payees::NsrContext resolveContext() override { return context; }
};

// The database mechanism with its transactions counted, to show how many a save opens.
class CountingDB final : public ComObject<IDBMechanism> {
public:
    explicit CountingDB(ComPtr<IDBMechanism> db) : db_(std::move(db)) {}
    int begun = 0, committed = 0;

    void GetDBType(std::string& out) override { db_->GetDBType(out); }
    void GetConnectionObject(ComPtr<IDBConnection>& out) override { db_->GetConnectionObject(out); }
    void GetConnectionString(std::string& out) override { db_->GetConnectionString(out); }
    void SetConnectionString(const std::string& text) override { db_->SetConnectionString(text); }
    void NewQuery(int kind, ComPtr<IDBQuery>& out) override { db_->NewQuery(kind, out); }
    void NewCommand(int kind, ComPtr<IDBCommand>& out) override { db_->NewCommand(kind, out); }
    bool TableExists(const std::string& table) override { return db_->TableExists(table); }
    bool FieldExists(const std::string& table, const std::string& field) override {
        return db_->FieldExists(table, field);
    }
    bool BeginTrans() override {
        ++begun;
        return db_->BeginTrans();
    }
    bool CommitTrans() override {
        ++committed;
        return db_->CommitTrans();
    }
    bool RollbackTrans() override { return db_->RollbackTrans(); }
    void GetLastError(std::string& out) override { db_->GetLastError(out); }
    std::int64_t GetLastInsertRowId() override { return db_->GetLastInsertRowId(); }

private:
    ComPtr<IDBMechanism> db_;
};

std::string idCard(const std::string& body) { return body + payees::IdCardCheckChar(body); }

// A new payee numbered `i`, distinct within an agent.
ComPtr<INsrItem> newPayee(payees::TTaxNsrManager& m, int i) {
    char body[18];
    std::snprintf(body, sizeof body, "%06d19900101%03d", 110000 + i / 1000, i % 1000);
    ComPtr<INsrItem> p;
    m.NewNsrItem(p);
    p->SetXM("测试员工");
    p->SetZZLX("201");
    p->SetZZHM(idCard(body));
    p->SetGJ("156");
    p->SetRZSGLX(10);
    p->SetLXDH("13800000000");
    return p;
}

ComPtr<BenchManager> managerOf(IDBMechanism* db, std::int32_t agent) {
    auto m = makeCom<BenchManager>();
    m->context = {ComPtr<IDBMechanism>(db), agent, "202405"};
    m->Init("", 0);
    return m;
}

bool saveList(BenchManager& m, int first, int count) {
    ComPtr<INsrItems> list;
    m.NewNsrItems(list);
    for (int i = first; i < first + count; ++i) list->AddNsr(newPayee(m, i).get());
    return m.SaveObjects(list.get(), nullptr) == 0;
}

// The processor time of this thread: a save's own work, without the wait for the disk that its
// commit makes (which a busy machine stretches by tens of milliseconds).
double cpuMsNow() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

double median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

template <class F>
double medianMs(int runs, F&& f) {
    std::vector<double> t;
    for (int i = 0; i < runs; ++i) {
        auto start = Clock::now();
        f();
        t.push_back(msSince(start));
    }
    return median(t);
}

[[noreturn]] void fail(const char* what, IDBMechanism* db = nullptr) {
    std::string why;
    if (db) db->GetLastError(why);
    std::fprintf(stderr, "bench_payees FAILED: %s %s\n", what, why.c_str());
    std::exit(1);
}

// The main-table rows of an agent as stored, column by column in the table's order.
struct StoredRows {
    std::vector<const payees::NsrField*> fields;
    std::vector<std::vector<std::string>> texts;  // per row, per column
    std::vector<std::vector<bool>> nulls;
};

StoredRows readRows(IDBMechanism* db, std::int32_t agent) {
    StoredRows rows;
    std::string cols;
    for (const payees::NsrField& f : payees::NsrFields()) {
        if (f.table != payees::FieldTable::Main) continue;
        rows.fields.push_back(&f);
        cols += (cols.empty() ? "" : ", ") + std::string(f.name);
    }
    ComPtr<IDBQuery> q;
    db->NewQuery(0, q);
    q->SetSQL("SELECT " + cols + " FROM " + payees::kMainTable + " WHERE KJYWRID = ?");
    q->BindInt64(1, agent);
    if (!q->Open()) fail("read rows", db);
    ComPtr<IDBRecord> rec;
    q->GetRecord(rec);
    std::vector<ComPtr<IDBValue>> values(rows.fields.size());
    for (std::size_t i = 0; i < values.size(); ++i) rec->GetValueByIndex(static_cast<int>(i), values[i]);
    while (!q->Eof()) {
        rows.texts.emplace_back(values.size());
        rows.nulls.emplace_back(values.size());
        for (std::size_t i = 0; i < values.size(); ++i) {
            rows.nulls.back()[i] = values[i]->IsNull();
            values[i]->AsText(rows.texts.back()[i]);
        }
        q->Next();
    }
    q->Close();
    return rows;
}

// Stored row `r` as values to bind, under `agent` with a payee id and document number of its own
// (any distinct values keep the unique indexes as busy as the register's own).
BoundValues rowValues(const StoredRows& rows, std::size_t r, std::int64_t agent, const std::string& nsrid,
                      const std::string& zzhm) {
    BoundValues values;
    values.reserve(rows.fields.size());
    for (std::size_t c = 0; c < rows.fields.size(); ++c) {
        const std::string name = rows.fields[c]->name;
        if (name == "KJYWRID")
            values.emplace_back(agent);
        else if (name == "NSRID")
            values.emplace_back(nsrid);
        else if (name == "ZZHM")
            values.emplace_back(zzhm);
        else if (rows.nulls[r][c])
            values.emplace_back(nullptr);
        else if (rows.fields[c]->kind == payees::FieldKind::Int)
            values.emplace_back(static_cast<std::int64_t>(std::atoll(rows.texts[r][c].c_str())));
        else
            values.emplace_back(rows.texts[r][c]);
    }
    return values;
}

std::string insertSql(const StoredRows& rows) {
    std::string marks;
    for (std::size_t c = 0; c < rows.fields.size(); ++c) marks += c ? ", ?" : "?";
    return std::string("INSERT INTO ") + payees::kMainTable + " VALUES (" + marks + ")";
}

// The rows of `agent` copied into the floor's database as they are (not timed).
void copyRows(RawFloorDb& raw, IDBMechanism* db, std::int32_t agent) {
    const StoredRows rows = readRows(db, agent);
    raw.insert(insertSql(rows), static_cast<int>(rows.texts.size()), [&](int r, BoundValues& values) {
        const std::size_t at = static_cast<std::size_t>(r);
        std::string nsrid, zzhm;
        for (std::size_t c = 0; c < rows.fields.size(); ++c) {
            if (std::string(rows.fields[c]->name) == "NSRID") nsrid = rows.texts[at][c];
            if (std::string(rows.fields[c]->name) == "ZZHM") zzhm = rows.texts[at][c];
        }
        values = rowValues(rows, at, agent, nsrid, zzhm);
    });
}

// The floor of the list save: the same rows written once, one prepared insert, one transaction,
// straight into the engine.
double floorListInsert(RawFloorDb& raw, const StoredRows& rows) {
    const std::string sql = insertSql(rows);
    auto start = Clock::now();
    raw.insert(sql, static_cast<int>(rows.texts.size()), [&](int r, BoundValues& values) {
        values = rowValues(rows, static_cast<std::size_t>(r), 4, "F" + std::to_string(r), "Z" + std::to_string(r));
    });
    return msSince(start);
}

constexpr int kSmall = 1000, kLarge = 10000;

// Medians of the single saves, at 1,000 ([0]) and at 10,000 ([1]) payees, and of the one-row floor.
struct SingleSaves {
    double add[2], edit[2], floor;
    double addCpu[2], editCpu[2], floorCpu;
};

// Single saves into the registers of agents 3 (1,000 payees) and 4 (10,000), new payees and edits,
// alternating with one row written and committed alone straight into the engine.
SingleSaves timeSingleSaves(IDBMechanism* db, RawFloorDb& raw, const StoredRows& stored, int saves) {
    auto small = managerOf(db, 3);
    auto large = managerOf(db, 4);
    if (small->GetNsrCount() != kSmall || large->GetNsrCount() != kLarge) fail("registers not as saved");
    const std::string oneSql = insertSql(stored);
    struct Times {
        std::vector<double> wall, cpu;
    };
    Times addSmall, addLarge, editSmall, editLarge, floorOne;
    auto timed = [](Times& out, auto&& step) {
        const double cpu = cpuMsNow();
        auto start = Clock::now();
        step();
        out.wall.push_back(msSince(start));
        out.cpu.push_back(cpuMsNow() - cpu);
    };
    auto timeAdd = [&](BenchManager& reg, int i, Times& out) {
        ComPtr<INsrItem> p = newPayee(reg, i);
        timed(out, [&] {
            if (reg.SaveNsrItem(p.get()) != 0) fail("single save");
        });
    };
    auto timeEdit = [&](BenchManager& reg, int k, Times& out) {
        ComPtr<INsrItems> list;
        reg.GetNsrItems(list);
        ComPtr<INsrItem> known, copy;
        list->GetItem((k * 7919) % kSmall, known);  // spread over the register
        known->Clone(copy);
        copy->SetLXDH(k % 2 ? "13900000000" : "13700000000");
        timed(out, [&] {
            if (reg.SaveNsrItem(copy.get()) != 0) fail("single edit");
        });
    };
    for (int k = 0; k < saves; ++k) {
        timeAdd(*small, kLarge + k, addSmall);
        timeAdd(*large, kLarge + k, addLarge);
        timeEdit(*small, k, editSmall);
        timeEdit(*large, k, editLarge);
        const BoundValues row =
            rowValues(stored, static_cast<std::size_t>(k), 5, "F" + std::to_string(k), "Z" + std::to_string(k));
        timed(floorOne, [&] { raw.insert(oneSql, 1, [&](int, BoundValues& values) { values = row; }); });
    }
    return {{median(addSmall.wall), median(addLarge.wall)},
            {median(editSmall.wall), median(editLarge.wall)},
            median(floorOne.wall),
            {median(addSmall.cpu), median(addLarge.cpu)},
            {median(editSmall.cpu), median(editLarge.cpu)},
            median(floorOne.cpu)};

}

}  // namespace

int main(int argc, char** argv) {
    int saves = 60;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--saves" && i + 1 < argc) saves = std::atoi(argv[++i]);
        if (saves < 1) {
            std::fprintf(stderr, "usage: %s [--saves N]\n", argv[0]);
            return 2;
        }
    }
    qwt::test::TestHost::start();
    char pattern[] = "/tmp/payeesbenchXXXXXX";
    if (!mkdtemp(pattern)) return 1;
    const std::string folder = std::string(pattern) + "/";
    ComPtr<IDBService> service;
    if (!NewDBService(qwt::test::appDir() + "/dbhub.so", service)) return 1;
    const std::string config =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><DBCONFIG><DATABASES><DATABASE><NAME>Bench</NAME>"
        "<ENABLE>True</ENABLE><DBTYPE>SQLITE3</DBTYPE><CONTYPE>SQLITE</CONTYPE><LOCALDB>" + folder +
        "bench.db</LOCALDB><CONSTR>Provider=wxsqlite3.dll;Data Source=%LOCALDB%;Username=;Password=bench;</CONSTR>"
        "</DATABASE></DATABASES></DBCONFIG>";
    ComPtr<IDBMechanism> db;
    if (!service->LoadConfigText(folder, config, 0, 0) || !service->GetConnection("Bench", db)) return 1;

    // ---- loading ----
    constexpr int kCount = 20000;
    double saveMs = medianMs(1, [&] {
        if (!saveList(*managerOf(db.get(), 1), 0, kCount)) fail("save 20000");
    });
    if (!saveList(*managerOf(db.get(), 2), 0, kCount)) fail("save agent 2");  // rows every query must leave out

    // Baseline: every column of the agent's rows read as text straight from the engine, no records
    // made, from a copy of both agents' rows in the floor's own encrypted database.
    RawFloorDb raw(db.get(), {payees::kMainTable});
    copyRows(raw, db.get(), 1);
    copyRows(raw, db.get(), 2);
    std::size_t rawCells = 0;
    double rawMs = medianMs(5, [&] {
        rawCells = raw.readAll(std::string("SELECT * FROM ") + payees::kMainTable + " z WHERE z.KJYWRID = ?",
                               {std::int64_t{1}});
    });
    if (rawCells == 0) fail("the floor read nothing");
    int loaded = 0;
    double loadMs = medianMs(5, [&] { loaded = managerOf(db.get(), 1)->GetNsrCount(); });
    auto m = managerOf(db.get(), 1);
    ComPtr<INsrItems> items;
    m->GetNsrItems(items);
    std::vector<std::string> ids;
    for (int i = 0; i < items->GetCount(); ++i) {
        ComPtr<INsrItem> p;
        items->GetItem(i, p);
        std::string id;
        p->GetNSRID(id);
        ids.push_back(id);
    }
    int hits = 0;
    double lookupMs = medianMs(5, [&] {
        for (const auto& id : ids) hits += items->IndexOfNSRID(id) >= 0;
    });
    ComPtr<INsrQueryCondition> c;
    m->NewQueryCondition(c);
    ComPtr<INsrItems> page;
    m->NewNsrItems(page);
    std::int32_t total = 0;
    double pageMs = medianMs(5, [&] { m->LoadObjectsByPage(page.get(), true, nullptr, c.get(), 20, 500, total); });

    // ---- a list save of 10,000 payees, its transactions counted ----
    auto counting = makeCom<CountingDB>(db);
    double listMs = 0;
    {
        auto filler = managerOf(counting.get(), 4);
        counting->begun = counting->committed = 0;
        auto start = Clock::now();
        if (!saveList(*filler, 0, kLarge)) fail("list save 10000");
        listMs = msSince(start);
    }
    const int listTransactions = counting->begun;
    const StoredRows stored = readRows(db.get(), 4);
    if (static_cast<int>(stored.texts.size()) != kLarge) fail("list save stored a different count");
    const double floorListMs = floorListInsert(raw, stored);
    if (!saveList(*managerOf(db.get(), 3), 0, kSmall)) fail("list save 1000");

    // ---- single saves with 1,000 and with 10,000 payees in the register ----
    const SingleSaves single = timeSingleSaves(db.get(), raw, stored, saves);
    const double addS = single.add[0], addL = single.add[1], editS = single.edit[0], editL = single.edit[1],
                 floor1 = single.floor;
    const double addSc = single.addCpu[0], addLc = single.addCpu[1], editSc = single.editCpu[0],
                 editLc = single.editCpu[1], floor1c = single.floorCpu;

    std::error_code ec;
    std::filesystem::remove_all(pattern, ec);
    std::printf("payees loaded %d (of %d per agent), lookups hit %d\n", loaded, kCount, hits / 5);
    std::printf("list save of %d payees: %.1f ms in %d transaction(s); the same rows written once: %.1f ms\n",
                kLarge, listMs, listTransactions, floorListMs);
    std::printf("single save, median of %d: new payee %.2f ms at %d, %.2f ms at %d; edit %.2f ms at %d, "
                "%.2f ms at %d; one row written and committed alone %.2f ms\n",
                saves, addS, kSmall, addL, kLarge, editS, kSmall, editL, kLarge, floor1);
    std::printf("  processor time of the same: new payee %.3f ms at %d, %.3f ms at %d; edit %.3f ms at %d, %.3f ms "
                "at %d; one row alone %.3f ms\n",
                addSc, kSmall, addLc, kLarge, editSc, kSmall, editLc, kLarge, floor1c);
    std::printf("RESULT payees_save_20000_ms %.1f ms\n", saveMs);
    std::printf("RESULT payees_raw_read_ms %.1f ms\n", rawMs);
    std::printf("RESULT payees_load_20000_ms %.1f ms\n", loadMs);
    std::printf("RESULT payees_load_ratio %.2f x\n", loadMs / rawMs);
    std::printf("RESULT payees_lookup_ns %.1f ns\n", lookupMs * 1e6 / static_cast<double>(ids.size()));
    std::printf("RESULT payees_page_500_ms %.1f ms\n", pageMs);
    std::printf("RESULT payees_list_save_10000_ms %.1f ms\n", listMs);
    std::printf("RESULT payees_list_save_transactions %d\n", listTransactions);
    std::printf("RESULT payees_list_save_ratio %.2f x\n", listMs / floorListMs);
    std::printf("RESULT payees_single_add_ms_1000 %.2f ms\n", addS);
    std::printf("RESULT payees_single_add_ms_10000 %.2f ms\n", addL);
    std::printf("RESULT payees_single_edit_ms_1000 %.2f ms\n", editS);
    std::printf("RESULT payees_single_edit_ms_10000 %.2f ms\n", editL);
    std::printf("RESULT payees_single_add_growth_10000_vs_1000 %.2f x\n", addL / addS);
    std::printf("RESULT payees_single_edit_growth_10000_vs_1000 %.2f x\n", editL / editS);
    std::printf("RESULT payees_single_save_ratio_10000 %.2f x\n", std::max(addL, editL) / floor1);
    std::printf("RESULT payees_single_add_cpu_growth_10000_vs_1000 %.2f x\n", addLc / addSc);
    std::printf("RESULT payees_single_edit_cpu_growth_10000_vs_1000 %.2f x\n", editLc / editSc);
    std::printf("RESULT payees_single_save_cpu_ratio_10000 %.2f x\n", std::max(addLc, editLc) / floor1c);
    return loaded == kCount && listTransactions == 1 ? 0 : 1;
}
