#include "wagetax/core/records/taxitem_gzxj.h"

#include <algorithm>
#include <stdexcept>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/dicts_edu.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/globalaccess.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kVerifyTag = "TQWT_YKYJ_TaxItemGZXJ.Verify";

// Monthly amounts behind the caps of the accumulated loan-interest and elderly-support deductions.
// The elderly-support standard rose from 2,000.00 to 3,000.00 a month for income months from
// 2023-01 on; a cap of 2,000.00 there would refuse the deduction a payee is entitled to.
const Currency kMonthlyLoanInterest = Currency::fromInt(1000);
const Currency kMonthlyElderlySupportBefore2023 = Currency::fromInt(2000);
const Currency kMonthlyElderlySupportFrom2023 = Currency::fromInt(3000);
constexpr const char* kElderlySupportRaisedFrom = "202301";

// Takes the standard from the first six characters: "202212" gives 2,000.00 and "202301" gives
// 3,000.00. The digit test is needed because letters sort after digits, so "2023AB" would
// otherwise compare as later than "202301".
Currency monthlyElderlySupport(const std::string& sdyf) {
    // "yyyyMM" compares as text; a month that is no "yyyyMM" keeps the earlier standard.
    const bool raised = sdyf.size() >= 6 && sdyf.compare(0, 6, kElderlySupportRaisedFrom) >= 0 &&
                        std::all_of(sdyf.begin(), sdyf.begin() + 6, [](char c) { return c >= '0' && c <= '9'; });
    return raised ? kMonthlyElderlySupportFrom2023 : kMonthlyElderlySupportBefore2023;
}
// The commercial health-insurance amount above which the entry is flagged.

ComPtr<ISysConfig> sysConfig() {
    // Throwing here lets the callers use the result without a null test of their own.
    ComPtr<ISysConfig> config = GetGlobalSysConfig();
    if (!config) throw ServiceError("创建全局访问接口失败！");
    return config;
}

// The month number of an income month "yyyyMM"; 0 when its fifth and sixth characters are no number.
std::int64_t monthNumber(const std::string& sdyf) {
    // "202307" gives 7. A result of 0 turns the accumulated caps into 0, so a positive accumulated
    // loan, rent or elderly-support amount is then reported.
    if (sdyf.size() < 6) return 0;
    std::int64_t month = 0;
    for (char c : sdyf.substr(4, 2)) {
        if (c < '0' || c > '9') return 0;
        month = month * 10 + (c - '0');
    }
    return month;
}

// The limit itself is still allowed; only an amount above it is out of range.
bool exceedsRange(Currency v) { return v > MaxRecordAmount; }

// The monthly basic deduction of the comprehensive parameters for the declaration month.
Currency monthBasicDeduction() {
    return GetCodeDict(&ICodeDictService::GetZHCSCodeDict)->GetYZSFYKCSBySDYF(DeclarationMonth());
}

// The slot of the wage records' basic deduction in a run of records.
constexpr char kBasicDeductionSlot = 0;

// What a record without an additional-deduction part reads: nothing in any of its amounts. It is
// shared, so it takes no references and refuses every write.
class BlankAdditional final : public TQWT_YKYJ_BQZXFJKC {
public:
    std::int32_t AddRef() override { return 1; }
    std::int32_t Release() override { return 1; }
    void SetZNJYZC(Currency) override { refuse(); }
    void SetDBYLZC(Currency) override { refuse(); }
    void SetJXJYZC(Currency) override { refuse(); }
    void SetZFDKLXZC(Currency) override { refuse(); }
    void SetZFZJZC(Currency) override { refuse(); }
    void SetSYLRZC(Currency) override { refuse(); }
    void Clear() override {}

private:
    [[noreturn]] static void refuse() { throw std::logic_error("a blank additional-deduction part is read only"); }
};

}  // namespace

