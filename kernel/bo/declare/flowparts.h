#pragma once
// Small helpers the families' declaration workflows use around the shared steps: a record's text,
// the progress view an operation reports to, and what an amendment takes over from the return it
// replaces.
#include <functional>
#include <string>

#include "kernel/bo/declare/answers.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"

namespace qwt {

std::string DeclareInfoText(IQWT_DeclareInfo* info, void (IQWT_DeclareInfo::*getter)(std::string&));

// The caller's progress view, else the default one.
ComPtr<IProgressView> DeclareProgressView(IProgressView* given);

// The counts, amounts and flags of the replaced return, and its serial as the amendment's original
// serial (YSBLSH); the family sets the rest of the amendment's record.
void CarryIntoAmendment(IQWT_DeclareInfo* replaced, IQWT_DeclareInfo* amend);

// Whether latest (the month's newest record, none for none) is the record info.
bool IsLatestDeclare(IQWT_DeclareInfo* latest, IQWT_DeclareInfo* info);

// The gates every family's send passes first, whichever view asks: the month within its legal
// declaration period, and every payee with records of the month (their ids read by the family's
// manager) reported to the servers successfully. False with the clerk's message in error.
bool DeclareSendGatesPass(IQWT_DeclareManager* manager, const std::string& month, IProgressView* progress,
                          IErrorInfo* error);

// The close of an invalidation the servers answered (answered: the record as they left it): the
// answer's message, in error, stays the agent's whatever storing does; store keeps the answered
// record and may hand back the one to keep instead (false: -1, its reason in error). Then info
// takes it, the view reaches its end and the operation log gets the family's line.
std::int32_t FinishInvalidation(const DeclareFamily& family, IErrorInfo* error, IQWT_DeclareInfo* info,
                                ComPtr<IQWT_DeclareInfo> answered, IProgressView* progress,
                                const std::function<bool(ComPtr<IQWT_DeclareInfo>&)>& store);

}  // namespace qwt
