/*
 * Finds payment services through the service factory and runs declaration work across the income
 * families. A category code is mapped to a family identifier, the family is fetched or created,
 * and the load, save and feedback functions call it. A family that cannot be had is skipped rather
 * than treated as an error, while a family that fails stops the work and has its error passed on
 * by familyFailed.
 */
#include "pay/core/access.h"

#include <exception>

#include "kernel/bo/paynames.h"
#include "kernel/getters.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/rendezvous.h"
#include "kernel/log.h"
#include "pay/core/units.h"

namespace qwt::pay {

namespace {

// Uncounted: the factory empties it when it lets the service go.
IInterface* k7Slot = nullptr;

// The comparison is exact, so a code in another case or with spaces finds no family.
const Guid* familyGuid(const std::string& bblb) {
    if (bblb == "SB0701") return &PayFamilySB0701;
    if (bblb == "SB0702") return &PayFamilySB0702;
    if (bblb == "SB0703") return &PayFamilySB0703;
    if (bblb == "SB0636") return &PayFamilySB0636;
    return nullptr;
}

// An empty slot means there is nothing to let go, so this also holds when the service was never
// requested.
void releaseAccessSlots() {
    if (k7Slot) ReleaseSingletonSlot(k7Slot);
}

}  // namespace

std::string GetBBLBMC(const std::string& code) { return ReportCategoryName(code); }

ComPtr<ITaxPayK7Manager> GetTaxPayK7Manager() {
    return getGuardedSingleton<ITaxPayK7Manager>("创建协议缴款管理接口失败！", "[TaxPayK7Manager]", k7Slot);
}

ComPtr<IPayDeclareFamily> GetPayFamily(const std::string& bblb) {
    const Guid* guid = familyGuid(bblb);
    if (!guid) return {};
    ComPtr<IServiceFactory> factory = GetServiceFactory();
    if (!factory) return {};
    ComPtr<IInterface> instance;
    // A registered instance is preferred. Only when there is none is one created from the
    // identifier's text and then registered, so that the next call finds the same instance.
    factory->GetService(*guid, instance);
    if (!instance) {
        if (!factory->CreateService(guid->toString(), IPayDeclareFamily::IID, instance) || !instance) return {};
        factory->RegisterService(*guid, instance.get());
    }
    return instance.as<IPayDeclareFamily>();
}

namespace {

// Returns -1 in every case, so callers can return its result directly. The family's own error is
// preferred, with a general one standing in when it has none; a null error just drops the detail.
std::int32_t familyFailed(IPayDeclareFamily* family, IErrorInfo* error) {
    ComPtr<IErrorInfo> e;
    family->GetErrorInfo(e);
    if (error) {
        if (e)
            error->Assign(e.get());
        else
            error->SetError(1000002, "执行数据库操作失败，请联系主管税务机关。");
    }
    return -1;
}

}  // namespace

std::int32_t LoadPayDeclarations(DeclareList& out, IErrorInfo* error) {
    out.clear();
    for (const char* bblb : kReportCategories) {
        ComPtr<IPayDeclareFamily> family = GetPayFamily(bblb);
        if (!family) continue;  // the family's library is not installed
        ComPtr<IQWT_DeclareInfos> list;
        if (family->LoadDataList(0, list) != 0) return familyFailed(family.get(), error);
        // A family may succeed without giving a list, which counts as no records.
        for (int i = 0; list && i < list->GetCount(); ++i) {
            ComPtr<IQWT_DeclareInfo> info;
            list->GetItem(i, info);
            if (info) out.push_back(info);
        }
    }
    return 0;
}

std::int32_t SavePayDeclaration(IQWT_DeclareInfo* info, IErrorInfo* error) {
    if (!info) return 0;
    std::string bblb;
    info->GetBBLB(bblb);
    ComPtr<IPayDeclareFamily> family = GetPayFamily(bblb);
    if (!family || family->SaveDeclareInfo(info) == 0) return 0;
    return familyFailed(family.get(), error);
}

std::int32_t FeedBackPayDeclarations(const DeclareList& infos, IErrorInfo* error) {
    for (const auto& info : infos) {
        // Records whose action bits lack feedback are passed over without looking up their family.
        if (!(info->GetAllowedActions() & declareActionBit(TDeclareAction::daFeedback))) continue;
        std::string bblb;
        info->GetBBLB(bblb);
        ComPtr<IPayDeclareFamily> family = GetPayFamily(bblb);
        if (!family || family->FeedBack(info.get(), nullptr) == 0) continue;
        // Stopping here does not undo the feedback already made for earlier records.
        return familyFailed(family.get(), error);
    }
    return 0;
}

// The release function is local to this unit, so its address is handed out here for the caller to
// run.
void AddAccessUnits(AddUnit add) { add(ServiceUnit{nullptr, &releaseAccessSlots}); }

}  // namespace qwt::pay
