// The exemption schedule's workbook parts both families write alike: a report form's section of
// lines, the list rows in the import template's layout and the code sheet's valid items.
#include "kernel/bo/relief/jm_workbooks.h"

#include <algorithm>
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/bo/itemmgr/documentcells.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/bo/relief/jm_import.h"
#include "kernel/bo/relief/jm_records.h"
#include "kernel/getters.h"
#include "kernel/info/excelsession.h"
#include "kernel/rules/itemrules.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

// A null list counts as empty, so the loops over summaries need no check of their own.
int countOf(IQWT_JMSummarys* list) { return list ? list->GetCount() : 0; }

// The payee of a detail line, else its summary's.
ComPtr<INsrItem> payeeOf(IQWT_JMItem* detail, IQWT_JMSummary* summary) {
    ComPtr<INsrItem> payee;
    if (detail) detail->GetNsrItem(payee);
    if (!payee && summary) summary->GetNsrItem(payee);
    return payee;
}

// The lines of a dictionary's list text ("a\r\nb\r\n"); an empty line inside stays, so that the
// code and the name lists keep their pairing.
std::vector<std::string> listLines(const std::string& text) {
    // "a\r\n\r\nb\r\n" gives "a", "" and "b": the closing blank goes, the inner one stays. Blank
    // names at the end are dropped too, so a name list can be shorter than its code list.
    std::vector<std::string> out = split(text, "\r\n");
    while (!out.empty() && out.back().empty()) out.pop_back();
    return out;
}

// "yyyy-mm-dd" of the first and last day of a month "yyyyMM".
void jmMonthDays(const std::string& month, std::string& first, std::string& last) {
    TDateTime from, to;
    // For "202402" the two days are 2024-02-01 and 2024-02-29.
    MonthPeriod(month, from, to);
    first = dateToStr(from);
    last = dateToStr(to);
}

std::string jmChineseDate(const std::string& iso) {
    // The separators at positions 4 and 7 are skipped, so "2024-02-01" becomes 2024年02月01日. A text
    // too short for a date is returned unchanged.
    return iso.size() < 10 ? iso : iso.substr(0, 4) + "年" + iso.substr(5, 2) + "月" + iso.substr(8, 2) + "日";
}

bool workbookExists(const std::string& name) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::u8path(name), ec);
}

}  // namespace

void JMWriteMoney(IExcelCells* cells, int col, int row, Currency amount) {
    // Rounding the value itself, not only its display, keeps the cell equal to what is shown.
    cells->SetNumberDecimals(col, row, amount.round2().toDouble(), 2);
}

