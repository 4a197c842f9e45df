#pragma once
// What the income-item records of every family share: the bound and message patterns of their
// checks, the rounding of a percentage, the income-item codes of the dictionary, the row-id
// column of a table and the apportionment of the wages of a payee without domicile.
#include <cstdint>
#include <exception>
#include <functional>
#include <initializer_list>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/dicts.h"
#include "kernel/rtl/currency.h"

namespace qwt {

// Upper bound of every amount a record check accepts: 9,999,999,999,999.9999.
inline constexpr Currency MaxRecordAmount = Currency::fromRaw(99999999999999999LL);

// Message patterns of the checks, "%s" filled with the item's Chinese caption.
inline constexpr const char* kTooLargeMsg = "项目[%s]数据超过了最大范围，请检查！";
inline constexpr const char* kNegativeMsg = "项目[%s]不能小于零！";
inline constexpr const char* kNotAllowedMsg = "数据项[%s]不可填写。";
inline constexpr const char* kRemarkMsg = "根据政策要求，填写【其他】项，需在备注中写明具体扣除项目名称。";

// Logs a record class's caught exception as "[class.method]" followed by its message.
void LogTypeFailure(const char* className, const char* method, const std::exception& e);

// amount x percent / 100 to the Currency unit, halves to the even neighbour (one exact product).
Currency PercentOf(Currency amount, Currency percent);
// The host's rounding to two places.
Currency Round2(Currency amount);
inline Currency Max0(Currency amount) { return amount < Currency() ? Currency() : amount; }

// The tax-formula dictionary's tax of an amount of an item ("1" mode, no user parameters): 0 with
// the tax, the rate as a fraction and the quick deduction, else the dictionary's non-zero answer.
std::int32_t FormulaTax(const std::string& itemCode, const std::string& month, Currency amount, Currency& tax,
                        Currency& rate, Currency& quickDeduction);
// The name of an income-item code in the income-item dictionary.
std::string IncomeItemName(const std::string& sdxm);

// ---- the message list of a record --------------------------------------------------------------
// A JSON array of {"PropName", "RowId", "ErrorMsg", "Type" ("Error" or "Hint")}, at most one entry
// per property. A text that is no such list (written through a plain setter) is not lost: it
// stays as the first message, an error.

// Adds a message: an error replaces the property's message and makes the entry an error (only an
// error blocks a save); a hint is added only when the property has no entry.
void AddRecordMessage(std::string& listText, const std::string& propName, const std::string& message,
                      const std::string& rowId, bool hint);
// The first entry's message, or empty.
std::string FirstRecordMessage(const std::string& listText);
// The position of the property's entry, or -1.
int IndexOfRecordMessage(const std::string& listText, const std::string& propName);

// Month-count texts (shareholding months and the like): "3个月" <-> 3, "12个月以上" <-> 13; text
// that is no number gives 0, and the count is held to 0..13. A count of 0 or below has no text.
std::int32_t MonthCountFromText(const std::string& text);
std::string MonthCountToText(std::int32_t count);

// round2(amount x percent %), halves away from zero, reckoned exactly in decimal: no host
// service is asked and no amount, however large, loses a cent on the way.
Currency RoundedPercent(Currency amount, int percent);

// The tax-free quarter of an income (the pension items, the income item "9999"): a quarter of the
// amount to the cent, halves away from zero, reckoned on the amount's own digits so that no
// amount, however large, loses a cent on the way.
Currency ExemptQuarter(Currency income);
// A tax-free amount held to at most the quarter of the income.
Currency ExemptAtMostQuarter(Currency exempt, Currency income);

// A bonus taxed on a sixth of it: the sixth the bracket is looked up with, rounded up to four
// places, so that it lies above a bracket's bound of at most four places exactly when the true
// sixth does.
Currency SixthForBracket(Currency taxable);
// Round2((taxable / 6 x rate - quick) x 6) reckoned exactly in decimal: taxable x rate - 6 x quick,
// halves up (rate a fraction, 0.03 for 3 %).
Currency SixTimesTaxOfSixth(Currency taxable, Currency rate, Currency quick);
// Round2(shares x price), exactly: the price is taken as the decimal of at most six places that
// the double holds (a price is kept to six places); halves up.
Currency SharesTimesPrice(std::int64_t shares, double price);

// ---- income-item codes ---------------------------------------------------------------------

// The income-item dictionary; raises ServiceError when the dictionary service is gone.
ComPtr<ISDXMCodeDict> IncomeItemDict();
// One code (or name) of the dictionary, e.g. ItemCode(&ISDXMCodeDict::Get0402DM).
std::string ItemCode(void (ISDXMCodeDict::*reader)(std::string&));
// Whether `sdxm` equals one of the dictionary's codes (letters compared without case).
bool IsItemCode(const std::string& sdxm, std::initializer_list<void (ISDXMCodeDict::*)(std::string&)> readers);

// An employment-type code of the dictionary as a number, e.g.
// EmploymentTypeCode(&IRZSGCYLXCodeDict::GetInternCode); 10 when the dictionary gives none that
// is a number.
std::int32_t EmploymentTypeCode(void (IRZSGCYLXCodeDict::*code)(std::string&));

// The column that identifies a row of the table: "ROWID" on SQLite, else "ID" when the table has
// one, else empty. Raises ServiceError when the database cannot be reached.
std::string GetRowIdField(const std::string& tableName);

// ---- apportionment of a payee without domicile ------------------------------------------------

// The rule of a formula code of the formula dictionary: A ("0", "4"), B ("2", "6"), C ("3",
// "5"), D ("1"), or none ("7", "8", empty or unknown). Codes are compared with the dictionary's.
enum class ApportionRule { None, A, B, C, D };
ApportionRule ApportionRuleOf(const std::string& sygs);
// Whether the apportionment checks apply: a code that is not empty and neither "7" nor "8".
bool ApportionChecked(const std::string& sygs);
// SRE by the rule from the days and payments; `current` when the rule is none.
Currency ApportionedIncome(ApportionRule rule, Currency jnts, Currency jwts, Currency jnzf, Currency jwzf,
                           Currency current);
// The checks of the days and payments shared by the wage and equity-incentive records, after
// their own: negative days and payments, no working days, days that are no half-day multiple.
// Each failure is reported as a property and its message, in that order.
void CheckApportionmentDays(const std::function<void(const char* prop, const char* message)>& error, Currency jnts,
                            Currency jwts, Currency jnzf, Currency jwzf);

}  // namespace qwt
