#include "platform/dbhub/service.h"

#include <exception>
#include <fstream>
#include <iterator>
#include <mutex>
#include <new>
#include <utility>
#include <vector>

#include "kernel/rtl/text.h"
#include "platform/dbhub/dbconfig.h"
#include "platform/dbhub/sqlitedb.h"

namespace qwt::dbhub {
namespace {

// Nothing may leave the component as an exception: each operation answers its failure value.
template <class F, class R>
R guarded(F&& f, R failure, std::string* error = nullptr) noexcept {
    try {
        return f();
    } catch (const std::exception& e) {
        if (error) *error = std::string("数据库组件内部错误：") + e.what();
    } catch (...) {
        if (error) *error = "数据库组件内部错误";
    }
    return failure;
}

template <class F>
void guardedVoid(F&& f, std::string* error = nullptr) noexcept {
    // guarded needs a value to return, so the work answers true here and the result is dropped.
    guarded([&] { f(); return true; }, false, error);
}

// Named ahead because statements hold a pointer to it, while the class itself makes queries and
// commands and so has to come after them.
class DBMechanism;

// The text of the statement's column on its current row (none without the statement).
void assignText(sqlite3_stmt* s, int column, std::string& out) {
    if (!s) return;
    auto text = reinterpret_cast<const char*>(sqlite3_column_text(s, column));
    if (text) out.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(s, column)));
}

// What a query and a command share: the connection, and the parameters and last error of their
// next run.
template <class Iface, class... More>
class DBStatement : public ComObject<Iface, IDBParams, More...> {
public:
    void GetLastError(std::string& out) override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        guardedVoid([&] { out = lastError_; });
    }
    // A statement's parameters are its own: binding takes the statement's lock, not the
    // connection's, which a row of many values would otherwise take once per value (a tenth of
    // a bulk insert's time). Running takes the connection's lock, then the statement's.
    void BindText(int index, const std::string& value) override {
        std::lock_guard<std::mutex> paramsLock(paramsMutex_);
        // A failure goes to bindError_, not lastError_: the latter belongs to the connection's
        // lock, which is not held here.
        guardedVoid([&] { params_.setText(index, value); }, &bindError_);
    }
    void BindInt64(int index, std::int64_t value) override {
        std::lock_guard<std::mutex> paramsLock(paramsMutex_);
        guardedVoid([&] { params_.setInt64(index, value); }, &bindError_);
    }
    void BindFloat(int index, double value) override {
        std::lock_guard<std::mutex> paramsLock(paramsMutex_);
        guardedVoid([&] { params_.setFloat(index, value); }, &bindError_);
    }
    void BindNull(int index) override {
        std::lock_guard<std::mutex> paramsLock(paramsMutex_);
        guardedVoid([&] { params_.setNull(index); }, &bindError_);
    }
    void ClearParams() override {
        std::lock_guard<std::mutex> paramsLock(paramsMutex_);
        params_.clear();
        // A failed binding is forgotten with the parameters it belonged to, so the next run does
        // not fail for a value that was dropped.
        bindError_.clear();
    }

protected:
    explicit DBStatement(ComPtr<DBMechanism> mech);

    // The parameters taken for a run, and the failure of a binding, if any, cleared; called
    // with the connection's lock held.
    Params takeParams(std::string& bindError) {
        std::lock_guard<std::mutex> paramsLock(paramsMutex_);
        Params taken = std::move(params_);
        // A moved-from object may still hold something, so it is cleared to let the next run start
        // with no bindings.
        params_.clear();
        bindError.swap(bindError_);
        bindError_.clear();
        return taken;
    }

    // Must stay declared before conn_: members are initialized in this order, and conn_ is taken
    // from the object mech_ points to.
    ComPtr<DBMechanism> mech_;
    Connection& conn_;  // the mechanism's, which mech_ keeps alive
    std::mutex paramsMutex_;  // guards params_ and bindError_
    Params params_;
    std::string bindError_;  // a binding that failed (out of memory): the next run fails with it
    std::string lastError_;
};

class DBQuery;

