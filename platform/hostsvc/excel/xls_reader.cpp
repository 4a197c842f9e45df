// Legacy binary workbooks (.xls, .et) are read through FreeXL into the engine's model, which
// then saves them as .xlsx like any other workbook.
#include <freexl.h>

#include <cstdio>
#include <memory>

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "platform/hostsvc/excel/workbook.h"

namespace qwt::excel {

namespace {

struct Handle {
    const void* h = nullptr;
    ~Handle() {
        if (h) freexl_close(h);
    }
};

std::string openErrorText(int rc) {
    switch (rc) {
    case FREEXL_FILE_NOT_FOUND: return "文件不存在或无法读取";
    case FREEXL_INSUFFICIENT_MEMORY: return "内存不足，无法读取文件";
    case FREEXL_UNSUPPORTED_CHARSET:
    case FREEXL_INVALID_CHARACTER: return "文件格式不正确（字符编码无法识别）";
    default: return Format("文件格式不正确（错误码 %d）", rc);
    }
}

// "YYYY-MM-DD", "YYYY-MM-DD HH:MM:SS" or "HH:MM:SS" into a date-time value.
bool parseFreexlDate(const char* text, double& out) {
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    TDateTime dt;
    if (std::sscanf(text, "%d-%d-%d %d:%d:%d", &y, &mo, &d, &h, &mi, &s) >= 3) {
        if (!tryEncodeDate(y, mo, d, dt)) return false;
        out = dt.value + (h * 3600 + mi * 60 + s) / 86400.0;
        return true;
    }
    if (std::sscanf(text, "%d:%d:%d", &h, &mi, &s) == 3) {
        out = (h * 3600 + mi * 60 + s) / 86400.0;
        return true;
    }
    return false;
}

}  // namespace

void loadLegacyWorkbook(Workbook& wb, const std::string& path) {
    Handle x;
    int rc = freexl_open(path.c_str(), &x.h);
    if (rc != FREEXL_OK) {
        if (rc == FREEXL_CRAFTED_FILE) throw ExcelError("文件格式不正确（文件已损坏）");
        throw ExcelError(openErrorText(rc));
    }
    unsigned int info = 0;
    if (freexl_get_info(x.h, FREEXL_BIFF_PASSWORD, &info) == FREEXL_OK && info == FREEXL_BIFF_OBFUSCATED)
        throw ExcelError("文件已加密，请先取消密码保护后再导入");
    unsigned int sheets = 0;
    if (freexl_get_info(x.h, FREEXL_BIFF_SHEET_COUNT, &sheets) != FREEXL_OK || sheets == 0)
        throw ExcelError("文件格式不正确（工作簿中没有工作表）");

    for (unsigned short i = 0; i < sheets; ++i) {
        const char* name = nullptr;
        if (freexl_get_worksheet_name(x.h, i, &name) != FREEXL_OK) throw ExcelError("文件格式不正确（工作表名称无法读取）");
        std::string sheetName = name ? name : "";
        std::shared_ptr<Sheet> s;
        if (i == 0) {
            wb.renameSheet(0, sheetName);
            s = wb.sheet(0);
        } else {
            s = wb.addSheet(sheetName);
        }
        if (freexl_select_active_worksheet(x.h, i) != FREEXL_OK) throw ExcelError("文件格式不正确（工作表无法读取）");
        unsigned int rows = 0;
        unsigned short cols = 0;
        if (freexl_worksheet_dimensions(x.h, &rows, &cols) != FREEXL_OK)
            throw ExcelError("文件格式不正确（工作表无法读取）");
        if (rows > static_cast<unsigned>(kMaxRows) || cols > kMaxCols)
            throw ExcelError("文件格式不正确（单元格位置超出范围）");
        for (unsigned int r = 0; r < rows; ++r)
            for (unsigned short c = 0; c < cols; ++c) {
                FreeXL_CellValue v;
                if (freexl_get_cell_value(x.h, r, c, &v) != FREEXL_OK) continue;
                switch (v.type) {
                case FREEXL_CELL_INT:
                    wb.setNumber(*s, c, static_cast<int>(r), v.value.int_value);
                    break;
                case FREEXL_CELL_DOUBLE:
                    wb.setNumber(*s, c, static_cast<int>(r), v.value.double_value);
                    break;
                case FREEXL_CELL_TEXT:
                case FREEXL_CELL_SST_TEXT:
                    if (v.value.text_value && *v.value.text_value)
                        wb.setText(*s, c, static_cast<int>(r), v.value.text_value);
                    break;
                case FREEXL_CELL_DATE:
                case FREEXL_CELL_DATETIME:
                case FREEXL_CELL_TIME: {
                    double dt = 0;
                    if (!v.value.text_value || !parseFreexlDate(v.value.text_value, dt)) {
                        if (v.value.text_value) wb.setText(*s, c, static_cast<int>(r), v.value.text_value);
                        break;
                    }
                    if (v.type == FREEXL_CELL_TIME) {
                        Cell& cell = wb.cellFor(*s, c, static_cast<int>(r));
                        cell.type = CellType::Number;
                        cell.num = dt;
                        cell.style = wb.dateStyle(0, 3);
                    } else {
                        wb.setDateTime(*s, c, static_cast<int>(r), dt);
                    }
                    break;
                }
                default:
                    break;
                }
            }
    }
}

}  // namespace qwt::excel
