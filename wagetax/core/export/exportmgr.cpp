/*
 * Runs the two workbook exports, each through an exporter made for that one call and given the
 * declaration manager's current record. An exporter reports failure by its result, and its error
 * information is then copied into error_, where GetErrorInfo finds it. An exception, also one
 * thrown while the record is fetched, is logged, kept as code 1000001 and answered with -1, so it
 * does not reach the caller.
 */
#include "wagetax/core/export/exportmgr.h"

#include <exception>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "wagetax/core/export/genreport.h"
#include "wagetax/core/export/hallexport.h"
#include "wagetax/core/records/category_manager.h"

namespace qwt::wagetax {

namespace {

// The declaration manager's record of its current month; none when it cannot be had (the
// exporters then refuse with their own message).
ComPtr<IQWT_DeclareInfo> currentDeclareInfo() {
    ComPtr<IYKYJDeclareManager> manager;
    makeCom<TQWT_YKYJ_CategoryManager>()->GetDeclareManager(manager);
    ComPtr<IQWT_DeclareInfo> info;
    if (manager) manager->GetDeclareInfo(info);
    return info;
}

}  // namespace

TYKYJExportMgr::TYKYJExportMgr() : error_(CreateErrorInfo()) {
    if (!error_) throw ServiceError("创建错误信息对象失败！");
}

std::int32_t TYKYJExportMgr::ExportStandardExcel(const std::string& fileName, IProgressView* progress) {
    TraceScope trace("TYKYJExportMgr.ExportStandardExcel");
    try {
        TQWT_YKYJ_GenerateReport exporter;
        const std::int32_t result = exporter.GenerateReport(currentDeclareInfo().get(), fileName, progress);
        if (result != 0) error_->Assign(exporter.GetErrorInfo().get());
        return result;
    } catch (const std::exception& e) {
        const std::string text = std::string("[TYKYJExportMgr.ExportStandardExcel]") + e.what();
        LogError(text);
        error_->SetError(1000001, text);
        return -1;
    }
}

std::int32_t TYKYJExportMgr::ExportHallExcel(const std::string& folder, const std::string& note,
                                             IProgressView* progress) {
    TraceScope trace("TYKYJExportMgr.ExportHallExcel");
    LogInfo("TYKYJExportMgr.ExportHallExcel " + note);
    try {
        TQWT_YKYJ_ExportHallExcel exporter;
        const std::int32_t result = exporter.ExportExcel(currentDeclareInfo().get(), folder, progress, note);
        // Just the result -1 brings the exporter's error over. Another non-zero result goes back
        // to the caller with error_ as it was, unlike the standard export, which copies the error
        // for every non-zero result.
        if (result == -1) error_->Assign(exporter.GetErrorInfo().get());
        return result;
    } catch (const std::exception& e) {
        const std::string text = std::string("[TYKYJExportMgr.ExportHallExcel]") + e.what();
        LogError(text);
        error_->SetError(1000001, text);
        return -1;
    }
}

}  // namespace qwt::wagetax
