// The exemption schedule's export workbooks: the report form, whose sections grow by inserted
// rows past their five prepared ones, and the list in the import template's layout, which can be
// edited and imported again.
#include <algorithm>
#include <exception>
#include <filesystem>
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcsql.h"
#include "kernel/bo/itemmgr/documentcells.h"
#include "kernel/info/excelsession.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/schedules/jm_import.h"
#include "wagetax/core/schedules/jm_io_steps.h"
#include "wagetax/core/schedules/jm_manager.h"
#include "wagetax/core/schedules/sched_io.h"
#include "kernel/bo/relief/jm_records.h"
#include "kernel/bo/relief/jm_workbooks.h"
#include "wagetax/core/schedules/jm_support.h"

namespace qwt::wagetax {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNoTemplate = "减免信息导出模板不存在";

// With the error code, a failed query of the file system answers false instead of raising. A
// folder of that name is no template either.
bool templateExists(const std::string& name) {
    std::error_code ec;
    return fs::is_regular_file(fs::u8path(name), ec);
}

// A null list counts as empty, so the callers can loop over either list without a test of their
// own.
int countOf(IQWT_JMSummarys* list) { return list ? list->GetCount() : 0; }

// "yyyy-mm-dd" as "YYYY年MM月DD日".
std::string chineseDate(const std::string& iso) {
    // Shorter texts are returned unchanged, as the fixed positions below need ten characters.
    // "2024-03-31" becomes "2024年03月31日".
    if (iso.size() < 10) return iso;
    return iso.substr(0, 4) + "年" + iso.substr(5, 2) + "月" + iso.substr(8, 2) + "日";
}

}  // namespace

// ---- the report form ----------------------------------------------------------------------------

