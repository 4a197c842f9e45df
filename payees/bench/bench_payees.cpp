// The staff register on the program's encrypted database, each figure against a floor measured in
// the same run:
// - loading 20,000 payees of one agent against a raw read of the same rows through the same
//   component, and the look-ups and a page of them;
// - a list save of 10,000 payees (counted transactions: one) against writing the same rows, with
//   the same indexes, once through one prepared statement in one transaction;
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
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kernel/info/dbloader.h"
#include "kernel/tests/support/test_host.h"
#include "payees/nsrdao.h"
#include "payees/nsritem.h"
#include "payees/nsrmanager.h"
#include "payees/nsrrules.h"

namespace {

using namespace qwt;
using Clock = std::chrono::steady_clock;

// A payee manager whose database, agent and period come from a public field. managerOf fills the
// field before it calls Init, so resolveContext has its answer ready whenever the base class asks
// for it.
class BenchManager : public payees::TTaxNsrManager {
public:
    payees::NsrContext context;

protected:
    payees::NsrContext resolveContext() override { return context; }
};

// The database mechanism with its transactions counted, to show how many a save opens.
class CountingDB final : public ComObject<IDBMechanism> {
public:
    // Holds a counted reference to the wrapped mechanism and forwards each call to it, so a
    // manager built on this object writes into the same database as one built on the plain
    // mechanism.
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
        // Counted before the call is forwarded, so a begin that the database refuses is counted
        // too.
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
    // Six, eight and three digits make 17 characters, which with the terminating null fill the
    // buffer exactly; idCard then appends the check character. Payee 12345 gets 110012, 19900101
    // and 345. Splitting the number into thousands and remainder keeps the document numbers
    // distinct.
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

// Makes a separate manager on each call, so two calls for the same agent give two instances that
// share only the database. The context must be in place before Init runs.
ComPtr<BenchManager> managerOf(IDBMechanism* db, std::int32_t agent) {
    auto m = makeCom<BenchManager>();
    m->context = {ComPtr<IDBMechanism>(db), agent, "202405"};
    m->Init("", 0);
    return m;
}

// Saves the payees numbered first to first + count - 1 in one SaveObjects call, where 0 means
// success. The payees are built here as well, so a time taken around this function includes making
// them.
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
    // Seconds and nanoseconds are both brought to milliseconds: 2 s and 500,000 ns give 2000.5.
    return t.tv_sec * 1000.0 + t.tv_nsec / 1e6;
}

double msSince(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

// Takes its own copy, so sorting leaves the caller's samples in the order they were measured. With
// an even count it picks the upper of the two middle values: of 60 samples, index 30 is the 31st
// smallest. The list must not be empty, which main ensures by refusing fewer than one save.
double median(std::vector<double> t) {
    std::sort(t.begin(), t.end());
    return t[t.size() / 2];
}

// Runs f the given number of times and returns the median time. Whatever f changes adds up over
// the runs, which matters for counters such as hits in main. With one run the result is simply
// that run's time.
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

// Prints the reason to stderr, away from the RESULT lines on stdout, and ends the program with
// status 1. Since it does not return, callers use it as a guard without any further error path.
// The database's own error text is added only when a mechanism is passed.
[[noreturn]] void fail(const char* what, IDBMechanism* db = nullptr) {
    std::string why;
    if (db) db->GetLastError(why);
    std::fprintf(stderr, "bench_payees FAILED: %s %s\n", what, why.c_str());
    std::exit(1);
}

// Runs one statement on a command of its own; a failure ends the run with the statement as the
// message.
void exec(IDBMechanism* db, const std::string& sql) {
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    if (!cmd->ExecSQL(sql)) fail(sql.c_str(), db);
}

// The main-table rows of an agent as stored, column by column in the table's order.
struct StoredRows {
    // Entry c describes column c of each row, so fields, texts[r] and nulls[r] have the same
    // length and are read with the same index.
    std::vector<const payees::NsrField*> fields;
    std::vector<std::vector<std::string>> texts;  // per row, per column
    // Kept apart from the texts because a null and an empty string must be written back
    // differently.
    std::vector<std::vector<bool>> nulls;
};

// Reads the agent's rows into memory, so that the floors can write the same data without any
// reading inside their timed part. The select list follows NsrFields, and that order carries
// through to insertSql and bindRow.
StoredRows readRows(IDBMechanism* db, std::int32_t agent) {
    StoredRows rows;
    std::string cols;
    for (const payees::NsrField& f : payees::NsrFields()) {
        // Fields kept in other tables are no columns of this one and would break the select.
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
    // The value objects are fetched once and read again after each Next, so the loop relies on
    // them following the query's current row. Values are indexed from 0, while bound parameters
    // start at 1.
    for (std::size_t i = 0; i < values.size(); ++i) rec->GetValueByIndex(static_cast<int>(i), values[i]);
    while (!q->Eof()) {
        // Adds a row already sized to the column count, so the loop below can assign by index.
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

// A table of the main table's columns and indexes, for the floors.
void makeFloorTable(IDBMechanism* db, const std::string& name) {
    // Dropping an earlier table of the name lets the floor start empty.
    exec(db, "DROP TABLE IF EXISTS " + name);
    // WHERE 0 matches no row, so only the columns are taken over, in the same order. SQLite copies
    // no indexes with CREATE TABLE AS, which is why they are created one by one below.
    exec(db, "CREATE TABLE " + name + " AS SELECT * FROM " + payees::kMainTable + " WHERE 0");
    exec(db, "CREATE UNIQUE INDEX " + name + "_PK ON " + name + " (KJYWRID, NSRID)");
    // Under NOCASE two document numbers that differ only in the case of ASCII letters count as
    // equal, so one agent cannot hold both with the same ZZLX.
    exec(db, "CREATE UNIQUE INDEX " + name + "_ZJ ON " + name + " (KJYWRID, ZZLX, ZZHM COLLATE NOCASE)");
    exec(db, "CREATE INDEX " + name + "_GH ON " + name + " (KJYWRID, GH, NSRID)");
}

// Binds stored row `r` to the insert, under `agent` with a payee id and document number of its own
// (any distinct values keep the unique indexes as busy as the register's own).
void bindRow(IDBCommand* cmd, const StoredRows& rows, std::size_t r, std::int64_t agent, const std::string& nsrid,
             const std::string& zzhm) {
    for (std::size_t c = 0; c < rows.fields.size(); ++c) {
        const int at = static_cast<int>(c) + 1;
        const std::string name = rows.fields[c]->name;
        // The three replaced columns are tested first, so their stored values are ignored. The
        // null test has to come before the integer one, because atoll would turn the text of a
        // null into 0.
        if (name == "KJYWRID")
            cmd->BindInt64(at, agent);
        else if (name == "NSRID")
            cmd->BindText(at, nsrid);
        else if (name == "ZZHM")
            cmd->BindText(at, zzhm);
        else if (rows.nulls[r][c])
            cmd->BindNull(at);
        else if (rows.fields[c]->kind == payees::FieldKind::Int)
            cmd->BindInt64(at, std::atoll(rows.texts[r][c].c_str()));
        else
            cmd->BindText(at, rows.texts[r][c]);
    }
}

// Builds one mark per column, "?, ?, ?" for three. No column names are given, so the values go in
// by position and the order of rows.fields must match the table's.
std::string insertSql(const std::string& table, const StoredRows& rows) {
    std::string marks;
    for (std::size_t c = 0; c < rows.fields.size(); ++c) marks += c ? ", ?" : "?";
    return "INSERT INTO " + table + " VALUES (" + marks + ")";
}

// The floor of the list save: the same rows written once, one prepared insert, one transaction.
double floorListInsert(IDBMechanism* db, const StoredRows& rows) {
    // The table, its indexes and the insert text are prepared before the clock starts; the time
    // covers only begin, binding, inserts and commit.
    makeFloorTable(db, "BENCH_FLOOR_LIST");
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    cmd->AddSQL(insertSql("BENCH_FLOOR_LIST", rows));
    auto start = Clock::now();
    if (!db->BeginTrans()) fail("begin", db);
    for (std::size_t r = 0; r < rows.texts.size(); ++r) {
        // Row 12 gets payee id "F12" and document number "Z12", which keeps both unique indexes
        // free of clashes.
        bindRow(cmd.get(), rows, r, 4, "F" + std::to_string(r), "Z" + std::to_string(r));
        if (!cmd->Execute()) fail("floor insert", db);
    }
    if (!db->CommitTrans()) fail("commit", db);
    return msSince(start);
}

}  // namespace

int main(int argc, char** argv) {
    int saves = 60;
    for (int i = 1; i < argc; ++i) {
        // A --saves without a number after it is ignored, while a value that atoi reads as 0 ends
        // in the usage message.
        if (std::string(argv[i]) == "--saves" && i + 1 < argc) saves = std::atoi(argv[++i]);
        if (saves < 1) {
            std::fprintf(stderr, "usage: %s [--saves N]\n", argv[0]);
            return 2;
        }
    }
    qwt::test::TestHost::start();
    // mkdtemp writes the chosen name over the X characters, so this must be a writable array and
    // not a pointer to a literal.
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
    // One run only, because a second would save the same payees into a register that already holds
    // them.
    double saveMs = medianMs(1, [&] {
        if (!saveList(*managerOf(db.get(), 1), 0, kCount)) fail("save 20000");
    });
    if (!saveList(*managerOf(db.get(), 2), 0, kCount)) fail("save agent 2");  // rows every query must leave out

    // Baseline: every column of the agent's rows read as text, no records made.
    double rawMs = medianMs(5, [&] {
        ComPtr<IDBQuery> q;
        db->NewQuery(0, q);
        q->SetSQL(std::string("SELECT * FROM ") + payees::kMainTable + " z WHERE z.KJYWRID = ?");
        q->BindInt64(1, 1);
        q->Open();
        ComPtr<IDBRecord> rec;
        q->GetRecord(rec);
        std::vector<ComPtr<IDBValue>> values(static_cast<std::size_t>(rec->GetFieldCount()));
        for (std::size_t i = 0; i < values.size(); ++i) rec->GetValueByIndex(static_cast<int>(i), values[i]);
        // One string is reused for all the cells, so the baseline does not construct a new one per
        // value.
        std::string text;
        while (!q->Eof()) {
            for (auto& v : values) v->AsText(text);
            q->Next();
        }
        q->Close();
    });
    int loaded = 0;
    // Each run builds a new manager, so the time includes its Init as well as the load. The count
    // is kept for the exit status.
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
        // Adds up over the five runs: with every id found it ends at 100,000, and the report
        // divides by 5.
        for (const auto& id : ids) hits += items->IndexOfNSRID(id) >= 0;
    });
    ComPtr<INsrQueryCondition> c;
    m->NewQueryCondition(c);
    ComPtr<INsrItems> page;
    m->NewNsrItems(page);
    std::int32_t total = 0;
    double pageMs = medianMs(5, [&] { m->LoadObjectsByPage(page.get(), true, nullptr, c.get(), 20, 500, total); });

    // ---- a list save of 10,000 payees, its transactions counted ----
    constexpr int kSmall = 1000, kLarge = 10000;
    // Only the list save of agent 4 goes through the counter. The agents are kept apart by
    // purpose: 1 and 2 for loading, 3 for the small register, 4 for the large one, 5 for the
    // one-row floor.
    auto counting = makeCom<CountingDB>(db);
    double listMs = 0;
    {
        auto filler = managerOf(counting.get(), 4);
        // Cleared after the manager is set up, so that only transactions of the save itself are
        // counted.
        counting->begun = counting->committed = 0;
        auto start = Clock::now();
        if (!saveList(*filler, 0, kLarge)) fail("list save 10000");
        listMs = msSince(start);
    }
    const int listTransactions = counting->begun;
    const StoredRows stored = readRows(db.get(), 4);
    // The two times can be compared only if the floor writes as many rows as the save did.
    if (static_cast<int>(stored.texts.size()) != kLarge) fail("list save stored a different count");
    const double floorListMs = floorListInsert(db.get(), stored);
    if (!saveList(*managerOf(db.get(), 3), 0, kSmall)) fail("list save 1000");

    // ---- single saves with 1,000 and with 10,000 payees in the register ----
    auto small = managerOf(db.get(), 3);
    auto large = managerOf(db.get(), 4);
    if (small->GetNsrCount() != kSmall || large->GetNsrCount() != kLarge) fail("registers not as saved");
    makeFloorTable(db.get(), "BENCH_FLOOR_ONE");
    // One command serves every floor row and is bound afresh each time, so its text is set only
    // once.
    ComPtr<IDBCommand> one;
    db->NewCommand(0, one);
    one->AddSQL(insertSql("BENCH_FLOOR_ONE", stored));
    // Wall and processor times of the same steps, one entry in each per step.
    struct Times {
        std::vector<double> wall, cpu;
    };
    Times addSmall, addLarge, editSmall, editLarge, floorOne;
    // Takes both clocks around the step. Callers prepare their data beforehand, so only the save
    // or the floor's transaction is measured.
    auto timed = [](Times& out, auto&& step) {
        const double cpu = cpuMsNow();
        auto start = Clock::now();
        step();
        out.wall.push_back(msSince(start));
        out.cpu.push_back(cpuMsNow() - cpu);
    };
    auto timeAdd = [&](BenchManager& reg, int i, Times& out) {
        // Built outside the timed step, so creating the payee does not count as saving it.
        ComPtr<INsrItem> p = newPayee(reg, i);
        timed(out, [&] {
            if (reg.SaveNsrItem(p.get()) != 0) fail("single save");
        });
    };
    auto timeEdit = [&](BenchManager& reg, int k, Times& out) {
        ComPtr<INsrItems> list;
        reg.GetNsrItems(list);
        ComPtr<INsrItem> known, copy;
        // The step is prime to 1000, so the positions do not repeat within 1,000 edits: k = 1, 2,
        // 3 give 919, 838, 757. The modulus is the small register's size for both, which keeps the
        // index in range in either one and edits the same positions in each.
        list->GetItem((k * 7919) % kSmall, known);  // spread over the register
        // The change is made on a clone, so the item obtained from the register is not the one
        // altered before the save. Both phone numbers differ from the one newPayee sets, so the
        // first edit of a payee brings a new value.
        known->Clone(copy);
        copy->SetLXDH(k % 2 ? "13900000000" : "13700000000");
        timed(out, [&] {
            if (reg.SaveNsrItem(copy.get()) != 0) fail("single edit");
        });
    };
    for (int k = 0; k < saves; ++k) {
        // Numbers from 10,000 upwards lie above those already in either register, so each add is a
        // new document number. The registers grow a little on the way: 60 saves take them to 1,060
        // and 10,060.
        timeAdd(*small, kLarge + k, addSmall);
        timeAdd(*large, kLarge + k, addLarge);
        timeEdit(*small, k, editSmall);
        timeEdit(*large, k, editLarge);
        timed(floorOne, [&] {
            if (!db->BeginTrans()) fail("begin", db.get());
            // Row k of the stored list supplies the other columns, under agent 5 and an id of its
            // own. Binding is inside the timed step, as is the commit that the single saves also
            // have to make.
            bindRow(one.get(), stored, static_cast<std::size_t>(k), 5, "F" + std::to_string(k), "Z" + std::to_string(k));
            if (!one->Execute() || !db->CommitTrans()) fail("one-row floor", db.get());
        });
    }
    const double addS = median(addSmall.wall), addL = median(addLarge.wall), editS = median(editSmall.wall),
                 editL = median(editLarge.wall), floor1 = median(floorOne.wall);
    const double addSc = median(addSmall.cpu), addLc = median(addLarge.cpu), editSc = median(editSmall.cpu),
                 editLc = median(editLarge.cpu), floor1c = median(floorOne.cpu);

    // With an error code the removal does not throw, so a folder that cannot be deleted does not
    // cost the figures.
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
    // How many times the raw read a full load takes: 60 ms against 20 ms prints 3.00.
    std::printf("RESULT payees_load_ratio %.2f x\n", loadMs / rawMs);
    // The median covers one look-up of each id, so it is divided by their number: 4 ms for 20,000
    // ids is 200 ns each.
    std::printf("RESULT payees_lookup_ns %.1f ns\n", lookupMs * 1e6 / static_cast<double>(ids.size()));
    std::printf("RESULT payees_page_500_ms %.1f ms\n", pageMs);
    std::printf("RESULT payees_list_save_10000_ms %.1f ms\n", listMs);
    std::printf("RESULT payees_list_save_transactions %d\n", listTransactions);
    std::printf("RESULT payees_list_save_ratio %.2f x\n", listMs / floorListMs);
    std::printf("RESULT payees_single_add_ms_1000 %.2f ms\n", addS);
    std::printf("RESULT payees_single_add_ms_10000 %.2f ms\n", addL);
    std::printf("RESULT payees_single_edit_ms_1000 %.2f ms\n", editS);
    std::printf("RESULT payees_single_edit_ms_10000 %.2f ms\n", editL);
    // A value near 1 means that a save costs the same whatever the register's size; 10 would mean
    // that it grows in step with the number of payees.
    std::printf("RESULT payees_single_add_growth_10000_vs_1000 %.2f x\n", addL / addS);
    std::printf("RESULT payees_single_edit_growth_10000_vs_1000 %.2f x\n", editL / editS);
    // The slower of adding and editing is set against the floor, so neither can hide behind the
    // other.
    std::printf("RESULT payees_single_save_ratio_10000 %.2f x\n", std::max(addL, editL) / floor1);
    std::printf("RESULT payees_single_add_cpu_growth_10000_vs_1000 %.2f x\n", addLc / addSc);
    std::printf("RESULT payees_single_edit_cpu_growth_10000_vs_1000 %.2f x\n", editLc / editSc);
    std::printf("RESULT payees_single_save_cpu_ratio_10000 %.2f x\n", std::max(addLc, editLc) / floor1c);
    // The status depends only on the loaded count and on the list save using a single transaction.
    // Slow figures are reported but do not fail the run, since they vary with the machine.
    return loaded == kCount && listTransactions == 1 ? 0 : 1;
}
