// One income month computed and saved for 1,000, 10,000 and 100,000 payees (normal wages, one
// one-off labour row and an annual bonus each) on the program folder's encrypted database,
// against a plain insert of the very same result rows straight into the engine (copies of the
// result tables in an encrypted database of the baseline's own) in the same run. The whole-month
// run must stay within 3x that insert at 100,000 payees and grow linearly.
//
// Every size is sampled several times (engine and baseline alternating, on fresh data each time)
// and the medians are compared, since a single sample on these machines varies by a third. The
// phases are printed for the last sample: the first runs on a database file that still grows.
//
// Usage: bench_calc [--samples N] [payee counts...]   (default 3 samples of 1000 10000 100000)
#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <unistd.h>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "platform/dbhub/bench/rawfloor.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/calc/calcrecord.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/tests/support/calcenv.h"
#include "wagetax/core/tests/support/yearrun.h"

namespace {

using namespace qwt;
using namespace qwt::wagetax;
using namespace qwt::wagetax::test;
using namespace qwt::testsupport;
using qwt::bench::RawFloorDb;
using Clock = std::chrono::steady_clock;

// The process's processor time (user and system), which a busy machine disturbs less than the
// wall clock: printed beside the wall times to tell a slower run from a busier machine.
double cpuMs() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto ms = [](const timeval& t) { return t.tv_sec * 1000.0 + t.tv_usec / 1000.0; };
    return ms(usage.ru_utime) + ms(usage.ru_stime);
}

// The page faults the process has taken: new memory is given a page at a time, and a run that
// touches much of it pays for that beside its own work.
long faultsNow() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_minflt + usage.ru_majflt;
}

// The bytes the process has read and written through system calls (/proc/self/io): with the
// encrypted database's small pages, what a run writes to the file and its journal is most of its
// cost, so the run's figures are printed beside the plain insert's.
struct IoCount {
    double readKiB = 0, writtenKiB = 0;
};

IoCount ioNow() {
    IoCount io;
    std::ifstream in("/proc/self/io");
    std::string key;
    double value = 0;
    while (in >> key >> value) {
        if (key == "rchar:") io.readKiB = value / 1024.0;
        if (key == "wchar:") io.writtenKiB = value / 1024.0;
    }
    return io;
}

IoCount ioSince(const IoCount& start) {
    const IoCount now = ioNow();
    return {now.readKiB - start.readKiB, now.writtenKiB - start.writtenKiB};
}

double msSince(Clock::time_point start, Clock::time_point end = Clock::now()) {
    return std::chrono::duration<double, std::milli>(end - start).count();
}

[[noreturn]] void fail(const std::string& what) { throw std::runtime_error(what); }

std::string dbError(IDBMechanism* db, IDBCommand* cmd) {
    std::string e;
    if (cmd) cmd->GetLastError(e);
    if (e.empty() && db) db->GetLastError(e);
    return e;
}

// ---- the month's data ---------------------------------------------------------------------------

std::string payeeId(int i) {
    char id[32];
    std::snprintf(id, sizeof id, "BENCHNSR%08d", i);
    return id;
}

// Amounts that differ between payees so that the tax brackets and the rounding vary.
Currency wageOf(int i) { return Currency::fromInt(4000 + (i % 97) * 350) + Currency::fromRaw((i % 100) * 100); }
Currency insuranceOf(int i) { return Currency::fromInt(300 + (i % 13) * 40); }
Currency labourOf(int i) { return Currency::fromInt(800 + (i % 41) * 250); }
Currency bonusOf(int i) { return Currency::fromInt(3000 + (i % 53) * 1500); }

// The payees of one size in the register's loaded list, taken out again from the end (a deletion
// anywhere else would make every later look-up rebuild the list's index).
class BenchPayees {
public:
    explicit BenchPayees(int n) : list_(RegisterPayees()), first_(list_->GetCount()) {
        for (int i = 0; i < n; ++i) {
            auto p = NewPayee(payeeId(i), "测试员工", "", "201", PayeeIdentityNumber(i));
            p->SetNSRZT(0);
            p->SetSBZT(2);
            p->SetRZSGLX(10);
            p->SetSFKCJCFY(1);
            p->SetRZSGRQ(encodeDate(2018, 1, 1));
            list_->AddNsr(p.get());
        }
    }
    ~BenchPayees() {
        for (int at = list_->GetCount() - 1; at >= first_; --at) list_->Delete(at);
    }
    BenchPayees(const BenchPayees&) = delete;
    BenchPayees& operator=(const BenchPayees&) = delete;

private:
    ComPtr<INsrItems> list_;
    int first_;
};

