#include "platform/dbhub/sqlitedb.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "platform/dbhub/dbconfig.h"
#include "platform/dbhub/gatheredwrites.h"
#include "platform/dbhub/pagememory.h"

namespace qwt::dbhub {
namespace {

// Idle statements kept per connection; the least recently used goes first.
constexpr std::size_t kCacheLimit = 64;
// How long a statement waits for another connection's lock before it fails.
constexpr int kBusyTimeoutMs = 5000;
// The page cache stays the engine's own (2 MB): a larger one spares a month's run some pages
// decrypted again (about a tenth of its time) but makes every write of many rows dearer, each new
// page a fresh allocation of fresh memory where the small cache reuses its own; a bulk insert
// took 1.4 to 1.6 times the engine's own time with 256 MB, 1.1 without.

// COMMIT attempts while another connection keeps its read lock: the engine has waited the busy
// timeout before each failure, and leaves the transaction open for another attempt.
constexpr int kCommitAttempts = 3;

// What the user is told of an engine failure, whichever statement met it (a full disk fails an
// INSERT as it fails a COMMIT): the likely cause in Chinese, then the engine's own words; a text
// explained already stays as it is.
std::string explainEngineFailure(int rc, const std::string& engineText) {
    const char* cause = nullptr;
    switch (rc & 0xFF) {
        case SQLITE_BUSY:
        case SQLITE_LOCKED: cause = "数据库正被其他程序或连接占用，等待后仍未释放"; break;
        case SQLITE_FULL: cause = "磁盘或临时目录的空间已满"; break;
        case SQLITE_IOERR: cause = "读写数据库文件或临时文件出错"; break;
        case SQLITE_NOMEM: cause = "内存不足"; break;
        case SQLITE_READONLY: cause = "数据库文件只读，无法写入"; break;
        case SQLITE_CANTOPEN: cause = "无法打开数据库的日志文件或临时文件"; break;
        case SQLITE_CORRUPT:
        case SQLITE_NOTADB: cause = "数据库文件已损坏"; break;
        default: break;
    }
    if (!cause || startsText(engineText, cause)) return engineText;
    return std::string(cause) + "（" + engineText + "）";
}

std::string quoteIdentifier(const std::string& name) {
    return "\"" + replaceAll(name, "\"", "\"\"") + "\"";
}

// The engine makes a new database file with the process's default mode and gives its journals the
// database file's mode: a new file is made 0600 before the engine opens it, and one that is there
// is set 0600.
void makeDatabaseFilePrivate(const std::string& file) {
    if (file.empty() || file == ":memory:" || startsText(file, "file:")) return;
    struct stat st {};
    if (::stat(file.c_str(), &st) == 0) {
        MakeFilePrivate(file);
        return;
    }
    const int fd = OpenPrivateFile(file, O_EXCL);
    if (fd >= 0) ::close(fd);
}

}  // namespace

bool isBlankSql(std::string_view sql) { return sql.find_first_not_of(" \t\r\n;") == std::string_view::npos; }

// ---- Params ----

Param& Params::slot(int index) {
    if (index < 1) {
        badIndex_ = true;
        static thread_local Param scratch;
        return scratch;
    }
    if (static_cast<std::size_t>(index) > items_.size()) items_.resize(static_cast<std::size_t>(index));
    Param& p = items_[static_cast<std::size_t>(index) - 1];
    if (p.kind == Param::Unset) ++set_;
    return p;
}

void Params::setText(int index, const std::string& v) {
    Param& p = slot(index);
    p.kind = Param::Text;
    p.s = v;
}
void Params::setInt64(int index, std::int64_t v) {
    Param& p = slot(index);
    p.kind = Param::Int;
    p.i = v;
}
void Params::setFloat(int index, double v) {
    Param& p = slot(index);
    p.kind = Param::Float;
    p.f = v;
}
void Params::setNull(int index) { slot(index).kind = Param::Null; }

namespace {

std::string bindFailure(int index, int rc) {
    return "参数[" + intToStr(index) + "]绑定失败：" + sqlite3_errstr(rc);
}

std::string beyondStatement(int index, int count) {
    return "参数序号[" + intToStr(index) + "]超出语句的参数个数[" + intToStr(count) + "]";
}

// Texts are bound without a copy (the binder keeps them until the step is done) and by their byte
// count: a text may hold zero bytes.
int bindTextStatic(sqlite3_stmt* stmt, int index, const char* text, std::size_t size) {
    return sqlite3_bind_text64(stmt, index, text ? text : "", size, SQLITE_STATIC, SQLITE_UTF8);
}

// Binds NULL to the statement's parameters from `from` on: no binding of an earlier run, whose
// text may be gone, stays for the next step.
bool bindNullFrom(sqlite3_stmt* stmt, int from, int count, std::string& error) {
    for (int index = from; index <= count; ++index) {
        const int rc = sqlite3_bind_null(stmt, index);
        if (rc != SQLITE_OK) {
            error = bindFailure(index, rc);
            return false;
        }
    }
    return true;
}

}  // namespace

bool Params::bind(sqlite3_stmt* stmt, std::string& error, bool nullUnset) const {
    if (badIndex_) {
        error = "参数序号必须从1开始";
        return false;
    }
    if (set_ == 0 && !nullUnset) return true;
    const int count = sqlite3_bind_parameter_count(stmt);
    for (std::size_t k = 0; k < items_.size(); ++k) {
        const Param& p = items_[k];
        const int index = static_cast<int>(k) + 1;
        if (p.kind == Param::Unset) {
            if (nullUnset && index <= count && !bindNullFrom(stmt, index, index, error)) return false;
            continue;
        }
        if (index > count) {
            error = beyondStatement(index, count);
            return false;
        }
        int rc = SQLITE_OK;
        switch (p.kind) {
            case Param::Null: rc = sqlite3_bind_null(stmt, index); break;
            case Param::Int: rc = sqlite3_bind_int64(stmt, index, p.i); break;
            case Param::Float: rc = sqlite3_bind_double(stmt, index, p.f); break;
            case Param::Text: rc = bindTextStatic(stmt, index, p.s.data(), p.s.size()); break;
            case Param::Unset: break;
        }
        if (rc != SQLITE_OK) {
            error = bindFailure(index, rc);
            return false;
        }
    }
    // The statement may have more parameters than slots were ever set here (a row bound whole
    // before): those are NULL too.
    return !nullUnset || bindNullFrom(stmt, static_cast<int>(items_.size()) + 1, count, error);
}

bool bindRow(sqlite3_stmt* stmt, const DBRowValue* values, int count, std::string& error) {
    const int slots = sqlite3_bind_parameter_count(stmt);
    if (count < 0 || (count > 0 && !values)) {
        error = "参数行无效";
        return false;
    }
    if (count > slots) {
        // The first value without a place is named, as a row bound value by value names it.
        error = beyondStatement(slots + 1, slots);
        return false;
    }
    for (int k = 0; k < count; ++k) {
        const DBRowValue& v = values[k];
        const int index = k + 1;
        int rc;
        switch (v.kind) {
            case DBRowValue::Null: rc = sqlite3_bind_null(stmt, index); break;
            case DBRowValue::Int: rc = sqlite3_bind_int64(stmt, index, v.i); break;
            case DBRowValue::Float: rc = sqlite3_bind_double(stmt, index, v.f); break;
            case DBRowValue::Text:
                if (!v.text && v.size) {
                    error = "参数[" + intToStr(index) + "]的文本无效";
                    return false;
                }
                rc = bindTextStatic(stmt, index, v.text, v.size);
                break;
            default:
                error = "参数[" + intToStr(index) + "]的类型无效";
                return false;
        }
        if (rc != SQLITE_OK) {
            error = bindFailure(index, rc);
            return false;
        }
    }
    return bindNullFrom(stmt, count + 1, slots, error);
}

// ---- Connection ----

// The engine's settings for the whole process, made before its first connection: its cached pages
// come from the page memory, and it keeps no count of the memory it takes (a lock on every
// allocation, and nothing here reads the count). When the engine is already in use the settings
// are refused and the engine stays as it is.
namespace {
bool configureEngine() {
    (void)InstallPageMemory();
    return sqlite3_config(SQLITE_CONFIG_MEMSTATUS, 0) == SQLITE_OK;
}
}  // namespace

Connection::Connection(std::string baseFolder, std::string connectionString)
    : baseFolder_(std::move(baseFolder)), connectionString_(std::move(connectionString)) {}

Connection::~Connection() { close(); }

void Connection::setConnectionString(const std::string& text) {
    close();
    connectionString_ = text;
}

std::string Connection::engineError() const {
    return db_ ? explainEngineFailure(sqlite3_extended_errcode(db_), sqlite3_errmsg(db_)) : std::string("数据库未连接");
}

bool Connection::open() {
    if (db_) return true;
    ConnectionParams params = parseConnectionString(connectionString_, baseFolder_);
    if (params.dataSource.empty()) {
        lastError_ = "连接串未指定数据库文件";
        return false;
    }
    makeDatabaseFilePrivate(params.dataSource);
    static const bool configured = configureEngine();
    (void)configured;
    sqlite3* db = nullptr;
    // Every call into a connection is made under its own lock (mutex()): the engine's lock on the
    // connection, taken again by every bind, step and column read, would only repeat it.
    int rc = sqlite3_open_v2(params.dataSource.c_str(), &db,
                             SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX, GatheredWritesVfs());
    if (rc != SQLITE_OK) {
        lastError_ = "无法打开数据库文件[" + params.dataSource + "]：" +
                     (db ? sqlite3_errmsg(db) : sqlite3_errstr(rc));
        sqlite3_close(db);
        return false;
    }
    if (!params.password.empty())
        rc = sqlite3_key(db, params.password.data(), static_cast<int>(params.password.size()));
    if (rc == SQLITE_OK) rc = sqlite3_busy_timeout(db, kBusyTimeoutMs);
    // A commit ends by deleting its journal. Unless the folder is synced after the deletion, a
    // power cut right after the commit returned can bring the journal back, and the next open
    // rolls the commit back: the engine syncs the folder there only at its highest level.
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "PRAGMA synchronous = EXTRA;", nullptr, nullptr, nullptr);
    // The key is only checked when a page is read: prove it now rather than at the first statement.
    if (rc == SQLITE_OK) rc = sqlite3_exec(db, "SELECT count(*) FROM sqlite_master;", nullptr, nullptr, nullptr);
    if (rc != SQLITE_OK) {
        lastError_ = "数据库无法打开（密码错误或文件已损坏）[" + params.dataSource + "]：" + sqlite3_errmsg(db);
        sqlite3_close(db);
        return false;
    }
    db_ = db;
    password_ = std::move(params.password);
    depth_ = 0;
    return true;
}

