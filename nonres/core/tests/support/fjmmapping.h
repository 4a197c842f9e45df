#pragma once
// The import mapping as the views' mapping dialog hands it over (one entry per sheet column), for
// the non-resident import's tests and benchmark.
#include <string>
#include <tuple>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/intf/excelcolumns.h"

namespace qwt::nonres::test {

// The import mapping as the views' mapping dialog hands it over: one entry per sheet column.
class MappedColumn : public BusinessObject<IExcelColumnInfoItem> {
    QWT_CLASS_NAME(MappedColumn)
public:
    std::string caption, letter, zdm, xtsbx, jsgs;
    std::int32_t index = -1;
    TColumnState state = TColumnState::csMatch;
    void GetCaption(std::string& out) override { out = caption; }
    std::int32_t GetColumnIndex() override { return index; }
    TColumnState GetColumnState() override { return state; }
    void GetExcelCaption(std::string& out) override { out = letter; }
    void GetJSGS(std::string& out) override { out = jsgs; }
    void GetXTSBX(std::string& out) override { out = xtsbx; }
    void GetZDM(std::string& out) override { out = zdm; }
    void SetCaption(const std::string& v) override { caption = v; }
    void SetColumnIndex(std::int32_t v) override { index = v; }
    void SetColumnState(TColumnState v) override { state = v; }
    void SetExcelCaption(const std::string& v) override { letter = v; }
    void SetJSGS(const std::string& v) override { jsgs = v; }
    void SetXTSBX(const std::string& v) override { xtsbx = v; }
    void SetZDM(const std::string& v) override { zdm = v; }
    TImageState GetImageState() override { return TImageState::isNone; }
    void SetImageState(TImageState) override {}
    TColumnStyle GetColumnStyle() override { return TColumnStyle::csText; }
    void SetColumnStyle(TColumnStyle) override {}
    TFieldDataType GetColumnValueType() override { return TFieldDataType::fdtString; }
    void SetColumnValueType(TFieldDataType) override {}
};

class Mapping : public ComImplements<TItems, IExcelColumnInfoItems> {
public:
    using TItems::GetItem;
    using TItems::SetItem;
    void GetItem(int index, ComPtr<IExcelColumnInfoItem>& out) override { out = itemAs<IExcelColumnInfoItem>(this, index); }
    void SetItem(int, IExcelColumnInfoItem*) override {}
    void Reserved() override {}
    void NewItem(ComPtr<IExcelColumnInfoItem>& out) override { out = makeCom<MappedColumn>(); }
};

// One entry per column: (property, the manager's caption, the sheet's heading), the sheet column
// its position.
inline ComPtr<IExcelColumnInfoItems> NewMapping(
    const std::vector<std::tuple<std::string, std::string, std::string>>& columns) {
    auto list = makeCom<Mapping>();
    for (std::size_t i = 0; i < columns.size(); ++i) {
        auto e = makeCom<MappedColumn>();
        e->zdm = std::get<0>(columns[i]);
        e->xtsbx = std::get<1>(columns[i]);
        e->caption = std::get<2>(columns[i]);
        e->index = static_cast<int>(i);
        list->Add(static_cast<IExcelColumnInfoItem*>(e.get()));
    }
    return ComPtr<IExcelColumnInfoItems>(static_cast<IExcelColumnInfoItems*>(list.get()));
}

}  // namespace qwt::nonres::test
