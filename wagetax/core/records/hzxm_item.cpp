/*
 * Derives and checks a summary record's amounts according to its income item. The item code
 * selects a rate group, the group gives the quick-deduction table, and the same code decides
 * whether taxable income comes from year-to-date or current-period figures. Calc runs the
 * derivation and Verify runs the checks; both log exceptions instead of passing them on. Part of
 * each sum lives in three nested deduction objects, which the record creates once and keeps. Calc
 * should come before Verify, since Verify tests the derived fields as they stand.
 */
#include "wagetax/core/records/hzxm_item.h"

#include <algorithm>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

namespace {

using CodeReader = void (ISDXMCodeDict::*)(std::string&);

// Dereferences the parse result untested, so it suits the fixed table texts and not outside input.
Currency money(const char* text) { return *Currency::parse(text); }

// Cumulative items: the taxable income is that of the year so far.
bool isYearToDateItem(const std::string& sdxm) {
    // Narrower than the Yearly rate group: 0108 and 0111 use the yearly table but are not computed
    // from year-to-date totals.
    return IsItemCode(sdxm, {&ISDXMCodeDict::Get0101DM, &ISDXMCodeDict::Get0402DM, &ISDXMCodeDict::Get0403DM,
                             &ISDXMCodeDict::Get0109DM, &ISDXMCodeDict::Get0489DM});
}

}  // namespace

// ---- rate groups -------------------------------------------------------------------------------

HzxmRateGroup HzxmRateGroupOf(const std::string& sdxm) {
    // Answers before the item dictionary is needed, so a record without an item can still be
    // derived.
    if (sdxm.empty()) return HzxmRateGroup::None;
    if (IsItemCode(sdxm, {&ISDXMCodeDict::Get0101DM, &ISDXMCodeDict::Get0108DM, &ISDXMCodeDict::Get0109DM,
                          &ISDXMCodeDict::Get0111DM, &ISDXMCodeDict::Get0402DM, &ISDXMCodeDict::Get0403DM,
                          &ISDXMCodeDict::Get0489DM}))
        return HzxmRateGroup::Yearly;
    if (IsItemCode(sdxm, {&ISDXMCodeDict::Get0103DM, &ISDXMCodeDict::Get0107DM, &ISDXMCodeDict::Get0110DM,
                          &ISDXMCodeDict::Get0112DM, &ISDXMCodeDict::Get0113DM}))
        return HzxmRateGroup::Monthly;
    if (IsItemCode(sdxm, {&ISDXMCodeDict::Get0401DM, &ISDXMCodeDict::Get0499DM})) return HzxmRateGroup::Labour;
    if (IsItemCode(sdxm, {&ISDXMCodeDict::Get0500DM, &ISDXMCodeDict::Get0600DM})) return HzxmRateGroup::Flat20;
    if (IsItemCode(sdxm, {&ISDXMCodeDict::Get0114DM})) return HzxmRateGroup::Flat10;
    return HzxmRateGroup::None;
}

std::vector<HzxmRateRow> HzxmRateTable(HzxmRateGroup group) {
    switch (group) {
    case HzxmRateGroup::Yearly:
        return {{"3.00", "0.00"},         {"10.00", "2520.00"},  {"20.00", "16920.00"}, {"25.00", "31920.00"},
                {"30.00", "52920.00"},    {"35.00", "85920.00"}, {"45.00", "181920.00"}};
    case HzxmRateGroup::Monthly:
        // Each quick deduction is the yearly one divided by 12, for example 2520 / 12 = 210 and
        // 181920 / 12 = 15160.
        return {{"3.00", "0.00"},      {"10.00", "210.00"},  {"20.00", "1410.00"}, {"25.00", "2660.00"},
                {"30.00", "4410.00"},  {"35.00", "7160.00"}, {"45.00", "15160.00"}};
    case HzxmRateGroup::Labour:
        return {{"20.00", "0.00"}, {"30.00", "2000.00"}, {"40.00", "7000.00"}};
    case HzxmRateGroup::Flat20:
        return {{"20.00", "0.00"}};
    case HzxmRateGroup::Flat10:
        return {{"10.00", "0.00"}};
    case HzxmRateGroup::None:
        break;
    }
    return {};
}

