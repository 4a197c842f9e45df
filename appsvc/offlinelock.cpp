#include "appsvc/offlinelock.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>

#include "kernel/bo/businessobject.h"

namespace qwt::appsvc {

namespace {

int StoredInt(const std::string& text, int def) {
    int value = 0;
    const char* end = text.data() + text.size();
    const auto [at, ec] = std::from_chars(text.data(), end, value);
    return ec == std::errc() && at == end && !text.empty() ? value : def;
}

}  // namespace

TOfflineLock::TOfflineLock(LockStore& store, Clock clock) : store_(store), clock_(std::move(clock)) {}

int TOfflineLock::SecondsLeft() {
    // A larger value is none the lock wrote; it cannot lock for longer than its whole time.
    const int saved = std::min(StoredInt(store_.Read(kLockSecondsKey, "0"), 0), kOfflineLockSeconds);
    if (saved <= 0) return 0;
    const TDateTime now = clock_();
    TDateTime savedAt;
    double elapsed = -1;
    try {
        savedAt = StrToDateTimeEx(store_.Read(kLockTimeKey, ""));
        // Whole seconds that have fully passed: the saved time has no fraction of a second, so a
        // part-second counted here could end the lock early.
        elapsed = std::floor(std::round((now.value - savedAt.value) * 86400000.0) / 1000.0);
    } catch (const std::exception&) {
        elapsed = -1;  // unreadable: treated as a clock turned back
    }
    if (elapsed < 0) {
        store_.Write(kLockTimeKey, dateTimeToStr(now));
        return saved;
    }
    const int left = static_cast<int>(std::max(0.0, saved - elapsed));
    if (left == 0) {
        store_.Write(kLockSecondsKey, "0");
        store_.Write(kLockTriesKey, std::to_string(kOfflineTries));
    } else if (elapsed > 0) {
        // What has run is kept, so that a clock turned back later restarts only what was left. The
        // new saved time stays on whole seconds from the old one: rounding cannot add up.
        store_.Write(kLockTimeKey, dateTimeToStr(TDateTime(savedAt.value + elapsed / 86400.0)));
        store_.Write(kLockSecondsKey, std::to_string(left));
    }
    return left;
}

int TOfflineLock::TriesLeft() {
    if (SecondsLeft() > 0) return 0;
    return std::clamp(StoredInt(store_.Read(kLockTriesKey, "5"), kOfflineTries), 1, kOfflineTries);
}

void TOfflineLock::RecordWrong() {
    const int tries = TriesLeft() - 1;
    if (tries > 0) {
        store_.Write(kLockTriesKey, std::to_string(tries));
        return;
    }
    store_.Write(kLockTriesKey, "0");
    store_.Write(kLockTimeKey, dateTimeToStr(clock_()));
    store_.Write(kLockSecondsKey, std::to_string(kOfflineLockSeconds));
}

void TOfflineLock::RecordMatch() { store_.Write(kLockTriesKey, std::to_string(kOfflineTries)); }

}  // namespace qwt::appsvc
