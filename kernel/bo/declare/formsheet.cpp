/*
 * Locates the withholding form's template and sheet, fills its header lines and makes room for
 * data rows. A caller finds the sheet in a workbook already open in the spreadsheet service, then
 * hands its cells and the sheet to the writers. Nothing is kept between calls, so the row given to
 * AllocateFormRows must already count the rows that earlier sections inserted.
 */
#include "kernel/bo/declare/formsheet.h"

#include <limits>
#include <stdexcept>

#include "kernel/bo/declare/month.h"
#include "kernel/getters.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"

namespace qwt {

std::string FormTemplatePath(const char* file) {
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    if (!subApp) throw ServiceError("创建子应用信息接口失败！");
    std::string folder;
    subApp->GetPath(folder);
    if (!folder.empty() && folder.back() != '/') folder += '/';
    return folder + "Help/zy/" + file;
}

ComPtr<IExcelSheet> FindFormSheet(IExcelService* excel) {
    ComPtr<IExcelSheets> sheets;
    excel->GetSheets(sheets);
    for (int i = 0; sheets && i < sheets->Count(); ++i) {
        ComPtr<IExcelSheet> sheet;
        sheets->GetSheet(i, sheet);
        std::string name;
        if (sheet) sheet->GetName(name);
        if (name == kFormSheetName) return sheet;
    }
    return {};
}

void WriteFormHeader(IExcelCells* cells, const std::string& sdyf) {
    std::string isoFirst, isoLast;
    // The two bounds go unused: the call is the check that lets substr and stoi below run on a
    // real month. 202402 then gives 2024年02月01日至2024年02月29日.
    if (!MonthBounds(sdyf, isoFirst, isoLast)) throw ServiceError("所得月份[" + sdyf + "]无效。");
    const int year = std::stoi(sdyf.substr(0, 4));
    const int month = std::stoi(sdyf.substr(4, 2));
    const std::string first = formatDateTime("yyyy年mm月dd日", encodeDate(year, month, 1));
    const std::string last = formatDateTime("至yyyy年mm月dd日", encodeDate(year, month, daysInMonth(year, month)));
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
}

void AllocateFormRows(IExcelSheet* sheet, FormAllocation variant, int row, std::int64_t n) {
    // Ten rows from row 8 use the six prepared ones and insert four, at 8 for B and at 9
    // otherwise. Five rows from row 12 pass the totals row by three, inserted at 12. From row 14
    // on no prepared row is left, so all n are inserted.
    if (row + n <= kFormTotalsRow) return;
    int before = row;
    std::int64_t count = n;
    if (row == kFormFirstDataRow) {
        before = variant == FormAllocation::B ? kFormFirstDataRow : kFormFirstDataRow + 1;
        count = n - (kFormTotalsRow - kFormFirstDataRow);
    } else if (row < kFormTotalsRow) {
        count = row + n - kFormTotalsRow;
    }
    // The sheet holds at most about a million rows: a count past int is refused as the engine would.
    if (count > std::numeric_limits<int>::max() || !sheet->InsertRows(before, static_cast<int>(count)))
        throw ServiceError(Format("插入行失败（行 %d，行数 %d）", before, static_cast<long long>(count)));
}

}  // namespace qwt
