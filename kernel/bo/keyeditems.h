#pragma once
// The list income-item records travel in, for every income family: the ordered entries with the
// key each had when it was added, and two look-ups (record key, payee id, letters compared
// without case) that every addition updates and every other change marks for a rebuild before
// the next look-up. The look-ups are keyed by a number made from the case-folded text, so that no
// entry copies its texts into them. A family's list derives from it with its list and record
// interfaces and the record operation that gives the key.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/items.h"
#include "kernel/bo/sortcompare.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"

namespace qwt {

// Positions by a 64-bit number, in one flat table with open addressing: a list of many thousand
// records adds an entry per record, and a node-based map allocated a node for each, which weighed
// on every import. A later position of the same number replaces the earlier one.
class PositionTable {
public:
    void clear() {
        slots_.clear();
        count_ = 0;
    }
    void reserve(std::size_t count) {
        if (count * 2 > slots_.size()) regrow(count * 2);
    }
    void set(std::uint64_t number, int position) {
        if ((count_ + 1) * 2 > slots_.size()) regrow(std::max<std::size_t>(16, slots_.size() * 2));
        Slot& slot = slots_[slotOf(number)];
        if (slot.position == 0) ++count_;
        slot = {number, position + 1};
    }
    // The position kept for the number; -1 for none.
    int find(std::uint64_t number) const {
        if (slots_.empty()) return -1;
        const Slot& slot = slots_[slotOf(number)];
        return slot.position == 0 ? -1 : slot.position - 1;
    }

private:
    struct Slot {
        std::uint64_t number = 0;
        int position = 0;  // the position + 1; 0 for an empty slot
    };
    // The slot that holds the number, or the empty one where it goes.
    std::size_t slotOf(std::uint64_t number) const {
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = static_cast<std::size_t>((number ^ (number >> 29)) * 0x9E3779B97F4A7C15ULL >> 7) & mask;
        while (slots_[at].position != 0 && slots_[at].number != number) at = (at + 1) & mask;
        return at;
    }
    void regrow(std::size_t atLeast) {
        std::size_t size = 16;
        while (size < atLeast) size *= 2;
        std::vector<Slot> old(size);
        old.swap(slots_);
        for (const Slot& slot : old)
            if (slot.position != 0) slots_[slotOf(slot.number)] = slot;
    }

    std::vector<Slot> slots_;  // a power of two in size, at most half of it used
    std::size_t count_ = 0;
};

// The first position at which each text was met, for a run over many records (an import's
// duplicate keys, a save's keys met twice) without a copy of every text in a node of a set: the
// table keeps a number of the text, and a number met before is confirmed against the text of the
// earlier position, read again through textAt(position, out) (false for a position without one).
// Positions are given in increasing order. Number makes the number of a text.
template <class Number = std::hash<std::string_view>>
class FirstPositions {
public:
    void reserve(std::size_t count) { table_.reserve(count); }
    // The first earlier position of the text; -1 when there is none, and this position is noted
    // as its first.
    template <class TextAt>
    int firstOrNote(std::string_view text, int position, TextAt&& textAt) {
        const std::uint64_t number = Number{}(text);
        const int found = table_.find(number);
        if (found >= 0) {
            if (textAt(found, earlier_) && earlier_ == text) return found;
            // Two texts of one number: the earlier positions are read in order.
            for (int at = 0; at < position; ++at)
                if (textAt(at, earlier_) && earlier_ == text) return at;
        }
        table_.set(number, position);
        return -1;
    }

private:
    PositionTable table_;  // number of a text -> the first position of the last text noted under it
    std::string earlier_;
};

template <class ListI, class ItemI, void (ItemI::*KeyOf)(std::string&)>
class TKeyedItems : public ComImplements<TItems, ListI> {
public:
    TKeyedItems() = default;
    ~TKeyedItems() override { clearEntries(); }

