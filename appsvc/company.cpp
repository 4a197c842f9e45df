/*
 * Registers, updates, removes and logs in the companies kept in the local database, with
 * registration data and password checks fetched from the tax servers. SystemLogin is the way in:
 * it starts the global services, runs the registration wizard when no valid company exists, and
 * hands over to loginLoop, which repeats the login window until Login succeeds or the user gives
 * up. Server calls go through post, and database steps share the loading, saving and transaction
 * helpers. Failures are mostly thrown inside and turned into a return code plus the shared error
 * object at the public methods. The host has to register its views before SystemLogin.
 */
#include "appsvc/company.h"

#include <algorithm>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "kernel/agent/agentstore.h"
#include "kernel/getters.h"
#include "kernel/db/dbschema.h"
#include "kernel/info/errorinfo.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/identity.h"
#include "kernel/intf/platformmanager.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"

namespace qwt::appsvc {

namespace {

using ojson = nlohmann::ordered_json;

// The database upgrade: the script below the sub-application's folder runs while the version
// recorded for it is lower than this one; ANALYZE runs at most every so many days.
constexpr const char* kUpgradeFile = "DOZAUpgrade.dat";
constexpr int kUpgradeVersion = 31000;  // "V3.1.000"
constexpr int kAnalyzeDays = 30;
// Both names are keys for RecordedSchemaVersion. The first stores a version number, the second the
// day number of the last ANALYZE.
constexpr const char* kUpgradeComponent = "appcore.upgrade";
constexpr const char* kAnalyzeComponent = "appcore.analyze";

// Used for the log line in SetIdentifyMethod; a value outside the enumeration gives a question
// mark.
const char* methodName(TIdentifyMethod m) {
    switch (m) {
        case TIdentifyMethod::imOffline: return "imOffline";
        case TIdentifyMethod::imAccount: return "imAccount";
        case TIdentifyMethod::imQRCode: return "imQRCode";
        case TIdentifyMethod::imDeclare: return "imDeclare";
        case TIdentifyMethod::imCA: return "imCA";
    }
    return "?";
}

// Missing, null and non-object inputs all give an empty text, so callers test for empty alone. A
// string comes back without quotes and other values as their JSON text: the number 12 gives 12,
// true gives true.
std::string memberText(const ojson& obj, const char* name) {
    if (!obj.is_object()) return {};
    auto it = obj.find(name);
    if (it == obj.end() || it->is_null()) return {};
    if (it->is_string()) return it->get<std::string>();
    return it->dump();
}

// Wraps the getters that fill a reference, so they can be used inside expressions; a null record
// gives an empty text.
std::string textOf(IKjywrInfo* info, void (IKjywrInfo::*getter)(std::string&)) {
    std::string s;
    if (info) (info->*getter)(s);
    return s;
}

// Writes a loaded or downloaded value without the change protocol's notices.
template <class F>
void direct(IKjywrInfo* info, F&& write) {
    // The old flag is remembered instead of assumed, so a record that was already temporary is
    // still temporary afterwards.
    const bool temp = info->GetIsTemp();
    info->SetIsTemp(true);
    write();
    info->SetIsTemp(temp);
}

// The global-variables service a step cannot do without.
auto requiredGlobalVars() {
    auto gv = GetGlobalVars();
    if (!gv) throw std::runtime_error("创建全局访问接口失败！");
    return gv;
}

// The database connection a step cannot do without.
ComPtr<IDBMechanism> connected(ComPtr<IDBMechanism> db) {
    // Throwing here lets each caller's catch block report a missing connection in the same way as
    // any other database failure.
    if (!db) throw std::runtime_error("数据库连接不存在！");
    return db;
}

// A view or callback the host registers: kept, and the log says it came in.
template <class Slot, class Value>
void keepRegistered(Slot& slot, Value value, const char* logText) {
    slot = std::move(value);
    LogInfo(logText);
}

ComPtr<IDBCommand> command(IDBMechanism* db) {
    ComPtr<IDBCommand> cmd;
    db->NewCommand(0, cmd);
    if (!cmd) throw std::runtime_error("创建数据库命令失败！");
    return cmd;
}

// Turns a failed statement into an exception, so inside a transaction the steps after it, the
// commit among them, are not reached.
void execBound(IDBMechanism* db, const std::string& sql, const BoundValues& values) {
    std::string err;
    if (!ExecCommand(command(db).get(), sql, values, err)) throw std::runtime_error("执行数据库操作失败：" + err);
}

// An open query over bound parameters; a failed open raises Failure followed by the database's
// error text.
ComPtr<IDBQuery> openQuery(IDBMechanism* db, const std::string& sql, const BoundValues& values, const char* failure) {
    // The caller gets an open query and closes it when done reading.
    ComPtr<IDBQuery> q;
    db->NewQuery(0, q);
    if (!q) throw std::runtime_error("创建数据库查询失败！");
    std::string err;
    if (!OpenQuery(q.get(), sql, values, err)) throw std::runtime_error(failure + err);
    return q;
}

// The database's transaction, with this manager's messages for a failed begin or commit.
void requireOpened(const TransactionGuard& trans) {
    if (!trans.opened()) throw std::runtime_error("开始数据库事务失败！");
}
void requireCommitted(TransactionGuard& trans) {
    if (!trans.commit()) throw std::runtime_error("提交数据库事务失败！");
}

// Statements of an upgrade script: separated by ";" at line ends, "--" comment lines skipped.
std::vector<std::string> scriptStatements(const std::string& script) {
    // A semicolon splits only at the end of a trimmed line. The lines "CREATE TABLE a (", "id
    // INTEGER);" and "DELETE FROM b;" give two statements, while "DELETE FROM a; DELETE FROM b;"
    // on one line stays one. An inner line of a statement must therefore not end with a semicolon.
    std::vector<std::string> out;
    std::string current;
    for (auto& line : split(script, "\n")) {
        std::string t = trim(line);
        // Blank and comment lines are dropped even in the middle of a statement, so they do not
        // end it.
        if (t.empty() || startsText(t, "--")) continue;
        // The untrimmed line is kept with its line break, so text after a trailing "--" remark on
        // one line does not swallow the next line.
        current += line;
        current += '\n';
        if (!t.empty() && t.back() == ';') {
            out.push_back(trim(current));
            current.clear();
        }
    }
    // A last statement without a closing semicolon still counts.
    if (!trim(current).empty()) out.push_back(trim(current));
    return out;
}

// One comprehensive-income return state of a company.
class TCompanySBInfo : public ComObject<ICompanySBInfo> {
public:
    // The values are set once here and have no setters, so an entry is a snapshot of the moment of
    // the query.
    TCompanySBInfo(std::int32_t id, std::int32_t code, std::string text) : id_(id), code_(code), text_(std::move(text)) {}
    std::int32_t GetKJYWRID() override { return id_; }
    std::int32_t GetZTDM() override { return code_; }
    void GetZTMC(std::string& out) override { out = text_; }

private:
    std::int32_t id_;
    // Holds the return's SBFKBZ value, with 0 standing for a null column.
    std::int32_t code_;
    std::string text_;
};

// Filled by GetValidCompanysSBInfos through add, which the interface does not offer to holders of
// the list. Lookups outside the range or for an unknown id give null.
class TCompanySBInfos : public ComObject<ICompanySBInfos> {
public:
    int GetCount() override { return static_cast<int>(items_.size()); }
    void GetItem(int index, ComPtr<ICompanySBInfo>& out) override {
        out = index >= 0 && index < GetCount() ? items_[static_cast<std::size_t>(index)] : nullptr;
    }
    void FindByKJYWRID(std::int32_t id, ComPtr<ICompanySBInfo>& out) override {
        out = nullptr;
        for (auto& i : items_)
            if (i->GetKJYWRID() == id) {
                out = i;
                return;
            }
    }
    void add(ComPtr<ICompanySBInfo> item) { items_.push_back(std::move(item)); }

private:
    std::vector<ComPtr<ICompanySBInfo>> items_;
};

// The status text of a return from its feedback, declaration and payment flags.
std::string statusText(int sbbz, int sbfkbz, int kkfkbz) {
    // The feedback flag sbfkbz decides first; kkfkbz matters only when it is 3, and sbbz only when
    // it is none of 3, 4 and 5. So sbbz 2 with sbfkbz 0 gives 申报待反馈, but sbbz 2 with sbfkbz 3 and
    // kkfkbz 1 gives 申报成功,缴款成功.
    if (sbfkbz == 3) {
        switch (kkfkbz) {
            case 0: return "申报成功,待缴款";
            case 1: return "申报成功,缴款成功";
            case 2: return "申报成功,缴款失败";
            case 3: return "申报成功,无需缴款";
            case 4: return "申报成功,缴款已冻结";
            case 5: return "申报成功,缴款处理中";
            default: return "申报成功,缴款状态不明";
        }
    }
    if (sbfkbz == 4) return "申报失败";
    if (sbfkbz == 5) return "申报处理中";
    if (sbbz == 2) return "申报待反馈";
    return "待申报";
}

}  // namespace

// One error object serves the whole life of the manager. GetErrorInfo hands out this same object,
// so a caller holding it sees the outcome of later calls, not a frozen copy.
TDKDJCompanyManager::TDKDJCompanyManager() : error_(makeCom<TErrorInfo>()) {}

TDKDJCompanyManager::~TDKDJCompanyManager() = default;

// ---- hooks ------------------------------------------------------------------------------------

ComPtr<IDBMechanism> TDKDJCompanyManager::database() {
    // May return null. Steps that need a connection wrap the call in connected, which throws;
    // GetValidCompanysSBInfos and PutRightJKZB treat null as nothing to do.
    ComPtr<IDBMechanism> db;
    if (auto gv = GetGlobalVars()) gv->GetGlobalDBMechanism(db);
    return db;
}

ComPtr<INetManager> TDKDJCompanyManager::netManager() {
    ComPtr<INetManager> m;
    if (auto gv = GetGlobalVars()) gv->GetGlobalNetManagerCloud(m);
    return m;
}

TDateTime TDKDJCompanyManager::now() { return qwt::now(); }

std::string TDKDJCompanyManager::companyFile() {
    // An empty result means there is no place for the file; writeCompanyFile then does nothing and
    // RefreshCustomedFrameInfo reports an error.
    auto pm = GetPlatformManager();
    if (!pm) return {};
    std::string folder;
    pm->GetPortalPath(folder);
    if (folder.empty()) return {};
    // Accepts a folder with or without a closing separator of either kind: D:\App gives
    // D:\App/Common/DUVODCompany.ini.
    if (folder.back() != '/' && folder.back() != '\\') folder += '/';
    return folder + "Common/DUVODCompany.ini";
}

// ---- error information ------------------------------------------------------------------------

void TDKDJCompanyManager::setError(std::int32_t code, const std::string& msg) { error_->SetError(code, msg); }
void TDKDJCompanyManager::clearError() { error_->Reset(); }
void TDKDJCompanyManager::GetErrorInfo(ComPtr<IErrorInfo>& out) { out = error_; }

// ---- login method -----------------------------------------------------------------------------

TIdentifyMethod TDKDJCompanyManager::GetIdentifyMethod() { return method_; }

void TDKDJCompanyManager::SetIdentifyMethod(TIdentifyMethod method) {
    method_ = method;
    LogInfoFmt("TDKDJCompanyManager.SetIdentifyMethod %s", methodName(method));
}

void TDKDJCompanyManager::GetServerTime(std::string& out) {
    // The stored time comes from AuthCheck and takes precedence over the identity manager's.
    out = serverTime_;
    // Without a declaration-password check the account or QR login's answer tells the time.
    if (out.empty() && (method_ == TIdentifyMethod::imAccount || method_ == TIdentifyMethod::imQRCode))
        if (auto id = GetIdentityManager()) id->GetServerTime(out);
}

// Falls back to the local clock when no server time is known, so the result may be either; use
// GetServerTime to tell them apart.
void TDKDJCompanyManager::GetCurDateTime(std::string& out) {
    GetServerTime(out);
    if (out.empty()) out = dateTimeToStr(now());
}

// ---- view registrations -----------------------------------------------------------------------

void TDKDJCompanyManager::SetLoginView(IDKDJLoginView* view) {
    // SystemLogin refuses to start until this view is registered.
    keepRegistered(loginView_, view, "TDKDJCompanyManager.SetLoginView 登录界面已注册。");
}
void TDKDJCompanyManager::SetRegisteView(IDKDJRegisteView* view) {
    // Also required by SystemLogin, even when companies are already registered and the wizard is
    // not shown.
    keepRegistered(registeView_, view, "TDKDJCompanyManager.SetRegisteView 注册向导已注册。");
}
void TDKDJCompanyManager::SetMutilSelector(IDKDJMutilSelector* view) {
    // loginLoop needs this view for offline, account and QR logins and fails without it.
    keepRegistered(mutilSelector_, view, "TDKDJCompanyManager.SetMutilSelector 多企业管理界面已注册。");
}
void TDKDJCompanyManager::SetCompanyPicker(IDKDJCompanyPicker* view) {
    // Needed by RegisteCompany when the servers return more than one entry for a number.
    keepRegistered(companyPicker_, view, "TDKDJCompanyManager.SetCompanyPicker 企业选择界面已注册。");
}
void TDKDJCompanyManager::SetBranchSetter(IDKDJBranchSetter* view) {
    keepRegistered(branchSetter_, view, "TDKDJCompanyManager.SetBranchSetter 分部门设置界面已注册。");
}
void TDKDJCompanyManager::SetBranchSelector(IDKDJBranchSelector* view) {
    keepRegistered(branchSelector_, view, "TDKDJCompanyManager.SetBranchSelector 部门选择界面已注册。");
}
void TDKDJCompanyManager::SetOperatorCollector(IDKDJOperatorCollector* view) {
    keepRegistered(operatorCollector_, view, "TDKDJCompanyManager.SetOperatorCollector 办税人员采集界面已注册。");
}
void TDKDJCompanyManager::SetOnLogined(TOnLoginedEvent handler) {
    // Login calls this handler with 0 as its last step after a successful login.
    keepRegistered(onLogined_, handler, "TDKDJCompanyManager.SetOnLogined 登录回调已注册。");
}
void TDKDJCompanyManager::SetWelcomeView(IDKDJWelcomeView* view) {
    // Optional: loginLoop shows it after a successful login when it is set.
    keepRegistered(welcomeView_, view, "TDKDJCompanyManager.SetWelcomeView 欢迎界面已注册。");
}

// ---- records ----------------------------------------------------------------------------------

ComPtr<IKjywrInfo> TDKDJCompanyManager::newRecord() {
    // The result is not null; a failed creation throws, so callers use the record without a check.
    auto gv = requiredGlobalVars();
    ComPtr<IKjywrInfo> info;
    gv->NewKjywrInfo(info);
    if (!info) throw std::runtime_error("创建扣缴义务人信息失败！");
    return info;
}

ComPtr<IKjywrInfos> TDKDJCompanyManager::newList() {
    auto gv = requiredGlobalVars();
    ComPtr<IKjywrInfos> list;
    gv->NewKjywrInfos(list);
    if (!list) throw std::runtime_error("创建扣缴义务人列表失败！");
    return list;
}

// The agent tables, made by the agent store when missing (normally the global-variables service
// has had them made already).
void TDKDJCompanyManager::ensureTables(IDBMechanism* db) {
    // The flag is set after the call, so if creating the tables throws, the next database step
    // tries again.
    if (tablesChecked_) return;
    EnsureAgentTables(db);
    tablesChecked_ = true;
}

// Loads the records marked invalid as well. GetValidCompanies, Login and writeCompanyFile filter
// on GetYXBZ, while RegisteCompany relies on finding the invalid ones. Failures throw; the result
// is true otherwise.
bool TDKDJCompanyManager::loadAll(ComPtr<IKjywrInfos>& out) {
    auto db = connected(database());
    ensureTables(db.get());
    out = newList();
    std::string err;
    // The store makes its records through this callback, so they come from the same factory as
    // those created here.
    if (!LoadKjywrInfos(db.get(), [this] { return newRecord(); }, out.get(), err)) throw std::runtime_error(err);
    return true;
}

// Throws on failure like loadAll, so code after a call to it runs only when the record was stored.
bool TDKDJCompanyManager::save(IKjywrInfo* company) {
    auto db = connected(database());
    ensureTables(db.get());
    std::string err;
    if (!SaveKjywrInfo(db.get(), company, err)) throw std::runtime_error(err);
    return true;
}

void TDKDJCompanyManager::GetValidCompanies(ComPtr<IKjywrInfos>& out) {
    // Null means the load failed and an empty list means that no valid company is registered.
    // SystemLogin depends on the difference: it stops on the first and opens the wizard on the
    // second.
    out = nullptr;
    try {
        ComPtr<IKjywrInfos> all;
        loadAll(all);
        out = newList();
        for (int i = 0; i < all->GetCount(); ++i) {
            ComPtr<IKjywrInfo> info;
            all->GetItem(i, info);
            if (info && info->GetYXBZ()) out->Add(info.get());
        }
    } catch (const std::exception& e) {
        LogError(std::string("[TDKDJCompanyManager.GetValidCompanies]") + e.what());
        setError(kErrException, e.what());
        out = nullptr;
    }
}

void TDKDJCompanyManager::GetValidCompanysSBInfos(ComPtr<ICompanySBInfos>& out) {
    auto list = makeCom<TCompanySBInfos>();
    // The list is handed out before it is filled, so a failure leaves the caller with the entries
    // read so far and not with null.
    out = list;
    try {
        auto db = database();
        // A database without the return table is no error; the list just stays empty.
        if (!db || !db->TableExists("QWT_YKYJ_SBZB")) return;
        std::string sdyf;
        if (auto gv = GetGlobalVars()) {
            ComPtr<ISystemBusinessInfo> periods;
            gv->GetGlobalSystemBusinessInfo(periods);
            if (periods) periods->GetSDYF(sdyf);
        }
        // The latest return of the month per company.
        auto q = openQuery(db.get(),
                           "SELECT A.KJYWRID, A.SBBZ, A.SBFKBZ, A.KKFKBZ FROM QWT_YKYJ_SBZB A WHERE A.SDYF = ? AND "
                           "A.SBCS = (SELECT MAX(B.SBCS) FROM QWT_YKYJ_SBZB B WHERE B.KJYWRID = A.KJYWRID AND "
                           "B.SDYF = A.SDYF)",
                           {sdyf}, "查询申报情况失败：");
        while (!q->Eof()) {
            ComPtr<IDBRecord> rec;
            q->GetRecord(rec);
            // Reads a column by its position in the SELECT: 0 KJYWRID, 1 SBBZ, 2 SBFKBZ, 3 KKFKBZ.
            // Null or unreadable values count as 0, and with all three flags at 0 the status is
            // 待申报. Changing the SELECT's order means changing these indexes.
            auto intAt = [&](int i) {
                ComPtr<IDBValue> v;
                return rec && rec->GetValueByIndex(i, v) && v && !v->IsNull() ? v->AsInteger() : 0;
            };
            const int sbfkbz = intAt(2);
            list->add(makeCom<TCompanySBInfo>(intAt(0), sbfkbz, statusText(intAt(1), sbfkbz, intAt(3))));
            if (!q->Next()) break;
        }
        q->Close();
    } catch (const std::exception& e) {
        LogError(std::string("[TDKDJCompanyManager.GetValidCompanysSBInfos]") + e.what());
        setError(kErrException, e.what());
    }
}

// Changes just the fields whose keys occur in params and leaves the others as they are; a key with
// an empty value counts as present and clears a text field.
std::int32_t TDKDJCompanyManager::SaveCompany(IKjywrInfo* company, const std::string& params) {
    TraceScope trace("TDKDJCompanyManager.SaveCompany");
    try {
        if (!company) {
            setError(1, kNoCompany);
            return -1;
        }
        auto bf = GetGlobalBaseFuncs();
        if (!bf) throw std::runtime_error("创建公共函数集组件接口失败！");
        // A copy takes the new values, so a failed save leaves the caller's record as it was.
        auto copy = newRecord();
        // The flag is on while CopyFrom writes, which keeps that copy free of change notices;
        // afterwards the copy gets the caller's own flag.
        copy->SetIsTemp(true);
        copy->CopyFrom(company);
        copy->SetIsTemp(company->GetIsTemp());
        direct(copy.get(), [&] {
            std::string v;
            if (bf->HasParamKey(params, "BMBH")) {
                bf->GetParamByKey(params, "BMBH", v);
                copy->SetBMBH(trim(v));
            }
            if (bf->HasParamKey(params, "BMMC")) {
                bf->GetParamByKey(params, "BMMC", v);
                copy->SetBMMC(trim(v));
            }
            if (bf->HasParamKey(params, "FBMSBSFQY")) {
                bf->GetParamByKey(params, "FBMSBSFQY", v);
                // One encoding for the flag: "1"/"True" on, anything else off.
                copy->SetFBMSBSFQY(trim(v) == "1" || sameText(trim(v), "true"));
            }
            if (bf->HasParamKey(params, "CINDEX")) {
                bf->GetParamByKey(params, "CINDEX", v);
                long long n = 0;
                // A sort number such as "abc" throws before anything is stored, so neither the
                // database nor the caller's record changes.
                if (!tryParseInt(trim(v), n)) throw std::runtime_error("排序号不是整数：" + v);
                copy->SetCINDEX(static_cast<std::int32_t>(n));
            }
            if (bf->HasParamKey(params, "BZ")) {
                bf->GetParamByKey(params, "BZ", v);
                // Unlike the other texts this one is kept with its surrounding blanks.
                copy->SetBZ(v);
            }
        });
        save(copy.get());
        // Runs after the save, so the caller's record takes the new values once they are stored.
        direct(company, [&] { company->CopyFrom(copy.get()); });
        clearError();
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TDKDJCompanyManager.SaveCompany]") + e.what());
        setError(1, std::string("保存单位信息失败：") + e.what());
        return -1;
    }
}

