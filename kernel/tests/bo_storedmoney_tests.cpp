// The amount a save binds: two places, half away from zero, as a real.
#include <gtest/gtest.h>

#include <cstdint>
#include <variant>

#include "kernel/bo/itemmgr/support.h"

namespace qwt::test {
namespace {

TEST(StoredMoney, RoundsToTwoPlacesHalfAwayFromZero) {
    struct Case {
        std::int64_t raw;  // ten-thousandths
        double stored;
    };
    const Case cases[] = {
        {0, 0.0},          {12300, 1.23},      {-12300, -1.23},   {12350, 1.24},
        {12349, 1.23},     {12351, 1.24},      {-12350, -1.24},   {-12349, -1.23},
        {99995, 10.0},     {-99995, -10.0},    {1, 0.0},          {50, 0.01},
        {-50, -0.01},      {123456789012300, 12345678901.23},
    };
    for (const Case& c : cases) {
        const BoundValue v = StoredMoney(Currency::fromRaw(c.raw));
        ASSERT_TRUE(std::holds_alternative<double>(v)) << c.raw;
        EXPECT_EQ(std::get<double>(v), c.stored) << c.raw;
    }
}

}  // namespace
}  // namespace qwt::test
