/*
 * Computes the tax of one income record for each kind of income. A factory makes the item for a
 * kind, and its CalcTax runs a chain of steps over the record's shared amount fields: income
 * check, deduction (CalcJCFY), taxable amount, rate and quick deduction (CalcSL), tax, withheld
 * and payable amounts, and last the check of the tax reduction. The order matters, because each
 * step reads fields the earlier ones left behind. Rates come from the formula dictionary as
 * percentages, and products are kept as exact 128-bit integers until the host rounds them. A
 * calculation answers 0 or -1; a refused one may already have changed the amounts.
 */
#include "wagetax/core/calc/calcitems.h"

#include <algorithm>
#include <charconv>
#include <exception>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcsql.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

namespace {

// Products of two raw values can outgrow 64 bits: 45% of 10 billion is 450,000 x 10^14 = 4.5 x
// 10^19, above the signed 64-bit limit of about 9.2 x 10^18.
__extension__ using Int128 = __int128;
using CodeReader = void (ISDXMCodeDict::*)(std::string&);

constexpr const char* kDictFailed = "创建编码字典访问接口失败！";
constexpr const char* kJmseMsg = "%s所得项目【%s】应纳税额不能小于减免税额。";
constexpr const char* kSixtyThousandMsg = "%s：上一属期未按照6万扣除累计减除费用。";
constexpr const char* kJcfyExceptionMsg =
    "TYKYJCalcItemWage.CalcJCFY 计算累计减除费用时调用计税公式字典获取单月减除费用异常。";
// Marks an exception that reached CalcTax or guardedCalc; errors set by the calculation steps
// themselves carry code 1.
constexpr std::int32_t kExceptionCode = 1000001;
// The divisor that turns raw rate x raw amount back into currency units. With four decimal places
// it is 10^10: 3% of 1,000 is 30,000 x 10,000,000 = 3 x 10^11, and divided by 10^10 that gives 30.
constexpr Int128 kRawPerPercentProduct = Int128(100) * Currency::Scale * Currency::Scale;  // rate% x amount

// Callers get a usable service or an exception, so they need no null check of their own.
ComPtr<ICodeDictService> dictService() {
    auto service = GetCodeDictService();
    if (!service) throw ServiceError(kDictFailed);
    return service;
}

// The item's code for SDXM; a record made while the dictionary is away keeps an empty code
// (the manager then finds no item for it) rather than failing its creation.
std::string codeAtConstruction(CodeReader reader) {
    try {
        return ItemCode(reader);
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJCalcItem.Create]") + e.what());
        return {};
    }
}

// num / den currency units (den > 0) cut toward zero `places` decimal places down, as a count of
// those places: the host is handed the value cut two places below the place it rounds to, which
// keeps every half-way decision of the true value.
Int128 cutValue(Int128 num, Int128 den, int places) {
    Int128 scale = 1;
    for (int i = 0; i < places; ++i) scale *= 10;
    // Whole part and remainder are scaled separately, so the full numerator is never multiplied by
    // the scale and the intermediate values stay smaller. Division and remainder both go toward
    // zero in C++, so a negative value is cut toward zero as well.
    return (num / den) * scale + (num % den) * scale / den;
}

// The host's rounding of the exact value num / den currency units (den > 0) to `digits` places,
// as an amount: an amount keeps four places, so that is as far as the result can go (the host
// rounds to as many places as it is asked, eight for the quarterly annuity: hostRound8).
Currency hostRound(Int128 num, Int128 den, int digits) {
    // Two guard places beyond the rounding place: for digits 2 the value is cut to four places, so
    // 37.035 reaches the host as 370350 / 10000. Requests above four digits are cut to six places.
    const int keep = std::min(digits, 4) + 2;
    double scale = 1;
    for (int i = 0; i < keep; ++i) scale *= 10;
    return RoundAmount(static_cast<double>(cutValue(num, den, keep)) / scale, digits);
}

// The host's rounding of the exact value num / den currency units (den > 0) to eight places, as
// an exact count of 10^-8 units: an amount keeps only four, so the result stays out of Currency
// until it is rounded again.
Int128 hostRound8(Int128 num, Int128 den) {
    const Int128 cut = cutValue(num, den, 10);
    const double rounded = RequireBaseFuncs()->RoundTo(static_cast<double>(cut) / 1e10, 8);
    // Printed with eight decimals, the host's double gives back its eight-place decimal.
    char buf[64];
    // Goes through text rather than multiplying the double by 10^8, which could bring in a new
    // binary error. The decimal point is skipped when the digits are gathered: 12.5 prints as
    // 12.50000000 and becomes 1,250,000,000 units.
    const auto res = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 8);
    if (res.ec != std::errc()) throw std::overflow_error("Floating point overflow");
    Int128 units = 0;
    bool negative = false;
    for (const char* p = buf; p != res.ptr; ++p) {
        if (*p == '-') negative = true;
        if (*p >= '0' && *p <= '9') units = units * 10 + (*p - '0');
    }
    return negative ? -units : units;
}