// Removes a company or marks it invalid, depending on deleteData, inside one transaction. The
// progress view is not used.
std::int32_t TDKDJCompanyManager::UnRegisteCompany(IKjywrInfo* company, bool deleteData, IProgressView*) {
    TraceScope trace("TDKDJCompanyManager.UnRegisteCompany");
    try {
        if (!company) {
            setError(1, kNoCompany);
            return -1;
        }
        ComPtr<IKjywrInfo> current;
        if (auto gv = GetGlobalVars()) gv->GetGlobalKjywrInfo(current);
        const std::int32_t id = company->GetKJYWRID();
        // The company in use cannot be removed. A current record whose BZ is UnLocalInit does not
        // count as logged in, a mark Login also looks at, and neither does one whose id is not
        // positive.
        if (current && current->GetKJYWRID() == id && id > 0 && !sameText(textOf(current.get(), &IKjywrInfo::GetBZ), "UnLocalInit")) {
            setError(1, "不能删除当前登录的企业。");
            return -1;
        }
        auto db = connected(database());
        ensureTables(db.get());
        const std::string bm = textOf(company, &IKjywrInfo::GetKJYWRBM);
        TransactionGuard trans(db.get(), false);
        requireOpened(trans);
        // When its data stay, the company's rows stay too, marked invalid: its id is then never
        // handed to another company (ids count up from the highest stored), and registering the
        // same number again brings the company back with its data.
        RemoveKjywrInfo(db.get(), id, bm, !deleteData);
        // Table names cannot be bound as parameters, so each one is put in quotes with inner
        // quotes doubled, turning a"b into "a""b"; the id is bound. Registered tables that do not
        // exist are skipped, since deleting from them would fail the whole transaction.
        if (deleteData && id > 0) {
            // Every table its owner registered as keyed by the company loses the company's rows.
            for (const auto& t : CompanyTables(db.get()))
                if (db->TableExists(t))
                    execBound(db.get(), "DELETE FROM \"" + replaceAll(t, "\"", "\"\"") + "\" WHERE KJYWRID = ?",
                              {std::int64_t{id}});
        }
        requireCommitted(trans);
        LogInfoFmt("TDKDJCompanyManager.UnRegisteCompany 单位【%s】已注销。", bm);
        clearError();
        // Comes after the commit because it reloads the companies from the database. Its own
        // failures are only logged, so they do not turn a finished removal into an error.
        writeCompanyFile(current.get());
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TDKDJCompanyManager.UnRegisteCompany]") + e.what());
        setError(1, std::string("删除单位失败：") + e.what());
        return -1;
    }
}

