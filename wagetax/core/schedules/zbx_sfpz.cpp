/*
 * Fetches the identity credential from the tax servers, keeps it enciphered in the database and
 * hands it back in plain form. DownLoadSFPZInfo builds the request body, posts it, checks the
 * answer and passes a filled record to SaveSFPZInfo, which seals the credential and replaces the
 * row of the same agent, month and kind. LoadCurSFPZInfo goes the other way, from the row to an
 * opened credential. Both reach the table through sfpzDatabase, which has it created first. The
 * three report 0 or -1 and leave the reason in the manager's shared error_. The unit at the end
 * puts the manager into the host's registries.
 */
#include "wagetax/core/schedules/zbx_sfpz.h"

#include <exception>
#include <mutex>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/db/dbschema.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/net.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/plugin.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/base64.h"
#include "kernel/rtl/cipher.h"
#include "kernel/rtl/installsecret.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/schedules/sched_io.h"
#include "wagetax/core/schedules/zbx_common.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kSfpzTag = "TQWT_YKYJ_ZBXZDDKManager.";
constexpr const char* kSfpzSchemaName = "wagetaxzbxsfpz";
constexpr int kSfpzSchemaVersion = 1;
constexpr const char* kSfpzNoAnswer = "网络异常，未收到局端反馈信息，请稍后重试。";
constexpr const char* kSfpzBadAnswer = "身份凭证反馈信息不合法，请稍后重试。";
// A credential is a short token; a longer answer is refused before it is stored.
constexpr std::size_t kSfpzMaxChars = 64 * 1024;

// The three placeholders are the table's unique key, so this query meets one row at most and the
// delete below removes exactly the row that a new insert would collide with.
constexpr const char* kSfpzLoad = "SELECT * FROM QWT_YKYJ_ZBXSFPZXXB WHERE KJYWRID=? AND SDYF=? AND PZLX=?";
constexpr const char* kSfpzDelete = "DELETE FROM QWT_YKYJ_ZBXSFPZXXB WHERE KJYWRID=? AND SDYF=? AND PZLX=?";
// The sealed text stands third here, ahead of PZLX, whereas the load and delete statements bind
// PZLX third. The value list in SaveSFPZInfo has to follow this order.
constexpr const char* kSfpzInsert =
    "INSERT INTO QWT_YKYJ_ZBXSFPZXXB(KJYWRID, SDYF, SFPZ, PZLX, SFSC, SCSJ)  VALUES(?, ?, ?, ?, ?, ?)";

std::string sfpzTag(const char* operation) { return std::string(kSfpzTag) + operation; }

// Guards the pointer below and is held through the whole creation, so two threads cannot both run
// the plan.
std::mutex g_sfpzSchemaMutex;
IDBMechanism* g_sfpzSchemaReady = nullptr;  // the connection whose table was made last

// The way to the database for both save and load; going round it would risk a statement against a
// table not yet made.
ComPtr<IDBMechanism> sfpzDatabase() {
    ComPtr<IDBMechanism> db = WagetaxDatabase();
    EnsureZbxSfpzSchema(db.get());
    return db;
}

// Sealing and opening must ask for the same key purpose, or rows already stored would no longer
// open.
std::string credentialKey() {
    return GetInstallationKey(GetGlobalPlatformManager().get(), keypurpose::kLocalFiles);
}

// The declaration password the request carries when the caller gives none.
std::string configuredPassword() {
    std::string password;
    if (ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo())
        subApp->ReadSysConfigDat("SysConfig", kZbxPasswordSetting, kZbxDefaultPassword, password);
    // The default serves in two cases: no sub-application info is at hand, or the setting was read
    // as an empty text.
    return password.empty() ? std::string(kZbxDefaultPassword) : password;
}

// Picks the caller's view, else one from the host's windows, else a default one. The result is not
// null in any of these cases, so DownLoadSFPZInfo uses it without a check.
ComPtr<IProgressView> downloadView(IProgressView* given) {
    if (given) return ComPtr<IProgressView>(given);
    ComPtr<IProgressView> view;
    try {
        if (ComPtr<IUIService> ui = GetUIService()) ui->GetProgressView(view);
    } catch (const std::exception& e) {
        // Without the host's windows (a service run) the download goes on without progress.
        LogError(std::string("[TQWT_YKYJ_ZBXZDDKManager.DownLoadSFPZInfo]") + e.what());
    }
    // Still null when there is no UI service, when the service gave no view, or when it raised;
    // all three end at the default view.
    if (view) return view;
    return makeCom<TDefaultProgressView>();
}

}  // namespace

