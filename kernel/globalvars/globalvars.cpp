/*
 * Hands out the objects that the libraries of the service share and runs its start-up, its company
 * check and its operation log. The shared getters make or fetch an object on first request and
 * keep it in a field. The public getters work inside a guard that turns an exception into a log
 * line and an entry in errorInfo_, so a caller sees an empty result, while the private helpers
 * throw. Init picks the start type first, because the choice of database depends on it, then
 * probes the connection, compares the current sub-application with the withholding one and starts
 * the network managers. The destructor takes the kept objects down before the connection and the
 * database service they may rest on.
 */
#include "kernel/globalvars/globalvars.h"

#include <exception>
#include <filesystem>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/globalvars/agent.h"
#include "kernel/globalvars/businfuncs.h"
#include "kernel/globalvars/dbconnection.h"
#include "kernel/globalvars/periods.h"
#include "kernel/globalvars/schema.h"
#include "kernel/globalvars/subapp.h"
#include "kernel/globalvars/sysconfig.h"
#include "kernel/globalvars/userconfig.h"
#include "kernel/info/errorinfo.h"
#include "kernel/db/sqlbind.h"
#include "kernel/log.h"
#include "kernel/plugin.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/installsecret.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/globalvars/netmanagers.h"

namespace qwt {

namespace {

// OpenNamedDatabase reports its failures with this same number written out, so the two places have
// to change together.
constexpr std::int32_t kErrInternal = 1000001;
// Set by doInit when the connection probe throws. The return value is then -1 and this code is
// found in the error information.
constexpr std::int32_t kErrDBConnect = 2000001;
constexpr std::int32_t kErrCompanyQuery = 2000002;
constexpr std::int32_t kErrCompanyAbsent = 2000003;
constexpr const char* kWithholdingName = "代扣代缴";
// Shown when the company (or the whole withholding system) is not registered.
constexpr const char* kCompanyAbsentText = "当前企业未在代扣代缴系统中注册，请先在代扣代缴系统中添加该企业！";

std::string messageOf(const std::exception& e) { return e.what(); }
// What is reported for an error that carries no message of its own.
constexpr const char* kUnknownError = "未知错误";

}  // namespace

// Reads the settings from the folder of the service library and delegates. The other constructor
// takes settings that are already loaded. The keys and shipped passwords used to open the database
// come from them.
TGlobalVars::TGlobalVars() : TGlobalVars(LoadSecuritySettings(ServiceLibraryFolder())) {}

TGlobalVars::TGlobalVars(const SecuritySettings& settings) : settings_(settings) {
    // The host's error-information class when it is there; a local one keeps the service usable.
    CreateErrorInfo(errorInfo_);
    // From here on errorInfo_ must never be null: guardedGetter, Init and the company check
    // dereference it without a test.
    if (!errorInfo_) errorInfo_ = makeCom<TErrorInfo>();
    initializing_ = false;
}

TGlobalVars::~TGlobalVars() {
    // The objects created here hold a plain reference to this service: let them go first.
    systemBusinessInfo_ = nullptr;
    // The query goes before the connection it was made on, and the connection before the service
    // that supplied it. Keep that order when a new database object is added to this list.
    dbQuery_ = nullptr;
    subAppInfoB2_ = nullptr;
    // This may be the same object as subAppInfo_, because GetCurSubAppInfo shares it when both
    // codes are equal. In that case the object keeps a reference until subAppInfo_ is cleared too.
    curSubAppInfo_ = nullptr;
    subAppInfo13_ = nullptr;
    subAppInfo83_ = nullptr;
    subAppInfo95_ = nullptr;
    subAppInfo14_ = nullptr;
    subAppInfo_ = nullptr;
    userDBConfig_ = nullptr;
    userConfig_ = nullptr;
    sysConfig_ = nullptr;
    kjywrInfo_ = nullptr;
    businFuncs_ = nullptr;
    // A second reference to the connection in dbMechanism_, or to an earlier one. Both fields have
    // to be cleared before this service lets go of the connection.
    sharedDBMechanism_ = nullptr;
    dbMechanism_ = nullptr;
    dbService_ = nullptr;
}

// ---- helpers -------------------------------------------------------------------------------

ComPtr<IBaseFuncs> TGlobalVars::baseFuncs() {
    // A null answer is not remembered: the test fails again on the next call and the getter is
    // asked once more. The other getters built on this test behave the same way.
    if (!baseFuncs_) baseFuncs_ = GetBaseFuncs();
    return baseFuncs_;
}

ComPtr<IPlatformManager> TGlobalVars::platform() {
    if (!platformManager_) platformManager_ = GetPlatformManager();
    return platformManager_;
}

// Without the system configuration the database source is unknown: guessing one could open
// another database than the agent's, so the selection fails instead.
std::int32_t TGlobalVars::dbConnectType() {
    ComPtr<ISysConfig> config;
    // This getter catches its own errors, so a failed set-up arrives here as a null pointer. The
    // check below turns it back into an exception, which stops getGlobalDBMechanism before it
    // picks a source.
    GetGlobalSysConfig(config);
    if (!config) throw std::runtime_error("初始化系统配置信息出错！");
    // The value 1 selects the encrypted database, whatever the start type is. With other values
    // the start type decides between the connection file and the portal's connection.
    return config->GetDBConnectType();
}

// Getters never let an error out of the library: the caller gets none and the reason stays in
// the error information.
namespace {
// Callers empty their result before they come here, so an exception leaves it empty. Success does
// not reset the error information, and an older error may still stand there: judge a getter by its
// result. When guards are nested and the inner failure is thrown again, as in dbConnectType, the
// outer guard writes last and its text is the one that stays.
template <class Body>
void guardedGetter(IErrorInfo& errorInfo, const char* tag, Body&& body) {
    try {
        body();
    } catch (const std::exception& e) {
        LogError(std::string("[TGlobalVars.") + tag + "]" + messageOf(e));
        errorInfo.SetError(kErrInternal, e.what());
    } catch (...) {
        // Catches what does not derive from std::exception, which has no text to pass on, so the
        // fixed one is reported.
        LogError(std::string("[TGlobalVars.") + tag + "]" + kUnknownError);
        errorInfo.SetError(kErrInternal, kUnknownError);
    }
}
}  // namespace

// ---- IGlobalVars -----------------------------------------------------------------------------

void TGlobalVars::GetErrorInfo(ComPtr<IErrorInfo>& out) { out = errorInfo_; }

// Before Init has run the start type is empty and reads as "0". In getGlobalDBMechanism that means
// the portal's own connection, unless the configured type is 1.
void TGlobalVars::GetStartType(std::string& out) { out = startType_.empty() ? std::string("0") : startType_; }

// The form for callers across the interface, with null on failure. Code inside the class calls
// getGlobalDBMechanism directly, so that the original exception reaches its own handler.
void TGlobalVars::GetGlobalDBMechanism(ComPtr<IDBMechanism>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetGlobalDBMechanism", [&] { out = getGlobalDBMechanism(); });
}

// Never opens a connection: it passes on what dbMechanism_ holds at the moment, which is null
// until a source has been opened. The field is refreshed on each successful call, so after
// OpenNamedDatabase the new connection is returned. Null also results when doInit found another
// sub-application to be the current one.
void TGlobalVars::GetSharedDBMechanism(ComPtr<IDBMechanism>& out) {
    out = nullptr;
    if (!curIsWithholding_) return;
    sharedDBMechanism_ = dbMechanism_;
    out = sharedDBMechanism_;
}

void TGlobalVars::GetGlobalUIService(ComPtr<IUIService>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetGlobalUIService", [&] {
        if (!uiService_) uiService_ = GetUIService();
        out = uiService_;
    });
}