// rate% x amount as the exact numerator over kRawPerPercentProduct.
Int128 percentOf(Currency rate, Currency amount) { return Int128(rate.raw()) * amount.raw(); }

// An amount as the numerator over kRawPerPercentProduct.
Int128 asPercentNumerator(Currency amount) {
    // Puts an amount on the same denominator as percentOf, so that the two can be subtracted
    // exactly: 210 is raw 2,100,000, times 10^6 is 2.1 x 10^12, and over 10^10 is 210 again.
    return Int128(amount.raw()) * (kRawPerPercentProduct / Currency::Scale);
}

// Round2(rate% x amount).
Currency roundedPercent(Currency rate, Currency amount) {
    return hostRound(percentOf(rate, amount), kRawPerPercentProduct, 2);
}

// Round2(max(0, rate% x amount - quick)).
Currency roundedTaxNotBelowZero(Currency rate, Currency amount, Currency quick) {
    // The quick deduction is taken off before the single rounding. The items that use
    // roundedPercent round the product first and subtract afterwards.
    const Int128 num = percentOf(rate, amount) - asPercentNumerator(quick);
    return num <= 0 ? Currency() : hostRound(num, kRawPerPercentProduct, 2);
}

Currency notBelowZero(Currency value) { return std::max(Currency(), value); }

// "yyyymmdd" of a payee's date, as formatDateTime writes it (a date out of the calendar's range
// decodes to zeros), without reading a pattern for every payee.
std::string dayText(TDateTime date) {
    // The text has a fixed width with leading zeros, so comparing two of them as strings compares
    // the dates; cumulativeJCFY relies on this.
    const DateParts p = decodeDateTime(date);
    std::string text(8, '0');
    // Writes the digits from the last one backwards, `end` being the index of the last digit:
    // put(5, 3, 2) fills positions 5 and 4 and gives month "03".
    auto put = [&](std::size_t end, int value, int width) {
        for (int i = 0; i < width; ++i, value /= 10)
            text[end - static_cast<std::size_t>(i)] = static_cast<char>('0' + value % 10);
    };
    put(3, p.year, 4);
    put(5, p.month, 2);
    put(7, p.day, 2);
    return text;
}

}  // namespace

// ---- the factory ------------------------------------------------------------------------------

namespace {

// One switch serves both factories: with no seed the item is default-constructed, with a row seed
// it is passed to the constructor. A new kind needs its case here, since a kind without one yields
// an empty pointer.
template <class... Seed>
ComPtr<TYKYJCalcItem> makeItem(CalcItemKind kind, const Seed&... seed) {
    switch (kind) {
    case CalcItemKind::Wage: return makeCom<TYKYJCalcItemWage>(seed...);
    case CalcItemKind::Labor: return makeCom<TYKYJCalcItemLabor>(seed...);
    case CalcItemKind::Royalty: return makeCom<TYKYJCalcItemRoyalty>(seed...);
    case CalcItemKind::Franchise: return makeCom<TYKYJCalcItemFranchise>(seed...);
    case CalcItemKind::QNJ: return makeCom<TYKYJCalcItemQNJ>(seed...);
    case CalcItemKind::NJLQ: return makeCom<TYKYJCalcItemNJLQ>(seed...);
    case CalcItemKind::JCLDHTYCXBC: return makeCom<TYKYJCalcItemJCLDHTYCXBC>(seed...);
    case CalcItemKind::TQTX: return makeCom<TYKYJCalcItemTQTX>(seed...);
    case CalcItemKind::GQJL: return makeCom<TYKYJCalcItemGQJL>(seed...);
    case CalcItemKind::YQFZRSR: return makeCom<TYKYJCalcItemYQFZRSR>(seed...);
    case CalcItemKind::DWDJXZGSF: return makeCom<TYKYJCalcItemDWDJXZGSF>(seed...);
    case CalcItemKind::NTBC: return makeCom<TYKYJCalcItemNTBC>(seed...);
    case CalcItemKind::SSDYXSYYLJ: return makeCom<TYKYJCalcItemSSDYXSYYLJ>(seed...);
    }
    return {};
}

}  // namespace

ComPtr<TYKYJCalcItem> MakeCalcItem(CalcItemKind kind) { return makeItem(kind); }

ComPtr<TYKYJCalcItem> MakeCalcItem(CalcItemKind kind, const CalcRowSeed& seed) { return makeItem(kind, seed); }