// The typed reads a whole-row read hands its reader: the query's, without a lock each, for they
// run inside DBQuery::ReadRow, which holds the connection's lock. Outside a ReadRow every read
// gives NULL.
class HeldRow final : public ComObject<IDBRowAccess> {
public:
    // Its query's ReadRow begins and ends: the reads give NULL outside.
    void attach(DBQuery* query) { query_ = query; }
    void detach() { query_ = nullptr; }

    int ColumnIndex(const std::string& field) override;
    bool IsNullAt(int index) override {
        sqlite3_stmt* s = column(index);
        return !s || sqlite3_column_type(s, index) == SQLITE_NULL;
    }
    std::int64_t Int64At(int index) override {
        sqlite3_stmt* s = column(index);
        return s ? sqlite3_column_int64(s, index) : 0;
    }
    double FloatAt(int index) override {
        sqlite3_stmt* s = column(index);
        return s ? sqlite3_column_double(s, index) : 0.0;
    }
    void TextAt(int index, std::string& out) override;

private:
    sqlite3_stmt* column(int index);

    DBQuery* query_ = nullptr;  // during the query's ReadRow only
};

class DBQuery final : public DBStatement<IDBQuery, IDBRowAccess, IDBRowRead> {
public:
    explicit DBQuery(ComPtr<DBMechanism> mech);
    ~DBQuery() override;

    void GetFirstText(std::string& out) override;
    void GetRecord(ComPtr<IDBRecord>& out) override;
    void SetSQL(const std::string& sql) override;
    bool Open() override;
    bool OpenSQL(const std::string& sql) override;
    bool Eof() override;
    void BeginRead() override {}
    void EndRead() override {}
    void Close() override;
    bool Next() override;

    int ColumnIndex(const std::string& field) override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        return guarded([&] { return columnIndex(field); }, -1);
    }
    bool IsNullAt(int index) override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        sqlite3_stmt* s = rowColumn(index);
        return !s || sqlite3_column_type(s, index) == SQLITE_NULL;
    }
    std::int64_t Int64At(int index) override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        sqlite3_stmt* s = rowColumn(index);
        return s ? sqlite3_column_int64(s, index) : 0;
    }
    double FloatAt(int index) override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        sqlite3_stmt* s = rowColumn(index);
        return s ? sqlite3_column_double(s, index) : 0.0;
    }
    void TextAt(int index, std::string& out) override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        guardedVoid([&] {
            out.clear();
            assignText(rowColumn(index), index, out);
        });
    }

    void ReadRow(RowReader read, void* context) override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        guardedVoid([&] {
            if (!read) return;
            if (!heldRow_) heldRow_ = makeCom<HeldRow>();
            heldRow_->attach(this);
            struct Detach {
                HeldRow* row;
                ~Detach() { row->detach(); }
            } detach{heldRow_.get()};
            read(context, heldRow_.get());
        });
    }

    // What records and values read. A row is current when the statement is open on the live
    // connection and stands on a row.
    sqlite3_stmt* currentRow();
    // The statement while open on the live connection, on a row or past the last.
    sqlite3_stmt* openStatement();
    std::uint64_t openSerial() const { return openSerial_; }
    std::recursive_mutex& connectionMutex() const { return conn_.mutex(); }
    int columnIndex(const std::string& name);

private:
    // The current row's statement when it has that column.
    sqlite3_stmt* rowColumn(int index) {
        sqlite3_stmt* s = currentRow();
        return s && index >= 0 && index < sqlite3_column_count(s) ? s : nullptr;
    }
    friend class HeldRow;

    bool run();
    void closeStatement();
    void fail(std::string text);

    std::string sql_;
    Params activeParams_;  // bound to the open statement without a copy: kept until it closes
    Lease lease_;
    bool eof_ = true;
    std::uint64_t openSerial_ = 0;  // grows with every open and close
    ComPtr<HeldRow> heldRow_;  // the reads ReadRow hands out, made at its first call
};

int HeldRow::ColumnIndex(const std::string& field) {
    return query_ ? guarded([&] { return query_->columnIndex(field); }, -1) : -1;
}

