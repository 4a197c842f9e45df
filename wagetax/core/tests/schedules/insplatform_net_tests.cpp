// The insurance information platform's channels against the tax-server stand-in: the credential
// request goes over the cloud channel, the policy exchanges over the tax-insurance service
// platform's channel with the credential as the "sfpz" header.
#include <gtest/gtest.h>

#include <string>

#include <nlohmann/json.hpp>

#include "kernel/rtl/logmask.h"
#include "kernel/intf/net.h"
#include "testing/support/net.h"

namespace qwt::wagetax::test {

using qwt::testsupport::TestNet;

namespace insplatform_net_cases {  // named: batched compilation puts other files beside this one

using json = nlohmann::json;

struct Posted {
    std::int32_t result = -1;
    std::string answer;
    std::string error;
};

Posted Post(INetManager* manager, const std::string& code, const json& body, const std::string& sfpz = {}) {
    Posted out;
    ComPtr<INetInfo> info;
    manager->NewNetInfo(code, info);
    if (!info) return out;
    if (!sfpz.empty()) {
        ComPtr<IHttpHead> head;
        info->GetRequestHead(head);
        if (head) head->SetSFPZ(sfpz);
    }
    info->SetRequestData(body.dump());
    out.result = manager->HttpPost(info.get());
    info->GetResponseData(out.answer);
    ComPtr<IErrorInfo> error;
    manager->GetErrorInfo(error);
    if (error) error->GetErrorMsg(out.error);
    return out;
}

class InsurancePlatformNetTest : public ::testing::Test {
protected:
    void SetUp() override { QWT_REQUIRE_TESTNET(); }
};

TEST_F(InsurancePlatformNetTest, CredentialOverTheCloudThenPoliciesOverTheServicePlatform) {
    auto cloud = TestNet::get().cloud();
    auto sxfw = TestNet::get().sxfw();
    ASSERT_TRUE(cloud);
    ASSERT_TRUE(sxfw);

    const json request = {{"yblsh", "YB-TEST"}, {"djxh", TestNet::Djxh}, {"nsrsbh", "91110000TEST00001X"},
                          {"rzfs", "0001"},     {"sbmm", "d41d8cd98f00b204e9800998ecf8427e"},
                          {"data", "MTAwMTEyMzQ1Njc4OTA="}};  // the registration number in Base64
    Posted credential = Post(cloud.get(), "NO005", request);
    ASSERT_EQ(credential.result, 0) << credential.error;
    const std::string sfpz = json::parse(credential.answer, nullptr, false).value("data", "");
    ASSERT_FALSE(sfpz.empty()) << credential.answer;
    EXPECT_EQ(TestNet::get().lastRequest().value("channel", ""), "cloud");

    Posted policies = Post(sxfw.get(), "NO009", {{"skssqq", "2024-03-01"}, {"skssqz", "2024-03-31"}}, sfpz);
    ASSERT_EQ(policies.result, 0) << policies.error;
    EXPECT_EQ(TestNet::get().postCount("NO009"), 1);
    const json last = TestNet::get().lastRequest();
    EXPECT_EQ(last.value("channel", ""), "risk");
    // The stand-in remembers a request as a log shows it: a random credential that happens to hold
    // a run of digits like a mobile number is remembered with that run masked.
    EXPECT_EQ(last["headers"].value("sfpz", ""), maskSecrets(sfpz));
    EXPECT_EQ(json::parse(policies.answer, nullptr, false)["data"].size(), 3u) << "the stand-in's defaults";

    // An upload is kept by the stand-in for the test to read back.
    const json upload = {{"pzzldm", "BDA0610135"}, {"skssqq", "2024-03-01"}, {"skssqz", "2024-03-31"},
                         {"fbscsj", "2024-04-10 09:30:00"}, {"mxsjx", json::array()}};
    Posted uploaded = Post(sxfw.get(), "J025", upload, sfpz);
    ASSERT_EQ(uploaded.result, 0) << uploaded.error;
    EXPECT_EQ(json::parse(TestNet::get().stateText("j025.last"), nullptr, false), upload);

    // Without the credential the platform refuses, and the manager reports its reason.
    Posted refused = Post(sxfw.get(), "NO010", {{"skssqq", "2024-03-01"}, {"skssqz", "2024-03-31"}});
    EXPECT_EQ(refused.result, -1);
    EXPECT_EQ(refused.error, "身份凭证无效，请重新获取身份凭证。");
}

}  // namespace insplatform_net_cases
}  // namespace qwt::wagetax::test
