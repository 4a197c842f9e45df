#pragma once
// The spreadsheet templates the withholding views hand out, named below the sub-application's help
// folder, and the copy that hands one out. The templates are .xlsx workbooks (nothing here writes
// the legacy binary format), so their names and the copies the user saves end in ".xlsx".
#include <string>

namespace qwt::wagetax::views {

inline constexpr const char* kHealthImportTemplate = "zy/商业健康保险税前扣除情况明细表导入模板.xlsx";
inline constexpr const char* kPensionImportTemplate = "zy/税延型商业养老保险税前扣除明细表导入模板.xlsx";
inline constexpr const char* kBatchDeleteTemplate = "zy/人员批量删除清册.xlsx";

// The name a downloaded template is saved under: the chosen name trimmed, with ".xlsx" appended
// unless its extension, in any case, is ".xlsx" already.
std::string TemplateTargetName(const std::string& chosen);

// Copies the template over target (a file there is replaced), written 0600 from the start like
// every file the program writes. False when the template cannot be read or target not written.
bool CopyTemplateOut(const std::string& templateFile, const std::string& target);

}  // namespace qwt::wagetax::views
