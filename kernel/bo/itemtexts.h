#pragma once
// Small helpers the item managers of the families share: a month as the sheets write it, the
// texts a column shows turned back into what is stored, and a new empty payee list of the staff
// register.
#include <cstdint>
#include <optional>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/payees.h"

namespace qwt {

// "yyyy年MM月" of a six-character month; the text unchanged otherwise.
std::string ItemMonthText(const std::string& text);
// "yyyy年MM月" as "yyyyMM", a six-character text as it is; anything else raises
// std::runtime_error "[%s]不是正确的月份数据格式。". Characters are counted, not bytes.
std::string MonthOfCaption(const std::string& text);

// The document type's code of an entered name (or code); raises std::runtime_error
// "[%s]为不支持的证件类型。" for a text of no type and for the type the lists refuse ("99").
std::string DocumentTypeOfText(const std::string& text);
// The income item's code of an entered name (or code); raises "[%s]为不支持的所得项目。" for none.
std::string IncomeItemOfText(const std::string& text);

// An entered yes/no text as stored: "1" when, upper-cased, it is one of 是, 有, TRUE, T, Y, 1, 对,
// 正确; else "0". Letter case does not count, as in the shown text ("true" and "y" store "1").
std::string YesNoStored(const std::string& text);
// An entered percentage without its "%" signs.
std::string WithoutPercent(const std::string& text);
// An entered eight-character date "yyyyMMdd" as "yyyy-MM-dd"; none for any other text.
std::optional<std::string> DateOfDigits(const std::string& text);
// The stored value of a text entered into a column whose type has a rule of its own: yes/no (11),
// a percentage (10), a date "yyyyMMdd" (6); none for any other type and for a date of another form.
std::optional<std::string> StoredByColumnType(std::int32_t columnType, const std::string& text);

// A new empty payee list of the staff register; none without a register.
ComPtr<INsrItems> NewRegisterPayeeList();

}  // namespace qwt
