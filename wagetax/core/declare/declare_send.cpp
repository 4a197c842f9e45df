// Sending a return through the families' one sending (kernel/bo/declare/steps.h): the month is
// locked, the return's documents are written into one archive, and the archive goes to the tax
// servers. A refusal, or a request that never left, takes the lock back; a network failure keeps
// it, so that the agent asks for the feedback instead of declaring twice.
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/bo/declare/steps.h"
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

// After the guard passes, view is never null: it is the caller's progress or a do-nothing one. The
// steps below therefore call it without a check. The guard runs first, so a refused return never
// reaches the sending.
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

// Supplies what is particular to this manager as callbacks, while the shared Send decides when
// each one runs. The callbacks capture this, so the manager must outlive the call.
bool TYKYJDeclareManager::DoDeclare(IQWT_DeclareInfo* info, IProgressView* progress) {
    DeclareSendParts parts;
    parts.generate = [this](IQWT_DeclareInfo* r, std::string& package, IProgressView* view) {
        std::vector<std::string> files;
        // Taking the front element below relies on GenerateReportFile returning true only with
        // exactly one file in the list.
        if (!GenerateReportFile(r, files, view)) return false;
        package = files.front();
        return true;
    };
    parts.logSent = [this](IQWT_DeclareInfo* r) { return writeOperationLog(r, "发送申报"); };
    parts.caught = [this](const std::exception& e) { caught("DoDeclare", e.what()); };
    // The busy state is handed over as a pointer to void, so the shared code need not know its
    // type. The shared pointer remembers the real destructor, and the state ends when the last
    // holder lets go.
    parts.whileSending = [] { return std::static_pointer_cast<void>(std::make_shared<DeclareBusyState>()); };
    parts.tag = "TYKYJDeclareManager.DoDeclare";
    // Saving through SaveDeclareInfo keeps its type check, and the status record is written from
    // there when the stored state changed.
    DeclareSteps steps(YkyjDeclareFamily(), error_.get(), [this](IQWT_DeclareInfo* r) { return SaveDeclareInfo(r) == 0; },
                       [](IQWT_DeclareInfo* r) { return declareWorkingCopy(r); });
    return steps.Send(info, progress, parts);
}

// Succeeds only when the generator delivers exactly one file: none is reported as lost, and two or
// more as badly organised. On failure files stays empty, because it is cleared first and filled
// only in the successful branch. The progress view must not be null.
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
            // Copied while the generator still exists, as it is destroyed at the end of this
            // block.
            error_->Assign(generator.GetErrorInfo().get());
            return false;
        }
    }
    const int count = list->GetCount();
    if (count == 1) {
        // The empty entry is added first so that GetString can write straight into it.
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

// Passing the manager's error object means a false return leaves its text where the callers read
// it; DoGetTaxPaymentResult fetches its log message from there.
bool TYKYJDeclareManager::DoSendRequestJSon(const std::string& code, bool& businessError, std::string& response,
                                            std::string& requestText) {
    TraceScope trace(std::string(kDeclareTag) + "DoSendRequestJSon");
    return SendDeclareRequest(code, businessError, response, requestText, error_.get());
}

}  // namespace qwt::wagetax