// Works in three passes: count the lines, insert the rows that are lacking, then write the lines
// and their total. The returned total sums the amounts as held, before the rounding done for each
// cell.
Currency JMWriteSection(IExcelSheet* sheet, IExcelCells* cells, IQWT_JMSummarys* list, std::int32_t mode,
                        int firstRow, int lastPrepared) {
    auto reliefs = GetCodeDict(&ICodeDictService::GetJMXXYHCodeDict);
    auto items = IncomeItemDict();
    // The rows past the prepared ones are inserted in one step (the same rows, merged the same
    // way, as one insertion per line), so that a long section costs no more than a short one.
    int lines = 0;
    for (int i = 0; i < countOf(list); ++i) {
        ComPtr<IQWT_JMSummary> summary;
        list->GetItem(i, summary);
        ComPtr<IQWT_JMItems> details;
        if (summary) summary->GetJMItems(details);
        // Null entries are counted here but skipped when writing, so this is an upper bound and
        // the section can end before the last inserted row.
        if (details) lines += details->GetCount();
    }
    // With firstRow 5 and lastPrepared 9 there are 5 prepared rows; 8 lines give extra 3, and rows
    // 10 to 12 are inserted. Zero or less means the lines fit.
    const int extra = lines - (lastPrepared - firstRow + 1);
    if (extra > 0) {
        sheet->InsertRows(lastPrepared + 1, extra);
        for (int r = lastPrepared + 1; r <= lastPrepared + extra; ++r) {
            // Inserted rows need the prepared rows' layout, where columns 3 and 4 and columns 5
            // and 6 are one cell each. That is why the texts below go to columns 3, 5 and 7.
            sheet->MergeCells(3, r, 4, r);
            sheet->MergeCells(5, r, 6, r);
        }
    }
    Currency total;
    int row = firstRow;
    for (int i = 0; i < countOf(list); ++i) {
        ComPtr<IQWT_JMSummary> summary;
        list->GetItem(i, summary);
        if (!summary) continue;
        ComPtr<IQWT_JMItems> details;
        summary->GetJMItems(details);
        for (int d = 0; details && d < details->GetCount(); ++d) {
            ComPtr<IQWT_JMItem> detail;
            details->GetItem(d, detail);
            if (!detail) continue;
            auto payee = payeeOf(detail.get(), summary.get());
            std::string sdxm, jmsx, jmxz, itemName, reliefName, natureName;
            detail->GetSDXM(sdxm);
            detail->GetJMSX(jmsx);
            detail->GetJMXZ(jmxz);
            items->GetNameByCode(sdxm, itemName);
            reliefs->GetYHJMSXMCByDM(jmsx, reliefName);
            // The nature's name depends on mode, income item and relief item together, so its code
            // alone is not enough for the lookup.
            reliefs->GetYHJMXZMCByDM(mode, sdxm, jmsx, jmxz, natureName);
            // The running number starts at 1: with firstRow 5, row 5 gives 5 - 4 = 1.
            cells->SetInteger(0, row, row - (firstRow - 1));
            cells->SetText(1, row, JMText(payee.get(), &INsrItem::GetXM));
            cells->SetText(2, row, JMText(payee.get(), &INsrItem::GetNSRSBH));
            cells->SetText(3, row, itemName);
            cells->SetText(5, row, reliefName);
            cells->SetText(7, row, natureName);
            JMWriteMoney(cells, 8, row, detail->GetJMJE());
            total += detail->GetJMJE();
            ++row;
        }
    }
    // The total stays below the prepared rows even when few are used. With rows 5 to 9 prepared, 2
    // lines leave row at 7 and the total goes to row 10; 8 lines leave row at 13, where the former
    // row 10 has moved.
    JMWriteMoney(cells, 8, std::max(row, lastPrepared + 1), total);
    return total;
}

// On entry and on return, row is the last row used, not the next free one; it is advanced before
// each write. Passing the same variable for a second list continues right below the first.
std::int32_t JMWriteListRows(IQWT_JMSummarys* list, IExcelCells* cells, int& row, const std::string& managerClass) {
    try {
        auto types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        auto items = IncomeItemDict();
        // The lambda sees row by reference, so row has to be advanced before it is called.
        auto writePayee = [&](INsrItem* payee, const std::string& sdxm, std::int32_t mode) {
            std::string typeName, itemName;
            types->GetNameByCode(JMText(payee, &INsrItem::GetZZLX), typeName);
            items->GetNameByCode(sdxm, itemName);
            cells->SetText(0, row, JMText(payee, &INsrItem::GetXM));
            cells->SetText(1, row, typeName);
            cells->SetText(2, row, JMText(payee, &INsrItem::GetZZHM));
            cells->SetText(3, row, itemName);
            cells->SetText(4, row, jm::ModeText(mode));
        };
        for (int i = 0; i < countOf(list); ++i) {
            ComPtr<IQWT_JMSummary> summary;
            list->GetItem(i, summary);
            if (!summary) continue;
            const std::int32_t mode = summary->GetJMFS();
            ComPtr<IQWT_JMItems> details;
            summary->GetJMItems(details);
            const int count = details ? details->GetCount() : 0;
            // A summary without lines still gets a row with its payee, item and mode; columns 5 to
            // 7 are not written.
            if (count == 0) {
                ++row;
                ComPtr<INsrItem> payee;
                summary->GetNsrItem(payee);
                std::string sdxm;
                summary->GetSDXM(sdxm);
                writePayee(payee.get(), sdxm, mode);
                continue;
            }
            for (int d = 0; d < count; ++d) {
                ComPtr<IQWT_JMItem> detail;
                details->GetItem(d, detail);
                // Skipped before row advances, so a null entry leaves no gap in the sheet.
                if (!detail) continue;
                ++row;
                std::string sdxm, jmsx, jmxz;
                detail->GetSDXM(sdxm);
                detail->GetJMSX(jmsx);
                detail->GetJMXZ(jmxz);
                // The item is the line's own, while the mode is the summary's for all of its
                // lines.
                writePayee(payeeOf(detail.get(), summary.get()).get(), sdxm, mode);
                cells->SetText(5, row, jmsx);
                cells->SetText(6, row, jmxz);
                JMWriteMoney(cells, 7, row, detail->GetJMJE());
            }
        }
        return 0;
    } catch (const std::exception& e) {
        // Rows written before the exception stay in the sheet and row keeps its position; the
        // caller decides whether to save them.
        LogError("[" + managerClass + ".ExportObjectsWithList.WriteToExcel]" + e.what());
        return -1;
    }
}

