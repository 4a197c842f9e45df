/*
 * Counts forks through a child-side pthread_atfork handler, registered once on the first call,
 * that raises a per-process counter in each new child.
 */
#include "kernel/rtl/forkgeneration.h"

#include <atomic>

#include <pthread.h>

namespace qwt {

unsigned ForkGeneration() {
    static std::atomic<unsigned> generation{0};
    static const bool hooked = [] {
        ::pthread_atfork(nullptr, nullptr, [] { generation.fetch_add(1, std::memory_order_relaxed); });
        return true;
    }();
    (void)hooked;
    return generation.load(std::memory_order_relaxed);
}

}  // namespace qwt
