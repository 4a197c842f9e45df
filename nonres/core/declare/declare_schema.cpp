/*
 * Creates the declaration tables and hands out the database with them in place. Callers get their
 * connection from FJMDeclareDatabase, which runs the table check on every call, so no statement
 * sent through it meets a missing declaration table. The connection checked last is remembered
 * under a mutex to keep the repeated check short.
 */
#include "nonres/core/declare/declare_schema.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kernel/getters.h"
#include "kernel/db/dbschema.h"
#include "nonres/core/managers/base.h"
#include "nonres/core/records/declareinfo.h"

namespace qwt::nonres {

// The item managers, a layer below, judge a declared month by the same table.
static_assert(std::string_view(FJMItemFamily::kDeclareTable) == kFJMDeclareTable);

namespace {

// The record's published properties in order, then MARK: the columns of a store.
std::string fjmDeclareTableDdl() {
    // The columns follow the record's published properties, so a property added there appears in
    // newly created tables only; IF NOT EXISTS leaves an existing table as it is. The key columns
    // KJYWRID, SDYF and SBCS must be among those properties.
    std::string columns;
    for (const PropInfo& p : TFJMDeclareInfo::classPropTable()) {
        const char* type = "TEXT";
        if (p.kind == PropKind::Integer || p.kind == PropKind::Int64) type = "INTEGER DEFAULT 0";
        else if (p.kind == PropKind::Currency) type = "NUMERIC DEFAULT 0";
        // An integer property N adds "N INTEGER DEFAULT 0, ". The trailing comma is right even for
        // the last one, because MARK follows.
        columns += p.name + " " + type + ", ";
    }
    return std::string("CREATE TABLE IF NOT EXISTS ") + kFJMDeclareTable + " (" + columns +
           "MARK INTEGER DEFAULT 0, PRIMARY KEY (KJYWRID, SDYF, SBCS))";
}

// One text for the live table and its amendment backup, which keeps their columns alike.
std::string fjmSummaryTableDdl(const char* table) {
    return std::string("CREATE TABLE IF NOT EXISTS ") + table +
           " (KJYWRID INTEGER NOT NULL, SDYF TEXT NOT NULL, SDXM TEXT NOT NULL, KJYF TEXT, "
           "SBRC INTEGER DEFAULT 0, SBRS INTEGER DEFAULT 0, SRE NUMERIC DEFAULT 0, MSSD NUMERIC DEFAULT 0, "
           "YNSE NUMERIC DEFAULT 0, YINGKJSE NUMERIC DEFAULT 0, YKJSE NUMERIC DEFAULT 0, YBTSE NUMERIC DEFAULT 0, "
           "PRIMARY KEY (KJYWRID, SDYF, SDXM))";
}

std::mutex g_fjmDeclareSchemaMutex;
IDBMechanism* g_fjmDeclareSchemaReady = nullptr;  // the connection whose tables were made last

}  // namespace

void EnsureFJMDeclareSchema(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    std::lock_guard<std::mutex> lock(g_fjmDeclareSchemaMutex);
    // The same connection address is not enough by itself; the tables are looked up again, so that
    // they are made anew if they have gone.
    if (g_fjmDeclareSchemaReady == db && db->TableExists(kFJMDeclareTable) && db->TableExists(kFJMSBCBTable)) return;
    SchemaPlan plan;
    plan.component = "nonresdeclare";
    plan.version = 1;
    plan.upgrade = [](SchemaWriter& writer, int) {
        writer.exec(fjmDeclareTableDdl());
        writer.exec(fjmSummaryTableDdl(kFJMSBCBTable));
        writer.exec(fjmSummaryTableDdl(kFJMSBCBBackupTable));
    };
    plan.companyTables = {kFJMDeclareTable, kFJMSBCBTable, kFJMSBCBBackupTable};
    EnsureComponentSchema(db, plan);
    // Reached only when the creation did not throw, so a failed attempt is repeated by the next
    // call.
    g_fjmDeclareSchemaReady = db;
}

ComPtr<IDBMechanism> FJMDeclareDatabase() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw ServiceError("数据库连接不可用。");
    EnsureFJMDeclareSchema(db.get());
    return db;
}

// Asked anew on each call and not kept, so a change of agent takes effect with the next query.
std::int64_t FJMCurrentAgent() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    return agent->GetKJYWRID();
}

}  // namespace qwt::nonres
