/*
 * Builds the records behind their interfaces and does the work of the treaty item and its list.
 * The overridden hooks make the inherited exemption code create this family's classes instead of
 * the shared ones. A treaty item works out its country from the attached payee and its treaty name
 * from the code dictionary at each read, so both follow a change of payee or code. The list looks
 * items up by a composed key, filters and sums them by treaty or by article, and folds their fill
 * states into one.
 */
#include "nonres/core/schedules/jmxx_records.h"

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts_region.h"
#include "nonres/core/schedules/sched_schema.h"

namespace qwt::nonres {

namespace {

// Turns a getter with an out parameter into a value that fits inside an expression; a null item
// reads as empty text.
std::string textOf(IQWT_FJM_SSXDItem* item, void (IQWT_FJM_SSXDItem::*getter)(std::string&)) {
    std::string out;
    if (item) (item->*getter)(out);
    return out;
}

// An entry counts when every non-empty argument equals its field.
bool matches(std::initializer_list<std::pair<const std::string&, std::string>> pairs) {
    // An empty wanted value acts as a wildcard: wanted "A" and "" against "A" and "X" matches,
    // while "B" and "" fails on the first pair.
    for (const auto& [wanted, have] : pairs)
        if (!wanted.empty() && wanted != have) return false;
    return true;
}
}  // namespace

ComPtr<IQWT_FJM_JMItem> NewFJMJMItem() { return MakeAs<IQWT_FJM_JMItem, TQWT_FJM_JMItem>(); }
ComPtr<IQWT_FJM_JMItems> NewFJMJMItems() { return MakeAs<IQWT_FJM_JMItems, TQWT_FJM_JMItems>(); }
ComPtr<IQWT_FJM_JMSummary> NewFJMJMSummary() { return MakeAs<IQWT_FJM_JMSummary, TQWT_FJM_JMSummary>(); }
ComPtr<IQWT_FJM_JMSummarys> NewFJMJMSummarys() { return MakeAs<IQWT_FJM_JMSummarys, TQWT_FJM_JMSummarys>(); }
ComPtr<IQWT_FJM_SSXDItem> NewFJMSSXDItem() { return MakeAs<IQWT_FJM_SSXDItem, TQWT_FJM_SSXDItem>(); }
ComPtr<IQWT_FJM_SSXDItems> NewFJMSSXDItems() { return MakeAs<IQWT_FJM_SSXDItems, TQWT_FJM_SSXDItems>(); }

ComPtr<IQWT_JMItem> TQWT_FJM_JMItems::NewLine() { return MakeAs<IQWT_JMItem, TQWT_FJM_JMItem>(); }

ComPtr<IQWT_JMItems> TQWT_FJM_JMSummary::NewDetails() { return MakeAs<IQWT_JMItems, TQWT_FJM_JMItems>(); }

void TQWT_FJM_JMSummarys::CopyFrom(IQWT_JMSummarys* source) {
    // The factory passed in decides the class of the new summaries, so the copies belong to this
    // family.
    JMCopySummaries(this, source, [] { return MakeAs<IQWT_JMSummary, TQWT_FJM_JMSummary>(); });
}

// ---- treaty items --------------------------------------------------------------------------------

std::string TQWT_FJM_SSXDItem::countryText() const {
    // An item without a payee has an empty country, so a country filter in SumByTreaty leaves it
    // out.
    std::string out;
    if (payee_) payee_->GetGJ(out);
    return out;
}

std::string TQWT_FJM_SSXDItem::treatyNameText() const {
    std::string out;
    if (ssxddm_.empty()) return out;
    // With no dictionary to be had, the name stays empty and nothing is raised.
    if (auto dict = GetCodeDict(&ICodeDictService::GetJMXXCodeDict)) dict->GetSSXDMCByDM(ssxddm_, out);
    return out;
}

void TQWT_FJM_SSXDItem::CopyFrom(IBusinessObject* source) {
    // The comparison is on GetObject, not on the interface pointers, so copying an item onto
    // itself changes nothing.
    if (!source || source->GetObject() == GetObject()) return;
    // Both amounts are registered properties, so they are set aside before the base copy and put
    // back at the end.
    const Currency jmse = jmse_, sre = sre_;
    TBusinessObject::CopyFrom(source);
    if (auto other = queryAs<IQWT_FJM_SSXDItem>(source)) {
        ComPtr<INsrItem> theirs;
        other->GetNsrItem(theirs);
        std::string mine, their;
        if (payee_) payee_->GetNSRID(mine);
        if (theirs) theirs->GetNSRID(their);
        // The payee is not a registered property and is carried over here. With equal ids the
        // object already held stays; with "A" here and "B" in the source, or no payee there, the
        // source's replaces it.
        if (!payee_ || mine != their) payee_ = theirs;
    }
    jmse_ = jmse;
    sre_ = sre;
}

// The attached payee's id goes before the stored NSRID, so the key follows the payee when the two
// differ. The separator keeps neighbouring parts apart: "1" and "23" cannot give the same key as
// "12" and "3". The item must not be null.
std::string SSXDKey(IQWT_FJM_SSXDItem* item) {
    ComPtr<INsrItem> payee;
    item->GetNsrItem(payee);
    std::string nsrid;
    if (payee) payee->GetNSRID(nsrid);
    else item->GetNSRID(nsrid);
    return nsrid + "\x1f" + std::to_string(item->GetKJYWRID()) + "\x1f" + textOf(item, &IQWT_FJM_SSXDItem::GetSDXM) +
           "\x1f" + textOf(item, &IQWT_FJM_SSXDItem::GetSDYF) + "\x1f" + textOf(item, &IQWT_FJM_SSXDItem::GetFLDBID);
}

// An index outside the list gives a null item, not an error.
void TQWT_FJM_SSXDItems::GetItem(int index, ComPtr<IQWT_FJM_SSXDItem>& out) {
    out = index >= 0 && index < Count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

void TQWT_FJM_SSXDItems::Put(int index, IQWT_FJM_SSXDItem* item) {
    if (index >= 0 && index < Count()) items_[static_cast<std::size_t>(index)] = item;
}

// A null item is accepted and takes a place, which is why the loops below test each entry.
int TQWT_FJM_SSXDItems::Add(IQWT_FJM_SSXDItem* item) {
    items_.emplace_back(item);
    return Count() - 1;
}

void TQWT_FJM_SSXDItems::AddAll(IQWT_FJM_SSXDItems* source) {
    if (!source) return;
    // The count is taken before the loop, so a list of 3 added to itself ends at 6 instead of
    // growing without end. The entries are shared, not cloned.
    const int n = source->Count();  // this list may be the source
    for (int i = 0; i < n; ++i) {
        ComPtr<IQWT_FJM_SSXDItem> item;
        source->GetItem(i, item);
        items_.push_back(item);
    }
}

void TQWT_FJM_SSXDItems::Insert(IQWT_FJM_SSXDItem* item, int index) {
    // The index is clamped, so with 3 items -1 inserts at the front and 9 appends.
    index = std::max(0, std::min(index, Count()));
    items_.insert(items_.begin() + index, ComPtr<IQWT_FJM_SSXDItem>(item));
}

// Compares by SSXDKey, so a different object with the same key is found; the first one wins.
int TQWT_FJM_SSXDItems::IndexOf(IQWT_FJM_SSXDItem* item) {
    if (!item) return -1;
    const std::string key = SSXDKey(item);
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<std::size_t>(i)] && SSXDKey(items_[static_cast<std::size_t>(i)].get()) == key) return i;
    return -1;
}

