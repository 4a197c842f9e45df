// The monthly return's services of the stand-in as the cloud-channel manager sees them: which
// answers reach the caller as a business refusal, which as a lost answer, and which as a
// successful post whose text carries the feedback's code.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <string>

#include "kernel/getters.h"
#include "kernel/rtl/base64.h"
#include "kernel/rtl/text.h"
#include "platform/hostsvc/base/ziparchive.h"
#include "support/managertest.h"

namespace qwt {
namespace cloud_declare_test {

using test::errorText;

// A return of March 2024 whose only total is ljynse, against two rows of 50 and 40.
std::string returnArchive(const std::string& total) {
    // The two ljynse rows add up to 90, so a total of "90" or "90.00" agrees with them and
    // "100.00" does not. The tests choose between an accepted and a refused return by this
    // argument alone.
    const std::string taxml =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?><taxML xmlns=\"http://www.chinatax.gov.cn/dataspec/\">"
        "<head><skssqq>2024-03-01</skssqq><skssqz>2024-03-31</skssqz></head><body><zhsdykyjbgbLjMxLb>"
        "<zhsdykyjbgbLjMx><ljynse>50</ljynse><ybtse>50</ybtse></zhsdykyjbgbLjMx>"
        "<zhsdykyjbgbLjMx><ljynse>40</ljynse><ybtse>40</ybtse></zhsdykyjbgbLjMx></zhsdykyjbgbLjMxLb>"
        "<zhsdykyjbgbLjMxHj><hjLjynse>" + total + "</hjLjynse></zhsdykyjbgbLjMxHj></body></taxML>";
    // The return travels as text inside JSON, so the XML is first zipped as a single entry and the
    // zip's bytes are then Base64 encoded.
    return Base64EncodeStr(hostsvc::ZipOneEntry("TaxMLBd_A061005019.xml", taxml));
}

std::string sendRequest(const std::string& yblsh, const std::string& total) {
    nlohmann::ordered_json j{{"yblsh", yblsh},        {"djxh", "10011234567890"}, {"nsrsbh", "91110000TEST00001X"},
                             {"sblx", "0"},           {"ysblsh", ""},             {"bmbh", "BM001"},
                             {"ywbw", returnArchive(total)}, {"skssqq", "2024-03-01"}, {"skssqz", "2024-03-31"},
                             {"swjgDm", "11101000000"}, {"ywlxDm", "A061005019"}};
    return j.dump();
}

// The declaration manager's reading of a failed post: the record's "NETERROR" flag, and for the
// send the answer's type.
bool businessError(INetInfo* info, const std::string& code) {
    // The flag is looked at first and is enough for any code. Without it, only ND002 gets a second
    // chance through the type in its response text.
    std::string options, flag, response;
    info->GetOptions(options);
    GetGlobalBaseFuncs()->GetParamByKey(options, "NETERROR", flag);
    if (sameText(flag, "BUSINESS")) return true;
    if (code != "ND002") return false;
    info->GetResponseData(response);
    // With exceptions switched off, an empty or broken response parses to a discarded value. That
    // is no object, so a lost answer yields false instead of throwing.
    auto j = nlohmann::json::parse(response, nullptr, false);
    return j.is_object() && j.contains("type") && j["type"].is_string() &&
           sameText(j["type"].get<std::string>(), "ERROR");
}

class CloudDeclareOnStandIn : public test::ManagerOnNetEnv<INetManager> {
protected:
    void SetUp() override {
        QWT_REQUIRE_NETENV();
        std::string ini = env().defaultActionsIni();
        for (const char* code : {"ND002", "ND003", "NM002"})
            ini += std::string("[") + code + "]\nIsCrypt=0\nJSONUrl=/cloud/" + code + "\n\n";
        env().writeActionsIni(ini);
        ASSERT_EQ(env().standIn().post("/_sim/reset", "{}").status, 200);
        env().globalVars()->GetGlobalNetManagerCloud(mgr);
        ASSERT_TRUE(mgr);
        ASSERT_EQ(mgr->Init(), 0) << errorText(mgr.get());
    }
    void state(const nlohmann::json& entries) {
        // A failed ASSERT leaves only this helper; the calling test is marked as failed but runs
        // on.
        ASSERT_EQ(env().standIn().post("/_sim/state", entries.dump()).status, 200);
    }
    std::string response(INetInfo* info) {
        std::string s;
        info->GetResponseData(s);
        return s;
    }
};

TEST_F(CloudDeclareOnStandIn, RefusalIsBusinessAndLostAnswerIsNot) {
    // 100.00 against detail rows of 90 is refused, and the refusal's own text must reach the
    // manager's error message.
    auto refused = request("ND002", sendRequest("YB-1", "100.00"));
    EXPECT_NE(mgr->HttpPost(refused.get()), 0);
    EXPECT_EQ(errorText(mgr.get()), "申报表合计行【hjLjynse】与明细合计不一致：合计100.00，明细合计90.00。");
    EXPECT_TRUE(businessError(refused.get(), "ND002"));

    // From here ND002 gets no usable answer although the total is right. The post fails as before,
    // but it must not be read as a business refusal.
    state({{"nd002.netfail", "1"}});
    auto lost = request("ND002", sendRequest("YB-2", "90.00"));
    EXPECT_NE(mgr->HttpPost(lost.get()), 0);
    EXPECT_FALSE(businessError(lost.get(), "ND002"));

    // An empty value switches the failure off again. The total is written as "90" this time, which
    // must match the rows just as "90.00" does.
    state({{"nd002.netfail", ""}});
    auto sent = request("ND002", sendRequest("YB-3", "90"));
    EXPECT_EQ(mgr->HttpPost(sent.get()), 0) << errorText(mgr.get());
}

TEST_F(CloudDeclareOnStandIn, FeedbackCodesArriveAsSuccessfulPosts) {
    // One poll is answered as still in progress, so the first ND003 gets 10042 and the second gets
    // the configured result 10043.
    state({{"nd003.polls", "1"}, {"nd003.result", "10043"}, {"nd003.message", "申报失败：测试原因。"}});
    ASSERT_EQ(mgr->HttpPost(request("ND002", sendRequest("YB-1", "90.00")).get()), 0) << errorText(mgr.get());
    // The yblsh must be the one sent with ND002 just above, since the feedback is asked for by
    // that serial.
    const std::string ask = R"({"djxh":"10011234567890","yblsh":"YB-1"})";
    for (const char* code : {"10042", "10043"}) {
        auto info = request("ND003", ask);
        // Even the failed declaration's code 10043 comes with a return value of 0. The caller has
        // to read errorCode from the response to learn the outcome.
        ASSERT_EQ(mgr->HttpPost(info.get()), 0) << code << errorText(mgr.get());
        const auto j = nlohmann::json::parse(response(info.get()));
        EXPECT_EQ(j["errorCode"], code);
        EXPECT_FALSE(j.value("errorMessage", "").empty()) << code;
    }

    // The payment result's raw answer reaches the caller as it was sent.
    state({{"nm002.answer", R"({"type":"SUCCESS","errorCode":"","data":null})"}});
    auto pay = request("NM002", R"({"nsrlxDm":"1","btzdwdjxh":"","nsrdah":"10011234567890","sbxh":"x"})");
    ASSERT_EQ(mgr->HttpPost(pay.get()), 0) << errorText(mgr.get());
    EXPECT_TRUE(nlohmann::json::parse(response(pay.get()))["data"].is_null());
}

}  // namespace cloud_declare_test
}  // namespace qwt
