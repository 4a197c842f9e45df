#include "platform/taxsim/state.h"

#include <sqlcipher/sqlite3.h>

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <vector>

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
    // A large text the statement reads in place (value outlives the statement's step).
    Stmt& bindStatic(int i, const std::string& v) {
        if (st_) sqlite3_bind_text(st_, i, v.data(), static_cast<int>(v.size()), SQLITE_STATIC);
        return *this;
    }
    Stmt& bind(int i, std::int64_t v) {
        if (st_) sqlite3_bind_int64(st_, i, v);
        return *this;
    }
    bool row() { return st_ && sqlite3_step(st_) == SQLITE_ROW; }
    int step() { return st_ ? sqlite3_step(st_) : SQLITE_MISUSE; }
    bool run() {
        if (!st_) return false;
        int rc = sqlite3_step(st_);
        return rc == SQLITE_DONE || rc == SQLITE_ROW;
    }
    std::string text(int col) {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
        return p ? std::string(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, col))) : std::string();
    }
    // The text in place, valid until the next step.
    std::string_view view(int col) {
        auto p = reinterpret_cast<const char*>(sqlite3_column_text(st_, col));
        return p ? std::string_view(p, static_cast<std::size_t>(sqlite3_column_bytes(st_, col))) : std::string_view();
    }
    std::int64_t integer(int col) { return sqlite3_column_int64(st_, col); }
    void reset() {
        if (st_) sqlite3_reset(st_);
    }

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
    "CREATE TABLE IF NOT EXISTS kv(key TEXT PRIMARY KEY, value TEXT NOT NULL);"
    // The returns taken and their rows. A row repeats its return's place so that the answers
    // about earlier months read one index; "standing" marks the rows of each month's standing
    // return, "next" the next month of the same payee and item that has standing rows (99 none):
    // what a month carries of a cumulative item are the standing rows with month < m <= next.
    // A row's id is its return's id times 2^24 plus its place in the return, so a return's rows
    // are one range of the table; its elements lie apart in kept_cells under the same id, so that
    // a row's state changes rewrite only its small record. Both indexes lead with what grows
    // least (the latest rows, a month's rows): a month taken adds to their ends, never to every
    // page of them, and costs the same whatever the months kept.
    "CREATE TABLE IF NOT EXISTS kept_returns(id INTEGER PRIMARY KEY, yblsh TEXT NOT NULL UNIQUE,"
    " djxh TEXT NOT NULL, ywlx TEXT NOT NULL, bmbh TEXT NOT NULL, year INTEGER NOT NULL, month INTEGER NOT NULL,"
    " kind TEXT NOT NULL, standing INTEGER NOT NULL, rows INTEGER NOT NULL, income INTEGER NOT NULL);"
    "CREATE TABLE IF NOT EXISTS kept_rows(id INTEGER PRIMARY KEY, ret INTEGER NOT NULL, rowno INTEGER NOT NULL,"
    " djxh TEXT NOT NULL, ywlx TEXT NOT NULL, bmbh TEXT NOT NULL, year INTEGER NOT NULL, month INTEGER NOT NULL,"
    " kind TEXT NOT NULL, standing INTEGER NOT NULL, zrrdah TEXT NOT NULL, sdxm TEXT NOT NULL,"
    " cumulative INTEGER NOT NULL, next INTEGER NOT NULL DEFAULT 99, income INTEGER NOT NULL DEFAULT 0,"
    " a0 INTEGER, a1 INTEGER, a2 INTEGER, a3 INTEGER, a4 INTEGER, a5 INTEGER, a6 INTEGER, a7 INTEGER,"
    " a8 INTEGER, a9 INTEGER);"
    "CREATE TABLE IF NOT EXISTS kept_cells(id INTEGER PRIMARY KEY, cells TEXT NOT NULL);"
    // The carried answer reads the latest-rows index alone: it holds every column that answer
    // reads, in the order it merges them (a payee's rows of one month and department together).
    "CREATE INDEX IF NOT EXISTS kept_rows_carry ON kept_rows(djxh, ywlx, year, cumulative, next, month, bmbh,"
    " zrrdah, sdxm, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, standing) WHERE standing = 1;"
    "CREATE INDEX IF NOT EXISTS kept_rows_month ON kept_rows(djxh, year, month, zrrdah, sdxm) WHERE standing = 1;";

