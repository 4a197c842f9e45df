#pragma once
// What the exemption schedule's import and its list export share: the import template's data
// sheet, the mode texts, the caps on a filled workbook, the strict reading of an amount and the
// import report's text.
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "kernel/rtl/currency.h"

namespace qwt {
struct ISDXMCodeDict;
}

namespace qwt::wagetax::jm {

// The import template below the sub-application's folder, and the report form below its
// templates folder; the workbooks are .xlsx whatever their legacy names said.
inline constexpr const char* kImportTemplateFile = "Help/zy/综合所得减免事项附表导入模板.xlsx";
inline constexpr const char* kReportTemplateFile = "减免信息导出.xlsx";

// The data sheet's captions, columns 0 to 7.
inline constexpr const char* kImportHeaders[] = {"*姓名",     "*证件类型", "*证件号码", "*所得项目",
                                                 "*减免方式", "*减免事项", "*减免性质", "*减免税额（免税收入）"};
inline constexpr int kImportColumns = 8;

// The details one summary may hold.
inline constexpr int kMaxDetailsPerSummary = 5;

// "减免税额" for mode 0, "免税收入" for any other mode.
const char* ModeText(std::int32_t jmfs);
// 0 or 1 for the two mode texts, -1 for any other text.
std::int32_t ModeOfText(const std::string& text);

// An amount cell's text: a plain decimal number (sign, digits, at most four decimals, the places
// the money type holds); none for anything else, so that nothing is silently cut.
std::optional<Currency> ParseAmountText(const std::string& text);

// The income items of the code sheet, in the sheet's order.
std::vector<std::string> CodeSheetIncomeItems(ISDXMCodeDict* items);

// Appends one line of the import report's errors: each line ends with a line break and is set
// apart from the one before by a further one.
void AppendErrorLine(std::string& errors, const std::string& line);

// The import report: the counts block, then the errors (or a line break alone).
std::string ImportReport(int read, int accepted, const std::string& errors);

}  // namespace qwt::wagetax::jm
