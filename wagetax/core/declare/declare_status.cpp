#include "wagetax/core/declare/declare_status.h"

#include <exception>
#include <random>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/rtl/base64.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "kernel/win/sync.h"
#include "wagetax/core/records/globalaccess.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kStatusTag = "DoSaveDeclareInfoToFile";

// Employees of the month in normal state, as the staff register counts them; 0 without one.
int normalEmployeeCount() {
    ComPtr<ITaxNsrManager> payees = TryGetTaxNsrManager();
    return payees ? payees->GetNormalEmployeeCount() : 0;
}

}  // namespace

int DeclareRandomStep() {
    static std::minstd_rand engine{std::random_device{}()};
    return static_cast<int>(engine() % 10);
}

std::string DeclareStatusFileName() {
    ComPtr<IPlatformManager> platform = GetGlobalPlatformManager();
    if (!platform) throw ServiceError("创建平台管理接口失败！");
    std::string root;
    platform->GetPlatformRoot(root);
    if (!root.empty() && root.back() != '/') root += '/';
    return root + kDeclareStatusFile;
}

void DiscardStaleDeclareStatusTemporary() {
    constexpr const char* kTag = "[TYKYJDeclareManager.Init]";
    try {
        const std::string file = DeclareStatusFileName();
        if (!DiscardStaleTemporary(file)) LogInfo(std::string(kTag) + "申报状态文件的临时文件正在使用：" + file);
    } catch (const std::exception& e) {
        LogError(std::string(kTag) + e.what());
    }
}

std::string DeclareStatusText(IQWT_DeclareInfo* info) {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    ComPtr<IPlatformManager> platform = GetGlobalPlatformManager();
    std::string nsrsbh, sdyf, version, wysbh, status, env, mac;
    agent->GetKJYWRBM(nsrsbh);
    info->GetSDYF(sdyf);
    info->GetWYSBH(wysbh);
    info->GetStatusText(status);
    if (subApp) {
        subApp->GetVersion(version);
        subApp->GetDOZAPath(env);
    }
    bool newEdition = false;
    if (platform) {
        newEdition = platform->GetRunStatFlag() || platform->GetRunStatFallbackFlag();
        // The other programs of the agent tell the machine by it.
        if (!platform->GetMacAddress(mac)) mac.clear();
    }
    nlohmann::ordered_json record = nlohmann::ordered_json::object();
    record["nsrsbh"] = nsrsbh;
    record["sdyf"] = sdyf;
    record["kjdhdbh"] = version;
    record["batchNumber"] = wysbh;
    record["sbzt"] = status;
    record["env"] = env;
    record["sbsj"] = formatDateTime("yyyy-mm-dd hh:nn:ss", info->GetSBSJ());
    record["isxsb"] = newEdition ? "1" : "0";
    record["rysl"] = std::to_string(normalEmployeeCount());
    record["mac"] = mac;
    record["sblx"] = std::to_string(info->GetSBLX());
    record["ykyj"] = "1";
    record["bblb"] = kDeclareStatusFamily;
    return record.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool WriteDeclareStatusRecord(IQWT_DeclareInfo* info) {
    TraceScope trace(kStatusTag);
    try {
        ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
        ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
        if (!agent || !funcs) throw ServiceError("创建全局访问接口失败！");
        std::string section;
        agent->GetKJYWRBM(section);
        // The value is what the other programs decode: Base64 of the record's JSON text.
        const std::string value = Base64EncodeStr(DeclareStatusText(info));
        const std::string file = DeclareStatusFileName();
        if (funcs->WriteIniString(file, section, Guid::create().toString(), value) != 1) {
            LogError(std::string("[") + kStatusTag + "]写申报状态文件失败：" + file);
            return false;
        }
        // Waiting programs wake up and read the file.
        win::NamedEvent changed(kDeclareStatusEvent);
        if (!changed.valid() || !changed.set()) LogError(std::string("[") + kStatusTag + "]通知申报状态变化失败。");
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[") + kStatusTag + "]" + e.what());
        return false;
    }
}

DeclareBusyState::DeclareBusyState() {
    try {
        ComPtr<IShareDataInf> indicator;
        GetBusyIndicator(indicator);
        if (indicator) indicator->SetBusyState(4);
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJDeclareManager]") + e.what());
    }
}

DeclareBusyState::~DeclareBusyState() {
    try {
        ComPtr<IShareDataInf> indicator;
        GetBusyIndicator(indicator);
        if (indicator) indicator->SetBusyState(5);
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJDeclareManager]") + e.what());
    }
}

}  // namespace qwt::wagetax
