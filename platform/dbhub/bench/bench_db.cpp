// Insert speed of the database component against the raw engine, both on encrypted files: one
// transaction of 100,000 rows of a 30-column income-like table, one prepared statement reused
// with bound parameters, given the component a whole row at a time (and, for reference, one value
// at a time). In each of seven rounds the three, each on a fresh file with its transaction open,
// take slices of 1,000 rows in turn, so that a busy machine slows all three alike rather than one
// run of a round more than another; the figure is the median of the rounds' ratios, with the
// processor times' beside it. Ends with "RESULT db_insert_ratio <component / raw> x".
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <algorithm>
#include <array>
#include <time.h>
#include <unistd.h>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "kernel/db/dbloader.h"
#include "kernel/intf/db.h"

namespace {

using namespace qwt;
using Clock = std::chrono::steady_clock;

constexpr int kRows = 100000;
constexpr int kRounds = 7;
constexpr std::size_t kSlice = 1000;  // rows a side inserts before the next takes its turn

// The thread's processor time in seconds: the benchmark runs on one thread, and the engine makes none.
double threadCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) / 1e9;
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

// What one side of a round spent: the sum over its timed steps.
struct Spent {
    Timing total;
    template <class F>
    void time(F&& step) {
        const double cpu = threadCpuSeconds();
        const auto start = Clock::now();
        step();
        total.wall += std::chrono::duration<double>(Clock::now() - start).count();
        total.cpu += threadCpuSeconds() - cpu;
    }
};

// One side of a round: a fresh encrypted file holding the table (made untimed), and one transaction
// of every row through one prepared statement, given a slice of rows at a time.
class Side {
public:
    virtual ~Side() = default;
    virtual void begin() = 0;
    virtual void insert(const Row& row) = 0;
    virtual void commit() = 0;
    Spent spent;
};

void check(int rc, sqlite3* db, const char* what) {
    if (rc != SQLITE_OK && rc != SQLITE_DONE) {
        std::fprintf(stderr, "raw %s failed: %s\n", what, sqlite3_errmsg(db));
        std::exit(1);
    }
}

// The engine itself, as a caller that binds straight into the statement would use it.
class RawSide final : public Side {
public:
    explicit RawSide(const std::string& path) {
        check(sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr), db_, "open");
        check(sqlite3_key(db_, kPassword, static_cast<int>(std::strlen(kPassword))), db_, "key");
        check(sqlite3_exec(db_, createSql().c_str(), nullptr, nullptr, nullptr), db_, "create");
    }
    ~RawSide() override { sqlite3_close(db_); }
    void begin() override {
        check(sqlite3_exec(db_, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), db_, "begin");
        check(sqlite3_prepare_v2(db_, insertSql().c_str(), -1, &stmt_, nullptr), db_, "prepare");
    }
    void insert(const Row& row) override {
        int k = 1;
        for (const std::string& t : row.texts)
            sqlite3_bind_text(stmt_, k++, t.data(), static_cast<int>(t.size()), SQLITE_STATIC);
        for (std::int64_t v : row.ints) sqlite3_bind_int64(stmt_, k++, v);
        for (double v : row.reals) sqlite3_bind_double(stmt_, k++, v);
        check(sqlite3_step(stmt_), db_, "insert");
        sqlite3_reset(stmt_);
    }
    void commit() override {
        sqlite3_finalize(stmt_);
        check(sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr), db_, "commit");
    }

private:
    sqlite3* db_ = nullptr;
    sqlite3_stmt* stmt_ = nullptr;
};

// How the component is given each row: whole, in one call (IDBRowRun), or one value at a time
// (IDBParams), as callers that bind value by value do.
enum class Binding { Row, EachValue };

