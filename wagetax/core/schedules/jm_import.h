#pragma once
// What the exemption schedule's import and its list export share: the import template's data
// sheet, the mode texts, the caps on a filled workbook, the strict reading of an amount and the
// import report's text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernel/bo/relief/jm_import.h"
#include "kernel/rtl/currency.h"

namespace qwt {
struct ISDXMCodeDict;
}

namespace qwt::wagetax::jm {

// The import template below the sub-application's folder, and the report form below its
// templates folder; the workbooks are .xlsx whatever their legacy names said.
inline constexpr const char* kImportTemplateFile = "Help/zy/综合所得减免事项附表导入模板.xlsx";
inline constexpr const char* kReportTemplateFile = "减免信息导出.xlsx";

// The data sheet's captions, the mode texts, the amount reading and the error lines are the
// shared import's (kernel/bo/relief/jm_import.h).
using namespace ::qwt::jm;

// The income items of the code sheet, in the sheet's order.
std::vector<std::string> CodeSheetIncomeItems(ISDXMCodeDict* items);

// The import report: the counts block, then the errors (or a line break alone).
std::string ImportReport(int read, int accepted, const std::string& errors);

}  // namespace qwt::wagetax::jm
