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
        // Brackets inside a string are no nesting.
        {"{\"s\":\"" + std::string(100000, '[') + "\"}", true, false},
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

TEST(RtlJson, ParsedValueIsWholeAndOrderedKeepsMemberOrder) {
    auto j = ParseBoundedJson<nlohmann::ordered_json>(R"({"z":1,"a":[true,null,"文"],"m":{"k":2.5}})");
    ASSERT_FALSE(j.is_discarded());
    EXPECT_EQ(j.dump(), R"({"z":1,"a":[true,null,"文"],"m":{"k":2.5}})");
    // A value copied and dumped at the deepest level allowed stays within the stack.
    auto deep = ParseBoundedJson<nlohmann::json>(nestedObjects(kMaxJsonDepth));
    nlohmann::json copy = deep;
    EXPECT_EQ(copy.dump(), nestedObjects(kMaxJsonDepth));
}
