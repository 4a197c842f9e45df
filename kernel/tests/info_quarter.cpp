#include <gtest/gtest.h>

#include "kernel/info/itemrules.h"

namespace qwt {
namespace {

Currency money(const char* text) { return *Currency::parse(text); }

TEST(ExemptQuarter, AQuarterToTheCentHalvesAwayFromZero) {
    struct Case {
        const char* income;
        const char* quarter;
    } const cases[] = {
        {"0", "0"},
        {"100.00", "25.00"},
        // The rounding edge: a quarter of 0.02 is half a cent, rounded up; just below stays down.
        {"0.02", "0.01"},
        {"0.0199", "0.00"},
        {"0.0201", "0.01"},
        {"0.06", "0.02"},  // 0.015
        {"0.05", "0.01"},  // 0.0125
        {"-0.02", "-0.01"},
        {"-0.0199", "0.00"},
        // Past the digits a double holds: the quarter of the exact amount, not of its nearest double.
        {"84645186951479.10", "21161296737869.78"},
        {"90071992547409.93", "22517998136852.48"},
        {"922337203685477.5807", "230584300921369.40"},
    };
    for (const auto& c : cases) EXPECT_EQ(ExemptQuarter(money(c.income)), money(c.quarter)) << c.income;
}

TEST(ExemptQuarter, HoldsATaxFreeAmountToTheQuarter) {
    EXPECT_EQ(ExemptAtMostQuarter(money("30.00"), money("100.00")), money("25.00"));
    EXPECT_EQ(ExemptAtMostQuarter(money("25.00"), money("100.00")), money("25.00"));
    EXPECT_EQ(ExemptAtMostQuarter(money("24.99"), money("100.00")), money("24.99"));
    EXPECT_EQ(ExemptAtMostQuarter(money("0.01"), money("0.02")), money("0.01"));
    EXPECT_EQ(ExemptAtMostQuarter(money("0.01"), money("0.0199")), money("0"));
}

}  // namespace
}  // namespace qwt
