#pragma once
// How the views reach their services. The named host services, the global-variables and
// code-dictionary services, the guarded getters of the staff register and the category manager,
// and the accessors through the global-variables service are the kernel's (kernel/getters.h);
// this header adds the guarded getters of the view libraries' managers (the guarded getter itself
// and the column sets' are viewfw/grid/guardedservice.h, as the grids ask for them), the dictionary
// accessors and the module tracker.
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/intf/operator.h"
#include "kernel/intf/schedule.h"
#include "kernel/intf/sharedata.h"
#include "kernel/intf/zxfjkc.h"
#include "viewfw/grid/guardedservice.h"

namespace qwt::viewfw {

namespace svctext {
inline constexpr GuardedServiceText MenuManager{"创建代理版管理接口失败！", "[MenuManager]"};
inline constexpr GuardedServiceText ScheduleManager{"创建附表管理接口失败！", "[QWT_ScheduleManager]"};
inline constexpr GuardedServiceText ZXFJKCCategoryManager{"创建专项附加扣除综合管理接口失败！",
                                                          "[QWT_ZXFJKC_CategoryManager]"};
}  // namespace svctext

// The guarded getters of the managers the views use besides the kernel's (the staff register and
// the families' managers are kernel/getters.h's).
inline ComPtr<IMenuManager> GetMenuManager() { return GuardedService<IMenuManager>(svctext::MenuManager); }
// The host's attached-schedule and special-deduction services (the column sets':
// viewfw/grid/guardedservice.h).
inline ComPtr<IQWT_ScheduleManager> GetScheduleManager() {
    return GuardedService<IQWT_ScheduleManager>(svctext::ScheduleManager);
}
inline ComPtr<IQWT_ZXFJKC_CategoryManager> GetZXFJKCCategoryManager() {
    return GuardedService<IQWT_ZXFJKC_CategoryManager>(svctext::ZXFJKCCategoryManager);
}

// The host's module tracker; none when the host offers none (views then track nothing).
ComPtr<IShareDataInf> GetModuleTracker();

// Gives the kit's search boxes the staff register's pinyin initials as their keys (once; the base
// forms call it). Without the register the boxes find entries by their text only.
void InstallPinyinKeySource();

// Dictionaries of the code-dictionary service. Templates, because the dictionary interfaces are
// declared by the dictionary library: they are instantiated where the caller includes them.
template <class T>
ComPtr<T> CodeDictOf(void (ICodeDictService::*getter)(ComPtr<T>&)) {
    ComPtr<T> out;
    (GetCodeDictService().get()->*getter)(out);
    return out;
}
template <class T = IZZLXCodeDict>
ComPtr<T> GetZZLXCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetZZLXCodeDict); }
template <class T = ISDXMCodeDict>
ComPtr<T> GetSDXMCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetSDXMCodeDict); }
template <class T = IGJDQCodeDict>
ComPtr<T> GetGJDQCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetGJDQCodeDict); }
template <class T = ISYGSCodeDict>
ComPtr<T> GetSYGSCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetSYGSCodeDict); }
template <class T = IZHCSCodeDict>
ComPtr<T> GetZHCSCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetZHCSCodeDict); }
template <class T = ISIFUCodeDict>
ComPtr<T> GetSIFUCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetSIFUCodeDict); }
template <class T = IFollowHelpCodeDict>
ComPtr<T> GetFollowHelpCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetFollowHelpCodeDict); }
template <class T = IRZSGCYLXCodeDict>
ComPtr<T> GetRZSGCYLXCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetRZSGCYLXCodeDict); }
template <class T = IHZSBKTXXCodeDict>
ComPtr<T> GetHZSBKTXXCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetHZSBKTXXCodeDict); }
template <class T = ILJJZTSCodeDict>
ComPtr<T> GetLJJZTSCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetLJJZTSCodeDict); }
template <class T = IJZDZCodeDict>
ComPtr<T> GetJZDZCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetJZDZCodeDict); }
template <class T = IJMXXYHCodeDict>
ComPtr<T> GetJMXXYHCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetJMXXYHCodeDict); }
template <class T = IYQQRZTCodeDict>
ComPtr<T> GetYQQRZTCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetYQQRZTCodeDict); }
template <class T = INJLQFSCodeDict>
ComPtr<T> GetNJLQFSCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetNJLQFSCodeDict); }
template <class T = INJLQYYCodeDict>
ComPtr<T> GetNJLQYYCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetNJLQYYCodeDict); }
template <class T = IJMXXCodeDict>
ComPtr<T> GetJMXXCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetJMXXCodeDict); }
template <class T = IYXLZJZECodeDict>
ComPtr<T> GetYXLZJZECodeDict() { return CodeDictOf<T>(&ICodeDictService::GetYXLZJZECodeDict); }
template <class T = ISBFSCodeDict>
ComPtr<T> GetSBFSCodeDict() { return CodeDictOf<T>(&ICodeDictService::GetSBFSCodeDict); }

}  // namespace qwt::viewfw