class ComponentSide final : public Side {
public:
    ComponentSide(const std::string& path, Binding binding) : binding_(binding) {
        if (!NewDBService(QWT_DBHUB_PATH, service_)) {
            std::fprintf(stderr, "cannot load %s\n", QWT_DBHUB_PATH);
            std::exit(1);
        }
        const std::string doc = "<?xml version=\"1.0\" encoding=\"GBK\"?><DBCONFIG><DATABASES><DATABASE><NAME>B</NAME>"
                                "<LOCALDB>" + path + "</LOCALDB><CONSTR>Data Source=%LOCALDB%;Password=" +
                                kPassword + ";</CONSTR></DATABASE></DATABASES></DBCONFIG>";
        if (!service_->LoadConfigText("", doc, 0, 0) || !service_->GetConnection("B", db_)) std::exit(1);
        db_->NewCommand(0, cmd_);
        if (!cmd_->ExecSQL(createSql())) std::exit(1);
        rowRun_ = queryAs<IDBRowRun>(cmd_.get());
        if (!rowRun_) std::exit(1);
    }
    ~ComponentSide() override {
        ComPtr<IDBConnection> conn;
        db_->GetConnectionObject(conn);
        conn->SetConnected(false);
    }
    void begin() override {
        if (!db_->BeginTrans()) std::exit(1);
        cmd_->AddSQL(insertSql());
    }
    void insert(const Row& row) override {
        bool ok;
        if (binding_ == Binding::Row) {
            std::size_t k = 0;
            for (const std::string& t : row.texts) values_[k++] = {DBRowValue::Text, 0, 0, t.data(), t.size()};
            for (std::int64_t v : row.ints) values_[k++] = {DBRowValue::Int, v, 0, nullptr, 0};
            for (double v : row.reals) values_[k++] = {DBRowValue::Float, 0, v, nullptr, 0};
            ok = rowRun_->ExecuteRow(values_.data(), static_cast<int>(values_.size()));
        } else {
            int k = 1;
            for (const std::string& t : row.texts) cmd_->BindText(k++, t);
            for (std::int64_t v : row.ints) cmd_->BindInt64(k++, v);
            for (double v : row.reals) cmd_->BindFloat(k++, v);
            ok = cmd_->Execute();
        }
        if (!ok) {
            std::string err;
            cmd_->GetLastError(err);
            std::fprintf(stderr, "component insert failed: %s\n", err.c_str());
            std::exit(1);
        }
    }
    void commit() override {
        if (!db_->CommitTrans()) std::exit(1);
    }

private:
    Binding binding_;
    ComPtr<IDBService> service_;
    ComPtr<IDBMechanism> db_;
    ComPtr<IDBCommand> cmd_;
    ComPtr<IDBRowRun> rowRun_;
    std::array<DBRowValue, kTexts + kInts + kReals> values_{};
};

}  // namespace

int main() {
    const std::vector<Row> rows = makeRows();
    const auto dir = std::filesystem::temp_directory_path() / ("bench-db-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir);
    std::vector<double> rawWall, rowWall, ratios, cpuRatios, eachRatios, eachCpuRatios;
    for (int round = 0; round < kRounds; ++round) {
        std::vector<std::string> files;
        for (const char* name : {"raw", "row", "each"})
            files.push_back((dir / (name + std::to_string(round) + ".db")).string());
        std::vector<std::unique_ptr<Side>> sides;
        sides.push_back(std::make_unique<RawSide>(files[0]));
        sides.push_back(std::make_unique<ComponentSide>(files[1], Binding::Row));
        sides.push_back(std::make_unique<ComponentSide>(files[2], Binding::EachValue));
        // The sides take slices of rows in turn, each slice in another order, so that what else the
        // machine does while they run falls on all three alike.
        auto inTurn = [&](std::size_t slice, auto&& step) {
            for (std::size_t k = 0; k < sides.size(); ++k) {
                Side& side = *sides[(slice + static_cast<std::size_t>(round) + k) % sides.size()];
                side.spent.time([&] { step(side); });
            }
        };
        inTurn(0, [](Side& side) { side.begin(); });
        for (std::size_t from = 0, slice = 0; from < rows.size(); from += kSlice, ++slice) {
            const std::size_t to = std::min(rows.size(), from + kSlice);
            inTurn(slice, [&](Side& side) {
                for (std::size_t r = from; r < to; ++r) side.insert(rows[r]);
            });
        }
        inTurn(1, [](Side& side) { side.commit(); });
        const Timing raw = sides[0]->spent.total, row = sides[1]->spent.total, each = sides[2]->spent.total;
        sides.clear();
        for (const auto& file : files) std::filesystem::remove(file);
        rawWall.push_back(raw.wall);
        rowWall.push_back(row.wall);
        ratios.push_back(row.wall / raw.wall);
        cpuRatios.push_back(row.cpu / raw.cpu);
        eachRatios.push_back(each.wall / raw.wall);
        eachCpuRatios.push_back(each.cpu / raw.cpu);
        std::printf("round %d: raw %.3f s (processor %.3f s), rows whole %.3f s (processor %.3f s), value by value "
                    "%.3f s (processor %.3f s), ratio %.2f x, value by value %.2f x\n",
                    round + 1, raw.wall, raw.cpu, row.wall, row.cpu, each.wall, each.cpu, row.wall / raw.wall,
                    each.wall / raw.wall);
    }
    std::filesystem::remove_all(dir);
    const double raw = median(rawWall), comp = median(rowWall);
    std::printf("raw engine:  %.0f rows/s (median %.3f s)\n", kRows / raw, raw);
    std::printf("component:   %.0f rows/s (median %.3f s)\n", kRows / comp, comp);
    std::printf("RESULT db_insert_raw_rows_per_s %.0f rows/s\n", kRows / raw);
    std::printf("RESULT db_insert_component_rows_per_s %.0f rows/s\n", kRows / comp);
    std::printf("RESULT db_insert_bind_each_ratio %.2f x\n", median(eachRatios));
    std::printf("RESULT db_insert_bind_each_cpu_ratio %.2f x\n", median(eachCpuRatios));
    std::printf("RESULT db_insert_cpu_ratio %.2f x\n", median(cpuRatios));
    std::printf("RESULT db_insert_ratio %.2f x\n", median(ratios));
    return 0;
}
