/*
 * Calculates and checks the tax on four kinds of income record that share the amount fields of
 * TQWT_FLSD_TaxItem. A calculation goes from income through exemptions, deductions and the
 * donation to a taxable amount floored at zero, then to the tax. The donation ceilings for lease
 * and transfer read deductions that the calculation stored, and the calculation in turn deducts
 * zykcjze_, so a change of income touches both. The checks compare stored results and therefore
 * belong after a calculation. The calculations catch exceptions, record them and return -1.
 */
#include "classinc/core/records/items.h"

#include <exception>

#include "kernel/getters.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::classinc {

namespace {
// Rates and shares are percent figures, so 3 % is 3 and not 0.03, and sl_ and jjbl_ compare with
// these directly.
const Currency zero;
const Currency rate2 = Currency::fromInt(2);
const Currency rate3 = Currency::fromInt(3);
const Currency rate10 = Currency::fromInt(10);
const Currency rate20 = Currency::fromInt(20);
const Currency fullShare = Currency::fromInt(100);
// Up to this base the lease's expenses are a flat 800, above it 20 % of the base.
const Currency leaseFlatLimit = Currency::fromInt(4000);
// Both rules meet at the limit: 20 % of 4000 is also 800, so the expense does not jump there.
const Currency leaseFlatExpense = Currency::fromInt(800);

Currency smaller(Currency a, Currency b) { return a < b ? a : b; }
}  // namespace

// ---- property lease ---------------------------------------------------------------------------

std::int32_t TQWT_FLSD_TaxItemCCZL::CalcTax_HS() {
    try {
        srehs_ = sre_;
        // The choice looks at income after fees and mssd_ but before the donation. Income 5000
        // with fees 200 gives base 4800 and jcfy_ 960; msxmhj_ is then 1160, ynssde_ 3840 and the
        // tax at 20 % 768.
        const Currency base = srehs_ - yxkcsf_ - mssd_;
        jcfy_ = base > leaseFlatLimit ? RoundedPercent(base, 20) : leaseFlatExpense;
        sqkcxmhj_ = yxkcsf_;
        msxmhj_ = mssd_ + zykcjze_ + jcfy_ + yxkcsf_;
        // A base under 800 still takes the flat 800, so deductions can pass the income; the floor
        // stops a negative taxable amount.
        ynssde_ = Max0(srehs_ - msxmhj_);
        ynse_ = Round2(PercentOf(ynssde_, sl_));
        closeTax();
        return 0;
    } catch (const std::exception& e) {
        recordFailure("TQWT_FLSD_TaxItemCCZL.CalcTax_HS", e);
        return -1;
    }
}

// itemBase subtracts the stored jcfy_, so the ceiling needs one that CalcTax_HS worked out from
// the present income.
void TQWT_FLSD_TaxItemCCZL::CalcZYKCJZE_SX() { ceilingByItemBase(itemBase()); }

void TQWT_FLSD_TaxItemCCZL::CalcZYKCJZE() { donationByItemBase(itemBase(), "TQWT_FLSD_TaxItemCCZL"); }

std::int32_t TQWT_FLSD_TaxItemCCZL::Verify(std::string& prop, const std::string& params) {
    TraceScope trace("TQWT_FLSD_TaxItemCCZL.Verify");
    errorMsg_.clear();
    const std::string row = rowIdOf(params);
    // The shared checks run first and their answer is the starting result for the lease checks
    // below.
    std::int32_t result = TQWT_FLSD_TaxItem::Verify(prop, params);
    try {
        if (yxkcsf_ > srehs_) fail("YXKCSF", "允许扣除的税费不能大于含税收入", row, prop, result);
        if (yxkcsf_ < zero) fail("YXKCSF", Format(kNegativeMsg, "允许扣除的税费"), row, prop, result);
        if (itemIs({&ISDXMCodeDict::Get0899DM})) {
            if (sl_ != rate20) fail("SL", Format("[%s]税率只能为20%%", IncomeItemName(sdxm_)), row, prop, result);
        } else if (itemIs({&ISDXMCodeDict::Get0801DM})) {
            if (sl_ != rate20 && sl_ != rate10)
                fail("SL", Format("[%s]税率只能为10%%或20%%", IncomeItemName(sdxm_)), row, prop, result);
        }
    } catch (const std::exception& e) {
        recordFailure("TQWT_FLSD_TaxItemCCZL.Verify", e);
    }
    return result;
}

