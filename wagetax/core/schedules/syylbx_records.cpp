/*
 * Holds one payee's pension insurance data in three layers: a policy row, a list of rows, and a
 * summary that owns such a list beside its own total. A row checks its own fields and reads the
 * payee's details through the payee object it refers to. The summary adds up its rows' deductions
 * on request and compares the sum with its stored total. Copying runs from the top down: the
 * summary copies its own fields, then has its list rebuild itself from new row objects, so later
 * edits to a copied row leave the source row alone.
 */
#include "wagetax/core/schedules/syylbx_records.h"

#include <exception>

#include "kernel/log.h"
#include "kernel/rtl/text.h"

namespace qwt::wagetax {

namespace {

constexpr std::size_t kSyylbxAccountMaxLength = 50;

// "yyyy-MM": seven characters, a dash fifth, both parts whole numbers (no range check).
bool syylbxIsDeductionMonth(const std::string& text) {
    // Seven characters in seven bytes means that all are single-byte, so index 4 really is the
    // fifth character and both substr calls stay in range.
    if (u8Length(text) != 7 || text.size() != 7 || text[4] != '-') return false;
    long long year = 0, month = 0;
    return tryParseInt(text.substr(0, 4), year) && tryParseInt(text.substr(5, 2), month);
}

}  // namespace

// Lets a row without a payee answer with an empty string, so the getters below need no null check
// of their own.
std::string PayeeText(INsrItem* nsr, void (INsrItem::*getter)(std::string&)) {
    std::string out;
    if (nsr) (nsr->*getter)(out);
    return out;
}

// ---- a policy row --------------------------------------------------------------------------

void TQWT_YKYJ_SYYLBXItem::GetGH(std::string& out) { out = PayeeText(nsr_.get(), &INsrItem::GetGH); }
void TQWT_YKYJ_SYYLBXItem::GetXM(std::string& out) { out = PayeeText(nsr_.get(), &INsrItem::GetXM); }
void TQWT_YKYJ_SYYLBXItem::GetZZHM(std::string& out) { out = PayeeText(nsr_.get(), &INsrItem::GetZZHM); }
void TQWT_YKYJ_SYYLBXItem::GetZZLX(std::string& out) { out = PayeeText(nsr_.get(), &INsrItem::GetZZLX); }

// Stops at the first failed check, so the caller gets one field and one message at a time. Returns
// 0 when all pass, leaving both outputs as they came in.
std::int32_t TQWT_YKYJ_SYYLBXItem::Verify(std::string& fieldName, std::string& message) {
    TraceScope trace("TQWT_YKYJ_SYYLBXItem.Verify");
    try {
        auto fail = [&](const char* field, const char* text) {
            fieldName = field;
            message = text;
            return -1;
        };
        if (syylzhbh_.empty()) return fail("SYYLZHBH", "【税延养老账户编码】不能为空。");
        // Counted in characters, not bytes: 50 pass, 51 are refused.
        if (u8Length(syylzhbh_) > kSyylbxAccountMaxLength)
            return fail("SYYLZHBH", "【税延养老账户编码】长度不能超过50。");
        if (bsjym_.empty()) return fail("BSJYM", "【报税校验码】不能为空。");
        if (u8Length(bsjym_) != 4) return fail("BSJYM", "【报税校验码】必须为四位数字。");
        // A zero amount counts as not filled in.
        if (ydbf_.isZero()) return fail("YDBF", "【月度保费】不能为空。");
        if (bqkcje_.isZero()) return fail("BQKCJE", "【本期扣除金额】不能为空。");
        // Both deduction months answer under the first month's name: the views show one field.
        constexpr const char* kEmpty = "【申报扣除月份】不能为空。";
        constexpr const char* kFormat = "【申报扣除月份】格式不正确，请填写格式如：2018-01";
        if (sbkcyfQ_.empty()) return fail("SBKCYF_Q", kEmpty);
        if (!syylbxIsDeductionMonth(sbkcyfQ_)) return fail("SBKCYF_Q", kFormat);
        if (sbkcyfZ_.empty()) return fail("SBKCYF_Q", kEmpty);
        if (!syylbxIsDeductionMonth(sbkcyfZ_)) return fail("SBKCYF_Q", kFormat);
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_YKYJ_SYYLBXItem.Verify]") + e.what());
        // Same code as a failed check, but the field and message may not have been set; the reason
        // is in the log.
        return -1;
    }
}

