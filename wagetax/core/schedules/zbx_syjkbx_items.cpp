/*
 * Checks a health insurance policy against a payee's income records and finds policies in a list
 * by the payee's document. Verify first writes the policy's deduction into each matching record
 * and has the record recalculated and verified, and only then runs the policy's own checks in
 * policyFails. Either stage reports its first failure as a field name and a message for the user.
 * The caption functions at the top translate the policy state both ways.
 */
#include "wagetax/core/schedules/zbx_syjkbx_items.h"

#include <exception>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/ykyjrecords.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/schedules/syjkbx_items.h"
#include "wagetax/core/schedules/zbx_common.h"

namespace qwt::wagetax {

namespace {

// Whether the staff register refuses a character of the text; its list of them for the message.
bool registerRefuses(const std::string& text, std::string& list) {
    // Without a staff register the character check is skipped and the text passes. The list is
    // filled only when the answer is true.
    ComPtr<ITaxNsrManager> payees = TryGetTaxNsrManager();
    if (!payees || !payees->HasSpecialChar(text)) return false;
    payees->GetSpecialCharsText(list);
    return true;
}

}  // namespace

std::string ZbxBDZTCaption(const std::string& code) {
    if (code == "01") return "有效";
    if (code == "02") return "中止";
    if (code == "03") return "终止";
    if (code == "00") return "全部";
    return {};
}

// Inverse of ZbxBDZTCaption: "中止" gives "02", and "02" gives "中止" again. An unknown caption
// becomes an empty text, not "00", so it is not mistaken for "全部".
std::string ZbxBDZTCode(const std::string& caption) {
    if (caption == "有效") return "01";
    if (caption == "中止") return "02";
    if (caption == "终止") return "03";
    if (caption == "全部") return "00";
    return {};
}

// ---- policy ------------------------------------------------------------------------------------

std::string TQWT_YKYK_ZBXSYJKBXItem::dkztCaption() const { return ZbxDKZTCaption(dkzt_); }

// True means failure. The checks run in a fixed order and stop at the first hit, so the empty test
// comes ahead of the rule test to give the plainer message.
bool TQWT_YKYK_ZBXSYJKBXItem::policyFails(std::string& fieldName, std::string& message) const {
    std::string list;
    if (sysbm_.empty()) {
        fieldName = "SYSBM";
        message = "税优识别码不能为空。";
    } else if (SyjkbxCodeBreaksRule(sysbm_)) {
        fieldName = "SYSBM";
        message = "税优识别码不符合规则，请修改。";
    } else if (registerRefuses(sysbm_, list)) {
        fieldName = "SYSBM";
        message = Format("税优识别码不能包含特殊字符%s。", list);
    } else if (bdsxrq_.empty()) {
        fieldName = "BDSXRQ";
        message = "保单生效日期不能为空，请补充。";
    } else if (SyjkbxAmountFails(ndbf_, "NDBF", "年度保费", fieldName, message) ||
               SyjkbxAmountFails(ydbf_, "YDBF", "月度保费", fieldName, message) ||
               SyjkbxAmountFails(bqkcje_, "BQKCJE", "本期扣除金额", fieldName, message)) {
        // SyjkbxAmountFails has already set the field and message, so nothing is added here.
        return true;
    } else if (ydbf_ > ndbf_) {
        // Equal amounts pass. A yearly 2400 with a monthly 200 is accepted; a yearly 200 with a
        // monthly 300 is refused and points at YDBF.
        fieldName = "YDBF";
        message = "月度保费不能大于年度保费，请修改。";
    } else {
        return false;
    }
    return true;
}

std::int32_t TQWT_YKYK_ZBXSYJKBXItem::Verify(IQWT_YKYJ_TaxItems* taxItems, std::string& fieldName,
                                             const std::string& params, std::string& message) {
    TraceScope trace("TQWT_YKYK_ZBXSYJKBXItem.Verify");
    try {
        std::string sdxm;
        if (ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs()) funcs->GetParamByKey(params, "SDXM", sdxm);
        const std::string code = ZbxRecordCode(sdxm);
        const std::string itemName = ZbxItemName(code);
        bool matched = false;
        // A null list simply runs no rounds and ends in the "not filled in" message below.
        for (int i = 0; taxItems && i < taxItems->GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_TaxItem> record;
            taxItems->GetTaxItem(i, record);
            if (!record || !ZbxRecordMatches(record.get(), zzlx_, zzhm_, code)) continue;
            matched = true;
            const Currency stated = ZbxRecordAmount(record.get(), "BQQTKC.SYJKBX");
            // A record that already states this deduction is refused, so it is not counted twice.
            // The loop itself writes the same property further down, so a second Verify over the
            // same records would stop here.
            if (stated > Currency()) {
                fieldName = "SYJKBX";
                message = Format("已在[%s]中税前扣除[商业健康保险]%.2f，无需进行商业健康险税优抵扣。", itemName, stated);
                return -1;
            }
            record->SetPropValueByName("BQQTKC.SYJKBX", bqkcje_.toPlainString());
            // Calc has to follow the write and precede the record's Verify, so that the errors
            // read next reflect the new deduction.
            record->Calc("");
            record->Verify("");
            if (record->HasError()) {
                fieldName = "SYJKBX";
                message = ZbxRecordErrors(record.get());
                return -1;
            }
        }
        if (!matched) {
            fieldName = "SYJKBX";
            message = Format("未填写[%s]，无需进行商业健康险税优抵扣。", itemName);
            return -1;
        }
        return policyFails(fieldName, message) ? -1 : 0;
    } catch (const std::exception& e) {
        // An exception also gives -1, but its text goes to the log and not into message.
        LogError(std::string("[TQWT_YKYK_ZBXSYJKBXItem.Verify]") + e.what());
        return -1;
    }
}

// ---- list --------------------------------------------------------------------------------------

void TQWT_YKYK_ZBXSYJKBXItems::GetItem(int index, ComPtr<IQWT_YKYJ_ZBXSYJKBXItem>& out) {
    out = itemAs<IQWT_YKYJ_ZBXSYJKBXItem>(this, index);
}

// The first match wins, and -1 means none found or an exception. Entries without an item are
// skipped but still counted: with an empty entry at 0 and the match at 2, the result is 2.
int TQWT_YKYK_ZBXSYJKBXItems::IndexOfZZLXZZHM(const std::string& zzlx, const std::string& zzhm) {
    try {
        std::string a, b;
        for (int i = 0; i < GetCount(); ++i) {
            ComPtr<IQWT_YKYJ_ZBXSYJKBXItem> item;
            GetItem(i, item);
            if (!item) continue;
            item->GetZZLX(a);
            item->GetZZHM(b);
            if (a == zzlx && b == zzhm) return i;
        }
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKYK_ZBXSYJKBXItems.IndexOfZZLXZZHM]") + e.what());
    }
    return -1;
}

}  // namespace qwt::wagetax
