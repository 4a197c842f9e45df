/*
 * Fills a workbook template with one month's record and saves it under the target path.
 * ExportExcel checks the record and prepares info_ and totals_; DoExportExcel then runs the steps
 * in a fixed order, calling the family's overrides for the template, the header and the rows.
 * WriteRows has to come before the totals row, since it both sums totals_ and decides how far down
 * that row lies.
 */
#include "kernel/bo/declare/standardform.h"

#include <algorithm>
#include <exception>

#include "kernel/bo/itemmgr/documentcells.h"
#include "kernel/getters.h"
#include "kernel/info/excelsession.h"
#include "kernel/info/progress.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"

namespace qwt {

StandardFormExport::StandardFormExport(const char* tag, const char* abstractTag)
    : tag_(tag), abstractTag_(abstractTag) {}

void StandardFormExport::WriteHeader(IExcelCells* cells, const std::string& sdyf) { WriteFormHeader(cells, sdyf); }

std::int32_t StandardFormExport::ExportExcel(IQWT_DeclareInfo* info, const std::string& target,
                                             IProgressView* progress) {
    TraceScope trace(std::string(tag_) + ".ExportExcel");
    if (!info) {
        LogError(std::string(abstractTag_) + ".ExportExcel ADeclareInfo = nil，提示：参数异常。");
        return fail("参数异常。");
    }
    info_ = ComPtr<IQWT_DeclareInfo>(info);
    // Cleared for each run, so a second export from the same object does not add to the sums of
    // the first.
    totals_.fill(Currency());
    return DoExportExcel(target, progress);
}

std::int32_t StandardFormExport::DoExportExcel(const std::string& target, IProgressView* progress) {
    const std::string tag = std::string(tag_) + ".DoExportExcel";
    TraceScope trace(tag);
    ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
    view->Start("", 10, "进度");
    // Declared outside the try block, so the progress view is finished on the early returns and
    // after a caught exception too.
    struct Finish {
        IProgressView* v;
        ~Finish() { v->Finish(); }
    } finish{view.get()};
    try {
        ComPtr<IExcelService> excel = GetGlobalExcelService();
        if (!excel) throw ServiceError("创建Excel管理组件接口失败！");
        OpenWorkbook workbook(excel.get());
        excel->Open(TemplatePath());
        ComPtr<IExcelSheet> sheet = FindFormSheet(excel.get());
        if (!sheet) return fail("Excel模板文件读取出错。");
        ComPtr<IExcelCells> cells;
        sheet->GetCells(cells);
        cells = DocumentCells(cells);
        if (!cells) throw ServiceError("取工作表单元格失败！");
        std::string sdyf;
        info_->GetSDYF(sdyf);
        WriteHeader(cells.get(), sdyf);
        int row = kFormFirstDataRow;
        if (!WriteRows(sheet.get(), cells.get(), row)) return -1;
        // Few rows leave the totals at the form's usual place; more push them down. If row ends at
        // kFormTotalsRow + 3, the totals go there, directly below the last data row.
        const int totalsRow = std::max(row, kFormTotalsRow);
        // Columns below 7 get no total.
        for (int col = 7; col < kFormColumns; ++col) {
            if (col == 30 || col == 33 || col == 34 || col == 39) cells->SetText(col, totalsRow, "-");
            else cells->SetNumber(col, totalsRow, totals_[static_cast<std::size_t>(col)].toDouble());
        }
        if (!excel->SaveAs(target)) {
            std::string reason;
            excel->GetLastError(reason);
            return fail(Format("写文件失败，失败原因：%s", reason));
        }
        view->SetPosition(view->GetMax());
        return 0;
    } catch (const std::exception& e) {
        return caught(tag, e.what());
    }
}

}  // namespace qwt
