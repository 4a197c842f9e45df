#pragma once
// One SQLCipher connection: opening with the key, the statement cache, nested transactions and
// the text of the last failure. Not thread-safe by itself: the objects that use it hold mutex()
// for every operation, since a dictionary may load on a thread of its own.
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

#define SQLITE_HAS_CODEC 1
#include <sqlcipher/sqlite3.h>

#include "kernel/intf/db.h"

namespace qwt::dbhub {

// True when Sql holds nothing but blanks and semicolons.
bool isBlankSql(std::string_view sql);

// A value for a "?" placeholder. Unset slots stay NULL.
struct Param {
    enum Kind { Unset, Null, Int, Float, Text } kind = Unset;
    std::int64_t i = 0;
    double f = 0;
    std::string s;
};

class Params {
public:
    void setText(int index, const std::string& v);
    void setInt64(int index, std::int64_t v);
    void setFloat(int index, double v);
    void setNull(int index);
    // Marks every slot unset; the slots keep their text buffers for the next row.
    void clear() {
        for (Param& p : items_) p.kind = Param::Unset;
        set_ = 0;
        badIndex_ = false;
    }
    bool empty() const { return set_ == 0 && !badIndex_; }
    // Binds every set slot; texts are bound without a copy, so the Params must outlive the run.
    // False with the reason when a slot does not exist in the statement. With `nullUnset` every
    // other parameter of the statement is bound NULL, so that a statement whose bindings were not
    // cleared since its last run (with these Params or a row bound whole) binds no stale value.
    bool bind(sqlite3_stmt* stmt, std::string& error, bool nullUnset = false) const;

private:
    Param& slot(int index);
    std::vector<Param> items_;
    std::size_t set_ = 0;  // slots set since the last clear
    bool badIndex_ = false;
};

// Binds a whole row: values to 1..count, NULL to the statement's other parameters; texts without a
// copy, so the values must outlive the step. False with the reason for a value the statement has no
// place for or the engine refuses.
bool bindRow(sqlite3_stmt* stmt, const DBRowValue* values, int count, std::string& error);

// A statement taken from the connection. The taker uses it until giving it back; when the
// connection closes it finalizes every statement taken (so no lock outlives the close), and the
// lease, now of an older generation, is dead: only good for giving back.
struct Lease {
    sqlite3_stmt* stmt = nullptr;
    std::string sql;
    std::uint64_t generation = 0;
    bool hasTail = false;  // more statements follow the first in the text
    explicit operator bool() const { return stmt != nullptr; }
};

class Connection {
public:
    explicit Connection(std::string baseFolder, std::string connectionString);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Serialises every use of the connection and its statements across threads.
    std::recursive_mutex& mutex() const { return mutex_; }

    const std::string& connectionString() const { return connectionString_; }
    // Closes; the next statement opens with the new string.
    void setConnectionString(const std::string& text);

    // Opens when closed: the file, the key, the busy wait, then a real read to prove the key.
    bool open();
    void close();
    bool isOpen() const { return db_ != nullptr; }
    std::uint64_t generation() const { return generation_; }
    sqlite3* handle() const { return db_; }

    // Takes a prepared statement for Sql (the first statement of it), from the cache when one is
    // idle. Opens the connection first. False with the last error set.
    bool acquire(const std::string& sql, Lease& out);
    // Gives a statement back: reset and cached while the connection is the same, else finalized.
    void release(Lease& lease);
    bool isLive(const Lease& lease) const { return lease.stmt && lease.generation == generation_ && db_; }

    // Runs Sql (may hold several statements) once, without the cache.
    bool exec(const char* sql);

    // A failure of BEGIN or COMMIT gives its likely cause in Chinese before the engine's words. A
    // COMMIT that finds the database busy (another connection still reading) is tried again, the
    // engine having waited the busy timeout before each failure.
    bool beginTrans();
    bool commitTrans();
    bool rollbackTrans();
    int transDepth();

    bool changePassword(const std::string& newPassword);
    bool tableExists(const std::string& table);
    bool fieldExists(const std::string& table, const std::string& field);
    std::int64_t lastInsertRowId() const { return db_ ? sqlite3_last_insert_rowid(db_) : 0; }

    const std::string& lastError() const { return lastError_; }
    void setLastError(std::string text) { lastError_ = std::move(text); }
    std::string& lastErrorRef() { return lastError_; }
    // The engine's message for the last failure on this connection.
    std::string engineError() const;

private:
    struct Cached {
        std::string sql;
        sqlite3_stmt* stmt;
        std::uint64_t lastUse;
    };
    void clearCache();

    std::string baseFolder_;
    std::string connectionString_;
    std::string password_;          // of the open connection, for a change of password
    sqlite3* db_ = nullptr;         // owned: closed by close()
    std::uint64_t generation_ = 1;  // grows at every close; statements of older ones are dead
    int depth_ = 0;                 // nesting of BeginTrans
    std::vector<Cached> cache_;     // idle statements, owned
    std::unordered_set<sqlite3_stmt*> leased_;  // statements out with a taker; finalized by close()
    std::uint64_t useClock_ = 0;
    std::string lastError_;
    int lastExecCode_ = 0;  // the engine's answer to the last exec()
    mutable std::recursive_mutex mutex_;
};

}  // namespace qwt::dbhub