std::int32_t TQWT_FLSD_TaxItemCCZL::GetSLList(std::string& list, std::int32_t& defaultIndex) {
    TraceScope trace("TQWT_FLSD_TaxItemCCZL.GetSLList");
    try {
        // Only 0801 offers 10 % as well, as Verify allows; index 1 then selects 20.00, the rate
        // the constructor sets.
        const bool housing = itemIs({&ISDXMCodeDict::Get0801DM});
        list = housing ? "10.00\r\n20.00" : "20.00";
        defaultIndex = housing ? 1 : 0;
        return 0;
    } catch (const std::exception& e) {
        recordFailure("TQWT_FLSD_TaxItemCCZL.GetSLList", e);
        return -1;
    }
}

// ---- property transfer ------------------------------------------------------------------------

std::int32_t TQWT_FLSD_TaxItemCCZRSD::CalcTax_HS() {
    try {
        srehs_ = sre_;
        // tzdk_ is deducted for 0905 alone. With qt_ 100, tzdk_ 1000, ccyz_ 50000 and yxkcsf_ 900,
        // 0905 gets qthj_ 1100 and sqkcxmhj_ 52000; another item gets 100 and 51000.
        if (itemIs({&ISDXMCodeDict::Get0905DM})) {
            qthj_ = qt_ + tzdk_;
            sqkcxmhj_ = qt_ + tzdk_ + ccyz_ + yxkcsf_;
        } else {
            qthj_ = qt_;
            sqkcxmhj_ = qt_ + ccyz_ + yxkcsf_;
        }
        msxmhj_ = mssd_ + zykcjze_ + sqkcxmhj_;
        ynssde_ = Max0(srehs_ - msxmhj_);
        // 0904 can carry 2, 3 or 20 %, so its tax uses the rate stored on the record; other items
        // go by the formula of their code.
        if (itemIs({&ISDXMCodeDict::Get0904DM}))
            ynse_ = Round2(PercentOf(ynssde_, sl_));
        else
            taxByFormula(sdxm_);
        closeTax();
        return 0;
    } catch (const std::exception& e) {
        recordFailure("TQWT_FLSD_TaxItemCCZRSD.CalcTax_HS", e);
        return -1;
    }
}

// Without proof a rate already at 2 or 3 stays, and a flag other than 0 or 1 changes nothing.
// Totals are not recalculated here, so CalcTax_HS has to follow.
std::int32_t TQWT_FLSD_TaxItemCCZRSD::ApplyProofRule() {
    if (sftgccyzpz_ == 0) {
        ccyz_ = yxkcsf_ = qt_ = Currency();
        if (sl_ == rate20) sl_ = rate3;
    } else if (sftgccyzpz_ == 1) {
        sl_ = rate20;
    }
    return 0;
}

void TQWT_FLSD_TaxItemCCZRSD::CalcZYKCJZE_SX() { ceilingByItemBase(itemBase()); }

void TQWT_FLSD_TaxItemCCZRSD::CalcZYKCJZE() { donationByItemBase(itemBase(), "TQWT_FLSD_TaxItemCCZRSD"); }

