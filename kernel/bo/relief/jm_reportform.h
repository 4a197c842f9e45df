#pragma once
// The report form of the exemption schedule as the classified and non-resident families print it:
// the family's template in the program's template folder, its head and sections written into the
// first sheet by the family, saved under the chosen name.
#include <cstdint>
#include <functional>
#include <string>

#include "kernel/intf/businessobject.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/gvconfig.h"

namespace qwt {

// A file below one of the sub-application's folders (help, templates, ...): the folder's path with
// a closing '/' and the relative name; the bare name when there is no sub-application.
std::string JMSubAppFile(void (ISubAppInfo::*folder)(std::string&), const std::string& relative);

// Opens the template (missing or unreadable: "减免信息导出模板不存在"), lets fill write the first
// sheet and saves the workbook under fileName ("写文件失败！" when that fails). 0 or -1 with the
// reason in error; raises when the spreadsheet service is missing.
std::int32_t JMWriteReportForm(const std::string& templatePath, const std::string& fileName, IErrorInfo* error,
                               const std::function<void(IExcelSheet*, IExcelCells*)>& fill);

}  // namespace qwt
