#pragma once
// Conversions and text rules of the system configuration, shared by its table and its computed
// switches (and by tests).
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/rtl/currency.h"

namespace qwt::sysconfig_rules {

// The service telephone numbers shown to the user.
inline constexpr const char* kAuthorizePhone = "纳税服务热线：12366    技术支持热线：400-600-9112";

// Whole number of a stored text; raises std::invalid_argument when it is none.
std::int32_t toInt(const std::string& text);
// Whole number, or fallback when the text is none.
std::int32_t toIntOr(const std::string& text, std::int32_t fallback);
// Decimal text of an amount without trailing zeros ("0.12", "3").
std::string decimalText(Currency value);
// Splits at "|" or blanks; quoted parts keep their blanks ("" inside stands for one quote); a "|"
// at the very end adds an empty part.
std::vector<std::string> splitParts(const std::string& text);

}  // namespace qwt::sysconfig_rules
