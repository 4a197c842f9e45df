/*
 * Carries out what an income record does beyond holding fields: building its key, linking it to a
 * payee, editing its tag, collecting messages and checking it before a save. Messages gather as
 * one JSON array kept as text, which AddError extends, HasError reads and verifyCommon empties
 * before its checks. Payee values are read from the linked payee first, so a change of id has to
 * keep that link in step. Item codes come from the host's dictionary and asking for them may
 * raise, which is why the checks and the default expense run under a catch that logs.
 */
#include "wagetax/core/records/taxitem.h"

#include <charconv>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kernel/rtl/json.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

// ---- deduction sub-objects ------------------------------------------------------------------

void TQWT_YKYJ_BQZXKC::Clear() { jbylaobxf_ = jbylbxf_ = sybxf_ = zfgjj_ = Currency(); }

void TQWT_YKYJ_BQZXFJKC::Clear() { znjyzc_ = dbylzc_ = jxjyzc_ = zfdklxzc_ = zfzjzc_ = sylrzc_ = Currency(); }

void TQWT_YKYJ_BQQTKC::Clear() { nj_ = qt_ = syjkbx_ = syylbx_ = yxkcdsf_ = zycb_ = Currency(); }

Currency TQWT_YKYJ_BQQTKC::total() const {
    Currency sum = nj_ + qt_ + syjkbx_ + syylbx_ + yxkcdsf_ + zycb_;
    // JCFY joins the sum only while TJJCFY is on: with NJ 100 and JCFY 50 the total is 100 with
    // the flag off and 150 with it on. As Clear keeps both, a cleared object can still total 50.
    if (tjjcfy_) sum += jcfy_;
    return sum;
}

// ---- the record -------------------------------------------------------------------------------

namespace {

// The continuous labour kinds, whose expense and income rules differ from one-off labour.
bool isContinuousLabour(const std::string& sdxm) {
    // Raises when the dictionary is gone, so a caller needs a catch: GetDefaultFY has guarded,
    // verifyCommon its own try block.
    return IsItemCode(sdxm, {&ISDXMCodeDict::Get0402DM, &ISDXMCodeDict::Get0403DM, &ISDXMCodeDict::Get0489DM});
}

std::string itemText(const char* caption, const char* pattern) { return Format(pattern, caption); }

constexpr const char* TooLarge = kTooLargeMsg;
constexpr const char* Negative = kNegativeMsg;

}  // namespace

void TQWT_YKYJ_TaxItem::CopyFrom(IBusinessObject* source) {
    TBusinessObject::CopyFrom(source);
    auto other = queryAs<IQWT_YKYJ_TaxItem>(source);
    // A source that is no income record gives its published values only; the payee link is then
    // left as those values made it.
    if (!other) return;
    ComPtr<INsrItem> item;
    other->GetNsrItem(item);
    payee_.hold(item.get());
}

std::string TQWT_YKYJ_TaxItem::excelContentText() const { return excelContent_.text(); }

void TQWT_YKYJ_TaxItem::setExcelContentProp(const std::string& v) { excelContent_.set(v); }

void TQWT_YKYJ_TaxItem::SetImportedRow(std::shared_ptr<const ImportedCells> batch, std::size_t row) {
    excelContent_.setImported(std::move(batch), row);
}

// The record's own nsrid_, name and document fields stay as they are; while a payee is held, the
// getters give its values instead.
void TQWT_YKYJ_TaxItem::SetNsrItem(INsrItem* item) { payee_.set(item); }

void TQWT_YKYJ_TaxItem::SetNSRID(const std::string& v) {
    if (v != nsrid_) nsrid_ = v;
    if (INsrItem* item = payee_.held()) {
        std::string held;
        item->GetNSRID(held);
        // A payee of another id is let go, or the getters would go on giving that payee's id, name
        // and document number in place of the new id.
        if (!sameText(held, v)) payee_.set(nullptr);
    }
}

// The id part is read through the payee, so the key follows the linked record, and asking for it
// can run the lookup.
void TQWT_YKYJ_TaxItem::GetKey(std::string& out) {
    // Put together directly: the save asks each record for its key several times.
    // Into the caller's buffer, whose room a list asking many records keeps.
    KeyOf(kjywrid_, nsridText(), sdyf_, sdxm_, out);
}

