#pragma once
// The column mapping's record of one sheet column and the list of them (interfaces in
// kernel/intf/excelcolumns.h). Every field is a published property, so a mapping grid and a
// caller reach them by name as well. No Qt.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/intf/excelcolumns.h"

namespace qwt {

const EnumNames& enumNames(TColumnState);
const EnumNames& enumNames(TImageState);
const EnumNames& enumNames(TColumnStyle);
const EnumNames& enumNames(TFieldDataType);

}  // namespace qwt

namespace qwt::viewfw {

class TExcelColumnInfoItem : public BusinessObject<IExcelColumnInfoItem> {
    QWT_PROPERTIES(TExcelColumnInfoItem, TBusinessObject,
        prop("Caption", &TExcelColumnInfoItem::caption_),
        prop("ExcelCaption", &TExcelColumnInfoItem::excelCaption_),
        prop("ColumnIndex", &TExcelColumnInfoItem::columnIndex_),
        prop("ZDM", &TExcelColumnInfoItem::zdm_),
        prop("XTSBX", &TExcelColumnInfoItem::xtsbx_),
        prop("ColumnState", &TExcelColumnInfoItem::columnState_),
        prop("ImageState", &TExcelColumnInfoItem::imageState_),
        prop("ColumnStyle", &TExcelColumnInfoItem::columnStyle_),
        prop("JSGS", &TExcelColumnInfoItem::jsgs_),
        prop("ColumnValueType", &TExcelColumnInfoItem::columnValueType_))

public:
    void GetCaption(std::string& out) override { out = caption_; }
    std::int32_t GetColumnIndex() override { return columnIndex_; }
    TColumnState GetColumnState() override { return columnState_; }
    void GetExcelCaption(std::string& out) override { out = excelCaption_; }
    void GetJSGS(std::string& out) override { out = jsgs_; }
    void GetXTSBX(std::string& out) override { out = xtsbx_; }
    void GetZDM(std::string& out) override { out = zdm_; }
    void SetCaption(const std::string& value) override { caption_ = value; }
    void SetColumnIndex(std::int32_t value) override { columnIndex_ = value; }
    void SetColumnState(TColumnState value) override { columnState_ = value; }
    void SetExcelCaption(const std::string& value) override { excelCaption_ = value; }
    void SetJSGS(const std::string& value) override { jsgs_ = value; }
    void SetXTSBX(const std::string& value) override { xtsbx_ = value; }
    void SetZDM(const std::string& value) override { zdm_ = value; }
    TImageState GetImageState() override { return imageState_; }
    void SetImageState(TImageState value) override { imageState_ = value; }
    TColumnStyle GetColumnStyle() override { return columnStyle_; }
    void SetColumnStyle(TColumnStyle value) override { columnStyle_ = value; }
    TFieldDataType GetColumnValueType() override { return columnValueType_; }
    void SetColumnValueType(TFieldDataType value) override { columnValueType_ = value; }

private:
    std::string caption_, excelCaption_, zdm_, xtsbx_, jsgs_;
    std::int32_t columnIndex_ = -1;
    TColumnState columnState_ = TColumnState::csNotImport;
    TImageState imageState_ = TImageState::isNone;
    TColumnStyle columnStyle_ = TColumnStyle::csCombobox;
    TFieldDataType columnValueType_ = TFieldDataType::fdtUnknown;
};

class TExcelColumnInfoItems : public ComImplements<TItems, IExcelColumnInfoItems> {
public:
    using TItems::GetItem;
    using TItems::SetItem;
    void GetItem(int index, ComPtr<IExcelColumnInfoItem>& out) override;
    void SetItem(int index, IExcelColumnInfoItem* item) override;
    void Reserved() override {}
    void NewItem(ComPtr<IExcelColumnInfoItem>& out) override;
};

ComPtr<IExcelColumnInfoItems> NewExcelColumnInfoItems();
// The mapping dialog's records as the managers that take a column list read them: per record
// with a sheet column the property (ZDM), the system caption (XTSBX), the sheet's heading
// (Caption) and the sheet column (ColumnIndex), matched.
ComPtr<IExcelColumnInfoItems> MappingColumnItems(const std::vector<TExcelColumnInfoRec>& mapping);
// The first item whose text property Prop ("Caption", "ZDM", ...) is Value; none when absent.
ComPtr<IExcelColumnInfoItem> FindColumnInfoItem(IExcelColumnInfoItems* items, const std::string& prop,
                                                const std::string& value);

}  // namespace qwt::viewfw
