#include "sharexfer/core/records/schema.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "kernel/db/dbschema.h"
#include "kernel/db/declarestore.h"
#include "sharexfer/core/records/declareinfo.h"

namespace qwt::sharexfer {

namespace {

constexpr const char* kSchemaName = "sharexfer";
constexpr int kSchemaVersion = 2;  // 1: transfer records, their backup, the declarations; 2: the index by payee

// The stored columns of a transfer record (the column set "XSGZRSDB" names them).
constexpr const char* kRecordColumns =
    "KJYWRID INTEGER NOT NULL, WYID TEXT NOT NULL, NSRID TEXT, GH TEXT, XM TEXT, ZZLX TEXT, ZZHM TEXT, GJ TEXT, "
    "GZDW TEXT, SDYF TEXT, KJYF TEXT, SDXM TEXT, SDZM TEXT, QSRQ TEXT, ZZRQ TEXT, GXBZ INTEGER DEFAULT 0, "
    "SJLY INTEGER DEFAULT 0, ZQZH TEXT, GPDM TEXT, GPMC TEXT, MGJSJG REAL DEFAULT 0, ZRGS INTEGER DEFAULT 0, "
    "SRE_CJ NUMERIC DEFAULT 0, SRE NUMERIC DEFAULT 0, XSGYZ NUMERIC DEFAULT 0, HLSF NUMERIC DEFAULT 0, "
    "YZSFHJ NUMERIC DEFAULT 0, MSSD NUMERIC DEFAULT 0, YNSSDE NUMERIC DEFAULT 0, SL NUMERIC DEFAULT 0, "
    "SSKCS NUMERIC DEFAULT 0, YNSE NUMERIC DEFAULT 0, JMSE NUMERIC DEFAULT 0, KCJJCXMHJ NUMERIC DEFAULT 0, "
    "YSBSRE NUMERIC DEFAULT 0, CBYNSE NUMERIC DEFAULT 0, SJYNSE NUMERIC DEFAULT 0, YSBSE NUMERIC DEFAULT 0, "
    "SFDY INTEGER DEFAULT 0, MSXMHJ NUMERIC DEFAULT 0, XZCS INTEGER DEFAULT 0, BZ TEXT, "
    "PRIMARY KEY (KJYWRID, WYID)";

std::mutex g_schemaMutex;
IDBMechanism* g_schemaReady = nullptr;  // the connection whose tables were made last

}  // namespace

void EnsureShareXferSchema(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    std::lock_guard<std::mutex> lock(g_schemaMutex);
    if (g_schemaReady == db && db->TableExists(kXSGTable) && db->TableExists(kXSGDeclareTable)) return;
    SchemaPlan plan;
    plan.component = kSchemaName;
    plan.version = kSchemaVersion;
    plan.upgrade = [](SchemaWriter& writer, int) {
        for (const char* table : {kXSGTable, kXSGBackupTable})
            writer.exec(std::string("CREATE TABLE IF NOT EXISTS ") + table + " (" + kRecordColumns + ")");
        // Loads, totals, the declaration and the backup select by agent and month.
        writer.exec(std::string("CREATE INDEX IF NOT EXISTS IX_") + kXSGTable + "_MONTH ON " + kXSGTable +
                    " (KJYWRID, SDYF, SDXM)");
        // One payee's rows over months would walk every payee's rows of the span by the month index.
        writer.exec(std::string("CREATE INDEX IF NOT EXISTS IX_") + kXSGTable + "_PAYEE ON " + kXSGTable +
                    " (KJYWRID, NSRID, SDYF)");
        writer.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kXSGDeclareTable + " (" +
                    DeclareTableColumns(TQWT_XSGZR_DeclareInfo::classPropTable()) +
                    "MARK INTEGER DEFAULT 0, PRIMARY KEY (KJYWRID, SDYF, SBCS))");
    };
    plan.companyTables = {kXSGTable, kXSGBackupTable, kXSGDeclareTable};
    EnsureComponentSchema(db, plan);
    g_schemaReady = db;
}

}  // namespace qwt::sharexfer
