/*
 * Carries what the non-resident records share: the key, the tag values, the message list, the
 * general checks, the rate lists and the clearing of a record. Verify empties the message list,
 * checks the standard expenses and then runs the general rules; derived records call it first and
 * add their own findings to the same list. The rules judge the stored amounts without calculating
 * them. Rates and standards come from the code dictionaries by item and month.
 */
#include "nonres/core/records/taxitem.h"

#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dictformula.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::nonres {

namespace {

std::string uniqueId() {
    std::string id;
    RequireBaseFuncs()->NewUniqueName(id);
    return id;
}

// "5000.00" is written 5000: the shortest general form of the amount in yuan.
std::string shortAmount(Currency v) { return Format("%g", v.toDouble()); }

}  // namespace

TQWT_FJM_TaxItem::TQWT_FJM_TaxItem() {
    try {
        wyid_ = uniqueId();
    } catch (const std::exception& e) {
        // Only while the host shuts down; the manager gives a loaded record its stored id.
        LogError(std::string("[TQWT_FJM_TaxItem.Create]") + e.what());
    }
}

// The payee is taken over in a step of its own after the base copy. A source that is not a
// non-resident tax record gets only the base copy, and the payee held here stays.
void TQWT_FJM_TaxItem::CopyFrom(IBusinessObject* source) {
    TBusinessObject::CopyFrom(source);
    auto other = queryAs<IQWT_FJM_TaxItem>(source);
    if (!other) return;
    ComPtr<INsrItem> payee;
    other->GetNsr(payee);
    payee_.hold(payee.get());
}

// "%d_%s_%s_%s" of agent, payee, month and item, put together in the caller's buffer: the import
// asks for it several times a row, and formatting it was a twelfth of the import.
void TQWT_FJM_TaxItem::GetUniqueKey(std::string& out) {
    // Agent 7, payee N1, month 202401 and item 0102 give "7_N1_202401_0102". The assignment drops
    // what the buffer held; the later steps append to it.
    out = std::to_string(kjywrid_);
    out += '_';
    out += nsridText();
    out += '_';
    out += sdyf_;
    out += '_';
    out += sdxm_;
}

// ---- tag ------------------------------------------------------------------------------------

void TQWT_FJM_TaxItem::SetTagValue(const std::string& key, const std::string& value) { SetParam(tag_, key, value); }

void TQWT_FJM_TaxItem::GetTagValue(const std::string& key, std::string& out) { out = ParamOf(tag_, key); }

std::int32_t TQWT_FJM_TaxItem::HasTagValue(const std::string& key) { return HasParam(tag_, key) ? 1 : 0; }

void TQWT_FJM_TaxItem::DeleteTagValue(const std::string& key) { DeleteParam(tag_, key); }

// Looks in the tag text passed in, not in the record's own tag. An exception is logged and counts
// as not changed by the user.
bool TQWT_FJM_TaxItem::UserChangeProp(const std::string& tagText, const std::string& propName) {
    try {
        return ParamOf(tagText, "COL_USERCHANGE").find(propName) != std::string::npos;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FJM_TaxItem.UserChangeProp]") + e.what());
        return false;
    }
}

// ---- messages --------------------------------------------------------------------------------

int TQWT_FJM_TaxItem::IndexOfErrorProp(const std::string& listJson, const std::string& propName) {
    return IndexOfRecordMessage(listJson, propName);
}

void TQWT_FJM_TaxItem::AddError(const std::string& propName, const std::string& message, const std::string& rowId,
                                bool hint) {
    AddRecordMessage(errorMsg_, propName, message, rowId, hint);
}

void TQWT_FJM_TaxItem::GetFirstError(std::string& out) { out = FirstRecordMessage(errorMsg_); }

// Adds the message and marks the failure in one step. The result is only ever set to -1 here, so a
// later rule that passes cannot undo an earlier failure; AddError alone leaves the result to its
// caller.
void TQWT_FJM_TaxItem::fail(const char* prop, const std::string& message, const std::string& rowId,
                            std::int32_t& result) {
    AddError(prop, message, rowId, false);
    result = -1;
}

// ---- checks ----------------------------------------------------------------------------------

std::int32_t TQWT_FJM_TaxItem::Verify(const std::string& rowIdIn) {
    TraceScope trace("TQWT_FJM_TaxItem.Verify");
    // Messages of the previous run must not survive into this one. A derived record that added its
    // own before calling this check would lose them.
    errorMsg_.clear();
    const std::string rowId = messageRowId(rowIdIn);
    // The outcome seeds the result, and a failure here does not keep the general rules from
    // running.
    std::int32_t result = CheckJCFYBZ(rowId);
    try {
        verifyRules(rowId, result);
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FJM_TaxItem.Verify]") + e.what());
    }
    return result;
}

