/*
 * Finds the restricted-share item manager by walking the desk's categories and their report rows
 * until one row's manager answers to the wanted interface; the declaration manager comes from a
 * service instead. The search keeps nothing between calls, so each one starts afresh. Callers must
 * be ready for an empty pointer.
 */
#include "classinc/views/xsgaccess.h"

#include <exception>

#include "classinc/views/ciaccess.h"
#include "kernel/log.h"

namespace qwt::classinc::views {


ComPtr<IQWT_FLSD_XSGMgr> XSGMgrOfRow(IQWT_FLSD_ReportItem* row) {
    if (!row) return {};
    // An exception from the row is logged and answered as none, so in the search below one failing
    // row does not hide a match in a later one.
    try {
        ComPtr<IBusinessObject> manager;
        row->GetManager(manager);
        return manager ? queryAs<IQWT_FLSD_XSGMgr>(manager.get()) : ComPtr<IQWT_FLSD_XSGMgr>();
    } catch (const std::exception& e) {
        LogError(std::string("[XSGMgrOfRow]") + e.what());
        return {};
    }
}

ComPtr<IQWT_FLSD_XSGMgr> GetFLSDXSGMgr() {
    auto category = GetFLSDCategoryManager();
    ComPtr<IQWT_FLSD_CategoryItems> list;
    if (category) category->GetCategoryItems(list);
    for (int c = 0; list && c < list->GetCount(); ++c) {
        ComPtr<IQWT_FLSD_CategoryItem> item;
        list->GetItem(c, item);
        ComPtr<IQWT_FLSD_ReportItems> reports;
        if (item) item->GetReportItems(reports);
        for (int r = 0; reports && r < reports->GetCount(); ++r) {
            ComPtr<IQWT_FLSD_ReportItem> row;
            reports->GetItem(r, row);
            if (auto manager = XSGMgrOfRow(row.get())) return manager;
        }
    }
    LogError("[GetFLSDXSGMgr]创建限售股转让所得管理接口失败！");
    return {};
}

ComPtr<IQWT_DeclareManager> GetXSGDeclareManager() {
    return viewfw::GuardedServiceAs<IQWT_DeclareManager, IQWT_XSGZR_DeclareManager>(svctext::XSGDeclare);
}

std::string XSGErrorText(IQWT_FLSD_XSGMgr* manager) {
    ComPtr<IErrorInfo> error;
    if (manager) manager->GetLastError(error);
    std::string text;
    if (error) error->GetErrorMsg(text);
    return text;
}

}  // namespace qwt::classinc::views
