#pragma once
// What the column mapping learns of one sheet column: its header caption and letter, the system
// field it is mapped to (if any) and how a mapping grid shows it. No Qt.
#include <cstdint>
#include <string>
#include <vector>

namespace qwt::viewfw {

enum class TColumnState : std::uint8_t { csNotImport, csNew, csMatch };
enum class TImageState : std::uint8_t { isNone, isNew, isMatch };
enum class TColumnStyle : std::uint8_t { csCombobox, csText };
enum class TFieldDataType : std::uint8_t {
    fdtUnknown, fdtSmallInt, fdtInteger, fdtInteger64, fdtFloat, fdtCurrency, fdtString, fdtWideString,
    fdtBoolean, fdtDate, fdtTime, fdtDateTime, fdtBlob, fdtMemo, fdtImage, fdtGUID, fdtAutoInc
};

struct TExcelColumnInfoItem {
    std::string Caption;       // the header text, blanks and "*" removed
    std::string ExcelCaption;  // the column letter ("A", "B", ...)
    std::int32_t ColumnIndex = -1;
    std::string ZDM;    // the system field; empty when unmapped
    std::string XTSBX;  // the caller's caption of that field; empty when the caller does not import it
    TColumnState ColumnState = TColumnState::csNotImport;
    TImageState ImageState = TImageState::isNone;
    TColumnStyle ColumnStyle = TColumnStyle::csCombobox;
    std::string JSGS;  // formula text; the encoder leaves it empty
    TFieldDataType ColumnValueType = TFieldDataType::fdtUnknown;
};

using TExcelColumnInfoItems = std::vector<TExcelColumnInfoItem>;

}  // namespace qwt::viewfw