// One prepared statement run once per row, all inside the caller's transaction.
class Prepared {
public:
    Prepared(IDBMechanism* db, const std::string& sql) : db_(db), sql_(sql) {
        db->NewCommand(0, cmd_);
        if (!cmd_) fail("创建数据库命令失败");
        cmd_->AddSQL(sql);
    }
    IDBCommand* operator->() const { return cmd_.get(); }
    void run() {
        if (!cmd_->Execute()) fail("执行失败：" + sql_ + "：" + dbError(db_, cmd_.get()));
    }

private:
    IDBMechanism* db_;
    std::string sql_;
    ComPtr<IDBCommand> cmd_;
};

void bindAmount(IDBCommand* cmd, int index, Currency value) { cmd->BindFloat(index, value.toDouble()); }

void insertDetails(IDBMechanism* db, int n) {
    const std::int64_t agent = TestEnv::AgentId;
    const std::string month = TestEnv::Month;
    if (!db->BeginTrans()) fail("开始事务失败：" + dbError(db, nullptr));
    try {
        Prepared wage(db, "INSERT INTO QWT_YKYJ_GZXJB (KJYWRID, WYID, NSRID, SDYF, SDXM, KJYF, SRE, BQZXKCHJ, "
                          "BQQTKCHJ, GXBZ) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, 1)");
        Prepared labour(db, "INSERT INTO QWT_YKYJ_FGZXJB (KJYWRID, WYID, NSRID, SDYF, SDXM, KJYF, SRE, GXBZ) "
                            "VALUES (?, ?, ?, ?, ?, ?, ?, 1)");
        Prepared bonus(db, "INSERT INTO QWT_YKYJ_QNJMXB (KJYWRID, WYID, NSRID, SDYF, SDXM, KJYF, SRE, GXBZ) "
                           "VALUES (?, ?, ?, ?, ?, ?, ?, 1)");
        for (int i = 0; i < n; ++i) {
            const std::string id = payeeId(i);
            auto common = [&](Prepared& p, const char* prefix, const char* sdxm) {
                p->BindInt64(1, agent);
                p->BindText(2, prefix + id);
                p->BindText(3, id);
                p->BindText(4, month);
                p->BindText(5, sdxm);
                p->BindText(6, "201902");
            };
            common(wage, "GZ", "0101");
            bindAmount(wage.operator->(), 7, wageOf(i));
            bindAmount(wage.operator->(), 8, insuranceOf(i));
            bindAmount(wage.operator->(), 9, Currency());
            wage.run();
            common(labour, "LW", "0401");
            bindAmount(labour.operator->(), 7, labourOf(i));
            labour.run();
            common(bonus, "NJ", "0103");
            bindAmount(bonus.operator->(), 7, bonusOf(i));
            bonus.run();
        }
    } catch (...) {
        db->RollbackTrans();
        throw;
    }
    if (!db->CommitTrans()) fail("提交事务失败：" + dbError(db, nullptr));
}

// The agent's comprehensive-parameter rules, as after the first download: without them the
// monthly basic deduction reads 0.
void ensureParameterRules(IDBMechanism* db) {
    for (const char* type : {"pjgzxxGz", "gjjxxGz", "njxxGz"}) {
        ComPtr<IDBCommand> cmd;
        db->NewCommand(0, cmd);
        std::string error;
        if (!ExecBound(cmd.get(), "INSERT OR REPLACE INTO PZB_NEW (GZXX, LXID, Kjywrid, GXSJ) VALUES (?, ?, ?, ?)",
                       {std::string("{}"), std::string(type), std::int64_t{TestEnv::AgentId}, std::string("2024-01-01")},
                       error))
            fail("写入参数规则失败：" + error);
    }
    ComPtr<IZHCSCodeDict> dict;
    GetCodeDictService()->GetZHCSCodeDict(dict);
    if (!dict) fail("综合参数字典不可用");
    dict->UpdateDict(1);
    if (dict->GetYZSFYKCS() != Currency::fromInt(5000))
        std::printf("warning: monthly basic deduction reads %s, not 5000\n", dict->GetYZSFYKCS().toString().c_str());
}

