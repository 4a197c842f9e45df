// Insert speed of the database component against the raw engine, both on encrypted files: one
// transaction of 100,000 rows of a 30-column income-like table, one prepared statement reused
// with bound parameters. The two alternate over seven rounds on a fresh file each; the figure is
// the median of the rounds' ratios, with the processor times' beside it (a busy machine slows
// one side of a round more than the other). Ends with "RESULT db_insert_ratio <component / raw> x".
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <sys/resource.h>
#include <unistd.h>
#include <filesystem>
#include <string>
#include <vector>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "kernel/info/dbloader.h"
#include "kernel/intf/db.h"

namespace {

using namespace qwt;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 100000;
constexpr int kRounds = 7;

// The process's processor time (user and system) in seconds.
double cpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    auto s = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return s(usage.ru_utime) + s(usage.ru_stime);
}

// Wall and processor seconds of one timed part.
struct Timing {
    double wall = 0, cpu = 0;
};

double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    const std::size_t n = v.size();
    return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}
constexpr int kTexts = 10, kInts = 10, kReals = 10;  // 30 columns
const char* kPassword = "bench-Pa55word";

struct Row {
    std::string texts[kTexts];
    std::int64_t ints[kInts];
    double reals[kReals];
};

std::vector<Row> makeRows() {
    std::vector<Row> rows(kRows);
    char buf[64];
    for (int r = 0; r < kRows; ++r) {
        Row& row = rows[static_cast<std::size_t>(r)];
        std::snprintf(buf, sizeof buf, "1101011990%08d", r);
        row.texts[0] = buf;  // identity number
        row.texts[1] = "职工" + std::to_string(r);
        row.texts[2] = "202401";
        row.texts[3] = "0101";  // income item
        row.texts[4] = "正常工资薪金所得";
        row.texts[5] = "居民身份证";
        row.texts[6] = "中国";
        std::snprintf(buf, sizeof buf, "2024-01-%02d 10:00:00", r % 28 + 1);
        row.texts[7] = buf;
        row.texts[8] = "";
        row.texts[9] = "备注" + std::to_string(r % 97);
        for (int i = 0; i < kInts; ++i) row.ints[i] = (static_cast<std::int64_t>(r) * 31 + i) % 100000;
        for (int i = 0; i < kReals; ++i) row.reals[i] = (r % 10000) * 1.25 + i * 0.01;
    }
    return rows;
}

std::string createSql() {
    std::string sql = "CREATE TABLE SR (";
    for (int i = 0; i < kTexts; ++i) sql += "T" + std::to_string(i) + " TEXT, ";
    for (int i = 0; i < kInts; ++i) sql += "I" + std::to_string(i) + " INTEGER, ";
    for (int i = 0; i < kReals; ++i) sql += "R" + std::to_string(i) + " REAL" + (i + 1 < kReals ? ", " : ")");
    return sql;
}

std::string insertSql() {
    std::string sql = "INSERT INTO SR VALUES (";
    for (int i = 0; i < kTexts + kInts + kReals; ++i) sql += i ? ", ?" : "?";
    return sql + ")";
}

