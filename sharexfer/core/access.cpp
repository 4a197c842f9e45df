/*
 * Holds the family's two services in file-level slots that the getters fill on first use and the
 * release routine empties. The period and payee helpers keep no state: they ask the kernel
 * services on each call and answer an empty month or no payee when the needed service is absent.
 */
#include "sharexfer/core/access.h"

#include <exception>

#include "kernel/getters.h"
#include "kernel/rules/collectivepayee.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"

namespace qwt::sharexfer {

namespace {

// Uncounted: the factory keeps the services alive and empties a slot when it lets one go.
IInterface* g_mgrSlot = nullptr;
IInterface* g_declareSlot = nullptr;

// The member pointer chooses which month is read, so both period functions share one null check.
std::string periodMonth(void (ISystemBusinessInfo::*reader)(std::string&)) {
    std::string month;
    if (auto info = GetGlobalSystemBusinessInfo()) (info.get()->*reader)(month);
    return month;
}

}  // namespace

ComPtr<IQWT_FLSD_XSGMgr> GetXSGMgr() { return getSingleton<IQWT_FLSD_XSGMgr>("创建限售股转让所得管理接口失败！", g_mgrSlot); }

ComPtr<IQWT_XSGZR_DeclareManager> GetXSGDeclareManager() {
    return getSingleton<IQWT_XSGZR_DeclareManager>("创建限售股转让所得申报管理接口失败！", g_declareSlot);
}

void ReleaseShareXferServices() {
    // A null slot means nothing is held for that service, so there is nothing to let go.
    if (g_mgrSlot) ReleaseSingletonSlot(g_mgrSlot);
    if (g_declareSlot) ReleaseSingletonSlot(g_declareSlot);
}

std::string XSGCurrentSDYF() { return periodMonth(&ISystemBusinessInfo::GetSDYF); }
std::string XSGCurrentKJYF() { return periodMonth(&ISystemBusinessInfo::GetKJYF); }

void LoadXSGPayee(const std::string& nsrid, ComPtr<INsrItem>& out) {
    // Cleared first, so an early return cannot leave the caller's previous payee in place.
    out = nullptr;
    try {
        if (IsCollectivePayeeId(nsrid, true)) {
            out = NewCollectivePayee(nsrid, true);
            std::string hzsb;
            GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetHZSBKey(hzsb);
            if (out && sameText(nsrid, hzsb)) out->SetXM("");  // the summary payee has no name
            return;
        }
        // Reached only by ids the test with true refused; answering none here keeps a collective
        // id from being looked up in the staff register.
        if (IsCollectivePayeeId(nsrid, false)) return;  // the shareholders group of an unlisted agent
        auto register_ = TryGetTaxNsrManager();
        if (!register_) return;
        ComPtr<INsrItems> payees;
        register_->GetNsrItems(payees);
        if (payees) payees->GetNsrItemByNSRID(nsrid, out);
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FLSD_XSGMgr.DoLoadNsrItem]") + e.what());
        // The payee may already be set when a later call throws, for example while reading the
        // summary key, so it is dropped again.
        out = nullptr;
    }
}

}  // namespace qwt::sharexfer
