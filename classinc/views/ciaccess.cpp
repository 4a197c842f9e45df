/*
 * Gets the core's services for the classified-income views. The root category manager comes from
 * the kernel's getter and is queried for its full interface, and the declaration manager is asked
 * of that object; the item and schedule managers come through the guarded getters, each with its
 * own failure text. No pointer is kept here between calls. The last function runs the desk's
 * relief cleaning and tells the user its outcome.
 */
#include "classinc/views/ciaccess.h"

#include <stdexcept>

#include "kernel/bo/declare/desk.h"
#include "kernel/getters.h"
#include "viewfw/failurereport.h"
#include "viewfw/viewroutines.h"

namespace qwt::classinc::views {

const viewfw::GuardedServiceText& svctext::ItemManagerText(FLSDItemKind kind) {
    switch (kind) {
        case FLSDItemKind::LGH: return LGH;
        case FLSDItemKind::CCZL: return CCZL;
        case FLSDItemKind::CCZRSD: return CCZRSD;
        case FLSDItemKind::ORSD: return ORSD;
    }
    // Reached only by a value outside the four kinds; a reference must be returned, so LGH's text
    // stands in.
    return LGH;
}

ComPtr<IQWT_FLSD_CategoryManagerEx> GetFLSDCategoryManager() {
    // The root service's GUID is the short interface's (the one every library resets the month
    // through); the same object answers the full one.
    auto root = qwt::GetFLSDCategoryManager();
    auto full = root ? queryAs<IQWT_FLSD_CategoryManagerEx>(root.get()) : ComPtr<IQWT_FLSD_CategoryManagerEx>();
    // Logged here only when the root exists but does not answer the full interface; a missing root
    // adds no line here.
    if (root && !full) LogError(std::string(svctext::Category.tag) + svctext::Category.failure);
    return full;
}

ComPtr<IQWT_DeclareManager> GetFLSDDeclareManager() {
    ComPtr<IQWT_DeclareManager> manager;
    // If the root lacks the full interface, the log gets two lines: Category's from the call here,
    // then Declare's below.
    if (auto category = GetFLSDCategoryManager()) category->GetDeclareManager(manager);
    if (!manager) LogError(std::string(svctext::Declare.tag) + svctext::Declare.failure);
    return manager;
}

ComPtr<IQWT_FLSD_TaxItemManager> GetFLSDTaxItemManager(FLSDItemKind kind) {
    using Item = IQWT_FLSD_TaxItemManager;
    switch (kind) {
        case FLSDItemKind::LGH: return viewfw::GuardedServiceAs<Item, IQWT_FLSD_TaxItemManagerLGH>(svctext::LGH);
        case FLSDItemKind::CCZL: return viewfw::GuardedServiceAs<Item, IQWT_FLSD_TaxItemManagerCCZL>(svctext::CCZL);
        case FLSDItemKind::CCZRSD:
            return viewfw::GuardedServiceAs<Item, IQWT_FLSD_TaxItemManagerCCZRSD>(svctext::CCZRSD);
        case FLSDItemKind::ORSD: return viewfw::GuardedServiceAs<Item, IQWT_FLSD_TaxItemManagerORSD>(svctext::ORSD);
    }
    // A value outside the enumeration gives a null manager, with nothing logged here.
    return {};
}

ComPtr<IQWT_FLSD_TaxItemManagerLGH> GetFLSDTaxItemManagerLGH() {
    return viewfw::GuardedService<IQWT_FLSD_TaxItemManagerLGH>(svctext::LGH);
}
ComPtr<IQWT_FLSD_TaxItemManagerCCZL> GetFLSDTaxItemManagerCCZL() {
    return viewfw::GuardedService<IQWT_FLSD_TaxItemManagerCCZL>(svctext::CCZL);
}
ComPtr<IQWT_FLSD_TaxItemManagerORSD> GetFLSDTaxItemManagerORSD() {
    return viewfw::GuardedService<IQWT_FLSD_TaxItemManagerORSD>(svctext::ORSD);
}
ComPtr<IQWT_FLSD_TaxItemManagerCCZRSD> GetFLSDTaxItemManagerCCZRSD() {
    return viewfw::GuardedService<IQWT_FLSD_TaxItemManagerCCZRSD>(svctext::CCZRSD);
}
ComPtr<IQWT_FLSD_JMXXManager> GetFLSDJMXXManager() {
    return viewfw::GuardedService<IQWT_FLSD_JMXXManager>(svctext::JMXX);
}
ComPtr<IQWT_FLSD_JZXXManager> GetFLSDJZXXManager() {
    return viewfw::GuardedService<IQWT_FLSD_JZXXManager>(svctext::JZXX);
}
ComPtr<IFLSD_GQZRFB_Manager> GetFLSDGQZRFBManager() {
    return viewfw::GuardedService<IFLSD_GQZRFB_Manager>(svctext::GQZRFB);
}

bool ClearReliefOrphans(IQWT_FLSD_JMXXManager* jm, const char* where) {
    // The desk's own cleaning, its note or its refusal told.
    DeskPreparation cleaned;
    // The result is held back until the notes and failures have been told, so a refused cleaning
    // still shows both.
    const bool done = CleanDeskReliefOrphans(jm, where, cleaned);
    for (const auto& note : cleaned.notes)
        if (auto ui = GetUIService()) ui->ShowInfo(note, 0);
    for (const auto& failure : cleaned.failures) viewfw::ReportActionFailure(failure.action, failure.where, failure.reason);
    return done;
}

}  // namespace qwt::classinc::views
