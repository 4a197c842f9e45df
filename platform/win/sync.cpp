#include "kernel/win/sync.h"

#include <fcntl.h>
#include <semaphore.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <functional>
#include <thread>

namespace qwt::win {
namespace {

// QWT_LOCK_DIR, when set, gives the objects a scope of their own (a test run, a second
// installation of the program); otherwise they are shared by all processes of the user.
const char* lockScope() {
    const char* dir = std::getenv("QWT_LOCK_DIR");
    return dir && *dir ? dir : nullptr;
}

// System object names allow neither slashes nor unbounded length: use a hash of scope and name.
std::string objectName(const char* kind, const std::string& name) {
    unsigned long long h = 1469598103934665603ULL;  // FNV-1a over the scope's and the name's bytes
    auto mix = [&h](unsigned char c) {
        h ^= c;
        h *= 1099511628211ULL;
    };
    if (const char* scope = lockScope()) {
        for (const char* p = scope; *p; ++p) mix(static_cast<unsigned char>(*p));
        mix(0);
    }
    for (unsigned char c : name) mix(c);
    char buf[64];
    std::snprintf(buf, sizeof buf, "qwt-%s-%u-%016llx", kind, static_cast<unsigned>(getuid()), h);
    return buf;
}

std::string lockFolder() {
    if (const char* scope = lockScope(); scope && access(scope, W_OK) == 0) return scope;
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (runtime && *runtime && access(runtime, W_OK) == 0) return runtime;
    if (access("/dev/shm", W_OK) == 0) return "/dev/shm";
    return "/tmp";
}

}  // namespace

NamedMutex::NamedMutex(const std::string& name, bool initiallyOwned) {
    std::string path = lockFolder() + "/" + objectName("mutex", name) + ".lock";
    fd_ = open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd_ < 0) return;
    if (initiallyOwned) {
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            owned_ = true;
        } else {
            alreadyExists_ = true;
        }
    }
}

NamedMutex::~NamedMutex() {
    release();
    if (fd_ >= 0) close(fd_);
}

bool NamedMutex::acquire(int timeoutMs) {
    if (fd_ < 0) return false;
    if (owned_) return true;
    auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs < 0 ? 0 : timeoutMs);
    for (;;) {
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            owned_ = true;
            return true;
        }
        if (timeoutMs >= 0 && std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void NamedMutex::release() {
    if (fd_ >= 0 && owned_) flock(fd_, LOCK_UN);
    owned_ = false;
}

NamedEvent::NamedEvent(const std::string& name) {
    std::string sname = objectName("event", name);
    sname.insert(sname.begin(), '/');
    sem_t* s = sem_open(sname.c_str(), O_CREAT, 0600, 0);
    if (s != SEM_FAILED) sem_ = s;
}

NamedEvent::~NamedEvent() {
    if (sem_) sem_close(static_cast<sem_t*>(sem_));
}

bool NamedEvent::set() {
    if (!sem_) return false;
    auto* s = static_cast<sem_t*>(sem_);
    // An event that is already set stays set once; it does not count.
    int value = 0;
    if (sem_getvalue(s, &value) == 0 && value > 0) return true;
    return sem_post(s) == 0;
}

void NamedEvent::reset() {
    if (!sem_) return;
    while (sem_trywait(static_cast<sem_t*>(sem_)) == 0) {
    }
}

bool NamedEvent::wait(int timeoutMs) {
    if (!sem_) return false;
    auto* s = static_cast<sem_t*>(sem_);
    int rc;
    if (timeoutMs < 0) {
        do rc = sem_wait(s);
        while (rc != 0 && errno == EINTR);
    } else {
        timespec ts{};
        clock_gettime(CLOCK_REALTIME, &ts);
        long long ns = ts.tv_nsec + static_cast<long long>(timeoutMs % 1000) * 1000000LL;
        ts.tv_sec += timeoutMs / 1000 + ns / 1000000000LL;
        ts.tv_nsec = ns % 1000000000LL;
        do rc = sem_timedwait(s, &ts);
        while (rc != 0 && errno == EINTR);
    }
    if (rc != 0) return false;
    reset();  // auto-reset: one set releases one wait
    return true;
}

void NamedEvent::unlinkName(const std::string& name) {
    std::string sname = objectName("event", name);
    sname.insert(sname.begin(), '/');
    sem_unlink(sname.c_str());
}

}  // namespace qwt::win