void HeldRow::TextAt(int index, std::string& out) {
    guardedVoid([&] {
        out.clear();
        assignText(column(index), index, out);
    });
}

sqlite3_stmt* HeldRow::column(int index) { return query_ ? query_->rowColumn(index) : nullptr; }

class DBValue final : public ComObject<IDBValue> {
public:
    DBValue(ComPtr<DBQuery> query, int column, std::uint64_t serial)
        : query_(std::move(query)), column_(column), serial_(serial) {}

    std::int32_t AsInteger() override {
        std::lock_guard<std::recursive_mutex> dbLock(query_->connectionMutex());
        sqlite3_stmt* s = row();
        return s ? sqlite3_column_int(s, column_) : 0;
    }
    void AsText(std::string& out) override { AsUTF8(out); }
    void AsUTF8(std::string& out) override {
        std::lock_guard<std::recursive_mutex> dbLock(query_->connectionMutex());
        guardedVoid([&] {
            out.clear();
            assignText(row(), column_, out);
        });
    }
    std::int64_t AsInt64() override {
        std::lock_guard<std::recursive_mutex> dbLock(query_->connectionMutex());
        sqlite3_stmt* s = row();
        return s ? sqlite3_column_int64(s, column_) : 0;
    }
    double AsFloat() override {
        std::lock_guard<std::recursive_mutex> dbLock(query_->connectionMutex());
        sqlite3_stmt* s = row();
        return s ? sqlite3_column_double(s, column_) : 0.0;
    }
    bool IsNull() override {
        std::lock_guard<std::recursive_mutex> dbLock(query_->connectionMutex());
        sqlite3_stmt* s = row();
        return !s || sqlite3_column_type(s, column_) == SQLITE_NULL;
    }

private:
    // The statement when the query still stands on a row of the run this value came from.
    sqlite3_stmt* row() { return query_->openSerial() == serial_ ? query_->currentRow() : nullptr; }

    ComPtr<DBQuery> query_;
    int column_;
    std::uint64_t serial_;
};

// A view of the query's columns, with no row of its own. It keeps the query alive, and after the
// query is opened again it shows the columns of the new run.
class DBRecord final : public ComObject<IDBRecord> {
public:
    explicit DBRecord(ComPtr<DBQuery> query) : query_(std::move(query)) {}

    bool GetValueByIndex(int index, ComPtr<IDBValue>& out) override {
        std::lock_guard<std::recursive_mutex> dbLock(query_->connectionMutex());
        return guarded([&] {
            out = nullptr;
            // The open statement is enough, a current row is not needed: past the last row a value
            // can still be had, and it reads as NULL.
            sqlite3_stmt* s = query_->openStatement();
            if (!s || index < 0 || index >= sqlite3_column_count(s)) return false;
            out = makeCom<DBValue>(query_, index, query_->openSerial());
            return true;
        }, false);
    }
    bool GetValueByName(const std::string& field, ComPtr<IDBValue>& out) override {
        std::lock_guard<std::recursive_mutex> dbLock(query_->connectionMutex());
        return guarded([&] {
            out = nullptr;
            int index = query_->columnIndex(field);
            if (index < 0) return false;
            out = makeCom<DBValue>(query_, index, query_->openSerial());
            return true;
        }, false);
    }
    int GetFieldCount() override {
        std::lock_guard<std::recursive_mutex> dbLock(query_->connectionMutex());
        sqlite3_stmt* s = query_->openStatement();
        return s ? sqlite3_column_count(s) : 0;
    }
    void GetFieldName(int index, std::string& out) override {
        std::lock_guard<std::recursive_mutex> dbLock(query_->connectionMutex());
        guardedVoid([&] {
            out.clear();
            sqlite3_stmt* s = query_->openStatement();
            if (!s || index < 0 || index >= sqlite3_column_count(s)) return;
            if (const char* name = sqlite3_column_name(s, index)) out = name;
        });
    }

private:
    ComPtr<DBQuery> query_;
};

