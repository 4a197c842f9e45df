/*
 * Stores user settings in two places: TUserConfig passes them to the ini files of the global
 * sub-application, and TUserDBConfig keeps them as rows of USERPZB for each agent. Neither holds a
 * copy here; every access asks the owning service for the sub-application or the database again.
 * The declaration password is sealed before it is written to its row and opened when it is read. A
 * missing sub-application raises an exception, while database trouble is logged and a read then
 * falls back to its default.
 */
#include "kernel/globalvars/userconfig.h"

#include <memory>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/globalvars/sysconfig_rules.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/base64.h"
#include "kernel/rtl/cipher.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/installsecret.h"

namespace qwt {

namespace {

constexpr const char* kSection = "SysConfig";
// The prefix is what tells a sealed value from one stored in the clear. If it changed, values
// already stored would be returned as if they were plain text.
constexpr const char* kSecretMarker = "ENC1:";
constexpr std::int32_t kSaveAgentErrorCode = 2000024;

// The largest date-time value in the stored form: the default of the date keys.
const char* kMaxDateText = "9999-12-31 23:59:59";

}  // namespace

// An empty text stays empty, so "no password" remains recognisable in storage. Anything else
// becomes the marker followed by the Base64 form of the encrypted bytes. Failure raises an
// exception, so a caller cannot store an unsealed value by mistake.
std::string SealSecret(const std::string& plain, const std::string& keyText) {
    if (plain.empty()) return {};
    std::string sealed;
    if (!EncryptBytes(plain, keyText, sealed)) throw std::runtime_error("加密申报密码失败！");
    return kSecretMarker + Base64EncodeStr(sealed);
}

// Searching backwards from position 0 can match only at the very start, so a marker further inside
// the text does not count.
bool IsSealedSecret(const std::string& stored) { return stored.rfind(kSecretMarker, 0) == 0; }

// A value without the marker is handed back as it is with true, whatever the key. False therefore
// means that a sealed value could not be decrypted.
bool OpenSecret(const std::string& stored, const std::string& keyText, std::string& out) {
    out.clear();
    if (!IsSealedSecret(stored)) {
        out = stored;
        return true;
    }
    std::string raw = Base64DecodeStr(std::string_view(stored).substr(std::char_traits<char>::length(kSecretMarker)));
    return DecryptBytes(raw, keyText, out);
}

// ---- TUserConfig --------------------------------------------------------------------------------

std::int32_t TUserConfig::Init(const std::string&, const std::string&) {
    TraceScope trace("TUserConfig.Init");
    return 0;
}

// The sub-application is fetched for each access, and the exception for a missing one passes
// through the methods below to their caller.
ComPtr<ISubAppInfo> TUserConfig::subApp() {
    ComPtr<ISubAppInfo> sub;
    owner_.GetGlobalSubAppInfo(sub);
    if (!sub) throw std::runtime_error("初始化代扣代缴系统信息出错！");
    return sub;
}

std::string TUserConfig::read(const char* key, const std::string& def) {
    std::string out;
    subApp()->ReadUserIniString(kSection, key, def, out);
    return out;
}

void TUserConfig::write(const char* key, const std::string& value) { subApp()->WriteUserIniString(kSection, key, value); }

// A date that was not stored reads as the last moment of the year 9999.
TDateTime TUserConfig::readDate(const char* key) { return StrToDateTimeEx(read(key, kMaxDateText)); }

void TUserConfig::writeDate(const char* key, TDateTime value) {
    // "nn" stands for minutes, because "mm" is the month. The form has to match kMaxDateText, as
    // both are read back by the same conversion.
    write(key, formatDateTime("yyyy-mm-dd hh:nn:ss", value));
}

std::int32_t TUserConfig::GetSendMethod() { return sysconfig_rules::toInt(read("SendMethod", "0")); }
std::int32_t TUserConfig::GetBackMethod() { return sysconfig_rules::toInt(read("BackMethod", "0")); }

void TUserConfig::GetImportRule(const std::string& key, std::string& out) {
    subApp()->ReadUserIniString("DRXXGZ", key, "", out);
}
void TUserConfig::GetImportRuleExcel(const std::string& key, std::string& out) {
    // The suffix keeps both rules apart in one section: key "A" is the general rule and "AEXCEL"
    // the one for Excel.
    subApp()->ReadUserIniString("DRXXGZ", key + "EXCEL", "", out);
}
void TUserConfig::SetImportRule(const std::string& key, const std::string& value) {
    subApp()->WriteUserIniString("DRXXGZ", key, value);
}
void TUserConfig::SetImportRuleExcel(const std::string& key, const std::string& value) {
    subApp()->WriteUserIniString("DRXXGZ", key + "EXCEL", value);
}

// This value lives in the system ini, unlike the other settings of this class, which are in the
// user ini.
void TUserConfig::GetNavBtnPosition(std::string& out) { subApp()->ReadSysIniString(kSection, "NavBtnPosition", "", out); }
void TUserConfig::SetNavBtnPosition(const std::string& value) {
    subApp()->WriteSysIniString(kSection, "NavBtnPosition", value);
}

bool TUserConfig::GetMorePanelHide(const std::string& key) {
    std::string out;
    subApp()->ReadUserIniString("MorePanelHide", key, "0", out);
    // Only the exact text "1" hides the panel. A missing key reads as "0" and leaves it visible.
    return out == "1";
}
void TUserConfig::SetMorePanelHide(const std::string& key, bool value) {
    subApp()->WriteUserIniString("MorePanelHide", key, value ? "1" : "0");
}

void TUserConfig::ReadString(const std::string& section, const std::string& key, const std::string& def,
                             std::string& out) {
    subApp()->ReadUserIniString(section, key, def, out);
}
void TUserConfig::WriteString(const std::string& section, const std::string& key, const std::string& value) {
    subApp()->WriteUserIniString(section, key, value);
}
void TUserConfig::EraseSection(const std::string& section) { subApp()->EraseUserIniSection(section); }
bool TUserConfig::SectionExists(const std::string& section) { return subApp()->UserIniSectionExists(section); }

// ---- TUserDBConfig ------------------------------------------------------------------------------

std::int32_t TUserDBConfig::Init(const std::string&, const std::string&) {
    TraceScope trace("TUserDBConfig.Init");
    return 0;
}

// Without an agent the number is 0, and settings are then read and written under that number.
std::int32_t TUserDBConfig::currentAgentId() {
    ComPtr<IKjywrInfo> agent;
    owner_.GetGlobalKjywrInfo(agent);
    return agent ? agent->GetKJYWRID() : 0;
}

// This key belongs to the installation and differs from the shipped one that GetFileKey returns.
std::string TUserDBConfig::ownFileKey() {
    ComPtr<IPlatformManager> pm;
    owner_.GetGlobalPlatformManager(pm);
    return GetInstallationKey(pm.get(), keypurpose::kLocalFiles);
}

std::string TUserDBConfig::currentParam(const char* pzmc, const char* pzlx, const std::string& def) {
    std::string out;
    GetConfigParam(currentAgentId(), pzmc, pzlx, def, out);
    return out;
}

// The "0" is the PZLX of this setting. Reading filters on it as well, so a setting must be read
// with the same PZLX it is written with, as "2" is for the password.
void TUserDBConfig::SetSFJZSBMM(bool value) {
    SetConfigParam(currentAgentId(), "SFJZSBMM", "是否记住申报密码", "0", value ? "1" : "0");
}

void TUserDBConfig::SetSFSZSBMM(bool value) {
    SetConfigParam(currentAgentId(), "SFSZSBMM", "是否设置申报密码", "3", value ? "1" : "0");
}

// Tries the installation's key first and the shipped key second. The result is empty when nothing
// is stored, when neither key fits or when an exception occurs, and the last two are logged.
void TUserDBConfig::GetSBMMPWD(std::string& out) {
    out.clear();
    const std::string stored = currentParam("SBMMPWD", "2", "");
    if (stored.empty()) return;
    try {
        const std::string key = ownFileKey();
        if (IsSealedSecret(stored) && OpenSecret(stored, key, out)) return;
        // Kept in the clear or under the shipped file key before: sealed again under the
        // installation's key once read.
        std::string shipped;
        owner_.GetFileKey(shipped);
        // A value in the clear also takes this path, because OpenSecret returns it unchanged. A
        // sealed value that the first key could not open gets its second try here.
        if (!OpenSecret(stored, shipped, out)) {
            LogError("[TUserDBConfig.GetSBMMPWD]申报密码无法解密");
            out.clear();
            return;
        }
        // Once sealed again, the value is opened by the first attempt on the next read, so this
        // write happens once per stored password.
        SetConfigParam(currentAgentId(), "SBMMPWD", "申报密码", "2", SealSecret(out, key));
    } catch (const std::exception& e) {
        LogError(std::string("[TUserDBConfig.GetSBMMPWD]") + e.what());
        out.clear();
    }
}

void TUserDBConfig::SetSBMMPWD(const std::string& value) {
    std::string sealed;
    try {
        // Sealing comes before any database access, so if it fails the stored password stays as it
        // was and the caller finds the error in the error information. An empty value is stored as
        // an empty text, which reads back as no password.
        sealed = SealSecret(value, ownFileKey());
    } catch (const std::exception& e) {
        LogError(std::string("[TUserDBConfig.SetSBMMPWD]") + e.what());
        if (auto* ei = errorInfo()) ei->SetError(-1, e.what());
        return;
    }
    SetConfigParam(currentAgentId(), "SBMMPWD", "申报密码", "2", sealed);
}

void TUserDBConfig::GetConfigParam(std::int32_t kjywrid, const std::string& pzmc, const std::string& pzlx,
                                   const std::string& def, std::string& out) {
    TraceScope trace("TUserDBConfig.GetConfigParam");
    // The default is set first, so it is what the caller gets when the database is missing, the
    // query fails or no valid row (YXBZ = 1) exists.
    out = def;
    try {
        ComPtr<IDBMechanism> db;
        owner_.GetGlobalDBMechanism(db);
        if (!db) throw std::runtime_error("连接代扣代缴数据库失败！");
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        if (!query) return;
        std::string err;
        if (OpenQuery(query.get(),
                      "SELECT t1.PZVALUE AS PZVALUE FROM USERPZB t1 LEFT JOIN KJYWRXXB t2 ON t1.KJYWRID = "
                      "t2.KJYWRID WHERE  t1.KJYWRID =? and t1.PZMC=? and t1.PZLX=? and t1.YXBZ = 1",
                      {std::int64_t{kjywrid}, pzmc, pzlx}, err)) {
            // If several rows match, the first one decides.
            if (!query->Eof()) {
                ComPtr<IDBRecord> rec;
                query->GetRecord(rec);
                ComPtr<IDBValue> v;
                if (rec && rec->GetValueByName("PZVALUE", v) && v) v->AsText(out);
            }
            query->Close();
        }
    } catch (const std::exception& e) {
        LogError(std::string("[TUserDBConfig.GetConfigParam]") + e.what());
    }
}

// Replaces a setting by deleting its row and inserting a new one, which works the same whether or
// not a row existed. Both statements run in one transaction, and commit is reached only when both
// succeeded.
void TUserDBConfig::SetConfigParam(std::int32_t kjywrid, const std::string& pzmc, const std::string& pzms,
                                   const std::string& pzlx, const std::string& pzvalue) {
    TraceScope trace("TUserDBConfig.SetConfigParam");
    try {
        ComPtr<IDBMechanism> db;
        owner_.GetGlobalDBMechanism(db);
        if (!db) throw std::runtime_error("连接代扣代缴数据库失败！");
        TransactionGuard trans(db.get(), false);
        if (!trans.opened()) throw std::runtime_error("开始数据库事务失败！");
        ComPtr<IDBCommand> cmd;
        db->NewCommand(0, cmd);
        if (!cmd) throw std::runtime_error("创建数据库命令失败！");
        // Stays null while all goes well, and otherwise names the step that failed. A failed
        // delete skips the insert.
        const char* failed = nullptr;
        const char* delSql = "DELETE FROM USERPZB WHERE KJYWRID =? and PZMC=? and PZLX=? ";
        const char* insSql = "INSERT INTO USERPZB (KJYWRID,PZMC,PZMS,PZLX,PZVALUE,YXBZ) VALUES(?,?,?,?,?,1)";
        std::string err;
        if (!ExecCommand(cmd.get(), delSql, {std::int64_t{kjywrid}, pzmc, pzlx}, err))
            failed = delSql;
        else if (!ExecCommand(cmd.get(), insSql, {std::int64_t{kjywrid}, pzmc, pzms, pzlx, pzvalue}, err))
            failed = insSql;
        if (!failed) {
            if (trans.commit()) return;
            failed = "COMMIT";
        }
        // Only the statement is logged: its values stay out of the log.
        LogError(std::string("TUserDBConfig.SetConfigParam SQL EXECUTE ERROR: ") + failed);
        if (auto* ei = errorInfo()) ei->SetError(kSaveAgentErrorCode, "处理扣缴义务人信息出错：保存扣缴义务人信息表数据出错！");
    } catch (const std::exception& e) {
        LogError(std::string("[TUserDBConfig.SetConfigParam]") + e.what());
    }
}

ComPtr<IUserConfig> NewUserConfig(IGlobalVars& owner) { return makeCom<TUserConfig>(owner); }
ComPtr<IUserDBConfig> NewUserDBConfig(IGlobalVars& owner) { return makeCom<TUserDBConfig>(owner); }

}  // namespace qwt