void EnsureZbxSfpzSchema(IDBMechanism* db) {
    if (!db) throw std::runtime_error("数据库连接不可用。");
    std::lock_guard<std::mutex> lock(g_sfpzSchemaMutex);
    // The address alone is not enough: a matching pointer says nothing about a table dropped
    // since, hence the second test. The pointer is only compared, not used to reach the
    // connection.
    if (g_sfpzSchemaReady == db && db->TableExists(kZbxSfpzTable)) return;
    SchemaPlan plan;
    plan.component = kSfpzSchemaName;
    plan.version = kSfpzSchemaVersion;
    // The version argument is ignored because both statements are IF NOT EXISTS and may be run
    // again over an existing table.
    plan.upgrade = [](SchemaWriter& writer, int) {
        writer.exec(std::string("CREATE TABLE IF NOT EXISTS ") + kZbxSfpzTable +
                    " (KJYWRID INTEGER NOT NULL, SDYF TEXT NOT NULL, SFPZ TEXT, PZLX INTEGER NOT NULL DEFAULT 0, "
                    "SFSC INTEGER DEFAULT 0, SCSJ TEXT)");
        // At most one credential per agent, month and kind.
        writer.exec(std::string("CREATE UNIQUE INDEX IF NOT EXISTS IDX_QWT_YKYJ_ZBXSFPZXXB ON ") + kZbxSfpzTable +
                    " (KJYWRID, SDYF, PZLX)");
    };
    plan.companyTables = {kZbxSfpzTable};
    EnsureComponentSchema(db, plan);
    // Set last, so a plan that raised leaves the old value and the next call tries again.
    g_sfpzSchemaReady = db;
}

std::string SealZbxCredential(const std::string& plain) {
    // Without this an empty credential would be stored as a non-empty cipher text, and a row
    // without a credential could not be told from one with it.
    if (plain.empty()) return {};
    std::string sealed;
    if (!EncryptBytes(plain, credentialKey(), sealed)) throw std::runtime_error("加密身份凭证失败！");
    // The cipher gives raw bytes, while the SFPZ column is TEXT; OpenZbxCredential undoes the two
    // steps in reverse.
    return Base64EncodeStr(sealed);
}

bool OpenZbxCredential(const std::string& stored, std::string& plain) {
    plain.clear();
    // An empty column counts as opened, with an empty credential; false is left for texts that
    // fail to decipher.
    if (stored.empty()) return true;
    return DecryptBytes(Base64DecodeStr(stored), credentialKey(), plain);
}

// ---- the manager ---------------------------------------------------------------------------------

TQWT_YKYJ_ZBXZDDKManager::TQWT_YKYJ_ZBXZDDKManager() { CreateErrorInfo(error_); }

// Common end of the catch blocks: logs, records and returns -1, so that a handler can return its
// result directly. For "SaveSFPZInfo" the text begins "[TQWT_YKYJ_ZBXZDDKManager.SaveSFPZInfo]",
// followed by the exception's own words.
std::int32_t TQWT_YKYJ_ZBXZDDKManager::caught(const char* operation, const char* what) {
    const std::string text = "[" + sfpzTag(operation) + "]" + what;
    LogError(text);
    error_->SetError(1000001, text);
    return -1;
}

void TQWT_YKYJ_ZBXZDDKManager::NewSFPZInfo(ComPtr<IQWT_YKYJ_ZBXSFPZInfo>& out) {
    auto info = makeCom<TQWT_YKYJ_ZBXSFPZInfo>();
    out = ComPtr<IQWT_YKYJ_ZBXSFPZInfo>(static_cast<IQWT_YKYJ_ZBXSFPZInfo*>(info.get()));
}

