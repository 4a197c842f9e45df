#pragma once
// Every file made in or moved into a folder (not below it) while this lives, also one removed
// again at once: looking at the folder after a load cannot show a plain copy the load wrote and
// removed before it returned, the kernel's notices of the folder can.
#include <sys/inotify.h>
#include <unistd.h>

#include <string>
#include <vector>

namespace qwt::test {

class FolderWatch {
public:
    explicit FolderWatch(const std::string& folder) : fd_(::inotify_init1(IN_NONBLOCK | IN_CLOEXEC)) {
        if (fd_ >= 0) watch_ = ::inotify_add_watch(fd_, folder.c_str(), IN_CREATE | IN_MOVED_TO);
    }
    ~FolderWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    FolderWatch(const FolderWatch&) = delete;
    FolderWatch& operator=(const FolderWatch&) = delete;

    bool ok() const { return fd_ >= 0 && watch_ >= 0; }

    // The names made since the watch began or the last call, in order.
    std::vector<std::string> made() {
        std::vector<std::string> names;
        alignas(inotify_event) char buf[16 * 1024];
        for (;;) {
            const ssize_t n = ::read(fd_, buf, sizeof buf);
            if (n <= 0) break;
            for (ssize_t at = 0; at < n;) {
                const auto* e = reinterpret_cast<const inotify_event*>(buf + at);
                if (e->len > 0) names.emplace_back(e->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + e->len);
            }
        }
        return names;
    }

private:
    int fd_ = -1;
    int watch_ = -1;
};

}  // namespace qwt::test
