/*
 * Holds the behaviour income records share: checks, donation deduction and closing tax sums, all
 * working on the record's own amount fields. Order matters: taxByFormula reads SDYF and YNSSDE and
 * yields YNSE, and closeTax then combines it with JMSE and YKJSE. Verify judges the stored amounts
 * without recalculating them, so it reflects the last calculation or setter. Verify, CalcZYKCJZE
 * and donationByItemBase catch standard exceptions and log them instead of passing them on.
 */
#include "classinc/core/records/taxitem.h"

#include <exception>

#include "kernel/getters.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts_deduct.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::classinc {

namespace {
constexpr std::int32_t kRecordFailureCode = 1000001;
const Currency zeroAmount;
const Currency kZeroIncomeTolerance = Currency::fromRaw(10);  // 0.001
}  // namespace

TQWT_FLSD_TaxItem::TQWT_FLSD_TaxItem() {
    try {
        RequireBaseFuncs()->NewUniqueName(wyid_);
    } catch (const std::exception& e) {
        // Only while the host shuts down; the manager gives a loaded record its stored id.
        LogError(std::string("[TQWT_FLSD_TaxItem.Create]") + e.what());
    }
    errorInfo_ = CreateErrorInfo();
}

void TQWT_FLSD_TaxItem::CopyFrom(IBusinessObject* source) {
    // The published values come first: writing NSRID can drop a held payee, so the source's payee
    // is taken over afterwards. A source that is not a tax item gives no payee.
    TBusinessObject::CopyFrom(source);
    auto other = queryAs<IQWT_FLSD_TaxItem>(source);
    if (!other) return;
    ComPtr<INsrItem> payee;
    other->GetNsrItem(payee);
    payee_.hold(payee.get());
}

void TQWT_FLSD_TaxItem::SetNSRID(const std::string& v) {
    if (v == nsrid_) return;
    nsrid_ = v;
    if (INsrItem* held = payee_.held()) {
        std::string heldId;
        held->GetNSRID(heldId);
        // A held payee stays only if its own id matches the new one; otherwise the record would
        // pair one person's id with another's details.
        if (!sameText(heldId, v)) payee_.set(nullptr);
    }
}

// ---- tag --------------------------------------------------------------------------------------

void TQWT_FLSD_TaxItem::SetTagValue(const std::string& key, const std::string& value) { SetParam(tag_, key, value); }
void TQWT_FLSD_TaxItem::GetTagValue(const std::string& key, std::string& out) { out = ParamOf(tag_, key); }
// Tells a key stored with an empty value from a key that is absent.
std::int32_t TQWT_FLSD_TaxItem::FindTagKey(const std::string& key) { return HasParam(tag_, key) ? 1 : 0; }
void TQWT_FLSD_TaxItem::DeleteTagValue(const std::string& key) { DeleteParam(tag_, key); }

bool TQWT_FLSD_TaxItem::UserChangeProp(const std::string& tagText, const std::string& propName) {
    try {
        return ParamOf(tagText, "COL_USERCHANGE").find(propName) != std::string::npos;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FLSD_TaxItem.UserChangeProp]") + e.what());
        // An unreadable tag counts as not typed by the agent, so calculated values may replace the
        // amount.
        return false;
    }
}

// ---- messages -----------------------------------------------------------------------------------

void TQWT_FLSD_TaxItem::AddErrorInfo(const std::string& propName, const std::string& message, bool hint,
                                     const std::string& rowId) {
    AddRecordMessage(errorMsg_, propName, message, rowId, hint);
}

std::string TQWT_FLSD_TaxItem::rowIdOf(const std::string& params) {
    std::string row = ParamOf(params, "EXCEL_ROW");
    return row.empty() ? "-1" : row;
}

void TQWT_FLSD_TaxItem::fail(const char* propName, const std::string& message, const std::string& rowId,
                             std::string& prop, std::int32_t& result) {
    AddRecordMessage(errorMsg_, propName, message, rowId, false);
    // Each failure overwrites prop, so after several it names the last one. If MSSD exceeds SRE
    // and JMSE exceeds YNSE, prop ends as JMSE.
    prop = propName;
    result = -1;
}

void TQWT_FLSD_TaxItem::recordFailure(const std::string& tag, const std::exception& e) {
    const std::string text = "[" + tag + "]" + e.what();
    LogError(text);
    if (errorInfo_) errorInfo_->SetError(kRecordFailureCode, text);
}