// Runs a text for its effect and drops any rows it yields. The text is either gathered with AddSQL
// and run with Execute, or given whole to ExecSQL; ExecuteRow runs the present text with a row of
// values. The text and its prepared statement outlive the run, so repeating an insert for many
// rows prepares it once.
class DBCommand final : public DBStatement<IDBCommand, IDBRowRun> {
public:
    explicit DBCommand(ComPtr<DBMechanism> mech);
    ~DBCommand() override;

    void AddSQL(const std::string& sql) override;
    bool Execute() override;
    bool ExecSQL(const std::string& sql) override;
    bool ExecuteRow(const DBRowValue* values, int count) override;
    int GetRowsAffected() override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        return rowsAffected_;
    }
    void Close(int) override;

private:
    bool run();
    // One run of the text with what `bind` binds (bind(stmt, error) false with the reason);
    // `hasParams` refuses a text of several statements.
    template <class Bind>
    bool runWith(bool hasParams, Bind&& bind);
    bool runScript();
    bool fail(std::string text);

    std::string sql_;
    bool ran_ = false;  // the text has run: the next AddSQL starts a new one
    Lease lease_;       // the prepared statement of sql_, kept for the next run
    int rowsAffected_ = 0;
};

// The owner of a connection, held by the service's entry and by the queries and commands made
// here, so the connection lasts as long as its longest holder. Exceptions caught in its methods
// are reported through the connection's own last error, the same one the connection's failures
// use.
class DBMechanism final : public ComObject<IDBMechanism, IDBConnection> {
public:
    DBMechanism(std::string baseFolder, std::string connectionString)
        : conn_(std::move(baseFolder), std::move(connectionString)) {}

    Connection& connection() { return conn_; }

    // IDBMechanism
    void GetDBType(std::string& out) override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        guardedVoid([&] { out = "SQLITE"; });
    }
    // The same object under its other interface. No connection state is read, so no lock is taken.
    void GetConnectionObject(ComPtr<IDBConnection>& out) override { out = static_cast<IDBConnection*>(this); }
    void GetConnectionString(std::string& out) override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        guardedVoid([&] { out = conn_.connectionString(); }, &error());
    }
    void SetConnectionString(const std::string& text) override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        guardedVoid([&] { conn_.setConnectionString(text); }, &error());
    }
    void NewQuery(int, ComPtr<IDBQuery>& out) override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        // The old pointer is dropped first, so a failed creation leaves out null. If it was the
        // last holder of another query on this connection, that query's destructor takes the lock
        // again here, which needs the mutex to be recursive.
        guardedVoid([&] { out = nullptr; out = makeCom<DBQuery>(ComPtr<DBMechanism>(this)); }, &error());
    }
    void NewCommand(int, ComPtr<IDBCommand>& out) override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        guardedVoid([&] { out = nullptr; out = makeCom<DBCommand>(ComPtr<DBMechanism>(this)); }, &error());
    }
    bool TableExists(const std::string& table) override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        return guarded([&] { return conn_.tableExists(table); }, false, &error());
    }
    bool FieldExists(const std::string& table, const std::string& field) override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        return guarded([&] { return conn_.fieldExists(table, field); }, false, &error());
    }
    bool BeginTrans() override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        return guarded([&] { return conn_.beginTrans(); }, false, &error());
    }
    bool CommitTrans() override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        return guarded([&] { return conn_.commitTrans(); }, false, &error());
    }
    bool RollbackTrans() override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        return guarded([&] { return conn_.rollbackTrans(); }, false, &error());
    }
    void GetLastError(std::string& out) override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        // No error target is given: a failed copy must not overwrite the message being asked for.
        guardedVoid([&] { out = conn_.lastError(); });
    }
    std::int64_t GetLastInsertRowId() override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        return conn_.lastInsertRowId();
    }

    // IDBConnection
    void SetConnected(bool connected) override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        // The outcome of opening is not returned; a caller learns it from GetConnected and the
        // reason from GetLastError.
        guardedVoid([&] {
            if (connected)
                conn_.open();
            else
                conn_.close();
        }, &error());
    }
    bool ChangePassword(const std::string& newPassword) override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        return guarded([&] { return conn_.changePassword(newPassword); }, false, &error());
    }
    bool GetConnected() override {
        std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
        return conn_.isOpen();
    }