std::int32_t TQWT_FLSD_TaxItemCCZRSD::Verify(std::string& prop, const std::string& params) {
    TraceScope trace("TQWT_FLSD_TaxItemCCZRSD.Verify");
    errorMsg_.clear();
    const std::string row = rowIdOf(params);
    std::int32_t result = 0;
    try {
        const bool noProof = sftgccyzpz_ == 0;
        if (!itemIs({&ISDXMCodeDict::Get0904DM}) && noProof)
            fail("SFTGCCYZPZ", Format("所得项目为[%s]的[是否提供财产原值凭证]必须为是", IncomeItemName(sdxm_)), row,
                 prop, result);
        if (noProof) {
            if (ccyz_ > zero) fail("CCYZ", "不提供财产原值凭证时不允许填写[财产原值]", row, prop, result);
            if (yxkcsf_ > zero) fail("YXKCSF", "不提供财产原值凭证时不允许填写[允许扣除的税费]", row, prop, result);
            if (sl_ != rate2 && sl_ != rate3) fail("SL", "不提供财产原值凭证时[税率]只能为2%或者3%", row, prop, result);
            if (qt_ > zero) fail("QT", "不提供财产原值凭证时不允许填写[其他]", row, prop, result);
        } else if (sl_ != rate20) {
            fail("SL", "提供财产原值凭证时[税率]只能为20%", row, prop, result);
        }
    } catch (const std::exception& e) {
        recordFailure("TQWT_FLSD_TaxItemCCZRSD.Verify", e);
        return result;
    }
    // Any nonzero answer of the shared checks becomes -1, while 0 leaves the result of the proof
    // checks as it is.
    if (TQWT_FLSD_TaxItem::Verify(prop, params) != 0) result = -1;
    try {
        if (yxkcsf_ > srehs_) fail("YXKCSF", "允许扣除的税费不能大于含税收入", row, prop, result);
        if (yxkcsf_ < zero) fail("YXKCSF", Format(kNegativeMsg, "允许扣除的税费"), row, prop, result);
        if (ccyz_ > MaxRecordAmount) fail("CCYZ", Format(kTooLargeMsg, "财产原值"), row, prop, result);
        if (ccyz_ < zero) fail("CCYZ", Format(kNegativeMsg, "财产原值"), row, prop, result);
        // The single deductions can each be within range while their sum is not, so the total has
        // its own limit.
        if (sqkcxmhj_ > MaxRecordAmount) fail("SQKCXMHJ", Format(kTooLargeMsg, "税前扣除项目合计"), row, prop, result);
        if (tzdk_ < zero) fail("TZDK", "[投资抵扣]不能小于零", row, prop, result);
        if (!itemIs({&ISDXMCodeDict::Get0905DM}) && tzdk_ > zero)
            fail("TZDK", Format("所得项目为[%s]不允许填写[投资抵扣]", IncomeItemName(sdxm_)), row, prop, result);
    } catch (const std::exception& e) {
        recordFailure("TQWT_FLSD_TaxItemCCZRSD.Verify", e);
    }
    return result;
}

std::int32_t TQWT_FLSD_TaxItemCCZRSD::GetSLList(std::string& list, std::int32_t& defaultIndex) {
    try {
        // For 0904 index 0 is 3.00, the rate ApplyProofRule puts in place of 20 when there is no
        // proof.
        list = itemIs({&ISDXMCodeDict::Get0904DM}) ? "3.00\r\n2.00\r\n20.00" : "20.00";
        defaultIndex = 0;
        return 0;
    } catch (const std::exception& e) {
        recordFailure("TQWT_FLSD_TaxItemCCZRSD.GetSLList", e);
        return -1;
    }
}

// ---- interest, dividends and bonuses ------------------------------------------------------------

namespace {
// A missing agent object counts as not listed.
bool agentIsListed() {
    auto agent = GetGlobalKjywrInfo();
    return agent && agent->GetSFSS();
}
}  // namespace

// The comparison must come before the store; afterwards the codes would match and jjbl_ would keep
// the share chosen for the former item. Setting the same item again keeps the share.
void TQWT_FLSD_TaxItemLGH::SetSDXM(const std::string& v) {
    if (!sameText(v, sdxm_)) jjbl_ = fullShare;
    sdxm_ = v;
}

// Decides the exempt quarter, the 10 % rate and the bar on summary declarations.
bool TQWT_FLSD_TaxItemLGH::isPension() const { return itemIs({&ISDXMCodeDict::Get0708DM}); }

