/*
 * The tests drive the clock types through lambdas that read local variables, so a counter wrap, a
 * fifteen-day span and a midnight are reached by assignment, without waiting. Because the lambdas
 * capture by reference, a changed tick or local time takes effect at the next reading. The last
 * test instead uses the process-wide service and the real time, and so allows a tolerance of a
 * minute.
 */
#include <gtest/gtest.h>

#include "launcher/core/launchclock.h"

using namespace qwt;
using namespace qwt::launcher;

namespace {

// One millisecond as a fraction of a day, the unit TDateTime values count in.
constexpr double kG3Ms = 1.0 / 86400000.0;

}  // namespace

TEST(G3LaunchClock, ElapsedTicksAreRightAcrossAWrapOfTheCounter) {
    // The counter starts 256 ticks before the wrap and ends 256 after it; unsigned 32-bit
    // subtraction gives 0x100 - 0xFFFFFF00 = 0x200, which is 512.
    std::uint32_t tick = 0xFFFFFF00u;
    TRealTime clock([&] { return tick; });
    const TDateTime base = encodeDateTime(2026, 12, 11, 12, 0, 0);
    clock.SetTime(base);
    tick = 0x00000100u;  // 512 ms later, past 2^32
    EXPECT_NEAR(clock.GetTime().value, base.value + 512 * kG3Ms, kG3Ms / 2);
}

TEST(G3LaunchClock, AReadingPastFifteenDaysBecomesTheNewBase) {
    std::uint32_t tick = 1000;
    TRealTime clock([&] { return tick; });
    const TDateTime base = encodeDateTime(2026, 1, 1);
    clock.SetTime(base);

    tick += 1296000000u;  // exactly 15 days: no rebase yet
    EXPECT_NEAR(clock.GetTime().value, base.value + 15.0, kG3Ms / 2);
    tick += 1;
    EXPECT_NEAR(clock.GetTime().value, base.value + 15.0 + kG3Ms, kG3Ms / 2);
    // Counted from the new base, a further 3e9 ms stay right although 2^32 ms have passed since
    // the first base.
    tick += 3000000000u;
    // Measured from the first base, the 4296000001 elapsed ms would wrap to 1032705, about 17
    // minutes. The reading just above must therefore have moved the base.
    EXPECT_NEAR(clock.GetTime().value, base.value + 15.0 + (1 + 3000000000.0) * kG3Ms, 2 * kG3Ms);
}

TEST(G3LaunchClock, SameDayPassesAndMidnightBetweenSyncAndCheckShowsBothDates) {
    std::uint32_t tick = 5;
    TDateTime local = encodeDateTime(2026, 12, 31, 23, 59, 59, 500);
    TTimerSverice service([&] { return local; }, [&] { return tick; });

    std::vector<std::pair<int, std::string>> shown;
    LaunchEnv env;
    env.now = [&] { return local; };
    env.showMsg = [&](int kind, const std::string& text, const std::string& details) {
        shown.emplace_back(kind, text + "|" + details);
        return 1;
    };

    EXPECT_TRUE(CheckLocalDate(env, service));  // synchronises on first use
    EXPECT_TRUE(service.synchronised());
    EXPECT_EQ(service.lastSynchronisation(), local);
    EXPECT_TRUE(shown.empty());

    // 23:59:59.500 plus 400 ms is 23:59:59.900.
    tick += 400;  // the clock stays in the old day, the local time moves into the new year
    local = encodeDateTime(2027, 1, 1, 0, 0, 0, 100);
    EXPECT_FALSE(CheckLocalDate(env, service));
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].first, 0);
    EXPECT_EQ(shown[0].second, "当前服务器时间为2026年12月31日，\r\n本机时间为2027年01月01日，请修改本机时间。|");
}

TEST(G3LaunchClock, TheProcessHasOneServiceSynchronisedWithTheLocalTime) {
    TTimerSverice& first = GetTimerService(true);
    EXPECT_EQ(&first, &GetTimerService(false));
    LaunchEnv env;
    env.now = [] { return now(); };
    EXPECT_TRUE(CheckLocalDate(env));
    EXPECT_NEAR(first.CurrentTime().value, now().value, 60000 * kG3Ms);
    EXPECT_EQ(first.CurrentDate(), dateOf(first.CurrentTime()));
}
