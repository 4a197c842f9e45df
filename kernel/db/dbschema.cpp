/*
 * Brings a component's tables to the version its plan asks for and keeps the bookkeeping that
 * tells when this is due. DatabaseWithSchema takes the global connection and, unless its map shows
 * the work done there, hands the plan to EnsureComponentSchema, which compares the recorded
 * version and the registered tables before it writes. Queries go through column and statements
 * through run; both turn a failure into std::runtime_error, which leaves EnsureComponentSchema
 * before its commit.
 */
#include "kernel/db/dbschema.h"

#include <map>
#include <mutex>
#include <stdexcept>
#include <utility>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

constexpr const char* kVersionTable =
    "CREATE TABLE IF NOT EXISTS SCHEMA_VERSION (COMPONENT TEXT PRIMARY KEY, VERSION INTEGER)";
constexpr const char* kCompanyTables =
    "CREATE TABLE IF NOT EXISTS COMPANY_TABLES (TABLENAME TEXT PRIMARY KEY COLLATE NOCASE, COMPONENT TEXT NOT NULL)";

ComPtr<IDBCommand> newCommand(IDBMechanism* db) {
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    if (!command) throw std::runtime_error("创建数据库命令失败！");
    return command;
}

// The first column of each row; raises with the database's reason.
std::vector<std::string> column(IDBMechanism* db, const std::string& sql, const BoundValues& values) {
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    if (!query) throw std::runtime_error("创建数据库查询失败！");
    std::string error;
    if (!OpenQuery(query.get(), sql, values, error)) throw std::runtime_error("查询数据库失败：" + error);
    std::vector<std::string> out;
    while (!query->Eof()) {
        out.emplace_back();
        query->GetFirstText(out.back());
        if (!query->Next()) break;
    }
    query->Close();
    return out;
}

// Compares counts, not names: a plan of three company tables needs "3" rows under its component.
// The list must therefore name each table once, ignoring case, and a change that keeps its length
// takes effect only with a higher version.
bool registered(IDBMechanism* db, const SchemaPlan& plan) {
    if (!db->TableExists("COMPANY_TABLES")) return plan.companyTables.empty();
    const auto count = column(db, "SELECT COUNT(*) FROM COMPANY_TABLES WHERE COMPONENT = ?", {plan.component});
    return !count.empty() && count.front() == std::to_string(plan.companyTables.size());
}

void run(IDBCommand* command, const std::string& sql, const BoundValues& values, const std::string& failure) {
    std::string error;
    if (!ExecCommand(command, sql, values, error)) throw std::runtime_error(failure + error);
}

}  // namespace

SchemaWriter::SchemaWriter(IDBMechanism* db, std::string failure)
    : db_(db), command_(newCommand(db)), failure_(std::move(failure)) {}

void SchemaWriter::exec(const std::string& sql) { run(command_.get(), sql, {}, failure_); }

void SchemaWriter::addColumn(const std::string& table, const std::string& column, const std::string& type) {
    // Table, column and type become part of the statement text, since SQL takes no bound
    // parameters for identifiers.
    if (!db_->FieldExists(table, column)) exec("ALTER TABLE " + table + " ADD COLUMN " + column + " " + type);
}

int RecordedSchemaVersion(IDBMechanism* db, const std::string& component) {
    if (!db || !db->TableExists("SCHEMA_VERSION")) return 0;
    const auto version = column(db, "SELECT VERSION FROM SCHEMA_VERSION WHERE COMPONENT = ?", {component});
    long long value = 0;
    // A version that does not parse counts as none, so the upgrade then starts from 0.
    if (version.empty() || !tryParseInt(version.front(), value)) return 0;
    return static_cast<int>(value);
}

void RecordSchemaVersion(IDBMechanism* db, const std::string& component, std::int64_t version) {
    auto command = newCommand(db);
    // Made here too, so that a caller outside EnsureComponentSchema needs no table beforehand.
    run(command.get(), kVersionTable, {}, "创建数据表失败：");
    run(command.get(), "INSERT OR REPLACE INTO SCHEMA_VERSION (COMPONENT, VERSION) VALUES(?, ?)",
        {component, version}, "记录数据库版本失败：");
}

bool EnsureComponentSchema(IDBMechanism* db, const SchemaPlan& plan) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    const int from = RecordedSchemaVersion(db, plan.component);
    const bool upgrade = from < plan.version;
    // The two conditions are separate: at recorded version 3, a plan of version 3 with a differing
    // table count skips the upgrade and rewrites only the registration.
    if (!upgrade && registered(db, plan)) return false;
    TransactionGuard transaction(db);
    SchemaWriter writer(db, plan.failure);
    writer.exec(kVersionTable);
    writer.exec(kCompanyTables);
    if (upgrade && plan.upgrade) plan.upgrade(writer, from);
    auto command = newCommand(db);
    // Deleting first drops the rows of tables the plan no longer lists; inserting alone would
    // leave them registered.
    run(command.get(), "DELETE FROM COMPANY_TABLES WHERE COMPONENT = ?", {plan.component}, plan.failure);
    for (const auto& table : plan.companyTables)
        run(command.get(), "INSERT OR REPLACE INTO COMPANY_TABLES (TABLENAME, COMPONENT) VALUES(?, ?)",
            {table, plan.component}, plan.failure);
    if (upgrade) RecordSchemaVersion(db, plan.component, plan.version);
    transaction.commit();
    return true;
}

std::vector<std::string> CompanyTables(IDBMechanism* db) {
    if (!db || !db->TableExists("COMPANY_TABLES")) return {};
    return column(db, "SELECT TABLENAME FROM COMPANY_TABLES ORDER BY TABLENAME", {});
}

ComPtr<IDBMechanism> DatabaseWithSchema(const std::string& component, const std::string& probeTable,
                                        const std::function<SchemaPlan()>& plan) {
    static std::mutex mutex;
    // The pointer is kept only to be compared, never to be called through.
    static std::map<std::string, IDBMechanism*> ready;  // the connection each component was made on last
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw std::runtime_error("数据库连接不可用。");
    // Held through the upgrade, so a second thread waits and then finds the entry made. The plan
    // and its upgrade must not call this function, as std::mutex cannot be locked twice by one
    // thread.
    std::lock_guard<std::mutex> lock(mutex);
    // A component not met before gets a null entry here, which never equals the connection checked
    // above.
    if (ready[component] == db.get() && db->TableExists(probeTable)) return db;
    EnsureComponentSchema(db.get(), plan());
    // Set only after success: an exception skips this line, and the next call tries again.
    ready[component] = db.get();
    return db;
}

}  // namespace qwt
