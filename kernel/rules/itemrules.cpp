/*
 * Holds the arithmetic and dictionary lookups that income records share: exact money products, the
 * JSON message list of a record, month counts as text, item codes and the apportionment of wages.
 * Money products are formed in 128-bit integers on raw ten-thousandths and divided once, so binary
 * fractions do not disturb a half-way case. Codes are read from the dictionaries through member
 * pointers on each call. For apportionment, ApportionRuleOf turns a code into a rule that
 * ApportionedIncome evaluates, while ApportionChecked tells whether CheckApportionmentDays
 * applies.
 */
#include "kernel/rtl/json.h"
#include "kernel/rules/itemrules.h"

#include <cmath>
#include <cstdint>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/db.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {
// Wide enough for the product of two 64-bit raw values.
__extension__ typedef __int128 WideProduct;
}  // namespace

void LogTypeFailure(const char* className, const char* method, const std::exception& e) {
    LogError(std::string("[") + className + "." + method + "]" + e.what());
}

// Ties go to the even ten-thousandth, unlike the cent helpers below. 50 % of 0.0003 is 1.5 raw
// units and gives 0.0002, while 50 % of 0.0001 is 0.5 and gives 0. The step takes its sign from
// the product, since q may already be 0.
Currency PercentOf(Currency amount, Currency percent) {
    // raw x raw carries eight decimals and the percent two more: one division back to four.
    const WideProduct product = static_cast<WideProduct>(amount.raw()) * percent.raw();
    const WideProduct den = static_cast<WideProduct>(100) * Currency::Scale;
    WideProduct q = product / den;
    const WideProduct r = product % den;
    const WideProduct twice = (r < 0 ? -r : r) * 2;
    if (twice > den || (twice == den && (q % 2 != 0))) q += product < 0 ? -1 : 1;
    if (q > INT64_MAX || q < INT64_MIN) throw std::overflow_error("金额超出范围。");
    return Currency::fromRaw(static_cast<std::int64_t>(q));
}

Currency Round2(Currency amount) { return RoundMoney(amount, 2); }

// The dictionary takes tax before amount, the reverse of the order here. Its return value is
// passed on unread, so the caller has to look at it.
std::int32_t FormulaTax(const std::string& itemCode, const std::string& month, Currency amount, Currency& tax,
                        Currency& rate, Currency& quickDeduction) {
    return GetCodeDict(&ICodeDictService::GetJSGSCodeDict)
        ->GetSeSlSskcs(itemCode, tax, amount, rate, quickDeduction, month, "1", "");
}

std::string IncomeItemName(const std::string& sdxm) {
    std::string out;
    GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->GetNameByCode(sdxm, out);
    return out;
}

namespace {

// Empty text is an empty list and a JSON array is taken as it is. Text that parses to anything
// else becomes a single Error entry with an empty PropName, so a plain message survives when a
// further one is added.
nlohmann::ordered_json messageList(const std::string& text, const std::string& rowId) {
    if (text.empty()) return nlohmann::ordered_json::array();
    auto parsed = ParseBoundedJson<nlohmann::ordered_json>(text);
    if (parsed.is_array()) return parsed;
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    list.push_back({{"PropName", ""}, {"RowId", rowId}, {"ErrorMsg", text}, {"Type", "Error"}});
    return list;
}

// The first matching entry wins; an entry without PropName counts as having an empty one.
int indexOfProp(const nlohmann::ordered_json& list, const std::string& propName) {
    for (std::size_t i = 0; i < list.size(); ++i)
        if (list[i].is_object() && list[i].value("PropName", std::string()) == propName) return static_cast<int>(i);
    return -1;
}

}  // namespace

