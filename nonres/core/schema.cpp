#include "nonres/core/schema.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "kernel/db/dbschema.h"

namespace qwt::nonres {

namespace {

// Every column a labour-type row may carry: the common ones, then those of some income types.
constexpr const char* kLabourColumns =
    "KJYWRID INTEGER NOT NULL, NSRID TEXT, QSRQ TEXT, ZZRQ TEXT, SDYF TEXT, SDXM TEXT, KJYF TEXT, "
    "SJLY INTEGER DEFAULT 0, SRE NUMERIC DEFAULT 0, MSSD NUMERIC DEFAULT 0, JCFY NUMERIC DEFAULT 0, "
    "QT NUMERIC DEFAULT 0, SSKCS NUMERIC DEFAULT 0, SQKCXMHJ NUMERIC DEFAULT 0, SREHS NUMERIC DEFAULT 0, "
    "SJJZE NUMERIC DEFAULT 0, JZLX INTEGER DEFAULT 0, ZYKCDJZE NUMERIC DEFAULT 0, MSXMHJ NUMERIC DEFAULT 0, "
    "KCJJCXMHJ NUMERIC DEFAULT 0, YNSSDE NUMERIC DEFAULT 0, SL NUMERIC DEFAULT 0, YNSE NUMERIC DEFAULT 0, "
    "JMSE NUMERIC DEFAULT 0, YINGKJSE NUMERIC DEFAULT 0, YKJSE NUMERIC DEFAULT 0, YBTSE NUMERIC DEFAULT 0, "
    "BZ TEXT, WYID TEXT, XDJM NUMERIC DEFAULT 0, FY NUMERIC DEFAULT 0, YXKCSF NUMERIC DEFAULT 0, "
    "ZYCB NUMERIC DEFAULT 0, XDSL NUMERIC DEFAULT -1, GZNX NUMERIC DEFAULT 0, LJXQSR NUMERIC DEFAULT 0, "
    "GDYFS INTEGER DEFAULT 0, BCYNSSDE NUMERIC DEFAULT 0, SYGS TEXT, JNTS NUMERIC DEFAULT 0, "
    "JWTS NUMERIC DEFAULT 0, JNZF NUMERIC DEFAULT 0, JWZF NUMERIC DEFAULT 0, DYGZ NUMERIC DEFAULT 0, "
    "DYGZJCFY NUMERIC DEFAULT 0, YGZXJSDYJCFYECE NUMERIC DEFAULT 0";

// Every column of a non-labour row (interest and dividends, lease, transfer, incidental income);
// rows are told apart by WYID alone.
constexpr const char* kNonLabourColumns =
    "WYID TEXT, KJYWRID INTEGER NOT NULL, NSRID TEXT, QSRQ TEXT, ZZRQ TEXT, SDYF TEXT, SDXM TEXT, KJYF TEXT, "
    "SJLY INTEGER DEFAULT 0, SRE NUMERIC DEFAULT 0, MSSD NUMERIC DEFAULT 0, JCFY NUMERIC DEFAULT 0, "
    "XDSL NUMERIC DEFAULT 0, YXKCSF NUMERIC DEFAULT 0, CCYZ NUMERIC DEFAULT 0, TZDK NUMERIC DEFAULT 0, "
    "SQKCXMHJ NUMERIC DEFAULT 0, SREHS NUMERIC DEFAULT 0, SJJZE NUMERIC DEFAULT 0, JZLX INTEGER DEFAULT 0, "
    "ZYKCDJZE NUMERIC DEFAULT 0, MSXMHJ NUMERIC DEFAULT 0, KCJJCXMHJ NUMERIC DEFAULT 0, YNSSDE NUMERIC DEFAULT 0, "
    "SL NUMERIC DEFAULT 0, YNSE NUMERIC DEFAULT 0, JMSE NUMERIC DEFAULT 0, YINGKJSE NUMERIC DEFAULT 0, "
    "YKJSE NUMERIC DEFAULT 0, YBTSE NUMERIC DEFAULT 0, BZ TEXT, JJBL NUMERIC DEFAULT 0, XDJM NUMERIC DEFAULT 0, "
    "QT NUMERIC DEFAULT 0, QTHJ NUMERIC DEFAULT 0, SFTGCCYZPZ INTEGER DEFAULT 0";

std::mutex g_nonresSchemaMutex;
IDBMechanism* g_nonresSchemaReady = nullptr;  // the connection the tables were last made on

}  // namespace

void EnsureNonresSchema(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    std::lock_guard<std::mutex> lock(g_nonresSchemaMutex);
    if (g_nonresSchemaReady == db && db->TableExists(kLabourTable) && db->TableExists(kNonLabourTable)) return;
    SchemaPlan plan;
    plan.component = kNonresSchemaName;
    plan.version = kNonresSchemaVersion;
    plan.upgrade = [](SchemaWriter& writer, int) {
        const std::pair<const char*, const char*> tables[] = {{kLabourTable, kLabourColumns},
                                                              {kLabourBackupTable, kLabourColumns},
                                                              {kNonLabourTable, kNonLabourColumns},
                                                              {kNonLabourBackupTable, kNonLabourColumns}};
        for (const auto& [table, columns] : tables) {
            writer.exec(std::string("CREATE TABLE IF NOT EXISTS ") + table + " (" + columns + ")");
            // A month's rows of one item are what every load and save selects.
            writer.exec(std::string("CREATE INDEX IF NOT EXISTS IX_") + table + "_MONTH ON " + table +
                        " (KJYWRID, SDYF, SDXM)");
        }
        // One payee's rows over months (the payee's year, the accumulation) would walk every
        // payee's rows of the span through the month index.
        for (const char* table : {kLabourTable, kNonLabourTable})
            writer.exec(std::string("CREATE INDEX IF NOT EXISTS IX_") + table + "_PAYEE ON " + table +
                        " (KJYWRID, NSRID, SDYF)");
        // A non-labour row is written and deleted by its WYID alone.
        for (const char* table : {kNonLabourTable, kNonLabourBackupTable})
            writer.exec(std::string("CREATE INDEX IF NOT EXISTS IX_") + table + "_WYID ON " + table + " (WYID)");
    };
    plan.companyTables = {kLabourTable, kLabourBackupTable, kNonLabourTable, kNonLabourBackupTable};
    EnsureComponentSchema(db, plan);
    g_nonresSchemaReady = db;
}

}  // namespace qwt::nonres
