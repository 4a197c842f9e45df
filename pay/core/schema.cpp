/*
 * Makes sure the three payment tables exist on a connection before they are used. EnsurePaySchema
 * first tries a quick check on the remembered connection, then runs the versioned plan, and
 * finally fills in JKZB columns that are still absent. A mutex covers the whole sequence, so
 * concurrent callers take turns.
 */
#include "pay/core/schema.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <utility>

#include "kernel/db/dbschema.h"

namespace qwt::pay {

namespace {

// Feeds both the CREATE TABLE text and the column-by-column additions, so a column is written
// once. The checks below look for QDSY alone as the sign that the list was applied.
constexpr std::pair<const char*, const char*> kJkzbColumns[] = {
    {"YZPZXH", "TEXT"}, {"SDYF", "TEXT"},  {"BBLB", "TEXT"},  {"DZSPHM", "TEXT"},
    {"KKFHDM", "TEXT"}, {"KKFHMC", "TEXT"}, {"JKRQ", "TEXT"},  {"JKQX", "TEXT"},
    {"JKXX", "TEXT"},   {"SFXYH", "TEXT"},  {"YBLSH", "TEXT"}, {"SJSE", "NUMERIC DEFAULT 0"},
    {"SBXH", "TEXT"},   {"QDSY", "INTEGER DEFAULT 0"},
};

constexpr const char* kJkmx =
    "CREATE TABLE IF NOT EXISTS JKMX (KJYWRID INTEGER NOT NULL, YZPZXH TEXT, WYSBH TEXT NOT NULL, "
    "YZPZMXXH INTEGER DEFAULT 0, YBTSE NUMERIC DEFAULT 0, SKGKDM TEXT, ZSSWJGDM TEXT, ZSPMDM TEXT, ZSPMMC TEXT, "
    "SL NUMERIC DEFAULT 0, SKSSQ_Q TEXT, SKSSQ_Z TEXT, JKQX TEXT, SJSE NUMERIC DEFAULT 0, ZNJ NUMERIC DEFAULT 0, "
    "ZNTS NUMERIC DEFAULT 0, VERSION TEXT, SKSSSWJGDM TEXT)";

constexpr const char* kSfxy =
    "CREATE TABLE IF NOT EXISTS SFXY (KJYWRID INTEGER NOT NULL, SFXYDJUUID TEXT, DJXH TEXT, SKSSSWJGDM TEXT, "
    "SFXYH TEXT, YHHBDM TEXT, YHHBMC TEXT, YHYYWDDM TEXT, XZQHSZDM TEXT, QSYHHH TEXT, KHYHHH TEXT, JKZH TEXT, "
    "JKZHMC TEXT, SFXYZTDM TEXT, SFXYYZXX TEXT, SFXYYZTGRQ TEXT, PKBZ TEXT, SJTBSJ TEXT, GXSJ TEXT)";

std::string jkzbDdl() {
    std::string columns;
    for (const auto& [name, type] : kJkzbColumns) columns += std::string(", ") + name + " " + type;
    return "CREATE TABLE IF NOT EXISTS JKZB (KJYWRID INTEGER NOT NULL, WYSBH TEXT NOT NULL" + columns + ")";
}

std::mutex g_paySchemaMutex;
// Used only for comparing addresses. Since an address can be reused, the tables are looked up
// again even on a match.
IDBMechanism* g_paySchemaReady = nullptr;  // the connection whose tables were made last

}  // namespace

void EnsurePaySchema(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    std::lock_guard<std::mutex> lock(g_paySchemaMutex);
    if (g_paySchemaReady == db && db->TableExists("JKZB") && db->TableExists("JKMX") && db->TableExists("SFXY") &&
        db->FieldExists("JKZB", "QDSY"))
        return;
    SchemaPlan plan;
    plan.component = "paycore";
    plan.version = 1;
    plan.upgrade = [](SchemaWriter& writer, int) {
        writer.exec(jkzbDdl());
        // CREATE TABLE IF NOT EXISTS leaves an existing JKZB as it is, so its columns have to be
        // added one by one.
        for (const auto& [name, type] : kJkzbColumns) writer.addColumn("JKZB", name, type);
        writer.exec("CREATE INDEX IF NOT EXISTS JKZB_WYSBH ON JKZB (KJYWRID, WYSBH)");
        writer.exec(kJkmx);
        writer.exec("CREATE INDEX IF NOT EXISTS JKMX_WYSBH ON JKMX (KJYWRID, WYSBH)");
        writer.exec(kSfxy);
    };
    // JKZB is listed by the declaration code that made it first.
    plan.companyTables = {"JKMX", "SFXY"};
    EnsureComponentSchema(db, plan);
    // The declaration code may have made JKZB after our version was recorded.
    if (!db->FieldExists("JKZB", "QDSY")) {
        SchemaWriter writer(db, "创建数据表失败：");
        for (const auto& [name, type] : kJkzbColumns) writer.addColumn("JKZB", name, type);
    }
    // Set last, so an exception above leaves the connection unmarked and the next call tries
    // again.
    g_paySchemaReady = db;
}

}  // namespace qwt::pay
