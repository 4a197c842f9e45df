// The relief schedule's workbooks: the import template with its code sheet, the import of a
// filled copy, the list export in the template's layout and the report form.
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "classinc/core/access.h"
#include "classinc/core/schedules/jmxx_manager.h"
#include "classinc/core/schedules/jmxx_records.h"
#include "kernel/bo/itemmgr/documentcells.h"
#include "kernel/bo/relief/jm_import.h"
#include "kernel/bo/relief/jm_reportform.h"
#include "kernel/bo/relief/jm_rules.h"
#include "kernel/bo/relief/jm_workbooks.h"
#include "kernel/getters.h"
#include "kernel/info/excelsession.h"
#include "kernel/info/progress.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/excel.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"

namespace qwt::classinc {

namespace {

constexpr const char* kRule = "===================================================\r\n";

// The income items of the code sheet, in the sheet's order.
const std::vector<std::string> kCodeSheetItems = {"0801", "0701", "0899", "0904", "0905", "0999", "1001", "0702",
                                           "0703", "0704", "0705", "0706", "0707", "0799", "0709", "1002",
                                           "1003", "1004", "1005", "1006", "1008", "1099"};

std::string importTemplate() { return JMSubAppFile(&ISubAppInfo::GetHelpPath, "zy/分类所得减免事项附表导入模板.xlsx"); }
std::string reportTemplate() { return JMSubAppFile(&ISubAppInfo::GetTemplatesPath, "减免信息导出.xlsx"); }

// A null list counts as empty, so ExportObjects can be called with either list left out.
int countOf(IQWT_JMSummarys* list) { return list ? list->GetCount() : 0; }

// A fresh set of texts for each call: ExportTemplate overwrites the template path in its own copy,
// while the list export passes the set on unchanged.
JMTemplateTexts templateTexts() {
    return {importTemplate(), "正在下载分类所得减免事项附表模板...", "分类所得减免事项附表模板下载失败，请重试！",
            "分类所得减免信息导出模板不存在", kJMXXManagerClass};
}

// The shared import over this manager's records, held lists, month and texts.
class ImportHost final : public JMImportHost {
public:
    // Holds a plain reference. The host is a local of ImportJMFromFile and is used for that one
    // import, so the manager outlives it.
    explicit ImportHost(TQWT_FLSD_JMXXManager& manager) : manager_(manager) {}
    std::string Tag(const char* operation) override { return JMXXOperation(operation); }
    ComPtr<IQWT_JMItem> NewLine() override { return NewFLSDJMItem(); }
    ComPtr<IQWT_JMItems> NewLines() override { return NewFLSDJMItems(); }
    ComPtr<IQWT_JMSummary> NewSummary() override { return NewFLSDJMSummary(); }
    // Mode 1 gives the held exempt-income list; every other value gives the reductions.
    IQWT_JMSummarys* Held(std::int32_t jmfs) override {
        ComPtr<IQWT_FLSD_JMSummarys> list;
        if (jmfs == 1) manager_.GetMSSummarys(list);
        else manager_.GetJMSummarys(list);
        return list.get();  // held by the manager for its life
    }
    // Despite the name this runs the whole of VerifySummary: required columns, repeated items and
    // the total against the held summary are checked before the ceiling. VerifySummary also resets
    // the manager's error object, the same one that the import reports into, so a text set there
    // before this call is gone afterwards.
    std::int32_t CheckCeiling(IQWT_JMSummary* summary) override { return manager_.VerifySummary(summary); }
    // The register is initialised here when nothing has done so yet. A failure is thrown, not
    // returned, because the result has no room for a reason; the catch in ImportJMFromFile can
    // turn it into an error text and -1.
    ComPtr<INsrItems> Payees() override {
        ComPtr<ITaxNsrManager> staff = GetTaxNsrManager();
        if (!staff) throw std::runtime_error("创建纳税人管理接口失败！");
        if (!staff->IsInitialized() && staff->Init("", 0) != 0) throw std::runtime_error("人员信息加载失败。");
        ComPtr<INsrItems> payees;
        staff->GetNsrItems(payees);
        return payees;
    }
    // The month last given to Init. ImportJMFromFile makes sure that a month is loaded before it
    // builds the host.
    std::string LineMonth() override { return manager_.LoadedMonth(); }
    std::string IncomeItemCode(ISDXMCodeDict* items, const std::string& text) override {
        std::string code;
        items->GetCodeByName(text, code);
        return code;
    }
    // Refuses one income item, whose relief lines are generated by the system. The code is looked
    // up by name and compared with sdxm, which must therefore be a code and not a caption. An
    // empty result lets the line through.
    std::string ItemRefusal(const std::string& sdxm) override {
        std::string remuneration;
        GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->GetCodeByName("稿酬所得", remuneration);
        // The test for an empty code matters when the dictionary does not yield one: an empty sdxm
        // would otherwise match it and be refused with this message.
        return !remuneration.empty() && sdxm == remuneration ? "稿酬所得对应的减免事项由系统自动生成，无需导入。" : "";
    }
    // Only the income item goes into the text, by its name; the other three arguments are not
    // needed here.
    std::string NoAmountMessage(const std::string&, const std::string&, const std::string&,
                                const std::string& sdxm) override {
        std::string name;
        GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->GetNameByCode(sdxm, name);
        return Format("未在【%s】中填写减免税额或免税收入，无需填写减免税事项报告表。", name);
    }
    // The amount column holds a reduction or exempt income alike, and the messages say so.
    std::string AmountLabel() override { return "减免税额/免税收入"; }
    std::string AmountNotNumberMessage() override { return "【减免税额/免税收入】填写为非数值，不允许导入。"; }
    // One accepted line is enough for the wording that the import can go on. With 5 lines read and
    // 3 accepted the text gives [5] and [3] and says they can be imported; with 0 accepted it says
    // they cannot. The errors follow below the second rule, and only when there are any.
    std::string Report(int read, int accepted, const std::string& errors) override {
        std::string text = std::string("\r\n") + kRule;
        text += Format(accepted > 0 ? "共读取[%d]条信息，其中[%d]条信息正确，可以导入。\r\n"
                                    : "共读取[%d]条信息，其中[%d]条信息正确，不可以导入。\r\n",
                       read, accepted);
        text += kRule;
        text += "\r\n";
        if (!errors.empty()) text += "错误信息如下：" + errors;
        return text;
    }

private:
    TQWT_FLSD_JMXXManager& manager_;
};

}  // namespace

std::string TQWT_FLSD_JMXXManager::GetTemplatePath() { return importTemplate(); }

// The month must be loaded before the import starts, since the checks compare each summary with
// the held lists. When Init fails, its error text stays in the error object and -1 is returned. A
// list passed in by the caller is used as it is; a new one is made only for a null pointer.
std::int32_t TQWT_FLSD_JMXXManager::ImportJMFromFile(const std::string& fileName, ComPtr<IQWT_FLSD_JMSummarys>& list,
                                                     IProgressView* progress) {
    TraceScope trace(JMXXOperation("ImportJMFromFile"));
    try {
        error_->Reset();
        if (!list) list = NewFLSDJMSummarys();
        // The lines are compared with the month's summaries: load the declaration's month when none is.
        if (!loaded_ && Init(FLSDDeclareMonth(), "") != 0) return -1;
        ImportHost host(*this);
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        return JMImportFromFile(host, error_.get(), fileName, list.get(), view.get());
    } catch (const std::exception& e) {
        return Caught("ImportJMFromFile", e.what());
    }
}

// Writes the code sheet for the month last given to Init, or for the current one while no month
// has been set. ExportTemplate and ExportObjectsWithList both hand it to the shared workbook code
// as a callback, so it reports into the same error object as they do.
std::int32_t TQWT_FLSD_JMXXManager::WriteTemplateToFile(const std::string& fileName) {
    return JMWriteCodeSheet(fileName, month_.empty() ? FLSDCurrentSDYF() : month_, kCodeSheetItems, error_.get(),
                            JMXXOperation("WriteTemplateToFile"));
}

std::int32_t TQWT_FLSD_JMXXManager::ExportTemplate(const std::string& source, const std::string& target,
                                                   IProgressView* progress) {
    TraceScope trace(JMXXOperation("ExportTemplate"));
    try {
        error_->Reset();
        // Returns -1 with the error object just reset: a missing path sets no error text.
        if (source.empty() || target.empty()) return -1;
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        JMTemplateTexts texts = templateTexts();
        // The caller's source takes the place of the default template path, for this call only.
        texts.importTemplate = source;
        return JMDownloadTemplate(texts, target, view.get(), error_.get(),
                                  [this](const std::string& file) { return WriteTemplateToFile(file); });
    } catch (const std::exception& e) {
        return Caught("ExportTemplate", e.what());
    }
}

// Fills the report form. Either list may be null or empty, but not both; that check is what lets
// the callback read the first summary of the exempt list whenever there are no reductions.
std::int32_t TQWT_FLSD_JMXXManager::ExportObjects(IQWT_FLSD_JMSummarys* jmList, IQWT_FLSD_JMSummarys* msList,
                                                  const std::string& fileName) {
    TraceScope trace(JMXXOperation("ExportObjects"));
    try {
        error_->Reset();
        if ((countOf(jmList) == 0 && countOf(msList) == 0) || fileName.empty()) return -1;
        return JMWriteReportForm(reportTemplate(), fileName, error_.get(), [&](IExcelSheet* sheet, IExcelCells* cells) {
            std::string month;
            ComPtr<IQWT_JMSummary> first;
            // The form's head has a single month, taken from the first reduction or, without
            // reductions, from the first exempt summary. Both lists are expected to belong to that
            // month.
            if (countOf(jmList) > 0) jmList->GetItem(0, first);
            else msList->GetItem(0, first);
            if (first) first->GetSDYF(month);
            // The head shows one sum over both lists: reductions of 300.00 and exempt income of
            // 1,200.00 give 1,500.00. It adds MXJMJE, the figure that RuleCheck compares with
            // JMJE, and not JMJE itself.
            Currency grand;
            if (jmList) grand += jmList->GetMXJMJE();
            if (msList) grand += msList->GetMXJMJE();
            JMWriteFormHead(cells, month, grand);
            // The lower section first, so that rows inserted into it do not move the upper one's rows.
            JMWriteSection(sheet, cells, msList, 1, 13, 17);
            JMWriteSection(sheet, cells, jmList, 0, 5, 9);
        });
    } catch (const std::exception& e) {
        return Caught("ExportObjects", e.what());
    }
}

// Chooses the workbook by export mode: 1 gives the report form, every other value the list in the
// import template's layout. The progress view is not used.
std::int32_t TQWT_FLSD_JMXXManager::ExportObjects(IQWT_FLSD_JMSummarys* jmList, IQWT_FLSD_JMSummarys* msList,
                                                  IProgressView*, IExportInfo* info) {
    TraceScope trace(JMXXOperation("ExportObjects"));
    error_->Reset();
    std::string fileName;
    if (info) info->GetFileName(fileName);
    // A null info also ends here, because the name then stays empty. The mode can be read from
    // info below without another null test.
    if (fileName.empty()) {
        error_->SetError(1, "导出信息没设置。");
        return -1;
    }
    if (info->GetExportMode() == 1) return ExportObjects(jmList, msList, fileName);
    return ExportObjectsWithList(jmList, msList, fileName);
}

// Takes the base list interface and, unlike the report form, passes empty or null lists and an
// empty file name straight on to the shared export, whose result it returns.
std::int32_t TQWT_FLSD_JMXXManager::ExportObjectsWithList(IQWT_JMSummarys* jmList, IQWT_JMSummarys* msList,
                                                          const std::string& fileName) {
    TraceScope trace(JMXXOperation("ExportObjectsWithList"));
    try {
        error_->Reset();
        return JMExportListWorkbook(templateTexts(), jmList, msList, fileName, error_.get(),
                                    [this](const std::string& file) { return WriteTemplateToFile(file); });
    } catch (const std::exception& e) {
        return Caught("ExportObjectsWithList", e.what());
    }
}

}  // namespace qwt::classinc