void TGlobalVars::GetGlobalExcelService(ComPtr<IExcelService>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetGlobalExcelService", [&] {
        if (!excelService_) excelService_ = GetExcelService();
        out = excelService_;
    });
}

void TGlobalVars::GetTextService(ComPtr<ITextService>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetTextService", [&] {
        if (!textService_) textService_ = GetDefaultTextService();
        out = textService_;
    });
}

void TGlobalVars::GetGlobalBaseFuncs(ComPtr<IBaseFuncs>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetGlobalBaseFuncs", [&] { out = baseFuncs(); });
}

void TGlobalVars::GetGlobalBusinFuncs(ComPtr<IBusinFuncs>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetGlobalBusinFuncs", [&] {
        if (!businFuncs_) businFuncs_ = NewBusinFuncs(*this);
        out = businFuncs_;
    });
}

void TGlobalVars::GetGlobalPlatformManager(ComPtr<IPlatformManager>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetGlobalPlatformManager", [&] { out = platform(); });
}

void TGlobalVars::GetGlobalKjywrInfo(ComPtr<IKjywrInfo>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetGlobalKjywrInfo", [&] {
        if (!kjywrInfo_) {
            auto info = NewKjywrInfoObject(*this);
            // Not yet loaded from the local database.
            info->SetBZ("UnLocalInit");
            // Stored after the mark is set, so an exception on the way leaves the field empty and
            // the next call starts over.
            kjywrInfo_ = info;
        }
        out = kjywrInfo_;
    });
}