void Connection::clearCache() {
    for (Cached& c : cache_) sqlite3_finalize(c.stmt);
    cache_.clear();
}

void Connection::close() {
    clearCache();
    for (sqlite3_stmt* stmt : leased_) sqlite3_finalize(stmt);
    leased_.clear();
    if (db_) {
        // Every statement is gone, so the handle closes at once; an open transaction is rolled
        // back by the engine. The new generation marks the leases still held as dead.
        sqlite3_close_v2(db_);
        db_ = nullptr;
        ++generation_;
    }
    depth_ = 0;
    password_.clear();
}

bool Connection::acquire(const std::string& sql, Lease& out) {
    out = Lease{};
    if (!open()) return false;
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->sql.size() == sql.size() && it->sql == sql) {
            out.stmt = it->stmt;
            out.sql = std::move(it->sql);
            out.generation = generation_;
            cache_.erase(it);
            leased_.insert(out.stmt);
            return true;
        }
    }
    const char* tail = nullptr;
    sqlite3_stmt* stmt = nullptr;
    int rc = sqlite3_prepare_v2(db_, sql.c_str(), static_cast<int>(sql.size()) + 1, &stmt, &tail);
    if (rc != SQLITE_OK) {
        lastError_ = engineError();
        sqlite3_finalize(stmt);
        return false;
    }
    if (!stmt) {
        lastError_ = "SQL语句为空";
        return false;
    }
    out.stmt = stmt;
    out.sql = sql;
    out.generation = generation_;
    out.hasTail = !isBlankSql(tail ? std::string_view(tail) : std::string_view());
    leased_.insert(stmt);
    return true;
}