// ---- the result rows ----------------------------------------------------------------------------

enum class ColType { Int, Text, Amount };
struct Column {
    const char* name;
    ColType type;
};
struct ResultTable {
    const char* name;
    std::vector<Column> columns;
};

// The columns every result of the run writes, as the saving writes them.
const std::vector<ResultTable>& resultTables() {
    constexpr auto I = ColType::Int;
    constexpr auto T = ColType::Text;
    constexpr auto A = ColType::Amount;
    static const std::vector<ResultTable> tables = {
        {kGzxjJsb, {{"KJYWRID", I}, {"SDYF", T}, {"NSRID", T}, {"SRE", A}, {"MSSR", A}, {"ZXKC", A}, {"QTKC", A},
                    {"ZXFJKC", A}, {"KCXMHJ", A}, {"JCFY", A}, {"YNSSDE", A}, {"SL", A}, {"SSKCS", A}, {"YNSE", A},
                    {"JMSE", A}, {"YINGKJSE", A}, {"YKJSE", A}, {"YBTSE", A}, {"ZYKCDJZE", A}}},
        {kGzxjFcb, {{"KJYWRID", I}, {"SDYF", T}, {"NSRID", T}, {"SDXM", T}, {"SRE", A}, {"MSSR", A}, {"ZXKC", A},
                    {"ZXFJKC", A}, {"QTKC", A}, {"JCFY", A}, {"YNSSDE", A}, {"SL", A}, {"SSKCS", A}, {"YNSE", A},
                    {"JMSE", A}, {"YINGKJSE", A}, {"YKJSE", A}, {"YBTSE", A}, {"SBSJBZ", I}, {"ZYKCDJZE", A}}},
        {kFgzxjJsb, {{"KJYWRID", I}, {"SDYF", T}, {"NSRID", T}, {"SDXM", T}, {"KCXMHJ", A}, {"JCFY", A},
                     {"YNSSDE", A}, {"SL", A}, {"SSKCS", A}, {"YNSE", A}, {"YINGKJSE", A}, {"YBTSE", A},
                     {"ZYKCDJZE", A}, {"WYID", T}}},
        {kQnjJsb, {{"KJYWRID", I}, {"SDYF", T}, {"NSRID", T}, {"SDXM", T}, {"KCXMHJ", A}, {"JCFY", A},
                   {"YNSSDE", A}, {"SL", A}, {"SSKCS", A}, {"YNSE", A}, {"YINGKJSE", A}, {"YBTSE", A},
                   {"ZYKCDJZE", A}, {"DYGZ", A}, {"DYGZJCFY", A}, {"YGZXJSDYJCFYECE", A}}},
    };
    return tables;
}

// The rows of one result table, column by column.
struct Snapshot {
    const ResultTable* table = nullptr;
    std::size_t rows = 0;
    std::vector<std::vector<std::int64_t>> ints;
    std::vector<std::vector<std::string>> texts;
    std::vector<std::vector<double>> amounts;
};

std::string columnList(const ResultTable& t) {
    std::string out;
    for (const auto& c : t.columns) out += (out.empty() ? "" : ", ") + std::string(c.name);
    return out;
}