// Replaces the shared agent that GetGlobalKjywrInfo returns and whose id WriteDOZALog records.
// After a null the next request creates a new one marked "UnLocalInit".
void TGlobalVars::SetKjywrInfo(IKjywrInfo* info) { kjywrInfo_ = info; }

// Makes a new object on each call and does not keep it, unlike GetGlobalKjywrInfo. Changes to it
// do not reach the shared agent by way of this class.
void TGlobalVars::NewKjywrInfo(ComPtr<IKjywrInfo>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "NewKjywrInfo", [&] { out = NewKjywrInfoObject(*this); });
}

void TGlobalVars::NewKjywrInfos(ComPtr<IKjywrInfos>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "NewKjywrInfos", [&] { out = NewKjywrInfosObject(*this); });
}

// ---- sub-applications ------------------------------------------------------------------------

ComPtr<ISubAppInfo> TGlobalVars::globalSubAppInfo() {
    if (subAppInfo_) return subAppInfo_;
    ComPtr<IStringList> codes;
    GetListFactory()->NewStringList(codes);
    if (!codes) throw std::runtime_error("创建字符串列表失败！");
    platform()->FillSubAppCodes(codes.get());
    std::string code;
    // The order is a ranking, not a search for the only match: a list with both "57" and "M9"
    // gives "57". With none of the three codes the throw comes before anything is kept, so the
    // next call asks the platform again.
    if (codes->IndexOf("03") >= 0) code = "03";
    else if (codes->IndexOf("57") >= 0) code = "57";
    else if (codes->IndexOf("M9") >= 0) code = "M9";
    else throw std::runtime_error("当前系统代缴代缴系统(或采集端)不可用。");
    auto info = NewSubAppInfo(*this);
    // Kept before Init and UpdateByAppCode run, so a call that comes back here during the set-up
    // finds this object instead of starting a second one. It also means that a failed set-up
    // throws once and later calls return the kept object.
    subAppInfo_ = info;
    const std::string failText = Format("初始化%s系统信息出错！", kWithholdingName);
    if (info->Init("", "") != 0) throw std::runtime_error(failText);
    if (info->UpdateByAppCode(code, kWithholdingName) != 0) throw std::runtime_error(failText);
    return info;
}

void TGlobalVars::GetGlobalSubAppInfo(ComPtr<ISubAppInfo>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetGlobalSubAppInfo", [&] { out = globalSubAppInfo(); });
}

