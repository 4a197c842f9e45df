#pragma once
// How the non-resident views reach their services: the getters and accessors they use under the
// names they call them by. The getters themselves are the kernel's (kernel/getters.h) and the
// view library's (viewfw/viewservices.h); this header adds the few that only these views use and
// names the rest, so that no getter exists twice.
#include "kernel/getters.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/nonressched.h"
#include "kernel/rendezvous.h"
#include "viewfw/viewservices.h"

namespace qwt::viewfw::nonres {

namespace svctext {
inline constexpr GuardedServiceText ColumnSetManager{"创建列设置管理接口失败！", "[ColumnSetManager]"};
}  // namespace svctext

// Guarded getters: none, and the tag with the reason in the error log, when the service cannot
// be had; a later call tries again.
using viewfw::GetMenuManager;
inline ComPtr<IColumnSetManager> GetColumnSetManager() {
    return GuardedService<IColumnSetManager>(svctext::ColumnSetManager);
}
inline ComPtr<IDKDJCompanyManager> GetDOZACompanyManager() { return qwt::GetDOZACompanyManager(); }
inline ComPtr<IQWT_YKYJ_CategoryManager> GetQWT_YKYJ_CategoryManager() { return GetYKYJCategoryManager(); }

// Accessors through the global-variables service.
inline ComPtr<IPlatformManager> GetGlobalPortalAgent() { return GetGlobalPlatformManager(); }
inline ComPtr<IDBMechanism> GetGlobalDBObject() { return GetGlobalDBMechanism(); }
// The host's shared-data interface of the base functions; none without it.
inline ComPtr<IShareDataInf> GetBaseFuncsSubService() { return GetModuleTracker(); }

// Dictionaries these views read besides those of viewservices.h.
template <class T = IJMXXCodeDict>
ComPtr<T> GetJMXXCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetJMXXCodeDict); }
template <class T = IYXLZJZECodeDict>
ComPtr<T> GetYXLZJZECodeDict() { return CodeDictOf<T>(&ICodeDictService::GetYXLZJZECodeDict); }
template <class T = IJZDZCodeDict>
ComPtr<T> GetJZDZCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetJZDZCodeDict); }
template <class T = IJMXXYHCodeDict>
ComPtr<T> GetJMXXYHCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetJMXXYHCodeDict); }
template <class T = ISBFSCodeDict>
ComPtr<T> GetSBFSCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetSBFSCodeDict); }

// The plain address of an interface reference, its count untouched: grids keep such addresses
// of objects an item list owns, so the list must outlive the grid's rows.
inline void* InterfaceToPointer(IInterface* intf) { return static_cast<void*>(intf); }

// ---- the schedule views' managers (helper block: schedules) ----
// The factory's one instance of a schedule manager, made on first use; none when the library that
// holds it is not installed. No slot is kept: a view library may go before the factory does.
template <class I>
ComPtr<I> ScheduleManagerOf() {
    auto factory = GetServiceFactory();
    if (!factory) return {};
    ComPtr<IInterface> inst;
    factory->GetService(I::IID, inst);
    if (!inst) {
        if (!factory->CreateService(serviceIidOf<I>().toString(), I::IID, inst) || !inst) return {};
        factory->RegisterService(I::IID, inst.get());
    }
    return inst.template as<I>();
}
inline ComPtr<IQWT_FJM_JMXXManager> GetFJMJMXXManager() { return ScheduleManagerOf<IQWT_FJM_JMXXManager>(); }
inline ComPtr<IFJM_GQZRFB_Manager> GetFJMGQZRFBManager() { return ScheduleManagerOf<IFJM_GQZRFB_Manager>(); }

}  // namespace qwt::viewfw::nonres
