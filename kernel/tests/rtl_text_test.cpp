/*
 * Checks the basic text helpers: GUIDs, GBK and UTF-8 conversion, XML validity, ASCII case
 * folding, splitting and joining, number parsing, Base64 and delimited lists. Most tests pair
 * inputs with known answers, and pairs of opposite functions are also run there and back. Bad
 * input matters as much as good: converters substitute a replacement, while parsers report failure
 * or return an empty result. The GUID fork test is the only one that starts another process.
 */
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include <gtest/gtest.h>

#include "kernel/com/guid.h"
#include "kernel/rtl/base64.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/hostile_text.h"

using namespace qwt;

TEST(RtlGuid, PrintsAndParsesUpperCaseBracedText) {
    // constexpr makes the compiler do this parse, so it also proves that parse works in constant
    // expressions. fromString below handles text known only at run time and returns an optional.
    constexpr Guid g = Guid::parse("{6F1A2B3C-4D5E-4F60-8A9B-0C1D2E3F4A5B}");
    EXPECT_EQ(g.toString(), "{6F1A2B3C-4D5E-4F60-8A9B-0C1D2E3F4A5B}");
    EXPECT_EQ(Guid::fromString("{6f1a2b3c-4d5e-4f60-8a9b-0c1d2e3f4a5b}"), g);
    // In turn: empty, no braces, a digit that is not hexadecimal, a hyphen out of place at the
    // right total length, and a trailing blank.
    for (const char* bad : {"", "6F1A2B3C-4D5E-4F60-8A9B-0C1D2E3F4A5B", "{6F1A2B3C-4D5E-4F60-8A9B-0C1D2E3F4A5G}",
                            "{6F1A2B3C-4D5E-4F60-8A9B0C1D2E3F4A5B-}", "{6F1A2B3C-4D5E-4F60-8A9B-0C1D2E3F4A5B} "})
        EXPECT_FALSE(Guid::fromString(bad).has_value()) << bad;
}

TEST(RtlGuid, CreateGivesDistinctVersion4Values) {
    const Guid a = Guid::create(), b = Guid::create();
    EXPECT_NE(a, b);
    // The top four bits of d3 hold the version, and the top two bits of d4[0] hold the variant,
    // binary 10. The mask 0xC0 drops the random bits below them.
    EXPECT_EQ(a.d3 >> 12, 4);
    EXPECT_EQ(a.d4[0] & 0xC0, 0x80);
    EXPECT_EQ(Guid::fromString(a.toString()), a);
}

// The bytes are drawn ahead per thread: many ids in a row stay distinct past a refill, and a
// forked child draws its own instead of repeating the ids its parent makes next.
TEST(RtlGuid, CreateStaysDistinctAcrossRefillsAndForks) {
    std::set<std::string> seen;
    // insert reports false in second when the value was already there, so a repeated id fails at
    // once.
    for (int i = 0; i < 1000; ++i) EXPECT_TRUE(seen.insert(Guid::create().toString()).second);
    int pipeEnds[2];
    ASSERT_EQ(::pipe(pipeEnds), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const std::string made = Guid::create().toString();
        const bool written = ::write(pipeEnds[1], made.data(), made.size()) == static_cast<ssize_t>(made.size());
        ::_exit(written ? 0 : 1);
    }
    // The parent draws its next id after the fork, from the same point the child started at. Had
    // the child kept the copied bytes, both would print the same id.
    const std::string parentNext = Guid::create().toString();
    char buffer[38] = {};
    const ssize_t got = ::read(pipeEnds[0], buffer, sizeof buffer);
    int status = 0;
    ::waitpid(child, &status, 0);
    ::close(pipeEnds[0]);
    ::close(pipeEnds[1]);
    // 32 digits, 4 hyphens and 2 braces make 38 characters, with no terminating zero sent.
    ASSERT_EQ(got, 38);
    EXPECT_NE(std::string(buffer, 38), parentNext);
    EXPECT_EQ(seen.count(std::string(buffer, 38)), 0u);
}

