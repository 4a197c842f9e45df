#pragma once
// Small pieces the families' declaration workflows use around the shared steps: a record's text,
// the progress view an operation reports to, and what an amendment takes over from the return it
// replaces.
#include <string>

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

}  // namespace qwt
