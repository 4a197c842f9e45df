#pragma once
// How sharexfer reaches its own two services and the small routines its parts share: the item
// manager and the declaration manager by GUID (asked of the factory once, then held), the current
// periods, and the payee a record of this family stands for.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/sharexfer.h"

namespace qwt::sharexfer {

inline constexpr const char* kXSGCaption = "限售股转让所得";
inline constexpr const char* kXSGBusinessType = "A061005002";

// Raise ServiceError naming the service when it cannot be had.
ComPtr<IQWT_FLSD_XSGMgr> GetXSGMgr();
ComPtr<IQWT_XSGZR_DeclareManager> GetXSGDeclareManager();
// Empties the held references (the library unloads).
void ReleaseShareXferServices();

// The current income and withholding months ("yyyyMM") of the tax periods.
std::string XSGCurrentSDYF();
std::string XSGCurrentKJYF();

// The payee loader of every record the family makes: the three collective payees (the
// shareholders group only for a listed company; the summary payee without a name), else the
// staff register's loaded payee of that id; none otherwise.
void LoadXSGPayee(const std::string& nsrid, ComPtr<INsrItem>& out);

}  // namespace qwt::sharexfer