std::int32_t TQWT_YKYJ_ZBXZDDKManager::SaveSFPZInfo(IQWT_YKYJ_ZBXSFPZInfo* info) {
    TraceScope trace(sfpzTag("SaveSFPZInfo"));
    try {
        if (!info) throw std::invalid_argument("没有要保存的身份凭证信息。");
        std::string sdyf, sfpz, scsj;
        info->GetSDYF(sdyf);
        info->GetSFPZ(sfpz);
        info->GetSCSJ(scsj);
        const auto agent = static_cast<std::int64_t>(info->GetKJYWRID());
        const auto pzlx = static_cast<std::int64_t>(info->GetPZLX());
        // Sealed before the database is touched, so a cipher failure leaves the existing row as it
        // was.
        const std::string stored = SealZbxCredential(sfpz);

        ComPtr<IDBMechanism> db = sfpzDatabase();
        // The old row goes only together with the new one's arrival.
        TransactionGuard tx(db.get());
        ComPtr<IDBCommand> command;
        db->NewCommand(0, command);
        if (!command) throw std::runtime_error("创建数据库命令失败。");
        std::string reason;
        // The || stops at the first failure: after a failed delete the insert is not tried, and
        // reason holds the message of the statement that failed. Either way the method returns
        // before the commit.
        if (!ExecCommand(command.get(), kSfpzDelete, {agent, sdyf, pzlx}, reason) ||
            !ExecCommand(command.get(), kSfpzInsert,
                         {agent, sdyf, stored, pzlx, static_cast<std::int64_t>(info->GetSFSC()), scsj}, reason)) {
            error_->SetError(1000002, DbFailureMessage(kZbxDatabaseFailure, reason));
            SchedLogFailure(kSfpzTag, "SaveSFPZInfo", "SQL ERROR:", reason);
            return -1;
        }
        tx.commit();
        return 0;
    } catch (const std::exception& e) {
        return caught("SaveSFPZInfo", e.what());
    }
}

std::int32_t TQWT_YKYJ_ZBXZDDKManager::LoadCurSFPZInfo(std::int32_t pzlx, ComPtr<IQWT_YKYJ_ZBXSFPZInfo>& info) {
    TraceScope trace(sfpzTag("LoadCurSFPZInfo"));
    try {
        // A caller may pass an empty pointer and receive a new object, or have its own object
        // filled.
        if (!info) NewSFPZInfo(info);
        const auto agent = static_cast<std::int64_t>(RequiredAgentId());
        const std::string sdyf = DeclarationMonth();
        ComPtr<IDBMechanism> db = sfpzDatabase();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        if (!query || !OpenQuery(query.get(), kSfpzLoad, {agent, sdyf, static_cast<std::int64_t>(pzlx)}, reason)) {
            error_->SetError(1000002, DbFailureMessage(kZbxDatabaseFailure, reason));
            SchedLogFailure(kSfpzTag, "LoadCurSFPZInfo", "SQL Error:", reason);
            return -1;
        }
        // No row is a success, not an error, and info is left untouched. A newly made object shows
        // it by its empty SFPZ.
        if (query->Eof()) return 0;
        RowReader row(query.get());
        std::string plain;
        if (!OpenZbxCredential(row.text("SFPZ"), plain)) {
            // Kept under another installation's key: as good as none, a new download replaces it.
            LogError("[" + sfpzTag("LoadCurSFPZInfo") + "]身份凭证无法解密，需重新下载。");
            // A failed decipher may have left part of a text in plain. The other columns are still
            // handed over, with the credential empty.
            plain.clear();
        }
        info->SetKJYWRID(static_cast<std::int32_t>(row.integer("KJYWRID")));
        info->SetSDYF(row.text("SDYF"));
        info->SetSFPZ(plain);
        info->SetPZLX(static_cast<std::int32_t>(row.integer("PZLX")));
        info->SetSFSC(static_cast<std::int32_t>(row.integer("SFSC")));
        info->SetSCSJ(row.text("SCSJ"));
        return 0;
    } catch (const std::exception& e) {
        return caught("LoadCurSFPZInfo", e.what());
    }
}

