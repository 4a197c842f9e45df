#pragma once
// What the spreadsheet column mapping learns of each sheet column of an import: its header
// caption and letter, the system field it is mapped to (if any) and how a mapping grid shows it;
// the list of them, one per sheet column; and the encoder that reads a sheet and builds the list.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/dicts_match.h"

namespace qwt {

// One column of a spreadsheet import's column map: the system column (PropName, Caption,
// IsMust 1 for a required one) and the sheet column mapped to it (ExcelIndex -1 when none).
struct TExcelColumnInfoRec {
    std::string PropName;
    std::string ExcelCaption;
    std::int32_t ExcelIndex = -1;
    std::string Caption;
    std::int32_t IsMust = 0;
    std::string FirstValue;
};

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

// Finds the header row, the data rows and the used columns of a spreadsheet (or the header line
// of a delimited text file) and maps each header caption to a system field. Columns and rows
// count from 0; the bounds are -1 until a load found them.
struct IExcelDataEncode : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{C7594D22-C597-4E6C-AE63-E975F26B8A0C}");
    // A cell of the sheet the header was found in; empty outside it.
    virtual void GetCellText(int column, int row, std::string& out) = 0;
    virtual int GetFirstDataRow() = 0;
    virtual int GetFirstColumn() = 0;
    virtual int GetLastColumn() = 0;
    virtual int GetLastDataRow() = 0;
    // One item per sheet column, in the order matched.
    virtual void GetItems(ComPtr<IExcelColumnInfoItems>& out) = 0;
    virtual void GetMatchDict(ComPtr<IInterLigentMatchDict>& out) = 0;
    // When set, the lines the header row is searched by, in place of the identity-number ones.
    virtual void GetHeaderKeywords(std::string& out) = 0;
    virtual void SetHeaderKeywords(const std::string& text) = 0;
    // DictSource: the match file, ";" and the user key part; Pairs: a comma text of
    // "caption=field" entries. 0 on success, -1 on failure.
    virtual int LoadExcel(const std::string& fileName, const std::string& dictSource, const std::string& pairs) = 0;
    virtual int LoadText(const std::string& fileName, const std::string& dictSource, const std::string& pairs) = 0;
    // Items := the items only when there are some (else it keeps what it held); 0.
    virtual int GetItemsIfAny(ComPtr<IExcelColumnInfoItems>& items) = 0;
    virtual void Reserved1() = 0;  // does nothing
    virtual void Reserved2() = 0;  // does nothing
    virtual void GetCellText2(int column, int row, std::string& out) = 0;  // the same as GetCellText
    // Why the last load was refused when the file exceeded a bound (columns, rows, a header
    // cell's length, a text file's size); empty when none was exceeded.
    virtual void GetLastError(std::string& out) = 0;

protected:
    ~IExcelDataEncode() = default;
};

}  // namespace qwt
