// The hall package's summary workbook: one row per income item, rate and refund sign, with its
// header and totals row, in a copy of the summary template.
#include <exception>
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/export/genreport.h"
#include "wagetax/core/export/hallexport.h"
#include "kernel/bo/itemmgr/documentcells.h"
#include "kernel/info/excelsession.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace hallexport_summary {

// Fills a copy of the summary template with one row per record and a totals row above them.
// ExportExcel runs the base class's export first, then DoExportExcel copies the template, opens
// the copy and hands its cells to DoExportMisc, DoExportHZSB and DoExportSummaryData in that
// order. DoExportHZSB adds up totals_ while it writes the rows, so the totals row has to come
// after it. Failures return -1 or go through caught, and target_ is set only once the workbook has
// been saved.
constexpr const char* kSumSheet = "扣缴个人所得税申报表（适用于综合所得预扣预缴）汇总申报";
constexpr const char* kSumTemplateFile = "Help/zy/扣缴个人所得税申报表（适用于综合所得预扣预缴）汇总申报.xlsx";
constexpr int kSumProgressMax = 10;
// Data starts directly below the totals row, so any number of records can grow downwards without
// moving the totals.
constexpr int kSumFirstRow = 9;
constexpr int kSumTotalsRow = 8;

using S = TQWT_YKYJ_HallExcelSummaryHZData;

// Columns 2 to 27 and 30 to 34 of a row and of the totals row, in order.
constexpr Currency S::*kAmountColumns[] = {
    &S::BQSR,   &S::LJSR,     &S::BQFY,       &S::LJFY,       &S::YJCFY,      &S::LJJCFY,   &S::JBYLAOBXF,
    &S::JBYLBXF, &S::SYBXF,   &S::ZFGJJ,      &S::BQZXKCHJ,   &S::LJZXKC,     &S::ZNJY,     &S::SYLR,
    &S::ZFDKLX, &S::ZFZJ,     &S::JXJY,       &S::LJZXKCHJ,   &S::NJ,         &S::YXKCDSF,  &S::QT,
    &S::BQQTKCHJ, &S::LJQTKC, &S::BQZYKCDJZE, &S::LJZYKCDJZE, &S::LJYNSSDE,
};
// Position in these two lists decides the column. The 26 entries above fill 2 to 27 and these five
// fill 30 to 34; one more entry above would run into column 28, which holds the rate text.
constexpr Currency S::*kTaxColumns[] = {&S::LJYNSE, &S::LJYINGKJSE, &S::BQYKJSE, &S::LJYKJSE, &S::YBTSE};

}  // namespace hallexport_summary

using namespace hallexport_summary;

TQWT_YKYJ_ExportHallExcelSummary::TQWT_YKYJ_ExportHallExcelSummary(const HallSummaryList& summaries)
    : summaries_(summaries) {}

std::int32_t TQWT_YKYJ_ExportHallExcelSummary::ExportExcel(IQWT_DeclareInfo* info, const std::string& target,
                                                           IProgressView* progress, const std::string& note) {
    TraceScope trace("TQWT_YKYJ_ExportHallExcelSummary.ExportExcel");
    try {
        if (TQWT_YKYJ_AbstractExportExcel::ExportExcel(info, target, progress, note) != 0) return -1;
        // DoExportExcel uses the view without a null test. Whatever ViewOr returns lives until
        // this full expression ends, so the raw pointer stays valid for the whole call.
        return DoExportExcel(ViewOr(progress).get());
    } catch (const std::exception& e) {
        return caught("TQWT_YKYJ_ExportHallExcelSummary.ExportExcel", e.what());
    }
}

std::int32_t TQWT_YKYJ_ExportHallExcelSummary::DoExportExcel(IProgressView* progress) {
    TraceScope trace("TQWT_YKYJ_ExportHallExcelSummary.DoExportExcel");
    try {
        // The destructor calls the view's Finish on every way out, early -1 returns and exceptions
        // included.
        struct Finish {
            IProgressView* view;
            ~Finish() { view->Finish(); }
        } finish{progress};
        progress->Start("", kSumProgressMax, "进度");
        progress->SetPosition(0);

        ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
        if (!subApp) throw ServiceError("创建全局访问接口失败！");
        std::string templatePath;
        subApp->GetPath(templatePath);
        // A path such as /opt/app gets its separator here, while an empty one stays empty and
        // leaves the template path relative.
        if (!templatePath.empty() && templatePath.back() != '/') templatePath += '/';
        templatePath += kSumTemplateFile;
        std::string agentName;
        if (ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo()) agent->GetKJYWRMC(agentName);
        const std::string file =
            workFolder() + "summary/" + TQWT_YKYJ_ExportHallExcel::SummaryPackageName(agentName, month());

        ComPtr<IExcelService> excel = GetGlobalExcelService();
        if (!excel) throw ServiceError("创建Excel管理组件接口失败！");
        // Declared after excel, so it is destroyed first, while the service pointer it was given
        // is still held.
        OpenWorkbook workbook(excel.get());
        std::string bytes;
        try {
            bytes = LoadFileToString(templatePath);
        } catch (const std::exception&) {
            error_->SetError(1, Format("[%s]模板文件没有找到。", templatePath));
            return -1;
        }
        // The template's bytes are written to the output path and that copy is opened, so the
        // later save leaves the template itself untouched.
        if (!SavePrivateFile(file, bytes) || !excel->Open(file)) {
            std::string reason;
            excel->GetLastError(reason);
            error_->SetError(1, reason.empty() ? std::string("读取文件出错。") : reason);
            return -1;
        }
        ComPtr<IExcelSheets> sheets;
        excel->GetSheets(sheets);
        ComPtr<IExcelSheet> sheet;
        // Each lookup runs only if the one before gave a pointer; a missing sheet or cell set ends
        // at the single test of cells below.
        if (sheets) sheets->GetSheet(sheets->IndexOf(kSumSheet), sheet);
        ComPtr<IExcelCells> cells;
        if (sheet) sheet->GetCells(cells);
        cells = DocumentCells(cells);
        if (!cells) {
            error_->SetError(1, "Excel模板文件读取出错。");
            return -1;
        }
        DoExportMisc(cells.get());
        if (DoExportHZSB(cells.get(), progress) != 0) return -1;
        DoExportSummaryData(cells.get());
        if (!excel->SaveAs(file)) {
            std::string reason;
            excel->GetLastError(reason);
            error_->SetError(1, reason.empty() ? std::string("保存文件出错。") : reason);
            return -1;
        }
        MakeFilePrivate(file);
        target_ = file;
        progress->SetPosition(kSumProgressMax);
        return 0;
    } catch (const std::exception& e) {
        return caught("TQWT_YKYJ_ExportHallExcelSummary.DoExportExcel", e.what());
    }
}