private:
    std::string& error() { return conn_.lastErrorRef(); }
    Connection conn_;
};

// ---- DBQuery ----

template <class Iface, class... More>
DBStatement<Iface, More...>::DBStatement(ComPtr<DBMechanism> mech) : mech_(std::move(mech)), conn_(mech_->connection()) {}

// Defined below DBMechanism because the base constructor calls its connection(), for which the
// whole class must be known.
DBQuery::DBQuery(ComPtr<DBMechanism> mech) : DBStatement(std::move(mech)) {}

DBQuery::~DBQuery() {
    // The lock ends with this body, before the base lets go of mech_, which may be the last holder
    // of the connection and of this very mutex.
    std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
    closeStatement();
}

void DBQuery::fail(std::string text) {
    // The message is left in both places, so it can be read from the query and from its mechanism.
    conn_.setLastError(text);
    lastError_ = std::move(text);
}

void DBQuery::closeStatement() {
    // The statement goes back before its parameters are dropped, because its bindings point at the
    // texts in activeParams_. The serial moves on even if nothing was open, so values of an
    // earlier run cannot match a later one.
    conn_.release(lease_);
    activeParams_.clear();
    eof_ = true;
    ++openSerial_;
}

sqlite3_stmt* DBQuery::openStatement() {
    if (!lease_) return nullptr;
    // A lease can outlast its connection's session, for instance when SetConnected(false) comes
    // between two reads. The statement must not be touched then, so this check stands before the
    // pointer is handed out.
    if (!conn_.isLive(lease_)) {
        // The connection was closed under the query: the run is over.
        closeStatement();
        return nullptr;
    }
    return lease_.stmt;
}

sqlite3_stmt* DBQuery::currentRow() { return eof_ ? nullptr : openStatement(); }

int DBQuery::columnIndex(const std::string& name) {
    sqlite3_stmt* s = openStatement();
    if (!s) return -1;
    const int n = sqlite3_column_count(s);
    for (int i = 0; i < n; ++i) {
        const char* col = sqlite3_column_name(s, i);
        // The first match wins: with two columns named id at 0 and 3, the answer is 0, and the
        // second can be reached by index alone.
        if (col && sameText(col, name)) return i;
    }
    return -1;
}

void DBQuery::GetFirstText(std::string& out) {
    std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
    guardedVoid([&] {
        out.clear();
        sqlite3_stmt* s = currentRow();
        if (!s || sqlite3_column_count(s) == 0) return;
        auto text = reinterpret_cast<const char*>(sqlite3_column_text(s, 0));
        if (text) out.assign(text, static_cast<std::size_t>(sqlite3_column_bytes(s, 0)));
    }, &lastError_);
}

void DBQuery::GetRecord(ComPtr<IDBRecord>& out) {
    std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
    guardedVoid([&] { out = nullptr; out = makeCom<DBRecord>(ComPtr<DBQuery>(this)); }, &lastError_);
}

void DBQuery::SetSQL(const std::string& sql) {
    std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
    guardedVoid([&] { sql_ = sql; }, &lastError_);
}

bool DBQuery::Open() {
    std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
    return guarded([&] { return run(); }, false, &lastError_);
}

bool DBQuery::OpenSQL(const std::string& sql) {
    std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
    return guarded([&] {
        sql_ = sql;
        return run();
    }, false, &lastError_);
}