Snapshot readResults(IDBMechanism* db, const ResultTable& t) {
    Snapshot s;
    s.table = &t;
    s.ints.resize(t.columns.size());
    s.texts.resize(t.columns.size());
    s.amounts.resize(t.columns.size());
    ComPtr<IDBQuery> q;
    db->NewQuery(0, q);
    std::string error;
    const std::string sql = "SELECT " + columnList(t) + " FROM " + t.name + " WHERE KJYWRID = ? AND SDYF = ?";
    if (!OpenBound(q.get(), sql, {std::int64_t{TestEnv::AgentId}, std::string(TestEnv::Month)}, error))
        fail("读取结果失败：" + error);
    ComPtr<IDBRecord> rec;
    q->GetRecord(rec);
    std::vector<ComPtr<IDBValue>> values(t.columns.size());
    for (std::size_t c = 0; c < values.size(); ++c) rec->GetValueByIndex(static_cast<int>(c), values[c]);
    std::string text;
    while (!q->Eof()) {
        for (std::size_t c = 0; c < values.size(); ++c) {
            switch (t.columns[c].type) {
            case ColType::Int: s.ints[c].push_back(values[c]->AsInt64()); break;
            case ColType::Text: values[c]->AsText(text); s.texts[c].push_back(text); break;
            case ColType::Amount: s.amounts[c].push_back(values[c]->AsFloat()); break;
            }
        }
        ++s.rows;
        q->Next();
    }
    q->Close();
    return s;
}

std::int64_t count(const std::string& sql, const SqlValues& values = {}) {
    return std::atoll(QueryText(sql, values).c_str());
}

// The baseline: the same rows written by a plain program straight into the engine, one prepared
// INSERT per table, in payee order (wage result, its split, labour result, bonus result), one
// transaction, into copies of the result tables with their indexes in an encrypted database of the
// baseline's own. With `savepointPerPayee` each payee's rows go into a nested transaction of their
// own, as the engine saves them: that variant is reported beside the baseline, to show what the
// nesting costs.
double plainInsert(RawFloorDb& raw, const std::vector<Snapshot>& snaps, bool savepointPerPayee) {
    std::vector<std::string> sqls;
    for (const auto& s : snaps) {
        std::string marks;
        for (std::size_t c = 0; c < s.table->columns.size(); ++c) marks += c ? ", ?" : "?";
        sqls.push_back(std::string("INSERT INTO ") + s.table->name + " (" + columnList(*s.table) + ") VALUES (" +
                       marks + ")");
    }
    std::size_t most = 0;
    for (const auto& s : snaps) most = std::max(most, s.rows);
    auto start = Clock::now();
    raw.insertInterleaved(
        sqls, most,
        [&](std::size_t k, std::size_t r, BoundValues& values) {
            const auto& s = snaps[k];
            if (r >= s.rows) return false;
            for (std::size_t c = 0; c < s.table->columns.size(); ++c) {
                switch (s.table->columns[c].type) {
                case ColType::Int: values.emplace_back(s.ints[c][r]); break;
                case ColType::Text: values.emplace_back(s.texts[c][r]); break;
                case ColType::Amount: values.emplace_back(s.amounts[c][r]); break;
                }
            }
            return true;
        },
        savepointPerPayee);
    return msSince(start);
}

// ---- the run ------------------------------------------------------------------------------------

// Notes the time of every step the run reports: the accumulations advance the position by one per
// payee or row in the fixed order wages, labour, annual bonus, so the steps split the run into
// its phases without touching the engine.
class PhaseClock : public TDefaultProgressView {
public:
    Clock::time_point started{}, finished{};
    std::vector<Clock::time_point> steps;
    std::vector<std::pair<std::string, Clock::time_point>> texts;

    std::int32_t GetPosition() override { return position_; }
    std::int32_t GetMax() override { return max_; }
    void Start(const std::string& text, std::int32_t max, const std::string&) override {
        started = Clock::now();
        max_ = max;
        position_ = 0;
        texts.emplace_back(text, started);
    }
    void ShowProgress(const std::string& text, std::int32_t max, const std::string& caption) override {
        Start(text, max, caption);
    }
    void SetMax(std::int32_t max) override { max_ = max; }
    void SetText(const std::string& text) override { texts.emplace_back(text, Clock::now()); }
    void SetPosition(std::int32_t position) override {
        if (position > position_) steps.push_back(Clock::now());
        position_ = position;
    }
    void StepIt() override {
        ++position_;
        steps.push_back(Clock::now());
    }
    void Finish() override { finished = Clock::now(); }

private:
    std::int32_t position_ = 0;
    std::int32_t max_ = 0;
};

std::string readHead(const std::string& file, int lines) {
    std::ifstream in(file);
    std::string line, out;
    for (int i = 0; i < lines && std::getline(in, line); ++i) out += "    " + line + "\n";
    return out;
}

