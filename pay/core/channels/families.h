#pragma once
// The income families' declarations for the payment channels, through the families' payment
// services (access.h): every declaration of the installed families in family order, and a
// declaration handed back to the family that owns it. A failing family's error information is
// copied into the caller's; a family without error information gives the database failure text.
#include <cstdint>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/ykyj.h"

namespace qwt::pay {

// A new empty declaration list.
ComPtr<IQWT_DeclareInfos> NewDeclareList();
// Into list (made when none, emptied first): 0, or -1 with the failing family's error (the
// earlier families' records stay).
std::int32_t LoadPayDeclarations(ComPtr<IQWT_DeclareInfos>& list, IErrorInfo* error);
// 0 (also for a report category no family owns, or a family not installed), or -1.
std::int32_t SavePayDeclaration(IQWT_DeclareInfo* info, IErrorInfo* error);

}  // namespace qwt::pay
