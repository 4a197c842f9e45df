#pragma once
// The general withholding form "个人所得税扣缴申报表" as every family fills it: the template, its
// sheet, the three header lines, the data rows from row 8 with six of them prepared and the
// totals row below them, and the rows a section inserts so that the totals stay below its data.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/excel.h"

namespace qwt {

inline constexpr int kFormFirstDataRow = 8;
inline constexpr int kFormTotalsRow = 14;
inline constexpr int kFormColumns = 40;
inline constexpr const char* kFormSheetName = "个人所得税扣缴申报表";

// The withholding family's form template and the non-resident family's: the same sheet and rows.
inline constexpr const char* kFormTemplateFile = "XXXX年XX月_综合所得申报.xlsx";
inline constexpr const char* kFJMFormTemplateFile = "企业信息_非居民所得申报_yyyymm.xlsx";
// A form template in the sub-application's help folder; raises when there is no sub-application.
std::string FormTemplatePath(const char* file = kFormTemplateFile);
// The first sheet of the open workbook with the form's name; none when there is no such sheet.
ComPtr<IExcelSheet> FindFormSheet(IExcelService* excel);
// The header lines of the month "yyyyMM" and the current agent in column 0 of rows 1 to 3; raises
// for a text that is no month or without an agent.
void WriteFormHeader(IExcelCells* cells, const std::string& sdyf);

// How a section of n rows starting at row makes room above the totals row: at the first data row
// variant B inserts above the first prepared row, A and G below it; further down, what passes the
// totals row is inserted at row. Raises ServiceError when the sheet refuses.
enum class FormAllocation { A, B, G };
void AllocateFormRows(IExcelSheet* sheet, FormAllocation variant, int row, std::int64_t n);

}  // namespace qwt
