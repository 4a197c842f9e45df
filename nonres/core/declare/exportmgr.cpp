/*
 * Exports the current return of the non-resident family, either as the standard form or as the
 * hall package. An export asks the category manager for the declaration manager, takes that
 * manager's declaration record and passes it to a form object made for the one call. The outcome
 * comes back as a number, 0 for success, while the details go into one error object that both
 * exports share. A caller therefore reads GetErrorInfo after a non-zero result and before starting
 * another export.
 */
#include "nonres/core/declare/exportmgr.h"

#include <exception>
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "nonres/core/declare/hallpackage.h"
#include "nonres/core/declare/standardform.h"

namespace qwt::nonres {

namespace {

class TFJMExportMgr : public ComObject<IQWT_ExportMgr> {
public:
    TFJMExportMgr() : error_(CreateErrorInfo()) {
        if (!error_) throw ServiceError("创建错误信息对象失败！");
    }

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }

    // The record is looked up on each call, so the export follows whatever return is current at
    // that moment. Without a category or declaration manager, info stays empty and the form
    // receives a null record.
    std::int32_t ExportStandardExcel(const std::string& fileName, IProgressView* progress) override {
        TraceScope trace("TFJMExportMgr.ExportStandardExcel");
        try {
            ComPtr<IFJMDeclareManager> declare;
            if (auto root = qwt::GetFJMCategoryManager()) root->GetDeclareManager(declare);
            ComPtr<IQWT_DeclareInfo> info;
            if (declare) declare->GetDeclareInfo(info);
            TQWT_FJM_ExportStandardExcel form;
            const std::int32_t result = form.ExportExcel(info.get(), fileName, progress);
            // The form is local to this call, so its error details are handed to error_ before it
            // goes away.
            if (result != 0) error_->Assign(form.GetErrorInfo().get());
            return result;
        } catch (const std::exception& e) {
            const std::string text = std::string("[TFJMExportMgr.ExportStandardExcel]") + e.what();
            LogError(text);
            // A standard exception ends here: the caller gets -1 and code 1000001, with the
            // method's name in front of the text.
            error_->SetError(1000001, text);
            return -1;
        }
    }

    std::int32_t ExportHallExcel(const std::string& fileName, const std::string& note, IProgressView* progress) override {
        TraceScope trace("TFJMExportMgr.ExportHallExcel");
        try {
            ComPtr<IFJMDeclareManager> declare;
            if (auto root = qwt::GetFJMCategoryManager()) root->GetDeclareManager(declare);
            ComPtr<IQWT_DeclareInfo> info;
            if (declare) declare->GetDeclareInfo(info);
            TQWT_FJM_ExportHallExcel package;
            const std::int32_t result = package.ExportExcel(info.get(), fileName, note, progress);
            if (result != 0) error_->Assign(package.GetErrorInfo().get());
            return result;
        } catch (const std::exception& e) {
            const std::string text = std::string("[TFJMExportMgr.ExportHallExcel]") + e.what();
            LogError(text);
            error_->SetError(1000001, text);
            return -1;
        }
    }

private:
    ComPtr<IErrorInfo> error_;
};

}  // namespace

ComPtr<IQWT_ExportMgr> NewFJMExportMgr() { return makeCom<TFJMExportMgr>(); }

}  // namespace qwt::nonres
