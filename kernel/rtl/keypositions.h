#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace qwt {

// Positions in a list by the number (a digest) of a key, in one flat table with open addressing,
// the key itself left in the list: tens of thousands of entries as a node and a copied key each
// cost more than the look-ups. Several positions may share a number (two keys of one number, or
// one key twice); the caller confirms a position against its entry's key.
class KeyPositions {
public:
    void clear();
    void reserve(std::size_t count);
    void add(std::uint64_t number, int position) {
        addFirst(number, position, [](int) { return false; });
    }
    // Adds the position unless same(earlier) confirms an entry under the number: one walk of the run.
    template <class Same>
    void addFirst(std::uint64_t number, int position, Same&& same) {
        if ((taken_ + 1) * 2 > slots_.size()) regrow(slots_.empty() ? 16 : slots_.size() * 2);
        const std::size_t mask = slots_.size() - 1;
        std::size_t at = start(number, mask);
        for (; slots_[at].position != kEmpty; at = (at + 1) & mask)
            if (slots_[at].position >= 0 && slots_[at].number == number && same(slots_[at].position)) return;
        slots_[at] = {number, position};
        ++taken_;
    }
    // Takes out the entry of the position under the number, if there is one.
    void remove(std::uint64_t number, int position);
    // Calls found(position) for each entry under the number, in the order they were added,
    // until it answers true; that position, or -1.
    template <class Found>
    int find(std::uint64_t number, Found&& found) const {
        if (slots_.empty()) return -1;
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = start(number, mask);; at = (at + 1) & mask) {
            const Slot& slot = slots_[at];
            if (slot.position == kEmpty) return -1;
            if (slot.position >= 0 && slot.number == number && found(slot.position)) return slot.position;
        }
    }

private:
    static constexpr int kEmpty = -1, kRemoved = -2;
    struct Slot {
        std::uint64_t number = 0;
        int position = kEmpty;
    };
    static std::size_t start(std::uint64_t number, std::size_t mask) {
        return static_cast<std::size_t>((number ^ (number >> 29)) * 0x9E3779B97F4A7C15ULL >> 7) & mask;
    }
    void regrow(std::size_t atLeast);

    std::vector<Slot> slots_;  // a power of two in size, at most half of it taken (removed ones too)
    std::size_t taken_ = 0;
};

}  // namespace qwt
