/*
 * Calculates and checks one payee's labour-income record for one month, with rules that depend on
 * the income item. Calc stores the expense FY and, for some kinds, the business-development cost
 * and the basic deduction. Verify runs the base checks and then its own, which compare the stored
 * FY with the default one and use it to limit the tax-free income, so Calc should have run after
 * the last change of income or item. The deductions sit in bqqtkc_, which also supplies both
 * totals.
 */
#include "wagetax/core/records/taxitem_lwbc.h"

#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/globalaccess.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {



namespace {

// Sums and differences of amounts held wide enough that they cannot wrap round.
__extension__ typedef __int128 Wide;

constexpr const char* kLwbcClass = "TQWT_YKYJ_TaxItemLWBC";

// This is the commission kinds plus 0489. In the checks it selects only the wording of messages;
// the amount rules there depend on isCommission.
bool isContinuousLWBC(const std::string& sdxm) {
    return IsItemCode(sdxm, {&ISDXMCodeDict::Get0402DM, &ISDXMCodeDict::Get0403DM, &ISDXMCodeDict::Get0489DM});
}

// The two commission kinds, which carry the business-development cost.
bool isCommission(const std::string& sdxm) {
    return IsItemCode(sdxm, {&ISDXMCodeDict::Get0402DM, &ISDXMCodeDict::Get0403DM});
}

// The monthly basic deduction of continuous labour in the income month.
Currency basicDeduction(const std::string& sdyf) {
    return GetCodeDict(&ICodeDictService::GetZHCSCodeDict)->GetYZSFYKCSBySDYF(sdyf);
}

// Turns a getter that fills an out-parameter into one that returns its value, so the caller can
// pass the getter itself as an argument. The dictionary must not be null.
std::string read(IRZSGCYLXCodeDict* dict, void (IRZSGCYLXCodeDict::*reader)(std::string&)) {
    std::string out;
    (dict->*reader)(out);
    return out;
}

// Whether the sum of the amounts is greater than `limit`, without the sum wrapping round.
bool sumExceeds(Currency limit, std::initializer_list<Currency> amounts) {
    Wide sum = 0;
    for (Currency c : amounts) sum += c.raw();
    // Reaching the limit is allowed: 600 + 400 against 1,000 passes, 600 + 401 does not. A
    // negative amount lowers the sum.
    return sum > limit.raw();
}

// max(0, SRE - FY) held wide: the checks compare with it exactly.
Wide netIncome(Currency sre, Currency fy) {
    // The cast has to come before the subtraction; casting the finished difference would be too
    // late to keep it from wrapping.
    const Wide net = static_cast<Wide>(sre.raw()) - fy.raw();
    // With an income of 500 and an expense of 800 the result is 0, so a positive tax-free amount
    // is then too large.
    return net > 0 ? net : 0;
}

}  // namespace

TQWT_YKYJ_TaxItemLWBC::TQWT_YKYJ_TaxItemLWBC() : bqqtkc_(makeCom<TQWT_YKYJ_BQQTKC>()) {}

// The deductible taxes are part of BQQTKCHJ already; every kind counts them once.
Currency TQWT_YKYJ_TaxItemLWBC::GetKCJJCHJ() { return bqqtkc_->total(); }

// YXKCDSF is not part of this figure, unlike in GetKCJJCHJ.
Currency TQWT_YKYJ_TaxItemLWBC::GetQTJE() { return bqqtkc_->GetJCFY() + bqqtkc_->GetQT() + bqqtkc_->GetZYCB(); }

void TQWT_YKYJ_TaxItemLWBC::GetKey(std::string& out) {
    // The base key stands in only while the record has no WYID, so the key of a record changes
    // once it is given one.
    GetWYID(out);
    if (out.empty()) TQWT_YKYJ_TaxItem::GetKey(out);
}

void TQWT_YKYJ_TaxItemLWBC::Reset() {
    TQWT_YKYJ_TaxItem::Reset();
    bqqtkc_->Clear();
}

void TQWT_YKYJ_TaxItemLWBC::CopyFrom(IBusinessObject* source) {
    TQWT_YKYJ_TaxItem::CopyFrom(source);
    CopyNestedAmounts(source, static_cast<IQWT_YKYJ_TaxItemLWBC*>(this),
                      {"BQQTKC.NJ", "BQQTKC.SYJKBX", "BQQTKC.SYYLBX", "BQQTKC.QT", "BQQTKC.JCFY", "BQQTKC.YXKCDSF",
                       "BQQTKC.ZYCB"});
}

