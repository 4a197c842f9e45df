/*
 * Implements an annuity-receipt record over the base income item. Deductions live in an owned
 * BQQTKC object, which the totals read and CopyFrom fills by property path. Calc settles which
 * receiving field applies. Verify takes the base result first, then adds its own findings through
 * one RecordChecks.
 */
#include "wagetax/core/records/taxitem_njlq.h"

#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

TQWT_YKYJ_TaxItemNJLQ::TQWT_YKYJ_TaxItemNJLQ() : bqqtkc_(makeCom<TQWT_YKYJ_BQQTKC>()) {
    // The basic deduction is not one of the other deductions of an annuity receipt.
    bqqtkc_->SetTJJCFY(false);
}

Currency TQWT_YKYJ_TaxItemNJLQ::GetKCJJCHJ() { return bqqtkc_->total(); }

Currency TQWT_YKYJ_TaxItemNJLQ::GetQTJE() { return bqqtkc_->GetQT(); }

void TQWT_YKYJ_TaxItemNJLQ::CopyFrom(IBusinessObject* source) {
    TQWT_YKYJ_TaxItem::CopyFrom(source);
    CopyNestedAmounts(source, this, {"BQQTKC.NJ", "BQQTKC.SYJKBX", "BQQTKC.SYYLBX", "BQQTKC.QT", "BQQTKC.JCFY"});
}

// SFYCXLQ decides which text survives; with its initial -1 neither branch runs and both texts stay
// as entered.
void TQWT_YKYJ_TaxItemNJLQ::Calc(const std::string&) {
    // A lump sum has a reason and no mode; a periodic receipt a mode and no reason.
    if (sfycxlq_ == 1) {
        lqfs_.clear();
    } else if (sfycxlq_ == 0) {
        lqyy_.clear();
    }
}

// Verify's helper, and it can change the record: when import text is waiting under the tag,
// reporting it also clears the receiving field of the other kind. With SFYCXLQ 1, LQYY empty and
// "abc" under the tag LQYY, the user reads that the reason is incorrect, the tag goes and LQFS is
// emptied.
void TQWT_YKYJ_TaxItemNJLQ::checkReceivingChoice(RecordChecks& checks) {
    // The import leaves the raw cell text under the field's tag key: an empty text means nothing
    // was chosen, any other text one the dictionary does not know.
    auto missing = [&](const char* key, const char* prop, const char* caption, std::string& other) {
        std::string raw;
        GetTagValue(key, raw);
        checks.error(prop, raw.empty() ? Format("请选择[%s]。", caption) : Format("[%s]不正确。", caption));
        if (HasTagValue(key)) {
            // The import text is used up here, so a later Verify with the field still empty asks
            // for a choice instead.
            DeleteTagValue(key);
            other.clear();
        }
    };
    if (sfycxlq_ == 1) {
        if (lqyy_.empty()) missing("LQYY", "LQYY", "领取原因", lqfs_);
    } else if (sfycxlq_ == 0) {
        if (lqfs_.empty()) missing("LQFS", "LQFS", "领取方式", lqyy_);
    } else {
        checks.error("SFYCXLQ", "请选择[是否一次性领取]。");
    }
}

std::int32_t TQWT_YKYJ_TaxItemNJLQ::Verify(const std::string& rowId) {
    TraceScope trace("TQWT_YKYJ_TaxItemNJLQ.Verify");
    RecordChecks checks(this, rowId, TQWT_YKYJ_TaxItem::Verify(rowId));
    try {
        const Currency zero;
        const Currency sre = GetSRE();
        if (sre <= zero) checks.error("SRE", "年金领取收入不能小于等于0。");
        if (ywsjfe_ < zero) checks.error("YWSJFE", "已完税缴费额不能小于0。");
        if (ywsjfe_ > MaxRecordAmount) checks.tooLarge("YWSJFE", "已完税缴费额");
        // Equal amounts pass: 1000 paid of 1000 raises no error here but meets the confirmation
        // hint at the end.
        if (qbjfe_ < ywsjfe_) checks.error("YWSJFE", "已完税缴费额不能大于全部缴费额。");
        if (qbjfe_ <= zero) checks.error("QBJFE", "全部缴费额不能小于等于0。");
        checkReceivingChoice(checks);

        const Currency qt = bqqtkc_->GetQT();
        if (qt > sre) checks.error("SRE", "其他不能大于年金领取收入额，请检查。");
        if (bqqtkc_->GetNJ() != zero) checks.notAllowed("BQQTKC.NJ", "年金");
        const Currency syjkbx = bqqtkc_->GetSYJKBX();
        if (syjkbx < zero) checks.negative("BQQTKC.SYJKBX", "商业健康保险费");
        CheckHealthInsuranceCap(checks, syjkbx);
        const Currency syylbx = bqqtkc_->GetSYYLBX();
        CheckSyylbxCap(checks, syylbx);
        if (syylbx < zero) checks.negative("BQQTKC.SYYLBX", "税延养老保险费");
        using enum OtherCheck;
        CheckOtherDeductions(checks, *this, *bqqtkc_,
                             {JcfyNegative, QtNegative, QtTooLarge, QtRemark, YxkcdsfNotAllowed, ZycbNotAllowed});
        if (qbjfe_ == ywsjfe_)
            checks.confirmHint("YWSJFE", "您填写的“已完税缴费额”等于“全部缴费额”，请确认是否属实。");
    } catch (const std::exception& e) {
        // An exception skips the remaining checks, while the findings recorded before it still
        // count in the result.
        LogError(std::string("[TQWT_YKYJ_TaxItemNJLQ.Verify]") + e.what());
    }
    return checks.result();
}

}  // namespace qwt::wagetax