// ---- checks -------------------------------------------------------------------------------------

std::int32_t TQWT_FLSD_TaxItem::Verify(std::string& prop, const std::string& params) {
    TraceScope trace("TQWT_FLSD_TaxItem.Verify");
    std::int32_t result = 0;
    try {
        verifyRules(rowIdOf(params), prop, result);
    } catch (const std::exception& e) {
        recordFailure("TQWT_FLSD_TaxItem.Verify", e);
    }
    return result;
}

// Every rule runs; `result` is kept current so that an exception leaves what was found so far.
void TQWT_FLSD_TaxItem::verifyRules(const std::string& rowId, std::string& prop, std::int32_t& result) {
    auto tooLarge = [&](const char* p, const char* caption) {
        fail(p, Format(kTooLargeMsg, caption), rowId, prop, result);
    };
    auto negative = [&](const char* p, const char* caption) {
        fail(p, Format(kNegativeMsg, caption), rowId, prop, result);
    };
    if (sre_ > MaxRecordAmount) tooLarge("SRE", "收入");
    // For the 0905 item an income of 0 passes and only a negative one fails. For the others 0.001
    // still fails and 0.0011 is the first amount to pass.
    if (!itemIs({&ISDXMCodeDict::Get0905DM})) {
        // An income within 0.001 of zero counts as zero; zero and below carry one message on SRE.
        if (sre_ <= kZeroIncomeTolerance) fail("SRE", Format("项目[%s]不能小于等于0！", "收入"), rowId, prop, result);
    } else if (sre_ < zeroAmount) {
        fail("SRE", "收入不能小于0，请检查！", rowId, prop, result);
    }
    if (mssd_ < zeroAmount) negative("MSSD", "免税收入");
    if (ykjse_ < zeroAmount) negative("YKJSE", "已缴税额");
    if (zykcjze_ < zeroAmount) negative("ZYKCJZE", "准予扣除捐赠额");
    if (zykcjze_ > MaxRecordAmount) tooLarge("ZYKCJZE", "准予扣除捐赠额");
    if (mssd_ > sre_) fail("MSSD", "免税收入不能大于收入，请修改。", rowId, prop, result);
    // One message at most comes from this chain, the size limit first. With SRE 100, a QT of 120
    // fails on QT, while 20 with no remark fails on BZ.
    if (qt_ > MaxRecordAmount) {
        tooLarge("QT", "其他");
    } else if (qt_ > sre_) {
        fail("QT", "其他不能大于收入。", rowId, prop, result);
    } else if (qt_ > zeroAmount && bz_.empty()) {
        fail("BZ", kRemarkMsg, rowId, prop, result);
    }
    if (qt_ < zeroAmount) negative("QT", "其他");
    if (ynse_ < zeroAmount) fail("YNSE", "应纳税额不能小于0。", rowId, prop, result);
    // Equal dates pass, so a one-day period is valid.
    if (qsrq_.value > zzrq_.value) fail("QSRQ", "所得起始日期不能大于所得终止日期。", rowId, prop, result);
    if (jmse_ > ynse_) fail("JMSE", "减免税额不能大于应纳税额。", rowId, prop, result);
    if (jmse_ < zeroAmount) negative("JMSE", "减免税额");
    if (ybtse_ < zeroAmount) fail("YBTSE", "应补退税额不能小于0。", rowId, prop, result);
    if (kcjjcxmhj_ > MaxRecordAmount) tooLarge("KCJJCXMHJ", "扣除及减除项目合计");
}

// ---- tax ----------------------------------------------------------------------------------------

std::int32_t TQWT_FLSD_TaxItem::CalcTax(const std::string&) { return CalcTax_HS(); }

// YNSE, JMSE, YKJSE, MSXMHJ and MSSD must be final before this runs. With YNSE 100, JMSE 10 and
// YKJSE 120, YBTSE becomes -30 while YINGKJSE is 90. Only YINGKJSE is held at zero; the negative
// YBTSE stays and Verify reports it.
void TQWT_FLSD_TaxItem::closeTax() {
    ybtse_ = ynse_ - jmse_ - ykjse_;
    yingkjse_ = Max0(ynse_ - jmse_);
    kcjjcxmhj_ = msxmhj_ - mssd_;
}

