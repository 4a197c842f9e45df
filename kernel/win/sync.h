#pragma once
// Named synchronisation objects shared between processes of one user, as the platform's named
// mutexes and auto-reset events are. Names compare exactly; any text is allowed (it is hashed
// into the system object's name). The environment variable QWT_LOCK_DIR, when set, scopes them
// (and holds the mutexes' lock files), so that separate runs never meet. Implemented by
// platform/win, which holds them once per process.
#include <cstdint>
#include <memory>
#include <string>

#include "kernel/win/winshim.h"

namespace qwt::win {

// A named mutex held by at most one process at a time. Creating it "initially owned" takes it when
// no other process holds it; alreadyExists tells that another process holds it (the caller then
// owns nothing). The lock goes with the object or the process.
class QWT_WIN_API NamedMutex {
public:
    NamedMutex(const std::string& name, bool initiallyOwned);
    ~NamedMutex();
    NamedMutex(const NamedMutex&) = delete;
    NamedMutex& operator=(const NamedMutex&) = delete;

    bool valid() const { return fd_ >= 0; }
    bool alreadyExists() const { return alreadyExists_; }
    bool owned() const { return owned_; }
    // Waits up to timeoutMs (negative: forever) for the mutex; true when taken.
    bool acquire(int timeoutMs);
    void release();

private:
    int fd_ = -1;  // lock file, owned
    bool owned_ = false;
    bool alreadyExists_ = false;
};

// A named auto-reset event: set wakes one waiter (or the next wait) and resets itself.
class QWT_WIN_API NamedEvent {
public:
    // Creates the event or opens the existing one of that name.
    explicit NamedEvent(const std::string& name);
    ~NamedEvent();
    NamedEvent(const NamedEvent&) = delete;
    NamedEvent& operator=(const NamedEvent&) = delete;

    bool valid() const { return sem_ != nullptr; }
    bool set();
    void reset();
    // True when the event was set within timeoutMs (negative: forever); the event is reset then.
    bool wait(int timeoutMs);
    // Removes the system object's name (the objects already open keep working).
    static void unlinkName(const std::string& name);

private:
    void* sem_ = nullptr;  // sem_t*, owned (closed, not unlinked, on destruction)
};

}  // namespace qwt::win
