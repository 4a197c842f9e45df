#pragma once
// The offline login's wrong-try lock: five wrong passwords lock the login for five minutes. Its
// three values live in a settings store (the user settings in the program) so that a new window
// or a restart resumes it, and its time comes from a clock the caller gives.
#include <functional>
#include <string>

#include "kernel/rtl/datetime.h"

namespace qwt::appsvc {

inline constexpr int kOfflineLockSeconds = 300;
inline constexpr int kOfflineTries = 5;

// The user-settings section and keys of the lock.
inline constexpr const char* kLockSection = "PassWordWait";
inline constexpr const char* kLockSecondsKey = "LoginWaitSecond";
inline constexpr const char* kLockTimeKey = "LastWrongTime";
inline constexpr const char* kLockTriesKey = "LoginTriesLeft";

// Where the lock keeps its values (keys of kLockSection).
class LockStore {
public:
    virtual ~LockStore() = default;
    virtual std::string Read(const std::string& key, const std::string& def) = 0;
    virtual void Write(const std::string& key, const std::string& value) = 0;
};

class TOfflineLock {
public:
    using Clock = std::function<TDateTime()>;
    // The store is not owned and outlives the lock.
    TOfflineLock(LockStore& store, Clock clock);

    // Seconds still to run: the saved seconds less the time since they were saved, which is then
    // saved as what is left. A saved time ahead of the clock (the clock was turned back) or
    // unreadable restarts what was left from now rather than ending the lock; a lock that ran out
    // is cleared with a fresh set of tries.
    int SecondsLeft();
    // 0 while locked; otherwise the stored tries, 1 to 5.
    int TriesLeft();
    // One wrong password: a try used; the last one starts the lock for its whole time.
    void RecordWrong();
    // The right password: the tries start again.
    void RecordMatch();

private:
    LockStore& store_;
    Clock clock_;
};

}  // namespace qwt::appsvc
