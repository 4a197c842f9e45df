// Pinyin initials of names: every spelling of the readings, the cap, and unknown characters.
#include <gtest/gtest.h>

#include <algorithm>

#include "payees/core/pinyin.h"

namespace qwt::payees {
namespace {

TEST(PinyinTest, SpellingsOfNames) {
    struct Case {
        const char* text;
        const char* expected;
    } cases[] = {
        {"", ""},
        {"张三", "zs"},
        {"王五", "ww,yw"},
        {"单", "d,c,s"},                       // three readings, most common first
        {"张单", "zd,zc,zs"},
        {"曾长", "cz,cc,zz,zc"},             // two polyphonic characters: the first varies slowest
        {"Li 李", "Li l"},                   // characters below 0x80 stay as they are
        {"李한", "l?"},                      // outside the table
        {"李\xFF", "l?"},                    // a malformed byte is one unknown character
    };
    for (const auto& c : cases) EXPECT_EQ(PinyinInitials(c.text), c.expected) << c.text;
}

TEST(PinyinTest, StopsGrowingPastTwoHundredFiftySix) {
    // Each character has three readings: 3, 9, 27, 81, 243, 729, then no more alternatives.
    std::string text;
    for (int i = 0; i < 8; ++i) text += "单";
    std::string out = PinyinInitials(text);
    EXPECT_EQ(std::count(out.begin(), out.end(), ',') + 1, 729);
    EXPECT_EQ(out.substr(0, 9), "dddddddd,");
    EXPECT_EQ(out.substr(out.size() - 8), "ssssssdd");
}

}  // namespace
}  // namespace qwt::payees
