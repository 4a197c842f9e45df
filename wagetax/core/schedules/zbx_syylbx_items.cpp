/*
 * Checks a pension record against the month's income records and writes the permitted deduction
 * into each matching one as it goes. Verify finds the income records by document type and number,
 * sizes the deduction from their income, lets each recalculate and check itself, and looks at the
 * pension record's own fields last. It therefore changes the income list it is given. The list
 * type adds typed access and a look-up by document.
 */
#include "wagetax/core/schedules/zbx_syylbx_items.h"

#include <exception>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/payees.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/schedules/zbx_common.h"

namespace qwt::wagetax {

namespace {

// The error text in verifyOwnFields spells this limit out as well, so the two must change
// together.
constexpr std::size_t kZbxylAccountMaxLength = 50;

}  // namespace

Currency ZbxSyylbxLimit(Currency income) {
    // The rate is parsed from text to keep it decimal. An income of 15,000.00 gives 900.00;
    // 20,000.00 gives 1,200.00, which the ceiling cuts to 1,000.00. Zero income gives a zero cap.
    const Currency sixPercent = income.mul(Currency::parse("0.06").value(), RoundMode::HalfUp);
    const Currency ceiling = Currency::fromInt(1000);
    return sixPercent < ceiling ? sixPercent : ceiling;
}

Currency ZbxSyylbxDeduction(Currency premium, Currency income) {
    // With a premium of 800.00, an income of 10,000.00 allows 600.00, while 15,000.00 caps at
    // 900.00 and the full 800.00 goes through.
    const Currency limit = ZbxSyylbxLimit(income);
    return premium < limit ? premium : limit;
}

// ---- a record ------------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_ZBXSYYLBXItem::verifyOwnFields(std::string& fieldName, std::string& message) const {
    // Fills both outputs and returns -1, so the first failing check ends the method. When all
    // pass, the outputs stay untouched, which lets a warning set earlier by Verify reach the
    // caller.
    auto fail = [&](const char* field, const char* text) {
        fieldName = field;
        message = text;
        return -1;
    };
    if (syylzhbh_.empty()) return fail("SYYLZHBH", "【税延养老账户编码】不能为空。");
    if (u8Length(syylzhbh_) > kZbxylAccountMaxLength) return fail("SYYLZHBH", "【税延养老账户编码】长度不能超过50。");
    if (sbkcyf_.empty()) return fail("SBKCYF", "【申报扣除月份】不能为空。");
    if (bsjym_.empty()) return fail("BSJYM", "【报税校验码】不能为空。");
    if (u8Length(bsjym_) != 4) return fail("BSJYM", "【报税校验码】必须为四位数字。");
    return 0;
}

std::int32_t TQWT_YKYJ_ZBXSYYLBXItem::Verify(IQWT_YKYJ_TaxItems* taxItems, std::string& fieldName,
                                             const std::string& params, std::string& message) {
    TraceScope trace("TQWT_YKYJ_ZBXSYYLBXItem.Verify");
    try {
        std::string sdxm;
        if (auto funcs = GetGlobalBaseFuncs()) funcs->GetParamByKey(params, "SDXM", sdxm);
        sdxm = ZbxRecordCode(sdxm);
        const std::string itemName = ZbxItemName(sdxm);

        bool matched = false;
        // A null list counts as empty and ends in the rejection for no matching income record.
        const int n = taxItems ? taxItems->GetCount() : 0;
        for (int i = 0; i < n; ++i) {
            ComPtr<IQWT_YKYJ_TaxItem> record;
            taxItems->GetTaxItem(i, record);
            if (!record) continue;
            if (!ZbxRecordMatches(record.get(), zzlx_, zzhm_, sdxm)) continue;
            matched = true;
            const Currency already = ZbxRecordAmount(record.get(), "BQQTKC.SYYLBX");
            // Keeps a payee from being deducted twice. The loop below writes this same field, so a
            // second pension record checked against the same income record stops here once the
            // first has written a positive amount.
            if (already > Currency()) {
                fieldName = "SYYLBX";
                message = Format("已在[%s]项目中税前扣除[税延养老保险]%.2f，无需进行税延养老险税优抵扣。", itemName,
                                 already);
                return -1;
            }
            const Currency income = record->GetSRE();
            const Currency limit = ZbxSyylbxLimit(income);
            // For example, 1,000.00 against an income of 10,000.00 exceeds the cap of 600.00: the
            // warning is set and 600.00 is written.
            if (bqkcje_ > limit) {
                // A warning only: the deduction is cut to the cap and the check goes on.
                fieldName = "YDBF";
                message = Format("【月度保费】或【月度平均保费】超过税延养老保险费的扣除上限【%s】，"
                                 "系统已为您按照允许扣除的上限扣除，请注意。",
                                 limit.toString(2));
            }
            record->SetPropValueByName("BQQTKC.SYYLBX", FormatCurrency("0.####", ZbxSyylbxDeduction(bqkcje_, income)));
            // The deduction must be in place before the recalculation, and the record's own check
            // follows so that it judges the recalculated figures.
            record->Calc("");
            record->Verify("");
            if (record->HasError()) {
                fieldName = "SYYLBX";
                // Appended, so an over-cap warning stays in front of the record's errors.
                message += ZbxRecordErrors(record.get());
                return -1;
            }
        }
        if (!matched) {
            fieldName = "SYYLBX";
            message = Format("未填写[%s]，无需进行税延养老险税优抵扣。", itemName);
            return -1;
        }
        // A result of 0 can still carry the over-cap warning in fieldName and message; a failing
        // own field replaces it.
        return verifyOwnFields(fieldName, message);
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKYJ_ZBXSYYLBXItem.Verify]") + e.what());
        return -1;
    }
}

// ---- the list --------------------------------------------------------------------------------------

void TQWT_YKYJ_ZBXSYYLBXItems::GetItem(int index, ComPtr<IQWT_YKYJ_ZBXSYYLBXItem>& out) {
    out = itemAs<IQWT_YKYJ_ZBXSYYLBXItem>(this, index);
}

// Scans from the front, so the first of several equal documents wins. Both texts must match
// exactly. A caught exception also gives -1, the same as not found.
int TQWT_YKYJ_ZBXSYYLBXItems::IndexOfZZLXZZHM(const std::string& zzlx, const std::string& zzhm) {
    TraceScope trace("TQWT_YKYJ_ZBXSYYLBXItems.IndexOfZZLXZZHM");
    try {
        for (int i = 0; i < GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> record;
            GetItem(i, record);
            if (!record) continue;
            std::string type, number;
            record->GetZZLX(type);
            record->GetZZHM(number);
            if (type == zzlx && number == zzhm) return i;
        }
        return -1;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKYJ_ZBXSYYLBXItems.IndexOfZZLXZZHM]") + e.what());
        return -1;
    }
}

}  // namespace qwt::wagetax
