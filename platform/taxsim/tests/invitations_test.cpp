// The stand-in's confirmation invitations: the requests it refuses, each with its reason, and
// a send that changes what a later query answers.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "platform/taxsim/tests/support.h"

namespace invitations_test {

using ojson = nlohmann::ordered_json;

// Builds one good query body and one good send body, which the tests post to NX002 and NX003. The
// refusal test replaces a single member per case, so each expected message has one cause. The
// other test seeds a register, queries it, sends, then queries again, and that order matters
// because the last query reads what the send left behind.
class Invitations : public taxsim_test::JsonServiceTest {
protected:
    static ojson query() { return {{"djxh", "D1"}, {"sdyf", "202601"}, {"sbsj", ""}, {"nsridList", {"P1", "P2"}}}; }
    static ojson send() {
        return {{"djxh", "D1"}, {"ywdm", "A061005019"}, {"sdyf", "202601"}, {"yqsj", ""},
                {"ryList", {{{"nsrid", "P1"}, {"xm", "李一"}, {"zzlx", "201"}, {"zzhm", "X1"}, {"gjdq", "156"}}}}};
    }
};

TEST_F(Invitations, RefuseWhatTheyCannotAnswerWithTheReason) {
    ojson many = ojson::array();
    // 1001 entries is one past the limit of 1000 that the message names, and each entry has both
    // document fields, so only the length can be refused.
    for (int i = 0; i < 1001; ++i) many.push_back({{"zzlx", "201"}, {"zzhm", "X" + std::to_string(i)}});
    struct Case {
        const char* code;
        ojson change;  // members replaced in the good request
        const char* message;
    };
    const Case cases[] = {
        {"NX002", {{"djxh", ""}}, "登记序号不能为空。"},
        {"NX002", {{"sdyf", "202613"}}, "所得月份格式不正确，应为yyyyMM。"},
        {"NX002", {{"nsridList", "P1"}}, "纳税人列表格式不正确。"},
        {"NX002", {{"nsridList", {"P1", 7}}}, "纳税人列表格式不正确。"},
        {"NX003", {{"ywdm", ""}}, "业务代码不能为空。"},
        {"NX003", {{"ryList", ojson::array()}}, "确认邀请人员列表不能为空。"},
        {"NX003", {{"ryList", many}}, "一次最多向1000位纳税人发起确认邀请。"},
        {"NX003", {{"ryList", {{{"zzlx", "201"}}}}}, "确认邀请人员的证件类型和证件号码不能为空。"},
    };
    for (const Case& c : cases) {
        // Converting to std::string compares the text; two const char pointers would compare
        // addresses.
        ojson body = std::string(c.code) == "NX002" ? query() : send();
        // Assignment replaces the whole member, so a new ryList leaves nothing of the good person.
        for (const auto& [k, v] : c.change.items()) body[k] = v;
        const auto a = postJson(std::string("/cloud/") + c.code, body, {});
        EXPECT_EQ(a.type(), "FAIL") << c.code << " " << c.change.dump();
        EXPECT_EQ(a.json.value("errorMessage", ""), c.message) << c.code << " " << c.change.dump();
    }
}

TEST_F(Invitations, ASendIsKeptAndAnsweredByTheNextQuery) {
    // The register is stored as JSON text, hence dump(), under a key ending in the djxh that both
    // bodies carry.
    state({{"yqqr.D1", ojson{{"P1", {{"xm", "李一"}, {"zzlx", "201"}, {"zzhm", "X1"}, {"gjdq", "156"}, {"yqqrzt", "0"}}}}.dump()}});
    auto a = postJson("/cloud/NX002", query(), {});
    ASSERT_EQ(a.type(), "SUCCESS") << a.body;
    ASSERT_EQ(a.json["data"]["ryList"].size(), 1u) << a.body;  // P2 is nobody it holds
    EXPECT_EQ(a.json["data"]["ryList"][0]["yqqrzt"], "0");

    a = postJson("/cloud/NX003", send(), {});
    ASSERT_EQ(a.type(), "SUCCESS") << a.body;
    EXPECT_EQ(a.json["data"]["ryList"][0]["cgbz"], "Y");
    EXPECT_EQ(postJson("/cloud/NX002", query(), {}).json["data"]["ryList"][0]["yqqrzt"], "2");

    // Another agent's register is its own: the same person is nobody to invite there.
    ojson other = send();
    // Only djxh differs from the send accepted above, so the refusal comes from the agent.
    other["djxh"] = "D2";
    a = postJson("/cloud/NX003", other, {});
    EXPECT_EQ(a.json["data"]["ryList"][0]["cgbz"], "N");
    EXPECT_EQ(a.json["data"]["ryList"][0]["sbyy"], "该纳税人无需确认邀请。");
}

}  // namespace invitations_test
