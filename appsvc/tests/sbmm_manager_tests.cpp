// The declaration-password manager: its token as the network managers send it, the rule for a
// new password and the change of a company's password at the stand-in.
#include <gtest/gtest.h>

#include "appsvc/tests/support/appenv.h"
#include "kernel/getters.h"
#include "kernel/intf/identity.h"
#include "kernel/intf/net.h"
#include "kernel/rtl/text.h"
#include "kernel/tests/support/env_helpers.h"
#include "platform/taxsim/secret.h"

namespace qwt::test {
namespace {

// Each test starts with an empty token and the declaration-password login method. When SetUp fails
// an ASSERT, gtest skips the test body, so the tests use sbmm_ without checking it.
class SBMMManager : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come first: it resets the login method to the one found at start, which would undo
        // the setIdentifyMethod call below.
        QWT_REQUIRE_APPENV();
        sbmm_ = GetSBMMManager();
        ASSERT_TRUE(sbmm_) << "appcore offers no declaration-password manager";
        // resetDefaults leaves the token alone, so one stored by an earlier test in this process
        // would otherwise still be set.
        sbmm_->ClearSBMMToken();
        ASSERT_TRUE(env().setIdentifyMethod(TIdentifyMethod::imDeclare));
    }
    static AppEnv& env() { return AppEnv::get(); }
    std::string token() {
        std::string t;
        sbmm_->GetSBMMToken(t);
        return t;
    }
    ComPtr<ISBMMManager> sbmm_;
};

TEST_F(SBMMManager, TheTokenIsKeptSentAndCleared) {
    sbmm_->SetSBMMToken("sbmm-token-1");
    EXPECT_EQ(token(), "sbmm-token-1");
    // One instance for the process: the network managers see the same token.
    std::string other;
    GetSBMMManager()->GetSBMMToken(other);
    EXPECT_EQ(other, "sbmm-token-1");

    ComPtr<INetManager> json;
    env().globalVars()->GetGlobalNetManagerJson(json);
    ASSERT_TRUE(json);
    ComPtr<INetInfo> info;
    json->NewNetInfo("ECHO", info);
    ComPtr<IHttpHead> head;
    info->GetRequestHead(head);
    head->SetJSONUrl("/doza/json/ECHO");
    info->SetRequestData("{}");
    // An ASSERT, because after a failed post lastRequest could describe some earlier request.
    ASSERT_EQ(json->HttpPost(info.get()), 0) << ErrorText(json.get());
    std::string sent;
    const auto last = env().lastRequest();
    for (auto& [k, v] : last["headers"].items())
        if (sameText(k, "token")) sent = v.get<std::string>();
    // The header carries the digest of the token, while GetSBMMToken gives back the plain text.
    EXPECT_EQ(sent, taxsim::SecretDigest("sbmm-token-1")) << last.dump();

    sbmm_->ClearSBMMToken();
    EXPECT_EQ(token(), "");
}

TEST_F(SBMMManager, ANewPasswordFollowsTheRule) {
    // Most refusals break one condition: "Ab1cd2e" has all three kinds of character but only 7 of
    // them, and seven times "aB3" makes 21. "Abcd1234中" is long enough and mixed, so the last
    // character is what refuses it.
    struct Case {
        const char* password;
        bool ok;
    } cases[] = {
        {"Abcd1234", true},          {"aB3aB3aB3aB3aB3aB3aB", true},  // 8 and 20 characters
        {"abcd1234", false},         {"ABCD1234", false},
        {"Abcdefgh", false},         {"Ab1cd2e", false},
        {"aB3aB3aB3aB3aB3aB3aB3", false}, {"Abcd 1234", false},
        {"Abcd1234中", false},       {"", false},
    };
    for (const auto& c : cases) {
        // Starts non-empty, so an accepted password passes only if the call empties the message.
        std::string message = "stale";
        const std::int32_t rc = sbmm_->CheckNewSBMM(c.password, message);
        EXPECT_EQ(rc == 0, c.ok) << c.password;
        EXPECT_EQ(message, c.ok ? "" : "8至20位，数字与字母的组合，且字母必须包含有大、小写") << c.password;
    }
}

TEST_F(SBMMManager, ModifyChangesThePasswordOfTheCurrentAgentOnlyWithTheOldOne) {
    const std::string djxh = "10011234567890";
    // The same DJXH as the environment's current agent, whose password ModifySBMM changes.
    ASSERT_EQ(env().simCall("SIMLOGIN", {{"action", "setSBMM"}, {"djxh", djxh}, {"sbmm", "Old12345a"}})
                  .value("type", ""),
              "SUCCESS");
    std::string message;
    const int before = env().postCount("NL007");
    EXPECT_EQ(sbmm_->ModifySBMM("Old12345a", "weak", message, nullptr), -1);
    EXPECT_EQ(message, "8至20位，数字与字母的组合，且字母必须包含有大、小写");
    EXPECT_EQ(sbmm_->ModifySBMM("", "New12345a", message, nullptr), -1);
    EXPECT_EQ(env().postCount("NL007"), before) << "refused input is not sent";

    // The new password meets the rule here, so only the old one can be the cause of the refusal.
    EXPECT_EQ(sbmm_->ModifySBMM("Wrong1234a", "New12345a", message, nullptr), -1);
    EXPECT_EQ(message, "原申报密码错误。");
    ASSERT_EQ(sbmm_->ModifySBMM("Old12345a", "New12345a", message, nullptr), 0) << message;
    // The message still held the refusal from the call before, so success has to clear it.
    EXPECT_EQ(message, "");
    EXPECT_EQ(sbmm_->ModifySBMM("Old12345a", "Other1234a", message, nullptr), -1) << "the old one is gone";
    EXPECT_EQ(sbmm_->ModifySBMM("New12345a", "Other1234a", message, nullptr), 0) << message;
    EXPECT_EQ(env().lastRequest()["code"], "NL007");
}

}  // namespace
}  // namespace qwt::test
