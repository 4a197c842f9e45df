#pragma once
// The exemption schedule's workbook parts every family writes alike (rows and columns 0-based).
#include <cstdint>
#include <string>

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
Currency JMWriteSection(IExcelSheet* sheet, IExcelCells* cells, IQWT_YKYJ_JMSummarys* list, std::int32_t mode,
                        int firstRow, int lastPrepared);

// The list's rows in the import template's layout, each after advancing row: one per line, or the
// payee columns alone for a summary without lines. -1 (logged under the manager's class) when
// writing fails.
std::int32_t JMWriteListRows(IQWT_YKYJ_JMSummarys* list, IExcelCells* cells, int& row, const std::string& managerClass);

// The code sheet's rows of the exemption items valid for the mode and income item between the two
// days ("yyyy-mm-dd"), one per nature, each followed by an inserted row; false when none is valid.
bool JMWriteCodeRows(std::int32_t mode, const std::string& sdxm, const std::string& first, const std::string& last,
                     int& row, IExcelSheet* sheet);

}  // namespace qwt
