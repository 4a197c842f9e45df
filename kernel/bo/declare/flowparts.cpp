/*
 * Shared steps of the families' declaration workflows: the checks before a send, the filling of an
 * amendment from the return it replaces, and the close of an invalidation. In the send checks a
 * refusal or failed load returns false with its text in the caller's error object, while a missing
 * service throws, so callers must handle both.
 */
#include "kernel/bo/declare/flowparts.h"

#include "kernel/bo/declare/workflow.h"
#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/payees.h"
#include "kernel/info/progress.h"
#include "kernel/rendezvous.h"

namespace qwt {

std::string DeclareInfoText(IQWT_DeclareInfo* info, void (IQWT_DeclareInfo::*getter)(std::string&)) {
    std::string text;
    (info->*getter)(text);
    return text;
}

ComPtr<IProgressView> DeclareProgressView(IProgressView* given) {
    return given ? ComPtr<IProgressView>(given) : DefaultProgressView();
}

bool DeclareSendGatesPass(IQWT_DeclareManager* manager, const std::string& month, IProgressView* progress,
                          IErrorInfo* error) {
    ComPtr<ISystemBusinessInfo> periods = GetGlobalSystemBusinessInfo();
    if (!periods) throw ServiceError("创建全局访问接口失败！");
    if (!periods->IsInDeclareTime()) {
        error->SetError(1, "当前所选税款所属月份未到法定申报期，您无法提交申报表，请于法定申报期内办理申报。");
        return false;
    }
    ComPtr<IStringList> ids;
    if (manager->LoadAllNsridListBySDYF(month, ids, progress) != 0) {
        ComPtr<IErrorInfo> reason;
        manager->GetErrorInfo(reason);
        // The manager may hand back the very object passed as error; it already holds the reason
        // then and is not assigned to itself.
        if (reason && reason.get() != error) error->Assign(reason.get());
        std::string text;
        error->GetErrorMsg(text);
        if (text.empty()) error->SetError(1, "读取本月申报人员失败，无法检查人员报送状态。");
        return false;
    }
    // Without payees there is no reporting state to check, so this gate passes; DeskSendRefusal is
    // what stops a return without payees.
    if (!ids || ids->GetCount() == 0) return true;
    ComPtr<ITaxNsrManager> payees = TryGetTaxNsrManager();
    if (!payees) throw ServiceError("创建人员管理接口失败，无法检查人员报送状态。");
    if (payees->HasDeclareFailData(ids.get(), DeclareProgressView(progress).get())) {
        error->SetError(1, "您准备提交的申报表中，存在人员信息报送状态不是【报送成功】的人员，请先通过【人员信息采集】功能报送"
                           "成功后，再提交申报。");
        return false;
    }
    return true;
}

void CarryIntoAmendment(IQWT_DeclareInfo* replaced, IQWT_DeclareInfo* amend) {
    amend->SetSBRS(replaced->GetSBRS());
    amend->SetSBRC(replaced->GetSBRC());
    amend->SetSRE(replaced->GetSRE());
    amend->SetYNSE(replaced->GetYNSE());
    amend->SetYINGKJSE(replaced->GetYINGKJSE());
    amend->SetYKJSE(replaced->GetYKJSE());
    amend->SetYBTSE(replaced->GetYBTSE());
    amend->SetSYBZ(replaced->GetSYBZ());
    amend->SetQDSY(replaced->GetQDSY());
    // The replaced return's SBLSH becomes the amendment's YSBLSH, not its SBLSH.
    amend->SetYSBLSH(DeclareInfoText(replaced, &IQWT_DeclareInfo::GetSBLSH));
}

bool IsLatestDeclare(IQWT_DeclareInfo* latest, IQWT_DeclareInfo* info) {
    // Compared by SBXH, not by pointer, since two objects can hold the same record.
    return latest && DeclareInfoText(latest, &IQWT_DeclareInfo::GetSBXH) == DeclareInfoText(info, &IQWT_DeclareInfo::GetSBXH);
}

std::int32_t FinishInvalidation(const DeclareFamily& family, IErrorInfo* error, IQWT_DeclareInfo* info,
                                ComPtr<IQWT_DeclareInfo> answered, IProgressView* progress,
                                const std::function<bool(ComPtr<IQWT_DeclareInfo>&)>& store) {
    // Keeps the message already in error, as store may overwrite it; a failed store leaves error
    // as it stands then.
    ComPtr<IErrorInfo> message = CreateErrorInfo();
    message->Assign(error);
    if (!store(answered)) return -1;
    error->Assign(message.get());
    // Copied only after store succeeds, and from answered as store left it, since store takes it
    // by reference.
    info->CopyFrom(answered.get());
    progress->SetPosition(100);
    // A failed log entry does not undo the invalidation: it is noted and 0 still returned. The
    // note must follow the Assign above, which would overwrite it.
    if (!WriteDeclareOperationLog(family, info, "作废申报")) NoteUnloggedAction(error, "作废申报");
    return 0;
}

}  // namespace qwt