// The layout of the kept rows; a state of an older one drops them (and makes them again from each
// return's kept text, once, when it is first asked about).
constexpr int kRowsLayout = 3;
const char* const kDropOldRows =
    "DROP INDEX IF EXISTS kept_rows_ret; DROP INDEX IF EXISTS kept_rows_carry; DROP INDEX IF EXISTS kept_rows_group;"
    " DROP INDEX IF EXISTS kept_rows_person; DROP INDEX IF EXISTS kept_rows_month; DROP TABLE IF EXISTS kept_cells;"
    " DROP TABLE IF EXISTS kept_rows; DROP TABLE IF EXISTS kept_returns;";

// A return's rows: ids first to last.
constexpr int kRowIdBits = 24;
std::int64_t firstRowId(std::int64_t ret) { return ret << kRowIdBits; }
std::int64_t lastRowId(std::int64_t ret) { return firstRowId(ret) + ((std::int64_t{1} << kRowIdBits) - 1); }

// The write the fault switch ends the stand-in before (tests of a kill at every write).
long long exitAtFromEnvironment() {
    const char* v = std::getenv("QWT_TAXSIM_EXIT_AT_WRITE");
    if (!v || !*v) return 0;
    char* end = nullptr;
    const long long n = std::strtoll(v, &end, 10);
    return end && *end == '\0' && n > 0 ? n : 0;
}

}  // namespace

SimState::~SimState() { close(); }

bool SimState::exec(const char* sql) { return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK; }

void SimState::wrote(bool ok) {
    if (!ok && depth_ > 0) failed_ = true;
}

// Counts the write about to be made; the fault switch ends the process before it.
#define QWT_SIM_WRITE_POINT()                                   \
    do {                                                        \
        if (exitAt_ > 0 && ++writes_ >= exitAt_) ::_exit(86);   \
    } while (0)

SimState::Transaction::Transaction(SimState& state) : state_(state), lock_(state.mutex_) {
    if (!state_.db_) return;
    if (state_.depth_ == 0) {
        state_.failed_ = !state_.exec("BEGIN IMMEDIATE");
    }
    ++state_.depth_;
    open_ = true;
}

SimState::Transaction::~Transaction() {
    if (!open_) return;
    if (--state_.depth_ == 0) state_.exec("ROLLBACK");
}

