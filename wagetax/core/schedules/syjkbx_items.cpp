/*
 * Implements the checks and copying behind the policy line, the list of lines and the payee
 * summary. A line checks itself in Verify, using the code and amount helpers, and stops at the
 * first problem with a field name and message. A summary owns a list of lines, adds up their
 * deductions and compares the sum with its stated total to give its state. Copying a summary
 * copies its lines into new objects, while the payee object is shared between source and copy.
 */
#include "wagetax/core/schedules/syjkbx_items.h"

#include <array>
#include <exception>

#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::wagetax {

namespace {

// Characters the tax servers refuse in a code, in the order the message lists them.
constexpr std::array<const char*, 10> kSyjkbxSpecialChars = {
    "\xEF\xBC\x88", "\xE2\x80\x99", "\xE2\x80\x98", "<", ">", "&", "\"", "\xEF\xBC\x89", "\xEF\xBC\x9B", "'"};

// Calls whichever payee getter is passed in and gives an empty string when no payee is set, which
// lets the four getters below work on a line without one.
std::string payeeText(const ComPtr<INsrItem>& nsr, void (INsrItem::*getter)(std::string&)) {
    std::string out;
    if (nsr) (nsr.get()->*getter)(out);
    return out;
}

}  // namespace

// The bound itself is still allowed, as SyjkbxAmountFails refuses only values above it.
Currency SyjkbxMaxAmount() { return Currency::fromRaw(99999999999999999); }

// Length is counted in GBK bytes, where a Chinese character takes two. 201512345678901231 passes,
// while the same code starting with 2014 or ending in 2 breaks the rule.
bool SyjkbxCodeBreaksRule(const std::string& code) {
    const std::string bytes = toGbk(code);
    // The size is tested first, so an empty code never reaches back() and the substr below has its
    // four bytes.
    if (bytes.size() != 18 || bytes.back() != '1') return true;
    long long year = 0;
    if (!tryParseInt(bytes.substr(0, 4), year)) return true;
    return year < 2015;
}

// Searches for whole strings, not single bytes, because some entries are several bytes long.
bool SyjkbxCodeHasSpecialChar(const std::string& code) {
    for (const char* c : kSyjkbxSpecialChars)
        if (code.find(c) != std::string::npos) return true;
    return false;
}

// Builds the list from the same table the check uses, so a character added there also appears in
// the message.
std::string SyjkbxSpecialCharList() {
    std::vector<std::string> quoted;
    for (const char* c : kSyjkbxSpecialChars) quoted.push_back(std::string("'") + c + "'");
    return join(quoted, ",") + "等";
}

// ---- policy line -------------------------------------------------------------------------------

void TQWT_YKYJ_SYJKBXItem::GetGH(std::string& out) { out = payeeText(nsr_, &INsrItem::GetGH); }
void TQWT_YKYJ_SYJKBXItem::GetXM(std::string& out) { out = payeeText(nsr_, &INsrItem::GetXM); }
void TQWT_YKYJ_SYJKBXItem::GetZZHM(std::string& out) { out = payeeText(nsr_, &INsrItem::GetZZHM); }
void TQWT_YKYJ_SYJKBXItem::GetZZLX(std::string& out) { out = payeeText(nsr_, &INsrItem::GetZZLX); }

// Returns 0 for a valid line, or -1 with the first failing field and its message. An exception
// also gives -1, but is only logged, so the message may then be empty.
std::int32_t TQWT_YKYJ_SYJKBXItem::Verify(std::string& fieldName, std::string& message) {
    TraceScope trace("TQWT_YKYJ_SYJKBXItem.Verify");
    try {
        if (sysbm_.empty()) {
            fieldName = "SYSBM";
            message = "税优识别码不能为空。";
            return -1;
        }
        if (SyjkbxCodeBreaksRule(sysbm_)) {
            fieldName = "SYSBM";
            message = "税优识别码不符合规则，请修改。";
            return -1;
        }
        if (SyjkbxCodeHasSpecialChar(sysbm_)) {
            fieldName = "SYSBM";
            message = Format("税优识别码不能包含特殊字符%s。", SyjkbxSpecialCharList());
            return -1;
        }
        if (bdsxrq_.value == 0) {
            fieldName = "BDSXRQ";
            message = "保单生效日期不能为空，请补充。";
            return -1;
        }
        // Short-circuiting keeps the message of the first failing amount; a later one would
        // overwrite it.
        if (SyjkbxAmountFails(ndbf_, "NDBF", "年度保费", fieldName, message) ||
            SyjkbxAmountFails(ydbf_, "YDBF", "月度保费", fieldName, message) ||
            SyjkbxAmountFails(bqkcje_, "BQKCJE", "本期扣除金额", fieldName, message))
            return -1;
        // Equal premiums pass: 1200 a month against 1200 a year is accepted, 1201 is not.
        if (ydbf_ > ndbf_) {
            fieldName = "YDBF";
            message = "月度保费不能大于年度保费，请修改。";
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKYJ_SYJKBXItem.Verify]") + e.what());
        return -1;
    }
}