std::int32_t JMIoSteps::ExportReportForm(IQWT_JMSummarys* jmList, IQWT_JMSummarys* mssdList,
                                         const std::string& fileName) {
    const std::string tag = JMOperation("ExportObjects");
    TraceScope trace(tag);
    try {
        // At least one list must have a summary; the choice of the first summary further down
        // relies on it.
        if ((countOf(jmList) == 0 && countOf(mssdList) == 0) || fileName.empty()) return -1;
        std::string folder;
        if (ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo()) subApp->GetTemplatesPath(folder);
        // Nothing is put between folder and file name, so one of the two has to bring the
        // separator.
        const std::string templateFile = folder + jm::kReportTemplateFile;
        if (!templateExists(templateFile)) {
            error_->SetError(1, kNoTemplate);
            return -1;
        }
        ComPtr<IExcelService> excel = GetGlobalExcelService();
        if (!excel) throw ServiceError("创建Excel管理组件接口失败！");
        OpenWorkbook workbook(excel.get());
        if (!excel->Open(templateFile)) {
            // The service's own reason is preferred; the general template message fills in when it
            // gives none.
            std::string reason;
            excel->GetLastError(reason);
            error_->SetError(1, reason.empty() ? std::string(kNoTemplate) : reason);
            return -1;
        }
        ComPtr<IExcelSheet> sheet;
        excel->GetActiveSheet(sheet);
        ComPtr<IExcelCells> cells;
        if (sheet) sheet->GetCells(cells);
        // A text no document can hold stops the export naming its cell.
        cells = DocumentCells(cells);
        if (!cells) {
            error_->SetError(1, kNoTemplate);
            return -1;
        }
        const std::string target = SavedWorkbookName(fileName);
        // What was written is saved also when a step fails on the way.
        struct SaveOnFailure {
            IExcelService* excel;
            // Refers to target, which is declared earlier and so outlives the guard.
            const std::string& name;
            bool saved = false;
            // Runs on an early return or an exception, before the destructor of workbook, because
            // locals are destroyed in reverse order of declaration.
            ~SaveOnFailure() {
                if (!saved) excel->SaveAs(name);
            }
        } save{excel.get(), target};

        // The period in the heading is taken from one summary, the first of jmList or, when that
        // is empty, of mssdList. The form therefore suits lists of a single month.
        ComPtr<IQWT_JMSummary> first;
        if (countOf(jmList) > 0) jmList->GetItem(0, first);
        else mssdList->GetItem(0, first);
        std::string month, periodFirst, periodLast;
        if (first) first->GetSDYF(month);
        // The first six characters are enough for the month: 20240315 would be taken as 202403.
        MonthBounds(u8Substr(month, 0, 6), periodFirst, periodLast);
        cells->SetText(0, 1, "所属期：  " + chineseDate(periodFirst) + " 至 " + chineseDate(periodLast));
        if (ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo()) {
            std::string value;
            agent->GetKJYWRMC(value);
            cells->SetText(2, 2, value);
            agent->GetKJYWRBM(value);
            cells->SetText(7, 2, value);
        }
        // The grand total covers both lists: 100.00 in one and 20.00 in the other give 120.00.
        Currency grand;
        for (IQWT_JMSummarys* list : {jmList, mssdList}) {
            for (int i = 0; i < countOf(list); ++i) {
                ComPtr<IQWT_JMSummary> summary;
                list->GetItem(i, summary);
                if (summary) grand += summary->GetMXJMJE();
            }
        }
        // Written before the sections insert rows, while the coordinates still name the template's
        // own cell; afterwards the cell could have moved.
        JMWriteMoney(cells.get(), 8, 28, grand);
        // The lower section first: rows inserted in the upper one then move it down whole.
        JMWriteSection(sheet.get(), cells.get(), mssdList, 1, 13, 17);
        // The last two numbers bound the prepared rows: 5 to 9 here and 13 to 17 above, five each.
        // Written first, this section could push the other away from 13.
        JMWriteSection(sheet.get(), cells.get(), jmList, 0, 5, 9);
        // Set before the regular save, so the guard does not save a second time, even if that save
        // fails.
        save.saved = true;
        // A workbook that could not be written is no export.
        if (!excel->SaveAs(target)) {
            std::string reason;
            excel->GetLastError(reason);
            LogError("[" + tag + "]写文件失败 " + reason);
            error_->SetError(1, "写文件失败！");
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        return Caught(tag, e.what());
    }
}

// ---- the export by export information -----------------------------------------------------------

std::int32_t JMIoSteps::ExportObjects(IQWT_JMSummarys* jmList, IQWT_JMSummarys* mssdList,
                                      IProgressView* progress, IExportInfo* info) {
    // Gives SchedDispatchExport the export information and two writers, the report form and the
    // list in the import layout. The writers hold references to the locals and parameters here, so
    // they may be called only until this method returns.
    const std::string tag = JMOperation("ExportObjects");
    TraceScope trace(tag);
    try {
        auto view = ViewOr(progress);
        return SchedDispatchExport(
            info, error_, [&](const std::string& fileName) { return ExportReportForm(jmList, mssdList, fileName); },
            [&] { return ExportObjectsWithList(jmList, mssdList, view.get(), info); });
    } catch (const std::exception& e) {
        return Caught(tag, e.what());
    }
}

// ---- the list in the import layout --------------------------------------------------------------

std::int32_t JMIoSteps::ExportObjectsWithList(IQWT_JMSummarys* jmList, IQWT_JMSummarys* mssdList,
                                              IProgressView* progress, IExportInfo* info) {
    // Fills the import template with the rows of both lists, saves it under the wanted name and
    // then passes the saved file to WriteTemplateToFile. Nothing to export, no template or no file
    // name ends it with -1 and a message in error_ before Excel is asked for.
    const std::string tag = JMOperation("ExportObjectsWithList");
    TraceScope trace(tag);
    try {
        if (countOf(jmList) == 0 && countOf(mssdList) == 0) {
            error_->SetError(1, "没有可供导出的记录。");
            return -1;
        }
        const std::string templateFile = manager_.ImportTemplatePath();
        if (!templateExists(templateFile)) {
            error_->SetError(1, kNoTemplate);
            return -1;
        }
        std::string fileName;
        // Without export information the name stays empty and is refused by the next test.
        if (info) info->GetFileName(fileName);
        if (fileName.empty()) {
            error_->SetError(1, "导出信息没设置。");
            return -1;
        }
        const std::string target = SavedWorkbookName(fileName);
        ComPtr<IExcelService> excel = GetGlobalExcelService();
        if (!excel) throw ServiceError("创建Excel管理组件接口失败！");
        {
            // Lives in a block of its own, so that it is gone before WriteTemplateToFile gets the
            // file.
            OpenWorkbook workbook(excel.get());
            if (!excel->Open(templateFile)) {
                error_->SetError(1, kNoTemplate);
                return -1;
            }
            ComPtr<IExcelSheet> sheet = workbook.firstSheet();
            ComPtr<IExcelCells> cells;
            if (sheet) sheet->GetCells(cells);
            cells = DocumentCells(cells);
            if (!cells) {
                error_->SetError(1, kNoTemplate);
                return -1;
            }
            // One row counter serves both calls, so the rows of mssdList follow those of jmList.
            int row = 0;
            if (JMWriteListRows(jmList, cells.get(), row, "TQWT_YKYJ_JMXXManager") != 0) {
                error_->SetError(1, "导出减免数据失败！");
                // What was written so far is saved, yet the answer stays -1. The result of this
                // save is not looked at, so the message remains that of the failed rows.
                excel->SaveAs(target);
                return -1;
            }
            if (JMWriteListRows(mssdList, cells.get(), row, "TQWT_YKYJ_JMXXManager") != 0) {
                error_->SetError(1, "导出免税数据失败！");
                excel->SaveAs(target);
                return -1;
            }
            if (!excel->SaveAs(target)) {
                error_->SetError(1, "写文件失败！");
                return -1;
            }
        }
        // A result other than 0 is turned into -1, the one failure value that this method returns
        // itself.
        return WriteTemplateToFile(target, progress) == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        return Caught(tag, e.what());
    }
}

}  // namespace qwt::wagetax
