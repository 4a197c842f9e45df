/*
 * Keeps a table of eight manager services with one slot for each, and turns a kind or a GUID into
 * a live instance from the singleton factory. Lookups by GUID search a fixed stretch of the table
 * and then go through the lookup by kind, so both ways share a slot. GUIDs outside the table get
 * slots in a map, and one routine, registered at the end, releases what is still held. The other
 * functions supply display texts, current months, payees and declaration names.
 */
#include "classinc/core/access.h"

#include <array>
#include <exception>
#include <map>

#include "classinc/core/units.h"
#include "kernel/bo/declareinfo.h"
#include "kernel/getters.h"
#include "kernel/rules/collectivepayee.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"

namespace qwt::classinc {

namespace {

// Indexed by the numeric value of FLSDManager, so the rows must follow the enum's order: JMXX is
// row 0, LGH row 3, Category row 7. The GUID searches also need the schedule managers and the item
// managers to stay in unbroken runs.
constexpr std::array<FLSDManagerService, FLSDManagerCount> kManagers = {{
    {Guid::parse("{E1F9E4F6-23B5-4A40-871D-B4857A05F5AC}"), "创建减免信息管理接口失败！", "[QWT_FLSD_JMXXManager]"},
    {Guid::parse("{A39B9D7F-A25D-4B9A-A07E-7489FD372BFB}"), "创建捐赠信息管理接口失败！", "[QWT_FLSD_JZXXManager]"},
    {Guid::parse("{7B9F2869-4F26-459A-AF3E-ABE162033EBE}"), "创建分类所得股权转让附表管理接口失败！",
     "[FLSD_GQZRFB_Manager]"},
    {Guid::parse("{A0D55D8C-0E5E-4AD1-BCA6-595D9B4F5C37}"), "创建利息股息红利管理接口失败！",
     "[QWT_FLSD_TaxItemManagerLGH]"},
    {Guid::parse("{18CE97B8-ABDA-4F3C-ABA1-DAD74C2FEF93}"), "创建财产租赁管理接口失败！",
     "[QWT_FLSD_TaxItemManagerCCZL]"},
    {Guid::parse("{A4C65384-F6F3-450D-8714-54CA883A3FF7}"), "创建偶然所得管理接口失败！",
     "[QWT_FLSD_TaxItemManagerORSD]"},
    {Guid::parse("{14313DF7-AAF6-4422-B037-6F35C40C262B}"), "创建财产转让管理接口失败！",
     "[QWT_FLSD_TaxItemManagerCCZRSD]"},
    {Guid::parse("{C08742A4-FBF6-4C21-909F-2BF5A2AAF5A4}"), "创建填写报表模式管理接口失败！", "[CategoryManager]"},
}};

// Uncounted: the factory keeps the managers alive and empties a slot when it lets one go.
std::array<IInterface*, FLSDManagerCount> managerSlots{};
IInterface* hostScheduleSlot = nullptr;
// The further item managers by GUID text; the map's nodes stay put, so the factory may hold the slots.
std::map<std::string, IInterface*> furtherSlots;

void releaseServiceSlots() {
    // Iterates by reference so that the call gets the stored slot and not a copy; a slot never
    // filled or already emptied is null and passed over.
    for (auto& slot : managerSlots)
        if (slot) ReleaseSingletonSlot(slot);
    for (auto& entry : furtherSlots)
        if (entry.second) ReleaseSingletonSlot(entry.second);
    if (hostScheduleSlot) ReleaseSingletonSlot(hostScheduleSlot);
}

// Both bounds are inclusive. The schedule search covers rows 0 to 2 and the item search rows 3 to
// 6, so LGH's GUID is found only by the second and Category's, in row 7, by neither. Clearing the
// result first means an unmatched GUID leaves none, not the caller's previous object.
void managerObject(const Guid& iid, int from, int to, ComPtr<IBusinessObject>& out) {
    out = nullptr;
    for (int i = from; i <= to; ++i)
        if (kManagers[static_cast<std::size_t>(i)].iid == iid) {
            out = GetFLSDManager(static_cast<FLSDManager>(i)).as<IBusinessObject>();
            return;
        }
}

std::string periodMonth(void (ISystemBusinessInfo::*reader)(std::string&)) {
    std::string month;
    if (auto info = GetGlobalSystemBusinessInfo()) (info.get()->*reader)(month);
    return month;
}

}  // namespace

const FLSDManagerService& FLSDManagerServiceOf(FLSDManager kind) {
    return kManagers.at(static_cast<std::size_t>(kind));
}

ComPtr<IInterface> GetFLSDManager(FLSDManager kind) {
    const auto at = static_cast<std::size_t>(kind);
    const FLSDManagerService& m = kManagers.at(at);
    // The schedule managers are an optional part of the program: a missing one is left out.
    if (kind <= FLSDManager::GQZRFB) return FindOptionalSingleton(m.iid, m.logTag, managerSlots[at]);
    // Reached by LGH (3, above GQZRFB's 2) and the kinds after it, which also pass their failure
    // text.
    return TryGetSingletonInstance(m.iid, m.failureText, m.logTag, managerSlots[at]);
}

void GetFLSDScheduleManagerObject(const Guid& iid, ComPtr<IBusinessObject>& out) {
    managerObject(iid, static_cast<int>(FLSDManager::JMXX), static_cast<int>(FLSDManager::GQZRFB), out);
}

void GetFLSDItemManagerObject(const Guid& iid, ComPtr<IBusinessObject>& out) {
    managerObject(iid, static_cast<int>(FLSDManager::LGH), static_cast<int>(FLSDManager::CCZRSD), out);
}

void GetFLSDFurtherItemManagerObject(const Guid& iid, ComPtr<IBusinessObject>& out) {
    out = nullptr;
    // Never one of this library's own services: those are found above, by kind.
    for (const FLSDManagerService& m : kManagers)
        if (m.iid == iid) return;
    // The first request for a GUID inserts a null slot, and the entry stays even if nothing is
    // found, which is why releaseServiceSlots tests for null.
    IInterface*& slot = furtherSlots[iid.toString()];
    out = FindOptionalSingleton(iid, "[FLSDFurtherItemManager]", slot).as<IBusinessObject>();
}

ComPtr<IQWT_ScheduleManager> GetFLSDHostScheduleManager() {
    return TryGetSingletonInstance(IQWT_ScheduleManager::IID, "创建附表管理接口失败！", "[QWT_ScheduleManager]",
                                   hostScheduleSlot)
        .as<IQWT_ScheduleManager>();
}

std::string GetJMLXText(bool exemptIncome) { return exemptIncome ? "免税收入" : "减免税额"; }

std::string GetReliefFillStateText(std::int32_t state) {
    switch (state) {
        case 1: return "未填写";
        case 2: return "已填写";
        case 3: return "填写不完整";
        default: return {};
    }
}

std::string FLSDCurrentKJYF() { return periodMonth(&ISystemBusinessInfo::GetKJYF); }
std::string FLSDCurrentSDYF() { return periodMonth(&ISystemBusinessInfo::GetSDYF); }

void NewVirtualNsr(const std::string& nsrid, ComPtr<INsrItem>& out) {
    out = NewCollectivePayee(nsrid, false);
    if (!out) return;
    out->SetTag(kVirtualNsrTag);
    // The dictionary names no payee of a summary declaration; this family's records show one.
    std::string name;
    out->GetXM(name);
    if (name.empty()) out->SetXM("汇总申报");
}

void FindNsrItem(const std::string& nsrid, ComPtr<INsrItem>& out) {
    out = nullptr;
    ComPtr<INsrItems> list;
    GetTaxNsrManager()->GetNsrItems(list);
    // A missing list counts as -1, the same as an id that is not found, so both cases go on to the
    // collective payee.
    const int at = list ? list->IndexOfNSRID(nsrid) : -1;
    if (at >= 0) {
        list->GetNsrItem(at, out);
        return;
    }
    NewVirtualNsr(nsrid, out);
}

bool IsVirtualNsr(INsrItem* payee) {
    if (!payee) return false;
    std::string tag;
    payee->GetTag(tag);
    return tag == kVirtualNsrTag;
}

std::string MakeDeclareFileName(std::int32_t sblx, std::int32_t sbcs) {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    // Throws instead of returning an empty name, so callers of MakeDeclareFileNameOf must expect
    // ServiceError too; its own empty result covers just a null info.
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    std::string code, out;
    agent->GetKJYWRBM(code);
    NewWYSBH(kFLSDReportKind, code, sblx, sbcs, out);
    return out;
}

std::string MakeDeclareFileNameOf(IQWT_DeclareInfo* info) {
    return info ? MakeDeclareFileName(info->GetSBLX(), info->GetSBCS()) : std::string();
}

void AddAccessUnits(AddUnit add) { add(ServiceUnit{nullptr, &releaseServiceSlots}); }

}  // namespace qwt::classinc