void reportFailure(IYKYJTaxCalcManager* mgr, std::int32_t result) {
    ComPtr<IErrorInfo> e;
    mgr->GetErrorInfo(e);
    std::string msg;
    const std::int32_t code = e ? e->GetErrorCode() : 0;
    if (e) e->GetErrorMsg(msg);
    std::fprintf(stderr, "CalcTax answered %d (error code %d): %s\n", result, code, msg.c_str());
    if (code == 2) std::fprintf(stderr, "  first failures:\n%s", readHead(msg, 10).c_str());
}

struct SizeResult {
    int payees = 0;
    double setupMs = 0, calcMs = 0, plainMs = 0, nestedMs = 0;
    double highestRatio = 0;  // of a single sample
};

void printPhases(const PhaseClock& clock, int n, Clock::time_point callStart, Clock::time_point callEnd) {
    const auto& s = clock.steps;
    std::printf("  phases of the run (from the progress steps, %zu steps):\n", s.size());
    std::printf("    %-34s %10.1f ms\n", "before the first payee", msSince(callStart, s.empty() ? callEnd : s.front()));
    static const char* const names[] = {"wages (0101)", "labour (0401)", "annual bonus (0103)"};
    Clock::time_point from = s.empty() ? callEnd : s.front();
    for (int phase = 0; phase < 3; ++phase) {
        const std::size_t last = static_cast<std::size_t>(n) * static_cast<std::size_t>(phase + 1);
        if (s.size() < last) break;
        const Clock::time_point to = s[last - 1];
        std::printf("    %-34s %10.1f ms  (%.1f us per payee)\n", names[phase], msSince(from, to),
                    msSince(from, to) * 1000.0 / n);
        from = to;
    }
    const Clock::time_point end = clock.finished == Clock::time_point{} ? callEnd : clock.finished;
    std::printf("    %-34s %10.1f ms\n", "after the last payee (to the end)", msSince(from, callEnd));
    std::printf("    %-34s %10.1f ms\n", "of which after the view ended", msSince(end, callEnd));
    for (const auto& [text, at] : clock.texts) std::printf("    at %10.1f ms: %s\n", msSince(callStart, at), text.c_str());
}

// What the engine's shared helpers cost per call inside a transaction, as during the run, to weigh
// against the per-payee time.
void helperCosts(IDBMechanism* db) {
    constexpr int kCalls = 20000;
    if (!db->BeginTrans()) fail("开始事务失败：" + dbError(db, nullptr));
    auto time = [&](const char* what, auto&& call) {
        auto start = Clock::now();
        for (int i = 0; i < kCalls; ++i) call();
        std::printf("  %-44s %6.2f us per call\n", what, msSince(start) * 1000.0 / kCalls);
    };
    std::printf("helper costs:\n");
    time("CalcDB() (connection and schema check)", [] { (void)CalcDB(); });
    time("ItemCodeOf(wages) (income-item dictionary)", [] { (void)ItemCodeOf(CalcItemKind::Wage); });
    time("FindRegisteredPayee (staff register)", [] { (void)FindRegisteredPayee(payeeId(7)); });
    // A one-off labour record's tax: the formula dictionary reads its bracket and tax formulas
    // from their text at every call.
    ComPtr<IJSGSCodeDict> formulas;
    GetCodeDictService()->GetJSGSCodeDict(formulas);
    if (formulas) {
        int k = 0;
        time("GetSeSlSskcs(0401) (labour tax formulas)", [&] {
            Currency tax, rate, quick;
            (void)formulas->GetSeSlSskcs("0401", tax, labourOf(k++), rate, quick, TestEnv::Month, "1", "");
        });
    }
    db->RollbackTrans();
}

// One sample of one size: the month computed on fresh data, then the same rows written by the
// plain program (nested and flat) straight into the engine, right after.
struct Sample {
    double setupMs = 0, calcMs = 0, plainMs = 0, nestedMs = 0;
    double calcCpuMs = 0, plainCpuMs = 0;
    long calcFaults = 0, plainFaults = 0;
    IoCount calcIo, plainIo;
    std::uint64_t digest = 0;  // of every result row, to show each sample computed the same
};

