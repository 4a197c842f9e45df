#pragma once
// The host's special additional deduction service (IQWT_ZXFJKC_CategoryManager), answered from
// the agent's local deduction data: the amounts the payees declared (QWT_ZXFJKC_KCJEB, kept by
// the deduction collection; read here only) and the staff register's report state. Its start-up
// repairs of the deduction tables (IZXFJKCRepairs) are in repairs.h.
#include "kernel/com/com.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/intf/zxfjkc.h"

namespace qwt {

ComPtr<IQWT_ZXFJKC_CategoryManager> NewZXFJKCCategoryManager();
// Registers a new service as the one of IQWT_ZXFJKC_CategoryManager.
void RegisterZXFJKCCategoryManager(IServiceFactory* factory);

}  // namespace qwt
