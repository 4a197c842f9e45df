#pragma once
// The launcher's clock and the check of the local date against it.
#include <cstdint>
#include <functional>

#include "launcher/core/launchenv.h"

namespace qwt::launcher {

// A clock running on a millisecond tick counter from a base time. The counter is 32 bits wide and
// may wrap; readings are taken modulo 2^32.
class TRealTime {
public:
    using TickSource = std::function<std::uint32_t()>;
    // Base time = local now, base tick = the tick now. Without a source the system's monotonic
    // milliseconds serve.
    explicit TRealTime(TickSource tick = {});

    void SetTime(TDateTime value);
    // Base time plus the ticks since the base; past 15 days the reading becomes the new base.
    TDateTime GetTime();

private:
    TickSource tick_;
    TDateTime baseTime_;
    std::uint32_t baseTick_ = 0;
};

// The process's clock service; its synchronisation takes the local time (no server is asked).
class TTimerSverice {
public:
    using LocalClock = std::function<TDateTime()>;
    // Without a local clock the system's local time serves; without a tick source the system's.
    explicit TTimerSverice(LocalClock localNow = {}, TRealTime::TickSource tick = {});
    virtual ~TTimerSverice();
    TTimerSverice(const TTimerSverice&) = delete;
    TTimerSverice& operator=(const TTimerSverice&) = delete;

    // Synchronises first when not synchronised, then the clock's time.
    virtual TDateTime CurrentTime();
    // The clock's time without its time of day (no synchronisation).
    TDateTime CurrentDate();
    // Synchronisation: the clock is set to the local time.
    bool initNetServTime();
    // The same with the local time given.
    bool initNetServTime(TDateTime localNow);

    TRealTime& clock() { return clock_; }
    bool synchronised() const { return synchronised_; }
    TDateTime lastSynchronisation() const { return lastSync_; }

private:
    LocalClock localNow_;
    TDateTime lastSync_;
    bool synchronised_ = false;
    TRealTime clock_;
};

// The process's instance, made by the first call (synchronised at once when syncOnCreate) and
// freed when the program ends.
TTimerSverice& GetTimerService(bool syncOnCreate);

// True when the launcher's clock and the local clock (env.now) show the same day; otherwise the
// message has been shown (env.showMsg) and the launcher is to end. The process's clock service is
// synchronised with env.now at its first use, so within one process every later check compares
// with that synchronisation.
bool CheckLocalDate(const LaunchEnv& env);
// The same against the given clock service.
bool CheckLocalDate(const LaunchEnv& env, TTimerSverice& service);

}  // namespace qwt::launcher
