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
#include "wagetax/core/schedules/jm_support.h"

namespace qwt::wagetax {

namespace {

namespace fs = std::filesystem;

constexpr const char* kNoTemplate = "减免信息导出模板不存在";

bool templateExists(const std::string& name) {
    std::error_code ec;
    return fs::is_regular_file(fs::u8path(name), ec);
}

int countOf(IQWT_YKYJ_JMSummarys* list) { return list ? list->GetCount() : 0; }

// "yyyy-mm-dd" as "YYYY年MM月DD日".
std::string chineseDate(const std::string& iso) {
    if (iso.size() < 10) return iso;
    return iso.substr(0, 4) + "年" + iso.substr(5, 2) + "月" + iso.substr(8, 2) + "日";
}

// The payee of a detail line, else its summary's.
ComPtr<INsrItem> payeeOf(IQWT_YKYJ_JMItem* detail, IQWT_YKYJ_JMSummary* summary) {
    ComPtr<INsrItem> payee;
    if (detail) detail->GetNsrItem(payee);
    if (!payee && summary) summary->GetNsrItem(payee);
    return payee;
}

void writeMoney(IExcelCells* cells, int col, int row, Currency amount) {
    cells->SetNumberDecimals(col, row, amount.round2().toDouble(), 2);
}

}  // namespace

// ---- the report form ----------------------------------------------------------------------------

std::int32_t JMIoSteps::ExportReportForm(IQWT_YKYJ_JMSummarys* jmList, IQWT_YKYJ_JMSummarys* mssdList,
                                         const std::string& fileName) {
    const std::string tag = JMOperation("ExportObjects");
    TraceScope trace(tag);
    try {
        if ((countOf(jmList) == 0 && countOf(mssdList) == 0) || fileName.empty()) return -1;
        std::string folder;
        if (ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo()) subApp->GetTemplatesPath(folder);
        const std::string templateFile = folder + jm::kReportTemplateFile;
        if (!templateExists(templateFile)) {
            error_->SetError(1, kNoTemplate);
            return -1;
        }
        ComPtr<IExcelService> excel = GetGlobalExcelService();
        if (!excel) throw ServiceError("创建Excel管理组件接口失败！");
        OpenWorkbook workbook(excel.get());
        if (!excel->Open(templateFile)) {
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
            const std::string& name;
            bool saved = false;
            ~SaveOnFailure() {
                if (!saved) excel->SaveAs(name);
            }
        } save{excel.get(), target};

        ComPtr<IQWT_YKYJ_JMSummary> first;
        if (countOf(jmList) > 0) jmList->GetItem(0, first);
        else mssdList->GetItem(0, first);
        std::string month, periodFirst, periodLast;
        if (first) first->GetSDYF(month);
        MonthBounds(u8Substr(month, 0, 6), periodFirst, periodLast);
        cells->SetText(0, 1, "所属期：  " + chineseDate(periodFirst) + " 至 " + chineseDate(periodLast));
        if (ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo()) {
            std::string value;
            agent->GetKJYWRMC(value);
            cells->SetText(2, 2, value);
            agent->GetKJYWRBM(value);
            cells->SetText(7, 2, value);
        }
        Currency grand;
        for (IQWT_YKYJ_JMSummarys* list : {jmList, mssdList}) {
            for (int i = 0; i < countOf(list); ++i) {
                ComPtr<IQWT_YKYJ_JMSummary> summary;
                list->GetItem(i, summary);
                if (summary) grand += summary->GetMXJMJE();
            }
        }
        writeMoney(cells.get(), 8, 28, grand);
        // The lower section first: rows inserted in the upper one then move it down whole.
        WriteSection(sheet.get(), cells.get(), mssdList, 1, 13, 17);
        WriteSection(sheet.get(), cells.get(), jmList, 0, 5, 9);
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

Currency JMIoSteps::WriteSection(IExcelSheet* sheet, IExcelCells* cells, IQWT_YKYJ_JMSummarys* list,
                                 std::int32_t mode, int firstRow, int lastPrepared) {
    auto reliefs = GetCodeDict(&ICodeDictService::GetJMXXYHCodeDict);
    auto items = IncomeItemDict();
    // The rows past the prepared ones are inserted in one step (the same rows, merged the same
    // way, as one insertion per line), so that a long section costs no more than a short one.
    int lines = 0;
    for (int i = 0; i < countOf(list); ++i) {
        ComPtr<IQWT_YKYJ_JMSummary> summary;
        list->GetItem(i, summary);
        ComPtr<IQWT_YKYJ_JMItems> details;
        if (summary) summary->GetJMItems(details);
        if (details) lines += details->GetCount();
    }
    const int extra = lines - (lastPrepared - firstRow + 1);
    if (extra > 0) {
        sheet->InsertRows(lastPrepared + 1, extra);
        for (int r = lastPrepared + 1; r <= lastPrepared + extra; ++r) {
            sheet->MergeCells(3, r, 4, r);
            sheet->MergeCells(5, r, 6, r);
        }
    }
    Currency total;
    int row = firstRow;
    for (int i = 0; i < countOf(list); ++i) {
        ComPtr<IQWT_YKYJ_JMSummary> summary;
        list->GetItem(i, summary);
        if (!summary) continue;
        ComPtr<IQWT_YKYJ_JMItems> details;
        summary->GetJMItems(details);
        for (int d = 0; details && d < details->GetCount(); ++d) {
            ComPtr<IQWT_YKYJ_JMItem> detail;
            details->GetItem(d, detail);
            if (!detail) continue;
            auto payee = payeeOf(detail.get(), summary.get());
            std::string sdxm, jmsx, jmxz, itemName, reliefName, natureName;
            detail->GetSDXM(sdxm);
            detail->GetJMSX(jmsx);
            detail->GetJMXZ(jmxz);
            items->GetNameByCode(sdxm, itemName);
            reliefs->GetYHJMSXMCByDM(jmsx, reliefName);
            reliefs->GetYHJMXZMCByDM(mode, sdxm, jmsx, jmxz, natureName);
            cells->SetInteger(0, row, row - (firstRow - 1));
            cells->SetText(1, row, JMText(payee.get(), &INsrItem::GetXM));
            cells->SetText(2, row, JMText(payee.get(), &INsrItem::GetNSRSBH));
            cells->SetText(3, row, itemName);
            cells->SetText(5, row, reliefName);
            cells->SetText(7, row, natureName);
            writeMoney(cells, 8, row, detail->GetJMJE());
            total += detail->GetJMJE();
            ++row;
        }
    }
    writeMoney(cells, 8, std::max(row, lastPrepared + 1), total);
    return total;
}

// ---- the export by export information -----------------------------------------------------------

std::int32_t JMIoSteps::ExportObjects(IQWT_YKYJ_JMSummarys* jmList, IQWT_YKYJ_JMSummarys* mssdList,
                                      IProgressView* progress, IExportInfo* info) {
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

std::int32_t JMIoSteps::ExportObjectsWithList(IQWT_YKYJ_JMSummarys* jmList, IQWT_YKYJ_JMSummarys* mssdList,
                                              IProgressView* progress, IExportInfo* info) {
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
        if (info) info->GetFileName(fileName);
        if (fileName.empty()) {
            error_->SetError(1, "导出信息没设置。");
            return -1;
        }
        const std::string target = SavedWorkbookName(fileName);
        ComPtr<IExcelService> excel = GetGlobalExcelService();
        if (!excel) throw ServiceError("创建Excel管理组件接口失败！");
        {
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
            int row = 0;
            if (WriteToExcel(jmList, cells.get(), row) != 0) {
                error_->SetError(1, "导出减免数据失败！");
                excel->SaveAs(target);
                return -1;
            }
            if (WriteToExcel(mssdList, cells.get(), row) != 0) {
                error_->SetError(1, "导出免税数据失败！");
                excel->SaveAs(target);
                return -1;
            }
            if (!excel->SaveAs(target)) {
                error_->SetError(1, "写文件失败！");
                return -1;
            }
        }
        return WriteTemplateToFile(target, progress) == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        return Caught(tag, e.what());
    }
}

std::int32_t JMIoSteps::WriteToExcel(IQWT_YKYJ_JMSummarys* list, IExcelCells* cells, int& row) {
    try {
        auto types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        auto items = IncomeItemDict();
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
            ComPtr<IQWT_YKYJ_JMSummary> summary;
            list->GetItem(i, summary);
            if (!summary) continue;
            const std::int32_t mode = summary->GetJMFS();
            ComPtr<IQWT_YKYJ_JMItems> details;
            summary->GetJMItems(details);
            const int count = details ? details->GetCount() : 0;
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
                ComPtr<IQWT_YKYJ_JMItem> detail;
                details->GetItem(d, detail);
                if (!detail) continue;
                ++row;
                std::string sdxm, jmsx, jmxz;
                detail->GetSDXM(sdxm);
                detail->GetJMSX(jmsx);
                detail->GetJMXZ(jmxz);
                writePayee(payeeOf(detail.get(), summary.get()).get(), sdxm, mode);
                cells->SetText(5, row, jmsx);
                cells->SetText(6, row, jmxz);
                writeMoney(cells, 7, row, detail->GetJMJE());
            }
        }
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKYJ_JMXXManager.ExportObjectsWithList.WriteToExcel]") + e.what());
        return -1;
    }
}

}  // namespace qwt::wagetax