// The border value 1 counts as a fraction and gives 100, while 10 stays 10. A percentage of 1 or
// less therefore cannot be passed in as a percentage.
Currency PercentOfRate(Currency rate) { return rate <= Currency::fromInt(1) ? rate.mulInt(100) : rate; }

// ---- the record --------------------------------------------------------------------------------

TQWT_YKYJ_TaxItemHZXM::TQWT_YKYJ_TaxItemHZXM()
    : bqzxkc_(makeCom<TQWT_YKYJ_BQZXKC>()),
      bqqtkc_(makeCom<TQWT_YKYJ_BQQTKC>()),
      ljzxfjkc_(makeCom<TQWT_YKYJ_BQZXFJKC>()) {
    bqqtkc_->SetTJJCFY(false);
    try {
        // The per-month answer: 5000 for every month, also before the agent's rules are loaded.
        const Currency monthly = GetCodeDict(&ICodeDictService::GetZHCSCodeDict)->GetYZSFYKCSBySDYF(DeclarationMonth());
        bqqtkc_->SetJCFY(monthly);
        yjcfy_ = monthly;
    } catch (const std::exception& e) {
        // Without the dictionaries the record still exists; its check of the deduction reports it.
        LogError(std::string("[TQWT_YKYJ_TaxItemHZXM.Create]") + e.what());
    }
}

TQWT_YKYJ_TaxItemHZXM::~TQWT_YKYJ_TaxItemHZXM() = default;

Currency TQWT_YKYJ_TaxItemHZXM::GetQTJE() { return bqqtkc_->GetQT(); }

void TQWT_YKYJ_TaxItemHZXM::GetKey(std::string& out) {
    std::string sdyf, sdxm;
    GetSDYF(sdyf);
    GetSDXM(sdxm);
    // Agent 7 with rate 3.00, month 202401 and item 0101 gives "7_3_202401_0101". Changing the
    // rate changes the key.
    out = Format("%d_%s_%s_%s", GetKJYWRID(), RateKeyText(sl_), sdyf, sdxm);
}

void TQWT_YKYJ_TaxItemHZXM::Reset() {
    TQWT_YKYJ_TaxItem::Reset();
    // The nested objects are emptied in place, so pointers handed out earlier by the getters still
    // refer to this record's parts.
    bqqtkc_->Clear();
    bqzxkc_->Clear();
    ljzxfjkc_->Clear();
}

void TQWT_YKYJ_TaxItemHZXM::CopyFrom(IBusinessObject* source) {
    TQWT_YKYJ_TaxItem::CopyFrom(source);
    // The nested objects are published as read-only properties, so their amounts are copied by
    // path. A new nested amount has to be added to this list to survive a copy.
    CopyNestedAmounts(source, this,
                      {"BQZXKC.JBYLAOBXF", "BQZXKC.JBYLBXF", "BQZXKC.SYBXF", "BQZXKC.ZFGJJ", "LJZXFJKC.ZNJYZC",
                       "LJZXFJKC.DBYLZC", "LJZXFJKC.JXJYZC", "LJZXFJKC.SYLRZC", "LJZXFJKC.ZFDKLXZC",
                       "LJZXFJKC.ZFZJZC", "BQQTKC.NJ", "BQQTKC.SYJKBX", "BQQTKC.SYYLBX", "BQQTKC.QT", "BQQTKC.JCFY",
                       "BQQTKC.YXKCDSF"});
}

void TQWT_YKYJ_TaxItemHZXM::Calc(const std::string&) {
    try {
        derive();
    } catch (const std::exception& e) {
        // Only a missing income-item dictionary gets here (the program is shutting down).
        LogError(std::string("[TQWT_YKYJ_TaxItemHZXM.Calc]") + e.what());
    }
}

