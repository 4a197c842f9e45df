/*
 * Keeps income-item records as entries parallel to the item list of the base and finds them by key
 * or payee id through two maps from text numbers to positions. An addition at the end updates the
 * maps at once while they are current; removals, swaps and insertions set dirty_, and the next
 * IndexOfKey or IndexOfNSRID rebuilds them first. Changes must reach entries_ and the base list at
 * the same position, or an index would name two different records. Searches by SDXM or by object
 * walk the entries and ask the records, so they need no rebuild.
 */
#include "wagetax/core/records/taxitems.h"

#include <stdexcept>
#include <utility>

#include "kernel/intf/basefuncs.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/sortcompare.h"

namespace qwt::wagetax {

namespace {

std::string keyOf(IQWT_YKYJ_TaxItem* item) {
    std::string key;
    item->GetKey(key);
    return key;
}

std::string nsridOf(IQWT_YKYJ_TaxItem* item) {
    std::string id;
    item->GetNSRID(id);
    return id;
}

IInterface* identity(IQWT_YKYJ_TaxItem* item) { return static_cast<IInterface*>(item); }

// FNV-1a of the text with ASCII letters folded to upper case, as the look-ups compare texts.
std::uint64_t foldedNumber(std::string_view text) {
    // The start value is the 64-bit FNV offset basis; the multiplication below wraps modulo 2^64,
    // which unsigned arithmetic defines.
    std::uint64_t h = 14695981039346656037ULL;
    for (char c : text) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        // Where char is signed, a byte from 0x80 up, as in UTF-8 text, would be sign-extended into
        // the upper bits without the cast.
        h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
    }
    return h;
}

}  // namespace

TQWT_YKYJ_TaxItems::~TQWT_YKYJ_TaxItems() { Clear(); }

IQWT_YKYJ_TaxItem* TQWT_YKYJ_TaxItems::taxItem(int index) const {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return nullptr;
    return entries_[static_cast<std::size_t>(index)].item.get();
}

void TQWT_YKYJ_TaxItems::SetItem(int index, IInterface* item) {
    auto rec = queryAs<IQWT_YKYJ_TaxItem>(item);
    if (!rec) return;  // the list never holds anything but income-item records
    SetTaxItem(index, rec.get());
}

void TQWT_YKYJ_TaxItems::Clear() {
    entries_.clear();
    byKey_.clear();
    byNsrid_.clear();
    dirty_ = true;
    TItems::Clear();
}

void TQWT_YKYJ_TaxItems::Delete(int index) {
    if (index < 0 || index >= static_cast<int>(entries_.size())) return;
    entries_.erase(entries_.begin() + index);
    // Later entries have moved down: after deleting 0 of three, the maps still say 1 and 2 for
    // what now stands at 0 and 1.
    dirty_ = true;
    TItems::Delete(index);
}

void TQWT_YKYJ_TaxItems::Exchange(int index1, int index2) {
    const int n = static_cast<int>(entries_.size());
    if (index1 < 0 || index1 >= n || index2 < 0 || index2 >= n) return;
    std::swap(entries_[static_cast<std::size_t>(index1)], entries_[static_cast<std::size_t>(index2)]);
    dirty_ = true;
    TItems::Exchange(index1, index2);
}

int TQWT_YKYJ_TaxItems::Add(IInterface* item) {
    auto rec = queryAs<IQWT_YKYJ_TaxItem>(item);
    if (!rec) return -1;
    return AddTaxItem(rec.get());
}

void TQWT_YKYJ_TaxItems::GetTaxItem(int index, ComPtr<IQWT_YKYJ_TaxItem>& out) { out = taxItem(index); }

void TQWT_YKYJ_TaxItems::SetTaxItem(int index, IQWT_YKYJ_TaxItem* item) {
    if (!item || index < 0 || index >= static_cast<int>(entries_.size())) return;
    // The entry keeps its key and the look-ups stay as they are.
    entries_[static_cast<std::size_t>(index)].item = item;
    TItems::SetItem(index, identity(item));
}

int TQWT_YKYJ_TaxItems::IndexOf(IQWT_YKYJ_TaxItem* item) {
    if (!item) return -1;
    // Compares the objects behind the interfaces, so a second record with equal content is no
    // match.
    TBusinessObject* wanted = item->GetObject();
    for (std::size_t i = 0; i < entries_.size(); ++i)
        if (entries_[i].item->GetObject() == wanted) return static_cast<int>(i);
    return -1;
}

void TQWT_YKYJ_TaxItems::index(int position) {
    // A later entry of the same text shadows the earlier ones.
    Entry& e = entries_[static_cast<std::size_t>(position)];
    // The payee id is read again at each indexing, so a rebuild picks up a changed one; the key
    // stays as it was.
    e.nsrid = nsridOf(e.item.get());
    byKey_[foldedNumber(e.key)] = position;
    byNsrid_[foldedNumber(e.nsrid)] = position;
}

template <class TextOf>
int TQWT_YKYJ_TaxItems::confirmed(const std::unordered_map<std::uint64_t, int>& lookup, std::string_view wanted,
                                  TextOf&& textOf) const {
    const auto it = lookup.find(foldedNumber(wanted));
    // The callers rebuild first, so each entry's text has its number in the map, and an absent
    // number means that no entry has the text.
    if (it == lookup.end()) return -1;
    // Two texts may share a number. If Y was indexed after X, the map holds Y's position; a search
    // for X finds the wrong text there and walks back to the last X.
    if (sameText(textOf(entries_[static_cast<std::size_t>(it->second)]), wanted)) return it->second;
    for (std::size_t i = entries_.size(); i-- > 0;)
        if (sameText(textOf(entries_[i]), wanted)) return static_cast<int>(i);
    return -1;
}