// The field comes in by reference, so one routine fills five different members. GetSubAppInfo83,
// for example, passes subAppInfo83_ with "83", and the new object lands in that member before its
// set-up, as in globalSubAppInfo.
ComPtr<ISubAppInfo> TGlobalVars::fixedSubApp(ComPtr<ISubAppInfo>& field, const char* code, const char* name) {
    if (field) return field;
    auto info = NewSubAppInfo(*this);
    field = info;
    const std::string failText = Format("初始化%s信息出错！", name);
    if (info->Init("", "") != 0) throw std::runtime_error(failText);
    if (info->UpdateByAppCode(code, name) != 0) throw std::runtime_error(failText);
    return info;
}

void TGlobalVars::GetSubAppInfo14(ComPtr<ISubAppInfo>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetSubAppInfo14",
                  [&] { out = fixedSubApp(subAppInfo14_, "14", "个人所得税综合所得汇算"); });
}

void TGlobalVars::GetSubAppInfo83(ComPtr<ISubAppInfo>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetSubAppInfo83", [&] { out = fixedSubApp(subAppInfo83_, "83", "12万代理申报"); });
}

void TGlobalVars::GetSubAppInfo13(ComPtr<ISubAppInfo>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetSubAppInfo13", [&] { out = fixedSubApp(subAppInfo13_, "13", "非居民所得"); });
}

void TGlobalVars::GetScjySubAppInfo(ComPtr<ISubAppInfo>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetScjySubAppInfo", [&] { out = fixedSubApp(subAppInfo95_, "95", "生产经营所得"); });
}

void TGlobalVars::GetSubAppInfoB2(ComPtr<ISubAppInfo>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetSubAppInfoB2", [&] { out = fixedSubApp(subAppInfoB2_, "B2", "纳税管理软件"); });
}

void TGlobalVars::GetCurSubAppInfo(ComPtr<ISubAppInfo>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetCurSubAppInfo", [&] {
        // The platform's current code is read while the field is empty. A later switch to another
        // sub-application does not change the object kept here.
        if (!curSubAppInfo_) {
            std::string cur;
            platform()->GetCurSubApp(cur);
            auto withholding = globalSubAppInfo();
            std::string code;
            withholding->GetCode(code);
            if (cur == code) {
                // Equal codes share one object, so the withholding system is not set up twice and
                // both getters show the same state.
                curSubAppInfo_ = withholding;
            } else {
                auto info = NewSubAppInfo(*this);
                curSubAppInfo_ = info;
                if (info->Init("", "") != 0) throw std::runtime_error("初始化系统信息出错！");
                platform()->GetCurSubApp(cur);
                if (info->UpdateByAppCode(cur, "") != 0) throw std::runtime_error("初始化系统信息出错！");
            }
        }
        out = curSubAppInfo_;
    });
}

// ---- configuration objects -------------------------------------------------------------------

namespace {

// The object is kept before its set-up; a failed set-up is reported on the first call only.
template <class I, class Make>
ComPtr<I> keptConfig(ComPtr<I>& field, Make make, const char* failText) {
    if (field) return field;
    ComPtr<I> obj = make();
    // A set-up that asks this service for the same configuration gets this object rather than
    // starting another without end. For dbConnectType the early storing means that a failed Init
    // stops the first selection of a database, while the next one reads the type from the kept
    // object.
    field = obj;
    if (obj->Init("", "") != 0) throw std::runtime_error(failText);
    return obj;
}

}  // namespace

void TGlobalVars::GetGlobalSysConfig(ComPtr<ISysConfig>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetGlobalSysConfig", [&] {
        out = keptConfig(sysConfig_, [this] { return NewSysConfig(*this); }, "初始化系统配置信息出错！");
    });
}

void TGlobalVars::GetGlobalUserConfig(ComPtr<IUserConfig>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetGlobalUserConfig", [&] {
        out = keptConfig(userConfig_, [this] { return NewUserConfig(*this); }, "初始化用户配置信息出错！");
    });
}

void TGlobalVars::GetUserDBConfig(ComPtr<IUserDBConfig>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetUserDBConfig", [&] {
        out = keptConfig(userDBConfig_, [this] { return NewUserDBConfig(*this); }, "初始化用户数据库配置信息出错！");
    });
}

