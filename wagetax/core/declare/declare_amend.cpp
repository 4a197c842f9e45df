// Starting and revoking an amended return. A start backs the month's tables up and stores the
// amended return as the month's next declaration count; a revoke restores the tables and drops
// the amended return. Each runs in one transaction, and the caller's record (and the manager's
// cache) take the new values only once that transaction is committed. When the following month
// is already declared, a start first writes the month's forms to a workbook if the user asks so.
#include <filesystem>
#include <stdexcept>
#include <string>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/declare/amenddeclare.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/declare/declare_schema.h"
#include "wagetax/core/declare/declare_support.h"
#include "wagetax/core/declare/precheck.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/declare_info.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kDeleteDeclare = "DELETE FROM QWT_YKYJ_SBZB WHERE KJYWRID = ? AND SDYF = ? AND SBCS = ?";
// A file name takes 255 bytes; the rest of the workbook's name takes about 70 of them.
constexpr std::size_t kAgentNameBytes = 180;

std::string userSetting(const char* key, const char* fallback) {
    ComPtr<IUserConfig> config = GetGlobalUserConfig();
    if (!config) throw ServiceError("创建全局访问接口失败！");
    std::string value;
    config->ReadString("SysConfig", key, fallback, value);
    return value;
}

// "【agent】_综合所得申报_【yyyy年MM月】_【YYYYMMDD HHNNSS】.xlsx": the agent's name is data, so it
// is made fit to stand in a file name.
std::string amendWorkbookName(const std::string& sdyf) {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    std::string name, month;
    agent->GetKJYWRMC(name);
    ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
    if (!funcs) throw ServiceError("创建全局访问接口失败！");
    funcs->FormatDateText(sdyf, "yyyy年MM月", month);
    return Format("【%s】_综合所得申报_【%s】_【%s】.xlsx", SafePathComponent(name, kAgentNameBytes), month,
                  formatDateTime("yyyymmdd hhnnss", now()));
}

// The progress view closes however the start ends.
struct ProgressFinish {
    IProgressView* view;
    ~ProgressFinish() {
        if (view) view->Finish();
    }
};

}  // namespace

std::int32_t TYKYJDeclareManager::StartAmend(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kDeclareTag) + "StartAmend");
    try {
        error_->SetError(1, "");
        ComPtr<IProgressView> view;
        if (!guardWorkflow(WorkflowOp::StartAmend, info, progress, view)) return -1;
        return DoStartAmendDeclare(info, view.get());
    } catch (const std::exception& e) {
        return caught("StartAmend", e.what());
    }
}

std::int32_t TYKYJDeclareManager::DoStartAmendDeclare(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kDeclareTag) + "DoStartAmendDeclare");
    std::string sdyf;
    info->GetSDYF(sdyf);

    // The forms of a month whose successor is declared are kept on disk before they change.
    std::string exportPath;
    const std::int32_t nextDeclared = IsDeclaredNextSDYF(info);
    if (nextDeclared < 0) return -1;  // its failure is in the error information
    if (nextDeclared == 1 && userSetting("AmendBackup", "1") == "1") {
        std::string folder = userSetting("AmendBackupPath", "");
        if (folder.empty()) {
            folder = UserDesktopFolder();
            std::error_code ec;
            if (!std::filesystem::is_directory(folder, ec)) {
                error_->SetError(1, "系统找不到指定的路径。");
                LogError(Format("TYKYJDeclareManager.DoStartAmendDeclare 桌面路径：%s不存在。", folder));
                return -1;
            }
        }
        exportPath = folder + (endsText(folder, "/") ? "" : "/") + amendWorkbookName(sdyf);
        ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
        std::error_code ec;
        if (std::filesystem::exists(exportPath, ec) && funcs && funcs->IsFileInUse(exportPath)) {
            error_->SetError(1, Format("文件【%s】正在使用中，请关闭后再执行当前操作。", exportPath));
            return -1;
        }
        ComPtr<IQWT_ExportMgr> exporter;
        makeCom<TQWT_YKYJ_CategoryManager>()->GetExportManager(exporter);
        if (!exporter) throw ServiceError("创建导出管理接口失败！");
        if (exporter->ExportStandardExcel(exportPath, progress) != 0) {
            ComPtr<IErrorInfo> failure;
            exporter->GetErrorInfo(failure);
            std::string text;
            if (failure) failure->GetErrorMsg(text);
            if (text.find("Out of memory") != std::string::npos)
                error_->SetError(1, "由于数据量太大，自动导出申报表异常，建议从【系统设置】的【申报管理】关闭该功能。");
            else if (failure)
                error_->Assign(failure.get());
            else
                error_->SetError(1, "导出申报表失败。");
            return -1;
        }
    }

    TYKYJAmendDeclare backup;
    ComPtr<IDBMechanism> db = declareDatabase();
    TransactionGuard transaction(db.get(), false);
    if (!transaction.opened()) {
        error_->SetError(1, DbFailureMessage(kDeclareDbFailed, transaction.failure()));
        LogError("TYKYJDeclareManager.DoStartAmendDeclare 开始事务失败，原因：" + transaction.failure() + "。");
        return -1;
    }
    progress->Start("正在启动申报更正，请稍候...", 100, "进度");
    ProgressFinish finish{progress};

    if (!backup.DoStartAmendDeclare(queryAs<IYKYJDeclareInfo>(info).get(), progress)) {
        ComPtr<IErrorInfo> failure;
        backup.GetErrorInfo(failure);
        error_->Assign(failure.get());
        return -1;
    }
    auto made = makeCom<TYKYJDeclareInfo>();
    made->InitialiseForAmend(sdyf, 1, info->GetSBCS() + 1);
    made->SetSBRS(info->GetSBRS());
    made->SetSBRC(info->GetSBRC());
    made->SetSRE(info->GetSRE());
    made->SetYNSE(info->GetYNSE());
    made->SetYINGKJSE(info->GetYINGKJSE());
    made->SetYKJSE(info->GetYKJSE());
    made->SetYBTSE(info->GetYBTSE());
    made->SetSYBZ(info->GetSYBZ());
    made->SetQDSY(info->GetQDSY());
    std::string sblsh;
    info->GetSBLSH(sblsh);
    made->SetYSBLSH(sblsh);
    ComPtr<IQWT_DeclareInfo> amended(static_cast<IQWT_DeclareInfo*>(made.get()));
    if (SaveDeclareInfo(amended.get()) != 0) return -1;
    if (!transaction.commit()) {
        error_->SetError(1, DbFailureMessage(kDeclareDbFailed, transaction.failure()));
        LogError("TYKYJDeclareManager.DoStartAmendDeclare 提交事务失败，原因：" + transaction.failure() + "。");
        return -1;
    }
    info->CopyFrom(amended.get());
    // The month's current return is the amendment now, whichever object the caller passed.
    if (sameText(sdyf, sdyf_) && current_.get() != info) current_ = amended;
    progress->SetPosition(100);
    if (!exportPath.empty()) {
        const std::string text =
            "启动更正申报成功，系统已自动将当前的报表数据导出到以下目录，如有需要请自行获取。\r\n" + exportPath;
        try {
            error_->SetError(2, WriteDeclareMessageFile(text));
        } catch (const std::exception& e) {
            // The amendment stands; the message then goes without its file.
            LogError(std::string("TYKYJDeclareManager.DoStartAmendDeclare 写提示文件失败：") + e.what());
            error_->SetError(1, text);
        }
    }
    writeOperationLog(amended.get(), "启动更正");
    return 0;
}

