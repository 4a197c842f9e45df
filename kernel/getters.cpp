/*
 * Finds the program's shared services through the service factory and hands each out as a counted
 * reference. A getter keeps an uncounted pointer in a static slot; while that is empty it looks
 * the service up, creates and registers it if there is none yet, fills the slot and gives the
 * slot's address to the factory, which can then empty it. Strict getters raise ServiceError on
 * failure, guarded ones log and return none. The GetGlobal accessors go through the
 * global-variables service instead, so they need GetGlobalVars to succeed first.
 */
#include "kernel/getters.h"

#include <algorithm>
#include <stdexcept>
#include <vector>

#include "kernel/intf/net.h"

namespace qwt {

namespace {

// Every module variable a getter filled. When the library goes away its variables are withdrawn
// from the factory first, so the factory never writes into unmapped memory. Built on first use
// and owning its own list, so no other static can be destroyed before it needs it.
class FilledSlots {
public:
    // Addresses of the callers' pointer variables, not of services; rememberSlot keeps each
    // address once.
    std::vector<IInterface**> slots;
    // With no factory left there is nothing to withdraw from, and the slots are only set to none.
    ~FilledSlots() {
        auto f = GetServiceFactory();
        for (IInterface** slot : slots) {
            if (f) f->RemoveInterfaceRef(slot);
            *slot = nullptr;
        }
    }
};

// The static sits inside the function, so the first use builds it; the list is returned by
// reference because callers change it in place.
std::vector<IInterface**>& filledSlots() {
    static FilledSlots registry;
    return registry.slots;
}

// Takes the slot by reference because its address is what gets registered; a copied pointer would
// give the factory a local variable to clear.
void rememberSlot(IServiceFactory* f, IInterface*& slot) {
    if (!f->HasInterfaceRef(&slot)) f->AddInterfaceRef(&slot);
    auto& all = filledSlots();
    // A slot the factory has emptied is filled again later and comes back with the same address,
    // so it must not be listed twice.
    if (std::find(all.begin(), all.end(), &slot) == all.end()) all.push_back(&slot);
}

}  // namespace

// Lookup comes before creation, so a service registered by another library under the same GUID and
// "Default" is shared, not made a second time.
ComPtr<IInterface> GetNamedServiceInstance(const Guid& iid, const std::string& className, const char* failureText,
                                           IInterface*& slot) {
    // The slot itself holds no count; wrapping it in a ComPtr gives the caller a reference of its
    // own.
    if (slot) return ComPtr<IInterface>(slot);
    auto f = GetServiceFactory();
    if (!f) throw ServiceError(failureText);
    ComPtr<IInterface> inst;
    f->GetNamedService(iid, "Default", inst);
    if (!inst) {
        // Creation can fail in two ways, a false result or a true one with no object, and both end
        // in the same error.
        if (!f->CreateNamedService(className, iid, "Default", inst) || !inst) throw ServiceError(failureText);
        // Registered before the slot is filled, since the uncounted slot cannot keep the object
        // alive once inst is gone.
        f->RegisterNamedService(iid, "Default", inst.get());
    }
    // The factory keeps it alive; the slot is withdrawn when the factory releases it.
    slot = inst.get();
    rememberSlot(f.get(), slot);
    return inst;
}

// Turns the exceptions of GetSingletonInstance into a log line and an empty result. Only
// exceptions derived from std::exception are caught; others still reach the caller.
ComPtr<IInterface> TryGetSingletonInstance(const Guid& iid, const char* failureText, const char* logTag,
                                           IInterface*& slot) {
    try {
        if (slot) return ComPtr<IInterface>(slot);
        return GetSingletonInstance(iid, iid.toString(), failureText, slot);
    } catch (const std::exception& e) {
        LogError(std::string(logTag) + e.what());
        return {};
    }
}

// The text "not installed" only satisfies the parameter of GetSingletonInstance: the handler drops
// the exception and logs the tag and the GUID instead.
ComPtr<IInterface> FindOptionalSingleton(const Guid& iid, const char* logTag, IInterface*& slot) {
    try {
        if (slot) return ComPtr<IInterface>(slot);
        return GetSingletonInstance(iid, iid.toString(), "not installed", slot);
    } catch (const std::exception&) {
        LogInfo(std::string(logTag) + "未安装：" + iid.toString());
        return {};
    }
}

// Works like GetNamedServiceInstance, but the service is found by its GUID alone, without an
// instance name.
ComPtr<IInterface> GetSingletonInstance(const Guid& iid, const std::string& className, const char* failureText,
                                        IInterface*& slot) {
    if (slot) return ComPtr<IInterface>(slot);
    auto f = GetServiceFactory();
    if (!f) throw ServiceError(failureText);
    ComPtr<IInterface> inst;
    f->GetService(iid, inst);
    if (!inst) {
        if (!f->CreateService(className, iid, inst) || !inst) throw ServiceError(failureText);
        f->RegisterService(iid, inst.get());
    }
    slot = inst.get();
    rememberSlot(f.get(), slot);
    return inst;
}

// Undoes rememberSlot: the address leaves the factory and the local list, so neither writes to it
// again. The service is not released, because the slot never held a count. An address that was not
// listed leaves the list unchanged.
void ReleaseSingletonSlot(IInterface*& slot) {
    if (auto f = GetServiceFactory()) f->RemoveInterfaceRef(&slot);
    auto& all = filledSlots();
    all.erase(std::remove(all.begin(), all.end(), &slot), all.end());
    slot = nullptr;
}

// The pattern of the getters below: a static slot starts as none and is passed by reference to the
// template, which skips the factory while the slot is filled. The text is the message of the
// ServiceError raised on failure.
ComPtr<IUIService> GetUIService() {
    static IInterface* slot = nullptr;
    return getNamedService<IUIService>("创建通用界面管理接口失败！", slot);
}

ComPtr<IExcelService> GetExcelService() {
    static IInterface* slot = nullptr;
    return getNamedService<IExcelService>("创建Excel管理组件接口失败！", slot);
}

ComPtr<ITextService> GetDefaultTextService() {
    static IInterface* slot = nullptr;
    return getNamedService<ITextService>("创建文本文件管理组件接口失败！", slot);
}

ComPtr<IBaseFuncs> GetBaseFuncs() {
    static IInterface* slot = nullptr;
    return getNamedService<IBaseFuncs>("创建公共函数集组件接口失败！", slot);
}

ComPtr<IHttpClient> GetHttpClient() {
    static IInterface* slot = nullptr;
    return getNamedService<IHttpClient>("创建基础网络通信组件接口失败！", slot);
}

ComPtr<IPlatformManager> GetPlatformManager() {
    static IInterface* slot = nullptr;
    return getNamedService<IPlatformManager>("创建门户代理平台组件接口失败！", slot);
}

// Every fromGlobalVars accessor passes through here, so its ServiceError is what they raise when
// the service is missing.
ComPtr<IGlobalVars> GetGlobalVars() {
    static IInterface* slot = nullptr;
    return getSingleton<IGlobalVars>("创建全局访问接口失败！", slot);
}

ComPtr<ICodeDictService> GetCodeDictService() {
    static IInterface* slot = nullptr;
    return getSingleton<ICodeDictService>("创建编码字典访问接口失败！", slot);
}

namespace {
IInterface* g_taxNsrManager = nullptr;  // shared by both getters of the staff register
}  // namespace

ComPtr<ITaxNsrManager> GetTaxNsrManager() {
    return getSingleton<ITaxNsrManager>("创建纳税人管理接口失败！", g_taxNsrManager);
}

// Shares the slot with GetTaxNsrManager, so whichever runs first fills it for both; only the
// handling of failure differs.
ComPtr<ITaxNsrManager> TryGetTaxNsrManager() {
    return getGuardedSingleton<ITaxNsrManager>("创建纳税人管理接口失败！", "[TaxNsrManager]", g_taxNsrManager);
}

// From here on the getters are guarded: a failed lookup costs a warning and returns none, and the
// slot stays empty, so the next call tries again.
ComPtr<IDKDJCompanyManager> GetDOZACompanyManager() {
    static IInterface* slot = nullptr;
    return getGuardedSingleton<IDKDJCompanyManager>("创建代扣代缴系统管理接口失败！", "[DOZACompanyManager]", slot);
}

ComPtr<IIdentityManager> GetIdentityManager() {
    static IInterface* slot = nullptr;
    return getGuardedSingleton<IIdentityManager>("创建身份认证管理接口失败！", "[IdentityManager]", slot);
}

ComPtr<ISBMMManager> GetSBMMManager() {
    static IInterface* slot = nullptr;
    return getGuardedSingleton<ISBMMManager>("创建申报密码管理接口失败！", "[SBMMManager]", slot);
}

ComPtr<IQWT_YKYJ_CategoryManager> GetYKYJCategoryManager() {
    static IInterface* slot = nullptr;
    return getGuardedSingleton<IQWT_YKYJ_CategoryManager>("创建所得项目管理接口失败！", "[QWT_YKYJ_CategoryManager]", slot);
}

ComPtr<IYKYJPreviousTaxManager> GetYKYJPreviousTaxManager() {
    static IInterface* slot = nullptr;
    return getGuardedSingleton<IYKYJPreviousTaxManager>("创建预扣预缴往月累计数据下载管理接口失败！",
                                                        "[YKYJPreviousTaxManager]", slot);
}

ComPtr<IYKYJTaxCalcManager> GetYKYJTaxCalcManager() {
    static IInterface* slot = nullptr;
    return getGuardedSingleton<IYKYJTaxCalcManager>("创建预扣预缴累计不平均计税管理接口失败！", "[YKYJTaxCalcManager]",
                                                    slot);
}

ComPtr<IQWT_FLSD_CategoryManager> GetFLSDCategoryManager() {
    static IInterface* slot = nullptr;
    return getGuardedSingleton<IQWT_FLSD_CategoryManager>("创建填写报表模式管理接口失败！", "[CategoryManager]", slot);
}

ComPtr<IQWT_FJM_CategoryManager> GetFJMCategoryManager() {
    static IInterface* slot = nullptr;
    return getGuardedSingleton<IQWT_FJM_CategoryManager>("创建填写报表模式管理接口失败！", "[QWT_FJM_CategoryManager]", slot);
}

namespace {
// T is deduced from the member function passed in, so the accessor's return type and the service's
// getter must agree or the code does not compile. The temporary from GetGlobalVars holds the
// service until the call has ended.
template <class T>
ComPtr<T> fromGlobalVars(void (IGlobalVars::*getter)(ComPtr<T>&)) {
    ComPtr<T> out;
    (GetGlobalVars().get()->*getter)(out);
    return out;
}
}  // namespace

ComPtr<IBaseFuncs> GetGlobalBaseFuncs() { return fromGlobalVars(&IGlobalVars::GetGlobalBaseFuncs); }
ComPtr<IDBMechanism> GetGlobalDBMechanism() { return fromGlobalVars(&IGlobalVars::GetGlobalDBMechanism); }
ComPtr<IDBQuery> GetGlobalDBQuery() { return fromGlobalVars(&IGlobalVars::GetDBQuery); }
ComPtr<IUIService> GetGlobalUIService() { return fromGlobalVars(&IGlobalVars::GetGlobalUIService); }
ComPtr<IExcelService> GetGlobalExcelService() { return fromGlobalVars(&IGlobalVars::GetGlobalExcelService); }
ComPtr<ITextService> GetGlobalTextService() { return fromGlobalVars(&IGlobalVars::GetTextService); }
ComPtr<IPlatformManager> GetGlobalPlatformManager() { return fromGlobalVars(&IGlobalVars::GetGlobalPlatformManager); }
ComPtr<ISubAppInfo> GetGlobalSubAppInfo() { return fromGlobalVars(&IGlobalVars::GetGlobalSubAppInfo); }
ComPtr<ISysConfig> GetGlobalSysConfig() { return fromGlobalVars(&IGlobalVars::GetGlobalSysConfig); }
ComPtr<IUserConfig> GetGlobalUserConfig() { return fromGlobalVars(&IGlobalVars::GetGlobalUserConfig); }
ComPtr<ISystemBusinessInfo> GetGlobalSystemBusinessInfo() {
    return fromGlobalVars(&IGlobalVars::GetGlobalSystemBusinessInfo);
}
ComPtr<INetManager> GetGlobalNetManagerCloud() { return fromGlobalVars(&IGlobalVars::GetGlobalNetManagerCloud); }
ComPtr<INetManager> GetGlobalNetManagerSxfw() { return fromGlobalVars(&IGlobalVars::GetNetManagerSxfw); }
ComPtr<IHttpClient> GetGlobalCloudHttpClient() { return fromGlobalVars(&IGlobalVars::GetGlobalCloudHttpClient); }

// GetGlobalVars stands outside the try on purpose, so only a failure of the record's own getter is
// swallowed.
ComPtr<IKjywrInfo> GetGlobalKjywrInfo() {
    auto gv = GetGlobalVars();  // its failure reaches the caller
    ComPtr<IKjywrInfo> out;
    try {
        gv->GetGlobalKjywrInfo(out);
    } catch (...) {
        // The getter may have filled out before it threw; a half-delivered record is not handed
        // on.
        out = nullptr;
    }
    return out;
}

// The key stays empty if the service leaves it untouched; nothing is raised for that here.
std::string GetGlobalFileKey() {
    std::string key;
    GetGlobalVars()->GetFileKey(key);
    return key;
}

std::string GetInstallationKey(IPlatformManager* platform, const char* purpose, std::int32_t bytes) {
    auto keys = queryAs<IInstallationKeys>(platform);
    std::string key;
    // Checked from left to right: the platform must offer the key interface, the call must
    // succeed, and the key must not be empty, so a caller never receives an empty key.
    if (!keys || !keys->GetInstallationKey(purpose, bytes, key) || key.empty())
        throw std::runtime_error("无法取得本机密钥，请检查用户数据目录是否可以写入");
    return key;
}

}  // namespace qwt