void Connection::release(Lease& lease) {
    if (!lease.stmt) return;
    if (!isLive(lease)) {
        // Finalized when its connection closed.
    } else if (lease.hasTail) {
        leased_.erase(lease.stmt);
        sqlite3_finalize(lease.stmt);
    } else {
        leased_.erase(lease.stmt);
        sqlite3_reset(lease.stmt);
        sqlite3_clear_bindings(lease.stmt);
        if (cache_.size() >= kCacheLimit) {
            auto oldest = std::min_element(cache_.begin(), cache_.end(),
                                           [](const Cached& a, const Cached& b) { return a.lastUse < b.lastUse; });
            sqlite3_finalize(oldest->stmt);
            cache_.erase(oldest);
        }
        cache_.push_back({std::move(lease.sql), lease.stmt, ++useClock_});
    }
    lease = Lease{};
}

bool Connection::exec(const char* sql) {
    if (!open()) return false;
    char* msg = nullptr;
    int rc = sqlite3_exec(db_, sql, nullptr, nullptr, &msg);
    lastExecCode_ = rc;
    if (rc != SQLITE_OK) {
        lastError_ = explainEngineFailure(rc, msg ? msg : sqlite3_errstr(rc));
        sqlite3_free(msg);
        return false;
    }
    return true;
}