    // IItems. Items that are no records of the family are refused (Add answers -1).
    void SetItem(int index, IInterface* item) override {
        auto rec = queryAs<ItemI>(item);
        if (!rec) return;  // the list never holds anything but the family's records
        SetTaxItem(index, rec.get());
    }
    void Clear() override { clearEntries(); }
    void Delete(int index) override {
        if (index < 0 || index >= static_cast<int>(entries_.size())) return;
        entries_.erase(entries_.begin() + index);
        dirty_ = true;
        TItems::Delete(index);
    }
    void Exchange(int index1, int index2) override {
        const int n = static_cast<int>(entries_.size());
        if (index1 < 0 || index1 >= n || index2 < 0 || index2 >= n) return;
        std::swap(entries_[static_cast<std::size_t>(index1)], entries_[static_cast<std::size_t>(index2)]);
        dirty_ = true;
        TItems::Exchange(index1, index2);
    }
    int Add(IInterface* item) override {
        auto rec = queryAs<ItemI>(item);
        if (!rec) return -1;
        return AddTaxItem(rec.get());
    }

    void GetTaxItem(int index, ComPtr<ItemI>& out) override { out = taxItem(index); }
    void GetTableName(std::string& out) override { out = tableName_; }
    void SetTableName(const std::string& v) override { tableName_ = v; }
    void SetTaxItem(int index, ItemI* item) override {
        if (!item || index < 0 || index >= static_cast<int>(entries_.size())) return;
        // The entry keeps its key and the look-ups stay as they are.
        entries_[static_cast<std::size_t>(index)].item = item;
        TItems::SetItem(index, identity(item));
    }
    int IndexOf(ItemI* item) override {
        if (!item) return -1;
        TBusinessObject* wanted = item->GetObject();
        for (std::size_t i = 0; i < entries_.size(); ++i)
            if (entries_[i].item->GetObject() == wanted) return static_cast<int>(i);
        return -1;
    }
    int IndexOfKey(const std::string& key) override {
        if (!useHash_) return -1;
        rebuildIfDirty();
        return confirmed(byKey_, key, [](const Entry& e) -> const std::string& { return e.key; });
    }
    int IndexOfNSRID(const std::string& nsrid) override {
        rebuildIfDirty();
        return confirmed(byNsrid_, nsrid, [](const Entry& e) -> const std::string& { return e.nsrid; });
    }
    int IndexOfSDXM(const std::string& sdxm, int n) override {
        std::string code;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            entries_[i].item->GetSDXM(code);
            if (sameText(code, sdxm) && n-- == 0) return static_cast<int>(i);
        }
        return -1;
    }
    int IndexOfNsrSDXM(const std::string& nsrid, const std::string& sdxm, int n) override {
        std::string code;
        for (std::size_t i = 0; i < entries_.size(); ++i) {
            ItemI* rec = entries_[i].item.get();
            rec->GetSDXM(code);
            if (sameText(code, sdxm) && sameText(nsridOf(rec), nsrid) && n-- == 0) return static_cast<int>(i);
        }
        return -1;
    }
    int AddTaxItem(ItemI* item) override {
        if (!item) return -1;
        std::string key = keyOf(item);
        const int position = static_cast<int>(entries_.size());
        entries_.push_back({std::move(key), std::string(), item});
        if (useHash_ && !dirty_) index(position);
        TItems::Add(identity(item));
        return position;
    }
    void InsertTaxItem(int index, ItemI* item) override {
        if (item && index >= 0 && index <= static_cast<int>(entries_.size())) {
            // Without the look-ups a record cannot be told present: it goes in, keyless.
            std::string key = useHash_ ? keyOf(item) : std::string();
            if (!useHash_ || IndexOfKey(key) == -1) {
                entries_.insert(entries_.begin() + index, Entry{key, std::string(), item});
                this->list().insert(this->list().begin() + index, ComPtr<IInterface>(identity(item)));
                this->notify(identity(item), ListNotification::Added);
            }
        }
        dirty_ = true;
    }
    int Remove(ItemI* item) override {
        const int at = IndexOf(item);
        if (at >= 0) Delete(at);
        return at;
    }

