/*
 * Keeps records sorted by a unique key in a vector that owns them, and links the same records in
 * the same order through Prev and Next. Both lists search by halving, so the vector must stay
 * sorted, and adding or removing a record has to update vector and links together. Payloads are
 * raw pointers that the code here does not free; OnRemove, if set, is called with the payload when
 * its record goes.
 */
#include "viewfw/controls/orderlist.h"

#include <algorithm>

namespace qwt::kit {

namespace {

// Shared by both lists: binary search giving the match or the predecessor's index (-1 when none).
template <class Vec, class Key, class KeyOf>
int searchSorted(const Vec& v, const Key& key, KeyOf keyOf, bool& found) {
    auto it = std::lower_bound(v.begin(), v.end(), key,
                               [&](const auto& e, const Key& k) { return keyOf(*e) < k; });
    found = it != v.end() && !(key < keyOf(**it));
    auto idx = static_cast<int>(it - v.begin());
    // With keys 10, 20, 30 a search for 25 stops at index 2 and returns 1; for 5 it returns -1.
    return found ? idx : idx - 1;
}

// Links a new record after its predecessor (or first) and inserts it at its place.
template <class Vec, class Rec>
void linkAndInsert(Vec& v, int predIndex, std::unique_ptr<Rec> rec) {
    // The links are set before the insertion, because predIndex and front() refer to the vector as
    // it was. Records keep their addresses when the vector grows, as only the unique_ptrs move.
    Rec* r = rec.get();
    if (predIndex >= 0) {
        Rec* pred = v[static_cast<std::size_t>(predIndex)].get();
        r->Prev = pred;
        r->Next = pred->Next;
        if (pred->Next) pred->Next->Prev = r;
        pred->Next = r;
    } else {
        r->Prev = nullptr;
        r->Next = v.empty() ? nullptr : v.front().get();
        if (r->Next) r->Next->Prev = r;
    }
    v.insert(v.begin() + (predIndex + 1), std::move(rec));
}

template <class Vec, class Handler, class PayloadOf>
void clearAll(Vec& v, const Handler& onRemove, PayloadOf payloadOf) {
    // Taken out first, so a handler that looks at the list sees it empty.
    Vec taken;
    taken.swap(v);
    for (auto& rec : taken)
        if (onRemove) onRemove(payloadOf(*rec));
}

}  // namespace

// OnRemove runs for the remaining payloads here too, so whatever it uses must outlive the list.
TOrderList::~TOrderList() { Clear(); }

TOrderListEntry* TOrderList::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return entries_[static_cast<std::size_t>(index)].get();
}

int TOrderList::search(std::int64_t key, bool& found) const {
    return searchSorted(entries_, key, [](const TOrderListEntry& e) { return e.Key; }, found);
}

bool TOrderList::Find(std::int64_t key, TOrderListEntry*& entry) const {
    bool found = false;
    int idx = search(key, found);
    // On a miss this is the entry with the next smaller key, or null when there is none, so
    // callers must test the result and not the pointer.
    entry = GetItem(idx);
    return found;
}

bool TOrderList::Add(void* payload, std::int64_t key) {
    bool found = false;
    int pred = search(key, found);
    // A duplicate key changes nothing, and the new payload stays with the caller.
    if (found) return false;
    auto rec = std::make_unique<TOrderListEntry>();
    rec->Key = key;
    rec->Payload = payload;
    linkAndInsert(entries_, pred, std::move(rec));
    return true;
}

bool TOrderList::Remove(std::int64_t key) {
    bool found = false;
    int idx = search(key, found);
    if (!found) return false;
    // Moved out before the erase, so the record is still there for relinking and for the handler,
    // which sees a list without it.
    auto rec = std::move(entries_[static_cast<std::size_t>(idx)]);
    entries_.erase(entries_.begin() + idx);
    if (rec->Prev) rec->Prev->Next = rec->Next;
    if (rec->Next) rec->Next->Prev = rec->Prev;
    if (OnRemove) OnRemove(rec->Payload);
    return true;
}

void TOrderList::Clear() {
    clearAll(entries_, OnRemove, [](TOrderListEntry& e) { return e.Payload; });
}

TStrOrderList::~TStrOrderList() { Clear(); }

TStrOrderListNode* TStrOrderList::GetItem(int index) const {
    if (index < 0 || index >= GetCount()) return nullptr;
    return nodes_[static_cast<std::size_t>(index)].get();
}

// The key accessor names its reference return type; without it each comparison would copy the
// string.
int TStrOrderList::search(const std::string& key, bool& found) const {
    // std::string compares through char_traits, i.e. as unsigned bytes, shorter first on a tie.
    return searchSorted(nodes_, key, [](const TStrOrderListNode& n) -> const std::string& { return n.Key; }, found);
}

bool TStrOrderList::Find(const std::string& key, TStrOrderListNode*& node) const {
    bool found = false;
    int idx = search(key, found);
    node = GetItem(idx);
    return found;
}

bool TStrOrderList::Add(const std::string& key, void* data) {
    bool found = false;
    int pred = search(key, found);
    if (found) return false;
    auto rec = std::make_unique<TStrOrderListNode>();
    rec->Key = key;
    rec->Data = data;
    linkAndInsert(nodes_, pred, std::move(rec));
    return true;
}

void TStrOrderList::Clear() {
    clearAll(nodes_, OnRemove, [](TStrOrderListNode& n) { return n.Data; });
}

}  // namespace qwt::kit