void TQWT_YKYJ_SYYLBXItem::Assign(IQWT_YKYJ_SYYLBXItem* source) {
    if (!source) return;
    kjywrid_ = source->GetKJYWRID();
    source->GetSDYF(sdyf_);
    source->GetSYYLZHBH(syylzhbh_);
    source->GetSBKCYF_Q(sbkcyfQ_);
    source->GetSBKCYF_Z(sbkcyfZ_);
    source->GetBSJYM(bsjym_);
    ndbf_ = source->GetNDBF();
    ydbf_ = source->GetYDBF();
    bqkcje_ = source->GetBQKCJE();
    sjly_ = source->GetSJLY();
    source->GetNsrItem(nsr_);
}

void TQWT_YKYJ_SYYLBXItem::CopyFrom(IBusinessObject* source) {
    if (!source) return;
    // A source that offers the row interface is copied field by field; the base class handles
    // other sources.
    if (auto row = queryAs<IQWT_YKYJ_SYYLBXItem>(source)) return Assign(row.get());
    TBusinessObject::CopyFrom(source);
}

// ---- the list of rows -----------------------------------------------------------------------

void TQWT_YKYJ_SYYLBXItems::GetItem(int index, ComPtr<IQWT_YKYJ_SYYLBXItem>& out) {
    out = queryAs<IQWT_YKYJ_SYYLBXItem>(item(index));
}

void TQWT_YKYJ_SYYLBXItems::SetItem(int index, IQWT_YKYJ_SYYLBXItem* row) { TItems::SetItem(index, row); }

// Clears before it reads, so passing the list itself would lose its rows; the caller must rule
// that out.
void TQWT_YKYJ_SYYLBXItems::AssignFrom(IQWT_YKYJ_SYYLBXItems* source) {
    Clear();
    if (!source) return;
    const int n = source->GetCount();
    for (int i = 0; i < n; ++i) {
        ComPtr<IQWT_YKYJ_SYYLBXItem> from;
        source->GetItem(i, from);
        auto copy = makeCom<TQWT_YKYJ_SYYLBXItem>();
        // If the source yields no row here, Assign does nothing and a blank row is added, which
        // keeps count and positions equal.
        copy->Assign(from.get());
        Add(static_cast<IQWT_YKYJ_SYYLBXItem*>(copy.get()));
    }
}

// ---- a payee's summary ------------------------------------------------------------------------

TQWT_YKYJ_SYYLBXSummaryItem::TQWT_YKYJ_SYYLBXSummaryItem() : items_(makeCom<TQWT_YKYJ_SYYLBXItems>()) {}

TQWT_YKYJ_SYYLBXSummaryItem::~TQWT_YKYJ_SYYLBXSummaryItem() {
    // Empties the list itself, so anyone still holding it finds no rows afterwards.
    if (items_) items_->Clear();
}

// Computed afresh on each call, so it follows row edits at once; missing rows are skipped.
Currency TQWT_YKYJ_SYYLBXSummaryItem::GetMXBQKCJE() {
    Currency sum;
    const int n = items_ ? items_->GetCount() : 0;
    for (int i = 0; i < n; ++i) {
        ComPtr<IQWT_YKYJ_SYYLBXItem> row;
        items_->GetItem(i, row);
        if (row) sum += row->GetBQKCJE();
    }
    return sum;
}

// 1 means no rows, 2 that the rows add up to the stored total, 3 that they differ. Rows of 300 and
// 200 give 2 against a total of 500, and 3 against 600.
std::int32_t TQWT_YKYJ_SYYLBXSummaryItem::GetVerifyState() {
    if (!items_ || items_->GetCount() == 0) return 1;
    return GetMXBQKCJE() == bxhj_ ? 2 : 3;
}

void TQWT_YKYJ_SYYLBXSummaryItem::Assign(IQWT_YKYJ_SYYLBXSummaryItem* source) {
    if (!source) return;
    kjywrid_ = source->GetKJYWRID();
    source->GetSDYF(sdyf_);
    bxhj_ = source->GetBXHJ();
    sre_ = source->GetSRE();
    source->GetNsrItem(nsr_);
    if (!items_) items_ = makeCom<TQWT_YKYJ_SYYLBXItems>();
    ComPtr<IQWT_YKYJ_SYYLBXItems> from;
    source->GetItems(from);
    // Must come before AssignFrom, which would clear the shared list and then find nothing to
    // copy.
    if (from.get() == items_.get()) return;  // assigned to itself
    items_->AssignFrom(from.get());
}

void TQWT_YKYJ_SYYLBXSummaryItem::CopyFrom(IBusinessObject* source) {
    if (!source) return;
    if (auto summary = queryAs<IQWT_YKYJ_SYYLBXSummaryItem>(source)) return Assign(summary.get());
    TBusinessObject::CopyFrom(source);
}

}  // namespace qwt::wagetax
