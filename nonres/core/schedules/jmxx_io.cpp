// The exemption schedule's workbooks: the import template with its code sheet, the import of a
// filled copy, the list export in the template's layout and the printable report form.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <vector>
#include <string>
#include <utility>

#include "kernel/bo/itemmgr/documentcells.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/bo/relief/jm_import.h"
#include "kernel/bo/relief/jm_reportform.h"
#include "kernel/bo/relief/jm_workbooks.h"
#include "kernel/info/excelsession.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "nonres/core/access.h"
#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "nonres/core/schedules/jmxx_manager.h"
#include "nonres/core/schedules/jmxx_records.h"
#include "nonres/core/schedules/jmxx_support.h"

namespace qwt::nonres {

namespace {

constexpr const char* kRule = "===================================================\r\n";

// The shared import over this manager's records, held lists, month and texts.
class ImportHost final : public JMImportHost {
public:
    // The host keeps a reference to the manager, so it must not outlive it; ImportJMFromFile
    // builds it on the stack for the length of one import. The month is fixed here, so every line
    // of that import gets the same one even if the declare month changes meanwhile.
    ImportHost(TQWT_FJM_JMXXManager& manager, std::string month) : manager_(manager), month_(std::move(month)) {}
    std::string Tag(const char* operation) override { return JMXXOperation(operation); }
    ComPtr<IQWT_JMItem> NewLine() override { return NewFJMJMItem(); }
    ComPtr<IQWT_JMItems> NewLines() override { return NewFJMJMItems(); }
    ComPtr<IQWT_JMSummary> NewSummary() override { return NewFJMJMSummary(); }
    // Picks the list an imported line is compared with: jmfs 1 gives the exempt-income list and
    // every other value the reduction list.
    IQWT_JMSummarys* Held(std::int32_t jmfs) override {
        ComPtr<IQWT_FJM_JMSummarys> list;
        if (jmfs == 1) manager_.GetMSSummarys(list);
        else manager_.GetJSSummarys(list);
        return list.get();  // held by the manager for its life
    }
    std::int32_t CheckCeiling(IQWT_JMSummary* summary) override { return manager_.CheckCJLSGLJMSE(summary); }
    ComPtr<INsrItems> Payees() override { return JMXXPayees(); }
    std::string LineMonth() override { return month_; }
    std::string IncomeItemCode(ISDXMCodeDict* items, const std::string& text) override {
        // The sheet's short name of the normal wage stands for the item's full name.
        const std::string name = text == "正常工资薪金" ? "无住所个人正常工资薪金" : text;
        // The result of the lookup is not checked. The code starts empty, so a name for which the
        // dictionary writes nothing comes back as an empty code.
        std::string code;
        items->GetCodeByName(name, code);
        return code;
    }
    std::string NoAmountMessage(const std::string& xm, const std::string& typeName, const std::string& zzhm,
                                const std::string& sdxm) override {
        // The message shows the item's name because the sheet's user works with names, not codes.
        // A code for which the dictionary writes nothing leaves the last pair of brackets empty.
        std::string itemName;
        GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->GetNameByCode(sdxm, itemName);
        return Format("姓名【%s】证件类型【%s】证件号码【%s】对应的纳税人所得项目【%s】未填写减免税额或免税收入，"
                      "无需填写减免税事项报告表。",
                      xm, typeName, zzhm, itemName);
    }
    // Builds the closing text of an import. With 10 lines read and 8 accepted it says [10] and [8]
    // between two rules, and the error part is added only when errors is not empty.
    std::string Report(int read, int accepted, const std::string& errors) override {
        std::string text = kRule;
        text += Format("共读取[%d]条信息，其中可以导入的正确信息[%d]条。\r\n", read, accepted);
        text += kRule;
        text += "\r\n";
        if (!errors.empty()) text += "错误信息如下：" + errors;
        return text;
    }

private:
    TQWT_FJM_JMXXManager& manager_;
    std::string month_;
};

}  // namespace

// Fills list with the usable lines of a filled template and does not call a save itself; storing a
// list is the work of SaveObjects. A null list is created here, while a list the caller passes in
// is handed on without being cleared. The result is that of the shared import, or -1 when the
// month cannot be loaded or an exception is caught.
std::int32_t TQWT_FJM_JMXXManager::ImportJMFromFile(const std::string& fileName, ComPtr<IQWT_FJM_JMSummarys>& list,
                                                    IProgressView* progress) {
    TraceScope trace(JMXXOperation("ImportJMFromFile"));
    try {
        error_->Reset();
        if (!list) list = NewFJMJMSummarys();
        // The lines are compared with the month's summaries: load them when none are held.
        if (jsList_->GetCount() == 0 && msList_->GetCount() == 0 && InitDeclareMonth() != 0) return -1;
        ImportHost host(*this, DeclareMonth());
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        return JMImportFromFile(host, error_.get(), fileName, list.get(), view.get());
    } catch (const std::exception& e) {
        return Caught("ImportJMFromFile", e.what());
    }
}

// ---- the template ---------------------------------------------------------------------------------

namespace {

// The import template is looked up under the help path, whereas the report form below comes from
// the templates path. Moving either workbook means changing the matching getter here.
std::string importTemplate() { return JMSubAppFile(&ISubAppInfo::GetHelpPath, "zy/非居民所得减免事项附表导入模板.xlsx"); }
// Not the withholding family's report form of the same name: this one has the treaty section.
std::string reportTemplate() { return JMSubAppFile(&ISubAppInfo::GetTemplatesPath, "非居民减免信息导出.xlsx"); }

// The income items of the code sheet, in the sheet's order (a code listed twice is written once).
std::vector<std::string> codeSheetItems() {
    auto items = GetCodeDict(&ICodeDictService::GetSDXMCodeDict);
    // The order of the result is the order of the sheet: these fixed codes first, then the five
    // the dictionary supplies, then the fixed tail. Insert a new code at the place where it should
    // appear.
    std::vector<std::string> codes = {"0102", "0104", "0108", "0109"};
    std::string code;
    // The loop runs over member function pointers, so each getter must have the same signature.
    // The variable code is reused between calls: a getter that writes nothing leaves the previous
    // value, which the filter below drops as a repeat, or the initial empty text, which it drops
    // as well.
    for (auto getter : {&ISDXMCodeDict::Get0400DM, &ISDXMCodeDict::Get0402DM, &ISDXMCodeDict::Get0403DM,
                        &ISDXMCodeDict::Get0499DM, &ISDXMCodeDict::Get0489DM}) {
        (items.get()->*getter)(code);
        codes.push_back(code);
    }
    for (const char* c : {"0501", "0601", "0701", "0803", "0905", "0906", "0999", "1001", "0702", "0703", "0704",
                          "0705", "0706", "0707", "0799", "0114", "0709", "1002", "1003", "1004", "1005", "1006", "1099"})
        codes.push_back(c);
    std::vector<std::string> unique;
    // Keeps the first occurrence of each code, so "0501", "0102", "0501" becomes "0501", "0102". A
    // sorted set would lose the sheet order, and a linear search is enough for a few dozen codes.
    for (const auto& c : codes)
        if (!c.empty() && std::find(unique.begin(), unique.end(), c) == unique.end()) unique.push_back(c);
    return unique;
}

// A null list counts as empty, so the loops bounded by this count never touch a null pointer.
int countOf(IQWT_JMSummarys* list) { return list ? list->GetCount() : 0; }

// The values are matched to the fields of JMTemplateTexts by position, so their order must follow
// that type. ExportTemplate and ExportObjectsWithList both use them, which means a changed text
// shows up in both operations.
JMTemplateTexts templateTexts() {
    return {importTemplate(), "正在下载减免事项附表模板...", "减免事项附表模板下载失败，请重试！",
            "分类所得减免信息导出模板不存在", kJMXXManagerClass};
}

}  // namespace

// Serves as the callback with which both the template download and the list export write the code
// sheet. It has no try block of its own: an exception passes to ExportTemplate or
// ExportObjectsWithList, which turn it into an error.
std::int32_t TQWT_FJM_JMXXManager::WriteTemplateToFile(const std::string& fileName) {
    return JMWriteCodeSheet(fileName, FJMIncomeMonth(), codeSheetItems(), error_.get(),
                            JMXXOperation("WriteTemplateToFile"));
}

// Delivers the import template to fileName. The shared download gets this manager's texts and, as
// a callback, WriteTemplateToFile for the code sheet. An empty name gives -1 with the error object
// just reset, so a caller finds no text there.
std::int32_t TQWT_FJM_JMXXManager::ExportTemplate(const std::string& fileName, IProgressView* progress) {
    TraceScope trace(JMXXOperation("ExportTemplate"));
    try {
        error_->Reset();
        if (fileName.empty()) return -1;
        // Taking the caller's view into a ComPtr holds a reference to it for the whole call, and
        // both cases can then be used in the same way.
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        return JMDownloadTemplate(templateTexts(), fileName, view.get(), error_.get(),
                                  [this](const std::string& file) { return WriteTemplateToFile(file); });
    } catch (const std::exception& e) {
        return Caught("ExportTemplate", e.what());
    }
}

// ---- the exports ----------------------------------------------------------------------------------

std::int32_t TQWT_FJM_JMXXManager::ExportObjects(IQWT_FJM_JMSummarys* jsList, IQWT_FJM_JMSummarys* msList,
                                                 IQWT_FJM_SSXDItems* treaties, const std::string& fileName) {
    TraceScope trace(JMXXOperation("ExportObjects"));
    try {
        error_->Reset();
        const int treatyCount = treaties ? treaties->Count() : 0;
        // Any one or two of the lists may be null or empty, but not all three. When both summary
        // lists are empty, this check lets through only a treaties list with at least one entry,
        // which reading the month from its first item depends on.
        if ((countOf(jsList) == 0 && countOf(msList) == 0 && treatyCount == 0) || fileName.empty()) return -1;
        // The lambda captures the locals by reference, so it has to run before this method
        // returns. It does all the filling, while the shared writer handles the workbook itself.
        return JMWriteReportForm(reportTemplate(), fileName, error_.get(), [&](IExcelSheet* sheet, IExcelCells* cells) {
            // The month: of the first reduction summary, else the first exempt one, else the first treaty item.
            std::string month;
            ComPtr<IQWT_JMSummary> first;
            if (countOf(jsList) > 0) jsList->GetItem(0, first);
            else if (countOf(msList) > 0) msList->GetItem(0, first);
            if (first) {
                first->GetSDYF(month);
            } else {
                ComPtr<IQWT_FJM_SSXDItem> item;
                treaties->GetItem(0, item);
                if (item) item->GetSDYF(month);
            }
            // The total in the form's head covers all three sections: 100.00 of reductions, 50.00
            // exempt and 30.00 under treaties give 180.00. Summaries add GetMXJMJE and treaty
            // items add GetJMSE.
            Currency grand;
            // The casts give both pointers the common base type, which the braced list needs to
            // hold them together.
            for (IQWT_JMSummarys* list : {static_cast<IQWT_JMSummarys*>(jsList),
                                               static_cast<IQWT_JMSummarys*>(msList)})
                for (int i = 0; i < countOf(list); ++i) {
                    ComPtr<IQWT_JMSummary> summary;
                    list->GetItem(i, summary);
                    if (summary) grand += summary->GetMXJMJE();
                }
            for (int i = 0; i < treatyCount; ++i) {
                ComPtr<IQWT_FJM_SSXDItem> item;
                treaties->GetItem(i, item);
                if (item) grand += item->GetJMSE();
            }
            JMWriteFormHead(cells, month, grand);
            // Bottom up, so that rows inserted into a lower section are written before an upper one grows.
            WriteTreatySection(sheet, cells, treaties);
            JMWriteSection(sheet, cells, msList, 1, 13, 17);
            JMWriteSection(sheet, cells, jsList, 0, 5, 9);
        });
    } catch (const std::exception& e) {
        return Caught("ExportObjects", e.what());
    }
}

// Writes one row per treaty item and the total beneath them. Cell positions are given as column,
// then row. It must run before the sections above it are written, because its row numbers are
// those of the untouched template.
void TQWT_FJM_JMXXManager::WriteTreatySection(IExcelSheet* sheet, IExcelCells* cells, IQWT_FJM_SSXDItems* treaties) {
    constexpr int firstRow = 22, lastPrepared = 26;
    const int count = treaties ? treaties->Count() : 0;
    // The template has five prepared rows, 22 to 26. Seven items give extra 2, so rows 27 and 28
    // are inserted; three items give -2 and nothing is inserted.
    const int extra = count - (lastPrepared - firstRow + 1);
    if (extra > 0) {
        sheet->InsertRows(lastPrepared + 1, extra);
        // Columns 5 and 6 are merged in each inserted row to give the article text in column 5 the
        // width of both.
        for (int r = lastPrepared + 1; r <= lastPrepared + extra; ++r) sheet->MergeCells(5, r, 6, r);
    }
    auto contents = GetCodeDict(&ICodeDictService::GetJMXXCodeDict);
    auto countries = GetCodeDict(&ICodeDictService::GetGJDQCodeDict);
    Currency total;
    int row = firstRow;
    // The row advances together with the index even when an item is null, so such an entry leaves
    // its row unwritten and the numbering skips one value.
    for (int i = 0; i < count; ++i, ++row) {
        ComPtr<IQWT_FJM_SSXDItem> item;
        treaties->GetItem(i, item);
        if (!item) continue;
        ComPtr<INsrItem> payee;
        item->GetNsrItem(payee);
        std::string xdnr, treatyName, country, countryName, article;
        item->GetXDNR(xdnr);
        item->GetXDGJDM(country);
        item->GetSSXDMCJTK(article);
        contents->GetXDNRMCByDM(xdnr, treatyName);
        countries->GetNameByCode(country, countryName);
        // The running number comes from the row: row 22 gives 22 - 21 = 1.
        cells->SetInteger(0, row, row - (firstRow - 1));
        cells->SetText(1, row, JMText(payee.get(), &INsrItem::GetXM));
        cells->SetText(2, row, JMText(payee.get(), &INsrItem::GetNSRSBH));
        cells->SetText(3, row, treatyName);
        cells->SetText(4, row, countryName);
        cells->SetText(5, row, article);
        JMWriteMoney(cells, 8, row, item->GetJMSE());
        total += item->GetJMSE();
    }
    // The total never goes above row 27. Three items end the loop at row 25 and the total still
    // goes to 27; seven items end it at row 29, just below the two inserted rows.
    JMWriteMoney(cells, 8, std::max(row, lastPrepared + 1), total);
}

// Chooses the layout from the export settings: mode 1 writes the printable report form, any other
// mode the list workbook. The progress view is not used. The chosen method resets the error object
// and catches its own exceptions.
std::int32_t TQWT_FJM_JMXXManager::ExportObjects(IQWT_FJM_JMSummarys* jsList, IQWT_FJM_JMSummarys* msList,
                                                 IQWT_FJM_SSXDItems* treaties, IExportInfo* info,
                                                 IProgressView*) {
    TraceScope trace(JMXXOperation("ExportObjects"));
    std::string fileName;
    if (info) info->GetFileName(fileName);
    // A null info also ends here, since the name then stays empty. That is why info can be used
    // without a check further down.
    if (fileName.empty()) {
        error_->SetError(1, "导出信息没设置。");
        return -1;
    }
    if (info->GetExportMode() == 1) return ExportObjects(jsList, msList, treaties, fileName);
    // The list workbook has no treaty part, so treaties are not passed on in this mode.
    return ExportObjectsWithList(jsList, msList, fileName);
}

// Starts from the same template texts and code-sheet writer as ExportTemplate, which keeps the
// exported list in the layout of the import template. Empty lists and an empty file name are not
// checked here but passed to the shared export.
std::int32_t TQWT_FJM_JMXXManager::ExportObjectsWithList(IQWT_FJM_JMSummarys* jsList, IQWT_FJM_JMSummarys* msList,
                                                         const std::string& fileName) {
    TraceScope trace(JMXXOperation("ExportObjectsWithList"));
    try {
        error_->Reset();
        return JMExportListWorkbook(templateTexts(), jsList, msList, fileName, error_.get(),
                                    [this](const std::string& file) { return WriteTemplateToFile(file); });
    } catch (const std::exception& e) {
        return Caught("ExportObjectsWithList", e.what());
    }
}

}  // namespace qwt::nonres
