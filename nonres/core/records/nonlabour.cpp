/*
 * Calculates, checks and offers the rates of dividends, leases, transfers and incidental income.
 * Each CalcTax_HS starts from the amounts entered on the record and fills the derived fields in a
 * fixed order: deductions, taxable amount, tax, then the amounts to pay and to withhold. Each
 * Verify calls the base check first, because that empties the message list, and then adds its own
 * messages through fail. Verify reads the derived fields as they stand and recalculates nothing,
 * so a changed record has to be calculated before it is checked. A calculation that throws is
 * logged and answers -1.
 */
#include "nonres/core/records/nonlabour.h"

#include <exception>
#include <string>

#include "kernel/getters.h"
#include "kernel/rules/itemrules.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/core/records/typecalc.h"

namespace qwt::nonres {

namespace {

// Rates and shares are held in per cent, the unit of SL and JJBL, which is why taxByFormula
// multiplies the dictionary's rate by 100.
const Currency nonlabourRate2 = Currency::fromInt(2);
const Currency nonlabourRate3 = Currency::fromInt(3);
const Currency nonlabourRate10 = Currency::fromInt(10);
const Currency nonlabourRate20 = Currency::fromInt(20);
const Currency nonlabourFullShare = Currency::fromInt(100);

}  // namespace

// ---- interest, dividends and bonuses ----------------------------------------------------------

namespace {
constexpr const char* kLghClass = "TQWT_FJM_TaxItemLGH";
}  // namespace

TQWT_FJM_TaxItemLGH::TQWT_FJM_TaxItemLGH() : xdsl_(kNoTreatyRate) { sl_ = nonlabourRate20; }

// The comparison has to come before the base setter, which replaces the code it compares with.
// Setting the same item again keeps a share entered by hand, such as 50.
void TQWT_FJM_TaxItemLGH::SetSDXM(const std::string& v) {
    if (!sameText(v, sdxm_)) jjbl_ = nonlabourFullShare;
    TQWT_FJM_TaxItem::SetSDXM(v);
}

// A flag set by hand settles the answer at once. Otherwise both the document type and the document
// number of the payee must match the dictionary's, so SetNCXYS(false) does not turn the answer off
// for the group payee. No payee, or a failing dictionary, reads as no.
bool TQWT_FJM_TaxItemLGH::ncxysValue() const {
    if (ncxys_) return true;
    INsrItem* payee = heldPayee();
    if (!payee) return false;
    try {
        auto types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        std::string groupType, groupNumber, zzlx, zzhm;
        types->GetTSZJDM(groupType);
        types->GetNCXYSZJHM(groupNumber);
        payee->GetZZLX(zzlx);
        payee->GetZZHM(zzhm);
        return zzlx == groupType && zzhm == groupNumber;
    } catch (const std::exception& e) {
        LogTypeFailure(kLghClass, "GetNCXYS", e);
        return false;
    }
}

// Dividends of listed companies, the third board and depositary receipts may be taxed on a share.
bool TQWT_FJM_TaxItemLGH::takesReducedShare() const {
    return itemIs({&ISDXMCodeDict::Get0701DM, &ISDXMCodeDict::Get0702DM, &ISDXMCodeDict::Get0709DM});
}

void TQWT_FJM_TaxItemLGH::ClearData() {
    TQWT_FJM_TaxItem::ClearData();
    // Only the flag set by hand is dropped; the part of the answer that rests on the payee is
    // worked out at each read.
    ncxys_ = false;
}

// Exempt income comes off before the share is taken, donations after it. SRE 10000, MSSD 2000,
// JJBL 50 and ZYKCDJZE 500 give a share of 4000 (half of 8000), YNSSDE 3500 and, at 20 per cent,
// YNSE 700. MSXMHJ is only a total for the record here; the taxable amount is not derived from it.
std::int32_t TQWT_FJM_TaxItemLGH::CalcTax_HS(const std::string&) {
    try {
        srehs_ = sre_;
        // Items outside the three are taxed in full whatever share was set. Without this line a
        // JJBL still at its initial 0 would bring their tax to zero.
        if (!takesReducedShare()) jjbl_ = nonlabourFullShare;
        const bool pension = itemIs({&ISDXMCodeDict::Get0708DM});
        if (pension) {
            // The quarter is a lower bound: with SRE 8000 an entered exemption of 1500 is raised
            // to 2000, while one of 2500 stands.
            const Currency quarter = ExemptQuarter(srehs_);
            if (quarter > mssd_) mssd_ = quarter;
        }
        msxmhj_ = zykcdjze_ + mssd_;
        kcjjcxmhj_ = zykcdjze_;
        const Currency taxedShare = Round2(PercentOf(sre_ - mssd_, jjbl_));
        ynssde_ = Max0(taxedShare - kcjjcxmhj_);
        // Halving needs both the payee's flag and the configuration switch; without a
        // configuration nothing is halved. It comes before the tax and the treaty relief, so both
        // rest on the halved amount: 3500 becomes 1750 and the tax 350.
        if (GetNCXYS()) {
            auto config = GetGlobalSysConfig();
            if (config && config->GetNCXYSJB()) ynssde_ = PercentOf(ynssde_, Currency::fromInt(50));
        }
        ynssde_ = Round2(ynssde_);
        sl_ = pension ? nonlabourRate10 : nonlabourRate20;
        ynse_ = Round2(PercentOf(ynssde_, sl_));
        xdjm_ = TreatyRelief(ynse_, ynssde_, xdsl_);
        // settleTax is not used because it does not subtract XDJM. With YNSE 1000, XDJM 200 and
        // YKJSE 900 the amount to pay is -100 and the amount to withhold 800; only the latter is
        // cut off at zero.
        ybtse_ = ynse_ - jmse_ - xdjm_ - ykjse_;
        yingkjse_ = Max0(ynse_ - jmse_ - xdjm_);
        return 0;
    } catch (const std::exception& e) {
        LogTypeFailure(kLghClass, "CalcTax_HS", e);
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemLGH::Verify(const std::string& rowId) {
    TraceScope trace("TQWT_FJM_TaxItemLGH.Verify");
    std::int32_t result = TQWT_FJM_TaxItem::Verify(rowId);
    const std::string id = messageRowId(rowId);
    try {
        // Only the items that may take a reduced share are checked, since the calculation forces
        // JJBL to 100 for the others.
        if (takesReducedShare() && jjbl_ != Currency() && jjbl_ != Currency::fromInt(50) && jjbl_ != nonlabourFullShare)
            fail("JJBL", Format("所得项目[%s]减按计税比例只能是0%%，50%%和100%%。", IncomeItemName(sdxm_)), id, result);
        // The base check compares JMSE alone with the tax. Here the sum counts: 600 and 500
        // against a tax of 1000 fail together though each would pass alone.
        if (jmse_ + xdjm_ > ynse_) fail("JMSE", "协定减免和减免税额的合计不能大于应纳税额。", id, result);
        CheckTreatyRate(*this, xdsl_, id, result);
    } catch (const std::exception& e) {
        LogTypeFailure(kLghClass, "Verify", e);
    }
    return result;
}

std::int32_t TQWT_FJM_TaxItemLGH::GetSLList(std::string& list, std::int32_t& index) {
    TraceScope trace("TQWT_FJM_TaxItemLGH.GetSLList");
    try {
        // The incoming text is the request and the same string carries the answer, so it has to be
        // read before it is overwritten.
        if (sameText(list, "XDSL")) {
            list = TreatyRateChoices(sdxm_, sdyf_);
            index = 0;
            return 0;
        }
        list = TreatyRateLines(sdxm_, sdyf_);
        const char* statutory = itemIs({&ISDXMCodeDict::Get0708DM}) ? "10.00" : "20.00";
        // The index is looked up with the same item and month as the lines above, so that both
        // speak of the same set of rates.
        index = GetCodeDict(&ICodeDictService::GetXDSLCodeDict)->IndexOfXDSL(statutory, sdxm_, sdyf_);
        return 0;
    } catch (const std::exception& e) {
        LogTypeFailure(kLghClass, "GetSLList", e);
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemLGH::GetJJBLList(std::string& list, std::int32_t& index) {
    TraceScope trace("TQWT_FJM_TaxItemLGH.GetJJBLList");
    list = "0\r\n50\r\n100";
    // Points at 100, the full share. The three values are the ones Verify accepts.
    index = 2;
    return 0;
}

// ---- property lease ---------------------------------------------------------------------------

namespace {
constexpr const char* kCczlClass = "TQWT_FJM_TaxItemCCZL";
// Up to this income less exempt income and taxes the expenses are a flat 800.00, above it 20 %.
const Currency leaseFlatLimit = Currency::fromInt(4000);
const Currency leaseFlatExpense = Currency::fromInt(800);
}  // namespace

TQWT_FJM_TaxItemCCZL::TQWT_FJM_TaxItemCCZL() {
    jcfy_ = leaseFlatExpense;
    sl_ = nonlabourRate20;
}

void TQWT_FJM_TaxItemCCZL::ClearData() {
    TQWT_FJM_TaxItem::ClearData();
    // The base clear leaves JCFY alone, so it is reset here; the constructor's 800.00 does not
    // come back with it.
    jcfy_ = Currency();
}

// SRE 5000 with YXKCSF 500 gives a base of 4500, above the limit, so JCFY is 900, MSXMHJ 1400,
// YNSSDE 3600 and the tax at 20 per cent 720. A base of exactly 4000 takes the flat 800, which
// equals 20 per cent of it, so the expenses do not jump at the limit. SL is not set here: the rate
// chosen on the record is used, and Verify judges it.
std::int32_t TQWT_FJM_TaxItemCCZL::CalcTax_HS(const std::string&) {
    try {
        srehs_ = sre_;
        // Donations stay out of the base that decides the expenses; they are deducted only through
        // MSXMHJ.
        const Currency base = srehs_ - mssd_ - yxkcsf_;
        jcfy_ = base > leaseFlatLimit ? PercentOf(base, nonlabourRate20) : leaseFlatExpense;
        sqkcxmhj_ = yxkcsf_;
        msxmhj_ = mssd_ + zykcdjze_ + jcfy_ + yxkcsf_;
        // Small incomes end here at zero: an SRE of 500 is less than the flat expense of 800.
        ynssde_ = Max0(srehs_ - msxmhj_);
        ynse_ = Round2(PercentOf(ynssde_, sl_));
        // Has to come after MSXMHJ and YNSE are set, since settleTax derives its three amounts
        // from them.
        settleTax();
        return 0;
    } catch (const std::exception& e) {
        LogTypeFailure(kCczlClass, "CalcTax_HS", e);
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemCCZL::Verify(const std::string& rowId) {
    TraceScope trace("TQWT_FJM_TaxItemCCZL.Verify");
    std::int32_t result = TQWT_FJM_TaxItem::Verify(rowId);
    const std::string id = messageRowId(rowId);
    try {
        constexpr const char* taxesMsg = "允许扣除的税费不能大于含税收入";
        // SREHS is copied from SRE by the calculation, so the limit is the income as last
        // calculated.
        if (yxkcsf_ > srehs_) fail("YXKCSF", taxesMsg, id, result);
        if (yxkcsf_ < Currency()) fail("YXKCSF", taxesMsg, id, result);
        if (itemIs({&ISDXMCodeDict::Get0899DM})) {
            if (sl_ != nonlabourRate20) fail("SL", Format("[%s]税率只能为20%%", IncomeItemName(sdxm_)), id, result);
        } else if (itemIs({&ISDXMCodeDict::Get0801DM})) {
            if (sl_ != nonlabourRate20 && sl_ != nonlabourRate10)
                fail("SL", Format("[%s]税率只能为10%%或20%%", IncomeItemName(sdxm_)), id, result);
        }
    } catch (const std::exception& e) {
        LogTypeFailure(kCczlClass, "Verify", e);
    }
    return result;
}

std::int32_t TQWT_FJM_TaxItemCCZL::GetSLList(std::string& list, std::int32_t& index) {
    TraceScope trace("TQWT_FJM_TaxItemCCZL.GetSLList");
    try {
        if (itemIs({&ISDXMCodeDict::Get0801DM})) {
            list = "10.00\r\n20.00";
            index = 1;
        } else {
            list = "20.00";
            index = 0;
        }
        return 0;
    } catch (const std::exception& e) {
        LogTypeFailure(kCczlClass, "GetSLList", e);
        return -1;
    }
}

// ---- property transfer ------------------------------------------------------------------------

namespace {
constexpr const char* kCczrsdClass = "TQWT_FJM_TaxItemCCZRSD";
}  // namespace

void TQWT_FJM_TaxItemCCZRSD::ClearData() {
    TQWT_FJM_TaxItem::ClearData();
    yxkcsf_ = Currency();
    ccyz_ = Currency();
}

// SRE 100000, CCYZ 60000, YXKCSF 5000 and QT 1000 give SQKCXMHJ 66000 and, without donations or
// exempt income, YNSSDE 34000. At 20 per cent the tax is 6800.
std::int32_t TQWT_FJM_TaxItemCCZRSD::CalcTax_HS(const std::string&) {
    try {
        srehs_ = sre_;
        // QTHJ is renewed for 0905 only; for other items it keeps the value it was given.
        if (itemIs({&ISDXMCodeDict::Get0905DM})) qthj_ = tzdk_ + qt_;
        // The investment offset is summed into QTHJ only: the tax rests on the original value,
        // the taxes and fees and the other deductions, as every record calculated so far holds.
        sqkcxmhj_ = ccyz_ + yxkcsf_ + qt_;
        msxmhj_ = sqkcxmhj_ + zykcdjze_ + mssd_;
        ynssde_ = Max0(srehs_ - msxmhj_);
        // 0904 may be taxed at one of several rates, so the SL on the record decides. For the
        // other items the formula supplies both SL and YNSE and overwrites an entered rate.
        if (itemIs({&ISDXMCodeDict::Get0904DM})) ynse_ = Round2(PercentOf(ynssde_, sl_));
        else taxByFormula(sdxm_);
        settleTax();
        return 0;
    } catch (const std::exception& e) {
        LogTypeFailure(kCczrsdClass, "CalcTax_HS", e);
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemCCZRSD::Verify(const std::string& rowId) {
    TraceScope trace("TQWT_FJM_TaxItemCCZRSD.Verify");
    std::int32_t result = TQWT_FJM_TaxItem::Verify(rowId);
    const std::string id = messageRowId(rowId);
    try {
        if (yxkcsf_ > srehs_) fail("YXKCSF", "允许扣除的税费不能大于含税收入额", id, result);
        if (yxkcsf_ < Currency()) fail("YXKCSF", Format(kNegativeMsg, "允许扣除的税费"), id, result);
        if (ccyz_ > MaxRecordAmount) fail("CCYZ", Format(kTooLargeMsg, "财产原值"), id, result);
        if (ccyz_ < Currency()) fail("CCYZ", Format(kNegativeMsg, "财产原值"), id, result);
        // The sum needs its own check, because parts that each stay within the limit can exceed it
        // together.
        if (sqkcxmhj_ > MaxRecordAmount) fail("SQKCXMHJ", Format(kTooLargeMsg, "税前扣除项目合计"), id, result);
        // The widest rule for the rate; the voucher rules below narrow it. A rate of 20 without a
        // voucher passes here and fails there.
        if (sl_ != nonlabourRate3 && sl_ != nonlabourRate2 && sl_ != nonlabourRate20)
            fail("SL", Format("[%s]税率只能为3%%或者2%%或者20%%", IncomeItemName(sdxm_)), id, result);
        if (tzdk_ < Currency()) fail("TZDK", "[投资抵扣]不能小于零", id, result);
        if (!itemIs({&ISDXMCodeDict::Get0905DM}) && tzdk_ > Currency())
            fail("TZDK", Format("所得项目为[%s]不允许填写[投资抵扣]", IncomeItemName(sdxm_)), id, result);
        // Only 0904 may go without a voucher of the original value.
        if (!itemIs({&ISDXMCodeDict::Get0904DM}) && sftgccyzpz_ == 0)
            fail("SFTGCCYZPZ", Format("所得项目为[%s]的[是否提供财产原值凭证]必须为是", IncomeItemName(sdxm_)), id,
                 result);
        // Without a voucher the original value, the taxes and the other deductions must all be
        // zero or less and the rate 2 or 3; with one the rate must be 20.
        if (sftgccyzpz_ == 0) {
            if (ccyz_ > Currency()) fail("CCYZ", "不提供财产原值凭证时不允许填写[财产原值]", id, result);
            if (yxkcsf_ > Currency()) fail("YXKCSF", "不提供财产原值凭证时不允许填写[允许扣除的税费]", id, result);
            if (sl_ != nonlabourRate2 && sl_ != nonlabourRate3) fail("SL", "不提供财产原值凭证时[税率]只能为2%或者3%", id, result);
            if (qt_ > Currency()) fail("QT", "不提供财产原值凭证时不允许填写[其他]", id, result);
        } else if (sl_ != nonlabourRate20) {
            fail("SL", "提供财产原值凭证时[税率]只能为20%", id, result);
        }
    } catch (const std::exception& e) {
        LogTypeFailure(kCczrsdClass, "Verify", e);
    }
    return result;
}

std::int32_t TQWT_FJM_TaxItemCCZRSD::GetSLList(std::string& list, std::int32_t& index) {
    // The views ask from another library: a missing dictionary is an answer, not an exception.
    try {
        list = itemIs({&ISDXMCodeDict::Get0904DM}) ? "3.00\r\n2.00\r\n20.00" : "20.00";
        index = 0;
        return 0;
    } catch (const std::exception& e) {
        LogTypeFailure(kCczrsdClass, "GetSLList", e);
        return -1;
    }
}

// ---- incidental income ------------------------------------------------------------------------

namespace {
constexpr const char* kOrsdClass = "TQWT_FJM_TaxItemORSD";
}  // namespace

// No expenses are deducted here, only donations and exempt income, so KCJJCXMHJ comes out of
// settleTax equal to ZYKCDJZE.
std::int32_t TQWT_FJM_TaxItemORSD::CalcTax_HS(const std::string&) {
    try {
        srehs_ = sre_;
        msxmhj_ = zykcdjze_ + mssd_;
        ynssde_ = Max0(srehs_ - msxmhj_);
        // Every incidental item is taxed with the flat formula of 1001.
        taxByFormula(ItemCode(&ISDXMCodeDict::Get1001DM));
        settleTax();
        return 0;
    } catch (const std::exception& e) {
        LogTypeFailure(kOrsdClass, "CalcTax_HS", e);
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemORSD::Verify(const std::string& rowId) {
    TraceScope trace("TQWT_FJM_TaxItemORSD.Verify");
    std::int32_t result = TQWT_FJM_TaxItem::Verify(rowId);
    const std::string id = messageRowId(rowId);
    try {
        // Months are compared as text, which follows the calendar because year and month have
        // fixed widths: "201912" sorts before "202001".
        if (itemIs({&ISDXMCodeDict::Get1008DM}) && sdyf_ < "202001")
            fail("SDXM",
                 "该所得项目于2020年1月属期正式生效，若之前属期取得了该项所得，请填写到“其他偶然所得”项目中。", id,
                 result);
    } catch (const std::exception& e) {
        LogTypeFailure(kOrsdClass, "Verify", e);
    }
    return result;
}

std::int32_t TQWT_FJM_TaxItemORSD::GetSLList(std::string& list, std::int32_t& index) {
    list = "20.00";
    index = 0;
    return 0;
}

}  // namespace qwt::nonres