void TQWT_FJM_SSXDItems::Delete(int index) {
    if (index >= 0 && index < Count()) items_.erase(items_.begin() + index);
}

// Unlike IndexOf this compares pointers, so an equal item held as another object stays. Only the
// first occurrence goes.
void TQWT_FJM_SSXDItems::Remove(IQWT_FJM_SSXDItem* item) {
    for (int i = 0; i < Count(); ++i)
        if (items_[static_cast<std::size_t>(i)].get() == item) {
            Delete(i);
            return;
        }
}

void TQWT_FJM_SSXDItems::SumByTreaty(const std::string& xdnr, const std::string& xdgjdm, const std::string& ssxdmcjtk,
                                     int& count, Currency& total) {
    // Both results are reset first, so the caller's earlier values never leak into the sums. Of
    // items with 100, 50 and 30, a filter that fits the first two gives count 2 and total 150.
    count = 0;
    total = Currency();
    for (const auto& item : items_) {
        if (!item || !matches({{xdnr, textOf(item.get(), &IQWT_FJM_SSXDItem::GetXDNR)},
                               {xdgjdm, textOf(item.get(), &IQWT_FJM_SSXDItem::GetXDGJDM)},
                               {ssxdmcjtk, textOf(item.get(), &IQWT_FJM_SSXDItem::GetSSXDMCJTK)}}))
            continue;
        ++count;
        total += item->GetJMSE();
    }
}

void TQWT_FJM_SSXDItems::SumByArticle(const std::string& xdnr, const std::string& ssxddm, const std::string& ssxdtk,
                                      const std::string& ssxdjmsxdm, const std::string& ssxdjmxzdm, int& count,
                                      Currency& total) {
    // Works as SumByTreaty does, but on the article's codes; with all five filters empty, every
    // non-null item counts.
    count = 0;
    total = Currency();
    for (const auto& item : items_) {
        if (!item || !matches({{xdnr, textOf(item.get(), &IQWT_FJM_SSXDItem::GetXDNR)},
                               {ssxddm, textOf(item.get(), &IQWT_FJM_SSXDItem::GetSSXDDM)},
                               {ssxdtk, textOf(item.get(), &IQWT_FJM_SSXDItem::GetSSXDTK)},
                               {ssxdjmsxdm, textOf(item.get(), &IQWT_FJM_SSXDItem::GetSSXDJMSXDM)},
                               {ssxdjmxzdm, textOf(item.get(), &IQWT_FJM_SSXDItem::GetSSXDJMXZDM)}}))
            continue;
        ++count;
        total += item->GetJMSE();
    }
}

// One state for the whole list: a mix of unfilled and filled items is inconsistent, and any other
// state ends the loop at once. A list holding nothing but null entries comes out as consistent,
// not as empty.
std::int32_t TQWT_FJM_SSXDItems::GetVerifyState() {
    if (items_.empty()) return kJMStateEmpty;
    bool unfilled = false, filled = false;
    for (const auto& item : items_) {
        if (!item) continue;
        switch (item->GetTXZT()) {
            case kJMStateUnfilled: unfilled = true; break;
            case kJMStateConsistent: filled = true; break;
            default: return kJMStateInconsistent;
        }
    }
    if (unfilled && filled) return kJMStateInconsistent;
    return unfilled ? kJMStateUnfilled : kJMStateConsistent;
}

}  // namespace qwt::nonres