// Sets the quick deduction, the taxable income and the tax still due. The tax amount ynse_ is an
// input here and must be set beforehand.
void TQWT_YKYJ_TaxItemHZXM::derive() {
    std::string sdxm;
    GetSDXM(sdxm);

    // Quick deduction by the item's rate group; a rate outside the group's column gives 0.
    const HzxmRateGroup group = HzxmRateGroupOf(sdxm);
    // An item without a group keeps the quick deduction it already has.
    if (group != HzxmRateGroup::None) {
        Currency found;
        for (const auto& row : HzxmRateTable(group))
            if (money(row.rate) == sl_) found = money(row.quickDeduction);
        sskcs_ = found;
    }

    Currency taxable;
    if (isYearToDateItem(sdxm)) {
        // With 60000 income, 30000 basic deduction and 6000 special deductions for the year so
        // far, and the rest zero, 24000 is taxable.
        taxable = ljsre_ - ljfy_ - ljjcfy_ - ljzxfjkc_->GetBQZXFJKCHJ() - ljqtkc_ - ljzxkc_ - ljzykcdjze_;
    } else if (IsItemCode(sdxm, {&ISDXMCodeDict::Get0111DM})) {
        // This item takes current income but the accumulated basic deduction, and leaves the
        // expenses out.
        taxable = GetSRE() - ljjcfy_ - bqqtkc_->GetBQQTKCHJ() - GetZYKCDJZE();
    } else {
        taxable = GetSRE() - fy_ - yjcfy_ - bqqtkc_->GetBQQTKCHJ() - GetZYKCDJZE();
    }
    ynssde_ = std::max(Currency(), taxable);

    // Tax of 1000 with 100 relief and 950 already paid would give -50, so 0 is stored.
    ybtse_ = std::max(Currency(), ynse_ - GetJMSE() - GetYKJSE());
}

std::int32_t TQWT_YKYJ_TaxItemHZXM::Verify(const std::string& rowId) {
    TraceScope trace("TQWT_YKYJ_TaxItemHZXM.Verify");
    std::int32_t result = 0;
    try {
        checks(rowId, result);
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKYJ_TaxItemHZXM.Verify]") + e.what());
    }
    return result;
}