// ---- the base ---------------------------------------------------------------------------------

void TYKYJCalcItemBase::setLastError(std::int32_t code, const std::string& message) {
    // The error object is made on the first error and reused, so a later error replaces the code
    // and message of an earlier one.
    if (!lastError_) lastError_ = CreateErrorInfo();
    if (lastError_) lastError_->SetError(code, message);
}

// Copies the dictionary's message into this item's error. An empty message is ignored, which
// leaves an error set earlier in place.
void TYKYJCalcItemBase::takeDictError(ICodeDict* dict) {
    if (!dict) return;
    ComPtr<IErrorInfo> error;
    dict->GetErrorInfo(error);
    std::string message;
    if (error) error->GetErrorMsg(message);
    if (!message.empty()) setLastError(1, message);
}

// Builds the payee's identification that opens the user messages. It throws when the dictionary
// service is missing; when only the document-type dictionary is missing, the type name stays
// empty.
std::string TYKYJCalcItemBase::payeeTitle() {
    std::string xm, zzlx, zzhm, zzlxName;
    GetXM(xm);
    GetZZLX(zzlx);
    GetZZHM(zzhm);
    ComPtr<IZZLXCodeDict> types;
    dictService()->GetZZLXCodeDict(types);
    if (types) types->GetNameByCode(zzlx, zzlxName);
    return Format("姓名【%s】证件类型【%s】证件号码【%s】", xm, zzlxName, zzhm);
}

// Runs a calculation body under a trace and turns an exception into -1, so none leaves CalcTax.
// The log always gets the text; the item's error information gets it only with `recordException`,
// otherwise whatever was set there before stays.
template <class Body>
std::int32_t TYKYJCalcItemBase::guardedCalc(const char* tag, bool recordException, Body&& body) {
    const std::string name = std::string(tag) + ".CalcTax";
    TraceScope trace(name);
    std::string failure;
    try {
        return body();
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "未知异常";
    }
    const std::string text = "[" + name + "]" + failure;
    LogError(text);
    if (recordException) setLastError(kExceptionCode, text);
    return -1;
}

std::int32_t TYKYJCalcItemBase::CalcTax(const std::string& params) {
    std::string failure;
    try {
        // Kept for cumulativeJCFY, which reads its options from this text later in the run.
        calcParams_ = params;
        return runBaseFormula(true);
    } catch (const std::exception& e) {
        failure = e.what();
    } catch (...) {
        failure = "未知异常";
    }
    const std::string text = "[TYKYJCalcItemBase.CalcTax]" + failure;
    LogError(text);
    setLastError(kExceptionCode, text);
    return -1;
}

// The common calculation. With income 10,000, deduction 5,000 and other deductions 1,000 the
// taxable amount is 4,000; at rate 3 and quick deduction 0 the tax is 120. `floorWithheld` is
// handed on to settleWithheld.
std::int32_t TYKYJCalcItemBase::runBaseFormula(bool floorWithheld) {
    if (!CheckIncome() || !CalcJCFY()) return -1;
    kcxmhj_ = zxkc_ + zxfjkc_ + qtkc_;
    // Must come after CalcJCFY, which sets jcfy_, and before CalcSL, which may choose the rate by
    // this amount.
    ynssde_ = notBelowZero(sre_ - fy_ - mssr_ - jcfy_ - kcxmhj_ - zykcdjze_);
    if (!CalcSL()) return -1;
    // Takes the tax from sl_ and sskcs_ alone, replacing whatever a CalcSL has put into ynse_.
    ynse_ = notBelowZero(roundedPercent(sl_, ynssde_) - sskcs_);
    settleWithheld(floorWithheld);
    return CheckJMSE() ? 0 : -1;
}

// Tax 100 with a reduction of 150 gives yingkjse_ -50, or 0 when floored. The flag affects this
// field only; ybtse_ is kept at 0 or above in both cases.
void TYKYJCalcItemBase::settleWithheld(bool floorWithheld) {
    yingkjse_ = floorWithheld ? notBelowZero(ynse_ - jmse_) : ynse_ - jmse_;
    ybtse_ = notBelowZero(yingkjse_ - ykjse_);
}

// A reduction equal to the tax still passes. It has to run after ynse_ is final, and on refusal
// the computed amounts stay in the record.
bool TYKYJCalcItemBase::CheckJMSE() {
    if (jmse_ <= ynse_) return true;
    auto items = IncomeItemDict();
    std::string groupCode, itemName;
    items->Get0100DM(groupCode);
    // The group code takes its name from the dictionary's own call for it; other codes are looked
    // up by code.
    if (sameText(sdxm_, groupCode))
        items->Get0100MC(itemName);
    else
        items->GetNameByCode(sdxm_, itemName);
    setLastError(1, Format(kJmseMsg, payeeTitle(), itemName));
    return false;
}

