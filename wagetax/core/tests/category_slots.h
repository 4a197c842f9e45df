#pragma once
// Where a virtual operation sits in its interface's table, so that tests can hold the interfaces
// that other libraries build against to their slot order. g++ on Linux (Itanium C++ ABI): a
// pointer to a virtual member holds 1 + the byte offset of its slot.
#include <cstddef>
#include <cstring>
#include <vector>

namespace qwt::wagetax::test {

template <class C, class F>
std::ptrdiff_t slotOf(F C::*operation) {
    struct Representation {
        std::ptrdiff_t pointer;
        std::ptrdiff_t adjustment;
    } rep{};
    static_assert(sizeof(operation) == sizeof(rep));
    std::memcpy(&rep, &operation, sizeof rep);
    if ((rep.pointer & 1) == 0) return -1;  // not a virtual operation
    return (rep.pointer - 1) / static_cast<std::ptrdiff_t>(sizeof(void*));
}

// The positions in the list whose slot does not follow the one before: directly (adjacent) or
// at least later; empty when all do.
inline std::vector<std::size_t> outOfStep(const std::vector<std::ptrdiff_t>& slots, bool adjacent) {
    std::vector<std::size_t> wrong;
    for (std::size_t i = 1; i < slots.size(); ++i) {
        const bool ok = adjacent ? slots[i] == slots[i - 1] + 1 : slots[i] > slots[i - 1];
        if (!ok) wrong.push_back(i);
    }
    return wrong;
}

}  // namespace qwt::wagetax::test
