#include "viewfw/viewservices.h"

#include "kernel/intf/basefuncs.h"
#include "kernel/rendezvous.h"
#include "kernel/intf/payees.h"
#include "viewfw/controls/intelligentsearch.h"

namespace qwt::viewfw {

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

void InstallPinyinKeySource() {
    static const bool installed = [] {
        kit::SetPinyinKeySource([](const QString& text) {
            ComPtr<ITaxNsrManager> reg = TryGetTaxNsrManager();
            if (!reg) return QString();
            std::string key;
            reg->GetPinyinInitials(text.toStdString(), key);
            return QString::fromStdString(key);
        });
        return true;
    }();
    (void)installed;
}

}  // namespace qwt::viewfw
