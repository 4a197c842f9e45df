/*
 * Turns a manager kind or GUID into a live service instance and also supplies the current months
 * and the loaded schedules. Each accessor hands the factory lookup a slot of its own at file
 * level, so later calls for the same service work on the same slot. The GUID resolvers search the
 * fixed table or compare two constants, and the Loaded functions build on them: resolve, query the
 * wanted interface, initialise, then return the manager or copy the reason into the caller's error
 * object. AddAccessUnits registers the function that gives the filled slots back when the unit
 * ends.
 */
#include "nonres/core/access.h"

#include <array>
#include <exception>

#include "kernel/getters.h"
#include "kernel/rules/itemrules.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/text.h"
#include "nonres/core/units.h"

namespace qwt::nonres {

namespace {

// A row's position is its ManagerKind value: LWBC has value 4 and so takes the fifth row. The
// compiler rejects a surplus row but fills a missing one with empty values, so enum, count and
// rows must be changed together and in the same order.
constexpr std::array<ManagerService, ManagerKindCount> kManagers = {{
    {Guid::parse("{01B335A8-6DC7-4238-9743-8894A91ABC23}"), "创建外籍人正常工资薪金管理接口失败！",
     "[QWT_FJM_TaxItemManagerWJRZCGZXJ]"},
    {Guid::parse("{212A2EEB-2278-4341-8553-AA1FDF8E812A}"), "创建外籍人数月奖金管理接口失败！",
     "[QWT_FJM_TaxItemManagerWJRYSYJJ]"},
    {Guid::parse("{1950365F-9807-4470-A81C-B500F1539593}"), "创建解除劳动合同管理接口失败！",
     "[QWT_FJM_TaxItemManagerJCLDHTYCXBC]"},
    {Guid::parse("{E355C807-28EF-4C49-9341-19E904453424}"), "创建股票期权行权管理接口失败！",
     "[QWT_FJM_TaxItemManagerGPQQXQSR]"},
    {Guid::parse("{F67DA4AB-BB58-4EC2-A601-63C61560CA11}"), "创建劳务报酬管理接口失败！",
     "[QWT_FJM_TaxItemManagerLWBC]"},
    {Guid::parse("{70143A2A-09CF-4BEE-823C-D814B7873275}"), "创建稿酬所得管理接口失败！",
     "[QWT_FJM_TaxItemManagerGCSD]"},
    {Guid::parse("{853EF1BA-B769-4F21-A187-424BF3986DD6}"), "创建特许权使用费所得管理接口失败！",
     "[QWT_FJM_TaxItemManagerTXQSYFSD]"},
    {Guid::parse("{5C41F2A3-5C1E-493F-B4D2-912026F678B5}"), "创建利息股息红利管理接口失败！",
     "[QWT_FJM_TaxItemManagerLGH]"},
    {Guid::parse("{CEBBDFFB-1B6B-4577-B5B9-2240B769313A}"), "创建其他财产租赁管理接口失败！",
     "[QWT_FJM_TaxItemManagerQTCCZL]"},
    {Guid::parse("{4496A602-2A59-426C-A743-289D97578C35}"), "创建财产转让所得管理接口失败！",
     "[QWT_FJM_TaxItemManagerCCZRSD]"},
    {Guid::parse("{4B879CEC-647C-42A7-B305-F5FD576DE4D1}"), "创建偶然所得管理接口失败！",
     "[QWT_FJM_TaxItemManagerORSD]"},
    {Guid::parse("{33640ED8-CACC-4628-A5CB-D6BFC6915335}"), "创建非居民全年一次性奖金收入管理接口失败！",
     "[QWT_FJM_TaxItemManagerQNJ]"},
    {Guid::parse("{F90120C2-57D1-4F10-9836-E4862D3040DC}"), "创建税收递延型商业养老金管理接口失败！",
     "[QWT_FJM_TaxItemManagerSSDYXSYYLJ]"},
}};

// Uncounted: the factory keeps the managers alive and empties a slot when it lets one go.
std::array<IInterface*, ManagerKindCount> managerSlots{};
IInterface* jmxxSlot = nullptr;
IInterface* gqzrfbSlot = nullptr;

ComPtr<IInterface> guardedSingleton(const Guid& iid, const char* failureText, const char* logTag, IInterface*& slot) {
    return TryGetSingletonInstance(iid, failureText, logTag, slot);
}

IInterface* donationSlot = nullptr;

// Slots that were not filled, or that the factory has already emptied, are null and skipped. The
// loop takes each slot by reference, so the release works on the stored pointer and not on a copy.
void releaseServiceSlots() {
    if (donationSlot) ReleaseSingletonSlot(donationSlot);
    for (auto& slot : managerSlots)
        if (slot) ReleaseSingletonSlot(slot);
    if (jmxxSlot) ReleaseSingletonSlot(jmxxSlot);
    if (gqzrfbSlot) ReleaseSingletonSlot(gqzrfbSlot);
}

// The caller picks the month by passing a getter as a member pointer. Without the business
// information the result is an empty string, so callers must be ready for a month that is not
// there.
std::string periodMonth(void (ISystemBusinessInfo::*reader)(std::string&)) {
    std::string month;
    if (auto info = GetGlobalSystemBusinessInfo()) (info.get()->*reader)(month);
    return month;
}

}  // namespace

const ManagerService& ManagerServiceOf(ManagerKind kind) { return kManagers.at(static_cast<std::size_t>(kind)); }

ComPtr<IInterface> GetFJMTaxItemManager(ManagerKind kind) {
    const auto at = static_cast<std::size_t>(kind);
    // The checked access comes first on purpose: a kind outside the table throws std::out_of_range
    // here, before the unchecked index into managerSlots below.
    const ManagerService& m = kManagers.at(at);
    return guardedSingleton(m.iid, m.failureText, m.logTag, managerSlots[at]);
}

void GetFJMTaxItemManagerByIID(const Guid& iid, ComPtr<IBusinessObject>& out) {
    // Cleared before the search, so an unknown GUID leaves none and not the caller's earlier
    // object.
    out = nullptr;
    for (std::size_t i = 0; i < kManagers.size(); ++i) {
        if (kManagers[i].iid != iid) continue;
        out = GetFJMTaxItemManager(static_cast<ManagerKind>(i)).as<IBusinessObject>();
        return;
    }
}

void GetFJMScheduleManagerByIID(const Guid& iid, ComPtr<IBusinessObject>& out) {
    out = nullptr;
    // The schedule managers are optional: a category row whose manager is not installed is left out.
    if (iid == FJMJMXXManagerIID)
        out = FindOptionalSingleton(iid, "[QWT_FJM_JMXXManager]", jmxxSlot).as<IBusinessObject>();
    else if (iid == FJMGQZRFBManagerIID)
        out = FindOptionalSingleton(iid, "[FJM_GQZRFB_Manager]", gqzrfbSlot).as<IBusinessObject>();
}

std::string FJMIncomeMonth() { return periodMonth(&ISystemBusinessInfo::GetSDYF); }

std::string FJMWithholdingMonth() { return periodMonth(&ISystemBusinessInfo::GetKJYF); }

void GetRowIdFieldName(const std::string& tableName, std::string& out) { out = GetRowIdField(tableName); }

namespace {

// Keeps the manager's reason for a failed load, or the message when it gave none.
template <class Manager>
void keepLoadFailure(Manager* manager, IErrorInfo* error, const char* message) {
    // An error object whose code is 0 counts as no reason. The caller then gets code 1 with the
    // fallback message, so a failed load does not look like success.
    ComPtr<IErrorInfo> reason;
    manager->GetErrorInfo(reason);
    if (reason && reason->GetErrorCode() != 0) error->Assign(reason.get());
    else error->SetError(1, message);
}

}  // namespace

ComPtr<IQWT_FJM_JMXXManager> LoadedFJMReliefSchedule(const std::string& sdyf, IErrorInfo* error) {
    ComPtr<IBusinessObject> found;
    GetFJMScheduleManagerByIID(FJMJMXXManagerIID, found);
    ComPtr<IQWT_FJM_JMXXManager> manager = queryAs<IQWT_FJM_JMXXManager>(found.get());
    if (!manager) throw ServiceError("创建减免事项附表管理接口失败！");
    // This Init reports success with 0, the opposite of the equity schedule's below; swapping the
    // two tests would return an unloaded manager.
    if (manager->Init(sdyf, "") == 0) return manager;
    keepLoadFailure(manager.get(), error, "减免事项附表加载失败。");
    return {};
}

ComPtr<IGQZRFB_Manager> LoadedFJMEquitySchedule(IErrorInfo* error) {
    ComPtr<IBusinessObject> found;
    GetFJMScheduleManagerByIID(FJMGQZRFBManagerIID, found);
    ComPtr<IGQZRFB_Manager> manager = queryAs<IGQZRFB_Manager>(found.get());
    if (!manager) throw ServiceError("创建股权转让附表管理接口失败！");
    // Here a nonzero result means loaded. Otherwise the reason goes into error and the caller gets
    // none, while a manager that cannot be had throws instead.
    if (manager->Init(0, nullptr)) return manager;
    keepLoadFailure(manager.get(), error, "股权转让附表加载失败。");
    return {};
}

ComPtr<IQWT_ScheduleManager> GetFJMDonationScheduleManager() {
    return getSingleton<IQWT_ScheduleManager>("创建附表管理接口失败！", donationSlot);
}

// The unit has no start step because the slots fill on demand; it takes part only in the shutdown.
void AddAccessUnits(AddUnit add) { add(ServiceUnit{nullptr, &releaseServiceSlots}); }

}  // namespace qwt::nonres
