/*
 * Fills a report form: a template workbook is opened, its first sheet handed to the caller's fill,
 * and the result saved under another name. Template and save failures return -1 with code 1 in
 * error, while a missing spreadsheet service is thrown.
 */
#include "kernel/bo/relief/jm_reportform.h"

#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "kernel/bo/itemmgr/documentcells.h"
#include "kernel/getters.h"
#include "kernel/info/excelsession.h"

namespace qwt {

std::string JMSubAppFile(void (ISubAppInfo::*folder)(std::string&), const std::string& relative) {
    std::string out;
    if (ComPtr<ISubAppInfo> app = GetGlobalSubAppInfo()) (app.get()->*folder)(out);
    // An empty folder stays empty: adding the slash there would turn the relative name into a path
    // from the root.
    if (!out.empty() && out.back() != '/') out += '/';
    return out + relative;
}

std::int32_t JMWriteReportForm(const std::string& templatePath, const std::string& fileName, IErrorInfo* error,
                               const std::function<void(IExcelSheet*, IExcelCells*)>& fill) {
    constexpr const char* kMissing = "减免信息导出模板不存在";
    std::error_code ec;
    // With ec the check does not throw, so a path that cannot be queried takes the same exit as an
    // absent file.
    if (!std::filesystem::is_regular_file(std::filesystem::u8path(templatePath), ec)) {
        error->SetError(1, kMissing);
        return -1;
    }
    ComPtr<IExcelService> excel = GetGlobalExcelService();
    if (!excel) throw std::runtime_error("创建Excel管理组件接口失败！");
    OpenWorkbook workbook(excel.get());
    ComPtr<IExcelSheet> sheet;
    if (excel->Open(templatePath)) sheet = workbook.firstSheet();
    ComPtr<IExcelCells> cells;
    if (sheet) sheet->GetCells(cells);
    cells = DocumentCells(cells);
    if (!cells) {
        error->SetError(1, kMissing);
        return -1;
    }
    fill(sheet.get(), cells.get());
    if (!excel->SaveAs(SavedWorkbookName(fileName))) {
        error->SetError(1, "写文件失败！");
        return -1;
    }
    return 0;
}

}  // namespace qwt
