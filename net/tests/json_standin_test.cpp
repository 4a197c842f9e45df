// The JSON manager against the tax-server stand-in on loopback.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "platform/taxsim/secret.h"
#include "support/managertest.h"

namespace qwt {
namespace {

using test::errorText;
using test::NetEnv;

class JsonManagerOnStandIn : public test::ManagerOnNetEnv<INetManager> {
protected:
    void SetUp() override {
        QWT_REQUIRE_NETENV();
        // YBQQCS bounds the posts of one exchange, the first request included. SLOW has its result
        // on the third post, so FBSLOW with 3 succeeds and FBSLOW2 with 2 runs out; FBNULL gets 3
        // so that stopping after two posts shows an early end.
        env().writeActionIni(env().defaultActionIni() +
                             // The newer code's own section would go to FAIL: the alias must win.
                             "[J135]\nJSONUrl=/doza/json/ECHO\n\n"
                             "[FBECHO]\nYBFK=1\nYBFKSJ=0\nYBQQCS=2\nJSONUrl=/doza/json/ECHO\n\n"
                             "[FBSLOW]\nYBFK=1\nYBFKSJ=0\nYBQQCS=3\nJSONUrl=/doza/json/SLOW\n\n"
                             "[FBSLOW2]\nYBFK=1\nYBFKSJ=0\nYBQQCS=2\nJSONUrl=/doza/json/SLOW\n\n"
                             "[FBNULL]\nYBFK=1\nYBFKSJ=0\nYBQQCS=3\nJSONUrl=/doza/json/NULLCODE\n\n"
                             "[J161]\nJSONUrl=/doza/json/ECHO\n\n");
        env().globalVars()->GetGlobalNetManagerJson(mgr);
        ASSERT_TRUE(mgr);
        ASSERT_EQ(mgr->Init(), 0) << errorText(mgr.get());
    }
    // The amount in this body is what the tests look for in the echoed answer, to show that the
    // business data survived the exchange.
    JsonManagerOnStandIn() { defaultBody = R"({"sbxx":{"je":"12.30"}})"; }
};

TEST_F(JsonManagerOnStandIn, NewerCodeGoesOutUnderItsAlias) {
    env().writeActionIni(env().defaultActionIni() + "[J135]\nJSONUrl=/doza/json/ECHO\n\n");
    // Both spellings must lead to the same alias, so the lookup may not depend on case. The alias
    // is already in the record's head before anything is posted.
    for (const char* code : {"ND002", "nd002"}) {
        auto info = request(code);
        EXPECT_EQ(head(info.get(), &IHttpHead::GetACTION_CODE), "J135");
        ASSERT_EQ(mgr->HttpPost(info.get()), 0) << errorText(mgr.get());
        auto last = env().lastRequest();
        EXPECT_EQ(last["path"], "/doza/json/ECHO");
        EXPECT_EQ(last["channel"], "json");
        // The identity of the request travels as headers.
        EXPECT_EQ(last["headers"]["DJXH"], "10011234567890");
        EXPECT_EQ(last["headers"]["NSRSBH"], "91110000TEST00001X");
        EXPECT_EQ(last["headers"]["token"], taxsim::SecretDigest("good-token"));  // recorded as a digest
        EXPECT_EQ(last["headers"]["VERSION"], "3.1.0");
        std::string data;
        info->GetResponseData(data);
        auto answer = nlohmann::json::parse(data);
        EXPECT_EQ(answer["type"], "SUCCESS");
        EXPECT_EQ(answer["data"]["sbxx"]["je"], "12.30");
    }
}

TEST_F(JsonManagerOnStandIn, FeedbackSerialIsInsertedAndPolled) {
    const int before = env().postCount("ECHO");
    auto info = request("FBECHO");
    const std::string serial = head(info.get(), &IHttpHead::GetYBLSH);
    // The serial exists as soon as the record is built, before any post; the checks below follow
    // this one value through the poll and the answer.
    ASSERT_FALSE(serial.empty());
    ASSERT_EQ(mgr->HttpPost(info.get()), 0) << errorText(mgr.get());
    EXPECT_EQ(env().postCount("ECHO") - before, 2) << "the first request and one feedback request";
    auto last = env().lastRequest();
    EXPECT_EQ(last["feedback"], true);
    EXPECT_EQ(last["serial"], serial);
    // The record now holds the feedback body; the answer echoes the first body with the serial.
    std::string sent;
    info->GetRequestData(sent);
    // Comparing parsed JSON ignores spacing but demands equality: the feedback body holds the
    // serial and nothing else, so the business data is not sent again with the poll.
    EXPECT_EQ(nlohmann::json::parse(sent), nlohmann::json({{"yblsh", serial}}));
    std::string data;
    info->GetResponseData(data);
    auto answer = nlohmann::json::parse(data);
    EXPECT_EQ(answer["data"]["yblsh"], serial);
    EXPECT_EQ(answer["data"]["sbxx"]["je"], "12.30");
}

TEST_F(JsonManagerOnStandIn, StillProcessingTwiceThenTheResult) {
    const int before = env().postCount("SLOW");
    auto info = request("FBSLOW");
    ASSERT_EQ(mgr->HttpPost(info.get()), 0) << errorText(mgr.get());
    // One first request and two polls: the first poll finds the server still processing, the
    // second brings the result. The intermediate "still processing" answers must leave no error
    // text behind, which the next check covers.
    EXPECT_EQ(env().postCount("SLOW") - before, 3);
    EXPECT_EQ(errorText(mgr.get()), "");

    // One poll fewer: the exchange ends while the server still processes.
    auto short_ = request("FBSLOW2");
    // Two posts are allowed here, the request and one poll, so the last answer is still
    // "processing". Its code 10042 stays in the record, and the caller can tell an unfinished
    // exchange from a refused one.
    EXPECT_EQ(mgr->HttpPost(short_.get()), -1);
    std::string code;
    short_->GetErrorCode(code);
    EXPECT_EQ(code, "10042");
    EXPECT_FALSE(errorText(mgr.get()).empty());
}

TEST_F(JsonManagerOnStandIn, NullCodeEndsTheFeedbackWell) {
    const int before = env().postCount("NULLCODE");
    auto info = request("FBNULL");
    ASSERT_EQ(mgr->HttpPost(info.get()), 0) << errorText(mgr.get());
    // The first poll answers "errorCode": null: done, although one more poll was allowed.
    EXPECT_EQ(env().postCount("NULLCODE") - before, 2);
    EXPECT_EQ(env().lastRequest()["feedback"], true);
    EXPECT_EQ(errorText(mgr.get()), "");
    // The record stores the code as the text "null", while the answer itself keeps a real JSON
    // null; the starting value "unset" shows that the code was really written.
    std::string code = "unset", data;
    info->GetErrorCode(code);
    info->GetResponseData(data);
    EXPECT_EQ(code, "null");
    auto answer = nlohmann::json::parse(data);
    EXPECT_TRUE(answer["errorCode"].is_null());
    EXPECT_EQ(answer["data"]["sbxx"]["je"], "12.30");
}

TEST_F(JsonManagerOnStandIn, InvalidTokenWithoutMessage) {
    // Set before the record is built, because the request is expected to carry the token that the
    // identity holds at that time.
    env().identity().loginToken = "stale-token";
    auto info = request("TOKEN");
    EXPECT_EQ(mgr->HttpPost(info.get()), -1);
    // The server sends only a code here, so the manager has to supply the sentence, with the code
    // in it.
    EXPECT_EQ(errorText(mgr.get()), "错误代码【19009】，令牌失效。");
    EXPECT_EQ(env().lastRequest()["headers"]["token"], taxsim::SecretDigest("stale-token"));

    env().identity().loginToken = "good-token";
    auto again = request("TOKEN");
    // A refused token leaves the manager usable: a new record with the good token goes through
    // without another Init.
    EXPECT_EQ(mgr->HttpPost(again.get()), 0) << errorText(mgr.get());
}

TEST_F(JsonManagerOnStandIn, FailedServiceFillsTheRecord) {
    auto info = request("FAIL");
    // The return value is the general -1; the server's own code 1001 is found only in the record,
    // and its reason in both the record and the manager's error text.
    EXPECT_EQ(mgr->HttpPost(info.get()), -1);
    std::string code, message;
    info->GetErrorCode(code);
    info->GetErrorMessage(message);
    EXPECT_EQ(code, "1001");
    EXPECT_EQ(message, "测试失败");
    EXPECT_EQ(errorText(mgr.get()), "测试失败");
}

TEST_F(JsonManagerOnStandIn, ServerDownIsTheNetworkKind) {
    ComPtr<IHttpClient> client;
    // The manager posts through this shared client, so redirecting it here is enough to make the
    // exchange fail.
    env().globalVars()->GetGlobalHttpClient(client);
    ASSERT_TRUE(client);
    client->SetServer(0, "http://127.0.0.1:1", 1, 5, 0, 0);  // nothing listens there
    auto info = request("ECHO");
    EXPECT_EQ(mgr->HttpPost(info.get()), -1);
    EXPECT_EQ(errorText(mgr.get()), "系统异常，请稍后再试！");
    // Starting from "unset" makes the check fail if the lookup leaves the variable untouched.
    std::string options, neterror = "unset";
    info->GetOptions(options);
    GetGlobalBaseFuncs()->GetParamByKey(options, "NETERROR", neterror);
    EXPECT_EQ(neterror, "") << options;
    EXPECT_EQ(mgr->Init(), 0);
}

TEST_F(JsonManagerOnStandIn, AsynchronousPostAndFetch) {
    const int before = env().postCount("SLOW");
    auto plain = request("ECHO", R"({"n":1})");
    auto slow = request("FBSLOW");
    ASSERT_EQ(mgr->AsynHttpPost(21, plain.get()), 0) << errorText(mgr.get());
    ASSERT_EQ(mgr->AsynHttpPost(22, slow.get()), 0) << errorText(mgr.get());

    ComPtr<INetInfo> got;
    ASSERT_EQ(mgr->FetchData(21, got, 10000), 0) << errorText(mgr.get());
    // The fetch hands back the very record that was posted, not a copy, so a caller can match
    // answers to requests by pointer.
    EXPECT_EQ(got.get(), plain.get());
    std::string data;
    got->GetResponseData(data);
    EXPECT_EQ(nlohmann::json::parse(data)["data"]["n"], 1);

    // Fetching the feedback action sends its polls until the stand-in has the result.
    ASSERT_EQ(mgr->FetchData(22, got, 10000), 0) << errorText(mgr.get());
    EXPECT_EQ(got.get(), slow.get());
    // The same three posts as in the synchronous exchange: one from AsynHttpPost, two polls sent
    // while fetching.
    EXPECT_EQ(env().postCount("SLOW") - before, 3);
    mgr->CancelAsynRequest(0);
    EXPECT_EQ(mgr->GetAsynCount(), 0);
}

// More stays true while a request of the tag has not been answered; a feedback action that polls
// again is still due even when another request's answer comes back meanwhile.
TEST_F(JsonManagerOnStandIn, FetchSaysWhetherMoreAnswersOfTheTagAreDue) {
    auto slow = request("FBSLOW");
    auto first = request("ECHO", R"({"n":1})");
    auto second = request("ECHO", R"({"n":2})");
    auto other = request("ECHO", R"({"n":3})");
    ASSERT_EQ(mgr->AsynHttpPost(41, slow.get()), 0) << errorText(mgr.get());
    ASSERT_EQ(mgr->AsynHttpPost(41, first.get()), 0) << errorText(mgr.get());
    ASSERT_EQ(mgr->AsynHttpPost(41, second.get()), 0) << errorText(mgr.get());
    ASSERT_EQ(mgr->AsynHttpPost(42, other.get()), 0) << errorText(mgr.get());  // another tag: not counted

    // A set, because the answers of one tag may come back in any order.
    std::set<INetInfo*> answered;
    std::vector<bool> mores;
    // The limit of five rounds turns a flag that never falls into a failed comparison instead of
    // an endless loop.
    for (bool more = true; more && mores.size() < 5;) {
        ComPtr<INetInfo> got;
        ASSERT_EQ(mgr->FetchDataMore(41, got, more, 10000), 0) << errorText(mgr.get());
        answered.insert(got.get());
        mores.push_back(more);
    }
    // Three requests share the tag: after the first answer two are due, after the second one,
    // after the third none. The request under tag 42 is still open then and must not keep the flag
    // true.
    EXPECT_EQ(mores, (std::vector<bool>{true, true, false}));
    // A record delivered twice would leave the set one short, so this also proves that each was
    // answered once.
    EXPECT_EQ(answered, (std::set<INetInfo*>{slow.get(), first.get(), second.get()}));

    // Starts as true so that the false expected below must have been written by the fetch.
    bool more = true;
    ComPtr<INetInfo> got;
    ASSERT_EQ(mgr->FetchDataMore(42, got, more, 10000), 0) << errorText(mgr.get());
    EXPECT_EQ(got.get(), other.get());
    EXPECT_FALSE(more);
    // Nothing left to answer: the fetch fails and says nothing more is due.
    more = true;
    EXPECT_EQ(mgr->FetchDataMore(42, got, more, 0), -1);
    EXPECT_FALSE(more);
    mgr->CancelAsynRequest(0);
}

TEST_F(JsonManagerOnStandIn, HotTrackStatistics) {
    EXPECT_TRUE(mgr->SendHotTrackData(R"({"rz":"统计"})"));
    auto last = env().lastRequest();
    EXPECT_EQ(last["path"], "/doza/json/ECHO");
    // Only the presence of the header is checked, not its content; a missing header falls back to
    // the empty string and fails here.
    EXPECT_FALSE(last["headers"].value("rzxxDynr", "").empty());
    // Without a "J161" section the upload has no path and fails quietly.
    env().writeActionIni(env().defaultActionIni());
    // The rewritten action file takes effect on the next call, without another Init.
    EXPECT_FALSE(mgr->SendHotTrackData(R"({"rz":"统计"})"));
    EXPECT_EQ(errorText(mgr.get()), "JSON请求配置地址为空！");
}

}  // namespace
}  // namespace qwt
