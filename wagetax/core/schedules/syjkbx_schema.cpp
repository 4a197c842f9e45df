/*
 * Builds the column list and the CREATE TABLE text from one static table, and brings the schema
 * into being through the shared component upgrade. EnsureSyjkbxSchema must be given a live
 * connection; under a mutex it remembers the last one it served, so repeated calls cost one
 * existence test. The upgrade step reuses SyjkbxTableDdl, so the table and a twin made from the
 * same text cannot drift apart.
 */
#include "wagetax/core/schedules/syjkbx_schema.h"

#include <mutex>
#include <stdexcept>

#include "kernel/db/dbschema.h"

namespace qwt::wagetax {

const std::vector<SyjkbxColumn>& SyjkbxColumns() {
    static const std::vector<SyjkbxColumn> columns = {
        {"KJYWRID", "INTEGER NOT NULL"},  {"SYSBM", "TEXT NOT NULL DEFAULT ''"}, {"SDYF", "TEXT NOT NULL"},
        {"NSRID", "TEXT NOT NULL"},       {"QSRQ", "TEXT"},                      {"ZZRQ", "TEXT"},
        {"BZ", "TEXT"},                   {"NDBF", "NUMERIC DEFAULT 0"},         {"YDBF", "NUMERIC DEFAULT 0"},
        {"BQKCJE", "NUMERIC DEFAULT 0"},  {"BDSXRQ", "TEXT"},                    {"SJLY", "INTEGER DEFAULT 0"},
        {"LSID", "TEXT"},
    };
    return columns;
}

std::string SyjkbxTableDdl(const std::string& table) {
    std::string columns;
    for (const auto& c : SyjkbxColumns()) {
        if (!columns.empty()) columns += ", ";
        columns += std::string(c.name) + " " + c.type;
    }
    return "CREATE TABLE IF NOT EXISTS " + table + " (" + columns + ")";
}

namespace {
std::mutex g_syjkbxSchemaMutex;
IDBMechanism* g_syjkbxSchemaReady = nullptr;  // the connection whose table was made last
}  // namespace

void EnsureSyjkbxSchema(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    std::lock_guard<std::mutex> lock(g_syjkbxSchemaMutex);
    // The existence test is kept beside the pointer match, because the table may have been dropped
    // since or a new connection may sit at the old address.
    if (g_syjkbxSchemaReady == db && db->TableExists(kSyjkbxTable)) return;
    SchemaPlan plan;
    plan.component = kSyjkbxSchemaName;
    plan.version = kSyjkbxSchemaVersion;
    plan.upgrade = [](SchemaWriter& writer, int) {
        writer.exec(SyjkbxTableDdl(kSyjkbxTable));
        // Every statement of the manager selects a payee's month or a month's codes of one agent.
        writer.exec(std::string("CREATE INDEX IF NOT EXISTS IDX_QWT_YKYJ_SYJKBXMXB_NSR ON ") + kSyjkbxTable +
                    " (KJYWRID, NSRID, SDYF)");
        writer.exec(std::string("CREATE INDEX IF NOT EXISTS IDX_QWT_YKYJ_SYJKBXMXB_CODE ON ") + kSyjkbxTable +
                    " (KJYWRID, SDYF, SYSBM)");
    };
    plan.companyTables = {kSyjkbxTable};
    EnsureComponentSchema(db, plan);
    // Set last, so a plan that throws is tried again on the next call.
    g_syjkbxSchemaReady = db;
}

}  // namespace qwt::wagetax
