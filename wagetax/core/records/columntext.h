#pragma once
// How grid and spreadsheet columns show a stored value and store an entered text, as far as the
// item managers and the summary-item manager share the rules.
#include <cstdint>
#include <optional>
#include <string>

#include "kernel/intf/ykyjrecords.h"
#include "kernel/rtl/currency.h"

namespace qwt::wagetax {

// Column types with a treatment of their own.
inline constexpr std::int32_t kColumnAmount = 2;
inline constexpr std::int32_t kColumnNumber = 3;
inline constexpr std::int32_t kColumnDate = 6;
inline constexpr std::int32_t kColumnPercent = 10;
inline constexpr std::int32_t kColumnYesNo = 11;

// SL (a percentage) as the rate text of the return and the declaration form: SL/100 to four
// places, halves to even, shortest form ("0" for a zero rate, which the lists refuse).
std::string RateText(Currency sl);

// "yyyyMM" as "yyyy年MM月"; any other text as it is. Characters are counted, not bytes, so that a
// Chinese text of six bytes is never cut inside a character.
std::string MonthCaption(const std::string& month);
// "yyyy年MM月" as "yyyyMM", a six-character text as it is; anything else raises
// std::runtime_error "[%s]不是正确的月份数据格式。".
std::string MonthOfCaption(const std::string& text);

// A stored yes/no value as shown: "是" when, upper-cased, it is one of 1, TRUE, T, Y, 是, 对,
// 正确, 有; else "否".
std::string YesNoShown(const std::string& value);
// An entered yes/no text as stored: "1" when, upper-cased, it is one of 是, 有, TRUE, T, Y, 1, 对,
// 正确; else "0". Letter case does not count, as in YesNoShown ("true" and "y" store "1").
std::string YesNoStored(const std::string& text);

// An entered percentage without its "%" signs.
std::string WithoutPercent(const std::string& text);
// An entered eight-character date "yyyyMMdd" as "yyyy-MM-dd"; none for any other text.
std::optional<std::string> DateOfDigits(const std::string& text);

// The text of a column whose property the record does not have: the agent's id, the record's
// months as "yyyy年MM月", "1" for the change flag, else a blank of the column's type.
std::string StandInText(IQWT_YKYJ_TaxItem* item, const std::string& propName, std::int32_t columnType);

}  // namespace qwt::wagetax
