#pragma once
// The service getters: the host's named services, the singletons of other libraries, and the
// convenience accessors through the global-variables service. Each asks the factory only while
// its module variable is empty.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/company.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/hostsvc.h"
#include "kernel/intf/identity.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"

namespace qwt {

// Named ("Default") services of the host.
ComPtr<IUIService> GetUIService();
ComPtr<IExcelService> GetExcelService();
ComPtr<ITextService> GetDefaultTextService();
ComPtr<IBaseFuncs> GetBaseFuncs();
ComPtr<IHttpClient> GetHttpClient();
ComPtr<IPlatformManager> GetPlatformManager();
// Singletons of globalsvc.
ComPtr<IGlobalVars> GetGlobalVars();
ComPtr<ICodeDictService> GetCodeDictService();
// One dictionary of the code-dictionary service, e.g. GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
// raises ServiceError("创建编码字典访问接口失败！") when the service or the dictionary cannot be
// had. The caller includes the dictionary's interface (kernel/intf/codedict.h).
template <class Dict>
ComPtr<Dict> GetCodeDict(void (ICodeDictService::*getter)(ComPtr<Dict>&)) {
    ComPtr<Dict> dict;
    if (auto service = GetCodeDictService()) (service.get()->*getter)(dict);
    if (!dict) throw ServiceError("创建编码字典访问接口失败！");
    return dict;
}
// The staff register of payeecore; TryGetTaxNsrManager hands out none (and logs) instead of
// raising.
ComPtr<ITaxNsrManager> GetTaxNsrManager();
ComPtr<ITaxNsrManager> TryGetTaxNsrManager();
// Guarded singletons of other libraries: none (and an error log line) when unavailable.
ComPtr<IDKDJCompanyManager> GetDOZACompanyManager();
ComPtr<IIdentityManager> GetIdentityManager();
ComPtr<ISBMMManager> GetSBMMManager();
ComPtr<IQWT_YKYJ_CategoryManager> GetYKYJCategoryManager();
// The comprehensive-income family's previous-period amounts and cumulative calculation.
ComPtr<IYKYJPreviousTaxManager> GetYKYJPreviousTaxManager();
ComPtr<IYKYJTaxCalcManager> GetYKYJTaxCalcManager();
ComPtr<IQWT_FLSD_CategoryManager> GetFLSDCategoryManager();
ComPtr<IQWT_FJM_CategoryManager> GetFJMCategoryManager();

// Convenience accessors through the global-variables service: they raise what GetGlobalVars
// raises and hand out what the service hands out (none when it fails, its error kept there).
ComPtr<IBaseFuncs> GetGlobalBaseFuncs();
ComPtr<IDBMechanism> GetGlobalDBMechanism();
ComPtr<IDBQuery> GetGlobalDBQuery();
ComPtr<IUIService> GetGlobalUIService();
ComPtr<IExcelService> GetGlobalExcelService();
ComPtr<ITextService> GetGlobalTextService();
ComPtr<IPlatformManager> GetGlobalPlatformManager();
ComPtr<ISubAppInfo> GetGlobalSubAppInfo();
ComPtr<ISysConfig> GetGlobalSysConfig();
ComPtr<IUserConfig> GetGlobalUserConfig();
ComPtr<ISystemBusinessInfo> GetGlobalSystemBusinessInfo();
ComPtr<INetManager> GetGlobalNetManagerCloud();
ComPtr<INetManager> GetGlobalNetManagerSxfw();
ComPtr<IHttpClient> GetGlobalCloudHttpClient();
// The agent's record; none, and nothing raised, when the service fails to hand it out (a
// missing global-variables service still raises).
ComPtr<IKjywrInfo> GetGlobalKjywrInfo();
// The file key the installation data and the tax servers share (never for what is kept here).
std::string GetGlobalFileKey();

// The installation's key of a purpose (kernel/rtl/installsecret.h) through the platform manager;
// raises std::runtime_error when the platform has none to give.
std::string GetInstallationKey(IPlatformManager* platform, const char* purpose, std::int32_t bytes = 32);

// Generic forms of the getters, for services of later libraries. Slot is the module variable
// (an uncounted reference the factory may set to none).
// Slot is registered with the factory, so it is set to none when the factory releases the service.
ComPtr<IInterface> GetNamedServiceInstance(const Guid& iid, const std::string& className, const char* failureText,
                                           IInterface*& slot);
ComPtr<IInterface> GetSingletonInstance(const Guid& iid, const std::string& className, const char* failureText,
                                        IInterface*& slot);
// The singleton registered under the GUID (its text the class name), or none with the tag and
// the reason in the error log: for a library's own managers, which a caller tests for.
ComPtr<IInterface> TryGetSingletonInstance(const Guid& iid, const char* failureText, const char* logTag,
                                           IInterface*& slot);
// The same for a service that may not be installed (an optional part of the program): none, with
// an information line only, when the factory cannot make it.
ComPtr<IInterface> FindOptionalSingleton(const Guid& iid, const char* logTag, IInterface*& slot);
// Forgets a singleton slot at unload, so the factory no longer writes into it.
void ReleaseSingletonSlot(IInterface*& slot);

// The class name (the GUID's text) is made only when the slot is empty: the getters are asked
// for on every use, often per row.
template <ComInterface I>
ComPtr<I> getNamedService(const char* failureText, IInterface*& slot) {
    auto inst = slot ? ComPtr<IInterface>(slot)
                     : GetNamedServiceInstance(I::IID, serviceIidOf<I>().toString(), failureText, slot);
    auto typed = inst.template as<I>();
    if (!typed) throw ServiceError(failureText);
    return typed;
}
template <ComInterface I>
ComPtr<I> getSingleton(const char* failureText, IInterface*& slot) {
    auto inst = slot ? ComPtr<IInterface>(slot)
                     : GetSingletonInstance(I::IID, serviceIidOf<I>().toString(), failureText, slot);
    auto typed = inst.template as<I>();
    if (!typed) throw ServiceError(failureText);
    return typed;
}
// The guarded form is for callers that go on without the service (a family whose library is not
// installed): its absence is worth a warning, not an error.
template <ComInterface I>
ComPtr<I> getGuardedSingleton(const char* failureText, const char* logTag, IInterface*& slot) {
    try {
        return getSingleton<I>(failureText, slot);
    } catch (const std::exception& e) {
        LogWarning(std::string(logTag) + e.what());
        return {};
    }
}

}  // namespace qwt