TEST(RtlText, GbkRoundTripAndLength) {
    const std::string text = "中文a，纳税人识别号";
    const std::string gbk = toGbk(text);
    // Two Chinese characters of two bytes each and one ASCII letter: the first five bytes of the
    // result.
    EXPECT_EQ(gbk.substr(0, 5), std::string("\xD6\xD0\xCE\xC4\x61"));
    EXPECT_EQ(fromGbk(gbk), text);
    // The length is in GBK bytes, 2 + 2 + 1, although the same text takes seven bytes in UTF-8.
    EXPECT_EQ(gbkLength("中文a"), 5u);
    EXPECT_EQ(gbkLength("abc"), 3u);
    EXPECT_EQ(gbkLength(""), 0u);
}

TEST(RtlText, GbkSubstitutesWhatItCannotCarry) {
    // An emoji has no GBK code; a stray continuation byte is not UTF-8.
    EXPECT_EQ(toGbk("a\xF0\x9F\x98\x80" "b"), "a?b");
    EXPECT_EQ(toGbk("a\x80" "b"), "a?b");
    // A lone lead byte at the end and an invalid pair read back as U+FFFD.
    EXPECT_EQ(fromGbk("a\xD6"), "a\xEF\xBF\xBD");
    // Only the invalid byte is replaced; the "a" after it must not be swallowed as its second
    // half.
    EXPECT_EQ(fromGbk("\xFF" "a"), "\xEF\xBF\xBD" "a");
}

TEST(RtlText, CodePointLengthSubstrFind) {
    const std::string s = "纳税abc人";
    // Positions and lengths count code points from zero, not bytes: this text has 6 of them in 12
    // bytes.
    EXPECT_EQ(u8Length(s), 6u);
    EXPECT_EQ(u8Substr(s, 1, 3), "税ab");
    EXPECT_EQ(u8Substr(s, 4), "c人");
    EXPECT_EQ(u8Substr(s, 10), "");
    EXPECT_EQ(u8Find(s, "人"), 5u);
    // "abc" starts at position 2, so a search from 3 no longer finds it.
    EXPECT_EQ(u8Find(s, "abc", 3), std::string::npos);
    EXPECT_EQ(u8Find(s, "税"), 1u);
    // Malformed bytes count one each and never break the walk.
    const std::string bad = "a\xE4\xB8" "b\xFF";
    // The units are a, E4, B8, b and FF. The truncated character counts as two, which puts "b" at
    // position 3.
    EXPECT_EQ(u8Length(bad), 5u);
    EXPECT_EQ(u8Find(bad, "b"), 3u);
    EXPECT_EQ(u8Substr(bad, 3, 1), "b");
    EXPECT_EQ(toU32("a中"), U"a中");
    EXPECT_EQ(fromU32(U"a中\U0001F600"), "a中\xF0\x9F\x98\x80");
    EXPECT_EQ(toU32("\xC0\xAF"), std::u32string(2, U'\uFFFD'));  // overlong
}

TEST(RtlText, Utf8Validity) {
    struct Case {
        std::string text;
        bool valid;
    } cases[] = {
        {"", true},
        {"plain ascii text, longer than eight bytes", true},
        {"纳税人识别号 \xEF\xBF\xBD \U0001F600", true},  // a literal U+FFFD is text like any other
        {toGbk("中文姓名"), false},                        // GBK bytes are not UTF-8
        {"abcdefgh\x80", false},                          // stray continuation after an ASCII run
        {"\xC0\xAF", false},                              // overlong
        {"\xED\xA0\x80", false},                          // a surrogate
        {"\xE4\xB8", false},                              // truncated at the end
        {"\xF4\x90\x80\x80", false},                      // past U+10FFFF
    };
    for (const auto& c : cases) EXPECT_EQ(isValidUtf8(c.text), c.valid) << c.text;
}

TEST(RtlText, XmlTextRefusesWhatNoParserReads) {
    for (const auto& c : qwt::test::HostileTexts()) EXPECT_EQ(isXmlText(c.text), c.xml) << c.what;
    EXPECT_TRUE(isXmlText(""));
    EXPECT_TRUE(isXmlText("\r\n"));
    // A bad byte at every place of a long text, so that the word-wise scan misses none of them.
    const std::string page(40, 'a');
    // Two control characters, the noncharacter U+FFFE and a stray continuation byte. Moving each
    // from 0 to 40 puts it at every offset within a machine word, and at both ends.
    for (const char* bad : {"\x01", "\x1F", "\xEF\xBF\xBE", "\x80"}) {
        for (std::size_t at = 0; at <= page.size(); ++at) {
            std::string text = page;
            text.insert(at, bad);
            EXPECT_FALSE(isXmlText(text)) << at;
        }
    }
    std::string printable;
    for (int c = 0x20; c < 0x7F; ++c) printable += static_cast<char>(c);
    EXPECT_TRUE(isXmlText(printable + "中文" + printable));
}