std::int32_t TQWT_FLSD_TaxItemLGH::CalcTax_HS() {
    try {
        srehs_ = sre_;
        const bool pension = isPension();
        if (pension) {
            // An mssd_ entered above the quarter stays; a smaller one is raised to it.
            const Currency quarter = ExemptQuarter(sre_);
            if (quarter > mssd_) mssd_ = quarter;
        }
        if (!itemIs({&ISDXMCodeDict::Get0701DM, &ISDXMCodeDict::Get0702DM, &ISDXMCodeDict::Get0709DM}))
            jjbl_ = fullShare;
        msxmhj_ = mssd_ + zykcjze_;
        kcjjcxmhj_ = zykcjze_;
        // The share applies before the donation is deducted, so the donation counts in full.
        // Income 10000 at 50 % with a donation of 1000 leaves 5000 - 1000 = 4000, not 4500.
        const Currency taxedShare = Round2(PercentOf(sre_ - mssd_, jjbl_));
        ynssde_ = Max0(taxedShare - kcjjcxmhj_);
        if (!agentIsListed()) cgyfs_ = 0;
        auto config = GetGlobalSysConfig();
        // At most one reduction applies, and ncxys_ goes first when the configuration allows it.
        // From 4000 it gives 2000 even with cgyfs_ 13; otherwise 2 to 12 give 2000, 13 gives 1000
        // and other counts leave 4000.
        if (ncxys_ && config && config->GetNCXYSJB()) {
            ynssde_ = PercentOf(ynssde_, Currency::fromInt(50));
        } else if (cgyfs_ >= 2 && cgyfs_ <= 12) {
            ynssde_ = PercentOf(ynssde_, Currency::fromInt(50));
        } else if (cgyfs_ == 13) {
            ynssde_ = PercentOf(ynssde_, Currency::fromInt(25));
        }
        // Rounded before the tax is taken, so the tax follows from the stored amount: 833.3325 is
        // kept as 833.33, and 20 % of that gives 166.67.
        ynssde_ = Round2(ynssde_);
        sl_ = pension ? rate10 : rate20;
        ynse_ = Round2(PercentOf(ynssde_, sl_));
        // ybtse_ may go below zero, yingkjse_ may not. With ynse_ 400, jmse_ 100 and ykjse_ 350
        // they come to -50 and 300.
        ybtse_ = ynse_ - jmse_ - ykjse_;
        yingkjse_ = Max0(ynse_ - jmse_);
        return 0;
    } catch (const std::exception& e) {
        recordFailure("TTaxItemLGH.CalcTax_HS", e);
        return -1;
    }
}

void TQWT_FLSD_TaxItemLGH::CalcZYKCJZE_SX() { ceilingByItemBase(itemBase()); }

void TQWT_FLSD_TaxItemLGH::CalcZYKCJZE() {
    try {
        Currency ceiling;
        // For this kind the cap is 30 % of the base: base 5000 gives 1500, so sjjze_ 2000 yields
        // 1500 and 1000 yields 1000. Without a positive sjjze_ the ceiling stays zero.
        if (isLimitedDonation(jzlx_)) {
            if (sjjze_ > zero) {
                const Currency cap = RoundedPercent(itemBase(), 30);
                ceiling = Round2(Max0(smaller(sjjze_, cap)));
            }
        } else {
            ceiling = cappedDonation(itemBase());
        }
        applyDonationCeiling(ceiling);
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FLSD_TaxItemLGH.CalcZYKCJZE]异常：") + e.what());
    }
}

std::int32_t TQWT_FLSD_TaxItemLGH::Verify(std::string& prop, const std::string& params) {
    TraceScope trace("TQWT_FLSD_TaxItemLGH.Verify");
    errorMsg_.clear();
    const std::string row = rowIdOf(params);
    std::int32_t result = 0;
    bool hinted = false;
    try {
        std::string special;
        GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetTSZJDM(special);
        std::string zzlx;
        GetZZLX(zzlx);
        if (isPension() && sameText(zzlx, special))
            fail("ZZLX", Format("所得项目【%s】不可进行汇总申报。", IncomeItemName(sdxm_)), row, prop, result);
    } catch (const std::exception& e) {
        recordFailure("TQWT_FLSD_TaxItemLGH.Verify", e);
        return result;
    }
    if (TQWT_FLSD_TaxItem::Verify(prop, params) != 0) result = -1;
    try {
        if (itemIs({&ISDXMCodeDict::Get0701DM, &ISDXMCodeDict::Get0702DM, &ISDXMCodeDict::Get0709DM}) &&
            jjbl_ != zero && jjbl_ != Currency::fromInt(50) && jjbl_ != fullShare)
            fail("JJBL", Format("所得项目[%s]减按计税比例只能是0%%，50%%和100%%。", IncomeItemName(sdxm_)), row, prop,
                 result);
        if (cgyfs_ < 0) fail("CGYFS", "持股月份数不能小于0！", row, prop, result);
        if (cgyfs_ > 999) fail("CGYFS", Format("持股月份数超过有效范围[%d]！", 999), row, prop, result);
        const Currency expected = isPension() ? rate10 : rate20;
        if (sl_ != expected)
            fail("SL", std::string("[税率]只能为") + (isPension() ? "10" : "20") + "%", row, prop, result);
        // A hint does not touch result: the answer is 1 only when nothing failed, since -1 goes
        // first below. CalcTax_HS clears the count for an unlisted agent, so this concerns a count
        // set since then.
        if (!agentIsListed() && cgyfs_ != 0) {
            const char* hint = "提示：“持股月份数”仅适用于上市公司申报股息利息红利所得时填写。";
            AddErrorInfo("CGYFS", hint, true, row);
            if (errorInfo_) errorInfo_->SetError(1, hint);
            hinted = true;
        }
    } catch (const std::exception& e) {
        recordFailure("TQWT_FLSD_TaxItemLGH.Verify", e);
    }
    if (result != 0) return -1;
    return hinted ? 1 : 0;
}