// Asks the formula dictionary for the deduction accumulated up to the income month, using the
// payee's hire date, leave date and employment situation. False stops the calculation.
// `labourHireDate` selects the hire-date rule of labour income.
bool TYKYJCalcItemBase::cumulativeJCFY(bool labourHireDate) {
    try {
        // A run passes every payee the same parameter text: it is read once for all of them.
        struct ReadParams {
            std::string text, jcfy, full;
            bool read = false;
        };
        // Kept per thread, so parallel calculations do not share the cache and need no lock.
        thread_local ReadParams readParams;
        if (!readParams.read || readParams.text != calcParams_) {
            // Marked unread before parsing, so an exception halfway cannot leave a mix of old and
            // new options that later payees would take as valid.
            readParams.read = false;
            readParams.jcfy = ParamOf(calcParams_, "JCFY");
            readParams.full = ParamOf(calcParams_, "SFKC6W");
            readParams.text = calcParams_;
            readParams.read = true;
        }
        // With JCFY = "0" the amount already in jcfy_ is kept and the payee is not looked at.
        if (readParams.jcfy == "0") return true;
        INsrItem* person = payee();
        if (!person) throw std::runtime_error("计算记录没有纳税人");

        auto yesNo = GetCodeDict(&ICodeDictService::GetSIFUCodeDict);
        std::string noText;
        yesNo->GetFouMC(noText);
        // The payee's flag is compared with the number the dictionary gives for its own "no" text,
        // not with a fixed value. Such a payee gets no deduction at all.
        if (person->GetSFKCJCFY() == yesNo->StrToSF(noText)) {
            jcfy_ = Currency();
            return true;
        }

        std::string dictParams;
        std::string hired = dayText(person->GetRZSGRQ());
        if (labourHireDate) {
            // For labour an earlier hire date is raised to 1 January 2019, so RZRQ is passed in
            // every case: 20150301 becomes 20190101. For wages the date goes through unchanged.
            if (hired < "20190101") hired = "20190101";
            SetParam(dictParams, "RZRQ", hired);
        } else if (hired > "19000101") {
            // A date up to 19000101, including one that decoded to zeros, counts as not set and is
            // left out; the leave date below follows the same rule.
            SetParam(dictParams, "RZRQ", hired);
        }
        const std::string left = dayText(person->GetLZRQ());
        if (left > "19000101") SetParam(dictParams, "LZRQ", left);
        std::string situation;
        person->GetRZNDJYQK(situation);
        SetParam(dictParams, "RZNDJYQK", situation);
        const std::string full = readParams.full;
        if (!full.empty()) SetParam(dictParams, "SFKC6W", full);

        auto formulas = GetCodeDict(&ICodeDictService::GetJSGSCodeDict);
        Currency accumulated;
        if (!formulas->CalcWageAnnualAccumulateJCFY(sdyf_, accumulated, dictParams)) {
            takeDictError(formulas.get());
            return false;
        }
        const Currency sixtyThousand = Currency::fromInt(60000);
        const bool january = sdyf_.size() >= 6 && sdyf_.compare(4, 2, "01") == 0;
        // The full yearly deduction cannot start mid-year unless the months before took it too.
        if (!january && full == "1" && accumulated == sixtyThousand && jcfy_ != sixtyThousand) {
            setLastError(1, Format(kSixtyThousandMsg, payeeTitle()));
            return false;
        }
        jcfy_ = accumulated;
        return true;
    } catch (const std::exception& e) {
        LogError(kJcfyExceptionMsg, e.what());
        return false;
    }
}

// Looks up the yearly rate for ynssde_ and stores the rate and quick deduction straight into sl_
// and sskcs_; on refusal the dictionary's reason becomes the item's error.
bool TYKYJCalcItemBase::annualRate() {
    auto formulas = GetCodeDict(&ICodeDictService::GetJSGSCodeDict);
    if (formulas->GetYearTaxRate(3, sdyf_, ynssde_.toDouble(), sl_, sskcs_)) return true;
    takeDictError(formulas.get());
    return false;
}

// Looks up the rate of normal wages for any amount, under that item's code rather than the
// record's own. Only rate and quick deduction are used; the tax the dictionary also returns is
// dropped.
bool TYKYJCalcItemBase::normalWageRate(Currency amount, Currency& rate, Currency& quick, bool roundRate) {
    auto formulas = GetCodeDict(&ICodeDictService::GetJSGSCodeDict);
    Currency tax, fraction;
    if (formulas->GetSeSlSskcs(ItemCode(&ISDXMCodeDict::Get0101DM), tax, amount, fraction, quick, sdyf_, "1", "") !=
        0) {
        takeDictError(formulas.get());
        return false;
    }
    // The dictionary answers a fraction while the formulas here expect a percentage: 0.03 becomes
    // 3.
    rate = roundRate ? RoundMoney(fraction.mulInt(100)) : fraction.mulInt(100);
    return true;
}