void TQWT_YKYJ_TaxItemLWBC::Calc(const std::string&) {
    CalcTrace trace(kLwbcClass);
    try {
        std::string sdxm, sdyf;
        GetSDXM(sdxm);
        GetSDYF(sdyf);
        const Currency sre = GetSRE();
        if (isCommission(sdxm)) {
            // FY must be set first because ZYCB is based on what remains after it. An income of
            // 10,000 gives FY 2,000 and ZYCB 25% of 8,000 = 2,000.
            fy_ = RoundedPercent(sre, 20);
            bqqtkc_->SetZYCB(RoundedPercent(sre - fy_, 25));
            // The lookup comes last, so if it fails, FY and ZYCB are already updated while jcfy_
            // keeps its former value.
            jcfy_ = basicDeduction(sdyf);
            return;
        }
        fy_ = GetDefaultFY();
        // Of the kinds that reach this point only 0489 gets the basic deduction. For the others
        // jcfy_ is left as it was, and ZYCB is not touched for any of them.
        if (IsItemCode(sdxm, {&ISDXMCodeDict::Get0489DM})) jcfy_ = basicDeduction(sdyf);
    } catch (const std::exception& e) {
        LogError(std::string("[") + kLwbcClass + ".Calc]" + e.what());
    }
}

std::int32_t TQWT_YKYJ_TaxItemLWBC::Verify(const std::string& rowId) {
    TraceScope trace(std::string(kLwbcClass) + ".Verify");
    std::int32_t result = TQWT_YKYJ_TaxItem::Verify(rowId);
    checks(rowId, result);
    return result;
}

