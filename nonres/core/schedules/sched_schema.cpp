/*
 * Creates the schedule's tables and indexes on first use of a connection and reads the declaration
 * month. The remembered connection lets later calls return early, and a mutex guards it during
 * both check and creation.
 */
#include "nonres/core/schedules/sched_schema.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "kernel/bo/equity/gqzr_manager.h"
#include "kernel/getters.h"
#include "kernel/db/dbschema.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/nonresdeclare.h"

namespace qwt::nonres {

namespace {

std::mutex g_schedSchemaMutex;
// Used only for comparison, never dereferenced or owned.
IDBMechanism* g_schedSchemaReady = nullptr;  // the connection the tables were last made on

// Each name becomes a TEXT column of the treaty table. A name added here reaches newly created
// tables only, because CREATE TABLE IF NOT EXISTS leaves an existing one as it is.
constexpr const char* kTreatyTextColumns[] = {
    "XDNRDM", "SSXDMCJTK", "SSXDDM", "SSXDTK", "SSXDJMSXDM", "SSXDJMXZDM", "LXDZ_SHENG", "LXDZ_SHI",
    "LXDZ_QX", "LXDZ_JD", "LXDZ_XXDZ", "YZBM", "JMG_MC", "JMG_NSRSBH", "JMG_LXDH", "JMG_YZBM",
    "JMG_LXDZ", "DZYX", "SFQDZM", "ZCBH", "SM", "JMG_DQ", "ZWMC", "LXDH"};

}  // namespace

void EnsureSchedSchema(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    std::lock_guard<std::mutex> lock(g_schedSchemaMutex);
    // The pointer alone is not enough: a known connection whose tables are gone must run the plan
    // again.
    if (g_schedSchemaReady == db && db->TableExists(kJMDetailTable) && db->TableExists(kGQZRTable)) return;
    SchemaPlan plan;
    plan.component = kSchedSchemaName;
    plan.version = kSchedSchemaVersion;
    // The starting version is ignored, and IF NOT EXISTS lets the statements written here run
    // again without harm.
    plan.upgrade = [](SchemaWriter& writer, int) {
        writer.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kJMDetailTable +
                    " (KJYWRID INTEGER NOT NULL, NSRID TEXT, SDYF TEXT, SDXM TEXT, JMSX TEXT, JMXZ TEXT, "
                    "JMJE NUMERIC DEFAULT 0, JMFS INTEGER DEFAULT 0, SJLY INTEGER DEFAULT 0)");
        // The index is not unique, so the database does not refuse two rows with the same key.
        writer.exec(std::string("CREATE INDEX IF NOT EXISTS IX_") + kJMDetailTable + "_KEY ON " + kJMDetailTable +
                    " (KJYWRID, SDYF, SDXM, NSRID, JMFS)");
        std::string treaty = std::string("CREATE TABLE IF NOT EXISTS ") + kSSXDTable +
                             " (KJYWRID INTEGER NOT NULL, NSRID TEXT, SDYF TEXT, SDXM TEXT, FLDBID TEXT";
        for (const char* column : kTreatyTextColumns) treaty += std::string(", ") + column + " TEXT";
        writer.exec(treaty + ")");
        writer.exec(std::string("CREATE INDEX IF NOT EXISTS IX_") + kSSXDTable + "_KEY ON " + kSSXDTable +
                    " (KJYWRID, SDYF, SDXM, NSRID, FLDBID)");
        for (const std::string& sql : GQZRTableDdl({kGQZRTable, kGQZRDetailTable})) writer.exec(sql);
    };
    plan.companyTables = {kJMDetailTable, kSSXDTable, kGQZRTable, kGQZRDetailTable};
    EnsureComponentSchema(db, plan);
    // Set last, so that if the creation raises, the next call tries again.
    g_schedSchemaReady = db;
}

// A missing category manager and a missing declaration manager end in the same error, as declare
// stays null in both cases. The month is returned unchecked, so it can be empty.
std::string FJMDeclareMonth() {
    ComPtr<IQWT_FJM_CategoryManager> category = qwt::GetFJMCategoryManager();
    ComPtr<IFJMDeclareManager> declare;
    if (category) category->GetDeclareManager(declare);
    if (!declare) throw std::runtime_error("创建非居民申报管理接口失败！");
    std::string month;
    declare->GetSDYF(month);
    return month;
}

}  // namespace qwt::nonres
