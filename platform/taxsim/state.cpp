#include "platform/taxsim/state.h"

#include <sqlcipher/sqlite3.h>

#include <unistd.h>

#include <filesystem>
#include <nlohmann/json.hpp>

#include "kernel/rtl/files.h"

namespace qwt::taxsim {

namespace {

// A prepared statement with bound texts; finalised on scope exit.
class Stmt {
public:
    Stmt(sqlite3* db, const char* sql) {
        if (db && sqlite3_prepare_v2(db, sql, -1, &st_, nullptr) != SQLITE_OK) st_ = nullptr;
    }
    ~Stmt() { sqlite3_finalize(st_); }
    Stmt(const Stmt&) = delete;
    Stmt& operator=(const Stmt&) = delete;
    explicit operator bool() const { return st_ != nullptr; }
    Stmt& bind(int i, const std::string& v) {
        if (st_) sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT);
        return *this;
    }
    Stmt& bind(int i, std::int64_t v) {
        if (st_) sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    bool row() { return st_ && sqlite3_step(st_) == SQLITE_ROW; }
    bool run() {
        if (!st_) return false;
        int rc = sqlite3_step(st_);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    std::string text(int col) {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, col))) : std::string();
    }
    std::int64_t integer(int col) { return sqlite3_column_int64(st_, col); }

private:
    sqlite3_stmt* st_ = nullptr;
};

const char* const kSchema =
    "CREATE TABLE IF NOT EXISTS counters(channel TEXT NOT NULL, code TEXT NOT NULL, n INTEGER NOT NULL,"
    " PRIMARY KEY(channel, code));"
    "CREATE TABLE IF NOT EXISTS last_request(id INTEGER PRIMARY KEY CHECK(id = 1), record TEXT NOT NULL);"
    "CREATE TABLE IF NOT EXISTS async_requests(serial TEXT PRIMARY KEY, channel TEXT NOT NULL,"
    " code TEXT NOT NULL, request TEXT NOT NULL, polls INTEGER NOT NULL DEFAULT 0,"
    " created TEXT NOT NULL DEFAULT (datetime('now')));"
    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);";

}  // namespace

SimState::~SimState() { close(); }

