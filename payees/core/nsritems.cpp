/*
 * Keeps one slot for each entry of the base TItems list, so that payees can be read by position
 * without an interface query and found through hashed keys. Each change is made to slots_ and the
 * base list in the same call, because both must agree in length and order. Key look-ups pass
 * through ensureIndex, which fills the two maps when they are missing or dirty. Additions and a
 * removal from the end patch maps that are up to date, while replacing, swapping or removing
 * elsewhere marks them dirty.
 */
#include "payees/core/nsritems.h"

#include "kernel/rtl/text.h"
#include "payees/core/nsritem.h"

namespace qwt::payees {

// Records can be held elsewhere and outlive the list, so each one is detached before the list it
// would notify is gone.
TNsrItems::~TNsrItems() {
    for (auto& s : slots_) releaseSlot(s);
    slots_.clear();
}

// A null item gives an empty slot, which still takes its position so that the slots stay parallel
// to the base list.
TNsrItems::Slot TNsrItems::makeSlot(IInterface* item) {
    Slot s;
    if (!item) return s;
    s.impl = implOf(item);
    if (s.impl) {
        s.item = s.impl.get();
        s.impl->attachOwner(this);
    } else {
        ComPtr<INsrItem> typed = queryAs<INsrItem>(item);
        s.item = typed.get();  // the base list holds the object
    }
    return s;
}

void TNsrItems::releaseSlot(Slot& s) {
    if (s.impl) s.impl->detachOwner(this);
    s = Slot{};
}

INsrItem* TNsrItems::nsr(int index) const {
    if (index < 0 || index >= static_cast<int>(slots_.size())) return nullptr;
    return slots_[static_cast<std::size_t>(index)].item;
}

std::string TNsrItems::key(const std::string& s) const { return keepCase_ ? s : upperCase(s); }

std::string TNsrItems::docKey(const std::string& zzlx, const std::string& zzhm) const {
    std::string k;
    docKeyInto(k, zzlx, zzhm);
    return k;
}

// Put together in place: a look-up per imported row makes no text of its own.
void TNsrItems::docKeyInto(std::string& out, const std::string& zzlx, const std::string& zzhm) const {
    out.clear();
    out.reserve(zzlx.size() + 1 + zzhm.size());
    out += zzlx;
    // The separator keeps pairs apart that would otherwise join to the same text: "A" with "BC"
    // and "AB" with "C".
    out += '\x1F';
    out += zzhm;
    // Folds the letters a to z in place; the length and all other bytes stay as they are.
    if (!keepCase_)
        for (char& c : out)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
}

bool TNsrItems::keysOf(const Slot& s, std::string& idKey, std::string& documentKey) const {
    if (!s.item) return false;
    if (s.impl) {
        idKey = key(s.impl->text(T_NSRID));
        documentKey = docKey(s.impl->text(T_ZZLX), s.impl->text(T_ZZHM));
        return true;
    }
    std::string id, zzlx, zzhm;
    s.item->GetNSRID(id);
    s.item->GetZZLX(zzlx);
    s.item->GetZZHM(zzhm);
    idKey = key(id);
    documentKey = docKey(zzlx, zzhm);
    return true;
}

void TNsrItems::indexOne(int index) {
    std::string idKey, documentKey;
    if (!keysOf(slots_[static_cast<std::size_t>(index)], idKey, documentKey)) return;
    // emplace leaves an existing key alone, so with duplicates the lowest index is found, given
    // that positions are indexed in ascending order.
    byId_.emplace(std::move(idKey), index);
    byDoc_.emplace(std::move(documentKey), index);
}

void TNsrItems::ensureIndex() {
    if (indexed_ && !dirty_) return;
    byId_.clear();
    byDoc_.clear();
    byId_.reserve(slots_.size());
    byDoc_.reserve(slots_.size());
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i) indexOne(i);
    dirty_ = false;
    indexed_ = true;
}

int TNsrItems::Add(IInterface* item) {
    int index = TItems::Add(item);
    slots_.push_back(makeSlot(item));
    // A list nobody has looked up yet builds its indexes on the first look-up.
    if (indexed_ && !dirty_) indexOne(index);
    return index;
}

void TNsrItems::SetItem(int index, IInterface* item) {
    if (index < 0 || index >= count()) return;
    // Released while the base list still holds the old object, since the slot's plain pointer must
    // not outlast that reference.
    releaseSlot(slots_[static_cast<std::size_t>(index)]);
    TItems::SetItem(index, item);
    slots_[static_cast<std::size_t>(index)] = makeSlot(item);
    dirty_ = true;
}