// ---- wages ------------------------------------------------------------------------------------

TYKYJCalcItemWage::TYKYJCalcItemWage() { setSDXM(codeAtConstruction(&ISDXMCodeDict::Get0100DM)); }

bool TYKYJCalcItemWage::CalcJCFY() { return cumulativeJCFY(false); }

bool TYKYJCalcItemWage::CalcSL() { return annualRate(); }

// ---- labour -----------------------------------------------------------------------------------

TYKYJCalcItemLabor::TYKYJCalcItemLabor() { setSDXM(codeAtConstruction(&ISDXMCodeDict::Get0400DM)); }

bool TYKYJCalcItemLabor::oneOff() {
    // Asked three times in one calculation: the answer is kept for the sub-item it was given for.
    if (!oneOffKnown_ || oneOffFor_ != sdzm_) {
        oneOff_ = !IsContinuousLabour(sdzm_);
        oneOffFor_ = sdzm_;
        oneOffKnown_ = true;
    }
    return oneOff_;
}

bool TYKYJCalcItemLabor::CalcJCFY() {
    // One-off labour has no accumulated deduction; continuous labour is treated like wages except
    // for its hire-date rule.
    if (oneOff()) {
        jcfy_ = Currency();
        return true;
    }
    return cumulativeJCFY(true);
}

bool TYKYJCalcItemLabor::CalcSL() {
    // Continuous labour takes the yearly rate; one-off labour asks by the record's own item code
    // and gets a fraction, turned into a percentage below.
    if (!oneOff()) return annualRate();
    auto formulas = GetCodeDict(&ICodeDictService::GetJSGSCodeDict);
    Currency fraction;
    if (formulas->GetSeSlSskcs(sdxm_, ynse_, ynssde_, fraction, sskcs_, sdyf_, "1", "") != 0) {
        takeDictError(formulas.get());
        return false;
    }
    sl_ = fraction.mulInt(100);
    ynse_ = RoundMoney(ynse_);
    return true;
}

// Continuous labour skips the comparison, so a reduction above the tax does not fail the record;
// the floor in the common calculation then keeps yingkjse_ at 0.
bool TYKYJCalcItemLabor::CheckJMSE() { return oneOff() ? TYKYJCalcItemBase::CheckJMSE() : true; }

// ---- author's remuneration and royalties: a flat 20 % -----------------------------------------

TYKYJCalcItemRoyalty::TYKYJCalcItemRoyalty() { setSDXM(codeAtConstruction(&ISDXMCodeDict::Get0500DM)); }

bool TYKYJCalcItemRoyalty::CalcJCFY() {
    jcfy_ = Currency();
    return true;
}

bool TYKYJCalcItemRoyalty::CalcSL() {
    // Rates are held in percent, so 20 means 20%; the divisor of the percentage product includes
    // the matching 100.
    sl_ = Currency::fromInt(20);
    sskcs_ = Currency();
    return true;
}

TYKYJCalcItemFranchise::TYKYJCalcItemFranchise() { setSDXM(codeAtConstruction(&ISDXMCodeDict::Get0600DM)); }

bool TYKYJCalcItemFranchise::CalcJCFY() {
    jcfy_ = Currency();
    return true;
}

bool TYKYJCalcItemFranchise::CalcSL() {
    sl_ = Currency::fromInt(20);
    sskcs_ = Currency();
    return true;
}

// ---- annual one-off bonus ---------------------------------------------------------------------

TYKYJCalcItemQNJ::TYKYJCalcItemQNJ() { setSDXM(codeAtConstruction(&ISDXMCodeDict::Get0103DM)); }

bool TYKYJCalcItemQNJ::CalcJCFY() {
    // The deduction is the amount already held in this field; no dictionary is asked.
    jcfy_ = ygzxjsdyjcfyece_;
    return true;
}

bool TYKYJCalcItemQNJ::CalcSL() {
    try {
        // A twelfth of the bonus picks the rate, but the whole bonus is taxed and the quick
        // deduction is taken once. For 36,000 the lookup uses 3,000; if that gives rate 3 and
        // quick deduction 0, the tax is 1,080.
        return normalWageRate(ynssde_.divInt(12), sl_, sskcs_, true);
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJCalcItemQNJ.CalcSL]") + e.what());
        return false;
    }
}

