#include <gtest/gtest.h>

#include "kernel/rules/itemrules.h"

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

TEST(RoundedPercent, ThePercentageToTheCentHalvesAwayFromZeroWithNoHostService) {
    // No base-function set is registered here: the rule is the amount's own arithmetic.
    struct Case {
        const char* amount;
        int percent;
        const char* part;
    } const cases[] = {
        {"4000.00", 20, "800.00"},
        {"4000.01", 20, "800.00"},
        // Each percentage on each side of half a cent.
        {"0.025", 20, "0.01"},    // 0.005
        {"0.0249", 20, "0.00"},   // 0.00498
        {"0.0334", 15, "0.01"},   // 0.00501
        {"0.0333", 15, "0.00"},   // 0.004995
        {"0.02", 25, "0.01"},     // 0.005
        {"0.0199", 25, "0.00"},   // 0.004975
        {"0.0167", 30, "0.01"},   // 0.00501
        {"0.0166", 30, "0.00"},   // 0.00498
        {"0.0834", 6, "0.01"},    // 0.005004
        {"0.0833", 6, "0.00"},    // 0.004998
        {"-0.025", 20, "-0.01"},
        {"-0.0249", 20, "0.00"},
        {"1234.5625", 20, "246.91"},  // 246.9125
        {"1234.5675", 20, "246.91"},  // 246.9135
        {"1234.5725", 20, "246.91"},  // 246.9145
        {"1234.5775", 20, "246.92"},  // 246.9155
        // Past the digits a double holds: the part of the exact amount.
        {"90071992547409.93", 20, "18014398509481.99"},
        {"922337203685477.5807", 20, "184467440737095.52"},
        {"922337203685477.5807", 30, "276701161105643.27"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(RoundedPercent(money(c.amount), c.percent), money(c.part)) << c.amount << " x " << c.percent << " %";
}

}  // namespace
}  // namespace qwt