void TGlobalVars::GetGlobalSystemBusinessInfo(ComPtr<ISystemBusinessInfo>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetGlobalSystemBusinessInfo", [&] {
        out = keptConfig(systemBusinessInfo_,
                         [this] { return NewSystemBusinessInfo(*this, clock_, startParamSource_); },
                         "初始化系统参数异常！");
    });
}

// ---- network --------------------------------------------------------------------------------

// A private client: a new instance of the class registered under IHttpClient's GUID text, not
// registered with the factory, so that nobody else shares its server and settings.
static ComPtr<IHttpClient> newPrivateHttpClient(const char* failureText) {
    auto factory = GetServiceFactory();
    ComPtr<IInterface> instance;
    // A missing factory, a refused creation and an empty instance all give the caller's text. The
    // factory test has to stay first, since the call after it goes through that pointer.
    if (!factory || !factory->CreateService(IHttpClient::IID.toString(), IHttpClient::IID, instance) || !instance)
        throw std::runtime_error(failureText);
    auto client = instance.as<IHttpClient>();
    if (!client) throw std::runtime_error(failureText);
    return client;
}

void TGlobalVars::GetNetManager(ComPtr<INetManager>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetNetManager", [&] {
        if (!netManager_) netManager_ = NewXmlNetManager();
        out = netManager_;
    });
}

// A second XML manager, separate from the one of GetNetManager. doInit calls Init on that first
// one but not on this one.
void TGlobalVars::GetNetManager2(ComPtr<INetManager>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetNetManager2", [&] {
        if (!netManager2_) netManager2_ = NewXmlNetManager();
        out = netManager2_;
    });
}

void TGlobalVars::GetGlobalNetManagerJson(ComPtr<INetManager>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetGlobalNetManagerJson", [&] {
        if (!netManagerJson_) netManagerJson_ = NewJsonNetManager();
        out = netManagerJson_;
    });
}

void TGlobalVars::GetGlobalNetManagerCloud(ComPtr<INetManager>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetGlobalNetManagerCloud", [&] {
        if (!netManagerCloud_) netManagerCloud_ = NewCloudNetManager();
        out = netManagerCloud_;
    });
}

void TGlobalVars::GetNetManagerSxfw(ComPtr<INetManager>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetNetManagerSxfw", [&] {
        if (!netManagerSxfw_) netManagerSxfw_ = NewSxfwNetManager();
        out = netManagerSxfw_;
    });
}

void TGlobalVars::GetGlobalHttpClient(ComPtr<IHttpClient>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetGlobalHttpClient", [&] {
        if (!httpClient_) httpClient_ = newPrivateHttpClient("创建网络通信接口失败！");
        out = httpClient_;
    });
}

void TGlobalVars::GetGlobalSxfwHttpClient(ComPtr<IHttpClient>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetGlobalSxfwHttpClient", [&] {
        if (!sxfwHttpClient_) sxfwHttpClient_ = newPrivateHttpClient("创建税险服务平台网络通信接口失败！");
        out = sxfwHttpClient_;
    });
}

void TGlobalVars::GetGlobalCloudHttpClient(ComPtr<IHttpClient>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetGlobalCloudHttpClient", [&] {
        if (!cloudHttpClient_) cloudHttpClient_ = newPrivateHttpClient("创建网络通信接口失败！");
        out = cloudHttpClient_;
    });
}

// Comes from GetHttpClient instead of newPrivateHttpClient, so other code may be using the same
// client. Settings meant for one purpose belong on one of the private clients above.
void TGlobalVars::GetDefaultHttpClient(ComPtr<IHttpClient>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetDefaultHttpClient", [&] {
        if (!defaultHttpClient_) defaultHttpClient_ = GetHttpClient();
        out = defaultHttpClient_;
    });
}

// ---- small queries ---------------------------------------------------------------------------

