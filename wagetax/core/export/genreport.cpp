// The declaration form: the entry, the template and its sheet, the header lines, the room the
// sections make for their rows, the progress steps, the totals row and the save. The sections
// that fill the data rows are in genreport_rows.cpp.
#include "wagetax/core/export/genreport.h"

#include <exception>
#include <filesystem>
#include <limits>
#include <string>

#include "kernel/bo/declare/formsheet.h"
#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/calc/calcsql.h"
#include "kernel/bo/itemmgr/documentcells.h"
#include "kernel/info/excelsession.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kSheetName = kFormSheetName;
constexpr const char* kBadArgument = "参数异常。";
constexpr const char* kEntryTag = "TQWT_YKYJ_GenerateReport.GenerateReport";
constexpr const char* kExportTag = "TYKYJDeclareManager.DoGenerateReport";

// The path is read as UTF-8, which matters for Chinese folder names on Windows. The error_code
// overload turns an unreadable or missing path into false instead of an exception, so the caller
// can answer with its own template message.
bool isFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::u8path(path), ec);
}

}  // namespace

TQWT_YKYJ_GenerateReport::TQWT_YKYJ_GenerateReport() : error_(CreateErrorInfo()) {
    if (!error_) throw ServiceError("创建错误信息对象失败！");
}

// Used by the catch blocks: the tag names the step that threw, and the same text goes to the log
// and to the error information. A section that catches its own exception returns -1, so the outer
// function does not wrap the text in a second tag.
std::int32_t TQWT_YKYJ_GenerateReport::caught(const std::string& tag, const std::string& what) {
    const std::string text = "[" + tag + "]" + what;
    LogError(text);
    error_->SetError(1000001, text);
    return -1;
}

// Writes no log line itself; the callers log next to it, often with more detail than the user's
// text holds.
std::int32_t TQWT_YKYJ_GenerateReport::fail(const std::string& text) {
    error_->SetError(1, text);
    return -1;
}

std::int32_t TQWT_YKYJ_GenerateReport::GenerateReport(IQWT_DeclareInfo* info, const std::string& fileName,
                                                      IProgressView* progress) {
    TraceScope trace(kEntryTag);
    try {
        if (!info) {
            fail(kBadArgument);
            LogError(std::string(kEntryTag) + " ADeclareInfo = nil，提示：" + kBadArgument);
            return -1;
        }
        ComPtr<IYKYJDeclareInfo> record = queryAs<IYKYJDeclareInfo>(info);
        if (!record) {
            fail(kBadArgument);
            LogError(std::string(kEntryTag) + " ADeclareInfo未实现预扣预缴申报信息类型。");
            return -1;
        }
        return DoGenerateReport(record.get(), fileName, progress);
    } catch (const std::exception& e) {
        return caught(kEntryTag, e.what());
    }
}

std::int32_t TQWT_YKYJ_GenerateReport::DoGenerateReport(IYKYJDeclareInfo* info, const std::string& fileName,
                                                        IProgressView* progress) {
    TraceScope trace(kExportTag);
    try {
        // Kept in a member because the header step and the sections share one signature without
        // the record; they read the month from here.
        declareInfo_ = info;
        ComPtr<IExcelService> excel = GetGlobalExcelService();
        if (!excel) throw ServiceError("创建Excel管理组件接口失败！");
        // Whatever workbook the service holds goes, now and on every way out: a failed export
        // leaves no half-filled form behind for the next user of the service.
        OpenWorkbook workbook(excel.get());
        const std::string path = FormTemplatePath();
        if (!isFile(path)) {
            fail(Format("[%s]模板文件没有找到。", path));
            LogError(std::string(kExportTag) + " " + MessageOf(error_.get()));
            return -1;
        }
        if (!excel->Open(path)) {
            std::string reason;
            excel->GetLastError(reason);
            fail(reason.empty() ? std::string("读取文件出错。") : reason);
            LogError(std::string(kExportTag) + " " + MessageOf(error_.get()));
            return -1;
        }
        ComPtr<IExcelSheet> sheet = FindFormSheet(excel.get());
        if (!sheet) {
            fail(Format("Excel文件中[%s]工作表不存在。", kSheetName));
            LogError(std::string(kExportTag) + " " + MessageOf(error_.get()));
            return -1;
        }

        // The sections call the view without testing it, so they get this one and not the caller's
        // pointer.
        ComPtr<IProgressView> view = ViewOr(progress);
        ProgressRun run(view.get());
        run.start("", kSteps, "进度");
        // One row counter runs through all sections by reference: each writes from it and leaves
        // it on the next free row. With three rows from the first section it goes from 8 to 11,
        // and the second section starts there.
        int row = kFirstDataRow;
        view->SetPosition(0);
        view->ProcessMessages();

        using Section = std::int32_t (TQWT_YKYJ_GenerateReport::*)(IExcelSheet*, int&, IProgressView*);
        // The order is the order of the rows on the form. The first entry must stay the wage
        // section, whose progress step restarts at 0, and DoExportHJXM must stay last, because it
        // writes the sums the others have collected. The number of entries has to match kSteps.
        static constexpr Section kSections[] = {
            &TQWT_YKYJ_GenerateReport::DoExportGZXJ,      &TQWT_YKYJ_GenerateReport::DoExportFGZXJ,
            &TQWT_YKYJ_GenerateReport::DoExportQNJ,       &TQWT_YKYJ_GenerateReport::DoExportNTBC,
            &TQWT_YKYJ_GenerateReport::DoExportNJLQ,      &TQWT_YKYJ_GenerateReport::DoExportJCLDHT,
            &TQWT_YKYJ_GenerateReport::DoExportYQFZRSR,   &TQWT_YKYJ_GenerateReport::DoExportDWDJXZGSF,
            &TQWT_YKYJ_GenerateReport::DoExportTQTX,      &TQWT_YKYJ_GenerateReport::DoExportGQJL,
            &TQWT_YKYJ_GenerateReport::DoExportSSDYXSYYLJ, &TQWT_YKYJ_GenerateReport::DoExportLWBC,
            &TQWT_YKYJ_GenerateReport::DoExportHZXM,      &TQWT_YKYJ_GenerateReport::DoExportHJXM,
        };
        bool ok = DoExportMisc(sheet.get()) == 0;
        for (const Section section : kSections) {
            if (!ok) break;
            ok = (this->*section)(sheet.get(), row, view.get()) == 0;
        }
        if (!ok) {
            // The failing step has already filled the error information, so only the progress
            // display is ended here. Nothing has been saved at this point, so no file is written
            // to fileName.
            run.finish();
            view->ProcessMessages();
            return -1;
        }

        // The filled template is written under the caller's name; the template file itself is only
        // the source that was opened.
        if (!excel->SaveAs(fileName)) {
            std::string reason;
            excel->GetLastError(reason);
            fail(Format("写文件失败，失败原因：%s", reason));
            LogError(std::string(kExportTag) + " " + MessageOf(error_.get()));
            return -1;
        }
        excel->Close();
        view->SetPosition(view->GetMax());
        view->ProcessMessages();
        run.finish();
        view->ProcessMessages();
        return 0;
    } catch (const std::exception& e) {
        return caught(kExportTag, e.what());
    }
}

