#include "payees/core/nsritems.h"

#include <algorithm>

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

namespace {

constexpr std::uint64_t kOffset = 14695981039346656037ULL, kPrime = 1099511628211ULL;
constexpr char kDocumentSeparator = '\x1F';

// Upper case for ASCII letters only, as the list's keys have always been folded.
char folded(char c, bool keepCase) { return keepCase || c < 'a' || c > 'z' ? c : static_cast<char>(c - 'a' + 'A'); }

// FNV-1a over the text as the list compares it: one pass, no copy.
std::uint64_t mix(std::uint64_t h, std::string_view text, bool keepCase) {
    for (char c : text) h = (h ^ static_cast<unsigned char>(folded(c, keepCase))) * kPrime;
    return h;
}

bool foldedEqual(std::string_view a, std::string_view b, bool keepCase) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i)
        if (folded(a[i], keepCase) != folded(b[i], keepCase)) return false;
    return true;
}

}  // namespace

std::uint64_t TNsrItems::idNumber(std::string_view id) const { return mix(kOffset, id, keepCase_); }

std::uint64_t TNsrItems::documentNumber(std::string_view zzlx, std::string_view zzhm) const {
    return mix(mix(mix(kOffset, zzlx, keepCase_), std::string_view(&kDocumentSeparator, 1), true), zzhm, keepCase_);
}

bool TNsrItems::sameKey(std::string_view a, std::string_view b) const { return foldedEqual(a, b, keepCase_); }

bool TNsrItems::idOf(const Slot& s, std::string& own, std::string_view& id) const {
    if (!s.item) return false;
    if (s.impl) {
        id = s.impl->text(T_NSRID);
        return true;
    }
    s.item->GetNSRID(own);
    id = own;
    return true;
}

bool TNsrItems::documentOf(const Slot& s, std::string& ownType, std::string& ownNumber, std::string_view& zzlx,
                           std::string_view& zzhm) const {
    if (!s.item) return false;
    if (s.impl) {
        zzlx = s.impl->text(T_ZZLX);
        zzhm = s.impl->text(T_ZZHM);
        return true;
    }
    s.item->GetZZLX(ownType);
    s.item->GetZZHM(ownNumber);
    zzlx = ownType;
    zzhm = ownNumber;
    return true;
}

bool TNsrItems::idAt(int at, std::string_view id) const {
    std::string own;
    std::string_view theirs;
    return idOf(slots_[static_cast<std::size_t>(at)], own, theirs) && sameKey(theirs, id);
}

int TNsrItems::findId(std::string_view id) const {
    return byId_.find(idNumber(id), [&](int at) { return idAt(at, id); });
}

int TNsrItems::findDocument(std::string_view zzlx, std::string_view zzhm) const {
    return findDocument(zzlx, zzhm, documentNumber(zzlx, zzhm));
}

bool TNsrItems::documentAt(int at, std::string_view zzlx, std::string_view zzhm) const {
    std::string ownType, ownNumber;
    std::string_view type, number;
    if (!documentOf(slots_[static_cast<std::size_t>(at)], ownType, ownNumber, type, number)) return false;
    // The key is the type, a separator and the number, compared as one text.
    const std::size_t size = zzlx.size() + 1 + zzhm.size();
    if (type.size() + 1 + number.size() != size) return false;
    auto charAt = [](std::string_view t, std::string_view n, std::size_t i) {
        return i < t.size() ? t[i] : i == t.size() ? kDocumentSeparator : n[i - t.size() - 1];
    };
    for (std::size_t i = 0; i < size; ++i)
        if (folded(charAt(type, number, i), keepCase_) != folded(charAt(zzlx, zzhm, i), keepCase_)) return false;
    return true;
}

int TNsrItems::findDocument(std::string_view zzlx, std::string_view zzhm, std::uint64_t number) const {
    return byDoc_.find(number, [&](int at) { return documentAt(at, zzlx, zzhm); });
}

void TNsrItems::indexOne(int index) {
    const Slot& s = slots_[static_cast<std::size_t>(index)];
    std::string ownId, ownType, ownNumber;
    std::string_view id, zzlx, zzhm;
    // The first record of a key keeps it: a later one with the same key gets no entry.
    if (idOf(s, ownId, id)) byId_.addFirst(idNumber(id), index, [&](int at) { return idAt(at, id); });
    if (documentOf(s, ownType, ownNumber, zzlx, zzhm))
        byDoc_.addFirst(documentNumber(zzlx, zzhm), index, [&](int at) { return documentAt(at, zzlx, zzhm); });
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
    const Slot& last = slots_[static_cast<std::size_t>(index)];
    std::string ownId, ownType, ownNumber;
    std::string_view id, zzlx, zzhm;
    if (index + 1 == count() && indexed_ && !dirty_ && idOf(last, ownId, id) &&
        documentOf(last, ownType, ownNumber, zzlx, zzhm)) {
        byId_.remove(idNumber(id), index);
        byDoc_.remove(documentNumber(zzlx, zzhm), index);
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
    return findId(nsrid);
}

int TNsrItems::IndexOfDocument(const std::string& zzlx, const std::string& zzhm) {
    ensureIndex();
    return findDocument(zzlx, zzhm);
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