bool SimState::Transaction::commit() {
    if (!open_) return state_.db_ != nullptr;
    open_ = false;
    if (--state_.depth_ > 0) return !state_.failed_;
    if (state_.failed_) {
        state_.exec("ROLLBACK");
        return false;
    }
    {
        SimState& s = state_;
        if (s.exitAt_ > 0 && ++s.writes_ >= s.exitAt_) ::_exit(86);
    }
    if (state_.exec("COMMIT")) return true;
    state_.exec("ROLLBACK");
    return false;
}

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
    if (sqlite3_open_v2(file.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        if (error) *error = std::string("无法打开状态数据库：") + (db_ ? sqlite3_errmsg(db_) : file.c_str());
        sqlite3_close(db_);
        db_ = nullptr;
        return false;
    }
    // Every use of the connection holds mutex_ (the engine's own lock per call would be taken a
    // million times for one answer of 100,000 rows). A second stand-in on the same folder waits
    // for the file instead of failing at once.
    sqlite3_busy_timeout(db_, 5000);
    // A request is one commit, synced before it is answered: what the stand-in accepted is on
    // disk before the client hears it was taken, as the servers' acceptance is.
    if (!folder.empty()) {
        exec("PRAGMA journal_mode=WAL");
        exec("PRAGMA synchronous=FULL");
        exitAt_ = exitAtFromEnvironment();
    }
    // A month taken touches its own rows and the ends of two indexes: room for them in memory, so
    // that its pages are written once, at the commit (the engine's default of 2 MB spills them
    // to the journal and reads them back again and again).
    exec("PRAGMA cache_size = -32768");
    bool oldRows = false;
    {
        Stmt version(db_, "PRAGMA user_version");
        Stmt table(db_, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = 'kept_rows'");
        oldRows = version.row() && version.integer(0) < kRowsLayout && table.row();
    }
    if ((oldRows && !exec(kDropOldRows)) || !exec(kSchema) ||
        !exec(("PRAGMA user_version = " + std::to_string(kRowsLayout)).c_str())) {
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
    QWT_SIM_WRITE_POINT();
    wrote(Stmt(db_, "INSERT OR IGNORE INTO counters(channel, code, n) VALUES(?1, ?2, 0)").bind(1, channel).bind(2, code).run());
    wrote(Stmt(db_, "UPDATE counters SET n = n + 1 WHERE channel = ?1 AND code = ?2").bind(1, channel).bind(2, code).run());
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
    QWT_SIM_WRITE_POINT();
    wrote(Stmt(db_, "INSERT OR REPLACE INTO last_request(id, record) VALUES(1, ?1)").bind(1, record).run());
}

std::string SimState::last() {
    std::lock_guard lock(mutex_);
    Stmt st(db_, "SELECT record FROM last_request WHERE id = 1");
    return st.row() ? st.text(0) : std::string();
}

void SimState::putAsync(const AsyncEntry& e) {
    std::lock_guard lock(mutex_);
    QWT_SIM_WRITE_POINT();
    wrote(Stmt(db_, "INSERT OR REPLACE INTO async_requests(serial, channel, code, request, polls)"
                    " VALUES(?1, ?2, ?3, ?4, ?5)")
              .bind(1, e.serial)
              .bind(2, e.channel)
              .bind(3, e.code)
              .bind(4, e.request)
              .bind(5, static_cast<std::int64_t>(e.polls))
              .run());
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
    QWT_SIM_WRITE_POINT();
    const bool ok = Stmt(db_, "UPDATE async_requests SET polls = polls + 1 WHERE serial = ?1").bind(1, serial).run();
    wrote(ok);
    if (!ok) return 0;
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
    QWT_SIM_WRITE_POINT();
    wrote(Stmt(db_, "INSERT OR REPLACE INTO kv(key, value) VALUES(?1, ?2)").bind(1, key).bindStatic(2, value).run());
}

void SimState::reset() {
    std::lock_guard lock(mutex_);
    Transaction tx(*this);
    wrote(exec("DELETE FROM counters; DELETE FROM last_request; DELETE FROM async_requests; DELETE FROM kv;"
               " DELETE FROM kept_cells; DELETE FROM kept_rows; DELETE FROM kept_returns;"));
    tx.commit();
}

bool SimState::keepReturn(const KeptReturn& r, const std::vector<KeptRow>& rows) {
    std::lock_guard lock(mutex_);
    // Past the ids a return's rows have (no return the send's size limit lets in comes near).
    if (rows.size() >= (std::size_t{1} << kRowIdBits)) return false;
    Transaction tx(*this);
    QWT_SIM_WRITE_POINT();
    {
        Stmt old(db_, "SELECT id FROM kept_returns WHERE yblsh = ?1");
        old.bind(1, r.yblsh);
        if (old.row()) {
            const std::int64_t id = old.integer(0);
            wrote(Stmt(db_, "DELETE FROM kept_cells WHERE id BETWEEN ?1 AND ?2").bind(1, firstRowId(id)).bind(2, lastRowId(id)).run());
            wrote(Stmt(db_, "DELETE FROM kept_rows WHERE id BETWEEN ?1 AND ?2").bind(1, firstRowId(id)).bind(2, lastRowId(id)).run());
            wrote(Stmt(db_, "DELETE FROM kept_returns WHERE id = ?1").bind(1, id).run());
        }
    }
    Stmt ret(db_, "INSERT INTO kept_returns(yblsh, djxh, ywlx, bmbh, year, month, kind, standing, rows, income)"
                  " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, 0, ?8, ?9)");
    ret.bind(1, r.yblsh).bind(2, r.djxh).bind(3, r.ywlx).bind(4, r.bmbh).bind(5, std::int64_t{r.year});
    ret.bind(6, std::int64_t{r.month}).bind(7, r.kind).bind(8, static_cast<std::int64_t>(rows.size())).bind(9, r.income);
    wrote(ret.run());
    const std::int64_t first = firstRowId(sqlite3_last_insert_rowid(db_));
    Stmt row(db_, "INSERT INTO kept_rows(id, ret, rowno, djxh, ywlx, bmbh, year, month, kind, standing, zrrdah, sdxm,"
                  " cumulative, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9, income)"
                  " VALUES(?1, ?2, ?3, ?4, ?5, ?6, ?7, ?8, ?9, 0, ?10, ?11, ?12, ?13, ?14, ?15, ?16, ?17, ?18, ?19, ?20,"
                  " ?21, ?22, ?23)");
    Stmt cells(db_, "INSERT INTO kept_cells(id, cells) VALUES(?1, ?2)");
    std::int64_t n = 0;
    for (const auto& k : rows) {
        QWT_SIM_WRITE_POINT();
        row.reset();
        row.bind(1, first + n).bind(2, first >> kRowIdBits).bind(3, n).bind(4, r.djxh).bind(5, r.ywlx).bind(6, r.bmbh);
        row.bind(7, std::int64_t{r.year}).bind(8, std::int64_t{r.month}).bind(9, r.kind).bind(10, k.zrrdah);
        row.bind(11, k.sdxm).bind(12, std::int64_t{k.cumulative ? 1 : 0});
        for (int i = 0; i < kAmounts; ++i) row.bind(13 + i, k.amounts[i]);
        row.bind(23, k.income);
        wrote(row.run());
        cells.reset();
        cells.bind(1, first + n).bindStatic(2, k.cells);
        wrote(cells.run());
        ++n;
    }
    return tx.commit();
}

bool SimState::keptReturn(const std::string& yblsh, KeptReturn* out) {
    std::lock_guard lock(mutex_);
    Stmt st(db_, "SELECT yblsh, djxh, ywlx, bmbh, year, month, kind, standing, rows, income, id FROM kept_returns"
                 " WHERE yblsh = ?1");
    st.bind(1, yblsh);
    if (!st.row()) return false;
    if (out) {
        out->yblsh = st.text(0);
        out->djxh = st.text(1);
        out->ywlx = st.text(2);
        out->bmbh = st.text(3);
        out->year = static_cast<int>(st.integer(4));
        out->month = static_cast<int>(st.integer(5));
        out->kind = st.text(6);
        out->standing = st.integer(7) != 0;
        out->rows = st.integer(8);
        out->income = st.integer(9);
        out->id = st.integer(10);
    }
    return true;
}

// Keeps "next" true around a return whose rows start or stop standing, in a few statements over
// the whole return (never one per row). Starting: the earlier standing rows of its payees and
// items that pointed past its month now point to it, and its own rows point to the first later
// month standing; stopping (called while its rows still stand): those that pointed to it point
// where its rows pointed. The earlier rows are found by the latest-rows index, its own payees by
// the month's index.
bool SimState::nextOf(const KeptReturn& r, bool standing) {
    const std::int64_t first = firstRowId(r.id), last = lastRowId(r.id);
    const std::int64_t year = r.year, m = r.month;
    // A row of this return with the payee and item of the earlier row updated.
    const char* const sameInReturn =
        "SELECT %s FROM kept_rows r WHERE r.standing = 1 AND r.djxh = ?1 AND r.year = ?3 AND r.month = ?5"
        " AND r.zrrdah = kept_rows.zrrdah AND r.sdxm = kept_rows.sdxm AND r.id BETWEEN ?6 AND ?7";
    auto inReturn = [&](const char* what) {
        char sql[512];
        std::snprintf(sql, sizeof sql, sameInReturn, what);
        return std::string(sql);
    };
    const std::string earlierSql =
        std::string("UPDATE kept_rows SET next = ") + (standing ? "?5" : "(" + inReturn("r.next") + " LIMIT 1)") +
        " WHERE standing = 1 AND djxh = ?1 AND ywlx = ?2 AND year = ?3 AND cumulative = ?4 AND next " +
        (standing ? ">" : "=") + " ?5 AND month < ?5 AND bmbh = ?8 AND EXISTS (" + inReturn("1") + ")";
    bool ok = true;
    {
        Stmt earlier(db_, earlierSql.c_str());
        for (const std::int64_t cumulative : {0, 1}) {
            QWT_SIM_WRITE_POINT();
            earlier.reset();
            earlier.bind(1, r.djxh).bind(2, r.ywlx).bind(3, year).bind(4, cumulative).bind(5, m).bind(6, first);
            earlier.bind(7, last).bind(8, r.bmbh);
            ok = earlier.run() && ok;
        }
    }
    if (!standing) return ok;
    // Its own rows: 99 (set when they started standing) unless a later month of the same payee
    // and item stands; the later months in turn, the nearest first, each taking the rows still 99.
    std::vector<std::int64_t> laterMonths;
    {
        Stmt later(db_, "SELECT DISTINCT month FROM kept_returns WHERE standing = 1 AND djxh = ?1 AND ywlx = ?2"
                        " AND bmbh = ?3 AND year = ?4 AND month > ?5 ORDER BY month");
        later.bind(1, r.djxh).bind(2, r.ywlx).bind(3, r.bmbh).bind(4, year).bind(5, m);
        while (later.row()) laterMonths.push_back(later.integer(0));
    }
    Stmt mine(db_, "UPDATE kept_rows SET next = ?5 WHERE id BETWEEN ?6 AND ?7 AND next = 99 AND EXISTS ("
                   "SELECT 1 FROM kept_rows l WHERE l.standing = 1 AND l.djxh = ?1 AND l.year = ?3 AND l.month = ?5"
                   " AND l.zrrdah = kept_rows.zrrdah AND l.sdxm = kept_rows.sdxm AND l.ywlx = ?2 AND l.bmbh = ?4)");
    for (const std::int64_t month : laterMonths) {
        QWT_SIM_WRITE_POINT();
        mine.reset();
        mine.bind(1, r.djxh).bind(2, r.ywlx).bind(3, year).bind(4, r.bmbh).bind(5, month).bind(6, first).bind(7, last);
        ok = mine.run() && ok;
    }
    return ok;
}

bool SimState::setStanding(const std::string& yblsh, bool standing, const std::string& kind) {
    std::lock_guard lock(mutex_);
    KeptReturn r;
    if (!keptReturn(yblsh, &r)) return false;
    Transaction tx(*this);
    const std::int64_t first = firstRowId(r.id), last = lastRowId(r.id);
    if (r.standing != standing) {
        // Stopping: the neighbours are mended while its rows still stand; starting: after.
        if (!standing) wrote(nextOf(r, false));
        QWT_SIM_WRITE_POINT();
        wrote(Stmt(db_, "UPDATE kept_rows SET standing = ?1, kind = ?2, next = 99 WHERE id BETWEEN ?3 AND ?4")
                  .bind(1, std::int64_t{standing ? 1 : 0})
                  .bind(2, kind)
                  .bind(3, first)
                  .bind(4, last)
                  .run());
        if (standing) wrote(nextOf(r, true));
    } else {
        QWT_SIM_WRITE_POINT();
        wrote(Stmt(db_, "UPDATE kept_rows SET kind = ?1 WHERE id BETWEEN ?2 AND ?3").bind(1, kind).bind(2, first).bind(3, last).run());
    }
    QWT_SIM_WRITE_POINT();
    wrote(Stmt(db_, "UPDATE kept_returns SET standing = ?1, kind = ?2 WHERE yblsh = ?3")
              .bind(1, std::int64_t{standing ? 1 : 0})
              .bind(2, kind)
              .bind(3, yblsh)
              .run());
    return tx.commit();
}

void SimState::rowsOf(const std::string& yblsh, const std::function<void(const std::string& cells)>& each) {
    std::lock_guard lock(mutex_);
    KeptReturn r;
    if (!keptReturn(yblsh, &r)) return;
    Stmt st(db_, "SELECT cells FROM kept_cells WHERE id BETWEEN ?1 AND ?2 ORDER BY id");
    st.bind(1, firstRowId(r.id)).bind(2, lastRowId(r.id));
    while (st.row()) each(st.text(0));
}

void SimState::carried(const std::string& djxh, const std::string& ywlx, int year, int month,
                       const std::function<void(const CarriedRow&)>& each) {
    std::lock_guard lock(mutex_);
    // Of a cumulative item the rows of its latest month before month (those whose next standing
    // month is month or later); of the others every row before month. In the index's order, read
    // from it alone: the rows of one payee, item, month and department come one after another.
    Stmt st(db_, "SELECT bmbh, zrrdah, sdxm, month, cumulative, a0, a1, a2, a3, a4, a5, a6, a7, a8, a9 FROM kept_rows"
                 " WHERE standing = 1 AND djxh = ?1 AND ywlx = ?2 AND year = ?3"
                 " AND cumulative = ?4 AND next >= ?5 AND month < ?6 ORDER BY next, month, bmbh, zrrdah, sdxm");
    CarriedRow c;
    for (const bool cumulative : {true, false}) {
        st.reset();
        st.bind(1, djxh).bind(2, ywlx).bind(3, std::int64_t{year}).bind(4, std::int64_t{cumulative ? 1 : 0});
        st.bind(5, std::int64_t{cumulative ? month : 0}).bind(6, std::int64_t{month});
        while (st.row()) {
            c.bmbh = st.view(0);
            c.zrrdah = st.view(1);
            c.sdxm = st.view(2);
            c.month = static_cast<int>(st.integer(3));
            c.cumulative = st.integer(4) != 0;
            for (int i = 0; i < kAmounts; ++i) c.amounts[i] = st.integer(5 + i);
            each(c);
        }
    }
}

bool SimState::yearly(const std::string& djxh, const std::string& ywlx, int year,
                      const std::function<void(const std::string&, int, std::int64_t)>& each) {
    std::lock_guard lock(mutex_);
    Stmt st(db_, "SELECT zrrdah, COUNT(DISTINCT month), SUM(income) FROM kept_rows WHERE standing = 1 AND djxh = ?1"
                 " AND ywlx = ?2 AND year = ?3 AND cumulative = 1 AND zrrdah <> '' GROUP BY zrrdah"
                 " ORDER BY MIN(rowid)");
    if (!st) return false;
    st.bind(1, djxh).bind(2, ywlx).bind(3, std::int64_t{year});
    int rc = SQLITE_ROW;
    while ((rc = st.step()) == SQLITE_ROW) each(st.text(0), static_cast<int>(st.integer(1)), st.integer(2));
    return rc == SQLITE_DONE;
}

void SimState::personRows(const std::string& djxh, const std::string& zrrdah, int from, int to,
                          const std::function<void(const std::string&, int, const std::string&)>& each) {
    std::lock_guard lock(mutex_);
    // Month by month of those with a standing return, each read from the month's index.
    std::vector<std::int64_t> months;
    {
        Stmt st(db_, "SELECT DISTINCT year * 100 + month FROM kept_returns WHERE standing = 1 AND djxh = ?1"
                     " AND year * 100 + month BETWEEN ?2 AND ?3 ORDER BY 1");
        st.bind(1, djxh).bind(2, std::int64_t{from}).bind(3, std::int64_t{to});
        while (st.row()) months.push_back(st.integer(0));
    }
    Stmt st(db_, "SELECT r.ywlx, c.cells FROM kept_rows r JOIN kept_cells c ON c.id = r.id WHERE r.standing = 1"
                 " AND r.djxh = ?1 AND r.year = ?2 AND r.month = ?3 AND r.zrrdah = ?4 ORDER BY r.id");
    for (const std::int64_t yyyymm : months) {
        st.reset();
        st.bind(1, djxh).bind(2, yyyymm / 100).bind(3, yyyymm % 100).bind(4, zrrdah);
        while (st.row()) each(st.text(0), static_cast<int>(yyyymm), st.text(1));
    }
}

}  // namespace qwt::taxsim
