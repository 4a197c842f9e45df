#include "wagetax/core/schedules/jm_schema.h"

#include <mutex>
#include <stdexcept>

#include "kernel/db/dbschema.h"

namespace qwt::wagetax {

namespace {

std::mutex g_jmSchemaMutex;
IDBMechanism* g_jmSchemaReady = nullptr;  // the connection whose table was made last

}  // namespace

// Amounts are stored with two decimals as NUMERIC; the summary key leads the index, as every
// delete and load selects by it.
std::string JMDetailColumns() {
    return "KJYWRID INTEGER NOT NULL, NSRID TEXT NOT NULL, SDYF TEXT NOT NULL, SDXM TEXT NOT NULL, "
           "JMSX TEXT, JMXZ TEXT, JMJE NUMERIC DEFAULT 0, JMFS INTEGER DEFAULT 0, SJLY INTEGER DEFAULT 0";
}

std::string JMDetailTableDdl(const std::string& table) {
    return "CREATE TABLE IF NOT EXISTS " + table + " (" + JMDetailColumns() + ")";
}

void EnsureJMSchema(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    std::lock_guard<std::mutex> lock(g_jmSchemaMutex);
    if (g_jmSchemaReady == db && db->TableExists(kJMDetailTable)) return;
    SchemaPlan plan;
    plan.component = kJMSchemaName;
    plan.version = kJMSchemaVersion;
    plan.upgrade = [](SchemaWriter& writer, int) {
        writer.exec(JMDetailTableDdl(kJMDetailTable));
        writer.exec(std::string("CREATE INDEX IF NOT EXISTS IDX_QWT_YKYJ_JMMXB_KEY ON ") + kJMDetailTable +
                    " (KJYWRID, SDYF, SDXM, NSRID, JMFS)");
    };
    plan.companyTables = {kJMDetailTable};
    EnsureComponentSchema(db, plan);
    g_jmSchemaReady = db;
}

}  // namespace qwt::wagetax
