/*
 * Loads shared libraries in turn on a worker thread and hands the first one's entry to a waiting
 * caller before the rest are done. The mutex and condition variable guard only the first library's
 * state. The other handles have no lock, so they may be read only once the thread is joined.
 */
#include "platform/host/preload.h"

#include <dlfcn.h>

#include <utility>

namespace qwt::host {

LibraryPreloader::LibraryPreloader(std::vector<std::string> paths, std::string firstEntry)
    : paths_(std::move(paths)), firstEntryName_(std::move(firstEntry)) {
    thread_ = std::thread([this] {
        for (std::size_t i = 0; i < paths_.size(); ++i) {
            // The flags of the later opening, so that it finds this very mapping.
            void* h = ::dlopen(paths_[i].c_str(), RTLD_NOW | RTLD_LOCAL);
            if (i > 0) {
                if (h) handles_.push_back(h);
                continue;
            }
            // Looked up before the lock is taken, so the waiting caller finds handle, entry and
            // done flag set together.
            void* entry = h && !firstEntryName_.empty() ? ::dlsym(h, firstEntryName_.c_str()) : nullptr;
            const std::lock_guard lock(firstMutex_);
            first_ = h;
            firstEntry_ = entry;
            firstDone_ = true;
            firstReady_.notify_all();
        }
        const std::lock_guard lock(firstMutex_);
        firstDone_ = true;  // no libraries at all
        firstReady_.notify_all();
    });
}

LibraryPreloader::~LibraryPreloader() { release(); }

void* LibraryPreloader::takeFirstEntry() {
    std::unique_lock lock(firstMutex_);
    firstReady_.wait(lock, [this] { return firstDone_; });
    if (firstEntry_) firstKept_ = true;
    return firstEntry_;
}

void LibraryPreloader::wait() {
    if (thread_.joinable()) thread_.join();
}

void LibraryPreloader::release() {
    wait();
    // The exchange empties the fields, so the destructor's call after an explicit release closes
    // nothing twice.
    for (void* h : std::exchange(handles_, {})) ::dlclose(h);
    if (void* first = std::exchange(first_, nullptr); first && !firstKept_) ::dlclose(first);
}

}  // namespace qwt::host
