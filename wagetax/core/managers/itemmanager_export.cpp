// Spreadsheet export of the item managers' records, and of the records an import refused with
// their messages, through the host's spreadsheet service.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/intf/excel.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/managers/itemmanager.h"
#include "wagetax/core/records/columntext.h"
#include "wagetax/core/records/documentcells.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace {

constexpr std::int32_t kSpreadsheetFile = 1;
constexpr const char* kNothingToExport = "没有可处理的数据！";
constexpr const char* kNotSpreadsheet = "不支持该类型文件的导出。";
constexpr const char* kErrorColumnCaption = "错误详情";

// One column of the sheet: its heading and the manager's column its cells come from (-1: none,
// the cells stay empty).
struct ExportColumn {
    std::string caption;
    int source = -1;
    std::int32_t type = 0;
};

std::vector<ExportColumn> exportableColumns(IColumnInfos* columns) {
    std::vector<ExportColumn> out;
    for (int i = 0, n = columns->GetCount(); i < n; ++i) {
        ComPtr<IColumnInfo> column;
        columns->GetColumn(i, column);
        if (!column || !column->GetIsExport()) continue;
        ExportColumn c;
        column->GetCaption(c.caption);
        c.source = i;
        c.type = column->GetColumnType();
        out.push_back(std::move(c));
    }
    return out;
}

// The visible columns of a caller's list, each served by the manager's column of its property.
std::vector<ExportColumn> chosenColumns(IColumnInfos* chosen, IColumnInfos* own) {
    std::vector<ExportColumn> out;
    for (int i = 0, n = chosen->GetCount(); i < n; ++i) {
        ComPtr<IColumnInfo> column;
        chosen->GetColumn(i, column);
        if (!column || !column->GetVisible()) continue;
        ExportColumn c;
        column->GetCaption(c.caption);
        std::string prop;
        column->GetPropName(prop);
        c.source = own->IndexOfPropName(prop);
        ComPtr<IColumnInfo> served;
        if (c.source >= 0) own->GetColumn(c.source, served);
        c.type = served ? served->GetColumnType() : column->GetColumnType();
        out.push_back(std::move(c));
    }
    return out;
}

// A record's error list as one cell: "1、<message>;2、<message>;" in the list's order.
std::string numberedErrors(IQWT_YKYJ_TaxItem* item) {
    std::string text;
    item->GetErrorMsg(text);
    const auto list = ParseBoundedJson<nlohmann::json>(text);
    if (!list.is_array()) return {};
    std::string out;
    int number = 0;
    for (const auto& entry : list) {
        std::string message;
        if (entry.is_object()) {
            auto it = entry.find("ErrorMsg");
            if (it != entry.end() && it->is_string()) message = it->get<std::string>();
        }
        out += std::to_string(++number) + "、" + message + ";";
    }
    return out;
}

