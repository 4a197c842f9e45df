// The exemption schedule's import template and import: the code sheet filled with the month's
// valid items and natures, and the shared import (kernel/bo/relief/jm_import.h) over this
// manager. The import saves nothing; the caller stores the summaries it hands back.
#include <exception>
#include <filesystem>
#include <unordered_map>
#include <utility>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/excel.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcsql.h"
#include "kernel/info/excelsession.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "kernel/bo/relief/jm_import.h"
#include "kernel/bo/relief/jm_workbooks.h"
#include "wagetax/core/schedules/jm_import.h"
#include "wagetax/core/schedules/jm_io_steps.h"
#include "wagetax/core/schedules/jm_manager.h"
#include "kernel/bo/relief/jm_records.h"
#include "wagetax/core/schedules/jm_support.h"

namespace qwt::wagetax {

namespace {

namespace fs = std::filesystem;


}  // namespace

// Nothing is copied here: the steps keep a reference to the manager and a bare pointer into its
// error information, so an instance must not outlive the manager.
JMIoSteps::JMIoSteps(TQWT_YKYJ_JMXXManager& manager) : manager_(manager), error_(manager.error_.get()) {}

// Answers -1 so that a catch block can end with a plain return of this call. Tag and text are
// joined without a space, so tag "A" and text "b" give "[A]b".
std::int32_t JMIoSteps::Caught(const std::string& tag, const std::string& what) {
    const std::string text = "[" + tag + "]" + what;
    LogError(text);
    error_->SetErrorCode(1000001);
    error_->SetErrorMsg(text);
    return -1;
}

// ---- the template ------------------------------------------------------------------------------

std::int32_t JMIoSteps::ExportTemplate(const std::string& fileName, IProgressView* progress) {
    const std::string tag = JMOperation("ExportTemplate");
    TraceScope trace(tag);
    try {
        error_->Reset();
        // An empty name fails with -1 and no error text, because the error was reset just before.
        if (fileName.empty()) return -1;
        auto view = ViewOr(progress);
        ProgressRun run(view.get());
        run.start("正在下载减免事项附表模板...", 100, "进度");
        // From here on only target is used: the copy, the change of mode, the removal and the
        // filling must all act on the same path.
        const std::string target = SavedWorkbookName(fileName);
        std::error_code ec;
        // This overload reports a failure through ec instead of throwing, so a failed copy gets
        // its own message below rather than ending in the catch block. u8path is needed because
        // the names are UTF-8 text.
        fs::copy_file(fs::u8path(manager_.ImportTemplatePath()), fs::u8path(target),
                      fs::copy_options::overwrite_existing, ec);
        // The copy takes the template's mode: the user's file is the user's alone.
        if (!ec && !MakeFilePrivate(target)) ec = std::make_error_code(std::errc::permission_denied);
        if (ec) {
            // Logged before the removal, which reuses ec and would overwrite the reason.
            LogError(tag + " " + ec.message());
            fs::remove(fs::u8path(target), ec);
            error_->SetError(1, "减免事项附表模板下载失败，请重试！");
            return -1;
        }
        view->SetPosition(30);
        // The writer has already set the error where it answers -1; an exception it throws is
        // caught below and reported with code 1000001.
        return WriteTemplateToFile(target, view.get()) == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        return Caught(tag, e.what());
    }
}

// Opens the copy made by ExportTemplate, fills its code sheet and saves it under the same name.
// The progress view is not used.
std::int32_t JMIoSteps::WriteTemplateToFile(const std::string& fileName, IProgressView*) {
    ComPtr<IExcelService> excel = GetGlobalExcelService();
    if (!excel) throw ServiceError("创建Excel管理组件接口失败！");
    OpenWorkbook workbook(excel.get());
    ComPtr<IExcelSheet> sheet;
    // The calls are chained so that sheet stays null if either step fails, and the single test
    // below covers both the opening and the choice of the sheet.
    if (excel->Open(fileName) && excel->SetActiveSheet(1)) excel->GetActiveSheet(sheet);
    // A copy that cannot be opened or lacks its code sheet is a failed download, said as such.
    if (!sheet) {
        error_->SetError(1, "写文件失败！");
        LogError("[TQWT_YKYJ_JMXXManager.WriteTemplateToFile]代码页无法打开 AFilePath = " + fileName);
        return -1;
    }
    auto items = IncomeItemDict();
    const auto codes = jm::CodeSheetIncomeItems(items.get());
    // One row counter, starting at 2, is handed to every call in the loops below.
    int row = 2;
    std::string first, last;
    MonthBounds(SystemIncomeMonth(), first, last);
    // The whole list of codes is written for mode 0 first and then for mode 1; with 17 codes that
    // makes 34 calls.
    for (std::int32_t mode : {0, 1})
        for (const auto& code : codes) JMWriteCodeRows(mode, code, first, last, row, sheet.get());
    // An item without reductions is no failure of the download.
    error_->Reset();
    // The save comes after the reset above, so the error set here is still there when the caller
    // reads it.
    if (!excel->SaveAs(fileName)) {
        error_->SetError(1, "写文件失败！");
        LogError("[TQWT_YKYJ_JMXXManager.WriteTemplateToFile]写文件失败 AFilePath = " + fileName);
        return -1;
    }
    return 0;
}

// ---- the import ---------------------------------------------------------------------------------

std::int32_t JMIoSteps::ImportJMFromFile(const std::string& fileName, ComPtr<IQWT_JMSummarys>& list,
                                         IProgressView* progress) {
    // The shared import over this manager's records, held lists, month and texts.
    class Host final : public JMImportHost {
    public:
        // The host keeps only a reference and lives for one import. As a local class it has the
        // access rights of the enclosing member function, so it can reach whatever JMIoSteps may
        // reach in the manager.
        explicit Host(TQWT_YKYJ_JMXXManager& manager) : manager_(manager) {}
        std::string Tag(const char* operation) override { return JMOperation(operation); }
        // Lines, line lists and summaries come from the manager's own factories, so imported
        // records have the same types as those loaded from the database.
        ComPtr<IQWT_JMItem> NewLine() override {
            ComPtr<IQWT_JMItem> out;
            manager_.NewJMItem(out);
            return out;
        }
        ComPtr<IQWT_JMItems> NewLines() override {
            ComPtr<IQWT_JMItems> out;
            manager_.NewJMItems(out);
            return out;
        }
        ComPtr<IQWT_JMSummary> NewSummary() override {
            ComPtr<IQWT_JMSummary> out;
            manager_.NewJMSummary(out);
            return out;
        }
        // Hands out a borrowed pointer. Mode 1 selects mssdList_ and every other value jmList_,
        // the same split that KeepHeld and FindHeldSummary make.
        IQWT_JMSummarys* Held(std::int32_t jmfs) override {
            return jmfs == 1 ? manager_.mssdList_.get() : manager_.jmList_.get();
        }
        std::int32_t CheckCeiling(IQWT_JMSummary* summary) override { return manager_.CheckCJLSGLJMSE(summary); }
        ComPtr<INsrItems> Payees() override { return LoadedPayees(); }
        std::string LineMonth() override { return DeclarationMonth(); }
        // The outcome of the lookup is not tested here: code starts empty and goes back as the
        // call leaves it.
        std::string IncomeItemCode(ISDXMCodeDict* items, const std::string& text) override {
            std::string code;
            items->GetCodeByNameEx(text, code);
            return code;
        }
        // The unnamed last argument is ignored; the text identifies the payee by name, certificate
        // type and certificate number alone.
        std::string NoAmountMessage(const std::string& xm, const std::string& typeName, const std::string& zzhm,
                                    const std::string&) override {
            return Format("姓名【%s】证件类型【%s】证件号码【%s】对应的纳税人未填写减免税额或免税收入，"
                          "无需填写减免税事项报告表。",
                          xm, typeName, zzhm);
        }
        std::string Report(int read, int accepted, const std::string& errors) override {
            return jm::ImportReport(read, accepted, errors);
        }

    private:
        TQWT_YKYJ_JMXXManager& manager_;
    };
    // Only a missing list is created. One the caller passes in is handed on as it is, without
    // being cleared here.
    if (!list) manager_.NewJMSummarys(list);
    Host host(manager_);
    // The view returned by ViewOr is a temporary that lives until the end of this full expression,
    // so its bare pointer stays valid for the whole import.
    return JMImportFromFile(host, error_, fileName, list.get(), ViewOr(progress).get());
}

}  // namespace qwt::wagetax
