#include <gtest/gtest.h>

#include <cstdint>
#include <stdexcept>
#include <string>

#include "kernel/rtl/currency.h"
#include "kernel/rtl/moneysum.h"

using namespace qwt;

namespace {
Currency C(const char* text) { return Currency::parse(text).value(); }
}  // namespace

TEST(RtlCurrency, ParseAndPrint) {
    struct Case { const char* text; std::int64_t raw; };
    for (const Case& c : std::initializer_list<Case>{{"0", 0},
                                                     {"1234.5", 12345000},
                                                     {" -0.01 ", -100},
                                                     {"+7", 70000},
                                                     {".5", 5000},
                                                     {"3.", 30000},
                                                     {"1.23456", 12346},    // HalfEven, above half
                                                     {"1.00005", 10000},    // HalfEven, exact half to even
                                                     {"1.00015", 10002},
                                                     {"1.000050001", 10001},
                                                     {"922337203685477.5807", INT64_MAX},
                                                     {"-922337203685477.5808", INT64_MIN}})
        EXPECT_EQ(Currency::parse(c.text).value().raw(), c.raw) << c.text;
    for (const char* bad : {"", " ", "-", ".", "1,000", "1e3", "12a", "1.2.3", "922337203685477.5808", "99999999999999999999"})
        EXPECT_FALSE(Currency::parse(bad).has_value()) << bad;
    EXPECT_EQ(Currency::parse("1.00005", RoundMode::HalfUp)->raw(), 10001);
    EXPECT_EQ(Currency::parse("-1.00001", RoundMode::Up)->raw(), -10001);
    EXPECT_EQ(Currency::parse("-1.00009", RoundMode::Down)->raw(), -10000);

    EXPECT_EQ(C("1234.5").toString(), "1234.50");
    EXPECT_EQ(C("-0.005").toString(), "-0.01");
    EXPECT_EQ(C("-0.0049").toString(), "0.00");
    EXPECT_EQ(C("2.5").toString(0), "3");
    EXPECT_EQ(C("1.2345").toString(4), "1.2345");
    EXPECT_EQ(Currency::fromRaw(INT64_MIN).toString(), "-922337203685477.58");
    EXPECT_EQ(C("12.50").toPlainString(), "12.5");
    EXPECT_EQ(C("3.000").toPlainString(), "3");
    EXPECT_EQ(C("-0.0001").toPlainString(), "-0.0001");
}

TEST(RtlCurrency, RoundEachMode) {
    struct Case { const char* value; RoundMode mode; const char* want; };
    const Case cases[] = {
        {"2.345", RoundMode::HalfUp, "2.35"},   {"2.345", RoundMode::HalfEven, "2.34"},
        {"2.355", RoundMode::HalfEven, "2.36"}, {"2.345", RoundMode::Down, "2.34"},
        {"2.341", RoundMode::Up, "2.35"},       {"-2.345", RoundMode::HalfUp, "-2.35"},
        {"-2.345", RoundMode::HalfEven, "-2.34"}, {"-2.349", RoundMode::Down, "-2.34"},
        {"-2.341", RoundMode::Up, "-2.35"},     {"2.3449", RoundMode::HalfUp, "2.34"},
        {"2.34", RoundMode::Up, "2.34"},
    };
    for (const Case& c : cases) EXPECT_EQ(C(c.value).round2(c.mode).toString(4), std::string(c.want) + "00") << c.value;
    EXPECT_EQ(C("1234.5").round(0, RoundMode::HalfEven).raw(), 12340000);
    EXPECT_EQ(C("1235.5").round(0, RoundMode::HalfEven).raw(), 12360000);
    EXPECT_EQ(C("2.5").toInt(RoundMode::HalfUp), 3);
    EXPECT_EQ(C("-2.5").toInt(RoundMode::HalfUp), -3);
    EXPECT_EQ(C("2.5").toInt(RoundMode::HalfEven), 2);
    EXPECT_EQ(C("-2.9").toInt(RoundMode::Down), -2);
    EXPECT_EQ(roundDiv(7, -2, RoundMode::HalfUp), -4);
    EXPECT_EQ(roundDiv(-7, 2, RoundMode::HalfEven), -4);
    EXPECT_EQ(roundDiv(-5, 2, RoundMode::HalfEven), -2);
    EXPECT_EQ(roundDiv(5, 3, RoundMode::Up), 2);
    EXPECT_THROW(roundDiv(1, 0, RoundMode::HalfUp), std::domain_error);
}

