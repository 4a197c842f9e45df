#include "wagetax/core/records/schema.h"

#include <mutex>
#include <stdexcept>
#include <string>
#include <vector>

namespace qwt::wagetax {

namespace {

// Columns every detail row of an income item carries.
constexpr const char* kDetailHead =
    "KJYWRID INTEGER NOT NULL, WYID TEXT, NSRID TEXT, SDYF TEXT, SDXM TEXT, KJYF TEXT, QSRQ TEXT, ZZRQ TEXT, "
    "SJLY INTEGER DEFAULT 0, SRE NUMERIC DEFAULT 0, MSSD NUMERIC DEFAULT 0, NJ NUMERIC DEFAULT 0, "
    "SYJKBX NUMERIC DEFAULT 0, SYYLBX NUMERIC DEFAULT 0, QT NUMERIC DEFAULT 0, JCFY NUMERIC DEFAULT 0, "
    "YXKCDSF NUMERIC DEFAULT 0, ZYCB NUMERIC DEFAULT 0, QTJE NUMERIC DEFAULT 0, BQQTKCHJ NUMERIC DEFAULT 0, "
    "KCJJCHJ NUMERIC DEFAULT 0, ZYKCDJZE NUMERIC DEFAULT 0, JMSE NUMERIC DEFAULT 0, YKJSE NUMERIC DEFAULT 0, "
    "GXBZ INTEGER DEFAULT 1, BZ TEXT";

// The summary rows and their amendment backup: no unique key, since a single save inserts a new
// row whatever is saved already.
constexpr const char* kSummaryColumns =
    "KJYWRID INTEGER NOT NULL, WYID TEXT, QSRQ TEXT, ZZRQ TEXT, SDYF TEXT, SDXM TEXT, KJYF TEXT, "
    "SJLY INTEGER DEFAULT 0, SRE NUMERIC DEFAULT 0, MSSD NUMERIC DEFAULT 0, JBYLAOBXF NUMERIC DEFAULT 0, "
    "JBYLBXF NUMERIC DEFAULT 0, SYBXF NUMERIC DEFAULT 0, ZFGJJ NUMERIC DEFAULT 0, BQZXKCHJ NUMERIC DEFAULT 0, "
    "NJ NUMERIC DEFAULT 0, SYJKBX NUMERIC DEFAULT 0, SYYLBX NUMERIC DEFAULT 0, JCFY NUMERIC DEFAULT 0, "
    "QT NUMERIC DEFAULT 0, QTJE NUMERIC DEFAULT 0, BQQTKCHJ NUMERIC DEFAULT 0, KCJJCHJ NUMERIC DEFAULT 0, "
    "JMSE NUMERIC DEFAULT 0, YKJSE NUMERIC DEFAULT 0, GXBZ INTEGER DEFAULT 1, BZ TEXT, "
    "ZNJYZC NUMERIC DEFAULT 0, DBYLZC NUMERIC DEFAULT 0, JXJYZC NUMERIC DEFAULT 0, SYLRZC NUMERIC DEFAULT 0, "
    "ZFDKLXZC NUMERIC DEFAULT 0, ZFZJZC NUMERIC DEFAULT 0, BQZXFJKCHJ NUMERIC DEFAULT 0, "
    "ZNJYZCLJ NUMERIC DEFAULT 0, DBYLZCLJ NUMERIC DEFAULT 0, JXJYZCLJ NUMERIC DEFAULT 0, "
    "SYLRZCLJ NUMERIC DEFAULT 0, ZFDKLXZCLJ NUMERIC DEFAULT 0, ZFZJZCLJ NUMERIC DEFAULT 0, "
    "ZXFJKCHJLJ NUMERIC DEFAULT 0, ZYKCDJZE NUMERIC DEFAULT 0, FY NUMERIC DEFAULT 0, LJSRE NUMERIC DEFAULT 0, "
    "LJFY NUMERIC DEFAULT 0, LJJCFY NUMERIC DEFAULT 0, LJZXKC NUMERIC DEFAULT 0, LJQTKC NUMERIC DEFAULT 0, "
    "LJZYKCDJZE NUMERIC DEFAULT 0, YNSSDE NUMERIC DEFAULT 0, SL NUMERIC DEFAULT 0, SSKCS NUMERIC DEFAULT 0, "
    "YNSE NUMERIC DEFAULT 0, YBTSE NUMERIC DEFAULT 0, YJCFY NUMERIC DEFAULT 0, YXKCDSF NUMERIC DEFAULT 0";

std::vector<std::string> version1() {
    const std::string head = kDetailHead;
    return {
        std::string("CREATE TABLE IF NOT EXISTS QWT_YKYJ_HZSJMXB (") + kSummaryColumns + ")",
        "CREATE INDEX IF NOT EXISTS IDX_QWT_YKYJ_HZSJMXB_SDYF ON QWT_YKYJ_HZSJMXB (KJYWRID, SDYF, SDXM)",
        std::string("CREATE TABLE IF NOT EXISTS QWT_YKYJ_HZSJMXBBG (") + kSummaryColumns + ")",
        "CREATE TABLE IF NOT EXISTS QWT_YKYJ_QNJMXB (" + head +
            ", DYGZ NUMERIC DEFAULT 0, DYGZJCFY NUMERIC DEFAULT 0, YGZXJSDYJCFYECE NUMERIC DEFAULT 0)",
        "CREATE INDEX IF NOT EXISTS IDX_QWT_YKYJ_QNJMXB_NSR ON QWT_YKYJ_QNJMXB (KJYWRID, NSRID, SDYF)",
        "CREATE TABLE IF NOT EXISTS QWT_YKYJ_GRGQJLSRMXB (" + head +
            ", LJSRE NUMERIC DEFAULT 0, SYGS TEXT, JNTS NUMERIC DEFAULT 0, JWTS NUMERIC DEFAULT 0, "
            "JNZF NUMERIC DEFAULT 0, JWZF NUMERIC DEFAULT 0)",
        "CREATE INDEX IF NOT EXISTS IDX_QWT_YKYJ_GRGQJLSRMXB_NSR ON QWT_YKYJ_GRGQJLSRMXB (KJYWRID, NSRID, SDYF)",
        // The equity-incentive results of the calculation: one row per payee and month.
        "CREATE TABLE IF NOT EXISTS QWT_YKYJ_GRGQJLSRJSB (KJYWRID INTEGER NOT NULL, NSRID TEXT NOT NULL, "
        "SDYF TEXT NOT NULL, SDXM TEXT, SRE NUMERIC DEFAULT 0, YNSSDE NUMERIC DEFAULT 0, SL NUMERIC DEFAULT 0, "
        "SSKCS NUMERIC DEFAULT 0, YNSE NUMERIC DEFAULT 0, JMSE NUMERIC DEFAULT 0, YKJSE NUMERIC DEFAULT 0, "
        "YBTSE NUMERIC DEFAULT 0, PRIMARY KEY (KJYWRID, NSRID, SDYF))",
        "CREATE TABLE IF NOT EXISTS SCHEMA_VERSION (COMPONENT TEXT PRIMARY KEY, VERSION INTEGER)",
    };
}

std::string lastError(IDBMechanism* db, IDBCommand* cmd) {
    std::string err;
    if (cmd) cmd->GetLastError(err);
    if (err.empty() && db) db->GetLastError(err);
    return err;
}

std::mutex g_mutex;
IDBMechanism* g_ready = nullptr;  // the connection whose tables were made last

}  // namespace

void EnsureWagetaxSchema(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_ready == db && db->TableExists("QWT_YKYJ_HZSJMXB")) return;
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    if (!cmd) throw std::runtime_error("创建数据库命令失败。");
    if (!db->BeginTrans()) throw std::runtime_error("开始事务失败：" + lastError(db, nullptr));
    try {
        for (const auto& sql : version1())
            if (!cmd->ExecSQL(sql)) throw std::runtime_error("创建数据表失败：" + lastError(db, cmd.get()));
        cmd->AddSQL("INSERT OR REPLACE INTO SCHEMA_VERSION (COMPONENT, VERSION) VALUES(?, ?)");
        cmd->BindText(1, kWagetaxSchemaName);
        cmd->BindInt64(2, kWagetaxSchemaVersion);
        if (!cmd->Execute()) throw std::runtime_error("创建数据表失败：" + lastError(db, cmd.get()));
        if (!db->CommitTrans()) throw std::runtime_error("提交事务失败：" + lastError(db, nullptr));
    } catch (...) {
        db->RollbackTrans();
        throw;
    }
    g_ready = db;
}

}  // namespace qwt::wagetax