void TQWT_YKYJ_TaxItem::KeyOf(std::int32_t agent, std::string_view nsrid, std::string_view sdyf,
                              std::string_view sdxm, std::string& out) {
    // An int32 takes at most 11 characters with its sign, so the conversion cannot run out of room
    // and its error code needs no check.
    char number[16];
    const auto written = std::to_chars(number, number + sizeof number, agent);
    // This overwrites out, so none of the views passed in may point into it. Agent 12, id A7,
    // month 202403 and item 0101 give 12_A7_202403_0101; empty parts keep their separators, as in
    // 12___0101.
    out.assign(number, written.ptr);
    out.append(1, '_').append(nsrid).append(1, '_').append(sdyf).append(1, '_').append(sdxm);
}

// A partial reset: ids, months, dates, remark and tag keep their values, so code that reuses a
// record has to set those itself.
void TQWT_YKYJ_TaxItem::Reset() {
    errorMsg_.clear();
    sdxm_.clear();
    sre_ = mssd_ = jmse_ = ykjse_ = Currency();
    payee_.setLoader(nullptr);
}

namespace {
// The host's functions are gone only while the program shuts down; nothing may escape the
// record's interface then, so the failure is logged under the operation's name.
template <class F, class R>
R guarded(const char* operation, R fallback, F&& f) {
    // Only std::exception is caught. The result type is taken from the fallback, so the callback
    // has to give a value that converts to it.
    try {
        return f();
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKYJ_TaxItem.") + operation + "]" + e.what());
        return fallback;
    }
}
}  // namespace

void TQWT_YKYJ_TaxItem::SetTagValue(const std::string& key, const std::string& value) {
    // The trailing 0 gives the lambda a value, as edit returns nothing. A failure inside SetParam
    // leaves the tag unchanged, because edit writes back only at the end.
    guarded("SetTagValue", 0, [&] { return tag_.edit([&](std::string& tag) { SetParam(tag, key, value); }), 0; });
}
void TQWT_YKYJ_TaxItem::GetTagValue(const std::string& key, std::string& out) {
    out = guarded("GetTagValue", std::string(), [&] { return ParamOf(tag_.str(), key); });
}
bool TQWT_YKYJ_TaxItem::HasTagValue(const std::string& key) {
    return guarded("HasTagValue", false, [&] { return HasParam(tag_.str(), key); });
}
void TQWT_YKYJ_TaxItem::DeleteTagValue(const std::string& key) {
    tag_.edit([&](std::string& tag) { DeleteParam(tag, key); });
}

