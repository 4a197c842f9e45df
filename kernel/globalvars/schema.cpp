#include "kernel/globalvars/schema.h"

#include <stdexcept>

#include "kernel/info/transaction.h"
#include "kernel/log.h"

namespace qwt {

namespace {

// Version 1: the columns the statements of the configuration objects and of the company
// manager name, with the keys their INSERT OR REPLACE and one-row updates rely on.
constexpr const char* kVersion1[] = {
    "CREATE TABLE IF NOT EXISTS RZB (KJYWRID INTEGER, YHM TEXT, CZSJ TEXT, CZNR TEXT)",
    "CREATE TABLE IF NOT EXISTS CSB (CSZ TEXT, GXSJ TEXT, CSLX TEXT NOT NULL, CSM TEXT NOT NULL, BZ TEXT, "
    "PRIMARY KEY (CSLX, CSM))",
    "CREATE TABLE IF NOT EXISTS USERPZB (KJYWRID INTEGER NOT NULL, PZMC TEXT NOT NULL, PZMS TEXT, PZLX TEXT NOT NULL DEFAULT '', "
    "PZVALUE TEXT, YXBZ INTEGER DEFAULT 1, PRIMARY KEY (KJYWRID, PZMC, PZLX))",
    "CREATE TABLE IF NOT EXISTS PZB_NEW (GZXX TEXT, LXID TEXT NOT NULL, Kjywrid INTEGER NOT NULL DEFAULT 0, "
    "GXSJ TEXT, PRIMARY KEY (LXID, Kjywrid))",
    "CREATE TABLE IF NOT EXISTS KJYWRXXB (KJYWRID INTEGER, KJYWRBM TEXT NOT NULL PRIMARY KEY, KJYWRMC TEXT, "
    "DZBSZH TEXT, NSRSBH TEXT, ZGSWJG TEXT, ZGSWJGMC TEXT, DJXH TEXT, SFTDHY INTEGER, DZ TEXT, DH TEXT, "
    "YZBM TEXT, DZXX TEXT, CWFZR TEXT, FRDB TEXT, HY TEXT, HYMC TEXT, DJZCLX TEXT, JJLXMC TEXT, GSGBZE TEXT, "
    "BSRXM TEXT, XSJGDM TEXT, DWLSGX_DM TEXT, ZGSWSKFJ_DM TEXT, SSGLY_DM TEXT, XJHZBZ TEXT, SFSSGS INTEGER, "
    "NJBABZ INTEGER, GXBZ INTEGER, DLB_LXR TEXT, DLB_QQ TEXT, DLB_DLFWDQSJ TEXT, NJLQBABZ INTEGER, "
    "SFZDGS INTEGER, SBMS INTEGER, YXBZ INTEGER, DJXHGHBZ INTEGER, FBMSBBABZ INTEGER, KJYWRBM_OLD TEXT, "
    "SWGLM TEXT, SFTFDW INTEGER, ZGSWSKFJ_MC TEXT, KZZTDJLX_MC TEXT, KZZTDJLX_DM TEXT, DJRQ TEXT, YHM TEXT, "
    "ZCLY INTEGER, JDXZDM TEXT, GXSJ TEXT, REGISTETIME TEXT, CINDEX INTEGER, SFYC INTEGER, SFMYBMDBZ TEXT, "
    "MDSZRQ TEXT, SFQRPL TEXT)",
    "CREATE INDEX IF NOT EXISTS IDX_KJYWRXXB_NSRSBH ON KJYWRXXB (NSRSBH)",
    "CREATE TABLE IF NOT EXISTS KJYWRXXBMFB (KJYWRID INTEGER PRIMARY KEY, KJYWRBM TEXT, SBMS INTEGER, "
    "YXBZ INTEGER, FBMSBSFQY INTEGER, BMBH TEXT, BMMC TEXT, BZ TEXT)",
};

void exec(IDBCommand* cmd, const char* sql) {
    if (!cmd->ExecSQL(sql)) {
        std::string err;
        cmd->GetLastError(err);
        throw std::runtime_error("创建数据表失败：" + err);
    }
}

}  // namespace

int SchemaVersion(IDBMechanism* db) {
    if (!db || !db->TableExists("SCHEMA_VERSION")) return 0;
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    if (!query) return 0;
    query->SetSQL("SELECT VERSION FROM SCHEMA_VERSION WHERE COMPONENT=?");
    query->BindText(1, kGlobalVarsSchemaName);
    int version = 0;
    if (query->Open() && !query->Eof()) {
        ComPtr<IDBRecord> rec;
        query->GetRecord(rec);
        ComPtr<IDBValue> value;
        if (rec && rec->GetValueByIndex(0, value) && value) version = value->AsInteger();
    }
    query->Close();
    return version;
}

void EnsureSchema(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不存在");
    if (SchemaVersion(db) >= kGlobalVarsSchemaVersion) return;
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    if (!cmd) throw std::runtime_error("创建数据库命令对象失败！");
    TransactionGuard trans(db);
    exec(cmd.get(), "CREATE TABLE IF NOT EXISTS SCHEMA_VERSION (COMPONENT TEXT PRIMARY KEY, VERSION INTEGER)");
    for (const char* sql : kVersion1) exec(cmd.get(), sql);
    cmd->AddSQL("INSERT OR REPLACE INTO SCHEMA_VERSION (COMPONENT, VERSION) VALUES(?, ?)");
    cmd->BindText(1, kGlobalVarsSchemaName);
    cmd->BindInt64(2, kGlobalVarsSchemaVersion);
    if (!cmd->Execute()) {
        std::string err;
        cmd->GetLastError(err);
        throw std::runtime_error("记录数据库版本失败：" + err);
    }
    trans.commit();
    LogInfoFmt("数据表已建立，版本[%d]", kGlobalVarsSchemaVersion);
}

}  // namespace qwt