// An error overwrites the entry its property already has, whether hint or error, which keeps its
// place and its RowId. A hint is added only when the property has no entry.
void AddRecordMessage(std::string& listText, const std::string& propName, const std::string& message,
                      const std::string& rowId, bool hint) {
    nlohmann::ordered_json list = messageList(listText, rowId);
    const int at = indexOfProp(list, propName);
    if (at >= 0) {
        if (hint) return;  // a hint never replaces a message
        auto& entry = list[static_cast<std::size_t>(at)];
        entry["ErrorMsg"] = message;
        entry["Type"] = "Error";
    } else {
        list.push_back(
            {{"PropName", propName}, {"RowId", rowId}, {"ErrorMsg", message}, {"Type", hint ? "Hint" : "Error"}});
    }
    // The replace handler substitutes malformed UTF-8 in a message; the default handler would
    // throw.
    listText = list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

// The "-1" only fills the RowId of a temporary list and is never written back. A plain message
// text comes back as itself.
std::string FirstRecordMessage(const std::string& listText) {
    const auto list = messageList(listText, "-1");
    if (!list.empty() && list[0].is_object()) return list[0].value("ErrorMsg", std::string());
    return {};
}

int IndexOfRecordMessage(const std::string& listText, const std::string& propName) {
    return indexOfProp(messageList(listText, "-1"), propName);
}

// Rounding up keeps a sixth that lies just over a bracket limit from falling onto it: 18000.0001 /
// 6 gives 3000.0001, where cutting would give 3000.0000.
Currency SixthForBracket(Currency taxable) { return taxable.divInt(6, RoundMode::Up); }

// Six times (taxable / 6 x rate - quick) is reckoned as taxable x rate - 6 x quick, so the rounded
// sixth never enters the tax. With 36000, 0.1 and 210 that is 3600 - 1260 = 2340.
Currency SixTimesTaxOfSixth(Currency taxable, Currency rate, Currency quick) {
    // The product cut to four places keeps every half-way decision of two places.
    return RoundMoney(taxable.mul(rate, RoundMode::Down) - quick.mulInt(6), 2);
}

namespace {
// An exact product to the cent, halves away from zero: perCent of its units make a cent.
Currency CentsOf(WideProduct product, WideProduct perCent) {
    WideProduct q = product / perCent;
    const WideProduct r = product % perCent;
    if ((r < 0 ? -r : r) * 2 >= perCent) q += product < 0 ? -1 : 1;
    const WideProduct raw = q * (Currency::Scale / 100);
    if (raw > INT64_MAX || raw < INT64_MIN) throw std::overflow_error("金额超出范围。");
    return Currency::fromRaw(static_cast<std::int64_t>(raw));
}
}  // namespace

// The price is first fixed to whole millionths, which removes the double's binary error. 3 shares
// at 1.235 make 3,705,000 millionths, or 370.5 cents, and give 3.71.
Currency SharesTimesPrice(std::int64_t shares, double price) {
    constexpr std::int64_t kMillionths = 1'000'000;
    const double scaled = std::nearbyint(price * static_cast<double>(kMillionths));
    // Written as a negation so that NaN is refused too. The bound also keeps the product with any
    // 64-bit share count within 128 bits.
    if (!(std::fabs(scaled) < 9e18)) throw std::overflow_error("金额超出范围。");
    const WideProduct product = static_cast<WideProduct>(shares) * static_cast<WideProduct>(scaled);
    return CentsOf(product, kMillionths / 100);  // millionths to hundredths
}

// 20 % of 0.03 is 300 x 20 = 6000 against 10000 to the cent, more than half, so the result is
// 0.01.
Currency RoundedPercent(Currency amount, int percent) {
    // Reckoned on the amount's own digits: ten-thousandths times the percentage over 100 x 100
    // gives cents, halves away from zero, as the host's rounding of the true value would.
    return CentsOf(static_cast<WideProduct>(amount.raw()) * percent, 100 * (Currency::Scale / 100));
}

// An income of 0.10 is 1000 raw units; 1000 / 400 = 2.5 cents, rounded to 0.03.
Currency ExemptQuarter(Currency income) {
    // Ten-thousandths over 4 x 100 give cents; cents back to ten-thousandths cannot overflow.
    constexpr std::int64_t kQuarterCents = 4 * (Currency::Scale / 100);
    return Currency::fromRaw(roundDiv(income.raw(), kQuarterCents, RoundMode::HalfUp) * (Currency::Scale / 100));
}

Currency ExemptAtMostQuarter(Currency exempt, Currency income) {
    const Currency quarter = ExemptQuarter(income);
    return exempt > quarter ? quarter : exempt;
}

// The open-ended text is swapped for 13 first, because stripping the unit from it would leave text
// that does not parse and so count as 0. The result stays within 0..13, where 13 stands for more
// than twelve months, as MonthCountToText writes it.
std::int32_t MonthCountFromText(const std::string& text) {
    const std::string source = text == "12个月以上" ? std::string("13") : text;
    long long n = 0;
    if (!tryParseInt(trim(replaceAll(source, "个月", "")), n)) n = 0;
    if (n < 0) return 0;
    return n > 13 ? 13 : static_cast<std::int32_t>(n);
}

std::string MonthCountToText(std::int32_t count) {
    if (count <= 0) return {};
    if (count > 12) return "12个月以上";
    return std::to_string(count) + "个月";
}

ComPtr<ISDXMCodeDict> IncomeItemDict() { return GetCodeDict(&ICodeDictService::GetSDXMCodeDict); }

std::string ItemCode(void (ISDXMCodeDict::*reader)(std::string&)) {
    auto dict = IncomeItemDict();
    std::string out;
    (dict.get()->*reader)(out);
    return out;
}

// Compared without case, in the order given; reading stops at the first match, and an empty list
// gives false.
bool IsItemCode(const std::string& sdxm, std::initializer_list<void (ISDXMCodeDict::*)(std::string&)> readers) {
    auto dict = IncomeItemDict();
    for (auto reader : readers) {
        std::string code;
        (dict.get()->*reader)(code);
        if (sameText(sdxm, code)) return true;
    }
    return false;
}

// Falls back to 10 when the service or dictionary is missing or the code is not a whole number.
std::int32_t EmploymentTypeCode(void (IRZSGCYLXCodeDict::*code)(std::string&)) {
    ComPtr<IRZSGCYLXCodeDict> dict;
    if (auto service = GetCodeDictService()) service->GetRZSGCYLXCodeDict(dict);
    std::string text;
    if (dict) (dict.get()->*code)(text);
    long long value = 0;
    return tryParseInt(trim(text), value) ? static_cast<std::int32_t>(value) : 10;
}

// An empty result means the table has no ID column on a database other than SQLite, so callers
// must test it before building SQL.
std::string GetRowIdField(const std::string& tableName) {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw ServiceError("数据库连接不可用。");
    std::string type;
    db->GetDBType(type);
    if (sameText(type, "SQLITE")) return "ROWID";
    if (db->FieldExists(tableName, "ID")) return "ID";
    return {};
}

// ---- apportionment -----------------------------------------------------------------------------

namespace {

std::string formulaCode(ISYGSCodeDict* dict, void (ISYGSCodeDict::*reader)(std::string&)) {
    std::string out;
    (dict->*reader)(out);
    return out;
}

long double units(Currency c) { return static_cast<long double>(c.raw()) / Currency::Scale; }

// Whether a day count is a whole or a half number of days.
bool isWholeOrHalfDay(Currency days) {
    // Half a day is 5000 raw units: 1.5 passes and 1.25 does not. A negative half leaves -5000 and
    // fails, but the callers ask only about positive counts.
    const std::int64_t fraction = days.raw() % Currency::Scale;
    return fraction == 0 || fraction == Currency::Scale / 2;
}

}  // namespace

ApportionRule ApportionRuleOf(const std::string& sygs) {
    auto dict = GetCodeDict(&ICodeDictService::GetSYGSCodeDict);
    // The order of the tests is that of the formula table: 0, 4, 2, 6, 3, 5, 1.
    const struct {
        void (ISYGSCodeDict::*reader)(std::string&);
        ApportionRule rule;
    } table[] = {
        {&ISYGSCodeDict::GetSYGS0DM, ApportionRule::A}, {&ISYGSCodeDict::GetSYGS4DM, ApportionRule::A},
        {&ISYGSCodeDict::GetSYGS2DM, ApportionRule::B}, {&ISYGSCodeDict::GetSYGS6DM, ApportionRule::B},
        {&ISYGSCodeDict::GetSYGS3DM, ApportionRule::C}, {&ISYGSCodeDict::GetSYGS5DM, ApportionRule::C},
        {&ISYGSCodeDict::GetSYGS1DM, ApportionRule::D},
    };
    if (sygs.empty()) return ApportionRule::None;
    // Codes are compared exactly, case included, and the first row that matches decides.
    for (const auto& row : table)
        if (sygs == formulaCode(dict.get(), row.reader)) return row.rule;
    return ApportionRule::None;
}

// An unknown code still counts as checked, although ApportionRuleOf gives None for it.
bool ApportionChecked(const std::string& sygs) {
    if (sygs.empty()) return false;
    auto dict = GetCodeDict(&ICodeDictService::GetSYGSCodeDict);
    return sygs != formulaCode(dict.get(), &ISYGSCodeDict::GetSYGS7DM) &&
           sygs != formulaCode(dict.get(), &ISYGSCodeDict::GetSYGS8DM);
}

// Take 10 days inside, 20 outside, pay of 3000 inside and 6000 outside. A gives 10 x 3000 / 30 =
// 1000, B gives 10 x 9000 / 30 = 3000, C gives (1 - 20/30 x 6000/9000) x 9000 = 5000 and D gives
// 3000. None hands back current unchanged.
Currency ApportionedIncome(ApportionRule rule, Currency jnts, Currency jwts, Currency jnzf, Currency jwzf,
                           Currency current) {
    const Currency gzts = jnts + jwts;
    const Currency srze = jnzf + jwzf;
    switch (rule) {
    case ApportionRule::A:
        if (gzts <= Currency()) return Currency();
        return RoundAmount(static_cast<double>(units(jnts) * units(jnzf) / units(gzts)), 2);
    case ApportionRule::B:
        if (gzts <= Currency()) return Currency();
        return RoundAmount(static_cast<double>(units(jnts) * units(srze) / units(gzts)), 2);
    case ApportionRule::C:
        // Both totals are divisors here, so either one at or below zero ends in a zero income.
        if (gzts <= Currency() || srze <= Currency()) return Currency();
        return RoundAmount(
            static_cast<double>((1.0L - units(jwts) / units(gzts) * units(jwzf) / units(srze)) * units(srze)), 2);
    case ApportionRule::D:
        return jnzf;
    case ApportionRule::None:
        break;
    }
    return current;
}

// Checking goes on after a failure, so one property can be reported twice: -1 and 0 days report
// JNTS as negative and again for the total.
void CheckApportionmentDays(const std::function<void(const char* prop, const char* message)>& error, Currency jnts,
                            Currency jwts, Currency jnzf, Currency jwzf) {
    if (jnts < Currency()) error("JNTS", "项目[境内天数]必须大于等于0");
    if (jwts < Currency()) error("JWTS", "项目[境外天数]必须大于等于0");
    if (jnzf < Currency()) error("JNZF", "项目[境内支付]必须大于等于0");
    if (jwzf < Currency()) error("JWZF", "项目[境外支付]必须大于等于0");
    if (jnts + jwts <= Currency()) {
        error("JNTS", "项目[收入所属工作期间公历天数]必须大于0");
        error("JWTS", "项目[收入所属工作期间公历天数]必须大于0");
        error("SRE", "录入的明细中项目[收入所属工作期间公历天数]必须大于0");
    }
    if (jnts > Currency() && !isWholeOrHalfDay(jnts)) error("JNTS", "项目[境内工作天数]只能为0.5的倍数，请检查！");
    if (jwts > Currency() && !isWholeOrHalfDay(jwts)) error("JWTS", "项目[境外工作天数]只能为0.5的倍数，请检查！");
}

}  // namespace qwt
