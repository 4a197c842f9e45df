#include <gtest/gtest.h>

#include "kernel/rtl/format.h"

using namespace qwt;

TEST(RtlFormat, KnownAnswers) {
    struct Case { std::string got, want; };
    const Case cases[] = {
        {Format("%s-%s", "纳税人", std::string("abc")), "纳税人-abc"},
        {Format("%d|%d|%d", 0, -42, 1234567890123LL), "0|-42|1234567890123"},
        {Format("%u", 7u), "7"},
        {Format("%x|%X", 255, 48879), "FF|BEEF"},
        {Format("%x", -1), "FFFFFFFF"},
        {Format("%.2f", 3.14159), "3.14"},
        {Format("%f", 2.5), "2.50"},  // two decimals without a precision
        {Format("%.0f", 2.5), "3"},
        {Format("%.2f", -0.004), "0.00"},
        {Format("%.2f", 2.675), "2.68"},  // decimal reading of the double, then half away from zero
        {Format("%.2f", 1.005), "1.01"},
        {Format("%.2f", -2.675), "-2.68"},
        {Format("%.2f", 12), "12.00"},
        {Format("%.2f", Currency::fromRaw(23450)), "2.35"},
        {Format("%.2f", Currency::fromRaw(-23450)), "-2.35"},
        {Format("%f", Currency::fromRaw(INT64_MAX)), "922337203685477.58"},
        {Format("%5d|%-5d|%05d", 42, 42, 42), "   42|42   |   42"},
        {Format("%.5d|%.3d", -42, 12345), "-00042|12345"},
        {Format("%8.2f|", 3.14159), "    3.14|"},
        {Format("%-6s|%6s|", "ab", "中文"), "ab    |    中文|"},
        {Format("%.2s", "中文字"), "中文"},
        {Format("100%%"), "100%"},
        {Format("%1:s %0:s %s", "a", "b"), "b a b"},
        {Format("%*d", 4, 7), "   7"},
        {Format("%n", 1234567.891), "1,234,567.89"},
        {Format("%.0n", -1234.5), "-1,235"},
        {Format("%m", Currency::fromInt(1234)), "1,234.00"},
        {Format("%m", 999.995), "1,000.00"},
        {Format("%e", 1234.5), "1.23450000000000E+003"},
        {Format("%.3e", -0.00012345), "-1.23E-004"},
        {Format("%g", 0.1 + 0.2), "0.3"},
        {Format("%g", 1234.5), "1234.5"},
        {Format("%g", 100.0), "100"},
        {Format("%g", 0.0001), "0.0001"},
        {Format("%g", 1e20), "1E020"},
        {Format("%S=%D", "k", 1), "k=1"},  // type letters in either case
        {Format("%d", true), "1"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.want);
}

TEST(RtlFormat, MissingOrMistypedArgumentRaises) {
    EXPECT_THROW(Format("%s %s", "a"), FormatError);
    EXPECT_THROW(Format("%d", "a"), FormatError);
    EXPECT_THROW(Format("%d", 1.5), FormatError);
    EXPECT_THROW(Format("%s", 1), FormatError);
    EXPECT_THROW(Format("%f", "1.5"), FormatError);
    EXPECT_THROW(Format("%x", Currency::fromInt(1)), FormatError);
    EXPECT_THROW(Format("%q", 1), FormatError);
    EXPECT_THROW(Format("abc%"), FormatError);
    try {
        Format("%d", "x");
        FAIL();
    } catch (const FormatError& e) {
        EXPECT_STREQ(e.what(), "Format '%d' invalid or incompatible with argument");
    }
}

TEST(RtlFormat, FormatFloatPatterns) {
    struct Case { const char* pattern; double value; const char* want; };
    const Case cases[] = {
        {"#0.00", 1234.5, "1234.50"},
        {"#0.00", 0, "0.00"},
        {"#0.00", -0.004, "0.00"},  // rounds to zero: no sign
        {"#0.00", -0.005, "-0.01"},
        {"#0.00", 0.125, "0.13"},
        {"#0.00", 2.675, "2.68"},
        {"#0.00", 123456789.125, "123456789.13"},
        {"0.00", 0.5, "0.50"},
        {"#,##0.00", 1234567.891, "1,234,567.89"},
        {"#,##0.00", -1234.5, "-1,234.50"},
        {"#,##0.00", 999.999, "1,000.00"},
        {"#,##0.00", 12, "12.00"},
        {"0", 2.5, "3"},
        {"0", -2.5, "-3"},
        {"0", -0.4, "0"},
        {"#0.####", 1.5, "1.5"},
        {"#0.####", 2, "2"},
        {"#0.####", 1.23456, "1.2346"},
        {"#.##", 0.5, ".5"},
        {"#0.00元", 3, "3.00元"},
        {"#0.00;(#0.00);零", -3, "(3.00)"},
        {"#0.00;(#0.00);零", 0, "零"},
        {"", 0.1 + 0.2, "0.3"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFloat(c.pattern, c.value), c.want) << c.pattern << " " << c.value;
}

TEST(RtlFormat, FormatCurrencyIsExact) {
    struct Case { const char* pattern; std::int64_t raw; const char* want; };
    const Case cases[] = {
        {"#0.00", 12345, "1.23"},
        {"#0.00", 12350, "1.24"},
        {"#0.00", -12350, "-1.24"},
        {"#0.00", -49, "0.00"},
        {"#,##0.00", 123456789012345678, "12,345,678,901,234.57"},
        {"#,##0.00", INT64_MIN, "-922,337,203,685,477.58"},
        {"0", 25000, "3"},
        {"#0.####", 12500, "1.25"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FormatCurrency(c.pattern, Currency::fromRaw(c.raw)), c.want) << c.pattern << " " << c.raw;
}
