/*
 * Keeps a backup twin in step with each live table of the pair list. EnsureAmendBackupSchema first
 * runs the schemas that own the live tables, then hands the component plan an upgrade step, and
 * last compares once more and applies what is still lacking in one transaction. Both passes use
 * missingParts, which reads the columns of each pair and returns SQL without executing it; runAll
 * executes that SQL through a writer. The lookups at the end serve the same pair list to other
 * code, so the schema and its users share one set of names.
 */
#include "wagetax/core/declare/amend_schema.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/db/dbschema.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/declare/declare_schema.h"
#include "wagetax/core/records/schema.h"
#include "wagetax/core/schedules/jm_schema.h"
#include "wagetax/core/schedules/syjkbx_schema.h"
#include "wagetax/core/schedules/syylbx_schema.h"

namespace qwt::wagetax {

namespace {

// The one source of the table names. A new pair added here gets its backup table, columns and
// index from missingParts, but its live table must already be made by one of the schemas run in
// EnsureAmendBackupSchema, or the run fails.
constexpr AmendTablePair kPairs[] = {
    {"QWT_YKYJ_GZXJB", "QWT_YKYJ_GZXJBBG"},
    {"QWT_YKYJ_FGZXJB", "QWT_YKYJ_FGZXJBBG"},
    {"QWT_YKYJ_GZXJJSB", "QWT_YKYJ_GZXJJSBGB"},
    {"QWT_YKYJ_GZXJFCB", "QWT_YKYJ_GZXJFCBGB"},
    {"QWT_YKYJ_FGZXJJSB", "QWT_YKYJ_FGZXJJSBGB"},
    {"QWT_YKYJ_SBCB", "QWT_YKYJ_SBCBBG"},
    {"QWT_YKYJ_NJLQJSB", "QWT_YKYJ_NJLQJSBBG"},
    {"QWT_YKYJ_NJLQMXB", "QWT_YKYJ_NJLQMXBBG"},
    {"QWT_YKYJ_GRGQJLSRMXB", "QWT_YKYJ_GRGQJLSRMXBBG"},
    {"QWT_YKYJ_GRGQJLSRJSB", "QWT_YKYJ_GRGQJLSRJSBBG"},
    {"QWT_YKYJ_TQTXMXB", "QWT_YKYJ_TQTXMXBBG"},
    {"QWT_YKYJ_TQTXJSB", "QWT_YKYJ_TQTXJSBBG"},
    {"QWT_YKYJ_JCLDHTYCXBCB", "QWT_YKYJ_JCLDHTYCXBCBBG"},
    {"QWT_YKYJ_JCLDHTYCXBCJSB", "QWT_YKYJ_JCLDHTYCXBCJSBBG"},
    {"QWT_YKYJ_FGZXJLJJSB", "QWT_YKYJ_FGZXJLJJSBBG"},
    {"QWT_YKYJ_HZSJMXB", "QWT_YKYJ_HZSJMXBBG"},
    {"QWT_YKYJ_YQFZRSRMXB", "QWT_YKYJ_YQFZRSRMXBBG"},
    {"QWT_YKYJ_YQFZRSRJSB", "QWT_YKYJ_YQFZRSRJSBBG"},
    {"QWT_YKYJ_DWDJXZGSFMXB", "QWT_YKYJ_DWDJXZGSFMXBBG"},
    {"QWT_YKYJ_DWDJXZGSFJSB", "QWT_YKYJ_DWDJXZGSFJSBBG"},
    {"QWT_YKYJ_NTBCMXB", "QWT_YKYJ_NTBCMXBBG"},
    {"QWT_YKYJ_NTBCJSB", "QWT_YKYJ_NTBCJSBBG"},
    {"QWT_YKYJ_QNJMXB", "QWT_YKYJ_QNJMXBBG"},
    {"QWT_YKYJ_QNJMXJSB", "QWT_YKYJ_QNJMXJSBGB"},
    {"QWT_YKYJ_SSDYXSYYLJMXB", "QWT_YKYJ_SSDYXSYYLJMXBBG"},
    {"QWT_YKYJ_SSDYXSYYLJJSB", "QWT_YKYJ_SSDYXSYYLJJSBBG"},
    {"QWT_YKYJ_JMMXB", "QWT_YKYJ_JMMXBBG"},
    {"QWT_YKYJ_SYJKBXMXB", "QWT_YKYJ_SYJKBXMXBBG"},
    {"QWT_YKYJ_SYYLBXMXB", "QWT_YKYJ_SYYLBXMXBBG"},
};

// The summary rows' backup is made, and owned, with its live table.
constexpr const char* kBackupOwnedElsewhere = "QWT_YKYJ_HZSJMXBBG";

// A column as it can be pasted into CREATE TABLE or ADD COLUMN. NOT NULL and primary key marks are
// not carried over, so a backup is looser than its live table.
struct Column {
    std::string name;
    std::string type;  // with its default, as a column definition takes it
};

// The columns of a table in their order (none when it does not exist). The pragma takes no
// parameter; the name comes from the pair list only.
std::vector<Column> columnsOf(IDBMechanism* db, const std::string& table) {
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    if (!query) throw std::runtime_error("创建数据库查询失败！");
    std::string error;
    if (!OpenQuery(query.get(), "PRAGMA table_info(\"" + table + "\")", {}, error))
        throw std::runtime_error("读取数据表【" + table + "】的列失败：" + error);
    std::vector<Column> out;
    ComPtr<IDBRecord> row;
    // The record is fetched once and read again after each Next, so the loop relies on it
    // following the cursor.
    query->GetRecord(row);
    // Gives an empty string for a missing or NULL field, which is how a column without a default
    // is recognised below.
    auto text = [&](const char* field) {
        ComPtr<IDBValue> value;
        std::string s;
        if (row && row->GetValueByName(field, value) && value && !value->IsNull()) value->AsText(s);
        return s;
    };
    for (; !query->Eof(); query->Next()) {
        Column column{text("name"), text("type")};
        const std::string fallback = text("dflt_value");
        // A column of type INTEGER with default 0 becomes "INTEGER DEFAULT 0".
        if (!fallback.empty()) column.type += " DEFAULT " + fallback;
        out.push_back(std::move(column));
    }
    query->Close();
    return out;
}

bool indexExists(IDBMechanism* db, const std::string& name) {
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    if (!query) throw std::runtime_error("创建数据库查询失败！");
    std::string error;
    if (!OpenQuery(query.get(), "SELECT 1 FROM sqlite_master WHERE type = 'index' AND name = ?", {name}, error))
        throw std::runtime_error("读取数据库索引失败：" + error);
    const bool found = !query->Eof();
    query->Close();
    return found;
}

// The statements that bring every backup to its live table's columns; none when all agree.
std::vector<std::string> missingParts(IDBMechanism* db) {
    std::vector<std::string> out;
    for (const AmendTablePair& pair : kPairs) {
        // An empty live list means the owner's schema has not made the table. Going on would build
        // a backup without columns, so the run stops here.
        const auto live = columnsOf(db, pair.live);
        if (live.empty()) throw std::runtime_error(std::string("数据表【") + pair.live + "】不存在。");
        const auto backup = columnsOf(db, pair.backup);
        if (backup.empty()) {
            std::string columns;
            for (const auto& c : live) columns += (columns.empty() ? "" : ", ") + c.name + " " + c.type;
            out.push_back(std::string("CREATE TABLE IF NOT EXISTS ") + pair.backup + " (" + columns + ")");
        } else {
            // Only additions are made: a column found in the backup but not in the live table
            // stays, and a differing type or default is left alone.
            for (const auto& c : live) {
                const bool has = std::any_of(backup.begin(), backup.end(),
                                             [&](const Column& b) { return sameText(b.name, c.name); });
                if (!has) out.push_back(std::string("ALTER TABLE ") + pair.backup + " ADD COLUMN " + c.name + " " + c.type);
            }
        }
        // Every backup and restore deletes and copies by agent and month.
        const std::string index = std::string("IDX_") + pair.backup + "_MONTH";
        // A backup absent so far cannot have its index yet, so the lookup is skipped. The index
        // statement follows the CREATE TABLE in the list and must stay behind it.
        if (backup.empty() || !indexExists(db, index))
            out.push_back("CREATE INDEX IF NOT EXISTS " + index + " ON " + pair.backup + " (KJYWRID, SDYF)");
    }
    return out;
}

// Runs the statements in list order; a table has to exist before its index.
void runAll(SchemaWriter& writer, const std::vector<std::string>& statements) {
    for (const auto& sql : statements) writer.exec(sql);
}

std::mutex g_amendSchemaMutex;

}  // namespace

std::span<const AmendTablePair> AmendBackupPairs() { return kPairs; }

// The result points into the constant pair list, so it stays valid for the life of the program and
// is not to be freed.
const AmendTablePair* FindAmendPair(const std::string& live) {
    for (const AmendTablePair& pair : kPairs)
        if (live == pair.live) return &pair;
    return nullptr;
}

void EnsureAmendBackupSchema(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    // These five calls must come before any comparison, since missingParts throws for a live table
    // that does not exist.
    EnsureWagetaxSchema(db);
    EnsureDeclareSchema(db);
    EnsureJMSchema(db);
    EnsureSyjkbxSchema(db);
    EnsureSyylbxSchema(db);
    // Taken after the owners' schemas have run, so it covers just the comparison and the changes
    // to the backups. It keeps two threads of this process from both finding a column missing and
    // both adding it.
    std::lock_guard<std::mutex> lock(g_amendSchemaMutex);
    SchemaPlan plan;
    plan.component = kAmendSchemaName;
    plan.version = kAmendSchemaVersion;
    plan.upgrade = [db](SchemaWriter& writer, int) { runAll(writer, missingParts(db)); };
    // The backup that belongs to another schema is left out of the company table list only;
    // missingParts still compares it with its live table.
    for (const AmendTablePair& pair : kPairs)
        if (std::strcmp(pair.backup, kBackupOwnedElsewhere) != 0) plan.companyTables.emplace_back(pair.backup);
    EnsureComponentSchema(db, plan);
    // Columns the live tables gained after the backups were made: compared on every run, since
    // the owners add them whenever their schemas run.
    const auto missing = missingParts(db);
    if (missing.empty()) return;
    // Reached only when something is lacking, so the usual run opens no transaction here.
    TransactionGuard transaction(db);
    SchemaWriter writer(db, plan.failure);
    runAll(writer, missing);
    transaction.commit();
}

}  // namespace qwt::wagetax
