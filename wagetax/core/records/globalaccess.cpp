/*
 * Looks up shared services by interface id and keeps each in a file-local cache slot, so later
 * calls can reuse it. Lookups pass through a guard that turns an exception into a log line and an
 * empty pointer, so callers must test what they get. The busy-state object is fetched through the
 * global base functions and has no slot. ReleaseServiceCaches has to run at unload, because the
 * factory still writes into the slots until then.
 */
#include "wagetax/core/records/globalaccess.h"

#include "kernel/intf/ykyj.h"
#include "kernel/rendezvous.h"

namespace qwt::wagetax {

namespace {

// Caches of the services of other libraries; the factory sets them to none when it releases the
// service, and ReleaseServiceCaches withdraws them at unload.
IInterface* g_sbcbManager = nullptr;
IInterface* g_jcfy6wManager = nullptr;
IInterface* g_czyManager = nullptr;
IInterface* g_scheduleManager = nullptr;
IInterface* g_zxfjkcManager = nullptr;
IInterface* g_taxCalcManager = nullptr;

// Clears out before the lookup, so a failure cannot leave an older service in the caller's hands.
// The slot goes in by reference and must outlive the call, which is why the slots are
// namespace-level variables.
void guardedService(const Guid& iid, const char* failureText, const char* logTag, IInterface*& slot,
                    ComPtr<IInterface>& out) {
    out = nullptr;
    try {
        out = GetSingletonInstance(iid, iid.toString(), failureText, slot);
    } catch (const std::exception& e) {
        LogError(std::string(logTag) + e.what());
        out = nullptr;
    }
}

}  // namespace

void GetYKYJSBCBManager(ComPtr<IInterface>& out) {
    guardedService(IQWT_YKYJ_SBCBManager::IID, "创建申报从表管理接口失败！", "[QWT_YKYJ_SBCBManager]", g_sbcbManager, out);
}

void GetJcfy6wManager(ComPtr<IInterface>& out) {
    guardedService(Jcfy6wManagerIID, "创建预扣预缴扣除6W管理接口失败！", "[YKYJ_KC6WManager]", g_jcfy6wManager, out);
}

void GetCZYManager(ComPtr<ICZYManager>& out) {
    // guardedService deals in IInterface, so a local takes the result before it is turned into the
    // typed interface.
    ComPtr<IInterface> inst;
    guardedService(ICZYManager::IID, "创建操作员信息管理单元出错。", "[ICZYManager]", g_czyManager, inst);
    out = inst.as<ICZYManager>();
}

void GetScheduleManager(ComPtr<IQWT_ScheduleManager>& out) {
    ComPtr<IInterface> inst;
    guardedService(IQWT_ScheduleManager::IID, "创建附表管理接口失败！", "[QWT_ScheduleManager]", g_scheduleManager, inst);
    out = inst.as<IQWT_ScheduleManager>();
}

void GetZXFJKCCategoryManager(ComPtr<IQWT_ZXFJKC_CategoryManager>& out) {
    out = getGuardedSingleton<IQWT_ZXFJKC_CategoryManager>("创建专项附加扣除综合管理接口失败！",
                                                           "[QWT_ZXFJKC_CategoryManager]", g_zxfjkcManager);
}

void GetTaxCalcManager(ComPtr<IYKYJTaxCalcManager>& out) {
    out = getGuardedSingleton<IYKYJTaxCalcManager>("创建预扣预缴累计不平均计税管理接口失败！", "[YKYJTaxCalcManager]",
                                                   g_taxCalcManager);
}

void GetBusyIndicator(ComPtr<IShareDataInf>& out) {
    out = nullptr;
    if (auto bf = GetGlobalBaseFuncs()) bf->GetShareDataInf(out);
}

// Every slot declared above needs its line here; a new slot without one would stay registered with
// the factory after unload.
void ReleaseServiceCaches() {
    ReleaseSingletonSlot(g_sbcbManager);
    ReleaseSingletonSlot(g_jcfy6wManager);
    ReleaseSingletonSlot(g_czyManager);
    ReleaseSingletonSlot(g_scheduleManager);
    ReleaseSingletonSlot(g_zxfjkcManager);
    ReleaseSingletonSlot(g_taxCalcManager);
}

}  // namespace qwt::wagetax