void TQWT_YKYJ_TaxItems::rebuildIfDirty() {
    if (!dirty_) return;
    byKey_.clear();
    byNsrid_.clear();
    byKey_.reserve(entries_.size());
    byNsrid_.reserve(entries_.size());
    // Ascending order matters: with equal keys at 1 and 4, position 4 is written last and wins, as
    // it does when entries are added one by one.
    for (std::size_t i = 0; i < entries_.size(); ++i)
        index(static_cast<int>(i));
    dirty_ = false;
}

int TQWT_YKYJ_TaxItems::IndexOfKey(const std::string& key) {
    rebuildIfDirty();
    return confirmed(byKey_, key, [](const Entry& e) -> const std::string& { return e.key; });
}

int TQWT_YKYJ_TaxItems::IndexOfNSRID(const std::string& nsrid) {
    rebuildIfDirty();
    return confirmed(byNsrid_, nsrid, [](const Entry& e) -> const std::string& { return e.nsrid; });
}

// Answers the match that has n matches before it: n = 0 gives the first, n = 1 the second. Because
// && stops early, n is counted down only on a match; too few matches give -1.
int TQWT_YKYJ_TaxItems::IndexOfSDXM(const std::string& sdxm, int n) {
    std::string code;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        entries_[i].item->GetSDXM(code);
        if (sameText(code, sdxm) && n-- == 0) return static_cast<int>(i);
    }
    return -1;
}

int TQWT_YKYJ_TaxItems::IndexOfNsrSDXM(const std::string& nsrid, const std::string& sdxm, int n) {
    std::string code;
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        IQWT_YKYJ_TaxItem* rec = entries_[i].item.get();
        rec->GetSDXM(code);
        // The payee id comes from the record itself, not from the entry, so a change since the
        // last indexing counts here.
        if (sameText(code, sdxm) && sameText(nsridOf(rec), nsrid) && n-- == 0) return static_cast<int>(i);
    }
    return -1;
}

// Appends without looking for an equal key, unlike InsertTaxItem; the newer entry then shadows the
// older in the look-ups.
int TQWT_YKYJ_TaxItems::AddTaxItem(IQWT_YKYJ_TaxItem* item) {
    if (!item) return -1;
    const int position = static_cast<int>(entries_.size());
    entries_.push_back({keyOf(item), std::string(), item});
    // When the maps are already marked, the coming rebuild covers this entry too; until then its
    // payee id is empty.
    if (!dirty_) index(position);
    TItems::Add(identity(item));
    return position;
}

// Inserts before index, where index equal to the size appends. A null record, a position outside
// the list or a key already present leaves the list unchanged, and the caller gets no answer about
// it.
void TQWT_YKYJ_TaxItems::InsertTaxItem(int index, IQWT_YKYJ_TaxItem* item) {
    if (item && index >= 0 && index <= static_cast<int>(entries_.size())) {
        std::string key = keyOf(item);
        if (IndexOfKey(key) == -1) {
            entries_.insert(entries_.begin() + index, Entry{key, std::string(), item});
            // The base list is written directly here, so the notice of the addition has to be sent
            // by hand.
            list().insert(list().begin() + index, ComPtr<IInterface>(identity(item)));
            notify(identity(item), ListNotification::Added);
        }
    }
    dirty_ = true;
}

int TQWT_YKYJ_TaxItems::Remove(IQWT_YKYJ_TaxItem* item) {
    const int at = IndexOf(item);
    if (at >= 0) Delete(at);
    return at;
}

std::int32_t TQWT_YKYJ_TaxItems::SortBy(const std::string& propName, const std::string& propName2, bool ascending,
                                        std::int32_t /*reserved: the grids pass 1*/) {
    TraceScope trace("TTaxItems.SortBy");
    dirty_ = true;
    try {
        const std::string first = trim(propName);
        const std::string second = trim(propName2);
        if (first.empty() || entries_.empty()) return -1;
        // The first record stands for the whole list: its properties and data type decide whether
        // and how the values are compared.
        IQWT_YKYJ_TaxItem* head = entries_.front().item.get();
        if (!head->HasProperty(first)) return -1;
        if (!second.empty() && !head->HasProperty(second)) return -1;

        // Every value is read and converted before anything moves, so a failure leaves the order.
        const int kind = head->GetPropDataTypeByName(first);
        SortKeys keys(first, kind);
        keys.reserve(entries_.size());
        std::string text;
        for (const Entry& e : entries_) {
            e.item->GetPropValueByName(first, text);
            keys.add(text);
        }
        // The sort moves records through Exchange, which swaps the entry and the base item
        // together.
        keys.quickSort(ascending, [this](int a, int b) { Exchange(a, b); });
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TTaxItems.SortBy]") + e.what());
        return -1;
    }
}

ComPtr<IQWT_YKYJ_TaxItems> NewTaxItems() { return makeCom<TQWT_YKYJ_TaxItems>(); }

}  // namespace qwt::wagetax
