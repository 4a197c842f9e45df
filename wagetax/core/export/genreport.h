#pragma once
// The declaration-form exporter: one month's comprehensive-income return written into a copy of
// the form template "个人所得税扣缴申报表". One exporter serves one export (its totals are never
// reset); the declaration manager and the export manager each make one per export.
#include <array>
#include <cstdint>
#include <string>

#include "kernel/bo/declare/formsheet.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/ykyj.h"
#include "kernel/rtl/currency.h"

namespace qwt::wagetax {

// The refusal of a row whose rate is zero, shared by the form and the hall package.
inline constexpr const char* kRateRefused =
    "系统检测到您本次申报数据中存在税率非法的异常数据，请联系主管税务机关处理。";

namespace genreport {
struct SectionDef;
struct RowFrame;
}  // namespace genreport

class TQWT_YKYJ_GenerateReport {
public:
    TQWT_YKYJ_GenerateReport();
    // 0 when the workbook was written to fileName; -1 with the reason in the error information.
    std::int32_t GenerateReport(IQWT_DeclareInfo* info, const std::string& fileName, IProgressView* progress);
    ComPtr<IErrorInfo> GetErrorInfo() const { return error_; }

    // The form's fixed rows: data from row 8, six of them prepared, the totals row after them.
    static constexpr int kFirstDataRow = kFormFirstDataRow;
    static constexpr int kTotalsRow = kFormTotalsRow;
    static constexpr int kColumns = kFormColumns;
    static constexpr std::int32_t kSteps = 14;  // the progress steps: thirteen sections and the totals

    // How a section makes room for its rows (see allocateRows).
    enum class Allocation { A, B, G };

private:
    std::int32_t DoGenerateReport(IYKYJDeclareInfo* info, const std::string& fileName, IProgressView* progress);
    std::int32_t DoExportMisc(IExcelSheet* sheet);
    std::int32_t DoExportGZXJ(IExcelSheet* sheet, int& row, IProgressView* progress);
    std::int32_t DoExportFGZXJ(IExcelSheet* sheet, int& row, IProgressView* progress);
    std::int32_t DoExportQNJ(IExcelSheet* sheet, int& row, IProgressView* progress);
    std::int32_t DoExportNTBC(IExcelSheet* sheet, int& row, IProgressView* progress);
    std::int32_t DoExportNJLQ(IExcelSheet* sheet, int& row, IProgressView* progress);
    std::int32_t DoExportJCLDHT(IExcelSheet* sheet, int& row, IProgressView* progress);
    std::int32_t DoExportYQFZRSR(IExcelSheet* sheet, int& row, IProgressView* progress);
    std::int32_t DoExportDWDJXZGSF(IExcelSheet* sheet, int& row, IProgressView* progress);
    std::int32_t DoExportTQTX(IExcelSheet* sheet, int& row, IProgressView* progress);
    std::int32_t DoExportGQJL(IExcelSheet* sheet, int& row, IProgressView* progress);
    std::int32_t DoExportSSDYXSYYLJ(IExcelSheet* sheet, int& row, IProgressView* progress);
    std::int32_t DoExportLWBC(IExcelSheet* sheet, int& row, IProgressView* progress);
    std::int32_t DoExportHZXM(IExcelSheet* sheet, int& row, IProgressView* progress);
    std::int32_t DoExportHJXM(IExcelSheet* sheet, int& row, IProgressView* progress);

    // One per-payee section, as its definition says (genreport_rows.cpp).
    std::int32_t exportSection(const genreport::SectionDef& def, IExcelSheet* sheet, int& row, IProgressView* progress);
    // Writes columns 7 to 39 of one row and adds it to the totals.
    void writeAmounts(const genreport::RowFrame& frame, IExcelCells* cells, int row);

    // The step every section and the totals begin with: position + 1 (the first section 0) and
    // the text "正在导出[%d/%d]，请稍等".
    static void progressStep(IProgressView* progress, bool first);
    // Inserts the rows a section of n rows at row needs above the totals row.
    static void allocateRows(IExcelSheet* sheet, Allocation variant, int row, std::int64_t n);

    // "[tag]what" logged and kept as code 1000001; answers -1.
    std::int32_t caught(const std::string& tag, const std::string& what);
    std::int32_t fail(const std::string& text);  // code 1; answers -1

    ComPtr<IErrorInfo> error_;
    std::array<Currency, kColumns> totals_{};  // by form column; only the summed columns are written
    ComPtr<IYKYJDeclareInfo> declareInfo_;     // the record of the current export
};

}  // namespace qwt::wagetax