void TGlobalVars::IsTicketLogin(std::string& out) {
    // Stays "0" when the login type cannot be read. The word may stand anywhere in the login type,
    // but in capitals.
    out = "0";
    guardedGetter(*errorInfo_, "IsTicketLogin", [&] {
        std::string loginType;
        platform()->GetLoginType(loginType);
        if (loginType.find("TICKET") != std::string::npos) out = "1";
    });
}

// The purpose keeps the keys of different uses apart: the database, its key file and the query
// files each pass their own. The database is opened with such a key, so a change in what comes
// back for that purpose leaves an existing database unopenable: the shipped passwords tried next
// do not fit it either.
std::string TGlobalVars::installationKey(const char* purpose, std::int32_t bytes) {
    return GetInstallationKey(platform().get(), purpose, bytes);
}

void TGlobalVars::GetQueryFileKey(std::string& out) {
    // An empty text is the sign of failure here, so a caller has to test for it before using the
    // key.
    out.clear();
    guardedGetter(*errorInfo_, "GetQueryFileKey", [&] { out = installationKey(keypurpose::kQueryFiles); });
}

bool TGlobalVars::IsHallEdition() {
    bool result = false;
    guardedGetter(*errorInfo_, "IsHallEdition", [&] {
        // An error while looking at the disk lands in ec and counts as "not there", without a log
        // line. A withholding folder that cannot be resolved throws instead, and the guard logs
        // it; the answer is false in both cases.
        std::error_code ec;
        const std::string base = withholdingPath();
        // The marker program keeps its platform name where it was copied as it is.
        result = std::filesystem::exists(base + "Data/Foyerkit", ec) ||
                 std::filesystem::exists(base + "Data/Foyerkit.exe", ec);
    });
    return result;
}

void TGlobalVars::GetDBQuery(ComPtr<IDBQuery>& out) {
    out = nullptr;
    guardedGetter(*errorInfo_, "GetDBQuery", [&] {
        // All callers share this one query, so a statement opened by one of them runs on the
        // object the others hold. openNamedDatabase clears the field, and the next request then
        // makes a query on the new connection.
        if (!dbQuery_) {
            auto db = getGlobalDBMechanism();
            ComPtr<IDBQuery> query;
            db->NewQuery(0, query);
            if (!query) throw std::runtime_error("创建数据库查询对象失败！");
            dbQuery_ = query;
        }
        out = dbQuery_;
    });
}

// ---- start-up --------------------------------------------------------------------------------

std::int32_t TGlobalVars::Init(const std::string& params) {
    TraceScope trace("TGlobalVars.Init");
    try {
        return doInit(params);
    } catch (const std::exception& e) {
        std::string msg = std::string("[TGlobalVars.Init]") + e.what();
        LogError(msg);
        errorInfo_->SetError(-1, msg);
        // doInit raised this flag before it threw, so it has to be lowered here. initialized_
        // needs no such step: doInit clears it at the start and sets it again just before its
        // successful return.
        initializing_ = false;
        return -1;
    } catch (...) {
        std::string msg = std::string("[TGlobalVars.Init]") + kUnknownError;
        LogError(msg);
        errorInfo_->SetError(-1, msg);
        initializing_ = false;
        return -1;
    }
}