std::int32_t TYKYJCalcItemQNJ::CalcTax(const std::string&) {
    return guardedCalc("TYKYJCalcItemQNJ", true, [this] {
        if (!CheckIncome() || !CalcJCFY()) return -1;
        // The deduction items stay as the manager summed them.
        ynssde_ = notBelowZero(sre_ - fy_ - mssr_ - jcfy_ - kcxmhj_ - zykcdjze_);
        if (!CalcSL()) return -1;
        ynse_ = notBelowZero(roundedPercent(sl_, ynssde_) - sskcs_);
        settleWithheld(false);
        return CheckJMSE() ? 0 : -1;
    });
}

// ---- annuity receipts -------------------------------------------------------------------------

TYKYJCalcItemNJLQ::TYKYJCalcItemNJLQ() { setSDXM(codeAtConstruction(&ISDXMCodeDict::Get0110DM)); }

bool TYKYJCalcItemNJLQ::CalcJCFY() {
    jcfy_ = Currency();
    return true;
}

bool TYKYJCalcItemNJLQ::CalcSL() {
    try {
        // ftyfs_ selects the table: 12 the yearly one, 3 the monthly one for a third of the
        // amount, 1 the monthly one for the whole amount. Any other value is refused with a
        // message.
        switch (ftyfs_) {
        case 12:
            return annualRate();
        case 3:
            GetCodeDict(&ICodeDictService::GetJSGSCodeDict)
                ->GetMonthTaxRate(3, sdyf_, static_cast<double>(ynssde_.raw()) / (3.0 * Currency::Scale), sl_, sskcs_);
            return true;
        case 1:
            GetCodeDict(&ICodeDictService::GetJSGSCodeDict)->GetMonthTaxRate(3, sdyf_, ynssde_.toDouble(), sl_, sskcs_);
            return true;
        default:
            setLastError(1, "税款计算-税率判断异常。");
            return false;
        }
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJCalcItemNJLQ.CalcSL]") + e.what());
        setLastError(1, "计算年金领取税款异常。");
        return false;
    }
}

std::int32_t TYKYJCalcItemNJLQ::CalcTax(const std::string&) {
    return guardedCalc("TYKYJCalcItemNJLQ", true, [this] {
        if (!CheckIncome() || !CalcJCFY()) return -1;
        kcxmhj_ = zxkc_ + zxfjkc_ + qtkc_;
        // YNSSDE is the manager's: the taxed share of the receipt less the deductions.
        if (!CalcSL()) return -1;
        if (ftyfs_ == 3) {
            // A quarter's receipt is taxed as three months, each month's tax rounded to eight places.
            const Int128 num = percentOf(sl_, ynssde_) - asPercentNumerator(sskcs_) * 3;
            const Int128 monthly = hostRound8(num, kRawPerPercentProduct * 3);
            // The count is in units of 10^-8, hence the denominator: 3 x 123.33333333 =
            // 369.99999999, which rounds to 370.00. A monthly result of zero or less gives no tax.
            ynse_ = monthly > 0 ? hostRound(monthly * 3, 100'000'000, 2) : Currency{};
        } else {
            ynse_ = roundedTaxNotBelowZero(sl_, ynssde_, sskcs_);
        }
        settleWithheld(false);
        return CheckJMSE() ? 0 : -1;
    });
}

// ---- one-off compensation for ending a labour contract ----------------------------------------

TYKYJCalcItemJCLDHTYCXBC::TYKYJCalcItemJCLDHTYCXBC() { setSDXM(codeAtConstruction(&ISDXMCodeDict::Get0108DM)); }

bool TYKYJCalcItemJCLDHTYCXBC::CalcJCFY() {
    jcfy_ = Currency();
    return true;
}

bool TYKYJCalcItemJCLDHTYCXBC::CalcSL() {
    try {
        GetCodeDict(&ICodeDictService::GetJSGSCodeDict)->GetYearTaxRate(3, sdyf_, ynssde_.toDouble(), sl_, sskcs_);
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJCalcItemJCLDHTYCXBC.CalcSL]") + e.what());
        setLastError(1, "计算全解除劳动合同一次性补偿金税款异常。");
        return false;
    }
}

// ---- one-off allowance for early retirement ---------------------------------------------------

TYKYJCalcItemTQTX::TYKYJCalcItemTQTX() { setSDXM(codeAtConstruction(&ISDXMCodeDict::Get0111DM)); }

// The deduction already on the record is used as it stands; CalcTax below counts it into kcxmhj_.
bool TYKYJCalcItemTQTX::CalcJCFY() { return true; }

bool TYKYJCalcItemTQTX::CalcSL() {
    try {
        GetCodeDict(&ICodeDictService::GetJSGSCodeDict)->GetYearTaxRate(3, sdyf_, ynssde_.toDouble(), sl_, sskcs_);
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJCalcItemTQTX.CalcSL]") + e.what());
        setLastError(1, "计算提前退休一次性补助税款异常。");
        return false;
    }
}

