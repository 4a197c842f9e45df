#pragma once
// The month's non-resident income in the layout of the general withholding form (the shared form
// of kernel/bo/declare/formsheet.h): labour income without equity incentives, then equity
// incentives, then the other income, each row with the payee and its amounts, and the totals row
// below them; saved under the path the agent chose.
#include <array>
#include <cstdint>
#include <string>

#include "kernel/bo/declare/standardform.h"
#include "kernel/bo/declare/taxmldicts.h"
#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/excel.h"
#include "kernel/rtl/currency.h"

namespace qwt::nonres {

class TQWT_FJM_ExportStandardExcel : public StandardFormExport {
public:
    TQWT_FJM_ExportStandardExcel();

    enum class Section { Labour, EquityIncentive, Other };

private:
    std::string TemplatePath() override;
    bool WriteRows(IExcelSheet* sheet, IExcelCells* cells, int& row) override;
    // One section's rows from row on; row ends below the last.
    bool exportSection(Section section, IExcelSheet* sheet, IExcelCells* cells, int& row);
};

}  // namespace qwt::nonres