// Codes and names arrive as separate texts and are paired by position. Here row is the next free
// row on entry and on return, unlike in JMWriteListRows.
bool JMWriteCodeRows(std::int32_t mode, const std::string& sdxm, const std::string& first, const std::string& last,
                     int& row, IExcelSheet* sheet) {
    auto reliefs = GetCodeDict(&ICodeDictService::GetJMXXYHCodeDict);
    auto incomeItems = IncomeItemDict();
    std::string text;
    reliefs->GetQJJMSXDMText(mode, sdxm, first, last, text);
    const auto itemCodes = listLines(text);
    reliefs->GetQJJMSXMCText(mode, sdxm, first, last, text);
    const auto itemNames = listLines(text);
    // Nothing has been written and row is unchanged, so the caller can go on with the next item.
    if (itemCodes.empty()) return false;
    std::string itemName;
    incomeItems->GetNameByCode(sdxm, itemName);
    ComPtr<IExcelCells> cells;
    sheet->GetCells(cells);
    for (std::size_t i = 0; i < itemCodes.size(); ++i) {
        reliefs->GetQJJMXZDMText(mode, sdxm, itemCodes[i], first, last, text);
        const auto natureCodes = listLines(text);
        reliefs->GetQJJMXZMCText(mode, sdxm, itemCodes[i], first, last, text);
        const auto natureNames = listLines(text);
        // A relief item without nature codes adds no row, yet the result is still true: it says
        // that item codes were found, not that rows were written.
        for (std::size_t n = 0; n < natureCodes.size(); ++n) {
            cells->SetText(0, row, jm::ModeText(mode));
            cells->SetText(1, row, itemName);
            cells->SetText(2, row, itemCodes[i]);
            // A name list shorter than the code list leaves the name cell empty instead of reading
            // past its end.
            cells->SetText(3, row, i < itemNames.size() ? itemNames[i] : std::string());
            cells->SetText(4, row, natureCodes[n]);
            cells->SetText(5, row, n < natureNames.size() ? natureNames[n] : std::string());
            ++row;
            // Whatever the template holds below the codes moves down with them.
            sheet->InsertRows(row, 1);
        }
    }
    return true;
}

void JMWriteFormHead(IExcelCells* cells, const std::string& month, Currency grand) {
    std::string from, to;
    jmMonthDays(month, from, to);
    cells->SetText(0, 1, "所属期：  " + jmChineseDate(from) + " 至 " + jmChineseDate(to));
    // Without an agent its name and number cells keep what the template holds; the period and the
    // grand total are written all the same.
    if (ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo()) {
        std::string value;
        agent->GetKJYWRMC(value);
        cells->SetText(2, 2, value);
        agent->GetKJYWRBM(value);
        cells->SetText(7, 2, value);
    }
    // The position is fixed and does not follow rows that JMWriteSection may have inserted above
    // it, so the order of the two calls matters.
    JMWriteMoney(cells, 8, 28, grand);
}

std::int32_t JMWriteCodeSheet(const std::string& fileName, const std::string& month,
                              const std::vector<std::string>& incomeItems, IErrorInfo* error, const std::string& tag) {
    ComPtr<IExcelService> excel = GetGlobalExcelService();
    if (!excel) throw std::runtime_error("创建Excel管理组件接口失败！");
    OpenWorkbook workbook(excel.get());
    auto failed = [&] {
        error->SetError(1, "写文件失败！");
        LogError("[" + tag + "]写文件失败 AFilePath = " + fileName);
        return -1;
    };
    ComPtr<IExcelSheet> sheet;
    // Each step runs only if the one before succeeded; otherwise sheet stays null and the single
    // check below reports the failure.
    if (excel->Open(fileName) && excel->SetActiveSheet(1)) excel->GetActiveSheet(sheet);
    if (!sheet) return failed();
    std::string first, last;
    jmMonthDays(month, first, last);
    auto items = IncomeItemDict();
    // row is shared by all calls below, so the blocks for both modes and all income items follow
    // one another without gaps.
    int row = 2;
    for (std::int32_t mode : {0, 1}) {
        for (const auto& code : incomeItems) {
            // An item without codes is only logged; the remaining items are still written and the
            // result can still be 0.
            if (JMWriteCodeRows(mode, code, first, last, row, sheet.get())) continue;
            std::string name;
            items->GetNameByCode(code, name);
            LogError(Format("[%s]未查询到[%s][%s]减免事项信息。", tag, code, name));
        }
    }
    // Saved over the file it was opened from, so fileName must already be the user's copy and not
    // the template.
    return excel->SaveAs(fileName) ? 0 : failed();
}