void TNsrItems::Clear() {
    for (auto& s : slots_) releaseSlot(s);
    slots_.clear();
    TItems::Clear();
    byId_.clear();
    byDoc_.clear();
    // Empty maps describe an empty list correctly, so no rebuild is due.
    dirty_ = false;
}

void TNsrItems::Delete(int index) {
    if (index < 0 || index >= count()) return;
    // Without its last record the indexes stay valid once that record's own entries are gone:
    // removing records from the end one by one stays linear instead of rebuilding the indexes
    // before every look-up. An earlier duplicate key keeps its entry (the first record wins).
    std::string idKey, documentKey;
    if (index + 1 == count() && indexed_ && !dirty_ &&
        keysOf(slots_[static_cast<std::size_t>(index)], idKey, documentKey)) {
        // With the same id at 3 and at the last position 7, the map says 3, which differs from 7,
        // so the entry stays.
        for (auto* map : {&byId_, &byDoc_}) {
            auto it = map->find(map == &byId_ ? idKey : documentKey);
            if (it != map->end() && it->second == index) map->erase(it);
        }
    } else {
        dirty_ = true;
    }
    releaseSlot(slots_[static_cast<std::size_t>(index)]);
    slots_.erase(slots_.begin() + index);
    TItems::Delete(index);
}

void TNsrItems::Exchange(int index1, int index2) {
    if (index1 < 0 || index1 >= count() || index2 < 0 || index2 >= count()) return;
    TItems::Exchange(index1, index2);
    std::swap(slots_[static_cast<std::size_t>(index1)], slots_[static_cast<std::size_t>(index2)]);
    dirty_ = true;
}

void TNsrItems::GetItem(int index, ComPtr<INsrItem>& out) { out = nsr(index); }

int TNsrItems::AddNsr(INsrItem* item) { return Add(item); }

void TNsrItems::AddItems(INsrItems* other) {
    if (!other || other == static_cast<INsrItems*>(this)) return;
    const int n = other->GetCount();
    for (int i = 0; i < n; ++i) {
        ComPtr<IInterface> it;
        other->GetItem(i, it);
        if (it) Add(it.get());
    }
}

int TNsrItems::IndexOf(INsrItem* item) {
    if (!item) return -1;
    for (int i = 0; i < static_cast<int>(slots_.size()); ++i)
        if (slots_[static_cast<std::size_t>(i)].item == item) return i;
    // Another interface pointer of the same object.
    ComPtr<IInterface> identity = queryAs<IInterface>(item);
    for (int i = 0; i < count(); ++i)
        if (this->item(i) == identity.get()) return i;
    return -1;
}

int TNsrItems::IndexOfNSRID(const std::string& nsrid) {
    ensureIndex();
    auto it = byId_.find(key(nsrid));
    return it == byId_.end() ? -1 : it->second;
}

int TNsrItems::IndexOfDocument(const std::string& zzlx, const std::string& zzhm) {
    ensureIndex();
    // The buffer is kept per thread, so repeated look-ups reuse its memory without sharing it
    // between threads.
    thread_local std::string k;
    docKeyInto(k, zzlx, zzhm);
    auto it = byDoc_.find(k);
    return it == byDoc_.end() ? -1 : it->second;
}

void TNsrItems::GetNsrItemByNSRID(const std::string& nsrid, ComPtr<INsrItem>& out) { out = nsr(IndexOfNSRID(nsrid)); }

void TNsrItems::GetNsrItemByDZDAH(const std::string& zrrdzdah, ComPtr<INsrItem>& out) {
    out = nullptr;
    if (zrrdzdah.empty()) return;
    // No index covers these numbers, so this walks the slots and compares exactly, whatever
    // keepCase_ says.
    for (const Slot& s : slots_) {
        if (!s.item) continue;
        std::string v;
        if (s.impl)
            v = s.impl->text(T_ZRRDZDAH);
        else
            s.item->GetZRRDZDAH(v);
        if (v == zrrdzdah) {
            out = s.item;
            return;
        }
        // The further file numbers of a payee whose file was merged.
        std::string more;
        if (s.impl)
            more = s.impl->text(T_BDDAH);
        else
            s.item->GetBDDAH(more);
        // A text of "A1, B2" splits into "A1" and " B2"; trimming lets a search for "B2" match.
        if (!more.empty())
            for (const auto& part : split(more, ","))
                if (trim(part) == zrrdzdah) {
                    out = s.item;
                    return;
                }
    }
}

void TNsrItems::SetCaseSensitive(bool keepCase) {
    if (keepCase_ == keepCase) return;
    keepCase_ = keepCase;
    // The stored keys were folded under the old setting and would no longer match the keys built
    // for a search.
    dirty_ = true;
}

ComPtr<TNsrItems> NewNsrItemList() { return makeCom<TNsrItems>(); }

}  // namespace qwt::payees
