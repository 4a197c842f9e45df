#pragma once
// How grid and spreadsheet columns show a stored value and store an entered text, as far as the
// item managers and the summary-item manager share the rules.
#include <cstdint>
#include <optional>
#include <string>

#include "kernel/bo/itemtexts.h"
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

// A stored yes/no value as shown: "是" when, upper-cased, it is one of 1, TRUE, T, Y, 是, 对,
// 正确, 有; else "否".
std::string YesNoShown(const std::string& value);

// The text of a column whose property the record does not have: the agent's id, the record's
// months as "yyyy年MM月", "1" for the change flag, else a blank of the column's type.
std::string StandInText(IQWT_YKYJ_TaxItem* item, const std::string& propName, std::int32_t columnType);

}  // namespace qwt::wagetax