TQWT_YKYJ_BQZXFJKC& TQWT_YKYJ_TaxItemGZXJ::AdditionalPart::make(IBusinessObject& owner) const {
    auto* part = part_.load(std::memory_order_acquire);
    if (part) return *part;
    auto* fresh = new OwnedPart<TQWT_YKYJ_BQZXFJKC>(owner);
    if (part_.compare_exchange_strong(part, fresh, std::memory_order_acq_rel)) return *fresh;
    delete fresh;  // another thread made it first; `part` holds its
    return *part;
}

TQWT_YKYJ_BQZXFJKC& TQWT_YKYJ_TaxItemGZXJ::AdditionalPart::read() const {
    static BlankAdditional blank;
    auto* part = part_.load(std::memory_order_acquire);
    return part ? static_cast<TQWT_YKYJ_BQZXFJKC&>(*part) : blank;
}

TQWT_YKYJ_TaxItemGZXJ::TQWT_YKYJ_TaxItemGZXJ() {
    // For wages the basic deduction is added to KCJJCHJ on its own, not through BQQTKCHJ.
    bqqtkc_.SetTJJCFY(false);
    // The per-month reading holds the basic deduction even before the parameter rules are first
    // downloaded, when the dictionary's plain reading is still 0.
    // Once for a run of records (RecordRun); a failed reading is not kept: the next record asks
    // again, and raises as this one does.
    bqqtkc_.SetJCFY(RecordRun::once(&kBasicDeductionSlot, monthBasicDeduction));
}

// The getter is not const, so the cast lets const methods such as CalcLJZXFJKCCaps read the month.
std::string TQWT_YKYJ_TaxItemGZXJ::sdyf() const {
    std::string out;
    const_cast<TQWT_YKYJ_TaxItemGZXJ*>(this)->GetSDYF(out);
    return out;
}

Currency TQWT_YKYJ_TaxItemGZXJ::GetKCJJCHJ() {
    return bqqtkc_.GetBQQTKCHJ() + bqzxkc_.GetBQZXKCHJ() + bqzxfjkc_.read().GetBQZXFJKCHJ() + bqqtkc_.GetJCFY();
}

void TQWT_YKYJ_TaxItemGZXJ::Reset() {
    TQWT_YKYJ_TaxItem::Reset();
    bqqtkc_.Clear();  // keeps JCFY and TJJCFY
    bqzxkc_.Clear();
    bqzxfjkc_.clear();  // a part never made stays unmade: it reads as cleared
    ljzxfjkc_.clear();
}

void TQWT_YKYJ_TaxItemGZXJ::CopyFrom(IBusinessObject* source) {
    TQWT_YKYJ_TaxItem::CopyFrom(source);
    // JCFY is among the copied amounts, so the copy takes over the source's basic deduction in
    // place of the one its own constructor looked up.
    CopyNestedAmounts(source, this,
                      {"BQZXKC.JBYLAOBXF",   "BQZXKC.JBYLBXF",     "BQZXKC.SYBXF",       "BQZXKC.ZFGJJ",
                       "BQZXFJKC.ZNJYZC",    "BQZXFJKC.DBYLZC",    "BQZXFJKC.JXJYZC",    "BQZXFJKC.SYLRZC",
                       "BQZXFJKC.ZFDKLXZC",  "BQZXFJKC.ZFZJZC",    "LJZXFJKC.ZNJYZC",    "LJZXFJKC.DBYLZC",
                       "LJZXFJKC.JXJYZC",    "LJZXFJKC.SYLRZC",    "LJZXFJKC.ZFDKLXZC",  "LJZXFJKC.ZFZJZC",
                       "BQQTKC.NJ",          "BQQTKC.SYJKBX",      "BQQTKC.SYYLBX",      "BQQTKC.QT",
                       "BQQTKC.JCFY"});
}