bool DBQuery::run() {
    // The former run ends first, whether or not the new one succeeds. The parameters are then
    // taken even if the run fails further down, so they have to be bound again before another try.
    closeStatement();
    lastError_.clear();
    std::string bindError;
    Params params = takeParams(bindError);
    if (!bindError.empty()) {
        fail(bindError);
        return false;
    }
    if (isBlankSql(sql_)) {
        fail("SQL语句为空");
        return false;
    }
    if (!conn_.acquire(sql_, lease_)) {
        lastError_ = conn_.lastError();
        return false;
    }
    // Refused rather than cut short: the statements after the first would otherwise be dropped
    // without a word.
    if (lease_.hasTail) {
        conn_.release(lease_);
        fail("查询只能包含一条SQL语句");
        return false;
    }
    std::string error;
    if (!params.bind(lease_.stmt, error)) {
        conn_.release(lease_);
        fail(error);
        return false;
    }
    // The texts were bound before this move, so moving a Params must leave them at their
    // addresses.
    activeParams_ = std::move(params);
    // The first row is fetched as part of opening: a caller reads it straight away and calls
    // Next() for the second.
    int rc = sqlite3_step(lease_.stmt);
    if (rc == SQLITE_ROW) {
        eof_ = false;
        return true;
    }
    if (rc == SQLITE_DONE) {
        // Nothing to read: give the read lock back at once, the columns stay known.
        sqlite3_reset(lease_.stmt);
        return true;
    }
    // The message is copied before the statement is closed, since work on the connection may
    // replace it.
    std::string why = conn_.engineError();
    closeStatement();
    fail(why);
    return false;
}

bool DBQuery::Eof() {
    std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
    return currentRow() == nullptr;
}

bool DBQuery::Next() {
    std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
    return guarded([&] {
        sqlite3_stmt* s = currentRow();
        if (!s) return false;
        int rc = sqlite3_step(s);
        if (rc == SQLITE_ROW) return true;
        // Set before anything else can go wrong, and it also stops later calls: stepping a
        // finished statement again would start it from the beginning. False stands for the end of
        // the rows and for a failed step alike; a failed step leaves its message in lastError_.
        eof_ = true;
        if (rc != SQLITE_DONE) fail(conn_.engineError());
        sqlite3_reset(s);
        return false;
    }, false, &lastError_);
}

void DBQuery::Close() {
    std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
    // sql_ stays, so Open() runs the same text again, with parameters bound anew.
    guardedVoid([&] { closeStatement(); }, &lastError_);
}



// ---- DBCommand ----

DBCommand::DBCommand(ComPtr<DBMechanism> mech) : DBStatement(std::move(mech)) {}

DBCommand::~DBCommand() {
    std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
    conn_.release(lease_);
}

bool DBCommand::fail(std::string text) {
    conn_.setLastError(text);
    lastError_ = std::move(text);
    return false;
}

void DBCommand::AddSQL(const std::string& sql) {
    std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
    guardedVoid([&] {
        // After a run the next piece begins a new text; a failed run counts as well. Otherwise
        // pieces are joined by a line break, so that a piece ending in a -- comment does not
        // swallow the one after it.
        if (ran_) {
            sql_.clear();
            ran_ = false;
        }
        if (!sql_.empty()) sql_ += '\n';
        sql_ += sql;
    }, &lastError_);
}

bool DBCommand::Execute() {
    std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
    return guarded([&] {
        ran_ = true;
        return run();
    }, false, &lastError_);
}

bool DBCommand::ExecSQL(const std::string& sql) {
    std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
    return guarded([&] {
        sql_ = sql;
        ran_ = true;
        return run();
    }, false, &lastError_);
}

void DBCommand::Close(int) {
    std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
    guardedVoid([&] {
        // Besides the statement and the text, the parameters waiting for the next run are dropped,
        // and a failed binding with them. The last error and the row count stay readable.
        conn_.release(lease_);
        sql_.clear();
        ran_ = false;
        std::string bindError;
        takeParams(bindError);
    }, &lastError_);
}

bool DBCommand::ExecuteRow(const DBRowValue* values, int count) {
    std::lock_guard<std::recursive_mutex> dbLock(conn_.mutex());
    return guarded([&] {
        ran_ = true;
        // One lock for the whole row; the parameters bound one by one give way to it.
        std::lock_guard<std::mutex> paramsLock(paramsMutex_);
        params_.clear();
        // An earlier failed binding does not fail this run, because its parameters take no part in
        // it.
        bindError_.clear();
        return runWith(count != 0, [&](sqlite3_stmt* stmt, std::string& error) {
            return bindRow(stmt, values, count, error);
        });
    }, false, &lastError_);
}

