/*
 * Makes the schedule tables exist on a connection and hands out the few shared entry points that
 * depend on them. SchedDatabase is the usual way in: it takes the global connection and runs it
 * through EnsureSchedSchema, which sets up the income tables first and its own tables after them.
 * A mutex guards the remembered connection that lets later calls skip the schema work. The staff
 * register and declaration month helpers are separate, but they too turn a missing service into a
 * std::runtime_error, so callers get no half-usable result.
 */
#include "classinc/core/schedules/sched_schema.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "classinc/core/access.h"
#include "classinc/core/records/declareinfo.h"
#include "kernel/bo/equity/gqzr_manager.h"
#include "kernel/getters.h"
#include "kernel/db/dbschema.h"
#include "kernel/intf/classincmgr.h"
#include "kernel/intf/declareinfo.h"

namespace qwt::classinc {

namespace {

std::mutex g_schedSchemaMutex;
IDBMechanism* g_schedSchemaReady = nullptr;  // the connection the tables were last made on

}  // namespace

void EnsureSchedSchema(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    EnsureClassincSchema(db);
    std::lock_guard<std::mutex> lock(g_schedSchemaMutex);
    // The remembered pointer alone is not enough: the tables are looked up as well, so a table
    // dropped since the last call is made again.
    if (g_schedSchemaReady == db && db->TableExists(kReliefTable) && db->TableExists(kReliefBackupTable) &&
        db->TableExists(kDonationTable) && db->TableExists(kGQZRTable))
        return;
    SchemaPlan plan;
    plan.component = "classincsched";
    plan.version = 1;
    plan.upgrade = [](SchemaWriter& writer, int) {
        // Both relief tables are built from this one string, so a column added here reaches the
        // lines and their backup alike.
        const std::string reliefColumns =
            " (KJYWRID INTEGER NOT NULL, NSRID TEXT, SDYF TEXT, SDXM TEXT, JMSX TEXT, JMXZ TEXT, "
            "JMJE NUMERIC DEFAULT 0, JMFS INTEGER DEFAULT 0, SJLY INTEGER DEFAULT 0)";
        writer.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kReliefTable + reliefColumns);
        // The amendment's backup of the relief lines.
        writer.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kReliefBackupTable + reliefColumns);
        writer.exec(std::string("CREATE INDEX IF NOT EXISTS IX_") + kReliefTable + "_KEY ON " + kReliefTable +
                    " (KJYWRID, SDYF, SDXM, NSRID, JMFS)");
        writer.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kDonationTable +
                    " (KJYWRID INTEGER NOT NULL, NSRID TEXT, SDYF TEXT, JZLX INTEGER DEFAULT 0, XMMC TEXT, "
                    "SJZDWMC TEXT, SJZDWKJYWRBM TEXT, SJLY INTEGER DEFAULT 0, JZPZH TEXT, JZJE NUMERIC DEFAULT 0)");
        writer.exec(std::string("CREATE INDEX IF NOT EXISTS IX_") + kDonationTable + "_KEY ON " + kDonationTable +
                    " (KJYWRID, SDYF, NSRID)");
        for (const std::string& sql : GQZRTableDdl({kGQZRTable, kGQZRDetailTable})) writer.exec(sql);
    };
    plan.companyTables = {kReliefTable, kReliefBackupTable, kDonationTable, kGQZRTable, kGQZRDetailTable};
    EnsureComponentSchema(db, plan);
    // Set last, so a schema step that throws leaves the connection unmarked and the next call
    // tries again.
    g_schedSchemaReady = db;
}

ComPtr<IDBMechanism> SchedDatabase() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw std::runtime_error("数据库连接不可用。");
    EnsureSchedSchema(db.get());
    return db;
}

void LoadStaffRegister() {
    ComPtr<ITaxNsrManager> staff = TryGetTaxNsrManager();
    if (!staff) throw std::runtime_error("创建纳税人管理接口失败！");
    // A register that is already initialised is left as it is; only the first use pays for
    // loading.
    if (!staff->IsInitialized() && staff->Init("", 0) != 0) throw std::runtime_error("人员信息加载失败。");
}

std::string FLSDDeclareMonth() {
    auto category = GetFLSDManager(FLSDManager::Category).as<IQWT_FLSD_CategoryManagerEx>();
    ComPtr<IQWT_DeclareManager> declare;
    if (category) category->GetDeclareManager(declare);
    if (!declare) throw std::runtime_error("创建分类所得申报管理接口失败！");
    std::string month;
    declare->GetSDYF(month);
    return month;
}

}  // namespace qwt::classinc