    // Uncounted access for code of the same library; null outside the list.
    ItemI* taxItem(int index) const {
        if (index < 0 || index >= static_cast<int>(entries_.size())) return nullptr;
        return entries_[static_cast<std::size_t>(index)].item.get();
    }

protected:
    // Orders the list by the first property; the second must exist on the first record but does
    // not take part. Every value is read and converted before anything moves, so a failure
    // (logged under `operation`) leaves the order. 0 or -1.
    std::int32_t sortByProperty(const std::string& propName, const std::string& propName2, bool ascending,
                                const char* operation) {
        TraceScope trace(operation);
        dirty_ = true;
        try {
            const std::string first = trim(propName);
            const std::string second = trim(propName2);
            if (first.empty() || entries_.empty()) return -1;
            ItemI* head = entries_.front().item.get();
            if (!head->HasProperty(first)) return -1;
            if (!second.empty() && !head->HasProperty(second)) return -1;

            const int kind = head->GetPropDataTypeByName(first);
            // Booleans, enumerations and 64-bit integers order by their integer values.
            const bool ordinal = kind == static_cast<int>(PropKind::Enum) || kind == static_cast<int>(PropKind::Int64);
            SortKeys keys(first, ordinal ? static_cast<int>(PropKind::Integer) : kind);
            keys.reserve(entries_.size());
            std::string text;
            for (const Entry& e : entries_) {
                if (ordinal) {
                    const PropValue v = e.item->GetObject()->getValue(first);
                    const auto* n = std::get_if<std::int64_t>(&v);
                    text = std::to_string(n ? *n : 0);
                } else {
                    e.item->GetPropValueByName(first, text);
                }
                keys.add(text);
            }
            keys.quickSort(ascending, [this](int a, int b) { Exchange(a, b); });
            return 0;
        } catch (const std::exception& e) {
            LogError(std::string("[") + operation + "]" + e.what());
            return -1;
        }
    }
    bool useHash() const { return useHash_; }
    void setUseHash(bool on) {
        if (on && !useHash_) dirty_ = true;  // nothing was kept meanwhile
        useHash_ = on;
    }

private:
    struct Entry {
        std::string key;    // the record's key when the entry was made
        std::string nsrid;  // the record's payee id when the entry was last indexed
        ComPtr<ItemI> item;
    };
    // FNV-1a of the text with ASCII letters folded to upper case, as the look-ups compare texts.
    static std::uint64_t foldedNumber(std::string_view text) {
        std::uint64_t h = 14695981039346656037ULL;
        for (char c : text) {
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
            h = (h ^ static_cast<unsigned char>(c)) * 1099511628211ULL;
        }
        return h;
    }
    // The position a look-up found, when the entry's text is the one wanted; else the last entry
    // whose text is (two texts of one number), or -1.
    template <class TextOf>
    int confirmed(const PositionTable& lookup, std::string_view wanted, TextOf&& textOf) const {
        const int found = lookup.find(foldedNumber(wanted));
        if (found < 0) return -1;
        if (sameText(textOf(entries_[static_cast<std::size_t>(found)]), wanted)) return found;
        for (std::size_t i = entries_.size(); i-- > 0;)
            if (sameText(textOf(entries_[i]), wanted)) return static_cast<int>(i);
        return -1;
    }
    static std::string keyOf(ItemI* item) {
        std::string key;
        (item->*KeyOf)(key);
        return key;
    }
    static std::string nsridOf(ItemI* item) {
        std::string id;
        item->GetNSRID(id);
        return id;
    }
    static IInterface* identity(ItemI* item) { return static_cast<IInterface*>(item); }

    void clearEntries() {
        entries_.clear();
        byKey_.clear();
        byNsrid_.clear();
        dirty_ = true;
        TItems::Clear();
    }
    void index(int position) {
        // A later entry of the same text shadows the earlier ones.
        Entry& e = entries_[static_cast<std::size_t>(position)];
        e.nsrid = nsridOf(e.item.get());
        byKey_.set(foldedNumber(e.key), position);
        byNsrid_.set(foldedNumber(e.nsrid), position);
    }
    void rebuildIfDirty() {
        if (!dirty_ || !useHash_) return;
        byKey_.clear();
        byNsrid_.clear();
        byKey_.reserve(entries_.size());
        byNsrid_.reserve(entries_.size());
        for (std::size_t i = 0; i < entries_.size(); ++i)
            index(static_cast<int>(i));
        dirty_ = false;
    }

    std::deque<Entry> entries_;  // parallel to the item list of the base; grows without moving
    PositionTable byKey_;    // number of the case-folded key -> position
    PositionTable byNsrid_;  // number of the case-folded payee id -> position
    bool dirty_ = false;
    bool useHash_ = true;
    std::string tableName_;
};

}  // namespace qwt
