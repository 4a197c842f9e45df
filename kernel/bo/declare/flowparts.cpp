#include "kernel/bo/declare/flowparts.h"

#include "kernel/bo/declare/workflow.h"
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
    amend->SetYSBLSH(DeclareInfoText(replaced, &IQWT_DeclareInfo::GetSBLSH));
}

bool IsLatestDeclare(IQWT_DeclareInfo* latest, IQWT_DeclareInfo* info) {
    return latest && DeclareInfoText(latest, &IQWT_DeclareInfo::GetSBXH) == DeclareInfoText(info, &IQWT_DeclareInfo::GetSBXH);
}

std::int32_t FinishInvalidation(const DeclareFamily& family, IErrorInfo* error, IQWT_DeclareInfo* info,
                                ComPtr<IQWT_DeclareInfo> answered, IProgressView* progress,
                                const std::function<bool(ComPtr<IQWT_DeclareInfo>&)>& store) {
    ComPtr<IErrorInfo> message = CreateErrorInfo();
    message->Assign(error);
    if (!store(answered)) return -1;
    error->Assign(message.get());
    info->CopyFrom(answered.get());
    progress->SetPosition(100);
    WriteDeclareOperationLog(family, info, "作废申报");
    return 0;
}

}  // namespace qwt
