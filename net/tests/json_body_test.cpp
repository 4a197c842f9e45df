// Body building and answer reading of the JSON exchange, without a server.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

#include "net/netjsoncore.h"

namespace qwt {
namespace {

TEST(JsonBody, FirstRequestAddsTheSerialAndKeepsTheCallersMembers) {
    // The caller already has a yblsh of "old". The new serial must replace it, as the server's
    // feedback is later asked for under the new one.
    const std::string body = BuildJsonRequestText(R"({"b":1,"a":"中文","yblsh":"old"})", JsonMode::First, "S-1");
    auto j = nlohmann::json::parse(body);
    EXPECT_EQ(j["yblsh"], "S-1");
    EXPECT_EQ(j["a"], "中文");
    EXPECT_EQ(j["b"], 1);
    // Position 1 is directly after the opening brace, so "b" still comes before "a" and the
    // members were not sorted by name.
    EXPECT_EQ(body.find("\"b\""), 1u) << "the caller's member order stays: " << body;
}

TEST(JsonBody, FeedbackRequestIsTheSerialAlone) {
    // A feedback body takes nothing from the caller's text, and Plain hands the text through
    // without parsing it, even when it is no JSON.
    EXPECT_EQ(BuildJsonRequestText(R"({"x":[1,2]})", JsonMode::Feedback, "S-2"), R"({"yblsh":"S-2"})");
    EXPECT_EQ(BuildJsonRequestText("not json at all", JsonMode::Plain, "S"), "not json at all");
}

TEST(JsonBody, FirstRequestNeedsAnObject) {
    EXPECT_THROW(BuildJsonRequestText("[1,2]", JsonMode::First, "S"), std::exception);
    EXPECT_THROW(BuildJsonRequestText("{broken", JsonMode::First, "S"), std::exception);
    // The brackets balance, so only the depth is wrong. The expected std::runtime_error is not a
    // base of the JSON library's own exceptions, which tells this refusal from a parse error.
    const std::string deep = R"({"a":)" + std::string(100000, '[') + std::string(100000, ']') + "}";
    EXPECT_THROW(BuildJsonRequestText(deep, JsonMode::First, "S"), std::runtime_error);
}

TEST(JsonBody, ValidityCheck) {
    EXPECT_TRUE(IsJsonText(R"({"a":1})"));
    EXPECT_TRUE(IsJsonText("[]"));
    EXPECT_FALSE(IsJsonText(""));
    EXPECT_FALSE(IsJsonText("{'a':1}"));
    EXPECT_FALSE(IsJsonText(R"({"a":1} trailing)"));
    EXPECT_FALSE(IsJsonText(std::string(100000, '[') + std::string(100000, ']')));
}

TEST(JsonAnswerReading, MembersAreReadAsText) {
    struct Case {
        const char* text;
        bool ok;
        const char* type;
        const char* code;
        const char* message;
    };
    // A numeric code becomes its digits, so 10042 reads as "10042". Null differs by member: a null
    // code becomes the text "null", a null message becomes empty. When reading fails, all three
    // fields stay empty.
    const Case cases[] = {
        {R"({"type":"SUCCESS","errorCode":"","errorMessage":"","data":{}})", true, "SUCCESS", "", ""},
        {R"({"type":"SUCCESS","errorCode":10042,"errorMessage":"处理中"})", true, "SUCCESS", "10042", "处理中"},
        {R"({"type":"SUCCESS","errorCode":null})", true, "SUCCESS", "null", ""},
        {R"({"type":"FAIL","errorCode":"19009","errorMessage":""})", true, "FAIL", "19009", ""},
        {R"({"errorCode":"1001"})", true, "", "1001", ""},
        {R"({"type":"FAIL","errorCode":"1001","errorMessage":null})", true, "FAIL", "1001", ""},
        // a code or message of the wrong type is a malformed answer, never text made of its JSON
        {R"({"type":"FAIL","errorCode":"1001","errorMessage":{"text":"x"}})", false, "", "", ""},
        {R"({"type":"FAIL","errorCode":"1001","errorMessage":["x"]})", false, "", "", ""},
        {R"({"type":"SUCCESS","errorCode":{"code":"10042"}})", false, "", "", ""},
        {R"({"type":"FAIL","errorCode":true,"errorMessage":"m"})", false, "", "", ""},
        {R"([1,2])", false, "", "", ""},
        {"null", false, "", "", ""},
        {"<html>bad gateway</html>", false, "", "", ""},
        {"", false, "", "", ""},
    };
    for (const auto& c : cases) {
        // A new answer for each row keeps fields of the row before from hiding a missed
        // assignment.
        JsonAnswer a;
        EXPECT_EQ(ParseJsonAnswer(c.text, a), c.ok) << c.text;
        EXPECT_EQ(a.type, c.type) << c.text;
        EXPECT_EQ(a.errorCode, c.code) << c.text;
        EXPECT_EQ(a.errorMessage, c.message) << c.text;
    }
    EXPECT_EQ(JsonMemberText(R"({"data":{"k":[1]}})", "data"), R"({"k":[1]})");
}

TEST(RegionCode, PaddedToSixDigits) {
    struct Case {
        const char* area;
        const char* areaText;
        const char* expected;
    };
    // The area code wins when it is given, padded with zeros on the right: "13" becomes "130000".
    // Otherwise the first six characters of the text count, so "1201019天津" gives "120101". They
    // are characters, not bytes or digits, as "3702青岛" shows.
    const Case cases[] = {
        {"13", "999999", "130000"},  {"2102", "", "210200"},     {"110105", "x", "110105"},
        {"", "3702青岛市", "3702青岛"}, {"", "12", "120000"},     {"", "", "000000"},
        {"", "1201019天津", "120101"},
    };
    for (const auto& c : cases) EXPECT_EQ(RegionCodeFor(c.area, c.areaText), c.expected) << c.area << c.areaText;
}

}  // namespace
}  // namespace qwt
