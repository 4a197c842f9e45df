#include "wagetax/core/declare/declare_schema.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <string_view>

#include "kernel/db/dbschema.h"
#include "kernel/db/declarestore.h"
#include "wagetax/core/managers/itemmanager.h"
#include "wagetax/core/records/declare_info.h"

namespace qwt::wagetax {

// The item managers, a layer below, judge a declared month by the same table.
static_assert(std::string_view(YKYJItemFamily::kDeclareTable) == kDeclareTable);

namespace {

// The record's stored properties in its published order, then MARK: the columns of a write.
// Whole numbers are INTEGER, money NUMERIC, texts and times TEXT (their text form).
std::string declareTableDdl() {
    const std::string columns = DeclareTableColumns(TYKYJDeclareInfo::classPropTable());
    return std::string("CREATE TABLE IF NOT EXISTS ") + kDeclareTable + " (" + columns +
           "MARK INTEGER DEFAULT 0, PRIMARY KEY (KJYWRID, SDYF, SBCS))";
}

std::string subTableDdl() {
    return std::string("CREATE TABLE IF NOT EXISTS ") + kSBCBTable +
           " (KJYWRID INTEGER NOT NULL, SDYF TEXT NOT NULL, SDXM TEXT NOT NULL, KJYF TEXT, "
           "SBRS INTEGER DEFAULT 0, SBRC INTEGER DEFAULT 0, SRE NUMERIC DEFAULT 0, KCJJCHJ NUMERIC DEFAULT 0, "
           "MSSD NUMERIC DEFAULT 0, YBTSE NUMERIC DEFAULT 0, GXBZ INTEGER DEFAULT 1, "
           "PRIMARY KEY (KJYWRID, SDYF, SDXM))";
}

// The payment records of the return's payment; here only the columns the declaration reads and
// writes: the return's code and name of the payment answer.
std::string paymentTableDdl() {
    return std::string("CREATE TABLE IF NOT EXISTS ") + kPaymentTable +
           " (KJYWRID INTEGER NOT NULL, WYSBH TEXT NOT NULL, KKFHDM TEXT, KKFHMC TEXT)";
}

std::mutex g_declareSchemaMutex;
IDBMechanism* g_declareSchemaReady = nullptr;  // the connection whose tables were made last

}  // namespace

void EnsureDeclareSchema(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    std::lock_guard<std::mutex> lock(g_declareSchemaMutex);
    if (g_declareSchemaReady == db && db->TableExists(kSBCBTable) && db->TableExists(kPaymentTable)) return;
    SchemaPlan plan;
    plan.component = kDeclareSchemaName;
    plan.version = kDeclareSchemaVersion;
    plan.upgrade = [](SchemaWriter& writer, int) {
        writer.exec(declareTableDdl());
        writer.exec(subTableDdl());
        writer.exec(paymentTableDdl());
    };
    plan.companyTables = {kDeclareTable, kSBCBTable, kPaymentTable};
    EnsureComponentSchema(db, plan);
    g_declareSchemaReady = db;
}

}  // namespace qwt::wagetax