std::int32_t TQWT_FLSD_TaxItemLGH::GetSLList(std::string& list, std::int32_t& defaultIndex) {
    try {
        list = isPension() ? "10.00" : "20.00";
        defaultIndex = 0;
        return 0;
    } catch (const std::exception& e) {
        recordFailure("TQWT_FLSD_TaxItemLGH.GetSLList", e);
        return -1;
    }
}

std::int32_t TQWT_FLSD_TaxItemLGH::GetCGYFSList(std::string& list, std::int32_t& defaultIndex) {
    TraceScope trace("TQWT_FLSD_TaxItemLGH.GetCGYFSList");
    list = "－请选择－";
    // The prompt takes index 0, so an entry's index equals its month count.
    for (std::int32_t months = 1; months <= 13; ++months) list += "\r\n" + MonthCountToText(months);
    defaultIndex = 0;
    return 0;
}

std::int32_t TQWT_FLSD_TaxItemLGH::CGYFSFromText(const std::string& text) { return MonthCountFromText(text); }

void TQWT_FLSD_TaxItemLGH::CGYFSToText(std::int32_t months, std::string& out) { out = MonthCountToText(months); }

std::int32_t TQWT_FLSD_TaxItemLGH::GetJJBLList(std::string& list, std::int32_t& defaultIndex) {
    TraceScope trace("TQWT_FLSD_TaxItemLGH.GetJJBLList");
    list = "0\r\n50\r\n100";
    defaultIndex = 2;
    return 0;
}

// ---- incidental income --------------------------------------------------------------------------

std::int32_t TQWT_FLSD_TaxItemORSD::CalcTax_HS() {
    try {
        srehs_ = sre_;
        msxmhj_ = mssd_ + zykcjze_;
        // Only mssd_ and the donation are deducted: income 10000 with a donation of 1000 leaves
        // 9000.
        ynssde_ = Max0(srehs_ - msxmhj_);
        // Every incidental item is taxed with the flat formula of 1001.
        taxByFormula(ItemCode(&ISDXMCodeDict::Get1001DM));
        closeTax();
        return 0;
    } catch (const std::exception& e) {
        recordFailure("TQWT_FLSD_TaxItemORSD.CalcTax_HS", e);
        return -1;
    }
}

void TQWT_FLSD_TaxItemORSD::CalcZYKCJZE_SX() { ceilingByItemBase(itemBase()); }

void TQWT_FLSD_TaxItemORSD::CalcZYKCJZE() { donationByItemBase(itemBase(), "TQWT_FLSD_TaxItemORSD"); }

std::int32_t TQWT_FLSD_TaxItemORSD::Verify(std::string& prop, const std::string& params) {
    TraceScope trace("TQWT_FLSD_TaxItemORSD.Verify");
    errorMsg_.clear();
    const std::string row = rowIdOf(params);
    std::int32_t result = 0;
    try {
        // The month is compared as text, which follows time order for six-digit year and month:
        // "201912" sorts before "202001". An empty month sorts lower too and is refused.
        if (itemIs({&ISDXMCodeDict::Get1008DM}) && sdyf_ < "202001")
            fail("SDXM", "该所得项目于2020年1月属期正式生效，若之前属期取得了该项所得，请填写到“其他偶然所得”项目中。",
                 row, prop, result);
        if (sl_ != rate20) fail("SL", "[税率]只能为20%", row, prop, result);
    } catch (const std::exception& e) {
        recordFailure("TQWT_FLSD_TaxItemORSD.Verify", e);
        return result;
    }
    if (TQWT_FLSD_TaxItem::Verify(prop, params) != 0) result = -1;
    return result;
}

}  // namespace qwt::classinc
