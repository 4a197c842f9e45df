#include "classinc/core/records/declareinfo.h"

#include <mutex>
#include <stdexcept>
#include <string>

#include "kernel/info/dbschema.h"
#include "kernel/info/declarestore.h"

namespace qwt::classinc {

std::int32_t FLSDDeclareStatusCode(std::int32_t sbbz, std::int32_t sbfkbz, std::int32_t kkfkbz) {
    return DeclareStatusCode(sbbz, sbfkbz, kkfkbz);
}

namespace {

constexpr const char* kSchemaName = "classinccore";
constexpr int kSchemaVersion = 3;  // 1: the declaration table and the detail rows; 2: the payee columns, the twin;
                                   // 3: the detail rows' index by payee

// The detail rows as far as the declaration reads them, with the records' amounts; the item
// managers' columns join them.
constexpr const char* kDetailColumns =
    "KJYWRID INTEGER NOT NULL, KJYWRBM TEXT, WYID TEXT, NSRID TEXT, GH TEXT, XM TEXT, ZZLX TEXT, ZZHM TEXT, GJ TEXT, SDXM TEXT, SDYF TEXT, KJYF TEXT, QSRQ TEXT, ZZRQ TEXT, "
    "SJLY INTEGER DEFAULT 0, SRE NUMERIC DEFAULT 0, SREHS NUMERIC DEFAULT 0, MSSD NUMERIC DEFAULT 0, "
    "SJJZE NUMERIC DEFAULT 0, JZLX INTEGER DEFAULT 0, ZYKCJZE NUMERIC DEFAULT 0, ZYKCJZE_SX NUMERIC DEFAULT 0, "
    "KCJJCXMHJ NUMERIC DEFAULT 0, YNSSDE NUMERIC DEFAULT 0, SQKCXMHJ NUMERIC DEFAULT 0, MSXMHJ NUMERIC DEFAULT 0, "
    "SL NUMERIC DEFAULT 0, YNSE NUMERIC DEFAULT 0, JMSE NUMERIC DEFAULT 0, YINGKJSE NUMERIC DEFAULT 0, "
    "YKJSE NUMERIC DEFAULT 0, YBTSE NUMERIC DEFAULT 0, BZ TEXT, QT NUMERIC DEFAULT 0, QTHJ NUMERIC DEFAULT 0, "
    "YXKCSF NUMERIC DEFAULT 0, JCFY NUMERIC DEFAULT 0, CCYZ NUMERIC DEFAULT 0, SFTGCCYZPZ INTEGER DEFAULT 0, "
    "TZDK NUMERIC DEFAULT 0, CGYFS INTEGER DEFAULT 0, NCXYS INTEGER DEFAULT 0, JJBL NUMERIC DEFAULT 100";

// The columns version 2 added to the detail rows of version 1.
constexpr const char* kPayeeColumns[] = {"KJYWRBM", "GH", "XM", "ZZLX", "ZZHM", "GJ"};
constexpr const char* kFLSDDetailBackup = "QWT_FLSD_MXBBG";

std::mutex g_schemaMutex;
IDBMechanism* g_schemaReady = nullptr;  // the connection whose tables were made last

}  // namespace

void EnsureClassincSchema(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    std::lock_guard<std::mutex> lock(g_schemaMutex);
    if (g_schemaReady == db && db->TableExists(kFLSDDeclareTable) && db->TableExists(kFLSDDetailTable)) return;
    SchemaPlan plan;
    plan.component = kSchemaName;
    plan.version = kSchemaVersion;
    plan.upgrade = [](SchemaWriter& writer, int from) {
        if (from == 1)
            for (const char* column : kPayeeColumns)
                writer.exec(std::string("ALTER TABLE ") + kFLSDDetailTable + " ADD COLUMN " + column + " TEXT");
        writer.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kFLSDDeclareTable + " (" +
                    DeclareTableColumns(TQWT_FLSD_DeclareInfo::classPropTable()) +
                    "PRIMARY KEY (KJYWRID, SDYF, SBCS))");
        writer.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kFLSDDetailTable + " (" + kDetailColumns + ")");
        // Every load, total and save of a month selects by agent and month.
        writer.exec(std::string("CREATE INDEX IF NOT EXISTS IX_") + kFLSDDetailTable + "_MONTH ON " +
                    kFLSDDetailTable + " (KJYWRID, SDYF, SDXM)");
        // A record is updated and deleted by its agent and WYID.
        writer.exec(std::string("CREATE INDEX IF NOT EXISTS IX_") + kFLSDDetailTable + "_WYID ON " +
                    kFLSDDetailTable + " (KJYWRID, WYID)");
        // One payee's rows over months would walk every payee's rows of the span by the month index.
        writer.exec(std::string("CREATE INDEX IF NOT EXISTS IX_") + kFLSDDetailTable + "_PAYEE ON " +
                    kFLSDDetailTable + " (KJYWRID, NSRID, SDYF)");
        // The amendment's backup of the detail rows.
        writer.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kFLSDDetailBackup + " (" + kDetailColumns + ")");
    };
    plan.companyTables = {kFLSDDeclareTable, kFLSDDetailTable, kFLSDDetailBackup};
    EnsureComponentSchema(db, plan);
    g_schemaReady = db;
}

}  // namespace qwt::classinc