Timing runComponent(const std::string& path, const std::vector<Row>& rows) {
    ComPtr<IDBService> service;
    if (!NewDBService(QWT_DBHUB_PATH, service)) {
        std::fprintf(stderr, "cannot load %s\n", QWT_DBHUB_PATH);
        std::exit(1);
    }
    const std::string doc = "<?xml version=\"1.0\" encoding=\"GBK\"?><DBCONFIG><DATABASES><DATABASE><NAME>B</NAME>"
                            "<LOCALDB>" + path + "</LOCALDB><CONSTR>Data Source=%LOCALDB%;Password=" +
                            kPassword + ";</CONSTR></DATABASE></DATABASES></DBCONFIG>";
    ComPtr<IDBMechanism> db;
    if (!service->LoadConfigText("", doc, 0, 0) || !service->GetConnection("B", db)) std::exit(1);
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    if (!cmd->ExecSQL(createSql())) std::exit(1);

    const double cpuStart = cpuSeconds();
    auto start = Clock::now();
    db->BeginTrans();
    cmd->AddSQL(insertSql());
    for (const Row& row : rows) {
        int k = 1;
        for (const std::string& t : row.texts) cmd->BindText(k++, t);
        for (std::int64_t v : row.ints) cmd->BindInt64(k++, v);
        for (double v : row.reals) cmd->BindFloat(k++, v);
        if (!cmd->Execute()) {
            std::string err;
            cmd->GetLastError(err);
            std::fprintf(stderr, "component insert failed: %s\n", err.c_str());
            std::exit(1);
        }
    }
    if (!db->CommitTrans()) std::exit(1);
    const Timing t{std::chrono::duration<double>(Clock::now() - start).count(), cpuSeconds() - cpuStart};
    ComPtr<IDBConnection> conn;
    db->GetConnectionObject(conn);
    conn->SetConnected(false);
    return t;
}

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        std::fprintf(stderr, "raw %s failed: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

Timing runRaw(const std::string& path, const std::vector<Row>& rows) {
    sqlite3* db = nullptr;
    check(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), db, "open");
    check(sqlite3_key(db, kPassword, static_cast<int>(std::strlen(kPassword))), db, "key");
    check(sqlite3_exec(db, createSql().c_str(), nullptr, nullptr, nullptr), db, "create");

    const double cpuStart = cpuSeconds();
    auto start = Clock::now();
    check(sqlite3_exec(db, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db, "begin");
    sqlite3_stmt* stmt = nullptr;
    const std::string sql = insertSql();
    check(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), db, "prepare");
    for (const Row& row : rows) {
        int k = 1;
        for (const std::string& t : row.texts)
            sqlite3_bind_text(stmt, k++, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
        for (std::int64_t v : row.ints) sqlite3_bind_int64(stmt, k++, v);
        for (double v : row.reals) sqlite3_bind_double(stmt, k++, v);
        check(sqlite3_step(stmt), db, "insert");
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    check(sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr), db, "commit");
    const Timing t{std::chrono::duration<double>(Clock::now() - start).count(), cpuSeconds() - cpuStart};
    sqlite3_close(db);
    return t;
}

}  // namespace

int main() {
    const std::vector<Row> rows = makeRows();
    const auto dir = std::filesystem::temp_directory_path() / ("bench-db-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<double> rawWall, compWall, ratios, cpuRatios;
    // Alternate the two, each round in the other order, so that drift of the machine hits both.
    for (int round = 0; round < kRounds; ++round) {
        const std::string raw = (dir / ("raw" + std::to_string(round) + ".db")).string();
        const std::string comp = (dir / ("comp" + std::to_string(round) + ".db")).string();
        Timing r, c;
        if (round % 2 == 0) {
            r = runRaw(raw, rows);
            c = runComponent(comp, rows);
        } else {
            c = runComponent(comp, rows);
            r = runRaw(raw, rows);
        }
        rawWall.push_back(r.wall);
        compWall.push_back(c.wall);
        ratios.push_back(c.wall / r.wall);
        cpuRatios.push_back(c.cpu / r.cpu);
        std::printf("round %d: raw %.3f s (processor %.3f s), component %.3f s (processor %.3f s), ratio %.2f x\n",
                    round + 1, r.wall, r.cpu, c.wall, c.cpu, c.wall / r.wall);
        std::filesystem::remove(raw);
        std::filesystem::remove(comp);
    }
    std::filesystem::remove_all(dir);
    const double raw = median(rawWall), comp = median(compWall);
    std::printf("raw engine:  %.0f rows/s (median %.3f s)\n", kRows / raw, raw);
    std::printf("component:   %.0f rows/s (median %.3f s)\n", kRows / comp, comp);
    std::printf("RESULT db_insert_raw_rows_per_s %.0f rows/s\n", kRows / raw);
    std::printf("RESULT db_insert_component_rows_per_s %.0f rows/s\n", kRows / comp);
    std::printf("RESULT db_insert_cpu_ratio %.2f x\n", median(cpuRatios));
    std::printf("RESULT db_insert_ratio %.2f x\n", median(ratios));
    return 0;
}
