#pragma once
// How the non-resident views reach their services: the getters and accessors they use under the
// names they call them by. The getters themselves are the kernel's (kernel/getters.h) and the
// view library's (viewfw/viewservices.h); this header adds the few that only these views use and
// names the rest, so that no getter exists twice.
#include "kernel/getters.h"
#include "kernel/intf/operator.h"
#include "viewfw/viewservices.h"

namespace qwt::viewfw::nonres {

// Guarded getters: none, and the tag with the reason in the error log, when the service cannot
// be had; a later call tries again.
using viewfw::GetColumnSetManager;
using viewfw::GetMenuManager;
inline ComPtr<IDKDJCompanyManager> GetDOZACompanyManager() { return qwt::GetDOZACompanyManager(); }
inline ComPtr<IQWT_YKYJ_CategoryManager> GetQWT_YKYJ_CategoryManager() { return GetYKYJCategoryManager(); }

// Accessors through the global-variables service.
inline ComPtr<IPlatformManager> GetGlobalPortalAgent() { return GetGlobalPlatformManager(); }
// The host's shared-data interface of the base functions; none without it.
inline ComPtr<IShareDataInf> GetBaseFuncsSubService() { return GetModuleTracker(); }

// Dictionaries these views read besides those of viewservices.h.
template <class T = IJMXXCodeDict>
ComPtr<T> GetJMXXCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetJMXXCodeDict); }
template <class T = IYXLZJZECodeDict>
ComPtr<T> GetYXLZJZECodeDict() { return CodeDictOf<T>(&ICodeDictService::GetYXLZJZECodeDict); }
using viewfw::GetJMXXYHCodeDict;
using viewfw::GetJZDZCodeDict;
template <class T = ISBFSCodeDict>
ComPtr<T> GetSBFSCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetSBFSCodeDict); }

// The plain address of an interface reference, its count untouched: grids keep such addresses
// of objects an item list owns, so the list must outlive the grid's rows.
inline void* InterfaceToPointer(IInterface* intf) { return static_cast<void*>(intf); }

}  // namespace qwt::viewfw::nonres