TEST(RtlCurrency, Arithmetic) {
    EXPECT_EQ((C("0.1") + C("0.2")).toString(), "0.30");
    EXPECT_EQ((C("10") - C("10.01")).toString(), "-0.01");
    // 1234.56 * 0.03 = 37.0368 exactly; 0.0003 * 0.5 = 0.00015 is a half at the fifth place.
    EXPECT_EQ(C("1234.56").mul(C("0.03")).raw(), 370368);
    EXPECT_EQ(C("0.0003").mul(C("0.5"), RoundMode::HalfEven).raw(), 2);
    EXPECT_EQ(C("0.0003").mul(C("0.5"), RoundMode::HalfUp).raw(), 2);
    EXPECT_EQ(C("0.0001").mul(C("0.5"), RoundMode::HalfUp).raw(), 1);
    EXPECT_EQ(C("0.0001").mul(C("0.5"), RoundMode::HalfEven).raw(), 0);
    EXPECT_EQ(C("-0.0001").mul(C("0.5"), RoundMode::HalfUp).raw(), -1);
    // Products that exceed 64 bits in the intermediate stay exact.
    EXPECT_EQ(C("900000000000").mul(C("0.45")).toString(), "405000000000.00");
    EXPECT_THROW(C("900000000000").mul(C("100000")), std::overflow_error);
    EXPECT_EQ(C("10").div(C("3")).raw(), 33333);
    EXPECT_EQ(C("20").div(C("3")).raw(), 66667);
    EXPECT_EQ(C("10").divInt(4).toString(), "2.50");
    EXPECT_EQ(C("0.0005").divInt(2, RoundMode::HalfEven).raw(), 2);
    EXPECT_EQ(C("0.0005").divInt(2, RoundMode::HalfUp).raw(), 3);
    EXPECT_THROW(C("1").div(Currency{}), std::domain_error);
    EXPECT_THROW(C("1").divInt(0), std::domain_error);
    EXPECT_EQ(C("12.34").mulInt(3).toString(), "37.02");
    EXPECT_LT(C("-1"), C("0.5"));
}

TEST(RtlCurrency, SumsAndDifferencesPastTheRangeRaiseInsteadOfWrapping) {
    const Currency top = Currency::fromRaw(INT64_MAX), bottom = Currency::fromRaw(INT64_MIN);
    const Currency one = Currency::fromRaw(1);
    // On each side of the edge: the last value in range, then one past it.
    EXPECT_EQ((top - one + one).raw(), INT64_MAX);
    EXPECT_THROW(top + one, std::overflow_error);
    EXPECT_EQ((bottom + one - one).raw(), INT64_MIN);
    EXPECT_THROW(bottom - one, std::overflow_error);
    EXPECT_THROW(Currency() - bottom, std::overflow_error);
    EXPECT_THROW(-bottom, std::overflow_error);
    EXPECT_EQ((-top).raw(), -INT64_MAX);
    Currency sum = top;
    EXPECT_THROW(sum += one, std::overflow_error);
    EXPECT_EQ(sum, top);  // a refused sum leaves the total as it was
    Currency difference = bottom;
    EXPECT_THROW(difference -= one, std::overflow_error);
    EXPECT_EQ(difference, bottom);
    EXPECT_THROW(top.mulInt(2), std::overflow_error);
    EXPECT_EQ(bottom.mulInt(1), bottom);
    // Two amounts of 900,000,000,000,000.00 once wrapped to -44,674,407,370,955.16.
    EXPECT_THROW(C("900000000000000") + C("900000000000000"), std::overflow_error);
    // Where no caller names the total, the clerk still reads why in Chinese.
    try {
        (void)top.mulInt(2);
        ADD_FAILURE();
    } catch (const std::overflow_error& e) {
        EXPECT_STREQ(e.what(), "金额超出范围：计算结果超过了最大范围，请检查！");
    }
}

TEST(RtlCurrency, ListSumsPastTheRangeRefuseNamingTheTotal) {
    const Currency top = Currency::fromRaw(INT64_MAX), one = Currency::fromRaw(1);
    const std::string refusal = "金额合计超出范围：收入额的合计超过了最大范围，请检查！";
    EXPECT_EQ(SumAdd(top - one, one, "收入额"), top);
    try {
        SumAdd(top, one, "收入额");
        ADD_FAILURE() << "a sum past the range was taken";
    } catch (const SumOverflow& e) {
        EXPECT_EQ(std::string(e.what()), refusal);
    }
    // A total the database summed as a float: within the range it reads, past it refuses alike.
    EXPECT_EQ(SumOfDouble(900000000000000.0, "收入额"), C("900000000000000"));
    try {
        SumOfDouble(1e15, "收入额");
        ADD_FAILURE() << "a float total past the range was taken";
    } catch (const SumOverflow& e) {
        EXPECT_EQ(std::string(e.what()), refusal);
    }
}

TEST(RtlCurrency, FromDoubleRoundsTheBinaryValueToFourPlaces) {
    EXPECT_EQ(Currency::fromDouble(2.675).raw(), 26750);  // 2.67499999... is within reach of 2.6750
    EXPECT_EQ(Currency::fromDouble(2.675).round2().toString(), "2.68");
    EXPECT_EQ(Currency::fromDouble(0.1 + 0.2).raw(), 3000);
    EXPECT_EQ(Currency::fromDouble(-1234.56789).raw(), -12345679);
    EXPECT_EQ(Currency::fromDouble(0.00005, RoundMode::HalfEven).raw(), 1);  // binary value is above the half
    EXPECT_EQ(Currency::fromDouble(0.00015, RoundMode::Down).raw(), 1);
    EXPECT_EQ(Currency::fromDouble(1e-300, RoundMode::Up).raw(), 1);
    EXPECT_EQ(Currency::fromDouble(-1e-300, RoundMode::HalfUp).raw(), 0);
    EXPECT_EQ(Currency::fromDouble(0.0).raw(), 0);
    EXPECT_THROW(Currency::fromDouble(1e300), std::overflow_error);
    EXPECT_DOUBLE_EQ(C("1234.5678").toDouble(), 1234.5678);
}
