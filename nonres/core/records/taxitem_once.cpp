/*
 * Works out and checks the tax of two kinds of one-off income. Each CalcTax_HS goes from the input
 * amounts to the taxable amount, the tax, the tax to withhold and the tax still due, in that
 * order, since later steps read fields that earlier ones wrote. Each Verify runs the common rules
 * first and then adds its own messages to the same result, reading amounts that CalcTax_HS left in
 * the record.
 */
#include "nonres/core/records/taxitem_once.h"

#include <algorithm>

#include "kernel/getters.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/rules/itemrules.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "nonres/core/access.h"

namespace qwt::nonres {

namespace {

Currency nonNegative(Currency v) { return std::max(v, Currency()); }

}  // namespace

// ---- termination compensation ---------------------------------------------------------------

std::int32_t TQWT_FJM_TaxItemJCLDHTYCXBC::CalcTax_HS(const std::string& /*text*/) {
    try {
        ComPtr<INsrItem> payee;
        // The payee is fetched only to see that there is one; the amounts below take nothing from
        // it.
        GetNsr(payee);
        if (!payee) return -1;
        srehs_ = sre_;
        sqkcxmhj_ = qt_;
        msxmhj_ = sqkcxmhj_ + mssd_ + zykcdjze_;
        kcjjcxmhj_ = msxmhj_ - mssd_;
        const Currency taxable = nonNegative(sre_ - msxmhj_);
        // The annual table by taxable amount; before 201710 it has no rate, and the tax is 0.
        GetCodeDict(&ICodeDictService::GetJSGSCodeDict)->GetYearTaxRate(3, sdyf_, taxable.toDouble(), sl_, sskcs_);
        // sl_ is in per cent here, hence the division by 100. With 200000 taxable, a rate of 20
        // and a quick deduction of 16920, the tax is 40000 - 16920 = 23080.
        const Currency tax = taxable.mul(sl_).divInt(100) - sskcs_;
        ynse_ = RoundMoney(nonNegative(tax), 2);
        ynssde_ = taxable;
        yingkjse_ = nonNegative(ynse_ - jmse_);
        ybtse_ = nonNegative(ynse_ - jmse_ - ykjse_);
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FJM_TaxItemJCLDHTYCXBC.CalcTax_HS]") + e.what());
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemJCLDHTYCXBC::Verify(const std::string& rowIdIn) {
    TraceScope trace("TQWT_FJM_TaxItemJCLDHTYCXBC.Verify");
    std::int32_t result = TQWT_FJM_TaxItem::Verify(rowIdIn);
    try {
        const Currency averageWage = GetCodeDict(&ICodeDictService::GetZHCSCodeDict)->GetDDZGNDPJGZ();
        // Exactly three times the wage still passes: at an average of 100000, 300000 is accepted
        // and 300000.01 is refused.
        if (mssd_ > averageWage.mul(Currency::fromInt(3)))
            fail("MSSD", "超出免税收入上限！", messageRowId(rowIdIn), result);
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FJM_TaxItemJCLDHTYCXBC.Verify]") + e.what());
    }
    return result;
}

std::int32_t TQWT_FJM_TaxItemJCLDHTYCXBC::GetSJGZNXSList(std::string& list, std::int32_t& code) {
    TraceScope trace("TQWT_FJM_TaxItemJCLDHTYCXBC.GetSJGZNXSList");
    std::string out = "－请选择－";
    // Half-year steps from 0.50 to 12.00; dividing by 2.0 and not by 2 keeps the halves.
    for (int halfYears = 1; halfYears <= 24; ++halfYears) out += Format(",%.2f", halfYears / 2.0);
    list = out;
    code = 0;
    return 0;
}

// ---- equity incentive -----------------------------------------------------------------------

std::int32_t TQWT_FJM_TaxItemGPQQXQSR::CalcTax_HS(const std::string& /*text*/) {
    try {
        sqkcxmhj_ = qt_;
        msxmhj_ = sqkcxmhj_ + mssd_ + zykcdjze_;
        // Has to come before sre_ is read, as bcynssde_, the taxable income and the donation limit
        // are built on it.
        calcTaxSRE("TQWT_FJM_TaxItemGPQQXQSR");
        srehs_ = sre_;
        bcynssde_ = sre_;
        ynssde_ = nonNegative((sre_ + ljxqsr_) - (qt_ + zykcdjze_ + mssd_));
        // The sixth of the year's income is looked up; its tax, on the unrounded sixth, six times.
        Currency rate, quick, unused;
        ynse_ = Currency();
        // A cumulative 180000 gives a sixth of 30000; at a rate of 0.25 and a quick deduction of
        // 2660 the tax is (7500 - 2660) x 6 = 29040. The dictionary's tax for the single sixth is
        // dropped.
        if (formulaTax(SixthForBracket(ynssde_), "19", rate, quick, unused)) {
            sl_ = rate.mul(Currency::fromInt(100));
            sskcs_ = quick;
            ynse_ = nonNegative(SixTimesTaxOfSixth(ynssde_, rate, quick));
        } else {
            sl_ = itemRatePercent();
            sskcs_ = Currency();
        }
        yingkjse_ = nonNegative(ynse_ - jmse_);
        ybtse_ = nonNegative(ynse_ - jmse_ - ykjse_);
        kcjjcxmhj_ = msxmhj_ - mssd_;
        // The donation limit: no mode and no actual donation enter here.
        zykcjzeSx_ = nonNegative(ljxqsr_ + sre_ - mssd_ - qt_);
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FJM_TaxItemGPQQXQSR.CalcTax_HS]") + e.what());
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemGPQQXQSR::Verify(const std::string& rowIdIn) {
    TraceScope trace("TQWT_FJM_TaxItemGPQQXQSR.Verify");
    std::int32_t result = TQWT_FJM_TaxItem::Verify(rowIdIn);
    const std::string rowId = messageRowId(rowIdIn);
    try {
        if (ljxqsr_ < Currency()) fail("LJXQSR", Format(kNegativeMsg, "本年度累计行权收入"), rowId, result);
        if (mssd_ > sre_ + ljxqsr_) {
            std::string caption;
            GetSRECaption(caption);
            fail("MSSD", Format("本年累计免税收入不能大于%s + 本年累计股权激励收入（不含本月），请检查。", caption),
                 rowId, result);
        }
        if (ynse_ < jmse_) fail("JMSE", "本年累计减免税额不能大于应纳税额！", rowId, result);
        // yingkjse_ is held at zero, so a reduction above the tax can bring both messages: tax
        // 100, reduction 150 and 10 already withheld give 100 < 150 and 0 < 10.
        if (yingkjse_ < ykjse_) fail("YKJSE", "本年累计已缴税额不能大于应扣缴税额", rowId, result);
        if (ApportionChecked(sygs_)) {
            checkTotalWage(rowId, result);
            checkDays(rowId, result);
        }
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FJM_TaxItemGPQQXQSR.Verify]") + e.what());
    }
    return result;
}

std::int32_t TQWT_FJM_TaxItemGPQQXQSR::GetGDYFSList(std::string& list, std::int32_t& code) {
    TraceScope trace("TQWT_FJM_TaxItemGPQQXQSR.GetGDYFSList");
    std::string out = "－请选择－";
    for (std::int32_t months = 1; months <= 13; ++months) out += "\r\n" + MonthCountToText(months);
    list = out;
    code = 0;
    return 0;
}

std::int32_t TQWT_FJM_TaxItemGPQQXQSR::GDYFSFromText(const std::string& text) { return MonthCountFromText(text); }

// Uses the helper that writes the lines of GetGDYFSList, so a shown value matches its list entry.
void TQWT_FJM_TaxItemGPQQXQSR::GDYFSToText(std::int32_t value, std::string& out) { out = MonthCountToText(value); }

}  // namespace qwt::nonres