bool DBCommand::run() {
    // The texts are bound without a copy: no binding may change them until the run ends.
    std::lock_guard<std::mutex> paramsLock(paramsMutex_);
    // takeParams cannot serve here: it takes paramsMutex_, which is not recursive and is already
    // held. So the failed binding is moved out by hand and reported once, and the next run starts
    // without it.
    if (!bindError_.empty()) {
        params_.clear();
        std::string bindError;
        bindError.swap(bindError_);
        lastError_.clear();
        rowsAffected_ = 0;
        return fail(bindError);
    }
    // Every slot is bound, the unset ones NULL: the bindings of the last run need no clearing.
    const bool ok = runWith(!params_.empty(), [&](sqlite3_stmt* stmt, std::string& error) {
        return params_.bind(stmt, error, true);
    });
    // The texts stay bound without a copy until the next run binds every slot again: the slots
    // keep their buffers, and nothing reads a binding before a step. The statement lets go of
    // them when it goes back to the connection (release clears the bindings) or is finalized.
    params_.clear();
    return ok;
}

template <class Bind>
bool DBCommand::runWith(bool hasParams, Bind&& bind) {
    lastError_.clear();
    rowsAffected_ = 0;
    // The statement prepared by the last run serves again while the text and the connection stay.
    if (lease_ && !(conn_.isLive(lease_) && lease_.sql == sql_)) conn_.release(lease_);
    // A lease that is still held has just been found to match the text, so the blank check and the
    // preparing are needed only without one.
    if (!lease_) {
        if (isBlankSql(sql_)) return fail("SQL语句为空");
        if (!conn_.acquire(sql_, lease_)) {
            lastError_ = conn_.lastError();
            return false;
        }
    }
    // The lease covers the first statement of the text alone. It goes back, and runScript prepares
    // the statements one by one. Parameters are refused because nothing says which statement they
    // belong to.
    if (lease_.hasTail) {
        conn_.release(lease_);
        if (hasParams) return fail("带参数的SQL只能包含一条语句");
        return runScript();
    }
    std::string error;
    bool ok = bind(lease_.stmt, error);
    if (ok) {
        int rc;
        // Stepped to the end even when rows come: a writing statement with RETURNING yields rows
        // as well, and the run is complete at SQLITE_DONE.
        while ((rc = sqlite3_step(lease_.stmt)) == SQLITE_ROW) {
        }
        ok = rc == SQLITE_DONE;
        // The engine's change count is left as it was by a statement that only reads, and would
        // show an earlier statement's rows; hence 0 for those.
        if (ok)
            rowsAffected_ = sqlite3_stmt_readonly(lease_.stmt) ? 0 : sqlite3_changes(conn_.handle());
        else
            error = conn_.engineError();
    }
    // Comes after the message was copied and on failed runs too: it gives the locks back, and a
    // statement that has been stepped takes no new bindings until it is reset.
    sqlite3_reset(lease_.stmt);
    return ok || fail(error);
}

bool DBCommand::runScript() {
    // Several statements run all or nothing: inside a savepoint, undone on the first failure.
    if (!conn_.exec("SAVEPOINT qwt_exec")) {
        lastError_ = conn_.lastError();
        return false;
    }
    sqlite3* db = conn_.handle();
    // The count is a difference over the whole script: 10 before and 14 after make 4 rows. Unlike
    // the count of a single statement, it includes rows changed by triggers.
    const int before = sqlite3_total_changes(db);
    const char* next = sql_.c_str();
    std::string error;
    while (next && *next) {
        sqlite3_stmt* stmt = nullptr;
        const char* tail = nullptr;
        // Each statement is prepared after the one before it has run, so an insert may use a table
        // the same script has just created.
        if (sqlite3_prepare_v2(db, next, -1, &stmt, &tail) != SQLITE_OK) {
            error = conn_.engineError();
            break;
        }
        next = tail;
        if (!stmt) continue;  // blanks or a comment
        int rc;
        while ((rc = sqlite3_step(stmt)) == SQLITE_ROW) {
        }
        // The message is read before finalize, and the statement is finalized on both paths, so
        // none is left open when the savepoint is undone.
        if (rc != SQLITE_DONE) error = conn_.engineError();
        sqlite3_finalize(stmt);
        if (!error.empty()) break;
    }
    if (!error.empty()) {
        // ROLLBACK TO undoes the changes but keeps the savepoint, and RELEASE then removes it. A
        // transaction the caller had begun stays open with its earlier work. The error was copied
        // beforehand, as these calls may replace the connection's.
        conn_.exec("ROLLBACK TO qwt_exec; RELEASE qwt_exec");
        return fail(error);
    }
    rowsAffected_ = sqlite3_total_changes(db) - before;
    // Outside a transaction the savepoint began one, and its release is the commit, which can
    // fail, for example on a deferred foreign key. The script is then undone as a whole.
    if (!conn_.exec("RELEASE qwt_exec")) {
        std::string why = conn_.lastError();
        conn_.exec("ROLLBACK TO qwt_exec; RELEASE qwt_exec");
        return fail(why);
    }
    return true;
}


