#include "wagetax/core/records/declare_info.h"

#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string_view>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/records/globalaccess.h"

namespace qwt::wagetax {

void TYKYJDeclareInfo::GetKKFKXX(std::string& out) {
    static constexpr std::string_view kZeroPaid = "缴款成功，扣款金额[0.00]";
    out = ReadKKFKXX();
    if (ReadSYBZ() != 1 || ReadYBTSE() <= Currency()) return;
    if (const auto at = out.find(kZeroPaid); at != std::string::npos) out.replace(at, kZeroPaid.size(), "缴款成功");
}

void GetQueryFileName(IQWT_DeclareInfo* info, std::string& out) {
    if (!info) throw std::invalid_argument("申报对象错误！");
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!subApp || !agent) throw ServiceError("创建全局访问接口失败！");
    std::string folder, kind, department, sdyf;
    subApp->GetQueryDataPath(folder);
    info->GetBBLB(kind);
    agent->GetBMBH(department);
    info->GetSDYF(sdyf);
    const std::string name = kind + "_" + std::to_string(agent->GetKJYWRID()) + "_" + department + "_" + sdyf +
                             "_" + std::to_string(info->GetSBCS()) + ".dat";
    // The department code and the month come from the servers and the declaration table: a
    // separator among them would put the file outside the query-data folder.
    if (name.find_first_of(std::string("/\\\0", 3)) != std::string::npos)
        throw std::invalid_argument("查询文件名无效：" + name);
    out = folder + name;
}

std::int32_t EncryptToQueryFile(IQWT_DeclareInfo* info, const std::string& sourceFile, std::string& message,
                                std::int32_t flag) {
    TraceScope trace("EncryptToQueryFile");
    try {
        if (!info) {
            message = "申报对象错误！";
            return -1;
        }
        std::error_code ec;
        if (!std::filesystem::is_regular_file(sourceFile, ec)) {
            message = "源文件不存在！";
            return -1;
        }
        std::string target;
        GetQueryFileName(info, target);
        // A fresh user folder has no query-data folder yet.
        MakePrivateFolder(std::filesystem::path(target).parent_path().string());
        ComPtr<IGlobalVars> globals = GetGlobalVars();
        std::string key;
        globals->GetQueryFileKey(key);
        ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
        // No key (no installation secret) means no file, never one under an empty key.
        if (key.empty() || !funcs || !funcs->CommonEncryptFile(sourceFile, target, key, flag)) {
            message = "系统异常，加密报文失败。";
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[EncryptToQueryFile]") + e.what());
        return -1;
    } catch (...) {
        LogError("[EncryptToQueryFile]未知错误");
        return -1;
    }
}

}  // namespace qwt::wagetax