bool SimState::exec(const char* sql) { return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

bool SimState::open(const std::string& folder, std::string* error) {
    std::lock_guard lock(mutex_);
    if (db_) return true;
    std::string file = ":memory:";
    if (!folder.empty()) {
        // The state holds the accounts' passwords and the returns sent: its owner's alone. The
        // database is made 0600 before the engine opens it, and its journal files take its mode.
        file = (std::filesystem::path(folder) / "taxsim.db").string();
        const int fd = MakePrivateFolder(folder) ? OpenPrivateFile(file, 0) : -1;
        if (fd < 0) {
            if (error) *error = "无法建立状态数据库文件：" + file;
            return false;
        }
        ::close(fd);
        // Journal files an older version left open to others.
        for (const char* journal : {"-wal", "-shm", "-journal"}) {
            std::error_code ec;
            if (std::filesystem::exists(file + journal, ec)) MakeFilePrivate(file + journal);
        }
    }
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                        nullptr) != SQLITE_OK) {
        if (error) *error = std::string("无法打开状态数据库：") + (db_ ? sqlite3_errmsg(db_) : file.c_str());
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    // A second stand-in on the same folder waits for the file instead of failing at once.
    sqlite3_busy_timeout(db_, 5000);
    // Every request writes a counter and the last request: a write-ahead journal without a sync
    // per commit keeps that cheap, and the state still survives a restart of the stand-in.
    if (!folder.empty()) {
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=NORMAL");
    }
    if (!exec(kSchema)) {
        if (error) *error = std::string("无法建立状态数据库：") + sqlite3_errmsg(db_);
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    return true;
}

void SimState::close() {
    std::lock_guard lock(mutex_);
    if (db_) sqlite3_close(db_);
    db_ = nullptr;
}

void SimState::count(const std::string& channel, const std::string& code) {
    std::lock_guard lock(mutex_);
    // The library's SQLite predates upserts: insert a zero row when missing, then count.
    Stmt(db_, "INSERT OR IGNORE INTO counters(channel, code, n) VALUES(?1, ?2, 0)").bind(1, channel).bind(2, code).run();
    Stmt(db_, "UPDATE counters SET n = n + 1 WHERE channel = ?1 AND code = ?2").bind(1, channel).bind(2, code).run();
}

std::int64_t SimState::countOf(const std::string& code, const std::string& channel) {
    std::lock_guard lock(mutex_);
    Stmt st(db_, channel.empty() ? "SELECT COALESCE(SUM(n), 0) FROM counters WHERE code = ?1 COLLATE NOCASE"
                                 : "SELECT COALESCE(SUM(n), 0) FROM counters WHERE code = ?1 COLLATE NOCASE"
                                   " AND channel = ?2");
    st.bind(1, code);
    if (!channel.empty()) st.bind(2, channel);
    return st.row() ? st.integer(0) : 0;
}

std::string SimState::countsByChannel(const std::string& code) {
    std::lock_guard lock(mutex_);
    nlohmann::ordered_json j = nlohmann::ordered_json::object();
    Stmt st(db_, "SELECT channel, SUM(n) FROM counters WHERE code = ?1 COLLATE NOCASE GROUP BY channel ORDER BY channel");
    st.bind(1, code);
    while (st.row()) j[st.text(0)] = st.integer(1);
    return j.dump();
}

void SimState::setLast(const std::string& record) {
    std::lock_guard lock(mutex_);
    Stmt(db_, "INSERT OR REPLACE INTO last_request(id, record) VALUES(1, ?1)").bind(1, record).run();
}

std::string SimState::last() {
    std::lock_guard lock(mutex_);
    Stmt st(db_, "SELECT record FROM last_request WHERE id = 1");
    return st.row() ? st.text(0) : std::string();
}

void SimState::putAsync(const AsyncEntry& e) {
    std::lock_guard lock(mutex_);
    Stmt(db_, "INSERT OR REPLACE INTO async_requests(serial, channel, code, request, polls)"
              " VALUES(?1, ?2, ?3, ?4, ?5)")
        .bind(1, e.serial)
        .bind(2, e.channel)
        .bind(3, e.code)
        .bind(4, e.request)
        .bind(5, static_cast<std::int64_t>(e.polls))
        .run();
}

bool SimState::getAsync(const std::string& serial, AsyncEntry& out) {
    std::lock_guard lock(mutex_);
    Stmt st(db_, "SELECT serial, channel, code, request, polls FROM async_requests WHERE serial = ?1");
    st.bind(1, serial);
    if (!st.row()) return false;
    out.serial = st.text(0);
    out.channel = st.text(1);
    out.code = st.text(2);
    out.request = st.text(3);
    out.polls = static_cast<int>(st.integer(4));
    return true;
}

int SimState::nextPoll(const std::string& serial) {
    std::lock_guard lock(mutex_);
    if (!Stmt(db_, "UPDATE async_requests SET polls = polls + 1 WHERE serial = ?1").bind(1, serial).run()) return 0;
    if (sqlite3_changes(db_) == 0) return 0;
    Stmt st(db_, "SELECT polls FROM async_requests WHERE serial = ?1");
    st.bind(1, serial);
    return st.row() ? static_cast<int>(st.integer(0)) : 0;
}

std::string SimState::get(const std::string& key) {
    std::lock_guard lock(mutex_);
    Stmt st(db_, "SELECT value FROM kv WHERE key = ?1");
    st.bind(1, key);
    return st.row() ? st.text(0) : std::string();
}

void SimState::put(const std::string& key, const std::string& value) {
    std::lock_guard lock(mutex_);
    Stmt(db_, "INSERT OR REPLACE INTO kv(key, value) VALUES(?1, ?2)").bind(1, key).bind(2, value).run();
}

void SimState::reset() {
    std::lock_guard lock(mutex_);
    exec("BEGIN; DELETE FROM counters; DELETE FROM last_request; DELETE FROM async_requests; DELETE FROM kv; COMMIT;");
}

}  // namespace qwt::taxsim
