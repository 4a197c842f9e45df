#include "classinc/views/ciaccess.h"

#include <stdexcept>

#include "kernel/getters.h"
#include "viewfw/viewroutines.h"

namespace qwt::classinc::views {

const viewfw::GuardedServiceText& svctext::ItemManagerText(FLSDItemKind kind) {
    switch (kind) {
        case FLSDItemKind::LGH: return LGH;
        case FLSDItemKind::CCZL: return CCZL;
        case FLSDItemKind::CCZRSD: return CCZRSD;
        case FLSDItemKind::ORSD: return ORSD;
    }
    return LGH;
}

ComPtr<IQWT_FLSD_CategoryManagerEx> GetFLSDCategoryManager() {
    // The root service's GUID is the short interface's (the one every library resets the month
    // through); the same object answers the full one.
    auto root = qwt::GetFLSDCategoryManager();
    auto full = root ? queryAs<IQWT_FLSD_CategoryManagerEx>(root.get()) : ComPtr<IQWT_FLSD_CategoryManagerEx>();
    if (root && !full) LogError(std::string(svctext::Category.tag) + svctext::Category.failure);
    return full;
}

ComPtr<IQWT_DeclareManager> GetFLSDDeclareManager() {
    ComPtr<IQWT_DeclareManager> manager;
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

bool ClearReliefOrphans(IQWT_FLSD_JMXXManager* jm) {
    if (!jm) return true;
    ComPtr<IQWT_FLSD_JMSummarys> orphans;
    jm->GetOrphanSummarys(orphans);
    if (!orphans || orphans->GetCount() == 0) return true;
    if (jm->SaveObjects(orphans.get(), "SAVETYPE=DELETE;", nullptr) != 0) {
        viewfw::ShowResultMessage("清除失败", viewfw::family::ErrorOf(jm).get(), "关闭");
        return false;
    }
    if (auto ui = GetUIService()) ui->ShowInfo("减免附表本月存在无效数据，已经自动清除。", 0);
    orphans->Clear();
    return true;
}

}  // namespace qwt::classinc::views
