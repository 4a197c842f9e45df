// The previous-period record and its keyed list.
#include "wagetax/core/calc/pretaxitem.h"

#include <exception>

#include "kernel/log.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

namespace {

// The index key is the two texts run together, id first, so id "A1" with code "02" gives "A102";
// IndexOfItem must build its key the same way.
std::string keyOf(IYKYJPreviousTaxItem* item) {
    std::string nsrid, sdxm;
    item->GetNSRID(nsrid);
    item->GetSDXM(sdxm);
    return nsrid + sdxm;
}

}  // namespace

// ---- the record -------------------------------------------------------------------------------

bool TYKYJPreviousTaxItem::Equals(IYKYJPreviousTaxItem* other) {
    // Compares property by property through the text forms, reading both records by the same
    // position. The stored rowid is not a registered property, so two records that differ only in
    // it are equal. An exception is logged and answers false.
    try {
        if (!other) return false;
        if (static_cast<IYKYJPreviousTaxItem*>(this) == other) return true;
        const int count = GetPropCount();
        std::string mine, theirs;
        for (int i = 0; i < count; ++i) {
            GetPropValue(i, mine);
            other->GetPropValue(i, theirs);
            if (!sameText(mine, theirs)) return false;
        }
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJPreviousTaxItem.Equals]") + e.what());
        return false;
    }
}

// ---- the list ---------------------------------------------------------------------------------

int TYKYJPreviousTaxItems::Add(IInterface* item) {
    // Even an append ends the stored mark, since the list then holds more than the save wrote.
    stored_ = false;
    const int position = TItems::Add(item);
    auto record = queryAs<IYKYJPreviousTaxItem>(item);
    if (ordered_) {
        if (record) {
            record->GetNSRID(nextId_);
            record->GetSDXM(nextCode_);
            const int order = nextId_.compare(addedId_);
            // The first record has no predecessor, hence the position test. After A/1, adding A/2
            // keeps the order; adding A/1 again or any lower id ends it until Clear.
            if (position > 0 && (order < 0 || (order == 0 && nextCode_.compare(addedCode_) <= 0))) ordered_ = false;
            // Swapping makes the new keys the last added ones and keeps both buffers for the next
            // append.
            addedId_.swap(nextId_);
            addedCode_.swap(nextCode_);
        } else {
            ordered_ = false;  // a foreign item has no key to order by
        }
    }
    // While the index waits for a rebuild the rebuild enters the key; a large load pays once.
    if (!dirty_ && record)
        if (!index_.emplace(keyOf(record.get()), position).second) repeatedKey_ = true;
    return position;
}

// Replacing, removing or swapping can shift positions or alter keys, so the index, the order and
// the last answer are all given up. An append moves nothing and does not come through here.
void TYKYJPreviousTaxItems::changed() {
    dirty_ = true;
    stored_ = false;
    ordered_ = false;
    last_ = -1;
}

void TYKYJPreviousTaxItems::SetItem(int index, IInterface* item) {
    changed();
    TItems::SetItem(index, item);
}

void TYKYJPreviousTaxItems::Clear() {
    changed();
    index_.clear();
    repeatedKey_ = false;
    // Has to follow changed(), which drops the order: an empty list counts as ordered again, and a
    // refill in key order can then do without the index.
    ordered_ = true;
    next_ = 0;
    addedId_.clear();
    addedCode_.clear();
    TItems::Clear();
}

void TYKYJPreviousTaxItems::Delete(int index) {
    changed();
    TItems::Delete(index);
}

void TYKYJPreviousTaxItems::Exchange(int a, int b) {
    changed();
    TItems::Exchange(a, b);
}

void TYKYJPreviousTaxItems::GetPreTaxItem(int index, ComPtr<IYKYJPreviousTaxItem>& out) {
    out = queryAs<IYKYJPreviousTaxItem>(item(index));
}

void TYKYJPreviousTaxItems::SetPreTaxItem(int index, IYKYJPreviousTaxItem* item) {
    changed();
    TItems::SetItem(index, item);
}