// FNV-1a over the results' texts, integers and amounts to the cent.
std::uint64_t digestOf(const std::vector<Snapshot>& snaps) {
    std::uint64_t h = 1469598103934665603ull;
    auto mix = [&h](const std::string& text) {
        for (unsigned char c : text) h = (h ^ c) * 1099511628211ull;
        h = (h ^ 0xFFu) * 1099511628211ull;
    };
    for (const auto& s : snaps) {
        for (std::size_t c = 0; c < s.table->columns.size(); ++c) {
            for (std::size_t r = 0; r < s.rows; ++r) {
                switch (s.table->columns[c].type) {
                case ColType::Int: mix(std::to_string(s.ints[c][r])); break;
                case ColType::Text: mix(s.texts[c][r]); break;
                case ColType::Amount:
                    mix(Currency::fromDouble(s.amounts[c][r]).round2(RoundMode::HalfUp).toString());
                    break;
                }
            }
        }
    }
    return h;
}

// The plain inserts of `rows` (flat, then nested) into the floor's database, made once from the
// program's tables; each starts on emptied tables, outside the figures.
void runFloor(IDBMechanism* db, const std::vector<Snapshot>& rows, int n, Sample& out) {
    static std::unique_ptr<RawFloorDb> raw;
    if (!raw) {
        std::vector<std::string> tables;
        for (const auto& t : resultTables()) tables.push_back(t.name);
        raw = std::make_unique<RawFloorDb>(db, tables);
        std::printf("  the plain insert's file layer: %s\n", RawFloorDb::fileLayerName());
    }
    for (bool nested : {false, true}) {
        for (const auto& t : resultTables()) raw->exec(std::string("DELETE FROM ") + t.name);
        const double cpuStart = cpuMs();
        const long faultStart = faultsNow();
        const IoCount ioStart = ioNow();
        const double ms = plainInsert(*raw, rows, nested);
        if (!nested) {
            out.plainCpuMs = cpuMs() - cpuStart;
            out.plainFaults = faultsNow() - faultStart;
            out.plainIo = ioSince(ioStart);
        }
        for (const auto& t : resultTables())
            if (raw->count(std::string("SELECT COUNT(*) FROM ") + t.name) != n)
                fail(std::string("基准插入后 ") + t.name + " 行数不符");
        (nested ? out.nestedMs : out.plainMs) = ms;
    }
}

