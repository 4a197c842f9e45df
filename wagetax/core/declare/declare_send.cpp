// Sending a return: the month is locked (declared, waiting for feedback) and stored, the return's
// documents are written into one archive, and the archive goes to the tax servers. A refusal, or a
// request that never left, takes the lock back; a network failure keeps it, so that the agent asks
// for the feedback instead of declaring twice.
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/intf/net.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/base64.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/declare/declare_status.h"
#include "wagetax/core/declare/declare_support.h"
#include "wagetax/core/declare/reportgen.h"

namespace qwt::wagetax {

std::int32_t TYKYJDeclareManager::Declare(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kDeclareTag) + "Declare");
    ForceCryptScope forceCrypt("TYKYJDeclareManager.Declare");
    try {
        ComPtr<IProgressView> view;
        if (!guardWorkflow(WorkflowOp::Declare, info, progress, view)) return -1;
        return DoDeclare(info, view.get()) ? 0 : -1;
    } catch (const std::exception& e) {
        return caught("Declare", e.what());
    }
}

bool TYKYJDeclareManager::DoDeclare(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kDeclareTag) + "DoDeclare");
    bool result = false;
    bool businessError = true;
    std::optional<DeclareBusyState> busy;
    progress->Start("正在生成申报信息，请稍候...", 100, kDeclareProgressCaption);
    try {
        if (LockSBB(info)) {
            progress->SetPosition(DeclareRandomStep());
            progress->ProcessMessages();
            progress->BeginPhase(progress->GetPosition(), 70);
            std::vector<std::string> files;
            const bool generated = GenerateReportFile(info, files, progress);
            progress->EndPhase();
            if (generated) {
                progress->ProcessMessages();
                progress->SetText("正在发送申报信息，请稍候...");
                busy.emplace();
                progress->BeginPhase(70, 100);
                std::string text = DeclareSendRequest(YkyjDeclareFamily(), info, LoadFileToString(files.front()));
                std::string response;
                const bool sent = DoSendRequestJSon("ND002", businessError, response, text);
                progress->EndPhase();
                progress->ProcessMessages();
                if (sent) {
                    result = true;
                    writeOperationLog(info, "发送申报");
                }
            }
        }
    } catch (const std::exception& e) {
        caught("DoDeclare", e.what());
        result = false;
    }
    // The attempt's files go whatever happened; a refused or unsent return is unlocked again.
    try {
        std::string temp;
        if (auto subApp = GetGlobalSubAppInfo()) subApp->GetTempPath(temp);
        if (!temp.empty() && !ClearFolder(temp) && std::filesystem::is_directory(temp))
            LogError(std::string(kDeclareTag) + "DoDeclare 清理临时目录失败：" + temp);
        if (!result && businessError) UnLockSBB(info);
        progress->Finish();
        busy.reset();
    } catch (const std::exception& e) {
        caught("DoDeclare", e.what());
        result = false;
    }
    return result;
}

bool TYKYJDeclareManager::LockSBB(IQWT_DeclareInfo* info) {
    TraceScope trace(std::string(kDeclareTag) + "LockSBB");
    if (info->GetSBLX() == 0) {
        ComPtr<ISystemBusinessInfo> periods = GetGlobalSystemBusinessInfo();
        if (!periods) throw ServiceError("创建全局访问接口失败！");
        info->SetSYBZ(periods->GetServerCloudFlag());
        info->SetQDSY(1);
    }
    info->SetSBBZ(2);
    info->SetSBSJ(now());
    info->SetSBFKBZ(5);
    info->SetYBLSH(Guid::create().toString());
    return SaveDeclareInfo(info) == 0;
}

bool TYKYJDeclareManager::UnLockSBB(IQWT_DeclareInfo* info) {
    TraceScope trace(std::string(kDeclareTag) + "UnLockSBB");
    info->SetSBFKBZ(0);
    info->SetSBBZ(1);
    info->SetSBSJ(MinDateTime);
    return SaveDeclareInfo(info) == 0;
}

bool TYKYJDeclareManager::GenerateReportFile(IQWT_DeclareInfo* info, std::vector<std::string>& files,
                                             IProgressView* progress) {
    TraceScope trace(std::string(kDeclareTag) + "GenerateReportFile");
    files.clear();
    ComPtr<IStringList> list;
    GetListFactory()->NewStringList(list);
    if (!list) throw ServiceError("创建字符串列表失败！");
    {
        TReportFileGenerator generator;
        if (!generator.GenerateReportFile(info, list.get(), progress)) {
            error_->Assign(generator.GetErrorInfo().get());
            return false;
        }
    }
    const int count = list->GetCount();
    if (count == 1) {
        files.emplace_back();
        list->GetString(0, files.back());
        progress->SetPosition(100);
        return true;
    }
    if (count > 1) {
        error_->SetError(1, "申报异常，报文组织格式有误。");
        LogError(std::string(kDeclareTag) + "GenerateReportFile 组织的申报报文有多个。");
        return false;
    }
    error_->SetError(1, "申报异常，报文丢失。");
    LogError(std::string(kDeclareTag) + "GenerateReportFile 组织的申报报文未传递给调用者。");
    return false;
}

bool TYKYJDeclareManager::DoSendRequestJSon(const std::string& code, bool& businessError, std::string& response,
                                            std::string& requestText) {
    TraceScope trace(std::string(kDeclareTag) + "DoSendRequestJSon");
    return SendDeclareRequest(code, businessError, response, requestText, error_.get());
}

}  // namespace qwt::wagetax
