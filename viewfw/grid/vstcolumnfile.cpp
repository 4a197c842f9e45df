// Grid columns from column files: the per-grid configuration files of the sub-application that
// describe the columns (caption, width, bound property, visibility, type). Only read here.
#include <filesystem>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "viewfw/grid/vstviewer.h"

namespace qwt::grid {

namespace {

// Alignment, sort type and display type of a column type; false for the types that keep a new
// column's defaults.
bool LookOfColumnType(std::int32_t type, std::uint8_t& alignment, std::uint8_t& sortType, std::uint8_t& displayType) {
    struct Row {
        std::uint8_t alignment, sortType, displayType;
    };
    Row r{};
    switch (type) {
        case 0: r = {0, 1, 0}; break;
        case 1:
        case 2:
        case 3:
        case 12: r = {1, 0, 1}; break;
        case 6:
        case 7:
        case 8: r = {0, 0, 2}; break;
        case 10: r = {1, 2, 1}; break;
        case 11: r = {0, 1, 3}; break;
        case 13: r = {2, 1, 0}; break;
        default: return false;
    }
    alignment = r.alignment;
    sortType = r.sortType;
    displayType = r.displayType;
    return true;
}

ComPtr<IColumnInfos> NewColumnList() {
    auto factory = GetServiceFactory();
    if (!factory) return {};
    ComPtr<IInterface> inst;
    if (!factory->CreateService(serviceIidOf<IColumnInfos>().toString(), IColumnInfos::IID, inst)) return {};
    return inst.as<IColumnInfos>();
}

}  // namespace

void TVstUtils::InitVstHeader(TVSTGridViewer* grid, const std::string& gridName, const HeaderCallback& callback,
                              std::intptr_t data, bool noCheckColumn) {
    if (!grid) return;
    std::string folder;
    try {
        if (auto sub = GetGlobalSubAppInfo()) sub->GetColumnInfoPath(folder);
    } catch (const std::exception& e) {
        // The grid layer has no user of its own; the view that asked shows the columns it has.
        LogError("[TVstUtils.InitVstHeader]" + std::string(e.what()));
        return;
    }
    const std::string path = folder + Format("%s.dat", gridName);
    std::error_code ec;
    if (folder.empty() || !std::filesystem::is_regular_file(path, ec)) return;
    ComPtr<IColumnInfos> infos = NewColumnList();
    // Without a list the grid keeps what it has.
    if (!infos) {
        LogError("[TVstUtils.InitVstHeader]" + path);
        return;
    }
    if (!infos->Init(path)) return;
    InitVstHeader(grid, infos.get(), callback, data, noCheckColumn);
}

void TVstUtils::InitVstHeader(TVSTGridViewer* grid, IColumnInfos* infos, const HeaderCallback& callback,
                              std::intptr_t data, bool noCheckColumn) {
    if (!grid || !infos) return;
    TraceEnter("TVstUtils.InitVstHeader");
    try {
        TVSTColumns& columns = grid->Columns();
        columns.Clear();
        if (!noCheckColumn) {
            TVSTColumn* check = columns.Add();
            check->Width = 30;
            check->Fixed = true;
        }
        const int count = infos->GetCount();
        for (int i = 0; i < count; ++i) {
            ComPtr<IColumnInfo> info;
            infos->GetColumn(i, info);
            if (!info || (!info->GetVisible() && !info->GetIsExport())) continue;
            TVSTColumn* column = AddColumnFromInfo(grid, info.get());
            if (callback) callback(data, info.get(), column, columns.Count() - 1);
        }
    } catch (const std::exception& e) {
        // The grid layer has no user of its own; the view that asked shows the columns it has.
        LogError("[TVstUtils.InitVstHeader]" + std::string(e.what()));
    }
    TraceExit("TVstUtils.InitVstHeader");
}

TVSTColumn* TVstUtils::AddColumnFromInfo(TVSTGridViewer* grid, IColumnInfo* info) {
    TVSTColumn* column = grid->Columns().Add();
    std::string text;
    info->GetTag(text);
    column->SetFieldName(text);
    column->SetVisible(info->GetVisible());
    info->GetCaption(text);
    column->SetCaption(text);
    info->GetPropName(text);
    column->SetPropName(text);
    column->SetFixed(info->GetFix());
    column->SetWidth(info->GetWidth());
    column->SetConfigured(!info->GetIsImport());
    std::uint8_t alignment = 0, sortType = 0, displayType = 0;
    if (LookOfColumnType(info->GetColumnType(), alignment, sortType, displayType)) {
        column->SetAlignment(alignment);
        column->SetSortType(sortType);
        column->SetDisplayType(displayType);
    }
    return column;
}

}  // namespace qwt::grid