// One sample of one size: the month computed on fresh data and the same rows written by the plain
// program (flat and nested) straight into the engine, the floor right after the month or, with
// `floorFirst`, right before it with the rows of the sample before (every sample computes the
// same rows: the digest shows it). `rows` gives the floor its rows and takes this sample's.
Sample runSample(int n, bool detailed, bool floorFirst, std::vector<Snapshot>& rows) {
    Sample out;
    CalcEnv env;  // empties the engine's tables
    auto db = TestEnv::get().db();
    if (!db) fail("无法取得数据库连接");
    auto previous = GetPreviousTaxManager();
    if (!previous) fail("无法取得往期数据管理接口");
    previous->SetTaxBaseSource(TTaxBaseSource::tbsLocal);

    auto setupStart = Clock::now();
    BenchPayees payees(n);
    insertDetails(db.get(), n);
    out.setupMs = msSince(setupStart);
    if (floorFirst) runFloor(db.get(), rows, n, out);

    auto mgr = makeCom<TYKYJTaxCalcManager>();
    auto clock = makeCom<PhaseClock>();
    const double cpuStart = cpuMs();
    const long faultStart = faultsNow();
    const IoCount ioStart = ioNow();
    auto callStart = Clock::now();
    const std::int32_t result = mgr->CalcTax(nullptr, "", clock.get(), "");
    auto callEnd = Clock::now();
    out.calcMs = msSince(callStart, callEnd);
    out.calcCpuMs = cpuMs() - cpuStart;
    out.calcFaults = faultsNow() - faultStart;
    out.calcIo = ioSince(ioStart);
    if (result != 0) {
        reportFailure(mgr.get(), result);
        fail("整月计算失败");
    }

    // A run that wrote nothing must not pass for a fast one.
    std::vector<Snapshot> snaps;
    for (const auto& t : resultTables()) {
        snaps.push_back(readResults(db.get(), t));
        if (snaps.back().rows != static_cast<std::size_t>(n))
            fail(std::string(t.name) + " 有 " + std::to_string(snaps.back().rows) + " 行，应为 " + std::to_string(n));
    }
    for (const char* detail : {"QWT_YKYJ_GZXJB", "QWT_YKYJ_FGZXJB", "QWT_YKYJ_QNJMXB"}) {
        const auto left = count(std::string("SELECT COUNT(*) FROM ") + detail +
                                    " WHERE KJYWRID = ? AND SDYF = ? AND GXBZ = 1",
                                {std::int64_t{TestEnv::AgentId}, std::string(TestEnv::Month)});
        if (left != 0) fail(std::string(detail) + " 仍有 " + std::to_string(left) + " 行待计算");
    }
    const std::string wageSum = QueryText("SELECT ROUND(SUM(SRE), 2) FROM QWT_YKYJ_GZXJJSB WHERE KJYWRID = ? AND SDYF = ?",
                                          {std::int64_t{TestEnv::AgentId}, std::string(TestEnv::Month)});
    const std::string detailSum = QueryText("SELECT ROUND(SUM(SRE), 2) FROM QWT_YKYJ_GZXJB WHERE KJYWRID = ? AND SDYF = ?",
                                            {std::int64_t{TestEnv::AgentId}, std::string(TestEnv::Month)});
    if (wageSum != detailSum) fail("工资结果收入合计 " + wageSum + " 与明细合计 " + detailSum + " 不符");
    const auto taxed = count("SELECT COUNT(*) FROM QWT_YKYJ_QNJMXJSB WHERE KJYWRID = ? AND SDYF = ? AND YNSE > 0",
                             {std::int64_t{TestEnv::AgentId}, std::string(TestEnv::Month)});
    if (taxed == 0) fail("年终奖结果没有一行有应纳税额");
    out.digest = digestOf(snaps);

    if (detailed) {
        if (n == 1000) helperCosts(db.get());
        printPhases(*clock, n, callStart, callEnd);
    }

    if (!floorFirst) runFloor(db.get(), snaps, n, out);
    rows = std::move(snaps);
    return out;
}

// A failed run keeps its lines of the log, where the database's own reason for a failure stands,
// in a file of its own: the shared log files of the program folder are cut by every other run.
void keepLog() {
    const std::string file = "/tmp/bench_calc-" + std::to_string(::getpid()) + ".log";
    if (!SavePrivateFile(file, logText())) {
        std::fprintf(stderr, "the run's log could not be kept in %s\n", file.c_str());
        return;
    }
    std::fprintf(stderr, "the run's log is kept in %s\n", file.c_str());
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2.0;
}