TEST(RtlText, CaseInsensitiveAsciiOnly) {
    EXPECT_TRUE(sameText("Abc中", "aBC中"));
    EXPECT_FALSE(sameText("abc", "abcd"));
    EXPECT_EQ(compareText("abc", "ABC"), 0);
    EXPECT_LT(compareText("abc", "abd"), 0);
    EXPECT_GT(compareText("b", "A"), 0);
    EXPECT_LT(compareText("ab", "abc"), 0);
    // "A" is 0x41 and "_" is 0x5F, so "a" sorts first. Folding to lower case, where "a" is 0x61,
    // would turn the order round.
    EXPECT_LT(compareText("a", "_"), 0);  // letters fold to upper case before comparing
    EXPECT_EQ(findText("xxHelloxx", "hELLO"), 2u);
    EXPECT_EQ(findText("abc", "d"), std::string::npos);
    EXPECT_TRUE(startsText("Report.XLS", "report"));
    EXPECT_TRUE(endsText("Report.XLS", ".xls"));
    EXPECT_EQ(upperCase("ab中c"), "AB中C");
    EXPECT_EQ(lowerCase("AB中C"), "ab中c");
}

TEST(RtlText, TrimSplitJoinReplace) {
    // The trailing \x01 goes as well, so trimming takes control characters along with blanks; the
    // blank inside stays.
    EXPECT_EQ(trim(" \t\r\n中 a \x01"), "中 a");
    EXPECT_EQ(trimLeft("  a "), "a ");
    EXPECT_EQ(trimRight("  a \n"), "  a");
    EXPECT_EQ(trim("   "), "");
    EXPECT_EQ(split("a,,b", ","), (std::vector<std::string>{"a", "", "b"}));
    EXPECT_EQ(split("a,,b,", ",", true), (std::vector<std::string>{"a", "b"}));
    // Without the flag an empty text is one empty piece; with it, as below, there are none.
    EXPECT_EQ(split("", ","), (std::vector<std::string>{""}));
    EXPECT_TRUE(split("", ",", true).empty());
    EXPECT_EQ(split("a||b", "||"), (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(join({"a", "", "b"}, "|"), "a||b");
    // Replaced text is not searched again, otherwise this would never end. An empty search text,
    // as below, changes nothing.
    EXPECT_EQ(replaceAll("aaa", "a", "aa"), "aaaaaa");
    EXPECT_EQ(replaceAll("abc", "", "x"), "abc");
    EXPECT_EQ(replaceAllText("Sum sUM sum", "SUM", "x"), "x x x");
}

TEST(RtlText, SplitLinesReadsTextAsAStringListDoes) {
    using Lines = std::vector<std::string>;
    // \r\n is one break, and a lone \n or \r is one too.
    EXPECT_EQ(splitLines("a\r\nb\nc\rd"), (Lines{"a", "b", "c", "d"}));
    EXPECT_EQ(splitLines("a\r\n"), Lines{"a"});  // no empty line after the last break
    EXPECT_EQ(splitLines("a\r\n\r\nb"), (Lines{"a", "", "b"}));
    EXPECT_EQ(splitLines("\n"), Lines{""});
    EXPECT_TRUE(splitLines("").empty());
}

TEST(RtlText, StrictNumberParsing) {
    struct IntCase { const char* text; bool ok; long long value; };
    // Blanks around the number are allowed, but not within it. 9223372036854775808 is one above
    // the largest value and is refused, not wrapped.
    for (const IntCase& c : std::initializer_list<IntCase>{
             {"42", true, 42}, {" -17 ", true, -17}, {"+5", true, 5}, {"9223372036854775807", true, INT64_MAX},
             {"-9223372036854775808", true, INT64_MIN}, {"9223372036854775808", false, 0}, {"", false, 0},
             {"-", false, 0}, {"1.0", false, 0}, {"12a", false, 0}, {"0x10", false, 0}, {"1 2", false, 0}}) {
        long long v = 0;
        EXPECT_EQ(tryParseInt(c.text, v), c.ok) << c.text;
        // The value is checked only on success, so these cases promise nothing about it after a
        // refusal.
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    struct FloatCase { const char* text; bool ok; double value; };
    // The decimal sign is a point whatever the locale in these cases, and a digit is needed on at
    // least one side of it. 1e999 is too large for a double and is refused instead of becoming
    // infinity.
    for (const FloatCase& c : std::initializer_list<FloatCase>{
             {"1.5", true, 1.5}, {" -0.25 ", true, -0.25}, {"+3", true, 3}, {".5", true, 0.5}, {"5.", true, 5},
             {"1e3", true, 1000}, {"2.5E-1", true, 0.25}, {"1,5", false, 0}, {"", false, 0}, {".", false, 0},
             {"1e", false, 0}, {"inf", false, 0}, {"nan", false, 0}, {"1e999", false, 0}, {"--1", false, 0}}) {
        double v = 0;
        EXPECT_EQ(tryParseFloat(c.text, v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_DOUBLE_EQ(v, c.value) << c.text;
        }
    }
    EXPECT_EQ(intToStr(-1234567890123LL), "-1234567890123");
}

TEST(RtlBase64, KnownAnswersAndRejects) {
    struct Case { const char* plain; const char* coded; };
    for (const Case& c : std::initializer_list<Case>{
             {"", ""}, {"f", "Zg=="}, {"fo", "Zm8="}, {"foo", "Zm9v"}, {"foobar", "Zm9vYmFy"}}) {
        EXPECT_EQ(Base64EncodeStr(c.plain), c.coded);
        EXPECT_EQ(Base64DecodeStr(c.coded), c.plain);
    }
    std::string bytes;
    // All 256 byte values, zero included, so the round trip must go by length and not stop at a
    // terminator.
    for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
    EXPECT_EQ(Base64DecodeStr(Base64EncodeStr(bytes)), bytes);
    EXPECT_EQ(Base64DecodeStr(Base64EncodeStr("中文")), "中文");
    // Wrong lengths, a line break, padding in the wrong place, text after padding and a foreign
    // character. The answer "" is also what an empty input gives, so the result alone does not
    // tell the two apart.
    for (const char* bad : {"Zm9vY", "Zm9", "Zm9v\nYmFy", "Zm=v", "Z===", "Zg==Zg==", "Zm9*"})
        EXPECT_EQ(Base64DecodeStr(bad), "") << bad;
}

TEST(RtlText, DelimitedTextSplitsAndJoinsBothWays) {
    struct Case {
        const char* text;
        char delimiter;
        std::vector<std::string> items;
    };
    const Case cases[] = {
        {"a|b||c", '|', {"a", "b", "", "c"}},
        {"a|b|", '|', {"a", "b", ""}},                 // a trailing delimiter adds an empty item
        {" a b |c", '|', {"a", "b", "c"}},             // blanks outside quotes separate too
        {"\"a b|c\"|\"x\"\"y\"", '|', {"a b|c", "x\"y"}},
        {"姓名,证件号码", ',', {"姓名", "证件号码"}},  // bytes of UTF-8 are no blanks
        {"", ',', {}},
    };
    for (const auto& c : cases) EXPECT_EQ(SplitDelimitedText(c.text, c.delimiter), c.items) << c.text;
    const std::vector<std::string> items{"plain", "with blank", "with|bar", "quo\"te", "", "中文"};
    const std::string joined = JoinDelimitedText(items, '|');
    // Only items holding a blank, the delimiter or a quote are quoted, and a quote inside is
    // doubled. The empty item is written as nothing between two delimiters, which splitting reads
    // back as an empty item.
    EXPECT_EQ(joined, "plain|\"with blank\"|\"with|bar\"|\"quo\"\"te\"||中文");
    EXPECT_EQ(SplitDelimitedText(joined, '|'), items);
}
