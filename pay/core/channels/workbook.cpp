/*
 * Fetches the shared spreadsheet service, opens one template in it and hands out its sheets and
 * their cells. The constructor throws when there is no service, so the other methods use the
 * pointer without testing it. Sheets are looked up afresh on each call, and a missing one raises
 * an exception instead of giving a null pointer.
 */
#include "pay/core/channels/workbook.h"

#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/rtl/text.h"

namespace qwt::pay {

TemplateWorkbook::TemplateWorkbook(const std::string& templateName) : excel_(GetExcelService()) {
    if (!excel_) throw ServiceError("创建Excel管理组件接口失败！");
    excel_->Close();
    std::string folder;
    if (ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo()) subApp->GetTemplatesPath(folder);
    // The installation keeps its templates as workbooks of the current format.
    std::string path = folder + templateName;
    // The appended letter turns "bill.xls" into "bill.xlsx". A path already ending in ".xlsx" has
    // "xlsx" as its last four characters and stays as it is, and the length test keeps substr from
    // a start below zero.
    if (path.size() >= 4 && sameText(path.substr(path.size() - 4), ".xls")) path += "x";
    excel_->Open(path);
}

TemplateWorkbook::~TemplateWorkbook() { excel_->Close(); }

ComPtr<IExcelSheet> TemplateWorkbook::sheet(int index) const {
    ComPtr<IExcelSheets> sheets;
    excel_->GetSheets(sheets);
    ComPtr<IExcelSheet> out;
    if (sheets) sheets->GetSheet(index, out);
    // Only index 0 may fall back to the active sheet. The message counts from one, so index 2 is
    // reported as sheet 3.
    if (!out && index == 0) excel_->GetActiveSheet(out);
    if (!out) throw std::runtime_error("模板文件缺少第" + std::to_string(index + 1) + "个工作表。");
    return out;
}

ComPtr<IExcelSheet> TemplateWorkbook::sheet(const std::string& name) const {
    ComPtr<IExcelSheets> sheets;
    excel_->GetSheets(sheets);
    const int index = sheets ? sheets->IndexOf(name) : -1;
    ComPtr<IExcelSheet> out;
    if (index >= 0) sheets->GetSheet(index, out);
    if (!out) throw std::runtime_error("模板文件缺少工作表【" + name + "】。");
    return out;
}

int TemplateWorkbook::sheetCount() const {
    ComPtr<IExcelSheets> sheets;
    excel_->GetSheets(sheets);
    return sheets ? sheets->Count() : 0;
}

bool TemplateWorkbook::deleteSheet(int index) const {
    ComPtr<IExcelSheets> sheets;
    excel_->GetSheets(sheets);
    return sheets && sheets->Delete(index);
}

bool TemplateWorkbook::save(const std::string& fileName) const { return excel_->SaveAs(fileName); }

SheetWriter::SheetWriter(const ComPtr<IExcelSheet>& sheet) {
    if (sheet) sheet->GetCells(cells_);
    if (!cells_) throw std::runtime_error("获取工作表单元格失败。");
}

}  // namespace qwt::pay
