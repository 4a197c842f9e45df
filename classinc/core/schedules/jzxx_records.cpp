/*
 * Implements copying, payee lookup and fill states for the donation records. Copies go down level
 * by level: the summary list copies each summary, a summary copies its donation list, and that
 * list copies each donation, while the payee objects stay shared. The fill state travels the other
 * way, from the rows' total to the summary and on to the list.
 */
#include "classinc/core/schedules/jzxx_records.h"

#include "classinc/core/access.h"
#include "classinc/core/schedules/sched_schema.h"
#include "kernel/rtl/text.h"

namespace qwt::classinc {

ComPtr<IQWT_FLSD_JZXXItem> NewFLSDJZXXItem() { return MakeAs<IQWT_FLSD_JZXXItem, TQWT_FLSD_JZXXItem>(); }
ComPtr<IQWT_FLSD_JZXXItems> NewFLSDJZXXItems() { return MakeAs<IQWT_FLSD_JZXXItems, TQWT_FLSD_JZXXItems>(); }
ComPtr<IQWT_FLSD_JZXXSummery> NewFLSDJZXXSummery() { return MakeAs<IQWT_FLSD_JZXXSummery, TQWT_FLSD_JZXXSummery>(); }
ComPtr<IQWT_FLSD_JZXXSummerys> NewFLSDJZXXSummerys() {
    return MakeAs<IQWT_FLSD_JZXXSummerys, TQWT_FLSD_JZXXSummerys>();
}

// ---- one donation ---------------------------------------------------------------------------------

void TQWT_FLSD_JZXXItem::setNsrid(const std::string& v) {
    if (v == nsrid_) return;
    nsrid_ = v;
    FindNsrItem(v, payee_);
}

void TQWT_FLSD_JZXXItem::CopyFrom(IBusinessObject* source) {
    if (!source || source == static_cast<IBusinessObject*>(this)) return;
    TBusinessObject::CopyFrom(source);
    // Comes after the base copy because payee_ is not a published property, and because setting
    // NSRID may have looked up another payee; the source's own reference has the last word.
    if (auto from = queryAs<IQWT_FLSD_JZXXItem>(source)) from->GetNsrItem(payee_);
}

void TQWT_FLSD_JZXXItem::Assign(IQWT_FLSD_JZXXItem* source) { CopyFrom(source); }

void TQWT_FLSD_JZXXItems::GetJZXXItem(int index, ComPtr<IQWT_FLSD_JZXXItem>& out) {
    out = queryAs<IQWT_FLSD_JZXXItem>(item(index));
}

void TQWT_FLSD_JZXXItems::SetJZXXItem(int index, IQWT_FLSD_JZXXItem* item) { TItems::SetItem(index, item); }

void TQWT_FLSD_JZXXItems::AssignFrom(IQWT_FLSD_JZXXItems* source) {
    // Copying onto itself must stop here, or Clear would empty the source before it is read. A
    // null source leaves the list empty.
    if (source == static_cast<IQWT_FLSD_JZXXItems*>(this)) return;
    Clear();
    for (int i = 0; source && i < source->GetCount(); ++i) {
        ComPtr<IQWT_FLSD_JZXXItem> from;
        source->GetJZXXItem(i, from);
        if (!from) continue;
        ComPtr<IQWT_FLSD_JZXXItem> copy = NewFLSDJZXXItem();
        copy->Assign(from.get());
        TItems::Add(copy.get());
    }
}

// ---- the payee summary ----------------------------------------------------------------------------

TQWT_FLSD_JZXXSummery::TQWT_FLSD_JZXXSummery() : items_(NewFLSDJZXXItems()) {}

TQWT_FLSD_JZXXSummery::~TQWT_FLSD_JZXXSummery() {
    if (items_) items_->Clear();
}

// Added up afresh on each call, so edits to the rows show at once without a stored total to
// maintain.
Currency TQWT_FLSD_JZXXSummery::rowsTotal() const {
    Currency sum;
    for (int i = 0; i < items_->GetCount(); ++i) {
        ComPtr<IQWT_FLSD_JZXXItem> row;
        items_->GetJZXXItem(i, row);
        if (row) sum += row->GetJZJE();
    }
    return sum;
}

// 1 means no donations, 2 that their total equals ZYKCJZEHZ, 3 that it differs. Against 500, rows
// of 300 and 200 give 2, and a single row of 300 gives 3.
std::int32_t TQWT_FLSD_JZXXSummery::fillState() const {
    if (items_->GetCount() == 0) return 1;
    return rowsTotal() == zykcjzehz_ ? 2 : 3;
}

void TQWT_FLSD_JZXXSummery::SetJZXXItems(IQWT_FLSD_JZXXItems* items) {
    // The list passed in is shared, not copied. Null becomes a new empty list, because rowsTotal
    // and fillState use items_ without checking it.
    items_ = items ? ComPtr<IQWT_FLSD_JZXXItems>(items) : NewFLSDJZXXItems();
}

void TQWT_FLSD_JZXXSummery::Assign(IQWT_FLSD_JZXXSummery* source) {
    if (!source || source == static_cast<IQWT_FLSD_JZXXSummery*>(this)) return;
    CopyFrom(source);
    // JZLX and the payee are not published properties, so they are copied by hand alongside
    // CopyFrom.
    jzlx_ = source->GetJZLX();
    source->GetNsrItem(payee_);
    ComPtr<IQWT_FLSD_JZXXItems> from;
    source->GetJZXXItems(from);
    // A fresh list: another summary may share the old one through SetJZXXItems.
    ComPtr<IQWT_FLSD_JZXXItems> copy = NewFLSDJZXXItems();
    copy->AssignFrom(from.get());
    items_ = copy;
}

// The attached payee's id wins; the stored one serves when there is no payee or its id is empty.
void TQWT_FLSD_JZXXSummery::GetNSRID(std::string& out) {
    out.clear();
    if (payee_) payee_->GetNSRID(out);
    if (out.empty()) out = nsrid_;
}

// ---- the summary list -----------------------------------------------------------------------------

void TQWT_FLSD_JZXXSummerys::GetJZXXSummery(int index, ComPtr<IQWT_FLSD_JZXXSummery>& out) {
    out = queryAs<IQWT_FLSD_JZXXSummery>(item(index));
}

// Sums up the list: 1 when no payee has donations, which includes an empty list, 2 when all are
// filled, 3 otherwise. With three payees, two filled and one without rows, filled is 2 against a
// count of 3, so the result is 3.
std::int32_t TQWT_FLSD_JZXXSummerys::GetTXZT() {
    int withRows = 0, filled = 0;
    const int count = GetCount();
    for (int i = 0; i < count; ++i) {
        ComPtr<IQWT_FLSD_JZXXSummery> summary;
        GetJZXXSummery(i, summary);
        if (!summary) continue;
        const std::int32_t state = summary->GetTXZT();
        if (state != 1) ++withRows;
        if (state == 2) ++filled;
    }
    if (withRows == 0) return 1;
    return filled == count ? 2 : 3;
}

std::int32_t TQWT_FLSD_JZXXSummerys::GetFilledCount() {
    int filled = 0;
    for (int i = 0; i < GetCount(); ++i) {
        ComPtr<IQWT_FLSD_JZXXSummery> summary;
        GetJZXXSummery(i, summary);
        if (summary && summary->GetTXZT() == 2) ++filled;
    }
    return filled;
}

void TQWT_FLSD_JZXXSummerys::SetJZXXSummery(int index, IQWT_FLSD_JZXXSummery* item) { TItems::SetItem(index, item); }

void TQWT_FLSD_JZXXSummerys::AssignFrom(IQWT_FLSD_JZXXSummerys* source) {
    if (source == static_cast<IQWT_FLSD_JZXXSummerys*>(this)) return;
    // The self check above has to come first, as this would otherwise empty the source; a null
    // source simply clears the list.
    Clear();
    for (int i = 0; source && i < source->GetCount(); ++i) {
        ComPtr<IQWT_FLSD_JZXXSummery> from;
        source->GetJZXXSummery(i, from);
        if (!from) continue;
        ComPtr<IQWT_FLSD_JZXXSummery> copy = NewFLSDJZXXSummery();
        copy->Assign(from.get());
        TItems::Add(copy.get());
    }
}

// Returns the first match in list order, or null when there is none. The id compared is the one
// from GetNSRID, so an attached payee's id takes precedence here too.
void TQWT_FLSD_JZXXSummerys::FindByNSRID(const std::string& nsrid, ComPtr<IQWT_FLSD_JZXXSummery>& out) {
    out = nullptr;
    for (int i = 0; i < GetCount(); ++i) {
        ComPtr<IQWT_FLSD_JZXXSummery> summary;
        GetJZXXSummery(i, summary);
        if (!summary) continue;
        std::string id;
        summary->GetNSRID(id);
        if (sameText(id, nsrid)) {
            out = summary;
            return;
        }
    }
}

}  // namespace qwt::classinc
