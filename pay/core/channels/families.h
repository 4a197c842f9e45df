#pragma once
// The income families' declarations as an interface list, for the services whose operations hand
// one over (the families are read by access.h's LoadPayDeclarations).
#include <cstdint>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/ykyj.h"

namespace qwt::pay {

// A new empty declaration list.
ComPtr<IQWT_DeclareInfos> NewDeclareList();
// Into list (made when none, emptied first): 0, or -1 with the failing family's error (the
// earlier families' records stay).
std::int32_t LoadPayDeclarationList(ComPtr<IQWT_DeclareInfos>& list, IErrorInfo* error);

}  // namespace qwt::pay