std::int32_t TYKYJCalcItemTQTX::CalcTax(const std::string&) {
    return guardedCalc("TYKYJCalcItemTQTX", true, [this] {
        if (!CheckIncome() || !CalcJCFY()) return -1;
        kcxmhj_ = zxkc_ + zxfjkc_ + jcfy_ + qtkc_;
        // The rate is the one of a year's share: FTYFS holds the years the allowance covers.
        const std::int64_t years = ftyfs_;
        const Currency taxable = ynssde_;
        // CalcSL reads ynssde_, so the yearly share is put there for the lookup only. The full
        // amount is put back before the result is tested, so a refused lookup does not leave the
        // share in the record.
        ynssde_ = years > 0 ? taxable.divInt(years) : Currency();
        const bool rated = CalcSL();
        ynssde_ = taxable;
        if (!rated) return -1;
        if (years > 0) {
            // n x (SL x ((SRE - MSSR - QTKC - ZYKCDJZE) / n - JCFY / n) / 100 - SSKCS), exactly.
            const Currency base = sre_ - mssr_ - qtkc_ - zykcdjze_ - jcfy_;
            // The quick deduction counts once per year. For a base and taxable amount of 120,000
            // over 3 years the lookup uses 40,000; with rate 10 and quick deduction 2,520 the tax
            // is 12,000 - 7,560 = 4,440.
            const Int128 num = percentOf(sl_, base) - asPercentNumerator(sskcs_) * years;
            ynse_ = notBelowZero(hostRound(num, kRawPerPercentProduct, 2));
        } else {
            // Without a positive number of years there is no yearly share, and the tax is 0.
            ynse_ = Currency();
        }
        settleWithheld(false);
        return CheckJMSE() ? 0 : -1;
    });
}

// ---- equity incentives ------------------------------------------------------------------------

TYKYJCalcItemGQJL::TYKYJCalcItemGQJL() { setSDXM(codeAtConstruction(&ISDXMCodeDict::Get0109DM)); }

bool TYKYJCalcItemGQJL::CalcJCFY() { return true; }

bool TYKYJCalcItemGQJL::CalcSL() {
    try {
        GetCodeDict(&ICodeDictService::GetJSGSCodeDict)->GetYearTaxRate(3, sdyf_, ynssde_.toDouble(), sl_, sskcs_);
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJCalcItemGQJL.CalcSL]") + e.what());
        setLastError(1, "计算个人股权激励收入税款异常。");
        return false;
    }
}

std::int32_t TYKYJCalcItemGQJL::CalcTax(const std::string&) {
    return guardedCalc("TYKYJCalcItemGQJL", false, [this] {
        if (!CheckIncome()) return -1;
        // The year's earlier incentives are taxed together with this one.
        ynssde_ = notBelowZero(sre_ + ljsre_ - mssr_ - kcxmhj_ - zykcdjze_);
        if (!CalcSL()) return -1;
        ynse_ = roundedTaxNotBelowZero(sl_, ynssde_, sskcs_);
        settleWithheld(false);
        return CheckJMSE() ? 0 : -1;
    });
}

// ---- heads of central enterprises and housing sold below cost: monthly rates ------------------

TYKYJCalcItemYQFZRSR::TYKYJCalcItemYQFZRSR() { setSDXM(codeAtConstruction(&ISDXMCodeDict::Get0112DM)); }

bool TYKYJCalcItemYQFZRSR::CalcJCFY() {
    jcfy_ = Currency();
    return true;
}

bool TYKYJCalcItemYQFZRSR::CalcSL() {
    try {
        // Only the rate comes from a twelfth of the taxable amount; the common calculation applies
        // it to the whole and subtracts the quick deduction once.
        return normalWageRate(ynssde_.divInt(12), sl_, sskcs_, true);
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJCalcItemYQFZRSR.CalcSL]") + e.what());
        setLastError(1, "计算央企负责人收入税款异常。");
        return false;
    }
}

std::int32_t TYKYJCalcItemYQFZRSR::CalcTax(const std::string&) {
    // The common calculation with yingkjse_ left unfloored, so it can go below zero when the
    // reduction exceeds the tax.
    return guardedCalc("TYKYJCalcItemYQFZRSR", false, [this] { return runBaseFormula(false); });
}

TYKYJCalcItemDWDJXZGSF::TYKYJCalcItemDWDJXZGSF() { setSDXM(codeAtConstruction(&ISDXMCodeDict::Get0113DM)); }

bool TYKYJCalcItemDWDJXZGSF::CalcJCFY() {
    jcfy_ = Currency();
    return true;
}

