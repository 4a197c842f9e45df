#pragma once
// What the spreadsheet column mapping learns of each sheet column of an import: its header
// caption and letter, the system field it is mapped to (if any) and how a mapping grid shows it;
// and the list of them, one per sheet column.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"

namespace qwt {

// Whether a sheet column is imported.
enum class TColumnState : std::uint8_t { csNotImport, csNew, csMatch };
// Which mark a mapping grid shows beside the column.
enum class TImageState : std::uint8_t { isNone, isNew, isMatch };
// The kind of cell editor a mapping grid gives the column.
enum class TColumnStyle : std::uint8_t { csCombobox, csText };
enum class TFieldDataType : std::uint8_t {
    fdtUnknown, fdtSmallInt, fdtInteger, fdtInteger64, fdtFloat, fdtCurrency, fdtString, fdtWideString,
    fdtBoolean, fdtDate, fdtTime, fdtDateTime, fdtBlob, fdtMemo, fdtImage, fdtGUID, fdtAutoInc
};

// One sheet column. Caption: the header text, blanks and "*" removed; ExcelCaption: the column
// letter; ZDM: the system field (empty when unmapped); XTSBX: the caller's caption of that field
// (empty when the caller does not import it); JSGS: formula text.
struct IExcelColumnInfoItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{74A9B572-1B9A-4C49-91F2-9FF048D9A28B}");
    using Parent = IBusinessObject;
    virtual void GetCaption(std::string& out) = 0;
    virtual std::int32_t GetColumnIndex() = 0;
    virtual TColumnState GetColumnState() = 0;
    virtual void GetExcelCaption(std::string& out) = 0;
    virtual void GetJSGS(std::string& out) = 0;
    virtual void GetXTSBX(std::string& out) = 0;
    virtual void GetZDM(std::string& out) = 0;
    virtual void SetCaption(const std::string& value) = 0;
    virtual void SetColumnIndex(std::int32_t value) = 0;
    virtual void SetColumnState(TColumnState value) = 0;
    virtual void SetExcelCaption(const std::string& value) = 0;
    virtual void SetJSGS(const std::string& value) = 0;
    virtual void SetXTSBX(const std::string& value) = 0;
    virtual void SetZDM(const std::string& value) = 0;
    virtual TImageState GetImageState() = 0;
    virtual void SetImageState(TImageState value) = 0;
    virtual TColumnStyle GetColumnStyle() = 0;
    virtual void SetColumnStyle(TColumnStyle value) = 0;
    virtual TFieldDataType GetColumnValueType() = 0;
    virtual void SetColumnValueType(TFieldDataType value) = 0;

protected:
    ~IExcelColumnInfoItem() = default;
};

struct IExcelColumnInfoItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{C5C79509-3A85-4606-9BE6-3332E1A24D9B}");
    using Parent = IItems;
    using IItems::GetItem;
    using IItems::SetItem;
    virtual void GetItem(int index, ComPtr<IExcelColumnInfoItem>& out) = 0;  // none outside the list
    virtual void SetItem(int index, IExcelColumnInfoItem* item) = 0;         // ignores an invalid index
    virtual void Reserved() = 0;                                            // does nothing
    // A new empty item, not added to the list.
    virtual void NewItem(ComPtr<IExcelColumnInfoItem>& out) = 0;

protected:
    ~IExcelColumnInfoItems() = default;
};

}  // namespace qwt