void TQWT_YKYJ_ExportHallExcelSummary::DoExportMisc(IExcelCells* cells) {
    TraceScope trace("TQWT_YKYJ_ExportHallExcelSummary.DoExportMisc");
    writeAgentHeader(cells, {4, 13, 22, 31});
}

// Writes the records from row 9 down and sums them into totals_. A record whose rate comes out as
// zero stops the export with -1 before anything is saved. An empty list writes no rows and
// succeeds.
std::int32_t TQWT_YKYJ_ExportHallExcelSummary::DoExportHZSB(IExcelCells* c, IProgressView* progress) {
    TraceScope trace("TQWT_YKYJ_ExportHallExcelSummary.DoExportHZSB");
    try {
        progress->SetPosition(progress->GetPosition() + 1);
        progress->SetText(Format("正在导出[%d/%d]，请稍等", progress->GetPosition() + 1, progress->GetMax()));
        ComPtr<ISDXMCodeDict> items = GetCodeDict(&ICodeDictService::GetSDXMCodeDict);
        int row = kSumFirstRow;
        for (const auto& record : summaries_) {
            // The list must hold no null entries, as each record is dereferenced unchecked.
            const S& r = *record;
            const std::string rate = r.SL.divInt(100).toPlainString();
            if (rate == "0") {
                error_->SetError(1, kRateRefused);
                LogError(Format("汇总申报数据中存在税率为：%s的异常数据。", rate));
                return -1;
            }
            std::string name;
            // An unknown code, or no dictionary at all, leaves the name empty and the row is still
            // written.
            if (items && items->IndexOfCode(r.SDXM) >= 0) items->GetNameByCode(r.SDXM, name);
            c->SetText(1, row, name);
            int col = 2;
            for (Currency S::*field : kAmountColumns) {
                Currency value = r.*field;
                // A negative LJYNSSDE shows as zero and is left out of the total below: rows of
                // 500 and -200 show 500 and 0, and total 500, not 300.
                if (field == &S::LJYNSSDE && value < Currency()) value = Currency();
                // Item 0111 leaves its YJCFY cell untouched, but col still advances so later
                // amounts keep their columns.
                if (!(field == &S::YJCFY && r.SDXM == "0111")) c->SetNumber(col, row, value.toDouble());
                ++col;
            }
            c->SetText(28, row, r.SL.divInt(100).toString(2) + "(" + r.SSKCS.toString(2) + ")");
            c->SetNumber(29, row, r.SSKCS.toDouble());
            col = 30;
            for (Currency S::*field : kTaxColumns) c->SetNumber(col++, row, (r.*field).toDouble());
            c->SetText(35, row, r.BZ);

            for (Currency S::*field : kAmountColumns) {
                // These two skips must match the cell rules above, or the totals row would no
                // longer equal the sum of the visible rows.
                if (field == &S::YJCFY && r.SDXM == "0111") continue;
                if (field == &S::LJYNSSDE && r.LJYNSSDE < Currency()) continue;
                totals_.*field += r.*field;
            }
            for (Currency S::*field : kTaxColumns) totals_.*field += r.*field;
            // Both subtotals are rebuilt from their summed parts, replacing what the loop just
            // added. Parts totalling 100, 20, 5 and 50 give 175, whatever the records' own
            // BQZXKCHJ say.
            totals_.BQZXKCHJ = totals_.JBYLAOBXF + totals_.JBYLBXF + totals_.SYBXF + totals_.ZFGJJ;
            totals_.BQQTKCHJ = totals_.NJ + totals_.YXKCDSF + totals_.QT;
            ++row;
            progress->ProcessMessages();
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("TQWT_YKYJ_ExportHallExcelSummary.DoExportHZSB", e.what());
    }
}

void TQWT_YKYJ_ExportHallExcelSummary::DoExportSummaryData(IExcelCells* c) {
    TraceScope trace("TQWT_YKYJ_ExportHallExcelSummary.DoExportSummaryData");
    int col = 2;
    for (Currency S::*field : kAmountColumns) c->SetNumber(col++, kSumTotalsRow, (totals_.*field).toDouble());
    // Columns 28 and 29 hold a rate and its SSKCS, which are not summed, so the totals row skips
    // them.
    col = 30;
    for (Currency S::*field : kTaxColumns) c->SetNumber(col++, kSumTotalsRow, (totals_.*field).toDouble());
}

}  // namespace qwt::wagetax