void TQWT_YKYJ_TaxItemGZXJ::Calc(const std::string&) {
    CalcTrace trace("TQWT_YKYJ_TaxItemGZXJ");
    try {
        const ApportionRule rule = ApportionRuleOf(sygs_);
        // The income is worked out completely before SetSRE is called, so a failure in the
        // calculation leaves the old SRE in place and is only logged.
        if (rule != ApportionRule::None) SetSRE(ApportionedIncome(rule, jnts_, jwts_, jnzf_, jwzf_, GetSRE()));
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKYJ_TaxItemGZXJ.Calc]") + e.what());
    }
}

// For "202307" the loan cap is 7 x 1,000 = 7,000 and the elderly-support cap 7 x 3,000 = 21,000.
// One monthly standard can stand for all months of the year so far because the raise took effect
// in a January.
TQWT_YKYJ_TaxItemGZXJ::AccumulatedCaps TQWT_YKYJ_TaxItemGZXJ::CalcLJZXFJKCCaps() const {
    const std::int64_t months = monthNumber(sdyf());
    AccumulatedCaps caps;
    caps.rent = GetCodeDict(&ICodeDictService::GetZFZJDKJECodeDict)->GetMaxDeductionAmount().mulInt(months);
    caps.loanInterest = kMonthlyLoanInterest.mulInt(months);
    caps.elderlySupport = monthlyElderlySupport(sdyf()).mulInt(months);
    return caps;
}

std::int32_t TQWT_YKYJ_TaxItemGZXJ::Verify(const std::string& rowId) {
    TraceScope trace(kVerifyTag);
    // The base checks run while this object is being built, and their result is its starting
    // value, so errors found there are not lost.
    RecordChecks checks(this, rowId, TQWT_YKYJ_TaxItem::Verify(rowId));
    try {
        verifyOwn(checks);
    } catch (const std::exception& e) {
        // The checks end here; what was found so far stands.
        LogError(std::string("[TQWT_YKYJ_TaxItemGZXJ.Verify]") + e.what());
    }
    return checks.result();
}

// The groups run in a fixed order, and an exception in one of them skips those after it.
void TQWT_YKYJ_TaxItemGZXJ::verifyOwn(RecordChecks& checks) {
    checkSpecialDeductions(checks);
    checkAdditionalDeductions(checks);
    checkOtherDeductions(checks);
    if (ApportionChecked(sygs_)) CheckApportionment(checks, jnts_, jwts_, jnzf_, jwzf_);
}

void TQWT_YKYJ_TaxItemGZXJ::checkSpecialDeductions(RecordChecks& checks) {
    const struct {
        Currency value;
        const char* path;
        const char* caption;
    } insurances[] = {
        {bqzxkc_.GetJBYLBXF(), "BQZXKC.JBYLBXF", "基本医疗保险费"},
        {bqzxkc_.GetJBYLAOBXF(), "BQZXKC.JBYLAOBXF", "基本养老保险费"},
        {bqzxkc_.GetSYBXF(), "BQZXKC.SYBXF", "失业保险费"},
    };
    for (const auto& item : insurances) {
        // The range and sign tests are separate, but one amount can fail only one of them.
        if (exceedsRange(item.value)) checks.tooLarge(item.path, item.caption);
        if (item.value < Currency()) checks.negative(item.path, item.caption);
    }

    const Currency zfgjj = bqzxkc_.GetZFGJJ();
    if (exceedsRange(zfgjj)) {
        checks.tooLarge("BQZXKC.ZFGJJ", "住房公积金");
    } else {
        // The configuration and the local cap are consulted only for an amount within the general
        // range, so an oversized one gets a single message.
        auto config = sysConfig();
        if (config->GetCheckZFGJJSX()) {
            // The cap is rounded before the comparison, so the test and the message text work from
            // the same figure. With a cap of 3,000.00, an amount of 3,000.00 passes and 3,000.01
            // is reported.
            const Currency cap = RoundMoney(GetCodeDict(&ICodeDictService::GetZHCSCodeDict)->GetZYKCGJJBySDYF(sdyf()));
            if (zfgjj > cap) {
                const std::string capText = cap.toString(2);
                // This setting decides the severity: when it is on, going over the cap is only a
                // hint and the record can still pass; when it is off, it is an error.
                if (config->GetCXGJJYXKC())
                    checks.hint("BQZXKC.ZFGJJ", Format("您填写的公积金已超过本地可扣除上限%s元，请注意。", capText));
                else
                    checks.error("BQZXKC.ZFGJJ",
                                 Format("您填写的公积金已超过本地可扣除上限%s元，按政策规定只能按上限标准扣除，请修改。"
                                        "并请确认填写的收入是否已包含单位缴纳公积金超过上限部分。",
                                        capText));
            }
        }
    }
    if (zfgjj < Currency()) checks.negative("BQZXKC.ZFGJJ", "住房公积金");

    // This compares the total of the special deductions, not the single amounts, and stays a hint
    // because such a month is unusual but possible. Equal amounts raise nothing.
    if (GetSRE() < bqzxkc_.GetBQZXKCHJ())
        checks.hint("BQZXKC.BQZXKCHJ", "本期专项扣除一般不会大于本期收入，请注意核实。");
}

