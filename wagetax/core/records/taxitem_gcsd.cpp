/*
 * Fills in and checks records of a single labour-type payment. Calc stores the default expense in
 * FY before anything else, because the tax-free part and the net-income check are both worked out
 * from that stored value. Verify runs the common checks and then walks the list from checkOrder,
 * so both final classes share one runCheck and differ only in which checks they name and in what
 * order. Standard exceptions raised while calculating or in the item's own checks are logged here
 * and do not reach the caller.
 */
#include "wagetax/core/records/taxitem_gcsd.h"

#include <cstdint>
#include <exception>

#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/taxitem_lwbc.h"

namespace qwt::wagetax {

namespace {

// Sums and differences of amounts held wide enough that they cannot wrap round.
__extension__ typedef __int128 Wide;

constexpr const char* kExpenseMsg = "当收入小于4000时，费用等于800，收入大于4000时，费用等于收入的20%。";
constexpr const char* kNetMsg =
    "免税收入不能大于（收入-费用），其中当收入小于4000时，费用等于800，收入大于4000时，费用等于收入的20%。";

}  // namespace

// The sub-object is created with the record, so the other methods use it without a null test. The
// switch makes JCFY count among the deductions, and it outlives Reset because Clear does not touch
// it.
TQWT_YKYJ_LabourFeeItem::TQWT_YKYJ_LabourFeeItem() : bqqtkc_(makeCom<TQWT_YKYJ_BQQTKC>()) {
    bqqtkc_->SetTJJCFY(true);
}

Currency TQWT_YKYJ_LabourFeeItem::GetKCJJCHJ() { return bqqtkc_->total(); }

// The other deductions stay out of this sum: with JCFY 50, QT 30 and NJ 10 it gives 80.
Currency TQWT_YKYJ_LabourFeeItem::GetQTJE() { return bqqtkc_->GetJCFY() + bqqtkc_->GetQT(); }

// A filled WYID wins; the common key is written over the empty string otherwise.
void TQWT_YKYJ_LabourFeeItem::GetKey(std::string& out) {
    GetWYID(out);
    if (out.empty()) TQWT_YKYJ_TaxItem::GetKey(out);
}

void TQWT_YKYJ_LabourFeeItem::Reset() {
    TQWT_YKYJ_TaxItem::Reset();
    bqqtkc_->Clear();
}

// The record publishes BQQTKC read-only, so its amounts are copied one by one by path, into the
// sub-object this record already owns.
void TQWT_YKYJ_LabourFeeItem::CopyFrom(IBusinessObject* source) {
    TQWT_YKYJ_TaxItem::CopyFrom(source);
    CopyNestedAmounts(source, static_cast<TBusinessObject*>(this),
                      {"BQQTKC.NJ", "BQQTKC.SYJKBX", "BQQTKC.SYYLBX", "BQQTKC.QT", "BQQTKC.JCFY"});
}

Currency TQWT_YKYJ_LabourFeeItem::defaultMSSD() {
    // Uses the stored FY, not a fresh default, so FY must be set first. SRE 5000 less FY 1000
    // leaves 4000, of which 30 % is 1200. With SRE 500 and FY 800 the net is negative and the
    // result is zero, without calling the rounding at all.
    const Wide net = static_cast<Wide>(GetSRE().raw()) - fy_.raw();
    if (net <= 0) return Currency();
    // A net income beyond every amount is held at the largest one; its checks fail anyway.
    const Currency capped =
        Currency::fromRaw(net > INT64_MAX ? INT64_MAX : static_cast<std::int64_t>(net));
    const Currency part = RoundedPercent(capped, 30);
    return part > Currency() ? part : Currency();
}

void TQWT_YKYJ_LabourFeeItem::Calc(const std::string& params) {
    CalcTrace trace(ClassName());
    try {
        // If the default expense cannot be had, the exception leaves FY as it was and calcMore
        // does not run.
        fy_ = GetDefaultFY();
        calcMore(params);
    } catch (const std::exception& e) {
        LogError(std::string("[") + ClassName() + ".Calc]" + e.what());
    }
}

std::int32_t TQWT_YKYJ_LabourFeeItem::Verify(const std::string& rowId) {
    TraceScope trace(std::string(ClassName()) + ".Verify");
    // The common checks run as the argument is evaluated, before the item's own and outside the
    // try block, so an exception from them goes to the caller.
    RecordChecks c(this, rowId, TQWT_YKYJ_TaxItem::Verify(rowId));
    try {
        for (Check check : checkOrder()) runCheck(check, c);
    } catch (const std::exception& e) {
        LogError(std::string("[") + ClassName() + ".Verify]" + e.what());
    }
    return c.result();
}

void TQWT_YKYJ_LabourFeeItem::runCheck(Check check, RecordChecks& c) {
    // Passes one shared check at a time, which lets checkOrder decide where each of them falls
    // among the item's own.
    auto other = [&](OtherCheck shared) { CheckOtherDeductions(c, *this, *bqqtkc_, {shared}); };
    switch (check) {
    case Check::Deductions: {
        // Summed wide: amounts near the bound must not wrap round and slip through.
        auto& b = *bqqtkc_;
        // The cast of the first amount makes every addition after it 128 bits wide. With SRE 1000,
        // QT 900 and JCFY 150 the total of 1050 is reported; a total equal to SRE passes.
        Wide total = static_cast<Wide>(b.GetNJ().raw()) + b.GetQT().raw() + b.GetSYJKBX().raw() +
                         b.GetSYYLBX().raw() + b.GetYXKCDSF().raw() + b.GetZYCB().raw();
        if (b.GetTJJCFY()) total += b.GetJCFY().raw();
        if (GetSRE().raw() < total) c.error("SRE", kOverIncomeMsg);
        break;
    }
    case Check::Expense:
        // The default is worked out anew, so an FY set by hand to another amount is reported.
        if (fy_ != GetDefaultFY()) c.error("FY", kExpenseMsg);
        break;
    case Check::MssdDefault: {
        const Currency least = defaultMSSD();
        if (GetMSSD() < least) c.error("MSSD", Format("%s不允许小于默认值%.2f", "免税收入", least));
        break;
    }
    case Check::MssdNet: {
        // A negative net counts as zero: with SRE 500 and FY 800, an MSSD of 0 passes and 0.01 is
        // reported.
        Wide net = static_cast<Wide>(GetSRE().raw()) - fy_.raw();
        if (net < 0) net = 0;
        if (GetMSSD().raw() > net) c.error("MSSD", kNetMsg);
        break;
    }
    // The checks the record shares with the other items.
    case Check::Nj: return other(OtherCheck::NjNotAllowed);
    case Check::Syjkbx: return other(OtherCheck::SyjkbxNotAllowed);
    case Check::Syylbx: return other(OtherCheck::SyylbxNotAllowed);
    case Check::QtNegative: return other(OtherCheck::QtNegative);
    case Check::QtTooLarge: return other(OtherCheck::QtTooLarge);
    case Check::Remark: return other(OtherCheck::QtRemark);
    case Check::Jcfy: return other(OtherCheck::JcfyNegative);
    case Check::Yxkcdsf: return other(OtherCheck::YxkcdsfNotAllowed);
    case Check::Zycb: return other(OtherCheck::ZycbNotAllowed);
    }
}

// ---- author's remuneration ----------------------------------------------------------------------

Currency TQWT_YKYJ_TaxItemGCSD::GetDefaultMSSD() {
    // Callers of the interface get zero when the rounding fails. Calc and Verify use defaultMSSD
    // directly, so there the same failure reaches their own handlers and is not mistaken for a
    // default of zero.
    try {
        return defaultMSSD();
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKYJ_TaxItemGCSD.GetDefaultMSSD]") + e.what());
        return Currency();
    }
}