// `result` follows every entry, so that a failure part-way returns what was found so far.
void TQWT_YKYJ_TaxItemHZXM::checks(const std::string& rowId, std::int32_t& result) {
    SetErrorMsg("");
    std::string sdxm, sdyf, bz;
    GetSDXM(sdxm);
    GetSDYF(sdyf);
    GetBZ(bz);
    // Taken for the record's own month, whereas the constructor asks for the declaration month.
    const Currency standard = GetCodeDict(&ICodeDictService::GetZHCSCodeDict)->GetYZSFYKCSBySDYF(sdyf);

    RecordChecks c(this, rowId, 0);
    // The destructor also runs while an exception unwinds. It is declared after the checks object,
    // so it is destroyed first and can still read it.
    struct Sync {
        RecordChecks& c;
        std::int32_t& result;
        ~Sync() { result = c.result(); }
    } sync{c, result};

    const Currency zero;
    const Currency sre = GetSRE(), mssd = GetMSSD(), jmse = GetJMSE(), ykjse = GetYKJSE();

    if (IsItemCode(sdxm, {&ISDXMCodeDict::Get0101DM, &ISDXMCodeDict::Get0109DM, &ISDXMCodeDict::Get0402DM,
                          &ISDXMCodeDict::Get0403DM, &ISDXMCodeDict::Get0489DM}) &&
        sre > MaxRecordAmount)
        c.tooLarge("SRE", "收入");
    if (IsItemCode(sdxm, {&ISDXMCodeDict::Get0101DM, &ISDXMCodeDict::Get0402DM, &ISDXMCodeDict::Get0403DM,
                          &ISDXMCodeDict::Get0114DM, &ISDXMCodeDict::Get0489DM})) {
        if (sre < zero) c.error("SRE", "收入不能小于零，请检查。");
    } else if (sre <= zero) {
        c.error("SRE", "收入不能小于等于零，请检查。");
    }
    if (!IsItemCode(sdxm, {&ISDXMCodeDict::Get0109DM}) && mssd > sre) c.error("MSSD", "免税收入不能大于收入，请检查。");
    if (mssd > MaxRecordAmount) c.tooLarge("MSSD", "免税收入");
    if (mssd < zero) c.negative("MSSD", "免税收入");
    if (jmse > MaxRecordAmount) c.tooLarge("JMSE", "减免税额");
    if (jmse < zero) c.negative("JMSE", "减免税额");
    if (ykjse > MaxRecordAmount) c.tooLarge("YKJSE", "已缴税额");
    if (ykjse < zero) c.negative("YKJSE", "已缴税额");

    const bool takesStandard =
        IsItemCode(sdxm, {&ISDXMCodeDict::Get0101DM, &ISDXMCodeDict::Get0111DM, &ISDXMCodeDict::Get0402DM,
                          &ISDXMCodeDict::Get0403DM, &ISDXMCodeDict::Get0489DM, &ISDXMCodeDict::Get0107DM});
    // The constructor fills yjcfy_ whatever the item is, so an item outside this list must have it
    // set to zero before the check passes.
    if (takesStandard ? yjcfy_ != standard : !yjcfy_.isZero()) c.error("YJCFY", "减除费用标准错误。");

    if (ljjcfy_ > zero) {
        // Whole yuan only, and a whole multiple of the standard's whole yuan.
        const std::int64_t whole = ljjcfy_.toInt(RoundMode::Down);
        const std::int64_t unit = standard.toInt(RoundMode::Down);
        // With a standard of 5000, 15000 passes while 12000 and 5000.50 fail. Testing the unit
        // first avoids a division by zero; a zero standard refuses any positive amount.
        const bool ok = Currency::fromInt(whole) == ljjcfy_ && unit != 0 && whole % unit == 0;
        if (!ok) c.error("LJJCFY", "累计减除费用只能为" + standard.toString(2) + "的倍数。");
    }

    const Currency qt = bqqtkc_->GetQT();
    if (qt > zero && bz.empty()) {
        if (IsItemCode(sdxm, {&ISDXMCodeDict::Get0402DM, &ISDXMCodeDict::Get0403DM})) {
            // The limit is a quarter of the income after expenses, in floating point as entered.
            const double limit = std::max(0.0, (sre - fy_).toDouble() * 0.25);
            // Income 10000 with expenses 2000 gives a limit of 2000: a deduction of 2000 without a
            // remark is a hint, 2000.01 an error. When expenses exceed income the limit is 0, so
            // any positive amount is an error.
            if (qt.toDouble() <= limit) c.hint("BZ", kRemarkMsg);
            else c.error("BZ", kRemarkMsg);
        } else {
            c.error("BZ", kRemarkMsg);
        }
    }

    if (sre + ljsre_ < fy_ + ljfy_) c.error("FY", "费用合计不能大于收入合计。");
    if (sre < fy_) c.error("FY", "本期费用不能大于本期收入。");
    if (ynssde_ > sre + ljsre_) c.error("YNSSDE", "应纳税所得额不能大于收入合计。");
    // Compared as shown with two decimals, so a rate such as 0.004 also counts as empty.
    if (sl_.toString(2) == "0.00") c.error("SL", "税率/预扣率不能为空。");
    if (ynse_ > ynssde_) c.error("YNSE", "应纳税额不能大于应纳税所得额。");
    if (ykjse > ynse_) c.error("YKJSE", "已缴税额不能大于应纳税额。");
    // The remark reaches the return: one no XML document can hold stops the save here.
    if (!isXmlText(bz)) c.error("BZ", Format(kNotXmlTextMsg, "备注"));
}

}  // namespace qwt::wagetax
