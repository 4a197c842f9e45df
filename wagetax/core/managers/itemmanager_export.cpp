// Spreadsheet export of the item managers' records, and of the records an import refused with
// their messages, through the export every income family shares (kernel/bo/itemmgr/export.h).
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/bo/itemmgr/export.h"
#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/managers/itemmanager.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace {

// The manager's cells of a record export: the display text of each served column.
ExportSheet recordSheet(TQWT_YKYJ_TaxItemManager& m, std::vector<ExportColumn> columns, bool errorColumn) {
    ExportSheet sheet;
    sheet.columns = std::move(columns);
    sheet.cell = [&m](IInterface* entry, const ExportColumn& column, std::string& text) {
        if (auto item = ComPtr<IInterface>(entry).as<IQWT_YKYJ_TaxItem>())
            m.GetTextByColumn(item.get(), column.source, text);
    };
    if (errorColumn)
        sheet.errorColumn = [&m](IInterface* entry) {
            std::string text;
            if (auto item = ComPtr<IInterface>(entry).as<IQWT_YKYJ_TaxItem>()) item->GetErrorMsg(text);
            // Each message names the sheet's column of its property, as the result grid does.
            return NumberedErrors(text, [&m](const std::string& prop) {
                ComPtr<IColumnInfos> columns;
                m.GetColumnInfos(columns);
                ComPtr<IColumnInfo> column;
                if (const int at = columns ? columns->IndexOfPropName(prop) : -1; at >= 0) columns->GetColumn(at, column);
                std::string caption;
                if (column) column->GetCaption(caption);
                return caption;
            });
        };
    return sheet;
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
        const ExportSheet sheet = recordSheet(*this, ExportableColumns(ColumnInfos.get()), false);
        return ExportItemRecords(ErrorInfo.get(), info, sheet, progress);
    } catch (const std::exception& e) {
        Fail("DoExportObjects", e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoExportObjects(IExportInfo* info, IColumnInfos* columns,
                                                       IProgressView* progress) {
    TraceScope trace(TraceName("DoExportObjects"));
    try {
        auto chosen = columns ? ChosenExportColumns(columns, ColumnInfos.get()) : std::vector<ExportColumn>{};
        const ExportSheet sheet = recordSheet(*this, std::move(chosen), false);
        return ExportItemRecords(ErrorInfo.get(), info, sheet, progress);
    } catch (const std::exception& e) {
        Fail("DoExportObjects", e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoExportErrorObjects(IExportInfo* info, IProgressView* progress) {
    TraceScope trace(TraceName("DoExportErrorObjects"));
    try {
        ExportSheet sheet = recordSheet(*this, ExportableColumns(ColumnInfos.get()), true);
        // A refused row is corrected in the file: each cell the import read is written as the file
        // held it ("abc", "1e20"), not as the record's value (0 where the cell was refused).
        std::unordered_map<int, std::size_t> cellOfSource;  // the manager's column -> its cell in the map
        for (const ExportColumn& c : sheet.columns) {
            ComPtr<IColumnInfo> column;
            if (c.source >= 0) ColumnInfos->GetColumn(c.source, column);
            std::string prop;
            if (column) column->GetPropName(prop);
            for (std::size_t i = 0; i < importedProps_.size() && !prop.empty(); ++i)
                if (sameText(importedProps_[i], prop)) {
                    cellOfSource.emplace(c.source, i);
                    break;
                }
        }
        const std::size_t mapSize = importedProps_.size();
        // A row's cells are read from its content once, not once for each of its columns.
        struct RowCells {
            IInterface* entry = nullptr;
            std::vector<std::string> cells;
        };
        auto row = std::make_shared<RowCells>();
        sheet.cell = [recordCell = sheet.cell, cellOfSource, mapSize, row](IInterface* entry, const ExportColumn& column,
                                                                           std::string& text) {
            const auto at = cellOfSource.find(column.source);
            if (at != cellOfSource.end() && row->entry != entry) {
                std::string content;
                if (auto item = ComPtr<IInterface>(entry).as<IQWT_YKYJ_TaxItem>()) item->GetExcelContent(content);
                row->cells = content.empty() ? std::vector<std::string>() : ImportedCellValues(content);
                row->entry = entry;
            }
            // A record of this import has one cell per map entry; any other keeps its value.
            if (at != cellOfSource.end() && row->cells.size() == mapSize) {
                text = row->cells[at->second];
                return;
            }
            recordCell(entry, column, text);
        };
        return ExportItemRecords(ErrorInfo.get(), info, sheet, progress);
    } catch (const std::exception& e) {
        Fail("DoExportErrorObjects", e.what());
        return -1;
    }
}

}  // namespace qwt::wagetax