// The export itself, shared by the record export and the refused-records export. With
// errorColumn the sheet's first column holds each record's numbered messages.
std::int32_t exportRecords(TQWT_YKYJ_TaxItemManager& m, IErrorInfo* error, IExportInfo* info,
                           const std::vector<ExportColumn>& columns, IProgressView* progress, bool errorColumn) {
    ComPtr<IItems> records;
    if (info) info->GetExportItems(records);
    const int count = records ? records->GetCount() : 0;
    if (count <= 0) {
        error->SetError(1, kNothingToExport);
        return -1;
    }
    if (info->GetExportNumber() != kSpreadsheetFile) {
        error->SetError(1, kNotSpreadsheet);
        return -1;
    }
    ComPtr<IExcelService> excel = GetExcelService();
    excel->CloseWorkBook();
    // A failed export leaves no half-written workbook behind in the service.
    struct Closer {
        IExcelService* excel;
        bool done = false;
        ~Closer() {
            if (!done) excel->CloseWorkBook();
        }
    } closer{excel.get()};
    ComPtr<IExcelWorkBook> book;
    excel->GetWorkBook(book);
    ComPtr<IExcelCells> cells;
    if (book) book->GetCells(cells);
    cells = DocumentCells(cells);
    if (!cells) throw std::runtime_error("创建Excel工作簿失败！");

    const int first = errorColumn ? 1 : 0;
    if (errorColumn) cells->SetCellText(0, 0, kErrorColumnCaption);
    const int width = static_cast<int>(columns.size());
    for (int c = 0; c < width; ++c) cells->SetCellText(first + c, 0, columns[c].caption);
    if (width > 0) cells->SetCellText(first + width - 1, count, "");

    ProgressRun run(progress);
    run.start("", count, "进度");
    int written = 0;
    for (int i = 0; i < count; ++i) {
        progress->SetPosition(i);
        progress->SetText(Format("正在导出[%d/%d]，请稍等", i + 1, count));
        ComPtr<IInterface> entry;
        records->GetItem(i, entry);
        auto item = entry.as<IQWT_YKYJ_TaxItem>();
        const int row = i + 1;
        if (errorColumn && item) cells->SetCellText(0, row, numberedErrors(item.get()));
        for (int c = 0; c < width; ++c) {
            std::string text;
            if (item && columns[c].source >= 0) m.GetTextByColumn(item.get(), columns[c].source, text);
            const bool numeric =
                columns[c].source >= 0 && (columns[c].type == kColumnAmount || columns[c].type == kColumnNumber);
            if (numeric) {
                double number = 0;
                if (!tryParseFloat(trim(text), number)) number = 0;
                cells->SetCellFloat(first + c, row, number);
            } else {
                cells->SetCellText(first + c, row, text);
            }
            progress->ProcessMessages();
        }
        ++written;
    }
    if (written > 0)
        for (int c = 0; c < width; ++c) book->FitColumn(first + c);

    std::string fileName;
    info->GetFileName(fileName);
    if (!excel->SaveToFile(fileName)) {
        std::string reason;
        excel->GetLastErrorText(reason);
        error->SetError(1, Format("写文件失败，失败原因：%s", reason));
        return -1;
    }
    excel->CloseWorkBook();
    closer.done = true;
    progress->SetPosition(progress->GetMax());
    error->SetError(1, Format("成功导出%d条信息。", written));
    return 0;
}

}  // namespace

std::int32_t TQWT_YKYJ_TaxItemManager::ExportObjects(IExportInfo* info, IProgressView* progress) {
    TraceScope trace(TraceName("ExportObjects"));
    try {
        if (!Initialized && Init() != 0) return -1;
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        return DoExportObjects(info, view.get()) == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        Fail("ExportObjects", e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::ExportObjects(IExportInfo* info, IColumnInfos* columns, IProgressView* progress) {
    TraceScope trace(TraceName("ExportObjects"));
    try {
        if (!Initialized && Init() != 0) return -1;
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        return DoExportObjects(info, columns, view.get()) == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        Fail("ExportObjects", e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::ExportErrorObjects(IExportInfo* info, IProgressView* progress) {
    TraceScope trace(TraceName("ExportErrorObjects"));
    try {
        if (!Initialized && Init() != 0) return -1;
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        return DoExportErrorObjects(info, view.get()) == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        Fail("ExportErrorObjects", e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoExportObjects(IExportInfo* info, IProgressView* progress) {
    TraceScope trace(TraceName("DoExportObjects"));
    try {
        return exportRecords(*this, ErrorInfo.get(), info, exportableColumns(ColumnInfos.get()), progress, false);
    } catch (const std::exception& e) {
        Fail("DoExportObjects", e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoExportObjects(IExportInfo* info, IColumnInfos* columns,
                                                       IProgressView* progress) {
    TraceScope trace(TraceName("DoExportObjects"));
    try {
        const auto chosen = columns ? chosenColumns(columns, ColumnInfos.get()) : std::vector<ExportColumn>{};
        return exportRecords(*this, ErrorInfo.get(), info, chosen, progress, false);
    } catch (const std::exception& e) {
        Fail("DoExportObjects", e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoExportErrorObjects(IExportInfo* info, IProgressView* progress) {
    TraceScope trace(TraceName("DoExportErrorObjects"));
    try {
        return exportRecords(*this, ErrorInfo.get(), info, exportableColumns(ColumnInfos.get()), progress, true);
    } catch (const std::exception& e) {
        Fail("DoExportErrorObjects", e.what());
        return -1;
    }
}

}  // namespace qwt::wagetax