std::span<const TQWT_YKYJ_LabourFeeItem::Check> TQWT_YKYJ_TaxItemGCSD::checkOrder() const {
    // The basic deduction is checked after the remark.
    static constexpr Check order[] = {Check::Deductions, Check::Expense,    Check::MssdDefault, Check::MssdNet,
                                      Check::Nj,         Check::Syjkbx,     Check::Syylbx,      Check::QtNegative,
                                      Check::QtTooLarge, Check::Remark,     Check::Jcfy,        Check::Yxkcdsf,
                                      Check::Zycb};
    // The span only points at the array, which must therefore be static to outlive the call.
    return order;
}

void TQWT_YKYJ_TaxItemGCSD::calcMore(const std::string& params) {
    // With any other save type MSSD keeps the entered value, and Verify reports it if it is too
    // low.
    if (ParamOf(params, "SAVETYPE") != "IMPORT_EXCEL") return;
    const Currency least = defaultMSSD();
    // Only ever raises the amount: with a default of 1200, an imported 1000 becomes 1200 and 1500
    // stays.
    if (GetMSSD() < least) SetMSSD(least);
}

// ---- royalties -------------------------------------------------------------------------------------

std::span<const TQWT_YKYJ_LabourFeeItem::Check> TQWT_YKYJ_TaxItemTXQSYFSD::checkOrder() const {
    // No default tax-free part; the basic deduction is checked before the other deductions.
    static constexpr Check order[] = {Check::Deductions, Check::Expense,    Check::MssdNet, Check::Nj,
                                      Check::Syjkbx,     Check::Syylbx,     Check::Jcfy,    Check::QtNegative,
                                      Check::QtTooLarge, Check::Remark,     Check::Yxkcdsf, Check::Zycb};
    return order;
}

}  // namespace qwt::wagetax