std::string TQWT_YKYJ_ZBXZDDKManager::BuildSFPZRequest(const std::string& password) {
    // Clears what an earlier call left in error_. DownLoadSFPZInfo relies on this when it tests
    // for an empty message after a failed post.
    error_->Reset();
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("无法取得当前扣缴义务人信息。");
    std::string djxh, code;
    agent->GetDJXH(djxh);
    agent->GetKJYWRBM(code);
    nlohmann::ordered_json body = nlohmann::ordered_json::object();
    body["yblsh"] = Guid::create().toString();
    body["djxh"] = djxh;
    body["nsrsbh"] = code;
    body["rzfs"] = "0001";
    body["sbmm"] = password;
    // The same DJXH once more, in Base64: "123" would travel as "MTIz".
    body["data"] = Base64EncodeStr(djxh);
    // Compact, with the keys in the order set above. The replace handler puts U+FFFD in place of
    // invalid UTF-8, where the default handler would raise and the request would not go out.
    return body.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

std::int32_t TQWT_YKYJ_ZBXZDDKManager::DownLoadSFPZInfo(const std::string& password, std::int32_t pzlx,
                                                        IProgressView* progress) {
    TraceScope trace(sfpzTag("DownLoadSFPZInfo"));
    // View and run are declared outside the try, so they outlive the handler; run is destroyed
    // first, while the view it was given still exists.
    ComPtr<IProgressView> view = downloadView(progress);
    ProgressRun run(view.get());
    try {
        view->Prepare();
        run.start("正在下载身份凭证信息，请稍等", 100, "进度");
        view->SetMax(100);
        ComPtr<INetManager> net = GetGlobalNetManagerCloud();
        if (!net) throw ServiceError("创建网络通信接口失败！");
        ComPtr<INetInfo> request;
        net->NewNetInfo("NO005", request);
        if (!request) throw ServiceError("创建网络请求失败！");
        // A password given by the caller goes out exactly as it came; the configured one is read
        // only for an empty argument.
        request->SetRequestData(BuildSFPZRequest(password.empty() ? configuredPassword() : password));
        const std::int32_t posted = net->HttpPost(request.get());
        std::string answer;
        request->GetResponseData(answer);
        if (posted != 0) {
            ComPtr<IErrorInfo> reason;
            net->GetErrorInfo(reason);
            // The network layer's own reason is preferred. The general text fills in when there is
            // no reason or it carries no message.
            if (reason) error_->Assign(reason.get());
            std::string message;
            error_->GetErrorMsg(message);
            if (message.empty()) error_->SetErrorMsg(kSfpzNoAnswer);
            return -1;
        }
        // Caught ahead of the parser, so that a blank answer is reported as a missing one instead
        // of as malformed JSON.
        if (trim(answer).empty()) {
            error_->SetErrorMsg(kSfpzNoAnswer);
            return -1;
        }
        nlohmann::json parsed = ParseBoundedJson<nlohmann::json>(answer);
        // An answer that is valid JSON but not an object, such as a list, becomes an empty
        // credential and is refused just below.
        const std::string credential = parsed.is_object() ? ZbxRowText(parsed, "data") : std::string();
        // The limit is 64 * 1024 = 65536 bytes of the credential itself: 65536 pass, 65537 are
        // refused.
        if (credential.empty() || credential.size() > kSfpzMaxChars) {
            // Storing nothing usable would only fail the platform's exchange later, less clearly.
            error_->SetError(1, kSfpzBadAnswer);
            LogError("[" + sfpzTag("DownLoadSFPZInfo") + "]" + kSfpzBadAnswer);
            return -1;
        }
        view->SetPosition(80);
        ComPtr<IQWT_YKYJ_ZBXSFPZInfo> info;
        NewSFPZInfo(info);
        // Agent and month come from the same two calls that LoadCurSFPZInfo uses for its key, so a
        // later load with this pzlx finds the row.
        info->SetKJYWRID(RequiredAgentId());
        info->SetSDYF(DeclarationMonth());
        info->SetSFPZ(credential);
        info->SetPZLX(pzlx);
        // The save replaces the whole row, so SFSC and SCSJ kept with an older credential are
        // reset along with it.
        info->SetSFSC(0);
        info->SetSCSJ("");
        const std::int32_t saved = SaveSFPZInfo(info.get());
        // The bar is filled whether or not the save succeeded; the outcome is in the returned
        // value and error_.
        view->SetPosition(100);
        return saved;
    } catch (const std::exception& e) {
        return caught("DownLoadSFPZInfo", e.what());
    }
}

}  // namespace qwt::wagetax

// ---- unit ------------------------------------------------------------------------------------------
// The category manager makes the one credential manager; its class is also registered under the
// GUID text of its interface.

namespace qwt::wagetax {

namespace {

// Registered by address, so it has to live as long as the registration; at namespace scope it
// does.
const ServiceClass ZBXZDDKManagerClass{"TQWT_YKYJ_ZBXZDDKManager", &createInstanceOf<TQWT_YKYJ_ZBXZDDKManager>};

void startZBXZDDK() {
    SetManagerConstructor(YkyjManagerKind::ZBXZDDK, [] {
        auto manager = makeCom<TQWT_YKYJ_ZBXZDDKManager>();
        return ComPtr<IInterface>(static_cast<IQWT_YKYJ_ZBXZDDKManager*>(manager.get()));
    });
    RegisterServiceClass<IQWT_YKYJ_ZBXZDDKManager>(&ZBXZDDKManagerClass);
}

// Undoes startZBXZDDK in reverse order.
void endZBXZDDK() {
    UnregisterServiceClass<IQWT_YKYJ_ZBXZDDKManager>();
    SetManagerConstructor(YkyjManagerKind::ZBXZDDK, nullptr);
}

}  // namespace

// The start and end functions are local to this unit, so this is how the host's list of units gets
// them.
void AddZBXZDDKUnits(AddUnit add) { add(ServiceUnit{&startZBXZDDK, &endZBXZDDK}); }

}  // namespace qwt::wagetax
