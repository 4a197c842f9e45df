/*
 * Provides the name tables of the column enums and a list of Excel column items, with a builder
 * that fills the list from a mapping and a search by property value. The enumNames overloads are
 * picked by the argument's type alone; its value is not used. Lists and items are passed around as
 * reference-counted interfaces.
 */
#include "viewfw/dialogs/excelcolumninfo.h"

namespace qwt {

namespace {

// A table carries only names and a count, so position stands for the enum value: keep the order in
// step with the enum, and change the count below (3, 3, 2 and 17) whenever an entry is added.
constexpr const char* kColumnStateNames[] = {"csNotImport", "csNew", "csMatch"};
constexpr const char* kImageStateNames[] = {"isNone", "isNew", "isMatch"};
constexpr const char* kColumnStyleNames[] = {"csCombobox", "csText"};
constexpr const char* kFieldDataTypeNames[] = {
    "fdtUnknown", "fdtSmallInt", "fdtInteger", "fdtInteger64", "fdtFloat", "fdtCurrency", "fdtString", "fdtWideString",
    "fdtBoolean", "fdtDate", "fdtTime", "fdtDateTime", "fdtBlob", "fdtMemo", "fdtImage", "fdtGUID", "fdtAutoInc"};

}  // namespace

const EnumNames& enumNames(TColumnState) {
    static const EnumNames names{kColumnStateNames, 3};
    return names;
}

const EnumNames& enumNames(TImageState) {
    static const EnumNames names{kImageStateNames, 3};
    return names;
}

const EnumNames& enumNames(TColumnStyle) {
    static const EnumNames names{kColumnStyleNames, 2};
    return names;
}

const EnumNames& enumNames(TFieldDataType) {
    static const EnumNames names{kFieldDataTypeNames, 17};
    return names;
}

}  // namespace qwt

namespace qwt::viewfw {

void TExcelColumnInfoItems::GetItem(int index, ComPtr<IExcelColumnInfoItem>& out) {
    out = itemAs<IExcelColumnInfoItem>(this, index);
}

void TExcelColumnInfoItems::SetItem(int index, IExcelColumnInfoItem* item) {
    // The list holds each item by its identity, as Add stores it.
    auto identity = queryAs<IInterface>(item);
    // An item that yields no identity is ignored, and the place in the list keeps what it had.
    if (identity) TItems::SetItem(index, identity.get());
}

void TExcelColumnInfoItems::NewItem(ComPtr<IExcelColumnInfoItem>& out) { out = makeCom<TExcelColumnInfoItem>(); }

ComPtr<IExcelColumnInfoItems> NewExcelColumnInfoItems() { return makeCom<TExcelColumnInfoItems>(); }

ComPtr<IExcelColumnInfoItems> MappingColumnItems(const std::vector<TExcelColumnInfoRec>& mapping) {
    auto items = NewExcelColumnInfoItems();
    for (const auto& rec : mapping) {
        // A negative index marks an entry with no Excel column, while 0 is a valid one: indexes 2,
        // -1 and 0 give two items, in that order.
        if (rec.ExcelIndex < 0) continue;
        auto item = makeCom<TExcelColumnInfoItem>();
        item->SetZDM(rec.PropName);
        item->SetXTSBX(rec.Caption);
        item->SetCaption(rec.ExcelCaption);
        item->SetColumnIndex(rec.ExcelIndex);
        item->SetColumnState(TColumnState::csMatch);
        items->Add(static_cast<IExcelColumnInfoItem*>(item.get()));
    }
    return items;
}

// Returns the first match in list order, comparing the property's text exactly, letter case
// included. A null list or no match gives an empty pointer, which the caller has to test.
ComPtr<IExcelColumnInfoItem> FindColumnInfoItem(IExcelColumnInfoItems* items, const std::string& prop,
                                                const std::string& value) {
    if (!items) return {};
    std::string text;
    for (int i = 0, n = items->GetCount(); i < n; ++i) {
        ComPtr<IExcelColumnInfoItem> item;
        items->GetItem(i, item);
        if (!item) continue;
        item->GetPropValueByName(prop, text);
        if (text == value) return item;
    }
    return {};
}

}  // namespace qwt::viewfw
