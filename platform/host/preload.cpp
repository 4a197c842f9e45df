#include "platform/host/preload.h"

#include <dlfcn.h>

#include <utility>

namespace qwt::host {

LibraryPreloader::LibraryPreloader(std::vector<std::string> paths) : paths_(std::move(paths)) {
    thread_ = std::thread([this] {
        for (const auto& path : paths_)
            // The flags of the later opening, so that it finds this very mapping.
            if (void* h = ::dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL)) handles_.push_back(h);
    });
}

LibraryPreloader::~LibraryPreloader() { release(); }

void LibraryPreloader::wait() {
    if (thread_.joinable()) thread_.join();
}

void LibraryPreloader::release() {
    wait();
    for (void* h : std::exchange(handles_, {})) ::dlclose(h);
}

}  // namespace qwt::host