void TQWT_YKYJ_TaxItem::AddError(const std::string& propName, const std::string& message, const std::string& rowId,
                                 bool hint, bool confirm) {
    nlohmann::ordered_json entry;
    entry["PropName"] = propName;
    entry["RowId"] = rowId;
    entry["ErrorMsg"] = message;
    if (hint) {
        entry["Type"] = "Hint";
        // The confirm flag counts for hints alone; with an error it is ignored.
        if (confirm) entry["HintConfirm"] = guarded("AddError", std::string("1"), [] { return BoolText(true); });
    } else {
        entry["Type"] = "Error";
    }
    // A text that is no array of ours (written through the plain writer) is not lost: it stays
    // as the first message of the new array.
    nlohmann::ordered_json list = nlohmann::ordered_json::array();
    if (!errorMsg_.empty()) {
        auto parsed = ParseBoundedJson<nlohmann::ordered_json>(errorMsg_);
        if (parsed.is_array()) {
            list = std::move(parsed);
        } else {
            nlohmann::ordered_json kept;
            kept["PropName"] = "";
            kept["RowId"] = rowId;
            kept["ErrorMsg"] = errorMsg_;
            kept["Type"] = "Error";
            list.push_back(std::move(kept));
        }
    }
    list.push_back(std::move(entry));
    // Bytes that are not valid UTF-8 are replaced, since a strict dump would raise on them and the
    // message would be lost. The indent of -1 keeps the text on one line.
    errorMsg_ = list.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool TQWT_YKYJ_TaxItem::HasError() {
    if (errorMsg_.empty()) return false;
    auto parsed = ParseBoundedJson<nlohmann::json>(errorMsg_);
    if (!parsed.is_array()) return true;  // a text that is no list of ours tells of a failure
    // Hints do not count: a list holding one Hint gives false, and adding one Error entry makes it
    // true.
    for (const auto& e : parsed)
        if (e.is_object() && e.value("Type", std::string()) == "Error") return true;
    return false;
}

std::int32_t TQWT_YKYJ_TaxItem::Verify(const std::string& rowId) {
    TraceScope trace("TQWT_YKYJ_TaxItem.Verify");
    return verifyCommon(rowId);
}

std::int32_t TQWT_YKYJ_TaxItem::verifyCommon(const std::string& rowIdIn) {
    errorMsg_.clear();
    const std::string rowId = messageRowId(rowIdIn);
    std::int32_t result = 0;
    // A failed check does not end the run, so one pass collects the messages of several faults;
    // once -1, the result stays -1.
    auto fail = [&](const char* prop, const std::string& msg) {
        AddError(prop, msg, rowId, false, false);
        result = -1;
    };
    try {
        if (!payee_.held()) fail("XM", "纳税人信息不全，系统不能保存，请检查。");
        // Equal dates pass, so a period of a single day is allowed.
        if (zzrq_.value < qsrq_.value) fail("QSRQ", "所得起始日期不能大于所得终止日期。");
        // The limit itself is still accepted, here and in the other checks against it.
        if (sre_ > MaxRecordAmount) fail("SRE", itemText("收入", TooLarge));

        // An income of 0 passes for these five codes and fails for the rest; a negative income
        // fails for both groups.
        const bool mayBeZero = sdxm_ == ItemCode(&ISDXMCodeDict::Get0101DM) || isContinuousLabour(sdxm_) ||
                               IsItemCode(sdxm_, {&ISDXMCodeDict::Get0109DM});
        if (mayBeZero) {
            if (sre_ < Currency()) fail("SRE", "收入不能小于零，请检查。");
        } else if (sre_ <= Currency()) {
            fail("SRE", "收入不能小于等于零，请检查。");
        }
        // For the 0109 code exempt income may be above the income. Elsewhere equality is the
        // limit: with an income of 5000, 5000 exempt passes and 5000.01 fails.
        if (!IsItemCode(sdxm_, {&ISDXMCodeDict::Get0109DM}) && mssd_ > sre_)
            fail("MSSD", "免税收入不能大于收入，请检查。");
        if (mssd_ > MaxRecordAmount) fail("MSSD", itemText("免税收入", TooLarge));
        if (mssd_ < Currency()) fail("MSSD", itemText("免税收入", Negative));
        if (zykcdjze_ < Currency()) fail("ZYKCDJZE", itemText("准予扣除的捐赠额", Negative));
        if (zykcdjze_ > MaxRecordAmount) fail("ZYKCDJZE", itemText("准予扣除的捐赠额", TooLarge));
        if (jmse_ > MaxRecordAmount) fail("JMSE", itemText("减免税额", TooLarge));
        if (jmse_ < Currency()) fail("JMSE", itemText("减免税额", Negative));
        if (ykjse_ > MaxRecordAmount) fail("YKJSE", itemText("已缴税额", TooLarge));
        if (ykjse_ < Currency()) fail("YKJSE", itemText("已缴税额", Negative));
        // The texts the documents carry: one that no XML document can hold stops the save here,
        // not the declaration later. The payee's own fields are read through the payee.
        // The document number, longer than a string holds in place, is read into a kept buffer.
        const std::string xm = xmText(), gh = ghText();
        // The next record checked on this thread overwrites the buffer, so a view of it must not
        // outlive this call.
        thread_local std::string zzhm;
        payee_.readThrough(nsrid_, zzhm_, &INsrItem::GetZZHM, zzhm);
        // These are views: xm, gh and zzhm have to stay unchanged until the loop ends. The
        // captions are read by the same index, so both arrays need the same order.
        const std::pair<const char*, std::string_view> texts[] = {{"XM", xm}, {"GH", gh}, {"ZZHM", zzhm}, {"BZ", bz_}};
        const char* const captions[] = {"姓名", "工号", "证件号码", "备注"};
        for (std::size_t i = 0; i < std::size(texts); ++i)
            if (!isXmlText(texts[i].second)) fail(texts[i].first, itemText(captions[i], kNotXmlTextMsg));
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKYJ_TaxItem.Verify]") + e.what());
    }
    return result;
}

Currency TQWT_YKYJ_TaxItem::GetDefaultFY() {
    return guarded("GetDefaultFY", Currency(), [this] { return defaultFY(); });
}

Currency TQWT_YKYJ_TaxItem::defaultFY() {
    if (sre_.isZero()) return Currency();
    // Continuous labour takes 20% at any amount, other items only above 4000. An income of 3000
    // gives 600 for the former and 800 for the latter; 5000 gives 1000 for both. At 4000 the two
    // rules meet, as 20% of it is 800.
    if (isContinuousLabour(sdxm_) || sre_ > Currency::fromInt(4000)) return RoundedPercent(sre_, 20);
    return Currency::fromInt(800);
}

}  // namespace qwt::wagetax
