#pragma once
// The month's non-resident income in the layout of the general withholding form (the shared form
// of kernel/bo/declare/formsheet.h): labour income without equity incentives, then equity
// incentives, then the other income, each row with the payee and its amounts, and the totals row
// below them; saved under the path the agent chose.
#include <array>
#include <cstdint>
#include <string>

#include "kernel/bo/declare/taxmldicts.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/excel.h"
#include "kernel/rtl/currency.h"

namespace qwt::nonres {

class TQWT_FJM_ExportStandardExcel {
public:
    TQWT_FJM_ExportStandardExcel();
    // 0 when the workbook was written to target; -1 with the reason in the error information.
    std::int32_t ExportExcel(IQWT_DeclareInfo* info, const std::string& target, IProgressView* progress);
    ComPtr<IErrorInfo> GetErrorInfo() const { return error_; }

    enum class Section { Labour, EquityIncentive, Other };

private:
    std::int32_t DoExportExcel(const std::string& target, IProgressView* progress);
    // One section's rows from row on; row ends below the last.
    bool exportSection(Section section, IExcelSheet* sheet, IExcelCells* cells, int& row);
    std::int32_t fail(const std::string& text);
    std::int32_t caught(const std::string& tag, const std::string& what);

    ComPtr<IErrorInfo> error_;
    ComPtr<IQWT_DeclareInfo> info_;
    std::array<Currency, 40> totals_{};  // by form column
};

}  // namespace qwt::nonres