// The rules after the standard check; a failing rule never stops the others. `result` is kept
// current as the rules run, so that an exception leaves what was found so far.
void TQWT_FJM_TaxItem::verifyRules(const std::string& rowId, std::int32_t& result) {
    std::string income;
    // The caption depends on the record's kind, so the messages name the income as that kind does.
    GetSRECaption(income);
    const bool ytd = itemIs({&ISDXMCodeDict::Get0109DM});  // year-to-date totals: wording and exemptions
    auto named = [ytd](const char* caption) { return std::string(ytd ? "本年累计" : "") + caption; };
    auto tooLarge = [&](const char* prop, const std::string& caption) {
        fail(prop, Format(kTooLargeMsg, caption), rowId, result);
    };
    auto negative = [&](const char* prop, const std::string& caption) {
        fail(prop, Format(kNegativeMsg, caption), rowId, result);
    };
    const Currency zero;

    if (!heldPayee()) fail("XM", "纳税人信息不全，系统不能保存，请检查。", rowId, result);
    if (zzrq_.value < qsrq_.value) fail("QSRQ", "所得起始日期不能大于所得终止日期。", rowId, result);
    if (sre_ > MaxRecordAmount) tooLarge("SRE", income);
    // These four items may have an income of zero; every other item needs a positive one.
    if (itemIs({&ISDXMCodeDict::Get0102DM, &ISDXMCodeDict::Get0104DM, &ISDXMCodeDict::Get0109DM,
                &ISDXMCodeDict::Get0905DM})) {
        if (sre_ < zero) fail("SRE", income + "不能小于零，请检查。", rowId, result);
    } else if (sre_ <= zero) {
        fail("SRE", income + "不能小于等于零，请检查。", rowId, result);
    }
    // For 0109 an exemption above the income is accepted and only the record limit applies. For
    // other items the comparison with the income comes first, so an amount that breaks both rules
    // gives one message.
    if (mssd_ > sre_ && !ytd) {
        fail("MSSD", Format("免税收入不能大于%s，请检查。", income), rowId, result);
    } else if (mssd_ > MaxRecordAmount) {
        tooLarge("MSSD", named("免税收入"));
    }
    if (mssd_ < zero) negative("MSSD", named("免税收入"));
    // The limit is tested first, so an oversized amount is not also reported as above the income.
    // With SRE 300, a QT of 500 is too high, while a QT of 200 passes only if the remark is filled
    // in.
    if (qt_ <= MaxRecordAmount) {
        if (qt_ > sre_)
            fail("QT", named("其他不能大于") + income, rowId, result);
        else if (qt_ > zero && bz_.empty())
            fail("BZ",
                 ytd ? "根据政策要求，填写【本年累计其他】项，需在备注中写明具体扣除项目名称。" : kRemarkMsg,
                 rowId, result);
    } else {
        tooLarge("QT", named("其他"));
    }
    if (qt_ < zero) negative("QT", named("其他"));
    if (zykcdjze_ < zero) negative("ZYKCDJZE", named("准予扣除的捐赠额"));
    if (ynse_ < zero) negative("YNSE", "应纳税额");
    // The same pattern as for QT: a relief above the record limit gives the limit message alone.
    if (jmse_ <= MaxRecordAmount) {
        if (jmse_ > ynse_) fail("JMSE", named("减免税额不能大于应纳税额。"), rowId, result);
    } else {
        tooLarge("JMSE", named("减免税额"));
    }
    if (jmse_ < zero) negative("JMSE", named("减免税额"));
    // Reached when more was already paid than is due: YNSE 1000 and YKJSE 1200 leave -200 after
    // settleTax, and the record fails. The pension calculation cuts this amount off at zero.
    if (ybtse_ < zero) negative("YBTSE", "应补退税额");
    if (kcjjcxmhj_ > MaxRecordAmount) tooLarge("KCJJCXMHJ", "扣除及减除项目合计");
    if (ykjse_ > MaxRecordAmount) tooLarge("YKJSE", named("已缴税额"));
    if (ykjse_ < zero) negative("YKJSE", named("已缴税额"));
}