std::int32_t TYKYJDeclareManager::RevokeAmend(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kDeclareTag) + "RevokeAmend");
    try {
        ComPtr<IProgressView> view;
        if (!guardWorkflow(WorkflowOp::RevokeAmend, info, progress, view)) return -1;
        if (DoRevokeAmend(info, view.get()) != 0) return -1;
        // The item managers hold the amendment's records: they read the restored month again.
        if (auto category = GetYKYJCategoryManager()) category->ReSet();
        return 0;
    } catch (const std::exception& e) {
        return caught("RevokeAmend", e.what());
    }
}

std::int32_t TYKYJDeclareManager::DoRevokeAmend(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kDeclareTag) + "DoRevokeAmend");
    TYKYJAmendDeclare backup;
    ComPtr<IDBMechanism> db = declareDatabase();
    TransactionGuard transaction(db.get(), false);
    if (!transaction.opened()) {
        error_->SetError(1, DbFailureMessage(kDeclareDbFailed, transaction.failure()));
        LogError("TYKYJDeclareManager.DoRevokeAmend 开始事务失败，原因：" + transaction.failure() + "。");
        return -1;
    }
    if (!backup.DoRevokeAmend(queryAs<IYKYJDeclareInfo>(info).get(), progress)) {
        ComPtr<IErrorInfo> failure;
        backup.GetErrorInfo(failure);
        error_->Assign(failure.get());
        return -1;
    }
    if (!DeleteDeclareInfo(info)) return -1;
    std::string sdyf;
    info->GetSDYF(sdyf);
    ComPtr<IQWT_DeclareInfo> latest;
    LoadData(sdyf, latest);
    if (!latest) return -1;  // the month has no other return: the load's message stays
    if (!transaction.commit()) {
        error_->SetError(1, DbFailureMessage(kDeclareDbFailed, transaction.failure()));
        LogError("TYKYJDeclareManager.DoRevokeAmend 提交事务失败，原因：" + transaction.failure() + "。");
        return -1;
    }
    // The cache holds the manager's month only.
    if (sameText(sdyf, sdyf_)) current_ = latest;
    info->CopyFrom(latest.get());
    writeOperationLog(latest.get(), "撤销更正");
    return 0;
}

bool TYKYJDeclareManager::DeleteDeclareInfo(IQWT_DeclareInfo* info) {
    TraceScope trace(std::string(kDeclareTag) + "DeleteDeclareInfo");
    std::string sdyf;
    info->GetSDYF(sdyf);
    ComPtr<IDBCommand> command;
    declareDatabase()->NewCommand(0, command);
    std::string reason;
    if (!ExecCommand(command.get(), kDeleteDeclare,
                     {std::int64_t{info->GetKJYWRID()}, sdyf, std::int64_t{info->GetSBCS()}}, reason)) {
        error_->SetError(1, DbFailureMessage(kDeclareDbFailed, reason));
        LogError(Format("TYKYJDeclareManager.DeleteDeclareInfo 执行SQL【%s】异常，原因：%s。", kDeleteDeclare, reason));
        return false;
    }
    return true;
}

}  // namespace qwt::wagetax