// ---- network ----------------------------------------------------------------------------------

std::int32_t TDKDJCompanyManager::post(const char* code, const ojson& body, ojson& data) {
    // Sends one request and unpacks the reply. On 0, data holds the reply's "data" member, or null
    // when there is none, so callers still check its shape. On -1 the error is already set and
    // callers just return.
    data = nullptr;
    auto mgr = netManager();
    if (!mgr) {
        setError(1, "创建网络通信接口失败！");
        return -1;
    }
    ComPtr<INetInfo> info;
    mgr->NewNetInfo(code, info);
    if (!info) {
        setError(1, "创建网络请求失败！");
        return -1;
    }
    // Invalid UTF-8 in a field is replaced by the substitute character; the default handler would
    // throw out of this method.
    info->SetRequestData(body.dump(-1, ' ', false, ojson::error_handler_t::replace));
    if (mgr->HttpPost(info.get()) != 0) {
        // Looks for the most specific message first: the network manager's, then the request's
        // own, then a general text.
        ComPtr<IErrorInfo> e;
        mgr->GetErrorInfo(e);
        std::string msg;
        if (e) e->GetErrorMsg(msg);
        if (msg.empty()) info->GetErrorMessage(msg);
        if (msg.empty()) msg = "网络请求失败，请稍后再试！";
        // Refusals (an offline login among them) end here before the caller shows them.
        LogInfoFmt("TDKDJCompanyManager %s 未成功：%s", code, msg);
        setError(1, msg);
        return -1;
    }
    std::string response;
    info->GetResponseData(response);
    // The answer's data is copied below: a text nested past the bound is refused before that.
    bool tooDeep = false;
    // The parser reports excessive nesting through tooDeep, which lets the message tell that case
    // from ordinary malformed text.
    auto answer = ParseBoundedJson<ojson>(response, &tooDeep);
    if (answer.is_discarded() || !answer.is_object()) {
        setError(1, JsonRefusedText("局端返回信息有误。", tooDeep));
        return -1;
    }
    // A delivered answer can still be a refusal: anything but SUCCESS in type, a missing one
    // included, ends here with the server's message.
    if (!sameText(memberText(answer, "type"), "SUCCESS")) {
        std::string msg = memberText(answer, "errorMessage");
        if (msg.empty()) msg = "局端返回信息有误。";
        LogInfoFmt("TDKDJCompanyManager %s 局端拒绝：%s", code, msg);
        setError(1, msg);
        return -1;
    }
    auto it = answer.find("data");
    if (it != answer.end()) data = *it;
    return 0;
}