void TQWT_YKYJ_TaxItemGZXJ::checkAdditionalDeductions(RecordChecks& checks) {
    TQWT_YKYJ_BQZXFJKC& month = bqzxfjkc_.read();
    TQWT_YKYJ_BQZXFJKC& sum = ljzxfjkc_.read();
    if (month.GetZFDKLXZC() > Currency() && month.GetZFZJZC() > Currency())
        checks.error("BQZXFJKC.ZFDKLXZC", "住房贷款利息支出和租房租金支出不允许同时填写");

    const Currency loan = sum.GetZFDKLXZC();
    const Currency rent = sum.GetZFZJZC();
    const Currency elderly = sum.GetSYLRZC();
    const struct {
        Currency value;
        const char* path;
        const char* message;
    } accumulated[] = {
        {sum.GetZNJYZC(), "LJZXFJKC.ZNJYZC", "累计子女教育不能小于0"},
        {sum.GetDBYLZC(), "LJZXFJKC.DBYLZC", "累计大病医疗不能小于0"},
        {sum.GetJXJYZC(), "LJZXFJKC.JXJYZC", "累计继续教育不能小于0"},
        {elderly, "LJZXFJKC.SYLRZC", "累计赡养老人不能小于0"},
        {loan, "LJZXFJKC.ZFDKLXZC", "累计住房贷款利息不能小于0"},
        {rent, "LJZXFJKC.ZFZJZC", "累计住房租金不能小于0"},
    };
    for (const auto& item : accumulated)
        if (item.value < Currency()) checks.error(item.path, item.message);

    if (loan > Currency() && rent > Currency()) {
        // The message points at the column the user changed last.
        std::string changed;
        GetTagValue("COL_USERCHANGE", changed);
        if (sameText(changed, "LJZXFJKC.ZFDKLXZC"))
            checks.error("LJZXFJKC.ZFDKLXZC", "已填写了住房租金支出扣除额，不允许同时享受这两项扣除");
        else if (sameText(changed, "LJZXFJKC.ZFZJZC"))
            checks.error("LJZXFJKC.ZFZJZC", "已填写了住房贷款利息支出扣除额，不允许同时享受这两项扣除");
        else
            checks.error("LJZXFJKC.ZFDKLXZC", "纳税人不得同时享受住房贷款利息专项附加扣除和住房租金专项附加扣除");
    }

    if (loan > Currency() || rent > Currency() || elderly > Currency()) {
        const AccumulatedCaps caps = CalcLJZXFJKCCaps();
        const struct {
            Currency value, cap;
            const char* path;
            const char* caption;
        } capped[] = {
            {loan, caps.loanInterest, "LJZXFJKC.ZFDKLXZC", "住房贷款利息支出"},
            {rent, caps.rent, "LJZXFJKC.ZFZJZC", "住房租金支出"},
            {elderly, caps.elderlySupport, "LJZXFJKC.SYLRZC", "赡养老人支出"},
        };
        for (const auto& item : capped)
            if (item.value > Currency() && item.value > item.cap)
                checks.error(item.path, Format("当前税款所属期，【%s】不能超过最大扣除额度【%s】元", item.caption,
                                               item.cap.toPlainString()));
    }
}