int Connection::transDepth() {
    // The engine ends a transaction by itself on some failures (disk full, a ROLLBACK run as a
    // statement); what it says wins over our count.
    if (depth_ > 0 && (!db_ || sqlite3_get_autocommit(db_))) depth_ = 0;
    return depth_;
}

bool Connection::beginTrans() {
    if (!open()) return false;
    const int depth = transDepth();
    // IMMEDIATE takes the write lock at once, so two writers wait for each other through the busy
    // timeout instead of failing when a read lock would have to be upgraded.
    std::string sql = depth == 0 ? std::string("BEGIN IMMEDIATE") : "SAVEPOINT qwt_sp" + intToStr(depth);
    if (!exec(sql.c_str())) {
        lastError_ = explainEngineFailure(lastExecCode_, lastError_);
        return false;
    }
    ++depth_;
    return true;
}

bool Connection::commitTrans() {
    const int depth = transDepth();
    if (depth == 0) {
        lastError_ = "没有可提交的事务";
        return false;
    }
    if (depth > 1) {
        if (!exec(("RELEASE qwt_sp" + intToStr(depth - 1)).c_str())) {
            transDepth();  // a failed RELEASE may have ended the transaction
            return false;
        }
        --depth_;
        return true;
    }
    int rc = SQLITE_OK;
    for (int attempt = 1; attempt <= kCommitAttempts; ++attempt) {
        rc = sqlite3_exec(db_, "COMMIT", nullptr, nullptr, nullptr);
        if (rc == SQLITE_OK) {
            depth_ = 0;
            return true;
        }
        // Only a busy database leaves the transaction open for another try; any other failure
        // (a full disk or temporary folder, an I/O error) has ended it or will not pass again.
        const int primary = rc & 0xFF;
        if ((primary != SQLITE_BUSY && primary != SQLITE_LOCKED) || sqlite3_get_autocommit(db_)) break;
    }
    lastError_ = explainEngineFailure(rc, engineError());
    transDepth();  // the engine may have rolled the transaction back
    return false;
}

bool Connection::rollbackTrans() {
    const int depth = transDepth();
    if (depth == 0) {
        lastError_ = "没有可回滚的事务";
        return false;
    }
    std::string sql;
    if (depth == 1) {
        sql = "ROLLBACK";
    } else {
        std::string name = "qwt_sp" + intToStr(depth - 1);
        sql = "ROLLBACK TO " + name + "; RELEASE " + name;
    }
    bool ok = exec(sql.c_str());
    if (depth == 1) {
        depth_ = 0;  // the engine leaves no transaction behind even when ROLLBACK complains
        return ok || sqlite3_get_autocommit(db_);
    }
    if (ok) --depth_;
    return ok;
}

bool Connection::changePassword(const std::string& newPassword) {
    if (!open()) return false;
    if (transDepth() > 0) {
        lastError_ = "事务未结束，不能修改数据库密码";
        return false;
    }
    if (password_.empty() || newPassword.empty()) {
        lastError_ = "只能修改已加密数据库的密码，且新密码不能为空";
        return false;
    }
    clearCache();
    int rc = sqlite3_rekey(db_, newPassword.data(), static_cast<int>(newPassword.size()));
    if (rc != SQLITE_OK) {
        lastError_ = "修改数据库密码失败：" + engineError();
        return false;
    }
    password_ = newPassword;
    connectionString_ = setConnectionValue(connectionString_, "Password", newPassword);
    return true;
}

bool Connection::tableExists(const std::string& table) {
    Lease lease;
    if (!acquire("SELECT 1 FROM sqlite_master WHERE type IN ('table','view') AND name=?1 COLLATE NOCASE", lease))
        return false;
    sqlite3_bind_text(lease.stmt, 1, table.data(), static_cast<int>(table.size()), SQLITE_STATIC);
    int rc = sqlite3_step(lease.stmt);
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) lastError_ = engineError();
    release(lease);
    return rc == SQLITE_ROW;
}

bool Connection::fieldExists(const std::string& table, const std::string& field) {
    // The pragma takes no parameters; the name goes in as a quoted identifier.
    Lease lease;
    if (!acquire("PRAGMA table_info(" + quoteIdentifier(table) + ")", lease)) return false;
    bool found = false;
    int rc;
    while ((rc = sqlite3_step(lease.stmt)) == SQLITE_ROW) {
        auto name = reinterpret_cast<const char*>(sqlite3_column_text(lease.stmt, 1));
        if (name && sameText(name, field)) {
            found = true;
            break;
        }
    }
    if (rc != SQLITE_ROW && rc != SQLITE_DONE) lastError_ = engineError();
    release(lease);
    return found;
}

}  // namespace qwt::dbhub
