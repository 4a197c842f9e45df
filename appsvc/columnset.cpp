/*
 * Builds the column settings of a grid by laying the user's stored JSON over defaults read from
 * the grid's own columns, then writes the result back into those columns. A request passes through
 * build, which makes an item per named column, and applyStored, which overrides the items' values;
 * ApplyColumnSet then reorders and updates the live columns. Saving runs the other way, from items
 * to a JSON array in the user's configuration. The manager keeps the last set it handed out in
 * current_ under its own mutex, while the list guards its items with a second one.
 */
#include "kernel/rtl/json.h"
#include "appsvc/columnset.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"

namespace qwt::appsvc {

namespace {

// Settings live in the user's file under the edition's section, one key per company and grid.
void storageOf(const std::string& gridName, ComPtr<IUserConfig>& cfg, std::string& section, std::string& key) {
    // A missing service throws. GetColumnSetItems catches that and goes on with the defaults,
    // SaveColumnSetItems catches it and returns -1.
    auto gv = GetGlobalVars();
    if (!gv) throw std::runtime_error("全局变量服务不可用。");
    gv->GetGlobalUserConfig(cfg);
    if (!cfg) throw std::runtime_error("用户配置不可用。");
    section = gv->IsHallEdition() ? "NSGL" : "DOZA";
    // Without a current company the key uses 0. Company 7 and grid KXPZ give ColumnSet_7_KXPZ.
    std::int32_t company = 0;
    ComPtr<IKjywrInfo> agent;
    gv->GetGlobalKjywrInfo(agent);
    if (agent) company = agent->GetKJYWRID();
    key = "ColumnSet_" + intToStr(company) + "_" + gridName;
}

// Both RYTZ grids exclude whatever field is asked about, KXPZ excludes its five listed fields, and
// other grids leave the decision to the field type in sumMark.
bool neverSummed(const std::string& gridName, const std::string& field) {
    if (gridName == "RYTZ_foreign" || gridName == "RYTZ_Chinese") return true;
    if (gridName == "KXPZ")
        return field == "GH" || field == "XM" || field == "ZZLX" || field == "ZZHM" || field == "BZ";
    return false;
}

// Gives -1 for a column that cannot be totalled, 0 for one that can but is off, and 1 for one that
// is on. KXPZ ignores the field type: a visible field of type 1 gets 1 there and -1 in other
// grids. The exclusion test has to come first, or a visible BZ in KXPZ would get 1.
std::int32_t sumMark(const std::string& gridName, const std::string& field, std::int32_t fieldType, bool visible) {
    if (neverSummed(gridName, field)) return -1;
    if (gridName == "KXPZ" || fieldType == 2 || fieldType == 3) return visible ? 1 : 0;
    return -1;
}

}  // namespace

std::int32_t TColumnSetItems::GetCount() {
    std::lock_guard<std::mutex> lock(mutex_);
    return static_cast<std::int32_t>(items_.size());
}

// An index outside the list gives null, not an error.
void TColumnSetItems::GetItem(std::int32_t index, ComPtr<IColumnSetItem>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    out = (index >= 0 && index < static_cast<std::int32_t>(items_.size())) ? items_[index] : nullptr;
}

// Returns the first item whose name matches; a later item with the same name is not reached. The
// result is null when nothing matches.
void TColumnSetItems::FindItem(const std::string& fieldName, ComPtr<IColumnSetItem>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    out = nullptr;
    for (auto& item : items_) {
        std::string name;
        item->GetFieldName(name);
        if (sameText(name, fieldName)) {
            out = item;
            return;
        }
    }
}

// Null is ignored, so the list holds no empty entries and the loops here can call each item
// unchecked. Duplicates are not looked for.
void TColumnSetItems::Add(IColumnSetItem* item) {
    if (!item) return;
    std::lock_guard<std::mutex> lock(mutex_);
    items_.emplace_back(item);
}

// A sort order of 0 means unsorted. Clear before setting a new sort column, because GetSort
// reports the first non-zero item it meets.
void TColumnSetItems::ClearSortOrder() {
    std::lock_guard<std::mutex> lock(mutex_);
    for (auto& item : items_) item->SetSortOrder(0);
}

// Order 0 with an empty name tells the caller that no column is sorted.
void TColumnSetItems::GetSort(std::int32_t& order, std::string& fieldName) {
    std::lock_guard<std::mutex> lock(mutex_);
    order = 0;
    fieldName.clear();
    for (auto& item : items_) {
        if (item->GetSortOrder() == 0) continue;
        order = item->GetSortOrder();
        item->GetFieldName(fieldName);
        return;
    }
}

std::string TColumnSetManager::readSetting(const std::string& gridName) {
    ComPtr<IUserConfig> cfg;
    std::string section, key, text;
    storageOf(gridName, cfg, section, key);
    cfg->ReadString(section, key, "", text);
    return text;
}

void TColumnSetManager::writeSetting(const std::string& gridName, const std::string& text) {
    ComPtr<IUserConfig> cfg;
    std::string section, key;
    storageOf(gridName, cfg, section, key);
    cfg->WriteString(section, key, text);
}

// Null columns give an empty list. XH starts as the column's index, and skipped columns still use
// up a number: with an unnamed column at 1, its neighbours get 0 and 2.
ComPtr<TColumnSetItems> TColumnSetManager::build(const std::string& gridName, IColumnInfos* columns) {
    auto items = makeCom<TColumnSetItems>();
    if (!columns) return items;
    const int count = columns->GetCount();
    for (int i = 0; i < count; ++i) {
        ComPtr<IColumnInfo> column;
        columns->GetColumn(i, column);
        if (!column) continue;
        std::string prop;
        column->GetPropName(prop);
        if (prop.empty()) continue;
        auto item = makeCom<TColumnSetItem>();
        item->fieldName = prop;
        column->GetCaption(item->caption);
        item->xh = i;
        item->visible = column->GetVisible();
        item->isExport = column->GetIsExport();
        item->fix = column->GetFix();
        item->must = column->GetIsMust();
        item->width = column->GetWidth();
        // Reads the visibility stored in the item a few lines up, so that assignment has to stay
        // before this one.
        item->isSum = sumMark(gridName, prop, column->GetFieldType(), item->visible);
        items->Add(item.get());
    }
    return items;
}

// Each property is taken over separately and only when its JSON type fits, so one bad value costs
// that value and not the whole entry. Caption, IsFix and bMust are saved but not read back; they
// come from the live column.
void TColumnSetManager::applyStored(const std::string& gridName, TColumnSetItems* items) {
    const std::string text = readSetting(gridName);
    if (trim(text).empty()) return;
    auto j = ParseBoundedJson<nlohmann::json>(text);
    // Rejected JSON is not an array either, so broken text and a wrong top level both end here
    // with the defaults kept.
    if (!j.is_array()) {
        LogError("[TColumnSetManager]列设置内容无法识别：" + gridName);
        return;
    }
    for (const auto& e : j) {
        if (!e.is_object() || !e.contains("FieldName") || !e["FieldName"].is_string()) continue;
        ComPtr<IColumnSetItem> item;
        items->FindItem(e["FieldName"].get<std::string>(), item);
        if (!item) continue;  // a column that no longer exists
        if (e.contains("XH") && e["XH"].is_number_integer()) item->SetXH(e["XH"].get<std::int32_t>());
        // A column the grid must show stays visible whatever was stored.
        if (e.contains("IsVisible") && e["IsVisible"].is_boolean() && !item->GetbMust())
            item->SetIsVisible(e["IsVisible"].get<bool>());
        if (e.contains("IsExport") && e["IsExport"].is_boolean()) item->SetIsExport(e["IsExport"].get<bool>());
        if (e.contains("Width") && e["Width"].is_number_integer() && e["Width"].get<std::int32_t>() > 0)
            item->SetWidth(e["Width"].get<std::int32_t>());
        // Limits the sort order to 0, 1 and 2; a stored 5 becomes 0, which is no sort.
        if (e.contains("SortOrder") && e["SortOrder"].is_number_integer()) {
            const auto order = e["SortOrder"].get<std::int32_t>();
            item->SetSortOrder(order == 1 || order == 2 ? order : 0);
        }
        // Never-totalled columns keep -1.
        if (item->GetIsSum() != -1 && e.contains("IsSum") && e["IsSum"].is_number_integer()) {
            // Other numbers are dropped, so a stored -1 cannot turn a column that allows totals
            // into one that does not.
            const auto sum = e["IsSum"].get<std::int32_t>();
            if (sum == 0 || sum == 1) item->SetIsSum(sum);
        }
    }
}

void TColumnSetManager::GetColumnSetItems(const std::string& gridName, IColumnInfos* columns,
                                          ComPtr<IColumnSetItems>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    auto items = build(gridName, columns);
    // A failed read must not cost the grid its columns. Values applied before the exception stay,
    // the rest keep their defaults.
    try {
        applyStored(gridName, items.get());
    } catch (const std::exception& e) {
        LogError(std::string("[TColumnSetManager.GetColumnSetItems]") + e.what());
    }
    // The caller gets the same object that is remembered, so a sort set on one of its items is
    // seen by GetSortColumn.
    current_ = items;
    out = current_;
}

std::int32_t TColumnSetManager::SaveColumnSetItems(const std::string& gridName, IColumnSetItems* items) {
    try {
        if (!items) throw std::runtime_error("列设置为空。");
        nlohmann::json j = nlohmann::json::array();
        for (std::int32_t i = 0; i < items->GetCount(); ++i) {
            ComPtr<IColumnSetItem> item;
            items->GetItem(i, item);
            if (!item) continue;
            std::string field, caption;
            item->GetFieldName(field);
            item->GetCaption(caption);
            // These names must match the ones applyStored reads, or the saved value would be
            // ignored on the next load.
            j.push_back({{"FieldName", field},
                         {"Caption", caption},
                         {"XH", item->GetXH()},
                         {"IsVisible", item->GetIsVisible()},
                         {"IsExport", item->GetIsExport()},
                         {"IsSum", item->GetIsSum()},
                         {"IsFix", item->GetIsFix()},
                         {"bMust", item->GetbMust()},
                         {"SortOrder", item->GetSortOrder()},
                         {"Width", item->GetWidth()}});
        }
        writeSetting(gridName, j.dump());
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TColumnSetManager.SaveColumnSetItems]") + e.what());
        return -1;
    }
}