std::int32_t TQWT_YKYJ_GenerateReport::DoExportMisc(IExcelSheet* sheet) {
    const char* tag = "TYKYJDeclareManager.DoExportMisc";
    TraceScope trace(tag);
    try {
        ComPtr<IExcelCells> cells;
        sheet->GetCells(cells);
        cells = DocumentCells(cells);
        if (!cells) throw ServiceError("取工作表单元格失败！");
        std::string sdyf;
        declareInfo_->GetSDYF(sdyf);
        WriteFormHeader(cells.get(), sdyf);
        return 0;
    } catch (const std::exception& e) {
        return caught(tag, e.what());
    }
}

void TQWT_YKYJ_GenerateReport::progressStep(IProgressView* progress, bool first) {
    // The position counts from 0 and the text from 1: the first section sets 0 and shows 1, the
    // second sets 1 and shows 2. With a maximum of 14 the totals step sets 13 and shows 14/14, and
    // the full position is set after the save.
    const std::int32_t position = first ? 0 : progress->GetPosition() + 1;
    progress->SetPosition(position);
    progress->SetText(Format("正在导出[%d/%d]，请稍等", position + 1, progress->GetMax()));
    progress->ProcessMessages();
}

void TQWT_YKYJ_GenerateReport::allocateRows(IExcelSheet* sheet, Allocation variant, int row, std::int64_t n) {
    // Translates the exporter's own enumeration into that of the shared form code; a value that is
    // neither B nor A becomes G, so a new enumerator needs a branch of its own here.
    AllocateFormRows(sheet, variant == Allocation::B   ? FormAllocation::B
                            : variant == Allocation::A ? FormAllocation::A
                                                       : FormAllocation::G,
                     row, n);
}

std::int32_t TQWT_YKYJ_GenerateReport::DoExportHJXM(IExcelSheet* sheet, int& row, IProgressView* progress) {
    const char* tag = "TYKYJDeclareManager.DoExportHJXM";
    TraceScope trace(tag);
    try {
        ComPtr<IExcelCells> cells;
        sheet->GetCells(cells);
        cells = DocumentCells(cells);
        if (!cells) throw ServiceError("取工作表单元格失败！");
        progressStep(progress, false);
        // With few data rows the totals stay on the form's prepared line: three rows end at row
        // 11, yet the totals go to row 14, after the six prepared ones. With nine rows the counter
        // stands at 17, past the last row written, and the totals go there.
        if (row < kTotalsRow) row = kTotalsRow;
        for (int col = 7; col < kColumns; ++col) {
            // Columns 30, 33, 34 and 39 hold the fixed percentage, the rate, the quick deduction
            // and the remark, which have no meaningful sum. Column 18 shows 0 or a dash in every
            // section's table, so its total is a constant 0. The other sums were kept in fixed
            // point and become floating point only for the cell.
            if (col == 30 || col == 33 || col == 34 || col == 39) cells->SetText(col, row, "-");
            else if (col == 18) cells->SetNumber(col, row, 0);
            else cells->SetNumber(col, row, totals_[static_cast<std::size_t>(col)].toDouble());
        }
        return 0;
    } catch (const std::exception& e) {
        return caught(tag, e.what());
    }
}

}  // namespace qwt::wagetax