// Overwrites the record with one server entry. A member the server leaves out arrives as empty
// text and clears the field, except the registration date, which is kept.
void TDKDJCompanyManager::fillFromServer(IKjywrInfo* info, const ojson& e) {
    const std::string nsrsbh = memberText(e, "nsrsbh");
    direct(info, [&] {
        // The taxpayer number goes into both the local key and the tax number. UpdateCompanyInfo
        // therefore has to put the local key back afterwards.
        info->SetKJYWRBM(nsrsbh);
        info->SetSWDJZH(nsrsbh);
        info->SetDJXH(memberText(e, "djxh"));
        info->SetKJYWRMC(memberText(e, "nsrmc"));
        info->SetZGSWJG(memberText(e, "zgswjgDm"));
        info->SetZGSWJGMC(memberText(e, "zgswjgMc"));
        info->SetZGSWSKFJ_DM(memberText(e, "zgswskfjDm"));
        info->SetZGSWSKFJ_MC(memberText(e, "zgswskfjMc"));
        info->SetFRDB(memberText(e, "fddbrxm"));
        info->SetLXDZ(memberText(e, "scjydz"));
        info->SetLXDH(memberText(e, "lxdh"));
        info->SetJJLX(memberText(e, "djzclxDm"));
        info->SetHYDM(memberText(e, "hyDm"));
        info->SetHYMC(memberText(e, "hyMc"));
        info->SetNSRZTMC(memberText(e, "nsrztMc"));
        info->SetJDXZDM(memberText(e, "jdxzDm"));
        const std::string djrq = memberText(e, "djrq");
        DateParts p;
        // Reads the first three numbers and ignores what follows, so "2020-03-15 00:00:00" gives
        // 15 March 2020. A short, malformed or impossible date leaves DJRQ unchanged.
        if (djrq.size() >= 10 && std::sscanf(djrq.c_str(), "%d-%d-%d", &p.year, &p.month, &p.day) == 3) {
            TDateTime d;
            if (tryEncodeDate(p.year, p.month, p.day, d)) info->SetDJRQ(d);
        }
        info->SetGXSJ(now());
    });
}

void TDKDJCompanyManager::NewRegisteInfo(ComPtr<IRegisteInfo>& out) { out = makeCom<TRegisteInfo>(); }