// Takes no lock itself: GetColumnSetItems locks mutex_, which is not recursive, so holding it here
// would deadlock.
void TColumnSetManager::ApplyColumnSet(const std::string& gridName, IColumnInfos* columns) {
    if (!columns) return;
    ComPtr<IColumnSetItems> items;
    GetColumnSetItems(gridName, columns, items);
    std::vector<std::pair<ComPtr<IColumnSetItem>, ComPtr<IColumnInfo>>> ordered;
    std::vector<ComPtr<IColumnInfo>> rest;  // columns without a property name keep their place at the end
    for (int i = 0; i < columns->GetCount(); ++i) {
        ComPtr<IColumnInfo> column;
        columns->GetColumn(i, column);
        if (!column) continue;
        std::string prop;
        column->GetPropName(prop);
        ComPtr<IColumnSetItem> item;
        if (!prop.empty()) items->FindItem(prop, item);
        if (item) ordered.emplace_back(item, column);
        else rest.push_back(column);
    }
    // The sort is stable, so equal XH values keep the grid's present order. Columns A, B, C with
    // XH 2, 0, 1 come out as B, C, A.
    std::stable_sort(ordered.begin(), ordered.end(),
                     [](const auto& a, const auto& b) { return a.first->GetXH() < b.first->GetXH(); });
    // The two vectors hold references to the columns, which keeps them alive between this Clear
    // and the Add calls below.
    columns->Clear();
    for (auto& [item, column] : ordered) {
        column->SetVisible(item->GetIsVisible());
        // The total mark travels in the column's tag as text: -1, 0 or 1.
        column->SetTag(intToStr(item->GetIsSum()));
        if (item->GetWidth() > 0) column->SetWidth(item->GetWidth());
        columns->Add(column.get());
    }
    for (auto& column : rest) columns->Add(column.get());
}

void TColumnSetManager::LoadColumnSet(const std::string& gridName, IColumnInfos* columns) {
    ApplyColumnSet(gridName, columns);
}

void TColumnSetManager::GetDefaultColumnSetItems(IColumnInfos* columns, ComPtr<IColumnSetItems>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    // No grid name is passed, so the grid-specific total rules do not apply and field type and
    // visibility decide.
    auto items = build({}, columns);
    // This replaces the remembered set as well, so GetSortColumn then asks default items, whose
    // sort order is 0.
    current_ = items;
    out = current_;
}

void TColumnSetManager::GetSortColumn(std::int32_t& order, std::string& fieldName) {
    std::lock_guard<std::mutex> lock(mutex_);
    order = 0;
    fieldName.clear();
    // The manager's lock is taken before the list's, as in GetColumnSetItems; taking them in the
    // opposite order elsewhere could deadlock.
    if (current_) current_->GetSort(order, fieldName);
}

// Gives null until a set has been built.
void TColumnSetManager::GetCurrentItems(ComPtr<IColumnSetItems>& out) {
    std::lock_guard<std::mutex> lock(mutex_);
    out = current_;
}

}  // namespace qwt::appsvc