// The payee is not among the line's registered properties, so it is handed over separately. Both
// lines then refer to the same payee object.
void TQWT_YKYJ_SYJKBXItem::Assign(IQWT_YKYJ_SYJKBXItem* source) {
    if (!source) return;
    CopyFrom(source);
    ComPtr<INsrItem> nsr;
    source->GetNsrItem(nsr);
    nsr_ = nsr;
}

// ---- list of lines -----------------------------------------------------------------------------

void TQWT_YKYJ_SYJKBXItems::GetItem(int index, ComPtr<IQWT_YKYJ_SYJKBXItem>& out) {
    out = itemAs<IQWT_YKYJ_SYJKBXItem>(this, index);
}

void TQWT_YKYJ_SYJKBXItems::SetItem(int index, IQWT_YKYJ_SYJKBXItem* item) { TItems::SetItem(index, item); }

// Each line is copied into a new object, so later edits do not reach the source. A null source
// just empties the list, and null entries are skipped.
void TQWT_YKYJ_SYJKBXItems::AssignFrom(IQWT_YKYJ_SYJKBXItems* source) {
    if (source == this) return;  // clearing first would lose what is to be copied
    Clear();
    if (!source) return;
    for (int i = 0; i < source->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_SYJKBXItem> from;
        source->GetItem(i, from);
        if (!from) continue;
        auto copy = makeCom<TQWT_YKYJ_SYJKBXItem>();
        copy->Assign(from.get());
        Add(static_cast<IQWT_YKYJ_SYJKBXItem*>(copy.get()));
    }
}

// ---- payee summary -----------------------------------------------------------------------------

TQWT_YKYJ_SYJKBXSummaryItem::TQWT_YKYJ_SYJKBXSummaryItem() {
    auto items = makeCom<TQWT_YKYJ_SYJKBXItems>();
    items_ = ComPtr<IQWT_YKYJ_SYJKBXItems>(static_cast<IQWT_YKYJ_SYJKBXItems*>(items.get()));
}

// Someone still holding the list obtained from GetItems keeps a valid but empty list.
TQWT_YKYJ_SYJKBXSummaryItem::~TQWT_YKYJ_SYJKBXSummaryItem() {
    if (items_) items_->Clear();
}

Currency TQWT_YKYJ_SYJKBXSummaryItem::GetMXBQKCJE() {
    Currency sum;
    for (int i = 0; i < items_->GetCount(); ++i) {
        ComPtr<IQWT_YKYJ_SYJKBXItem> line;
        items_->GetItem(i, line);
        if (line) sum += line->GetBQKCJE();
    }
    return sum;
}

// Gives 1 without lines, 2 when the deductions equal the stated total exactly, otherwise 3. For a
// total of 200, lines of 120 and 80 give 2, while 120 and 70 give 3.
std::int32_t TQWT_YKYJ_SYJKBXSummaryItem::GetVerifyState() {
    if (items_->GetCount() == 0) return 1;
    return GetMXBQKCJE() == bxhj_ ? 2 : 3;
}

void TQWT_YKYJ_SYJKBXSummaryItem::Assign(IQWT_YKYJ_SYJKBXSummaryItem* source) {
    if (!source || source == this) return;
    CopyFrom(source);
    ComPtr<INsrItem> nsr;
    source->GetNsrItem(nsr);
    nsr_ = nsr;
    ComPtr<IQWT_YKYJ_SYJKBXItems> from;
    source->GetItems(from);
    items_->AssignFrom(from.get());
}

// Zero fails as well as negative values. The field and message are written only on failure, so a
// passing amount leaves the caller's texts untouched.
bool SyjkbxAmountFails(Currency value, const char* field, const char* caption, std::string& fieldName,
                       std::string& message) {
    if (value <= Currency()) {
        fieldName = field;
        message = Format("项目[%s]不能小于等于0！", caption);
        return true;
    }
    if (value > SyjkbxMaxAmount()) {
        fieldName = field;
        message = Format("项目[%s]数据超过了最大范围，请检查！", caption);
        return true;
    }
    return false;
}

}  // namespace qwt::wagetax
