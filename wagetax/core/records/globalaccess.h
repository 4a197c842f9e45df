#pragma once
// How wagetaxcore reaches the services it does not implement and the kernel's getters do not
// cover: cached getters of the neighbours' managers, the host's busy-state object, and creators
// of fresh kernel objects. The getters of registered services and the accessors through the
// global-variables service are the kernel's (kernel/getters.h); GetGlobalVars and every
// accessor through it raise ServiceError ("创建全局访问接口失败！") when the service cannot be had.
// The getters with a log tag never raise: they log the tag followed by the failure text and hand
// out none.
//
// The kernel's CreateErrorInfo (a fresh IErrorInfo through the export "NewErrorInfo") and
// NewColumnInfo serve this library unchanged.
#include <string>

#include "kernel/bo/declare/taxmldicts.h"
#include "kernel/bo/itemmgr/support.h"

#include "kernel/getters.h"
#include "kernel/intf/db.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/hostsvc.h"
#include "kernel/intf/net.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/schedule.h"
#include "kernel/intf/sharedata.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/zxfjkc.h"

namespace qwt::wagetax {

// Registry id of the yearly basic-deduction list's service, which this library only holds.
inline constexpr Guid Jcfy6wManagerIID = Guid::parse("{F557F2B1-8929-4103-BB5D-7E266D4EBECB}");

// ---- getters of the services reached through the factory -----------------------------------
// The declaration sub-table manager (this library's own, registered by the declaration unit) and
// the yearly basic-deduction list as the instance's identity; take them as their interface with
// As below (IQWT_YKYJ_SBCBManager for the first).
void GetYKYJSBCBManager(ComPtr<IInterface>& out);
void GetJcfy6wManager(ComPtr<IInterface>& out);
void GetCZYManager(ComPtr<ICZYManager>& out);
// The host's schedule manager (the month's donation schedule); none, logged, when the host has none.
void GetScheduleManager(ComPtr<IQWT_ScheduleManager>& out);
// The host's special-deduction service and this library's calculation manager, as the checks
// before a send ask them; none, logged, when they cannot be had.
void GetZXFJKCCategoryManager(ComPtr<IQWT_ZXFJKC_CategoryManager>& out);
void GetTaxCalcManager(ComPtr<IYKYJTaxCalcManager>& out);
template <ComInterface I>
void As(const ComPtr<IInterface>& instance, ComPtr<I>& out) {
    out = instance.template as<I>();
}

// The host's busy-state object (through the base functions of the global variables); callers
// set state 4 before a long operation and 5 after it. None when the host offers none.
void GetBusyIndicator(ComPtr<IShareDataInf>& out);

// The creators of fresh column lists, page and export descriptors are the item managers' shared
// support (kernel/bo/itemmgr/support.h).

// ReportPayees: kernel/bo/declare/taxmldicts.h.

// Forgets the cached services at unload, so the factory no longer writes into the caches.
void ReleaseServiceCaches();

}  // namespace qwt::wagetax