void TQWT_YKYJ_TaxItemGZXJ::checkOtherDeductions(RecordChecks& checks) {
    const Currency sre = GetSRE();

    const Currency nj = bqqtkc_.GetNJ();
    // An annuity of zero needs no qualification, so the flag starts as true and the agent record
    // is consulted only for a positive amount.
    bool qualified = true;
    if (nj > Currency()) {
        // Without an agent record the filing is as unknown as it is absent.
        ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
        qualified = agent && agent->GetNJBABZ() == 1;
        if (!qualified)
            checks.error("BQQTKC.NJ", "系统未获取到本单位的年金申报资格，请到主管税务机关备案后重新获取税务局信息。");
    }
    // Without the qualification the range and cap checks are skipped, since the amount is refused
    // already. The sign and income checks after this block run in either case.
    if (qualified) {
        if (exceedsRange(nj)) {
            checks.tooLarge("BQQTKC.NJ", "年金");
        } else {
            auto config = sysConfig();
            if (config->GetCheckNJSX()) {
                const Currency cap =
                    RoundMoney(GetCodeDict(&ICodeDictService::GetZHCSCodeDict)->GetZYKCNJBySDYF(sdyf()));
                if (nj > cap) {
                    const std::string capText = cap.toString(2);
                    // Over the cap, the amount is an error unless the setting allows it. Where it
                    // is allowed, the hint appears only while the record has no error so far, base
                    // checks included; the housing-fund hint has no such condition.
                    if (!config->GetCXNJYXKC())
                        checks.error("BQQTKC.NJ", Format("您填写的【年金】已超过本地缴存上限[%s]，请修改。", capText));
                    else if (checks.result() != -1)
                        checks.hint("BQQTKC.NJ", Format("您填写的【年金】已超过本地缴存上限[%s]，请注意。", capText));
                }
            }
        }
    }
    if (nj < Currency()) checks.negative("BQQTKC.NJ", "年金");
    if (sre < nj) checks.hint("BQQTKC.NJ", "企业（职业）年金一般不会大于本期收入，请注意核实。");

    const Currency syjkbx = bqqtkc_.GetSYJKBX();
    // The cap check is left out for an amount beyond the general range, which avoids a second
    // message about the same excess.
    if (exceedsRange(syjkbx))
        checks.tooLarge("BQQTKC.SYJKBX", "商业健康保险费");
    else
        CheckHealthInsuranceCap(checks, syjkbx);
    if (syjkbx < Currency()) checks.negative("BQQTKC.SYJKBX", "商业健康保险费");

    const Currency syylbx = bqqtkc_.GetSYYLBX();
    CheckSyylbxCap(checks, syylbx);
    if (syylbx < Currency()) checks.negative("BQQTKC.SYYLBX", "税延养老保险费");

    using enum OtherCheck;
    // The shared checks are split into two calls so that the comparison of QT with the income
    // comes between the amount checks and the remark check. The last two checks refuse YXKCDSF and
    // ZYCB, which do not belong to wages.
    CheckOtherDeductions(checks, *this, bqqtkc_, {JcfyNegative, QtNegative, QtTooLarge});
    if (sre < bqqtkc_.GetQT()) checks.hint("BQQTKC.QT", "本期其他扣除的其他一般不会大于本期收入，请注意核实。");
    CheckOtherDeductions(checks, *this, bqqtkc_, {QtRemark, YxkcdsfNotAllowed, ZycbNotAllowed});
}

}  // namespace qwt::wagetax
