/*
 * Calculates tax, checks entries and lists rates for three kinds of non-resident income: labour
 * remuneration, author's remuneration and royalties. Each calculation takes 20 % expenses and the
 * deductions off the income, looks up the monthly table for the rest, and then takes off reliefs
 * and tax already paid. Each Verify runs the base rules first and adds its own findings to the
 * same result. These checks compare stored amounts such as the tax and the reliefs, so the record
 * should be calculated before it is verified.
 */
#include "nonres/core/records/labour.h"

#include <algorithm>
#include <exception>
#include <functional>
#include <string>

#include "kernel/getters.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/rules/itemrules.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/core/access.h"
#include "nonres/core/records/typecalc.h"

namespace qwt::nonres {

namespace {

// Shared by the Verify of all three classes.
constexpr const char* labourExemptOverNetMsg = "免税收入不能大于（收入-费用），请检查。";
constexpr const char* labourReliefSumMsg = "协定减免和减免税额的合计不能大于应纳税额。";

// The monthly table's tax of the taxable amount: SL and SSKCS of the bracket, and
// round2(taxable x SL %) less the quick deduction.
Currency labourMonthlyTax(const std::string& sdyf, Currency taxable, Currency& sl, Currency& sskcs) {
    MonthlyTableRate(sdyf, taxable, sl, sskcs);
    return Round2(PercentOf(taxable, sl)) - sskcs;
}

// The same with the quick deduction taken before rounding (author's remuneration, royalties).
Currency labourMonthlyTaxRoundedLast(const std::string& sdyf, Currency taxable, Currency& sl, Currency& sskcs) {
    MonthlyTableRate(sdyf, taxable, sl, sskcs);
    return Round2(PercentOf(taxable, sl) - sskcs);
}

// "XDSL" asks a royalty record for its treaty rates.
bool labourAsksTreatyRates(const std::string& list) { return sameText(list, "XDSL"); }

// A rate list of a labour or royalty record, with its class's trace and failure log.
std::int32_t labourRateList(const char* className, std::string& list, std::int32_t& code,
                            const std::function<std::string()>& make) {
    // The list is assigned only after make has returned, so make can still read what the caller
    // passed in; the royalty record relies on this. If make throws, list and code keep their
    // incoming values.
    TraceScope trace(std::string(className) + ".GetSLList");
    try {
        list = make();
        code = 0;
        return 0;
    } catch (const std::exception& e) {
        LogTypeFailure(className, "GetSLList", e);
        return -1;
    }
}

}  // namespace

// Reads the rates under the item code 0102 for the given month and formats them in place. All
// three classes in this file use it for their ordinary rate list.
std::string WageRateList(const std::string& sdyf) {
    std::string list = FormulaRateList(ItemCode(&ISDXMCodeDict::Get0102DM), sdyf);
    TQWT_FJM_TaxItem::FormatSLList(list);
    return list;
}

// ---- labour remuneration ----------------------------------------------------------------------

namespace {
constexpr const char* kLwbcClass = "TQWT_FJM_TaxItemLWBC";
}  // namespace

// Items 0401 and 0499 count as one-off payments. This decides both the unique key and whether the
// 25 % cost in CalcTax_HS applies.
bool TQWT_FJM_TaxItemLWBC::isOneOff() const { return itemIs({&ISDXMCodeDict::Get0401DM, &ISDXMCodeDict::Get0499DM}); }

// Works the expenses out from the present income with the same 20 % as CalcTax_HS, so an income
// changed since the last calculation is already taken into account: 10000 gives 2000.
Currency TQWT_FJM_TaxItemLWBC::fyOfIncome() const {
    try {
        return RoundedPercent(sre_, 20);
    } catch (const std::exception& e) {
        LogTypeFailure(kLwbcClass, "GetFY", e);
        return fy_;  // what the last calculation stored
    }
}

void TQWT_FJM_TaxItemLWBC::GetUniqueKey(std::string& out) {
    bool oneOff = true;  // when the kind cannot be told, a key of its own merges no two payments
    try {
        oneOff = isOneOff();
    } catch (const std::exception& e) {
        LogTypeFailure(kLwbcClass, "GetUniqueKey", e);
    }
    // A one-off payment is keyed by its own WYID, so several payments to one payee stay separate.
    // The other kinds use the base key.
    if (oneOff) {
        GetWYID(out);
        return;
    }
    TQWT_FJM_TaxItem::GetUniqueKey(out);
}

std::int32_t TQWT_FJM_TaxItemLWBC::GetSLList(std::string& list, std::int32_t& code) {
    return labourRateList(kLwbcClass, list, code, [&] { return WageRateList(sdyf_); });
}

std::int32_t TQWT_FJM_TaxItemLWBC::CalcTax_HS(const std::string&) {
    try {
        srehs_ = sre_;
        jcfy_ = Currency();
        fy_ = RoundedPercent(sre_, 20);
        // Must follow fy_, as the 25 % is taken from income less expenses. Income of 10000 gives
        // expenses of 2000 and a cost of 2000, leaving 6000 taxable when there are no other
        // deductions; a one-off payment has no such cost and leaves 8000.
        zycb_ = isOneOff() ? Currency() : RoundedPercent(sre_ - fy_, 25);
        sqkcxmhj_ = qt_ + yxkcsf_ + zycb_;
        msxmhj_ = mssd_ + zykcdjze_ + sqkcxmhj_ + jcfy_;
        ynssde_ = Max0(sre_ - fy_ - msxmhj_);
        ynse_ = labourMonthlyTax(sdyf_, ynssde_, sl_, sskcs_);
        // Tax of 500 with reliefs of 100 and 50 gives 350 to withhold. With 400 already paid the
        // remainder would be -50 and is set to 0.
        yingkjse_ = Max0(ynse_ - jmse_ - xdjm_);
        ybtse_ = Max0(ynse_ - jmse_ - xdjm_ - ykjse_);
        // The total of deductions without the exempt income, which is shown apart.
        kcjjcxmhj_ = msxmhj_ - mssd_;
        return 0;
    } catch (const std::exception& e) {
        LogTypeFailure(kLwbcClass, "CalcTax_HS", e);
        return -1;
    }
}

// Checks that the payee's employment type may receive this income item. It is skipped for a record
// without a linked payee and when the income month is earlier than the withholding month.
void TQWT_FJM_TaxItemLWBC::checkEmployment(const std::string& rowId, std::int32_t& result) {
    ComPtr<INsrItem> payee;
    GetNsr(payee);
    if (!payee) return;
    if (FJMIncomeMonth() < FJMWithholdingMonth()) return;
    auto types = GetCodeDict(&ICodeDictService::GetRZSGCYLXCodeDict);
    // The payee holds the type as a number while the dictionary gives codes as text, so it is
    // converted once for the comparisons and the name lookup.
    const std::string type = intToStr(payee->GetRZSGLX());
    auto typeIs = [&](void (IRZSGCYLXCodeDict::*reader)(std::string&)) {
        std::string code;
        (types.get()->*reader)(code);
        return type == code;
    };
    auto typeName = [&] {
        std::string name;
        types->GetNameByCode(type, name);
        return name;
    };
    const bool employee = typeIs(&IRZSGCYLXCodeDict::GetEmployeeCode);
    if (itemIs({&ISDXMCodeDict::Get0401DM, &ISDXMCodeDict::Get0499DM})) {
        if (employee)
            fail("SDXM",
                 Format("任职受雇从业类型为【%s】不可填写%s、%s。", typeName(), "一般劳务报酬所得", "其他非连续劳务报酬"),
                 rowId, result);
    } else if (itemIs({&ISDXMCodeDict::Get0402DM})) {
        // The two commission items exclude each other's profession: 0402 refuses employees and
        // securities brokers, 0403 below refuses employees and insurance agents.
        if (employee || typeIs(&IRZSGCYLXCodeDict::GetSecuritiesBrokerCode))
            fail("SDXM", Format("任职受雇从业类型为【%s】不可填写%s。", typeName(), "保险营销员佣金收入"), rowId, result);
    } else if (itemIs({&ISDXMCodeDict::Get0403DM})) {
        if (employee || typeIs(&IRZSGCYLXCodeDict::GetInsuranceAgentCode))
            fail("SDXM", Format("任职受雇从业类型为【%s】不可填写%s。", typeName(), "证券经纪人佣金收入"), rowId, result);
    }
}

std::int32_t TQWT_FJM_TaxItemLWBC::Verify(const std::string& rowId) {
    TraceScope trace("TQWT_FJM_TaxItemLWBC.Verify");
    std::int32_t result = TQWT_FJM_TaxItem::Verify(rowId);
    const std::string id = messageRowId(rowId);
    try {
        checkEmployment(id, result);
        auto config = GetGlobalSysConfig();
        // The tax already paid is checked only when the system configuration is available and has
        // this option on.
        if (config && config->GetCanEditLWBCYSBSE() && ykjse_ > ynse_ - jmse_)
            fail("YKJSE", "已缴税额不能大于应扣缴税额", id, result);
        if (mssd_ > sre_ - GetFY()) fail("MSSD", labourExemptOverNetMsg, id, result);
        if (ynse_ < xdjm_) fail("XDJM", "协定减免不能大于应纳税额。", id, result);
        // Tests the two reliefs together, because each may fit on its own and still exceed the
        // tax: 300 and 300 against a tax of 500.
        if (ynse_ < jmse_ + xdjm_) fail("JMSE", labourReliefSumMsg, id, result);
        if (zycb_ < Currency()) fail("ZYCB", Format(kNegativeMsg, "展业成本"), id, result);
        if (zycb_ > MaxRecordAmount) fail("ZYCB", Format(kTooLargeMsg, "展业成本"), id, result);
        if (yxkcsf_ < Currency()) fail("YXKCSF", Format(kNegativeMsg, "允许扣除的税费"), id, result);
        if (yxkcsf_ > MaxRecordAmount) fail("YXKCSF", Format(kTooLargeMsg, "允许扣除的税费"), id, result);
    } catch (const std::exception& e) {
        // An exception ends the remaining checks only; the findings made so far and the base
        // result are still returned.
        LogTypeFailure(kLwbcClass, "Verify", e);
    }
    return result;
}

// ---- author's remuneration --------------------------------------------------------------------

namespace {
constexpr const char* kGcsdClass = "TQWT_FJM_TaxItemGCSD";
}  // namespace

std::int32_t TQWT_FJM_TaxItemGCSD::GetSLList(std::string& list, std::int32_t& code) {
    return labourRateList(kGcsdClass, list, code, [&] { return WageRateList(sdyf_); });
}

std::int32_t TQWT_FJM_TaxItemGCSD::CalcTax_HS(const std::string& text) {
    try {
        srehs_ = sre_;
        jcfy_ = Currency();
        fy_ = RoundedPercent(sre_, 20);
        // The caller's text names the column the user has just changed, which decides below
        // whether the exempt amount is reset.
        const std::string changed = ParamOf(text, "COL_USERCHANGE");
        const Currency net = sre_ - fy_;
        const Currency cap = RoundedPercent(net, 30);
        // A new income resets the exempt part to 30 %; a typed larger one stands while it fits.
        if (changed.rfind("SRE", 0) == 0) mssd_ = cap;
        else if (mssd_ <= net) mssd_ = std::max(cap, mssd_);
        else mssd_ = cap;
        // Has to come after the exempt amount is settled, since that amount is part of the
        // deductions. With 2400 exempt and nothing else, 8000 - 2400 = 5600 is taxable.
        msxmhj_ = mssd_ + zykcdjze_ + jcfy_;
        ynssde_ = Max0(sre_ - fy_ - msxmhj_);
        ynse_ = labourMonthlyTaxRoundedLast(sdyf_, ynssde_, sl_, sskcs_);
        yingkjse_ = Max0(ynse_ - jmse_);
        ybtse_ = Max0(ynse_ - jmse_ - ykjse_);
        kcjjcxmhj_ = msxmhj_ - mssd_;
        return 0;
    } catch (const std::exception& e) {
        LogTypeFailure(kGcsdClass, "CalcTax_HS", e);
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemGCSD::Verify(const std::string& rowId) {
    TraceScope trace("TQWT_FJM_TaxItemGCSD.Verify");
    std::int32_t result = TQWT_FJM_TaxItem::Verify(rowId);
    const std::string id = messageRowId(rowId);
    try {
        if (ykjse_ < Currency()) fail("YKJSE", Format(kNegativeMsg, "累计已纳税额"), id, result);
        if (ynse_ < jmse_) fail("JMSE", "减免税额不能大于应纳税额", id, result);
        // The limit is the tax less the relief: with a tax of 500 and a relief of 100, 400 already
        // paid passes and 401 is refused.
        if (ykjse_ > ynse_ - jmse_) fail("YKJSE", "累计已纳税额不能大于应纳税额 - 减免税额", id, result);
        if (mssd_ > sre_ - fy_) fail("MSSD", labourExemptOverNetMsg, id, result);
    } catch (const std::exception& e) {
        LogTypeFailure(kGcsdClass, "Verify", e);
    }
    return result;
}

// ---- royalties --------------------------------------------------------------------------------

namespace {
constexpr const char* kTxqClass = "TQWT_FJM_TaxItemTXQSYFSD";
}  // namespace

// A new record starts without a treaty rate and with a rate of 20; CalcTax_HS later passes sl_ to
// the monthly table lookup to be filled in.
TQWT_FJM_TaxItemTXQSYFSD::TQWT_FJM_TaxItemTXQSYFSD() : xdsl_(kNoTreatyRate) { sl_ = Currency::fromInt(20); }

std::int32_t TQWT_FJM_TaxItemTXQSYFSD::GetSLList(std::string& list, std::int32_t& code) {
    return labourRateList(kTxqClass, list, code, [&] {
        // The incoming text of list chooses the answer: XDSL, in either case of letters, asks for
        // the treaty rates of this item and month, and anything else gives the ordinary rates.
        return labourAsksTreatyRates(list) ? TreatyRateChoices(sdxm_, sdyf_) : WageRateList(sdyf_);
    });
}

std::int32_t TQWT_FJM_TaxItemTXQSYFSD::CalcTax_HS(const std::string&) {
    try {
        srehs_ = sre_;
        jcfy_ = Currency();
        fy_ = RoundedPercent(sre_, 20);
        msxmhj_ = mssd_ + zykcdjze_ + jcfy_;
        ynssde_ = Max0(sre_ - fy_ - msxmhj_);
        ynse_ = labourMonthlyTaxRoundedLast(sdyf_, ynssde_, sl_, sskcs_);
        // The treaty relief is derived from the tax just computed, so it must follow ynse_ and
        // come before the two payable amounts. Each calculation overwrites a relief set earlier.
        xdjm_ = TreatyRelief(ynse_, ynssde_, xdsl_);
        yingkjse_ = Max0(ynse_ - jmse_ - xdjm_);
        ybtse_ = Max0(ynse_ - jmse_ - xdjm_ - ykjse_);
        kcjjcxmhj_ = msxmhj_ - mssd_;
        return 0;
    } catch (const std::exception& e) {
        LogTypeFailure(kTxqClass, "CalcTax_HS", e);
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemTXQSYFSD::Verify(const std::string& rowId) {
    TraceScope trace("TQWT_FJM_TaxItemTXQSYFSD.Verify");
    std::int32_t result = TQWT_FJM_TaxItem::Verify(rowId);
    const std::string id = messageRowId(rowId);
    try {
        if (mssd_ > sre_ - fy_) fail("MSSD", labourExemptOverNetMsg, id, result);
        if (ynse_ < jmse_ + xdjm_) fail("JMSE", labourReliefSumMsg, id, result);
        // Runs last with the record itself, so its findings join the same result as the checks
        // above.
        CheckTreatyRate(*this, xdsl_, id, result);
    } catch (const std::exception& e) {
        LogTypeFailure(kTxqClass, "Verify", e);
    }
    return result;
}

}  // namespace qwt::nonres