// Applies to 0107 and 0111 only; other items pass at once. JCFY must first equal one of the
// month's two standards. Before the new rate period the person then decides which one: with
// standards of 3500 and 4800, an entry of 4800 passes the first test but fails for 0107, and 3500
// fails for 0111 when the payee answers IsJWRY. An exception gives -1 with a log entry but no
// message.
std::int32_t TQWT_FJM_TaxItem::CheckJCFYBZ(const std::string& rowId) {
    TraceScope trace("TQWT_FJM_TaxItem.CheckJCFYBZ");
    try {
        const bool is0107 = itemIs({&ISDXMCodeDict::Get0107DM});
        if (!is0107 && !itemIs({&ISDXMCodeDict::Get0111DM})) return 0;
        auto params = GetCodeDict(&ICodeDictService::GetZHCSCodeDict);
        // The month's standards hold even before the parameter rules are first downloaded.
        const Currency a = params->GetYZSFYKCSBySDYF(sdyf_);
        const Currency b = params->GetWZSFYKCSBySDYF(sdyf_);
        const bool newPeriod = GetCodeDict(&ICodeDictService::GetJSGSCodeDict)->IsNewRatePeriod(sdyf_);
        if (jcfy_ != a && jcfy_ != b) {
            const std::string standard = newPeriod ? shortAmount(a) : shortAmount(a) + "或者" + shortAmount(b);
            AddError("JCFY", "减除费用不符合规定(" + standard + ")！", rowId, false);
            return -1;
        }
        INsrItem* payee = heldPayee();
        // The remaining rules depend on the person and hold for the old period only. A missing
        // payee is no error here because verifyRules reports it.
        if (!payee || newPeriod) return 0;
        // Kept as a function so that the payee and the type dictionary are asked only when a
        // message is really needed.
        auto personText = [&]() {
            std::string name, type, number, typeName;
            payee->GetXM(name);
            payee->GetZZLX(type);
            payee->GetZZHM(number);
            GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode(type, typeName);
            return Format("姓名[%s] 证件类型[%s] 证件号码[%s] ", name, typeName, number);
        };
        if (is0107 && jcfy_ != a) {
            AddError("JCFY", personText() + Format("减除费用只能为 [%s]元。", shortAmount(a)), rowId, false);
            return -1;
        }
        if (!is0107 && payee->IsJWRY() && jcfy_ != b) {
            AddError("JCFY", personText() + Format("为境外人员 减除费用只能为 [%s]元。", shortAmount(b)), rowId,
                     false);
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FJM_TaxItem.CheckJCFYBZ]") + e.what());
        return -1;
    }
}

// ---- rates -----------------------------------------------------------------------------------

std::int32_t TQWT_FJM_TaxItem::GetSLList(std::string& list, std::int32_t& code) {
    TraceScope trace("TQWT_FJM_TaxItem.GetSLList");
    try {
        // The rates are gathered aside, so a failure leaves the caller's list as it was.
        std::string rates;
        GetCodeDict(&ICodeDictService::GetJSGSCodeDict)->GetTaxRateList(sdxm_, sdyf_, rates);
        FormatSLList(rates);
        list = rates;
        code = 0;
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FJM_TaxItem.GetSLList]") + e.what());
        return -1;
    }
}

// Brings a list to two decimals with CRLF between the lines and none at the end: "3\n10\n" becomes
// "3.00\r\n10.00". Both kinds of line end are accepted.
void TQWT_FJM_TaxItem::FormatSLList(std::string& list) {
    std::vector<std::string> lines = split(replaceAll(list, "\r\n", "\n"), "\n");
    // The dictionary ends every line, the last one too: that end opens no line of its own.
    if (!lines.empty() && trim(lines.back()).empty()) lines.pop_back();
    std::string out;
    for (std::size_t i = 0; i < lines.size(); ++i) {
        double rate = 0;
        const std::string line = trim(lines[i]);
        // One line that is not a number rejects the whole list. The exception is meant for the
        // caller; the GetSLList methods that use this function catch it and answer -1.
        if (!tryParseFloat(line, rate)) throw std::invalid_argument(Format("'%s'不是有效的浮点数", line));
        if (i > 0) out += "\r\n";
        // The small addend lifts rates whose binary form lies just below a half: 2.675 is stored
        // as slightly less and still comes out as 2.68.
        out += FormatFloat("0.00", rate + 0.00001);
    }
    list = out;
}

// True only when the dictionary answers 0. The three amounts are handed on just as the dictionary
// leaves them, so a caller should use them only after true.
bool TQWT_FJM_TaxItem::formulaTax(Currency amount, const char* mode, Currency& rate, Currency& quick,
                                  Currency& tax) const {
    auto formulas = GetCodeDict(&ICodeDictService::GetJSGSCodeDict);
    return formulas->GetSeSlSskcs(sdxm_, tax, amount, rate, quick, sdyf_, mode, "") == 0;
}

// The dictionary's rate is a fraction, while SL is in per cent: 0.2 becomes 20.
Currency TQWT_FJM_TaxItem::itemRatePercent() const {
    return GetCodeDict(&ICodeDictService::GetJSGSCodeDict)->GetItemTaxRate(sdxm_, sdyf_).mul(Currency::fromInt(100));
}

// Empties the item, the messages and the amounts listed here; the unique id, the agent and the
// month stay. Derived records call this first and then reset fields of their own.
void TQWT_FJM_TaxItem::ClearData() {
    errorMsg_.clear();
    sdxm_.clear();
    sre_ = srehs_ = mssd_ = sjjze_ = zykcdjze_ = zykcjzeSx_ = kcjjcxmhj_ = ynssde_ = Currency();
    sl_ = ynse_ = jmse_ = yingkjse_ = ykjse_ = ybtse_ = Currency();
    // Takes away the loader the manager gave the record, so a new one has to be set before a payee
    // can be loaded by id again.
    payee_.setLoader(nullptr);
}

}  // namespace qwt::nonres
