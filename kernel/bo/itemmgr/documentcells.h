#pragma once
// The cells of a sheet the exports write: every text passes the one rule of what a document may
// hold (isXmlText) before it reaches the workbook, so that an export stops, naming the cell,
// rather than hand over a workbook that no reader opens or that carries what a return refuses.
#include "kernel/com/com.h"
#include "kernel/intf/excel.h"

namespace qwt {

// "%d" the sheet row and "%d" the column, both counted from 1.
inline constexpr const char* kUnwritableCellText =
    "导出数据第%d行第%d列含有控制字符或无效编码的文字，文件未生成，请修改后重新导出。";

// The sheet's cells with that guard; null for null. A refused text raises UnwritableText and
// leaves the cell as it was.
ComPtr<IExcelCells> DocumentCells(ComPtr<IExcelCells> cells);

}  // namespace qwt