// Looks the number up on the servers, lets the user choose when several entries come back, and
// stores the result as a new or revived local company. A null out means failure or cancellation,
// with the reason in the error object.
void TDKDJCompanyManager::RegisteCompany(IRegisteInfo* reg, IProgressView* progress, ComPtr<IKjywrInfo>& out) {
    TraceScope trace("TDKDJCompanyManager.RegisteCompany");
    out = nullptr;
    try {
        if (!reg) {
            setError(1, "参数异常，注册信息未指定。");
            return;
        }
        std::string nsrsbh, nsrmc;
        reg->GetNSRSBH(nsrsbh);
        reg->GetNSRMC(nsrmc);
        // Blanks and case are evened out before the empty check and the request, so " 91ab " is
        // sent as 91AB.
        nsrsbh = upperCase(trim(nsrsbh));
        if (nsrsbh.empty()) {
            setError(1, "请输入纳税人识别号。");
            return;
        }
        if (progress) progress->SetText("正在下载单位登记信息，请稍候……");
        ojson data;
        if (post(kCodeRegiste, ojson{{"nsrsbh", nsrsbh}, {"nsrmc", trim(nsrmc)}}, data) != 0) return;
        if (!data.is_array() || data.empty()) {
            setError(1, "未查询到纳税人识别号【" + nsrsbh + "】的登记信息，请确认后重新输入。");
            return;
        }
        auto candidates = newList();
        for (const auto& e : data) {
            auto c = newRecord();
            // The candidates live just for the choice; being temporary, they cause no change
            // notices when touched later.
            c->SetIsTemp(true);
            fillFromServer(c.get(), e);
            candidates->Add(c.get());
        }
        ComPtr<IKjywrInfo> chosen;
        // A single entry needs no choice, so registration works without a picker in that case.
        if (candidates->GetCount() == 1) {
            candidates->GetItem(0, chosen);
        } else {
            if (!companyPicker_) {
                setError(1, kNoPicker);
                return;
            }
            // The progress window is hidden while the picker is open and shown again even when the
            // user cancels.
            if (progress) progress->Hide();
            companyPicker_->Pick(candidates.get(), chosen);
            if (progress) progress->Show();
            if (!chosen) {
                setError(1, kUserCancelled);
                return;
            }
        }
        // A company registered before keeps its id and its local settings.
        ComPtr<IKjywrInfos> all;
        // The list has to include companies marked invalid, so that registering one again finds
        // its old id.
        loadAll(all);
        ComPtr<IKjywrInfo> existing;
        all->FindByBM(textOf(chosen.get(), &IKjywrInfo::GetKJYWRBM), existing);
        // An existing record comes from the list loaded just above, so altering it before the save
        // does not touch a record the caller holds.
        ComPtr<IKjywrInfo> record = existing ? existing : newRecord();
        direct(record.get(), [&] {
            // CopyFrom overwrites the whole record with server data, so the id and the local
            // settings are set aside first and put back after it.
            const std::int32_t id = record->GetKJYWRID();
            const std::string bmbh = textOf(record.get(), &IKjywrInfo::GetBMBH);
            const std::string bmmc = textOf(record.get(), &IKjywrInfo::GetBMMC);
            const std::string bz = textOf(record.get(), &IKjywrInfo::GetBZ);
            const bool fbm = record->GetFBMSBSFQY();
            const std::int32_t cindex = record->GetCINDEX();
            record->CopyFrom(chosen.get());
            record->SetKJYWRID(id);
            if (existing) {
                record->SetBMBH(bmbh);
                record->SetBMMC(bmmc);
                record->SetBZ(bz);
                record->SetFBMSBSFQY(fbm);
                record->SetCINDEX(cindex);
            } else {
                // Written for a new company only; registering again keeps the first registration
                // time out of this step.
                record->SetPropValueByName("RegisteTime", dateTimeToStr(now()));
            }
            // Any non-zero value counts as 1, so 2 is stored as 1.
            record->SetSBMS(reg->GetSBMS() == 0 ? 0 : 1);
            // This is what makes a company that was unregistered with its data kept valid again.
            record->SetYXBZ(true);
        });
        save(record.get());
        LogInfoFmt("TDKDJCompanyManager.RegisteCompany 单位【%s】注册成功。", textOf(record.get(), &IKjywrInfo::GetKJYWRBM));
        clearError();
        out = record;
    } catch (const std::exception& e) {
        LogError(std::string("[TDKDJCompanyManager.RegisteCompany]") + e.what());
        setError(kErrException, e.what());
        out = nullptr;
    }
}

// Downloads the registration data again for a company already registered. The work is done on a
// copy, and the caller's record follows once the save has succeeded.
std::int32_t TDKDJCompanyManager::UpdateCompanyInfo(IKjywrInfo* company, const std::string& params,
                                                    IProgressView* progress) {
    TraceScope trace("TDKDJCompanyManager.UpdateCompanyInfo");
    try {
        if (!company) {
            setError(1, kNoCompany);
            return -1;
        }
        auto bf = GetGlobalBaseFuncs();
        // Updating from a file is refused before any network request. Without the base functions
        // the parameter cannot be looked up and the download goes ahead.
        if (bf && bf->HasParamKey(params, "MediaFile")) {
            setError(1, "暂不支持通过介质更新办税信息，请使用网络下载。");
            return -1;
        }
        // The tax number is preferred for the query, with the local key standing in when it is
        // blank.
        std::string nsrsbh = textOf(company, &IKjywrInfo::GetSWDJZH);
        if (trim(nsrsbh).empty()) nsrsbh = textOf(company, &IKjywrInfo::GetKJYWRBM);
        if (progress) progress->SetText("正在下载办税信息，请稍候……");
        ojson data;
        if (post(kCodeRegiste, ojson{{"nsrsbh", trim(nsrsbh)}, {"nsrmc", ""}}, data) != 0) return -1;
        const std::string djxh = textOf(company, &IKjywrInfo::GetDJXH);
        // Points into data, so data must stay unchanged until fillFromServer has read the entry.
        // One number may bring several registrations; the one with the same djxh is taken, or the
        // first when the company has no djxh yet.
        const ojson* entry = nullptr;
        if (data.is_array())
            for (const auto& e : data)
                if (djxh.empty() || memberText(e, "djxh") == djxh) {
                    entry = &e;
                    break;
                }
        if (!entry) {
            setError(1, "未查询到该单位的登记信息。");
            return -1;
        }
        auto copy = newRecord();
        direct(copy.get(), [&] { copy->CopyFrom(company); });
        const std::string bm = textOf(company, &IKjywrInfo::GetKJYWRBM);
        fillFromServer(copy.get(), *entry);
        // The local key stays: departments and settings hang on it.
        direct(copy.get(), [&] { copy->SetKJYWRBM(bm); });
        save(copy.get());
        direct(company, [&] { company->CopyFrom(copy.get()); });
        clearError();
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TDKDJCompanyManager.UpdateCompanyInfo]") + e.what());
        setError(kErrException, e.what());
        return -1;
    }
}

// Rewrites the company file with the given company as the current one; the second parameter is not
// used.
std::int32_t TDKDJCompanyManager::RefreshCustomedFrameInfo(IKjywrInfo* company, const std::string&) {
    TraceScope trace("TDKDJCompanyManager.RefreshCustomedFrameInfo");
    try {
        if (!company) {
            setError(1, kNoCompany);
            return -1;
        }
        // The host frame reads the current company from the company file of the program folder.
        if (companyFile().empty()) {
            LogError("[TDKDJCompanyManager.RefreshCustomedFrameInfo]刷新单位信息失败。");
            setError(1, "刷新单位信息失败。");
            if (auto ui = GetUIService()) ui->ShowInfo("刷新单位信息失败。", 0);
            return -1;
        }
        writeCompanyFile(company);
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TDKDJCompanyManager.RefreshCustomedFrameInfo]") + e.what());
        setError(kErrException, e.what());
        return -1;
    }
}