void TQWT_YKYJ_TaxItemLWBC::checks(const std::string& rowId, std::int32_t& result) {
    RecordChecks c(this, rowId, result);
    try {
        std::string sdxm;
        GetSDXM(sdxm);
        const bool continuous = isContinuousLWBC(sdxm);
        const bool commission = isCommission(sdxm);
        // Put before the word for income in the messages, which thus speak of the current period
        // for the continuous kinds only.
        const std::string p = continuous ? "本期" : "";
        const Currency sre = GetSRE();
        const Currency nj = bqqtkc_->GetNJ(), syjkbx = bqqtkc_->GetSYJKBX(), syylbx = bqqtkc_->GetSYYLBX();
        const Currency qt = bqqtkc_->GetQT(), yxkcdsf = bqqtkc_->GetYXKCDSF(), zycb = bqqtkc_->GetZYCB();
        const Currency zero;

        // 1. The payee's employment type must fit the kind; only while the declaration is of the
        // current withholding month.
        ComPtr<ISystemBusinessInfo> periods = GetGlobalSystemBusinessInfo();
        std::string periodSdyf, periodKjyf;
        if (periods) {
            periods->GetSDYF(periodSdyf);
            periods->GetKJYF(periodKjyf);
        }
        ComPtr<INsrItem> payee;
        // The months compare as text, which gives calendar order for "yyyyMM". If the periods or
        // the payee cannot be had, the employment check is skipped and nothing is reported.
        if (periods && periodSdyf >= periodKjyf) GetNsrItem(payee);
        if (payee) {
            auto types = GetCodeDict(&ICodeDictService::GetRZSGCYLXCodeDict);
            // The dictionary hands out its codes as text, so the payee's number is converted once
            // for the comparisons below.
            const std::string rzsglx = std::to_string(payee->GetRZSGLX());
            auto nameOf = [&](const std::string& code) {
                std::string name;
                types->GetNameByCode(code, name);
                return name;
            };
            auto requireType = [&](void (ISDXMCodeDict::*item)(std::string&),
                                   void (IRZSGCYLXCodeDict::*type)(std::string&)) {
                // Returning early for other items lets the three rules be called one after
                // another; at most the one that fits the record's item can report.
                if (!IsItemCode(sdxm, {item})) return;
                const std::string code = read(types.get(), type);
                if (rzsglx != code)
                    c.error("XM", Format("【人员信息采集】中人员的任职受雇从业类型为[%s]才允许填写该所得项目。", nameOf(code)));
            };
            requireType(&ISDXMCodeDict::Get0402DM, &IRZSGCYLXCodeDict::GetInsuranceAgentCode);
            requireType(&ISDXMCodeDict::Get0403DM, &IRZSGCYLXCodeDict::GetSecuritiesBrokerCode);
            requireType(&ISDXMCodeDict::Get0489DM, &IRZSGCYLXCodeDict::GetInternCode);
            // Here the rule is reversed: these items refuse one type, the employee, and accept the
            // others.
            if (IsItemCode(sdxm, {&ISDXMCodeDict::Get0401DM, &ISDXMCodeDict::Get0499DM})) {
                const std::string employee = read(types.get(), &IRZSGCYLXCodeDict::GetEmployeeCode);
                if (rzsglx == employee)
                    c.error("XM",
                            Format("【人员信息采集】中人员的任职受雇从业类型为[%s]不允许填写该所得项目。", nameOf(employee)));
            }
        }

        // 2. The deductions may not exceed the income.
        if (commission) {
            // The cost counts only for commissions; for the other kinds a ZYCB other than zero is
            // refused further down. With an income of 1,000, amounts of 400, 300 and 300 just
            // pass.
            if (sumExceeds(sre, {qt, yxkcdsf, zycb}))
                c.error("SRE", "其他+允许扣除的税费+展业成本不能大于本期收入，请检查。");
        } else if (sumExceeds(sre, {qt, yxkcdsf})) {
            c.error("SRE", Format("其他+允许扣除的税费不能大于%s收入，请检查。", p));
        }

        // 3 to 7. Annuity is not for labour; health insurance and the tax-deferred pension have caps.
        if (nj != zero) c.notAllowed("BQQTKC.NJ", "年金");
        // The general limit is tested first, so an amount gets either that message or the one
        // about the cap. Exactly 200 passes.
        if (syjkbx > MaxRecordAmount) {
            c.tooLarge("BQQTKC.SYJKBX", "商业健康保险费");
        } else if (syjkbx > Currency::fromInt(200)) {
            c.hintAsError("BQQTKC.SYJKBX", Format("填写的[商业健康保险费]超过上限[%s]元，请确认是否已正确填写？",
                                                  FormatCurrency("#0.00", Currency::fromInt(200))));
        }
        if (syjkbx < zero) c.negative("BQQTKC.SYJKBX", "商业健康保险费");
        if (syylbx < zero) c.negative("BQQTKC.SYYLBX", "税延养老保险费");
        if (syylbx > MaxRecordAmount) {
            c.tooLarge("BQQTKC.SYYLBX", "税延养老保险费");
        } else if (syylbx > zero) {
            // The cap is asked for only when there is an amount to hold against it.
            const Currency cap = SyylbxMonthlyCap();
            if (syylbx > cap)
                c.hintAsError("BQQTKC.SYYLBX", Format("税延养老保险费每月最多允许扣除%s元，您填写的值已超上限，请注意。",
                                                      FormatCurrency("#0.00", cap)));
        }

        // 8, 9. The expense follows the labour table; the tax-free part stays within the net income.
        if (fy_ != GetDefaultFY())
            c.error("FY", Format("当%s收入小于4000时，费用等于800，%s收入大于4000时，费用等于%s收入的20%%。", p, p, p));
        // The limit uses the stored expense, not the default one. With an income of 5,000 and FY
        // 1,000, tax-free income up to 4,000 passes.
        if (static_cast<Wide>(GetMSSD().raw()) > netIncome(sre, fy_)) {
            c.error("MSSD", Format("%s免税收入不能大于(%s收入-费用)，", p, p) +
                                (continuous ? "费用等于本期收入的20%"
                                            : "其中当收入小于4000时，费用等于800，收入大于4000时，费用等于收入的20%。"));
        }

        // 10 to 16. The entered deductions.
        using enum OtherCheck;
        // Unlike the wage record, this one leaves out the checks that refuse YXKCDSF and ZYCB,
        // because labour income may carry them; their own tests follow.
        CheckOtherDeductions(c, *this, *bqqtkc_, {JcfyNegative, QtNegative, QtTooLarge, QtRemark});
        if (yxkcdsf < zero) c.negative("BQQTKC.YXKCDSF", "允许扣除的税费");
        if (yxkcdsf > MaxRecordAmount) c.tooLarge("BQQTKC.YXKCDSF", "允许扣除的税费");
        if (commission) {
            if (zycb < zero) c.negative("BQQTKC.ZYCB", "展业成本");
            if (zycb > MaxRecordAmount) c.tooLarge("BQQTKC.ZYCB", "展业成本");
        } else if (zycb != zero) {
            c.notAllowed("BQQTKC.ZYCB", "展业成本");
        }
    } catch (const std::exception& e) {
        LogError(std::string("[") + kLwbcClass + ".Verify]" + e.what());
    }
    // This stands after the handler so that findings made before an exception still reach the
    // caller.
    result = c.result();
}

}  // namespace qwt::wagetax
