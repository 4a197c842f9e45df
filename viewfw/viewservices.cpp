#include "viewfw/viewservices.h"

#include "kernel/intf/basefuncs.h"

namespace qwt::viewfw {

namespace {
template <class T>
ComPtr<T> fromGlobalVars(void (IGlobalVars::*getter)(ComPtr<T>&)) {
    ComPtr<T> out;
    (GetGlobalVars().get()->*getter)(out);
    return out;
}
}  // namespace

ComPtr<IDBMechanism> GetGlobalDBMechanism() { return fromGlobalVars(&IGlobalVars::GetGlobalDBMechanism); }
ComPtr<IUIService> GetGlobalUIService() { return fromGlobalVars(&IGlobalVars::GetGlobalUIService); }
ComPtr<IExcelService> GetGlobalExcelService() { return fromGlobalVars(&IGlobalVars::GetGlobalExcelService); }
ComPtr<IPlatformManager> GetGlobalPlatformManager() { return fromGlobalVars(&IGlobalVars::GetGlobalPlatformManager); }
ComPtr<IKjywrInfo> GetGlobalKjywrInfo() {
    try {
        return fromGlobalVars(&IGlobalVars::GetGlobalKjywrInfo);
    } catch (...) {
        return {};
    }
}
ComPtr<ISubAppInfo> GetGlobalSubAppInfo() { return fromGlobalVars(&IGlobalVars::GetGlobalSubAppInfo); }
ComPtr<ISysConfig> GetGlobalSysConfig() { return fromGlobalVars(&IGlobalVars::GetGlobalSysConfig); }
ComPtr<IUserConfig> GetGlobalUserConfig() { return fromGlobalVars(&IGlobalVars::GetGlobalUserConfig); }

ComPtr<IShareDataInf> GetModuleTracker() {
    // Asked every time and never cached: the tracker lives as long as the host does.
    auto f = GetServiceFactory();
    if (!f) return {};
    // The base-function set hands the tracker out. Where no global-variables service is loaded
    // (a library tested on its own) the host's registration is taken directly.
    try {
        if (auto funcs = GetGlobalBaseFuncs()) {
            ComPtr<IShareDataInf> tracker;
            funcs->GetShareDataInf(tracker);
            if (tracker) return tracker;
        }
    } catch (const std::exception&) {
    }
    ComPtr<IInterface> inst;
    f->GetNamedService(IShareDataInf::IID, "Default", inst);
    if (!inst) f->GetService(IShareDataInf::IID, inst);
    return inst.as<IShareDataInf>();
}

}  // namespace qwt::viewfw