std::int32_t TDKDJCompanyManager::DownLoadXzqhGz(IProgressView*) {
    // No administrative-division rule file is published for this client: nothing to fetch.
    LogInfo("TDKDJCompanyManager.DownLoadXzqhGz 无需下载行政区划规则。");
    return 0;
}

// Throws when the password manager is missing, which makes AuthCheck fail before the login method
// is set.
void TDKDJCompanyManager::setSBMMToken(const std::string& token) {
    auto sbmm = GetSBMMManager();
    if (!sbmm) throw std::runtime_error("创建申报密码管理接口失败！");
    sbmm->SetSBMMToken(token);
}

// Checks the declaration password with the servers. Returns 0 when it passes, 3 when it passes but
// is a temporary password that must be changed, and -1 on failure. With 3 the token and the login
// method are already in place.
std::int32_t TDKDJCompanyManager::AuthCheck(IKjywrInfo* company, TIdentifyMethod& method, const std::string& paramJson,
                                            IProgressView* progress) {
    TraceScope trace("TDKDJCompanyManager.AuthCheck");
    try {
        if (!company) {
            setError(1, kNoCompany);
            return -1;
        }
        auto params = ParseBoundedJson<ojson>(paramJson);
        if (params.is_discarded() || !params.is_object()) {
            setError(1, "参数异常，校验参数格式错误。");
            return -1;
        }
        // Members may be missing: an empty password is refused here, while empty captcha texts are
        // sent on for the servers to judge.
        const std::string sbmm = trim(memberText(params, "sbmm"));
        if (sbmm.empty()) {
            setError(1, "请输入申报密码。");
            return -1;
        }
        std::string nsrsbh = textOf(company, &IKjywrInfo::GetSWDJZH);
        if (trim(nsrsbh).empty()) nsrsbh = textOf(company, &IKjywrInfo::GetKJYWRBM);
        ojson body;
        body["djxh"] = textOf(company, &IKjywrInfo::GetDJXH);
        body["nsrsbh"] = nsrsbh;
        body["sbmm"] = sbmm;
        body["capText"] = trim(memberText(params, "capText"));
        body["captchaId"] = trim(memberText(params, "captchaId"));
        if (progress) progress->SetText("正在校验申报密码，请稍候……");
        ojson data;
        // Only the servers' own yes counts: no setting turns a refused or unreadable answer into a pass.
        if (post(kCodeAuthCheck, body, data) != 0) return -1;
        // An answer without a token counts as a failure even if its type was SUCCESS; data may be
        // null here and memberText then gives an empty text.
        const std::string token = memberText(data, "token");
        if (token.empty()) {
            setError(1, "局端返回信息有误。");
            return -1;
        }
        setSBMMToken(token);
        const std::string xtsj = memberText(data, "xtsj");
        // The server's time is kept only when its first ten characters equal today's local date.
        // "2024-05-06 08:30:00" is taken on 2024-05-06, and on another day serverTime_ stays as it
        // was.
        if (xtsj.size() >= 10 && xtsj.substr(0, 10) == dateToStr(now())) serverTime_ = xtsj;
        // An account or QR login keeps its method when the password is checked on top of it; any
        // other method becomes imDeclare. The caller sees the change through the reference.
        if (method != TIdentifyMethod::imAccount && method != TIdentifyMethod::imQRCode) method = TIdentifyMethod::imDeclare;
        SetIdentifyMethod(method);
        LogInfoFmt("TDKDJCompanyManager.AuthCheck 单位【%s】申报密码校验通过。", textOf(company, &IKjywrInfo::GetKJYWRBM));
        if (sameText(memberText(data, "sfls"), "Y")) {
            setError(3, "您的申报密码为临时密码，为保障账户安全，请先修改申报密码。");
            return 3;
        }
        clearError();
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TDKDJCompanyManager.AuthCheck]") + e.what());
        setError(kErrException, e.what());
        return -1;
    }
}

// Passes the caller's JSON object on as the request body and returns the reply's list inside an
// object. The response text stays empty on failure.
std::int32_t TDKDJCompanyManager::DownLoadBYHDJXX(const std::string& requestJson, std::string& responseJson,
                                                  IProgressView* progress) {
    TraceScope trace("TDKDJCompanyManager.DownLoadBYHDJXX");
    responseJson.clear();
    try {
        auto request = ParseBoundedJson<ojson>(requestJson);
        if (request.is_discarded() || !request.is_object()) {
            setError(1, "参数异常，查询参数格式错误。");
            return -1;
        }
        if (progress) progress->SetText("正在查询外出经营活动税收管理信息，请稍候……");
        ojson data;
        if (post(kCodeOutbound, request, data) != 0) return -1;
        ojson answer = ojson::object();
        // The caller can rely on an array: a missing or differently shaped answer becomes
        // {"data":[]}.
        answer["data"] = data.is_array() ? data : ojson::array();
        responseJson = answer.dump(-1, ' ', false, ojson::error_handler_t::replace);
        clearError();
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TDKDJCompanyManager.DownLoadBYHDJXX]") + e.what());
        setError(kErrException, e.what());
        return -1;
    }
}

// Asks about the company currently logged in, not about one the caller names. The state is empty
// whenever the result is -1.
std::int32_t TDKDJCompanyManager::CheckDataDownloadRecord(std::string& state, IProgressView* progress) {
    TraceScope trace("TDKDJCompanyManager.CheckDataDownloadRecord");
    state.clear();
    try {
        ComPtr<IKjywrInfo> agent;
        if (auto gv = GetGlobalVars()) gv->GetGlobalKjywrInfo(agent);
        if (!agent) {
            setError(1, kNoCompany);
            return -1;
        }
        if (progress) progress->SetText("正在查询数据下载备案信息，请稍候……");
        ojson data;
        if (post(kCodeDownloadRecord, ojson{{"djxh", textOf(agent.get(), &IKjywrInfo::GetDJXH)}}, data) != 0)
            return -1;
        state = memberText(data, "zt");
        // An answer without a state is treated as an error, so a caller that gets 0 has a text to
        // work with.
        if (state.empty()) {
            setError(1, "局端返回信息有误。");
            return -1;
        }
        clearError();
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TDKDJCompanyManager.CheckDataDownloadRecord]") + e.what());
        setError(kErrException, e.what());
        return -1;
    }
}

// Runs its check once per user configuration. The early returns for a missing service or
// connection leave the flag unset, so a later call tries again.
void TDKDJCompanyManager::PutRightJKZB() {
    TraceScope trace("TDKDJCompanyManager.PutRightJKZB");
    try {
        auto gv = GetGlobalVars();
        if (!gv) return;
        ComPtr<IUserConfig> uc;
        gv->GetGlobalUserConfig(uc);
        if (!uc) return;
        std::string done;
        uc->ReadString("JKZB", "PutRight", "", done);
        if (done == "1") return;
        auto db = database();
        if (!db) return;
        // Without a payment table there is nothing to put right; with one, the repair belongs to
        // the payment library and the flag stays open for it.
        if (db->TableExists("JKZB")) {
            LogInfo("TDKDJCompanyManager.PutRightJKZB 缴款表由缴款模块整理。");
            return;
        }
        uc->WriteString("JKZB", "PutRight", "1");
    } catch (const std::exception& e) {
        LogError(std::string("[TDKDJCompanyManager.PutRightJKZB]") + e.what());
        setError(kErrException, e.what());
    }
}

