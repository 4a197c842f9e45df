#include "kernel/rtl/keypositions.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace qwt {
namespace {

// Positions under one number (two keys of one number, or one
// key twice) are offered in the order they came in, through removals and growth.
TEST(KeyPositionsTest, PositionsOfOneNumberComeInOrderThroughRemovalsAndGrowth) {
    KeyPositions table;
    auto first = [&](std::uint64_t number, int wanted) {
        return table.find(number, [&](int at) { return wanted < 0 || at == wanted; });
    };
    EXPECT_EQ(first(7, -1), -1);  // empty
    for (int p : {0, 1, 2}) table.add(7, p);
    table.add(8, 3);
    EXPECT_EQ(first(7, -1), 0);
    EXPECT_EQ(first(7, 2), 2);
    EXPECT_EQ(first(8, -1), 3);
    EXPECT_EQ(first(9, -1), -1);
    EXPECT_EQ(table.find(7, [](int) { return false; }), -1);  // none confirmed

    table.remove(7, 0);
    table.remove(7, 5);  // not there: nothing changes
    EXPECT_EQ(first(7, -1), 1);  // found past the removed entry
    EXPECT_EQ(first(7, 0), -1);
    for (int p = 10; p < 200; ++p) table.add(static_cast<std::uint64_t>(p) * 1000003, p);  // grows
    EXPECT_EQ(first(7, -1), 1);
    EXPECT_EQ(first(7, 2), 2);
    EXPECT_EQ(first(8, -1), 3);
    EXPECT_EQ(first(150 * 1000003ULL, -1), 150);
    table.clear();
    EXPECT_EQ(first(7, -1), -1);
}

}  // namespace
}  // namespace qwt
