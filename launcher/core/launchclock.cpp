/*
 * Keeps a date and time that runs on a tick counter from a base, and compares its day with the
 * machine's local day. The service takes its base from the local clock when it is synchronised;
 * from then on it advances by ticks alone, so a later change of the local date shows up as a
 * difference. The check synchronises an unused service before it asks for the date, because only
 * reading the full time does so by itself.
 */
#include "launcher/core/launchclock.h"

#include <time.h>

#include <memory>

#include "kernel/rtl/text.h"

namespace qwt::launcher {

namespace {

constexpr double kClockMsPerDay = 86400000.0;
// The counter wraps after 2^32 ms, about 49.7 days. After a reading the base is at most 15 days
// old, so the next reading has at least 34 days before a whole turn would be lost.
constexpr std::uint32_t kClockRebaseMs = 1296000000u;  // 15 days

std::uint32_t clockSystemTickMs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    const auto ms = static_cast<std::uint64_t>(ts.tv_sec) * 1000u + static_cast<std::uint64_t>(ts.tv_nsec) / 1000000u;
    return static_cast<std::uint32_t>(ms);  // wraps like the platform's 32-bit tick count
}

}  // namespace

TRealTime::TRealTime(TickSource tick) : tick_(tick ? std::move(tick) : TickSource(clockSystemTickMs)) {
    baseTime_ = now();
    baseTick_ = tick_();
}

void TRealTime::SetTime(TDateTime value) {
    baseTime_ = value;
    baseTick_ = tick_();
}

TDateTime TRealTime::GetTime() {
    const std::uint32_t current = tick_();
    // With a base of 4294967000 and a current tick of 704 the difference is 1000 ms.
    const std::uint32_t elapsed = current - baseTick_;  // unsigned: right across a wrap
    const TDateTime result((baseTime_.value * kClockMsPerDay + elapsed) / kClockMsPerDay);
    if (elapsed > kClockRebaseMs) {
        baseTime_ = result;
        baseTick_ = current;
    }
    return result;
}

TTimerSverice::TTimerSverice(LocalClock localNow, TRealTime::TickSource tick)
    : localNow_(std::move(localNow)), clock_(std::move(tick)) {}
TTimerSverice::~TTimerSverice() = default;

bool TTimerSverice::initNetServTime() { return initNetServTime(localNow_ ? localNow_() : now()); }

bool TTimerSverice::initNetServTime(TDateTime localNow) {
    synchronised_ = false;
    lastSync_ = localNow;
    clock_.SetTime(lastSync_);
    synchronised_ = true;
    return true;
}

TDateTime TTimerSverice::CurrentTime() {
    if (!synchronised_) initNetServTime();
    return clock_.GetTime();
}

TDateTime TTimerSverice::CurrentDate() { return dateOf(clock_.GetTime()); }

TTimerSverice& GetTimerService(bool syncOnCreate) {
    static std::unique_ptr<TTimerSverice> instance;
    if (!instance) {
        instance = std::make_unique<TTimerSverice>();
        // Only the call that creates the instance looks at the flag; a later true changes nothing.
        if (syncOnCreate) instance->initNetServTime();
    }
    return *instance;
}

bool CheckLocalDate(const LaunchEnv& env) { return CheckLocalDate(env, GetTimerService(false)); }

bool CheckLocalDate(const LaunchEnv& env, TTimerSverice& service) {
    const TDateTime local = env.now ? env.now() : now();
    // A service made here is synchronised at once, with the same local clock the check reads.
    if (!service.synchronised()) service.initNetServTime(local);
    if (sameText(formatDateTime("yyyyMMdd", service.CurrentTime()), formatDateTime("yyyyMMdd", local))) return true;
    const std::string text = "当前服务器时间为" + formatDateTime("yyyy年MM月dd日", service.CurrentDate()) +
                             "，\r\n本机时间为" + formatDateTime("yyyy年MM月dd日", local) + "，请修改本机时间。";
    if (env.showMsg) env.showMsg(0, text, "");
    return false;
}

}  // namespace qwt::launcher
