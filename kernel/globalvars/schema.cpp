#include "kernel/globalvars/schema.h"

#include <stdexcept>

#include "kernel/agent/agentstore.h"
#include "kernel/db/dbschema.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"

namespace qwt {

namespace {

// Version 1: the columns the statements of the configuration objects name, with the keys their
// INSERT OR REPLACE and one-row updates rely on. The agent tables belong to the agent store.
constexpr const char* kVersion1[] = {
    "CREATE TABLE IF NOT EXISTS RZB (KJYWRID INTEGER, YHM TEXT, CZSJ TEXT, CZNR TEXT)",
    "CREATE TABLE IF NOT EXISTS CSB (CSZ TEXT, GXSJ TEXT, CSLX TEXT NOT NULL, CSM TEXT NOT NULL, BZ TEXT, "
    "PRIMARY KEY (CSLX, CSM))",
    "CREATE TABLE IF NOT EXISTS USERPZB (KJYWRID INTEGER NOT NULL, PZMC TEXT NOT NULL, PZMS TEXT, PZLX TEXT NOT NULL DEFAULT '', "
    "PZVALUE TEXT, YXBZ INTEGER DEFAULT 1, PRIMARY KEY (KJYWRID, PZMC, PZLX))",
    "CREATE TABLE IF NOT EXISTS PZB_NEW (GZXX TEXT, LXID TEXT NOT NULL, Kjywrid INTEGER NOT NULL DEFAULT 0, "
    "GXSJ TEXT, PRIMARY KEY (LXID, Kjywrid))",
};

}  // namespace

int SchemaVersion(IDBMechanism* db) { return RecordedSchemaVersion(db, kGlobalVarsSchemaName); }

void EnsureSchema(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不存在");
    TransactionGuard transaction(db);
    EnsureAgentTables(db);
    SchemaPlan plan;
    plan.component = kGlobalVarsSchemaName;
    plan.version = kGlobalVarsSchemaVersion;
    plan.upgrade = [](SchemaWriter& writer, int) {
        for (const char* sql : kVersion1) writer.exec(sql);
    };
    plan.companyTables = {"RZB", "USERPZB", "PZB_NEW"};
    const bool made = EnsureComponentSchema(db, plan);
    transaction.commit();
    if (made) LogInfoFmt("数据表已建立，版本[%d]", kGlobalVarsSchemaVersion);
}

}  // namespace qwt
