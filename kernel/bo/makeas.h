#pragma once
// A new counted object handed out as one of its interfaces, for the factories of the families'
// classes.
#include "kernel/com/com.h"

namespace qwt {

// A new object of class C handed out as its interface I.
template <class I, class C>
ComPtr<I> MakeAs() {
    auto made = makeCom<C>();
    return ComPtr<I>(static_cast<I*>(made.get()));
}

}  // namespace qwt
