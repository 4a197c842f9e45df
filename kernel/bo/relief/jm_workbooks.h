#pragma once
// The exemption schedule's workbook parts every family writes alike (rows and columns 0-based).
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "kernel/intf/businessobject.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/schedjm.h"
#include "kernel/rtl/currency.h"

namespace qwt {

// An amount cell with two decimals.
void JMWriteMoney(IExcelCells* cells, int col, int row, Currency amount);

// One section of the report form: every line of the list's summaries from firstRow on (serial,
// name, taxpayer number, income item, exemption item and nature names of the mode, amount), rows
// inserted (columns 3-4 and 5-6 merged) past lastPrepared, and the total under the last line, at
// the earliest in the row after lastPrepared. Answers the total.
Currency JMWriteSection(IExcelSheet* sheet, IExcelCells* cells, IQWT_JMSummarys* list, std::int32_t mode,
                        int firstRow, int lastPrepared);

// The list's rows in the import template's layout, each after advancing row: one per line, or the
// payee columns alone for a summary without lines. -1 (logged under the manager's class) when
// writing fails.
std::int32_t JMWriteListRows(IQWT_JMSummarys* list, IExcelCells* cells, int& row, const std::string& managerClass);

// The code sheet's rows of the exemption items valid for the mode and income item between the two
// days ("yyyy-mm-dd"), one per nature, each followed by an inserted row; false when none is valid.
bool JMWriteCodeRows(std::int32_t mode, const std::string& sdxm, const std::string& first, const std::string& last,
                     int& row, IExcelSheet* sheet);

// The report form's head: the period of the month ("yyyyMM", its first and last day written
// "YYYY年MM月DD日"), the agent's name and code, and the grand total of both sections (row 28,
// written before any row is inserted so that it moves down with them).
void JMWriteFormHead(IExcelCells* cells, const std::string& month, Currency grand);

// Writes the code sheet (the second sheet) of a copy of the import template: for the reductions,
// then the exempt income, the items and natures of each income item valid in the month; an income
// item without any is logged under tag. -1 with code 1 "写文件失败！" when the workbook cannot be
// opened or saved.
std::int32_t JMWriteCodeSheet(const std::string& fileName, const std::string& month,
                              const std::vector<std::string>& incomeItems, IErrorInfo* error, const std::string& tag);

// What a family's manager says in its template download and list export.
struct JMTemplateTexts {
    std::string importTemplate;  // the shipped import template
    const char* downloading;     // the progress text of a download
    const char* downloadFailed;  // a copy that fails
    const char* noTemplate;      // the import template is missing
    std::string managerClass;    // logs of the list rows
};

// A private (0600) copy of the import template at fileName (the extension added when missing)
// with the month's code sheet (writeCodeSheet); a copy that fails leaves no file. view may not be
// none.
std::int32_t JMDownloadTemplate(const JMTemplateTexts& texts, const std::string& fileName, IProgressView* view,
                                IErrorInfo* error, const std::function<std::int32_t(const std::string&)>& writeCodeSheet);

// The two lists in the import template's layout into fileName (the extension added when
// missing), then its code sheet: "没有可供导出的记录。" when both are empty, the template's
// absence, a list that cannot be written ("导出减免数据失败！", "导出免税数据失败！": what was written
// is saved all the same) and a workbook that cannot be saved all fail.
std::int32_t JMExportListWorkbook(const JMTemplateTexts& texts, IQWT_JMSummarys* jmList,
                                  IQWT_JMSummarys* msList, const std::string& fileName, IErrorInfo* error,
                                  const std::function<std::int32_t(const std::string&)>& writeCodeSheet);

}  // namespace qwt
