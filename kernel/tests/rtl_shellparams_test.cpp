/*
 * Checks the functions that read, change and split parameter strings, which are name=value pieces
 * separated by ";". Setting a value encodes "=" and ";" as "&eq%" and "&lim%", and getting it
 * decodes them, so a value may hold both separators. The larger tests loop over tables of input
 * and expected text and print the failing row.
 */
#include <gtest/gtest.h>

#include "kernel/rtl/shellparams.h"

using namespace qwt::shell;

struct GetCase {
    const char* params;
    const char* key;
    const char* expected;
};

TEST(ParamStrings, GetParamValueExamples) {
    const GetCase cases[] = {
        {"KJYWRBM=123;X=1;", "kjywrbm", "123"},
        {"A=;A=5;", "A", "5"},      // the empty first value is passed over
        {"A=", "A", ""},            // the last piece answers even when empty
        {"A=1;B=2", "b", "2"},      // last piece without ";"
        {"A=1;B=2;", "C", ""},      // absent
        {"X=a&eq%b&lim%c;", "x", "a=b;c"},
        {"X=&EQ%;", "X", "&EQ%"},   // escapes are case-sensitive
        {"noequals;K=v", "noequals", ""},
        {"K=a=b;", "K", "a=b"},     // value after the first "="
        {"", "K", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(GetParamValue(c.params, c.key), c.expected) << c.params << " / " << c.key;
}

TEST(ParamStrings, EncodeDecodeRoundTrip) {
    EXPECT_EQ(EncodeParamValue("a=b;c"), "a&eq%b&lim%c");
    EXPECT_EQ(DecodeParamValue("a&eq%b&lim%c"), "a=b;c");
    EXPECT_EQ(DecodeParamValue("&EQ%&LIM%"), "&EQ%&LIM%");
    // Stored unescaped, this value would break into pieces at its own semicolons. Asking for "v"
    // also shows that names match without regard to case.
    const std::string stored = SetParamValue("", "V", "x=1;y=2;中文");
    EXPECT_EQ(GetParamValue(stored, "v"), "x=1;y=2;中文");
}

struct SetCase {
    const char* params;
    const char* key;
    const char* value;
    const char* expected;
};

TEST(ParamStrings, SetParamValueExamples) {
    // Replacing or removing rebuilds the string: empty pieces go, each piece left ends in ";" and
    // the stored spelling of the name stays. Adding a new name only appends, with no ";" after it.
    const SetCase cases[] = {
        {"", "ExecuteRet", "True", "ExecuteRet=True"},
        {"a=1;b=2", "c", "3", "a=1;b=2;c=3"},
        {"a=1;b=2;", "c", "3", "a=1;b=2;c=3"},
        {"a=1;;B=2", "b", "9", "a=1;B=9;"},
        {"a=1;b=2", "A", "", "b=2;"},         // empty value removes the pair
        {"a=1;b=2", "a", "x;y", "a=x&lim%y;b=2;"},
        {"a=1;flag;b=2", "b", "3", "a=1;flag;b=3;"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SetParamValue(c.params, c.key, c.value), c.expected) << c.params << " / " << c.key;
}

TEST(ParamStrings, SplitSkipsEmptyPieces) {
    // SplitParams adds to the vector it is given, so "kept" survives and a caller reusing a vector
    // must clear it.
    std::vector<std::string> out{"kept"};
    SplitParams(";;a;;b;", ";", out);
    EXPECT_EQ(out, (std::vector<std::string>{"kept", "a", "b"}));
    out.clear();
    SplitParams("a||b||", "||", out);
    EXPECT_EQ(out, (std::vector<std::string>{"a", "b"}));
}

TEST(ParamStrings, ReplaceTextCaseModes) {
    EXPECT_EQ(ReplaceText("aXbxc", "x", "-", false), "aXb-c");
    EXPECT_EQ(ReplaceText("aXbxc", "x", "-", true), "a-b-c");
}
