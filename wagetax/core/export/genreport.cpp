// The declaration form: the entry, the template and its sheet, the header lines, the room the
// sections make for their rows, the progress steps, the totals row and the save. The sections
// that fill the data rows are in genreport_rows.cpp.
#include "wagetax/core/export/genreport.h"

#include <exception>
#include <filesystem>
#include <limits>
#include <string>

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

constexpr const char* kTemplate = "Help/zy/XXXX年XX月_综合所得申报.xlsx";
constexpr const char* kSheetName = "个人所得税扣缴申报表";
constexpr const char* kBadArgument = "参数异常。";
constexpr const char* kEntryTag = "TQWT_YKYJ_GenerateReport.GenerateReport";
constexpr const char* kExportTag = "TYKYJDeclareManager.DoGenerateReport";

bool isFile(const std::string& path) {
    std::error_code ec;
    return std::filesystem::is_regular_file(std::filesystem::u8path(path), ec);
}

std::string templatePath() {
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    if (!subApp) throw ServiceError("创建子应用信息接口失败！");
    std::string folder;
    subApp->GetPath(folder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + kTemplate;
}

// The first sheet of the open workbook with the form's name; none when there is no such sheet.
ComPtr<IExcelSheet> formSheet(IExcelService* excel) {
    ComPtr<IExcelSheets> sheets;
    excel->GetSheets(sheets);
    for (int i = 0; sheets && i < sheets->Count(); ++i) {
        ComPtr<IExcelSheet> sheet;
        sheets->GetSheet(i, sheet);
        std::string name;
        if (sheet) sheet->GetName(name);
        if (name == kSheetName) return sheet;
    }
    return {};
}

// The first and the last day of the month "yyyyMM" in the form's notation; raises for a text
// that is no month.
void periodDays(const std::string& sdyf, std::string& first, std::string& last) {
    std::string isoFirst, isoLast;
    if (!MonthBounds(sdyf, isoFirst, isoLast)) throw ServiceError("所得月份[" + sdyf + "]无效。");
    const int year = std::stoi(sdyf.substr(0, 4));
    const int month = std::stoi(sdyf.substr(4, 2));
    first = formatDateTime("yyyy年mm月dd日", encodeDate(year, month, 1));
    last = formatDateTime("至yyyy年mm月dd日", encodeDate(year, month, daysInMonth(year, month)));
}

}  // namespace

TQWT_YKYJ_GenerateReport::TQWT_YKYJ_GenerateReport() : error_(CreateErrorInfo()) {
    if (!error_) throw ServiceError("创建错误信息对象失败！");
}

std::int32_t TQWT_YKYJ_GenerateReport::caught(const std::string& tag, const std::string& what) {
    const std::string text = "[" + tag + "]" + what;
    LogError(text);
    error_->SetError(1000001, text);
    return -1;
}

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
        declareInfo_ = info;
        ComPtr<IExcelService> excel = GetGlobalExcelService();
        if (!excel) throw ServiceError("创建Excel管理组件接口失败！");
        // Whatever workbook the service holds goes, now and on every way out: a failed export
        // leaves no half-filled form behind for the next user of the service.
        OpenWorkbook workbook(excel.get());
        const std::string path = templatePath();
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
        ComPtr<IExcelSheet> sheet = formSheet(excel.get());
        if (!sheet) {
            fail(Format("Excel文件中[%s]工作表不存在。", kSheetName));
            LogError(std::string(kExportTag) + " " + MessageOf(error_.get()));
            return -1;
        }

        ComPtr<IProgressView> view = ViewOr(progress);
        ProgressRun run(view.get());
        run.start("", kSteps, "进度");
        int row = kFirstDataRow;
        view->SetPosition(0);
        view->ProcessMessages();

        using Section = std::int32_t (TQWT_YKYJ_GenerateReport::*)(IExcelSheet*, int&, IProgressView*);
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
            run.finish();
            view->ProcessMessages();
            return -1;
        }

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
        std::string sdyf, first, last;
        declareInfo_->GetSDYF(sdyf);
        periodDays(sdyf, first, last);
        ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
        if (!agent) throw ServiceError("取扣缴义务人信息失败！");
        std::string name, number;
        agent->GetKJYWRMC(name);
        agent->GetKJYWRBM(number);
        cells->SetText(0, 1, "税款所属期：" + first + last);
        cells->SetText(0, 2, "扣缴义务人名称：" + name);
        // The unit stands at the right end of the line on the printed form.
        cells->SetText(0, 3, "扣缴义务人纳税人识别号（统一社会信用代码）：" + number + std::string(318, ' ') + "\r\n" +
                                 "金额单位：人民币元（列至角分）");
        return 0;
    } catch (const std::exception& e) {
        return caught(tag, e.what());
    }
}

void TQWT_YKYJ_GenerateReport::progressStep(IProgressView* progress, bool first) {
    const std::int32_t position = first ? 0 : progress->GetPosition() + 1;
    progress->SetPosition(position);
    progress->SetText(Format("正在导出[%d/%d]，请稍等", position + 1, progress->GetMax()));
    progress->ProcessMessages();
}

void TQWT_YKYJ_GenerateReport::allocateRows(IExcelSheet* sheet, Allocation variant, int row, std::int64_t n) {
    if (row + n <= kTotalsRow) return;
    int before = row;
    std::int64_t count = n;
    if (row == kFirstDataRow) {
        // Variant B inserts above the first prepared row, A and G below it.
        before = variant == Allocation::B ? kFirstDataRow : kFirstDataRow + 1;
        count = n - (kTotalsRow - kFirstDataRow);
    } else if (row < kTotalsRow) {
        count = row + n - kTotalsRow;
    }
    // The sheet holds at most about a million rows: a count past int is refused as the engine would.
    if (count > std::numeric_limits<int>::max() || !sheet->InsertRows(before, static_cast<int>(count)))
        throw ServiceError(Format("插入行失败（行 %d，行数 %d）", before, static_cast<long long>(count)));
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
        if (row < kTotalsRow) row = kTotalsRow;
        for (int col = 7; col < kColumns; ++col) {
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
