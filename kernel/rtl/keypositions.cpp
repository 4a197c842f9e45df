#include "kernel/rtl/keypositions.h"

namespace qwt {

void KeyPositions::clear() {
    slots_.clear();
    taken_ = 0;
}

void KeyPositions::reserve(std::size_t count) {
    if (count * 2 > slots_.size()) regrow(count * 2);
}

void KeyPositions::remove(std::uint64_t number, int position) {
    if (slots_.empty()) return;
    const std::size_t mask = slots_.size() - 1;
    for (std::size_t at = start(number, mask); slots_[at].position != kEmpty; at = (at + 1) & mask)
        if (slots_[at].number == number && slots_[at].position == position) {
            // Left as a mark: the entries after it in the run are still found.
            slots_[at].position = kRemoved;
            return;
        }
}

void KeyPositions::regrow(std::size_t atLeast) {
    std::size_t size = 16;
    while (size < atLeast) size *= 2;
    std::vector<Slot> old(size);
    old.swap(slots_);
    taken_ = 0;
    // In their old order along each run, so that a number's entries keep the order they came in.
    const std::size_t mask = slots_.size() - 1;
    for (const Slot& slot : old) {
        if (slot.position < 0) continue;
        std::size_t at = start(slot.number, mask);
        while (slots_[at].position != kEmpty) at = (at + 1) & mask;
        slots_[at] = slot;
        ++taken_;
    }
}

}  // namespace qwt