void TYKYJPreviousTaxItems::GetItemsOfNsr(const std::string& nsrid, ComPtr<IYKYJPreviousTaxItems>& out) {
    auto found = makeCom<TYKYJPreviousTaxItems>();
    std::string id;
    for (int i = 0; i < count(); ++i) {
        auto record = queryAs<IYKYJPreviousTaxItem>(item(i));
        if (!record) continue;
        record->GetNSRID(id);
        if (sameText(id, nsrid)) found->Add(record.get());
    }
    out = found;
}

void TYKYJPreviousTaxItems::GetComprehensiveItemsOfNsr(const std::string& nsrid,
                                                       ComPtr<IYKYJPreviousTaxItems>& out) {
    auto found = makeCom<TYKYJPreviousTaxItems>();
    // Handed out before the scan, so after a logged exception the caller still holds a list, with
    // the records gathered up to then.
    out = found;
    try {
        auto dict = IncomeItemDict();
        std::string id, sdxm;
        for (int i = 0; i < count(); ++i) {
            auto record = queryAs<IYKYJPreviousTaxItem>(item(i));
            if (!record) continue;
            record->GetNSRID(id);
            if (!sameText(id, nsrid)) continue;
            record->GetSDXM(sdxm);
            // Keeps just the payee's records whose item code the dictionary does not report as
            // IsFGZSDXM.
            if (!dict->IsFGZSDXM(sdxm)) found->Add(record.get());
        }
    } catch (const std::exception& e) {
        LogError(std::string("[TYKYJPreviousTaxItems.GetComprehensiveItemsOfNsr]") + e.what());
    }
}

void TYKYJPreviousTaxItems::FindItem(const std::string& nsrid, const std::string& sdxm,
                                     ComPtr<IYKYJPreviousTaxItem>& out) {
    GetPreTaxItem(IndexOfItem(nsrid, sdxm), out);
}

int TYKYJPreviousTaxItems::IndexOfItem(const std::string& nsrid, const std::string& sdxm) {
    if (last_ >= 0 && last_ < count() && nsrid == lastId_ && sdxm == lastCode_) return last_;
    // Without the order, repeatedKey_ can be relied on only after a rebuild, and the next test
    // reads it.
    if (dirty_ && !ordered_) rebuildIndex();
    int found = -1;
    // With keys K1, K2, K1, a look-up of K2 leaves next_ at 2; trying that position for K1 would
    // answer 2 where the index answers 0. Hence no try while a key is repeated.
    if ((ordered_ || !repeatedKey_) && next_ < count()) {
        if (auto record = queryAs<IYKYJPreviousTaxItem>(item(next_))) {
            record->GetNSRID(nextId_);
            record->GetSDXM(nextCode_);
            if (nextId_ == nsrid && nextCode_ == sdxm) found = next_;
        }
    }
    if (found < 0) {
        // Reached with a stale index only when the list is ordered and the try missed; look-ups
        // made in list order never build it.
        if (dirty_) rebuildIndex();
        key_.assign(nsrid).append(sdxm);
        auto it = index_.find(key_);
        if (it == index_.end() || it->second >= count()) return -1;
        found = it->second;
    }
    // May equal count() after the last record; the range test above then skips the try. A failed
    // look-up leaves next_ and the last answer as they were.
    next_ = found + 1;
    last_ = found;
    lastId_.assign(nsrid);
    lastCode_.assign(sdxm);
    return found;
}

// Foreign items get no entry but still count in the positions, which stay those of the list. Keys
// are read here and in Add, so a held record's id or code must not be changed in place.
void TYKYJPreviousTaxItems::rebuildIndex() {
    index_.clear();
    repeatedKey_ = false;
    index_.reserve(static_cast<std::size_t>(count()));
    for (int i = 0; i < count(); ++i)
        if (auto record = queryAs<IYKYJPreviousTaxItem>(item(i)))
            if (!index_.emplace(keyOf(record.get()), i).second) repeatedKey_ = true;
    // From here on Add enters new keys itself, until the next change other than an append.
    dirty_ = false;
}

}  // namespace qwt::wagetax