void TQWT_FLSD_TaxItem::taxByFormula(const std::string& itemCode) {
    Currency quick;
    if (FormulaTax(itemCode, sdyf_, ynssde_, ynse_, sl_, quick) == 0) {
        // The formula gives the rate as a fraction, so 0.2 is stored as 20.
        sl_ = sl_.mulInt(100);
        ynse_ = Round2(ynse_);
    }
}

// ---- donation -----------------------------------------------------------------------------------

bool TQWT_FLSD_TaxItem::isLimitedDonation(std::int32_t jzlx) {
    return jzlx == GetCodeDict(&ICodeDictService::GetYXLZJZECodeDict)->LZBLCode_30();
}

bool TQWT_FLSD_TaxItem::isFullDonation(std::int32_t jzlx) {
    return jzlx == GetCodeDict(&ICodeDictService::GetYXLZJZECodeDict)->LZBLCode_100();
}

Currency TQWT_FLSD_TaxItem::limitedDonation(Currency base) const {
    // Without this guard a negative base would give a negative cap, which would then win as the
    // smaller amount.
    if (sjjze_ <= zeroAmount || base <= zeroAmount) return Currency();
    // A base of 10000 caps at 3000: a donation of 5000 gives 3000, one of 2000 stays 2000.
    const Currency cap = Round2(PercentOf(base, Currency::fromInt(30)));
    return sjjze_ < cap ? sjjze_ : cap;
}

Currency TQWT_FLSD_TaxItem::cappedDonation(Currency itemBase) const {
    // A donation of 800 against a base of 500 gives 500, and against a base of -50 gives 0.
    const Currency base = Max0(itemBase);
    return sjjze_ < base ? sjjze_ : base;
}

void TQWT_FLSD_TaxItem::applyDonationCeiling(Currency ceiling) {
    // The ceiling is stored whatever the method; only the deductible amount below depends on the
    // method and the tag.
    zykcjzeSx_ = ceiling;
    if ((isLimitedDonation(jzlx_) || isFullDonation(jzlx_)) && !UserChangeProp(tag_, "ZYKCJZE"))
        zykcjze_ = zykcjzeSx_;
}

void TQWT_FLSD_TaxItem::donationByItemBase(Currency itemBase, const char* className) {
    try {
        // The limited method ignores itemBase. SRE 10000 less other deductions of 1500 leaves
        // 8500, so the ceiling is at most 2550. An exception while working out the ceiling leaves
        // both donation fields as they were.
        applyDonationCeiling(isLimitedDonation(jzlx_) ? limitedDonation(sre_ - GetOtherDeductions())
                                                      : cappedDonation(itemBase));
    } catch (const std::exception& e) {
        LogError(std::string("[") + className + ".CalcZYKCJZE]异常：" + e.what());
    }
}

// Unlike donationByItemBase, this neither looks at the tag nor updates the ceiling, and full
// deduction takes the whole donation without a cap. Other methods leave ZYKCJZE unchanged.
void TQWT_FLSD_TaxItem::CalcZYKCJZE() {
    try {
        if (isFullDonation(jzlx_)) {
            zykcjze_ = sjjze_;
        } else if (isLimitedDonation(jzlx_)) {
            zykcjze_ = limitedDonation(sre_ - GetOtherDeductions());
        }
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FLSD_TaxItem.CalcZYKCJZE]异常：") + e.what());
    }
}

// Both amounts must be current: YNSSDE 7000 and ZYKCJZE 3000 give a ceiling of 3000. The result is
// not passed through Round2.
void TQWT_FLSD_TaxItem::CalcZYKCJZE_SX() { zykcjzeSx_ = PercentOf(ynssde_ + zykcjze_, Currency::fromInt(30)); }

// Also clears the messages, the item code and the payee loader. The ids, dates, tag, remark,
// SQKCXMHJ, MSXMHJ, QT and QTHJ keep their values.
void TQWT_FLSD_TaxItem::ResetAmounts() {
    errorMsg_.clear();
    if (errorInfo_) errorInfo_->Reset();
    sdxm_.clear();
    sre_ = srehs_ = mssd_ = sjjze_ = Currency();
    zykcjze_ = zykcjzeSx_ = kcjjcxmhj_ = ynssde_ = sl_ = ynse_ = jmse_ = Currency();
    yingkjse_ = ykjse_ = ybtse_ = reserved_ = Currency();
    payee_.setLoader(nullptr);
}

}  // namespace qwt::classinc