// Runs the upgrade script when the recorded version is behind and refreshes the database
// statistics now and then. Both parts keep their state in the same version table, under different
// component names.
bool TDKDJCompanyManager::ExecuteDBUpgrade() {
    TraceScope trace("TDKDJCompanyManager.ExecuteDBUpgrade");
    try {
        auto db = connected(database());
        ensureTables(db.get());
        // A recorded 30900 runs the script and a recorded 31000 skips it. New statements in the
        // script therefore need a higher kUpgradeVersion to reach databases that are already at
        // the present one.
        if (RecordedSchemaVersion(db.get(), kUpgradeComponent) < kUpgradeVersion) {
            std::string folder;
            if (auto gv = GetGlobalVars()) {
                ComPtr<ISubAppInfo> app;
                gv->GetGlobalSubAppInfo(app);
                if (app) app->GetPath(folder);
            }
            if (!folder.empty() && folder.back() != '/' && folder.back() != '\\') folder += '/';
            const std::string file = folder + kUpgradeFile;
            // The statements and the version record share one transaction, so the version is not
            // committed when a statement fails and the script runs again next time.
            TransactionGuard trans(db.get(), false);
            requireOpened(trans);
            if (!folder.empty() && std::filesystem::exists(file)) {
                auto cmd = command(db.get());
                for (const auto& sql : scriptStatements(LoadFileToString(file))) {
                    if (!cmd->ExecSQL(sql)) {
                        std::string err;
                        cmd->GetLastError(err);
                        throw std::runtime_error("数据库升级失败：" + err);
                    }
                }
                LogInfo("TDKDJCompanyManager.ExecuteDBUpgrade 数据库升级完成。");
            }
            RecordSchemaVersion(db.get(), kUpgradeComponent, kUpgradeVersion);
            requireCommitted(trans);
        }
        // The cast drops the time of day, leaving a whole day number. With 45000 recorded, day
        // 45029 gives 29 and skips ANALYZE, and day 45030 gives 30 and runs it.
        const long long day = static_cast<long long>(today().value);
        if (day - RecordedSchemaVersion(db.get(), kAnalyzeComponent) >= kAnalyzeDays) {
            auto cmd = command(db.get());
            if (!cmd->ExecSQL("ANALYZE")) LogError("[TDKDJCompanyManager.ExecuteDBUpgrade]ANALYZE执行失败。");
            // The day is recorded even when ANALYZE failed, so the next attempt comes after the
            // usual interval. The failure does not make the method return false.
            RecordSchemaVersion(db.get(), kAnalyzeComponent, day);
        }
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[TDKDJCompanyManager.ExecuteDBUpgrade]") + e.what());
        setError(kErrException, e.what());
        return false;
    }
}

// ---- login ------------------------------------------------------------------------------------

void TDKDJCompanyManager::resetCategoryManagers(bool& ok) {
    // A manager that is absent is skipped. Failures of the first two are logged and the login goes
    // on; a failure of the third clears ok, which makes Login go back to the previous company.
    ok = true;
    if (auto m = GetYKYJCategoryManager(); m && m->ReSet() != 0) LogError("[TDKDJCompanyManager.Login]初始化综合所得预扣预缴失败。");
    if (auto m = GetFLSDCategoryManager(); m && m->ReSet() != 0) LogError("[TDKDJCompanyManager.Login]初始化分类所得代扣代缴失败。");
    if (auto m = GetFJMCategoryManager(); m && m->ReSet() != 0) {
        setError(1, "初始化非居民代扣代缴失败。");
        ok = false;
    }
}

// Copies the user's payment setting into the system configuration. A failure here is logged and
// does not stop the login.
void TDKDJCompanyManager::applyPayType() {
    try {
        auto gv = GetGlobalVars();
        if (!gv) return;
        ComPtr<IUserConfig> uc;
        gv->GetGlobalUserConfig(uc);
        ComPtr<ISysConfig> sc;
        gv->GetGlobalSysConfig(sc);
        if (!uc || !sc) return;
        std::string text;
        uc->ReadString("SysConfig", "payTax", "", text);
        long long value = 0;
        // "0" is the agreement payment the user switched back to and must stay; only an
        // undecided (empty or unreadable) setting takes the default mode.
        if (!tryParseInt(trim(text), value) || value < 0 || value > INT32_MAX) value = 1;
        sc->SetPayType(static_cast<std::int32_t>(value));
    } catch (const std::exception& e) {
        LogError(std::string("[TDKDJCompanyManager.Login]") + e.what());
    }
}

// Rewrites the company file from the database, with current marked as the company in use.
// SystemLogin reads that mark to preselect a company at the next start. Errors are logged and not
// passed on, because the callers' own work is already done.
void TDKDJCompanyManager::writeCompanyFile(IKjywrInfo* current) {
    try {
        const std::string file = companyFile();
        if (file.empty()) return;
        auto bf = GetGlobalBaseFuncs();
        if (!bf) return;
        ComPtr<IKjywrInfos> all;
        // Loaded before the old file is removed, so a database failure leaves the previous file in
        // place.
        loadAll(all);
        std::error_code ec;
        MakePrivateFolder(std::filesystem::path(file).parent_path().string());
        // Starting from an empty file drops the sections of companies that are gone. The error
        // code form does not throw when there is no file yet.
        std::filesystem::remove(file, ec);
        int n = 0;
        for (int i = 0; i < all->GetCount(); ++i) {
            ComPtr<IKjywrInfo> c;
            all->GetItem(i, c);
            if (!c || !c->GetYXBZ()) continue;
            // Numbers run without gaps over the valid companies: of three records with the second
            // invalid, the sections are Company1 and Company2, and Count is 2.
            const std::string section = "Company" + std::to_string(++n);
            bf->WriteIniString(file, section, "KJYWRID", std::to_string(c->GetKJYWRID()));
            bf->WriteIniString(file, section, "KJYWRBM", textOf(c.get(), &IKjywrInfo::GetKJYWRBM));
            bf->WriteIniString(file, section, "KJYWRMC", textOf(c.get(), &IKjywrInfo::GetKJYWRMC));
            bf->WriteIniString(file, section, "DJXH", textOf(c.get(), &IKjywrInfo::GetDJXH));
        }
        bf->WriteIniString(file, "Companies", "Count", std::to_string(n));
        bf->WriteIniString(file, "Companies", "Current", current ? textOf(current, &IKjywrInfo::GetKJYWRBM) : "");
    } catch (const std::exception& e) {
        LogError(std::string("[TDKDJCompanyManager.WriteCompanyFile]") + e.what());
    }
}