bool TYKYJCalcItemDWDJXZGSF::CalcSL() {
    try {
        // The lookup amount is the twelfth, rounded to what an amount can hold; ynssde_ itself
        // stays whole for the tax.
        return normalWageRate(ynssde_.divInt(12), sl_, sskcs_, true);
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJCalcItemDWDJXZGSF.CalcSL]") + e.what());
        setLastError(1, "计算单位低价向职工售房税款异常。");
        return false;
    }
}

std::int32_t TYKYJCalcItemDWDJXZGSF::CalcTax(const std::string&) {
    return guardedCalc("TYKYJCalcItemDWDJXZGSF", false, [this] { return runBaseFormula(false); });
}

// ---- one-off compensation for internal retirement ---------------------------------------------

TYKYJCalcItemNTBC::TYKYJCalcItemNTBC() { setSDXM(codeAtConstruction(&ISDXMCodeDict::Get0107DM)); }

bool TYKYJCalcItemNTBC::CalcJCFY() {
    // The per-month answer: the plain monthly value reads 0 until the agent's rules are loaded.
    jcfy_ = GetCodeDict(&ICodeDictService::GetZHCSCodeDict)->GetYZSFYKCSBySDYF(sdyf_);
    return true;
}

bool TYKYJCalcItemNTBC::CalcSL() {
    try {
        const std::int64_t months = ftyfs_;
        // ftyfs_ is the number of months the compensation is spread over and the divisor below, so
        // zero has to be refused first.
        if (months == 0) return false;
        // The month's share of the compensation is taxed on top of the month's wage.
        const Currency share =
            hostRound(Int128(sre_.raw()), Int128(months) * Currency::Scale, 2) + dygz_ - jcfy_;
        if (!normalWageRate(share, sl_, sskcs_, false)) return false;
        // The second lookup rates the wage alone, 1,000 in that example, into its own pair of
        // fields, so the first rate stays intact for the combined tax.
        return normalWageRate(dygz_ - jcfy_, dygzsl_, dygzsskcs_, false);
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJCalcItemNTBC.CalcSL]") + e.what());
        setLastError(1, "计算内退一次性税款异常。");
        return false;
    }
}

std::int32_t TYKYJCalcItemNTBC::CalcTax(const std::string&) {
    return guardedCalc("TYKYJCalcItemNTBC", false, [this] {
        if (!CheckIncome() || !CalcJCFY()) return -1;
        kcxmhj_ = zxkc_ + zxfjkc_ + qtkc_;
        // Kept as the record's taxable amount; CalcSL here does not read it but works from sre_,
        // dygz_ and ftyfs_.
        ynssde_ = notBelowZero(sre_ - fy_ - mssr_ - jcfy_ - kcxmhj_ - zykcdjze_);
        if (!CalcSL()) return -1;
        // The tax of compensation and wage together, less the tax the wage alone bears.
        const Currency combined = sre_ + dygz_ - mssr_ - kcxmhj_ - zykcdjze_ - jcfy_;
        const Currency wageAlone = notBelowZero(dygz_ - jcfy_);
        const Currency wageTax = notBelowZero(roundedPercent(dygzsl_, wageAlone) - dygzsskcs_);
        // Continuing the example: 61,000 at rate 10 less 210 is 5,890; the wage alone bears 1,000
        // at rate 3, or 30; the compensation's tax is 5,860.
        ynse_ = notBelowZero(roundedPercent(sl_, combined) - sskcs_ - wageTax);
        settleWithheld(false);
        return CheckJMSE() ? 0 : -1;
    });
}

// ---- tax-deferred commercial pension: a flat 10 % ---------------------------------------------

TYKYJCalcItemSSDYXSYYLJ::TYKYJCalcItemSSDYXSYYLJ() { setSDXM(codeAtConstruction(&ISDXMCodeDict::Get0114DM)); }

bool TYKYJCalcItemSSDYXSYYLJ::CalcJCFY() {
    jcfy_ = Currency();
    return true;
}

bool TYKYJCalcItemSSDYXSYYLJ::CalcSL() {
    // The flat rate needs no lookup, so this step cannot fail; the zero quick deduction overwrites
    // one left from an earlier calculation.
    sl_ = Currency::fromInt(10);
    sskcs_ = Currency();
    return true;
}

std::int32_t TYKYJCalcItemSSDYXSYYLJ::CalcTax(const std::string&) {
    // Runs the common steps with the flat rate and leaves yingkjse_ unfloored; an exception is
    // logged but not put into the error information.
    return guardedCalc("TYKYJCalcItemSSDYXSYYLJ", false, [this] { return runBaseFormula(false); });
}

}  // namespace qwt::wagetax
