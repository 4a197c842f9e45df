#include "kernel/bo/declare/flowparts.h"

#include "kernel/info/progress.h"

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

}  // namespace qwt