// ---- DBService ----

// The two flags of LoadConfigFile and LoadConfigText carry no meaning in this component.
class DBService final : public ComObject<IDBService> {
public:
    bool LoadConfigFile(const std::string& baseFolder, const std::string& fileName, int, int) override {
        std::lock_guard<std::mutex> guard(mutex_);
        return guarded([&] {
            // Opened as binary so that the parser gets the file's bytes without line ends being
            // changed.
            std::ifstream in(resolvePath(fileName, baseFolder), std::ios::binary);
            if (!in) {
                lastError_ = "无法读取数据库配置文件";
                return false;
            }
            // The extra parentheses around the first argument keep this from being read as the
            // declaration of a function.
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            return load(baseFolder, bytes);
        }, false, &lastError_);
    }
    bool LoadConfigText(const std::string& baseFolder, const std::string& text, int, int) override {
        std::lock_guard<std::mutex> guard(mutex_);
        return guarded([&] { return load(baseFolder, text); }, false, &lastError_);
    }
    bool GetConnection(const std::string& name, ComPtr<IDBMechanism>& out) override {
        std::lock_guard<std::mutex> guard(mutex_);
        return guarded([&] {
            out = nullptr;
            for (Entry& e : entries_) {
                if (!sameText(e.config.name, name)) continue;
                // Made once per entry, so callers asking for the same name share one connection,
                // its transaction and its last error. An unknown name gives false and a null out.
                if (!e.mechanism) e.mechanism = makeCom<DBMechanism>(e.baseFolder, e.config.connectionString);
                out = e.mechanism;
                return true;
            }
            return false;
        }, false, &lastError_);
    }

private:
    struct Entry {
        ConnectionConfig config;
        std::string baseFolder;
        ComPtr<DBMechanism> mechanism;  // made on first request, kept
    };

    // A document that does not parse changes nothing; a connection named again is replaced (its
    // old object lives on with whoever still holds it).
    bool load(const std::string& baseFolder, const std::string& document) {
        // Called with mutex_ held. Parsing fills a local list, and entries_ is touched after it
        // has succeeded.
        std::vector<ConnectionConfig> configs;
        if (!parseDBConfig(document, baseFolder, configs, lastError_)) return false;
        for (ConnectionConfig& c : configs) {
            Entry entry{std::move(c), baseFolder, nullptr};
            bool replaced = false;
            for (Entry& e : entries_) {
                // With main and archive loaded, a document naming main and log leaves three
                // entries: main replaced in its place, log added at the end. The new main has no
                // mechanism yet, so the next request makes one with the new settings. A name given
                // twice in one document ends with the later settings, since the search also covers
                // entries just added.
                if (sameText(e.config.name, entry.config.name)) {
                    e = std::move(entry);
                    replaced = true;
                    break;
                }
            }
            if (!replaced) entries_.push_back(std::move(entry));
        }
        return true;
    }

    std::mutex mutex_;  // guards what follows: the service may be asked from any thread
    std::vector<Entry> entries_;
    std::string lastError_;
};

}  // namespace

// A new service with its own entries: two services loaded with the same configuration do not share
// connections.
ComPtr<IDBService> newDBService() { return makeCom<DBService>(); }

}  // namespace qwt::dbhub
