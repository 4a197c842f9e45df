/*
 * Creates the pension table and its month index on demand, remembering the last connection served
 * so that repeated calls on it cost one existence check.
 */
#include "wagetax/core/schedules/zbx_syylbx_schema.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "kernel/db/dbschema.h"

namespace qwt::wagetax {

namespace {
std::mutex g_zbxSyylbxSchemaMutex;
// Only compared, never dereferenced or owned.
IDBMechanism* g_zbxSyylbxSchemaReady = nullptr;  // the connection whose table was made last
}  // namespace

void EnsureZbxSyylbxSchema(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    // Held until the plan has run, so a second thread waits and then finds the table made.
    std::lock_guard<std::mutex> lock(g_zbxSyylbxSchemaMutex);
    // The pointer alone would not notice a table dropped since; calls alternating between two
    // connections run the plan each time.
    if (g_zbxSyylbxSchemaReady == db && db->TableExists(kZbxSyylbxTable)) return;
    SchemaPlan plan;
    plan.component = "wagetaxzbxsyylbx";
    plan.version = 1;
    // The version argument is ignored; IF NOT EXISTS lets both statements run again harmlessly.
    plan.upgrade = [](SchemaWriter& writer, int) {
        writer.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kZbxSyylbxTable +
                    " (KJYWRID INTEGER NOT NULL, SDYF TEXT NOT NULL, LSID TEXT, NSRID TEXT, GJ TEXT, XM TEXT, "
                    "ZZLX TEXT, ZZHM TEXT, SYYLZHBH TEXT, BSJYM TEXT, NDBF NUMERIC DEFAULT 0, YDBF NUMERIC DEFAULT 0, "
                    "YDPJBF NUMERIC DEFAULT 0, JFQQ TEXT, JFQZ TEXT, SBKCYF TEXT, BQKCJE NUMERIC DEFAULT 0, "
                    "SJXGSJ TEXT, BDZT TEXT)");
        // A month's rows are always read and replaced together.
        writer.exec(std::string("CREATE INDEX IF NOT EXISTS IX_SYYLBXMXB_ZBX_MONTH ON ") + kZbxSyylbxTable +
                    " (KJYWRID, SDYF)");
    };
    plan.companyTables = {kZbxSyylbxTable};
    EnsureComponentSchema(db, plan);
    // Set last: if the plan throws, this connection is not remembered and the next call tries
    // again.
    g_zbxSyylbxSchemaReady = db;
}

}  // namespace qwt::wagetax