// Makes a company the current one for the whole program. The caller's record serves only to name
// the id; the stored record is what gets logged in, so it has to exist and be valid.
bool TDKDJCompanyManager::Login(IKjywrInfo* company, IProgressView* progress) {
    TraceScope trace("TDKDJCompanyManager.Login");
    try {
        if (!company) {
            setError(1, kNoCompany);
            return false;
        }
        ComPtr<IKjywrInfos> all;
        loadAll(all);
        ComPtr<IKjywrInfo> record;
        if (company->GetKJYWRID() > 0) all->FindByID(company->GetKJYWRID(), record);
        if (!record || !record->GetYXBZ()) {
            setError(1, "该单位未在本机注册，请先注册。");
            return false;
        }
        auto gv = requiredGlobalVars();
        ComPtr<IKjywrInfo> previous;
        gv->GetGlobalKjywrInfo(previous);
        // True for a first login, for another company, and when the previous record was the
        // UnLocalInit one. Logging in to the same company again skips the costly refreshes below.
        const bool changed = !previous || previous->GetKJYWRID() != record->GetKJYWRID() ||
                             sameText(textOf(previous.get(), &IKjywrInfo::GetBZ), "UnLocalInit");
        if (progress) progress->SetText("正在登录单位【" + textOf(record.get(), &IKjywrInfo::GetKJYWRMC) + "】，请稍候……");
        // Has to come before the refreshes, because the dictionaries and the category managers are
        // to follow the new company.
        gv->SetKjywrInfo(record.get());
        if (changed) {
            // Dictionaries kept per agent (summary declaration, parameters) must follow the switch;
            // a dropped one is made anew on its next request, so a failure here is only logged.
            if (auto dicts = GetCodeDictService(); dicts && dicts->UpdateAllDict(0) != 0)
                LogError("[TDKDJCompanyManager.Login]刷新编码字典失败。");
            bool ok = true;
            resetCategoryManagers(ok);
            if (!ok) {
                // Puts the previous company back, which may be none. The error was already set by
                // resetCategoryManagers.
                gv->SetKjywrInfo(previous.get());
                return false;
            }
        }
        applyPayType();
        writeCompanyFile(record.get());
        LogInfoFmt("TDKDJCompanyManager.Login 单位【%s】登录成功。", textOf(record.get(), &IKjywrInfo::GetKJYWRBM));
        clearError();
        // Called last, when the company, pay type and company file are in place, so the handler
        // finds the finished state.
        if (onLogined_) onLogined_(0);
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[TDKDJCompanyManager.Login]") + e.what());
        setError(kErrException, e.what());
        return false;
    }
}

// Repeats the login window until a login succeeds, the user cancels, or the selector is needed but
// not registered. SystemLogin has made sure that loginView_ is set.
bool TDKDJCompanyManager::loginLoop(IProgressView* progress, ComPtr<IKjywrInfo> preselected) {
    std::string code = preselected ? textOf(preselected.get(), &IKjywrInfo::GetKJYWRBM) : std::string();
    for (;;) {
        ComPtr<IKjywrInfo> company;
        // Carries the local key of the company last tried, so the window opened after a failed
        // login can offer it again; it reads KJYWRBM=code; with an empty code at the start when
        // nothing was preselected.
        std::string params = "KJYWRBM=" + code + ";";
        if (loginView_->ShowLogin(company, params) != 0) {
            setError(1, kUserCancelled);
            return false;
        }
        // Read after the window closes, since the method may have been set while it was open, for
        // instance by AuthCheck. With imDeclare and imCA the company from the window is used
        // directly, without the selector.
        TIdentifyMethod m = method_;
        if (m == TIdentifyMethod::imOffline || m == TIdentifyMethod::imAccount || m == TIdentifyMethod::imQRCode) {
            // The selector checks that the person may act for a given company, or lets them pick one.
            if (!mutilSelector_) {
                setError(1, "系统异常，请联系主管税务机关。");
                return false;
            }
            ComPtr<IKjywrInfo> chosen;
            mutilSelector_->Select(m, company.get(), chosen, params);
            // Written back so that a method changed during the selection takes effect. The
            // selector's choice replaces the window's company, even when it is empty.
            method_ = m;
            company = chosen;
        }
        if (!company) continue;  // nothing chosen: back to the login window
        code = textOf(company.get(), &IKjywrInfo::GetKJYWRBM);
        if (Login(company.get(), progress)) {
            if (welcomeView_) welcomeView_->ShowModal();
            return true;
        }
        // Login left its reason in the shared error object; it is shown here and the loop opens
        // the window again.
        std::string msg;
        error_->GetErrorMsg(msg);
        if (auto ui = GetUIService(); ui && !msg.empty()) ui->ShowInfo(msg, 0);
    }
}

// Runs the whole start-up login and returns true once a company is logged in. Both views are
// checked first, so a host set up incompletely gets a clear error before any service is started.
bool TDKDJCompanyManager::SystemLogin(IProgressView* progress) {
    TraceScope trace("TDKDJCompanyManager.SystemLogin");
    try {
        if (!loginView_) {
            setError(1, kNoLoginView);
            LogError(std::string("[TDKDJCompanyManager.SystemLogin]") + kNoLoginView);
            return false;
        }
        if (!registeView_) {
            setError(1, kNoRegisteView);
            LogError(std::string("[TDKDJCompanyManager.SystemLogin]") + kNoRegisteView);
            return false;
        }
        // The global-variables service is started by the company management (it also starts the
        // network managers the login needs); a host that started it already is left alone.
        if (auto gv = GetGlobalVars(); gv && !gv->IsInitialized() && !gv->IsInitializing() && gv->Init("") != 0) {
            ComPtr<IErrorInfo> e;
            gv->GetErrorInfo(e);
            std::string msg;
            if (e) e->GetErrorMsg(msg);
            setError(1, msg.empty() ? std::string("初始化全局变量失败！") : msg);
            LogError("[TDKDJCompanyManager.SystemLogin]" + (msg.empty() ? std::string("初始化全局变量失败！") : msg));
            return false;
        }
        ComPtr<IKjywrInfos> valid;
        GetValidCompanies(valid);
        // Null means loading failed, and GetValidCompanies has already set the error.
        if (!valid) return false;
        ComPtr<IKjywrInfo> preselected;
        if (valid->GetCount() == 0) {
            // The wizard registers the first company with the servers before anyone logs in; an
            // offline login has no company to enter yet, so the registration runs online.
            if (method_ == TIdentifyMethod::imOffline) {
                LogInfo("TDKDJCompanyManager.SystemLogin 本机尚未注册单位，注册向导以在线方式连接税务局。");
                SetIdentifyMethod(TIdentifyMethod::imAccount);
            }
            ComPtr<IRegisteInfo> reg;
            NewRegisteInfo(reg);
            ComPtr<IKjywrInfo> registered;
            const std::int32_t r = registeView_->ShowRegiste(reg.get(), registered);
            // Result 3 is the user's cancellation and gets its own message; for other codes the
            // error object is left as the wizard's calls set it.
            if (r != 0) {
                if (r == 3) setError(1, kUserCancelled);
                LogInfoFmt("TDKDJCompanyManager.SystemLogin 注册向导未完成（%d），不进入登录。", r);
                return false;
            }
            // The company just registered is offered in the login window; the user still has to
            // log in.
            preselected = registered;
        } else {
            // The company of the last login first, else the first registered one.
            std::string last;
            if (auto bf = GetGlobalBaseFuncs(); bf && !companyFile().empty())
                bf->ReadIniString(companyFile(), "Companies", "Current", "", last);
            // A remembered company that is no longer valid is not in this list, and the first one
            // is taken in its place.
            if (!last.empty()) valid->FindByBM(last, preselected);
            if (!preselected) valid->First(preselected);
        }
        return loginLoop(progress, preselected);
    } catch (const std::exception& e) {
        LogError(std::string("[TDKDJCompanyManager.SystemLogin]") + e.what());
        setError(kErrException, e.what());
        return false;
    }
}

}  // namespace qwt::appsvc
