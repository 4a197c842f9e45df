#pragma once
// The look-ups the non-resident income types share: the monthly rate table, the rates of the
// tax-formula dictionary, and the treaty rates of an income item with their check. Percentages,
// rounding and the formula tax are the kernel's (kernel/rules/itemrules.h).
#include <cstdint>
#include <exception>
#include <string>
#include <vector>

#include "kernel/rules/itemrules.h"
#include "kernel/intf/nonres.h"
#include "kernel/rtl/currency.h"

namespace qwt::nonres {


// The monthly table's rate in per cent and quick deduction of a taxable amount in the month.
void MonthlyTableRate(const std::string& month, Currency taxable, Currency& ratePercent, Currency& quickDeduction);

// The item's rate as a fraction in the month.
Currency FormulaItemRate(const std::string& itemCode, const std::string& month);
// The item's rate list of the month as the dictionary gives it (not yet formatted).
std::string FormulaRateList(const std::string& itemCode, const std::string& month);

// The treaty-rate dictionary's rates of the item in the month, one a line, as it gives them.
std::string TreatyRateLines(const std::string& sdxm, const std::string& sdyf);
// The choice list of a treaty rate: "不享受" (no treaty rate) then the dictionary's rates.
std::string TreatyRateChoices(const std::string& sdxm, const std::string& sdyf);
// Whether the rate is one of the list's lines, "不享受" standing for -1 and a line that is no
// number for 0; equality is exact.
bool TreatyRateListed(const std::string& list, Currency rate);
// The relief of a claimed treaty rate: 0 for -1, else max(0, tax - taxable x rate %) to two places.
Currency TreatyRelief(Currency tax, Currency taxable, Currency treatyRate);
// The treaty-rate rules of a record that claims XDSL: the record's list of mode "XDSL" loads
// (else "加载协定税率列表异常。") and, when not empty, holds the rate (else "【%s】不是有效的协定税率。");
// each failure an error on "XDSL" with the row id, result -1.
void CheckTreatyRate(IQWT_FJM_TaxItem& record, Currency xdsl, const std::string& rowId, std::int32_t& result);
// The rate that claims no treaty rate.
inline constexpr Currency kNoTreatyRate = Currency::fromInt(-1);
inline constexpr const char* kNoTreatyRateText = "不享受";

}  // namespace qwt::nonres
