#include <gtest/gtest.h>

#include "kernel/rtl/json.h"

using namespace qwt;

namespace {

std::string nestedArrays(int depth) { return std::string(depth, '[') + std::string(depth, ']'); }

std::string nestedObjects(int depth) {
    std::string s;
    for (int i = 0; i < depth; ++i) s += "{\"a\":";
    s += "1";
    s += std::string(depth, '}');
    return s;
}

// Count arrays each nested one level short of the bound, side by side in one array.
std::string sideBySide(int count) {
    std::string s = "[";
    for (int i = 0; i < count; ++i) s += (i ? "," : "") + nestedArrays(kMaxJsonDepth - 1);
    return s + "]";
}

}  // namespace

TEST(RtlJson, NestingUpToTheBoundParsesAndBeyondIsRefused) {
    struct Case {
        std::string text;
        bool parsed;
        bool tooDeep;
    };
    const Case cases[] = {
        {nestedArrays(kMaxJsonDepth), true, false},
        {nestedObjects(kMaxJsonDepth), true, false},
        {nestedArrays(kMaxJsonDepth + 1), false, true},
        {nestedObjects(kMaxJsonDepth + 1), false, true},
        // An object around arrays: the levels of both kinds count together.
        {"{\"x\":" + nestedArrays(kMaxJsonDepth) + "}", false, true},
        // The body the probe sent, nested a hundred thousand levels.
        {nestedArrays(100000), false, true},
        {nestedObjects(100000), false, true},
        // Brackets inside a string are no nesting, nor after an escaped quote in it.
        {"{\"s\":\"" + std::string(100000, '[') + "\"}", true, false},
        {"{\"s\":\"\\\"" + std::string(100000, '{') + "\"}", true, false},
        {"[\"\\\\\"," + nestedArrays(kMaxJsonDepth) + "]", false, true},
        // Closing brackets end a level: many levels side by side are no nesting.
        {sideBySide(200), true, false},
        {"[1,2", false, false},
        {"", false, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 40));
        bool tooDeep = !c.tooDeep;
        auto j = ParseBoundedJson<nlohmann::json>(c.text, &tooDeep);
        EXPECT_EQ(!j.is_discarded(), c.parsed);
        EXPECT_EQ(tooDeep, c.tooDeep);
        auto o = ParseBoundedJson<nlohmann::ordered_json>(c.text);
        EXPECT_EQ(!o.is_discarded(), c.parsed);
    }
}

TEST(RtlJson, AnswerOfManyRowsParsesWhole) {
    // A server's list: tens of thousands of objects in one array.
    std::string text = "{\"rows\":[";
    for (int i = 0; i < 20000; ++i) text += (i ? "," : "") + std::string("{\"dm\":\"") + std::to_string(i) + "\",\"v\":[1]}";
    text += "]}";
    auto j = ParseBoundedJson<nlohmann::json>(text);
    ASSERT_FALSE(j.is_discarded());
    ASSERT_EQ(j["rows"].size(), 20000u);
    EXPECT_EQ(j["rows"][19999]["dm"], "19999");
}

TEST(RtlJson, ParsedValueIsWholeAndOrderedKeepsMemberOrder) {
    auto j = ParseBoundedJson<nlohmann::ordered_json>(R"({"z":1,"a":[true,null,"文"],"m":{"k":2.5}})");
    ASSERT_FALSE(j.is_discarded());
    EXPECT_EQ(j.dump(), R"({"z":1,"a":[true,null,"文"],"m":{"k":2.5}})");
    // A value copied and dumped at the deepest level allowed stays within the stack.
    auto deep = ParseBoundedJson<nlohmann::json>(nestedObjects(kMaxJsonDepth));
    nlohmann::json copy = deep;
    EXPECT_EQ(copy.dump(), nestedObjects(kMaxJsonDepth));
}
