/*
 * Makes sure the schedule's table exists before it is used, at little cost on repeated calls.
 * EnsureSyylbxSchema looks at the connection it served last and, if that does not settle it, runs
 * a schema plan whose step creates the table and its index. The table and its twins take their
 * columns from one text, so their layouts stay alike.
 */
#include "wagetax/core/schedules/syylbx_schema.h"

#include <mutex>
#include <stdexcept>

#include "kernel/db/dbschema.h"

namespace qwt::wagetax {

const std::string& SyylbxColumnsDdl() {
    static const std::string columns =
        "KJYWRID INTEGER NOT NULL, NSRID TEXT NOT NULL, SDYF TEXT NOT NULL, SYYLZHBH TEXT, SBKCYF_Q TEXT, "
        "SBKCYF_Z TEXT, BSJYM TEXT, NDBF NUMERIC DEFAULT 0, YDBF NUMERIC DEFAULT 0, BQKCJE NUMERIC DEFAULT 0, "
        "SJLY INTEGER DEFAULT 0, LSID TEXT";
    return columns;
}

std::string SyylbxTableDdl(const std::string& table) {
    return "CREATE TABLE IF NOT EXISTS " + table + " (" + SyylbxColumnsDdl() + ")";
}

namespace {
std::mutex g_syylbxSchemaMutex;
IDBMechanism* g_syylbxSchemaReady = nullptr;  // the connection whose table was made last
}  // namespace

void EnsureSyylbxSchema(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    std::lock_guard<std::mutex> lock(g_syylbxSchemaMutex);
    // The same pointer is not enough: the table may have gone since, so the database is asked as
    // well.
    if (g_syylbxSchemaReady == db && db->TableExists(kSyylbxTable)) return;
    SchemaPlan plan;
    plan.component = kSyylbxSchemaName;
    plan.version = kSyylbxSchemaVersion;
    plan.upgrade = [](SchemaWriter& writer, int) {
        writer.exec(SyylbxTableDdl(kSyylbxTable));
        // A payee's rows of a month are always read, replaced and deleted together.
        writer.exec(std::string("CREATE INDEX IF NOT EXISTS IX_SYYLBXMXB_MONTH ON ") + kSyylbxTable +
                    " (KJYWRID, SDYF, NSRID)");
    };
    plan.companyTables = {kSyylbxTable};
    EnsureComponentSchema(db, plan);
    // Set only after the plan has run; if that throws, the next call tries again.
    g_syylbxSchemaReady = db;
}

}  // namespace qwt::wagetax