std::int32_t TGlobalVars::doInit(const std::string& params) {
    initialized_ = false;
    initializing_ = true;
    // Must come before the first request for the database, because getGlobalDBMechanism chooses
    // the source by this value.
    baseFuncs()->GetParamByKey(params, "STARTTYPE", startType_);
    if (startType_.empty()) startType_ = "0";

    try {
        auto db = getGlobalDBMechanism();
        ComPtr<IDBConnection> conn;
        db->GetConnectionObject(conn);
        if (!conn) throw std::runtime_error("数据库连接对象不存在");
        // The probe leaves an open connection open: closing it would only make the next
        // statement open the encrypted file and derive its key once more.
        const bool wasConnected = conn->GetConnected();
        // Opens the database now, inside this try block, so that a failure to open is reported as
        // a connection error and not later by the first statement that needs it.
        conn->SetConnected(true);
        // The encrypted database and the connection file return their kept connection here, but
        // the portal is asked anew on each call. Afterwards conn belongs to the latest answer, and
        // that is the object closed below.
        db = getGlobalDBMechanism();
        db->GetConnectionObject(conn);
        if (!conn) throw std::runtime_error("数据库连接对象不存在");
        if (!wasConnected) conn->SetConnected(false);
    } catch (const std::exception& e) {
        // The real cause goes to the log, while the error information gets a fixed text. This path
        // returns instead of throwing, so it lowers initializing_ itself.
        LogError(std::string("[TGlobalVars.DoInit]") + e.what());
        errorInfo_->SetError(kErrDBConnect, "连接代扣代缴数据库失败！");
        initializing_ = false;
        return -1;
    }

    auto withholding = globalSubAppInfo();
    ComPtr<ISubAppInfo> current;
    GetCurSubAppInfo(current);
    // GetCurSubAppInfo has already caught its error and left null. Throwing makes Init fail, and
    // Init's message with code -1 then replaces the one the getter recorded.
    if (!current) throw std::runtime_error("初始化系统信息出错！");
    std::string withholdingCode, currentCode;
    withholding->GetCode(withholdingCode);
    current->GetCode(currentCode);
    // Decides whether GetSharedDBMechanism hands out the connection or null.
    curIsWithholding_ = withholdingCode == currentCode;

    std::string edition;
    platform()->GetEditionCode(edition);
    // With another start type and another edition this whole block is passed over: no manager is
    // started here, the sub-application is not logged, and the start still succeeds.
    if (startType_ == "0" || edition == "VOD2") {
        // The XML manager must start; the JSON and cloud managers may fail and leave their
        // error behind without failing the start.
        ComPtr<INetManager> manager;
        ComPtr<IErrorInfo> managerError;
        GetNetManager(manager);
        if (!manager) throw std::runtime_error("创建网络管理接口失败！");
        if (manager->Init() != 0) {
            manager->GetErrorInfo(managerError);
            // Fills the existing object instead of replacing it, so a pointer that GetErrorInfo
            // handed out earlier shows the manager's error as well.
            if (managerError) errorInfo_->Assign(managerError.get());
            initializing_ = false;
            return -1;
        }
        // Runs the JSON getter, then the cloud getter, through member pointers. If both managers
        // fail, the cloud error is assigned last. Init can therefore return 0 with an error
        // recorded, and callers must go by the return value.
        for (auto getter : {&TGlobalVars::GetGlobalNetManagerJson, &TGlobalVars::GetGlobalNetManagerCloud}) {
            manager = nullptr;
            (this->*getter)(manager);
            if (manager && manager->Init() != 0) {
                // Cleared so that the error object of the manager before cannot be taken for this
                // one's if none is supplied.
                managerError = nullptr;
                manager->GetErrorInfo(managerError);
                if (managerError) errorInfo_->Assign(managerError.get());
            }
        }
        LogSeparator();
        LogInfo("当前子系统信息:");
        std::string v;
        current->GetCode(v);
        LogInfoFmt("子系统简码：%s", v);
        current->GetProductCode(v);
        LogInfoFmt("子系统产品代码：%s", v);
        current->GetName(v);
        LogInfoFmt("子系统名称：%s", v);
        current->GetShortName(v);
        LogInfoFmt("子系统简称：%s", v);
        current->GetVersion(v);
        LogInfoFmt("子系统版本：%s", v);
        current->GetPath(v);
        LogInfoFmt("子系统路径：%s", v);
        current->GetUserDataPath(v);
        LogInfoFmt("子系统用户目录：%s", v);
        LogSeparator();
    }
    runMode_ = 3;
    runModeText_.clear();
    initializing_ = false;
    // Set as the last step, also when the JSON or cloud manager has failed. The early returns
    // above leave it false.
    initialized_ = true;
    return 0;
}

