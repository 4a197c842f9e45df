// The export manager the classified category manager hands out: each call takes the month's
// declaration record from the family's declaration manager and runs one exporter.
#include <exception>
#include <string>

#include "classinc/core/declare/formexport.h"
#include "kernel/getters.h"
#include "kernel/intf/classincmgr.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"

namespace qwt::classinc {

namespace {

// Holds one error object for its whole life, while the exporters live for a single call. Callers
// should read it only after a nonzero result, because a successful export does not clear an
// earlier reason.
class TFLSDExportMgr : public ComObject<IQWT_ExportMgr> {
public:
    TFLSDExportMgr() : error_(CreateErrorInfo()) {
        // Throwing here means no manager exists without an error object, which is why the other
        // methods use error_ untested.
        if (!error_) throw ServiceError("创建错误信息对象失败！");
    }

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }

    std::int32_t ExportStandardExcel(const std::string& fileName, IProgressView* progress) override {
        TraceScope trace("TFLSDExportMgr.ExportStandardExcel");
        try {
            TQWT_FLSD_ExportStandardExcel form;
            const std::int32_t result = form.ExportExcel(record().get(), fileName, progress);
            // Copied now because the form, with its own error info, is destroyed on return.
            if (result != 0) error_->Assign(form.GetErrorInfo().get());
            return result;
        } catch (const std::exception& e) {
            return caught("ExportStandardExcel", e);
        }
    }

    std::int32_t ExportHallExcel(const std::string& fileName, const std::string& params,
                                 IProgressView* progress) override {
        TraceScope trace("TFLSDExportMgr.ExportHallExcel");
        try {
            TQWT_FLSD_ExportHallExcel package;
            const std::int32_t result = package.ExportExcel(record().get(), fileName, params, progress);
            if (result != 0) error_->Assign(package.GetErrorInfo().get());
            return result;
        } catch (const std::exception& e) {
            return caught("ExportHallExcel", e);
        }
    }

private:
    // Fetched anew for each export, so a record reset or reloaded in between is picked up. The
    // result is null when the category manager or declaration manager is missing, and it is passed
    // on to the exporter as it is.
    static ComPtr<IQWT_DeclareInfo> record() {
        ComPtr<IQWT_DeclareManager> declare;
        if (auto root = qwt::GetFLSDCategoryManager().as<IQWT_FLSD_CategoryManagerEx>()) root->GetDeclareManager(declare);
        ComPtr<IQWT_DeclareInfo> info;
        if (declare) declare->GetDeclareInfo(info);
        return info;
    }
    std::int32_t caught(const char* operation, const std::exception& e) {
        // A failed hall export reads "[TFLSDExportMgr.ExportHallExcel]" followed by the
        // exception's text, the same in the log and in the error info.
        const std::string text = std::string("[TFLSDExportMgr.") + operation + "]" + e.what();
        LogError(text);
        error_->SetError(1000001, text);
        return -1;
    }

    ComPtr<IErrorInfo> error_;
};

}  // namespace

ComPtr<IQWT_ExportMgr> NewFLSDExportMgr() { return makeCom<TFLSDExportMgr>(); }

}  // namespace qwt::classinc