std::int32_t JMDownloadTemplate(const JMTemplateTexts& texts, const std::string& fileName, IProgressView* view,
                                IErrorInfo* error, const std::function<std::int32_t(const std::string&)>& writeCodeSheet) {
    ProgressRun run(view);
    // The bar runs to 100, of which the copy accounts for the first 30.
    run.start(texts.downloading, 100, "进度");
    view->ProcessMessages();
    const std::string target = SavedWorkbookName(fileName);
    // The user's copy is the user's alone (0600), whatever the template's mode.
    if (!CopyToPrivateFile(texts.importTemplate, target)) {
        std::error_code ec;
        // Removes what a failed copy may have left behind. A failure to remove it is ignored, as
        // the download is reported as failed anyway.
        std::filesystem::remove(std::filesystem::u8path(target), ec);
        error->SetError(1, texts.downloadFailed);
        return -1;
    }
    view->SetPosition(30);
    // Any result other than 0 becomes -1. No error is set here, so writeCodeSheet has to describe
    // its own failure.
    return writeCodeSheet(target) == 0 ? 0 : -1;
}

std::int32_t JMExportListWorkbook(const JMTemplateTexts& texts, IQWT_JMSummarys* jmList,
                                  IQWT_JMSummarys* msList, const std::string& fileName, IErrorInfo* error,
                                  const std::function<std::int32_t(const std::string&)>& writeCodeSheet) {
    // Refused only when both lists are empty or null; one filled list is enough for an export.
    if (countOf(jmList) == 0 && countOf(msList) == 0) {
        error->SetError(1, "没有可供导出的记录。");
        return -1;
    }
    if (!workbookExists(texts.importTemplate)) {
        error->SetError(1, texts.noTemplate);
        return -1;
    }
    const std::string target = SavedWorkbookName(fileName);
    ComPtr<IExcelService> excel = GetGlobalExcelService();
    if (!excel) throw std::runtime_error("创建Excel管理组件接口失败！");
    {
        // This scope ends before writeCodeSheet runs, since that may open the same target through
        // the same service, as JMWriteCodeSheet does.
        OpenWorkbook workbook(excel.get());
        ComPtr<IExcelSheet> sheet;
        if (excel->Open(texts.importTemplate)) sheet = workbook.firstSheet();
        ComPtr<IExcelCells> cells;
        if (sheet) sheet->GetCells(cells);
        cells = DocumentCells(cells);
        if (!cells) {
            error->SetError(1, texts.noTemplate);
            return -1;
        }
        // Row 0 is left as the template has it. If the first list fills rows 1 to 3, the second
        // starts at row 4.
        int row = 0;
        const bool jmWritten = JMWriteListRows(jmList, cells.get(), row, texts.managerClass) == 0;
        // The second list is not tried after the first has failed, so jmWritten alone tells below
        // which message applies.
        const bool msWritten = jmWritten && JMWriteListRows(msList, cells.get(), row, texts.managerClass) == 0;
        // What was written is saved also when a part failed.
        const bool saved = excel->SaveAs(target);
        // A writing failure is reported ahead of a saving failure, because saved can be true for
        // an incomplete workbook.
        if (!jmWritten || !msWritten) {
            error->SetError(1, jmWritten ? "导出免税数据失败！" : "导出减免数据失败！");
            return -1;
        }
        if (!saved) {
            error->SetError(1, "写文件失败！");
            return -1;
        }
    }
    // Runs last because it works on target, which exists only once the lists have been saved
    // there.
    return writeCodeSheet(target);
}

}  // namespace qwt