// ---- company check and operation log ---------------------------------------------------------

std::int32_t TGlobalVars::DoCheckDOZAReged(const std::string& nsrsbh) {
    TraceScope trace("TGlobalVars.DoCheckDOZAReged");
    // The result is 0 when the company is found, 3 when it is not registered and -1 when the
    // question could not be answered. An empty register mark also gives 3, with the same code and
    // text as a missing company, so a caller cannot tell these two apart.
    std::int32_t result = -1;
    try {
        std::string mark;
        platform()->GetRegisterMark(mark);
        if (mark.empty()) {
            // The withholding system itself is not registered with the portal.
            errorInfo_->SetError(kErrCompanyAbsent, kCompanyAbsentText);
            return 3;
        }
        auto db = getGlobalDBMechanism();
        ComPtr<IDBQuery> query;
        // Uses a query of its own, so a result set open on the shared query of GetDBQuery is left
        // alone.
        db->NewQuery(0, query);
        if (!query) throw std::runtime_error("创建数据库查询对象失败！");
        std::string err;
        // The number is bound to the placeholder, so a quote in it stays part of the value.
        // OpenQuery reports a failure by false and err, which leads to -1, and not to the answer
        // "not registered".
        if (!OpenQuery(query.get(), "SELECT KJYWRID FROM KJYWRXXB WHERE nsrsbh=?", {nsrsbh}, err)) {
            LogError(err);
            errorInfo_->SetError(kErrCompanyQuery, "查询当前企业信息出错，请检查代扣代缴安装是否正确！");
        } else if (query->Eof()) {
            result = 3;
            errorInfo_->SetError(kErrCompanyAbsent, kCompanyAbsentText);
        } else {
            result = 0;
        }
        // Reached after a failed open as well. An exception skips it, and the local reference to
        // the query then ends with the try block.
        query->Close();
    } catch (const std::exception& e) {
        std::string msg = std::string("[TGlobalVars.DoCheckDOZAReged]") + e.what();
        LogError(msg);
        errorInfo_->SetError(-1, msg);
        result = -1;
    } catch (...) {
        std::string msg = std::string("[TGlobalVars.DoCheckDOZAReged]") + kUnknownError;
        LogError(msg);
        errorInfo_->SetError(-1, msg);
        result = -1;
    }
    return result;
}

bool TGlobalVars::WriteDOZALog(const std::string& text) {
    // Failure is reported by false and a log line. The handlers below do not touch the error
    // information, so a failed entry does not overwrite there what the caller may still want to
    // show.
    TraceScope trace("TGlobalVars.WriteDOZALog");
    try {
        auto db = getGlobalDBMechanism();
        ComPtr<IDBCommand> cmd;
        db->NewCommand(0, cmd);
        if (!cmd) throw std::runtime_error("创建数据库命令对象失败！");
        ComPtr<IKjywrInfo> agent;
        GetGlobalKjywrInfo(agent);
        // Without an agent object the entry is still written, with 0 as its id.
        const std::int64_t agentId = agent ? agent->GetKJYWRID() : 0;
        // Minutes are written "nn" because "mm" already stands for the month.
        const std::string time = formatDateTime("yyyy-mm-dd hh:nn:ss", now());
        // The text goes in as a parameter, so any quote in it is stored as written.
        std::string err;
        // The values must follow the order of the placeholders: id, time, text. YHM is a literal
        // in the statement, which is why four columns go with three values.
        if (!ExecCommand(cmd.get(), "INSERT INTO RZB (KJYWRID, YHM, CZSJ, CZNR) VALUES(?, 'Test', ?, ?)",
                         {agentId, time, text}, err))
            throw std::runtime_error(err);
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[TGlobalVars.WriteDOZALog]") + e.what());
    } catch (...) {
        LogError(std::string("[TGlobalVars.WriteDOZALog]") + kUnknownError);
    }
    return false;
}

}  // namespace qwt