// Engine and baseline samples alternate, so that a slow spell of the machine weighs on both; the
// figures are the medians of the samples.
SizeResult runSize(int n, int samples) {
    SizeResult out;
    out.payees = n;
    std::printf("== %d payees, %d samples ==\n", n, samples);
    std::vector<double> setup, calc, plain, nested;
    std::uint64_t digest = 0;
    std::vector<Snapshot> rows;
    for (int k = 0; k < samples; ++k) {
        // Month and floor change places from sample to sample; the first runs the month first,
        // since the floor writes the month's rows.
        const bool floorFirst = k % 2 == 1;
        const Sample s = runSample(n, k == samples - 1, floorFirst, rows);
        out.highestRatio = std::max(out.highestRatio, s.calcMs / s.plainMs);
        if (k == 0) digest = s.digest;
        if (s.digest != digest) fail("各次计算结果不一致");
        std::printf("  sample %d (%s first): setup %.1f ms (not timed), engine %.1f ms, plain insert %.1f ms, nested "
                    "%.1f ms, ratio %.2f x (processor time: engine %.1f ms, plain insert %.1f ms, %.2f x)\n",
                    k + 1, floorFirst ? "plain insert" : "engine", s.setupMs, s.calcMs, s.plainMs, s.nestedMs,
                    s.calcMs / s.plainMs, s.calcCpuMs, s.plainCpuMs, s.calcCpuMs / s.plainCpuMs);
        std::printf("    bytes through system calls: engine read %.0f KiB, wrote %.0f KiB; plain insert read %.0f KiB, "
                    "wrote %.0f KiB; page faults: engine %ld, plain insert %ld\n",
                    s.calcIo.readKiB, s.calcIo.writtenKiB, s.plainIo.readKiB, s.plainIo.writtenKiB, s.calcFaults,
                    s.plainFaults);
        std::fflush(stdout);
        setup.push_back(s.setupMs);
        calc.push_back(s.calcMs);
        plain.push_back(s.plainMs);
        nested.push_back(s.nestedMs);
    }
    out.setupMs = median(setup);
    out.calcMs = median(calc);
    out.plainMs = median(plain);
    out.nestedMs = median(nested);
    std::printf("  results digest: %016llx\n", static_cast<unsigned long long>(digest));
    std::printf("  engine (median): %.1f ms, %.0f payees/s, 4 result rows per payee\n", out.calcMs,
                n * 1000.0 / out.calcMs);
    std::printf("  plain insert of the same %d rows (median): %.1f ms\n", 4 * n, out.plainMs);
    std::printf("  the same with a nested transaction per payee (median): %.1f ms (%.2f x the plain insert)\n",
                out.nestedMs, out.nestedMs / out.plainMs);
    std::printf("  ratio of the medians, engine / plain insert: %.2f x\n", out.calcMs / out.plainMs);
    std::fflush(stdout);
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<int> sizes;
    int samples = 3;
    for (int i = 1; i < argc; ++i) {
        if (std::string(argv[i]) == "--samples" && i + 1 < argc) {
            samples = std::atoi(argv[++i]);
            if (samples < 1) {
                std::fprintf(stderr, "usage: %s [--samples N] [payee counts...]\n", argv[0]);
                return 2;
            }
            continue;
        }
        const int n = std::atoi(argv[i]);
        if (n <= 0) {
            std::fprintf(stderr, "usage: %s [--samples N] [payee counts...]\n", argv[0]);
            return 2;
        }
        sizes.push_back(n);
    }
    if (sizes.empty()) sizes = {1000, 10000, 100000};

    auto& env = TestEnv::get();
    if (!env.ok()) {
        std::fprintf(stderr, "environment failed to start: %s\n", env.error().c_str());
        return 1;
    }
    std::vector<SizeResult> results;
    try {
        env.resetDefaults();
        ensureParameterRules(env.db().get());
        for (int n : sizes) results.push_back(runSize(n, samples));
    } catch (const std::exception& e) {
        std::fprintf(stderr, "bench_calc FAILED: %s\n", e.what());
        keepLog();
        return 1;
    }

    const SizeResult* at10k = nullptr;
    const SizeResult* at100k = nullptr;
    for (const auto& r : results) {
        std::printf("RESULT calc_ms_%d %.1f ms\n", r.payees, r.calcMs);
        std::printf("RESULT calc_payees_per_s_%d %.0f payees/s\n", r.payees, r.payees * 1000.0 / r.calcMs);
        std::printf("RESULT calc_plain_insert_ms_%d %.1f ms\n", r.payees, r.plainMs);
        std::printf("RESULT calc_nested_insert_ms_%d %.1f ms\n", r.payees, r.nestedMs);
        std::printf("RESULT calc_ratio_%d %.2f x\n", r.payees, r.calcMs / r.plainMs);
        std::printf("RESULT calc_ratio_highest_sample_%d %.2f x\n", r.payees, r.highestRatio);
        if (r.payees == 10000) at10k = &r;
        if (r.payees == 100000) at100k = &r;
    }
    if (at10k && at100k) {
        const double growth = (at100k->calcMs / at100k->payees) / (at10k->calcMs / at10k->payees);
        std::printf("RESULT calc_per_payee_growth_10k_100k %.2f x\n", growth);
        std::printf("growth from 10,000 to 100,000 payees: %s (time per payee %.2f x the 10,000 run's, limit 1.5)\n",
                    growth <= 1.5 ? "linear" : "NOT linear", growth);
    }
    if (at100k) {
        const double ratio = at100k->calcMs / at100k->plainMs;
        std::printf("100,000 payees: %s (limit 3 x the plain insert)\n", ratio <= 3.0 ? "within target" : "ABOVE target");
        std::printf("RESULT calc_ratio_100k %.2f x\n", ratio);
    }
    return 0;
}
