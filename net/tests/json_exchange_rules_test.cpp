// The rules of the JSON exchange (feedback polling, checks, answers, tokens, asynchronous
// entries) through the JSON and cloud managers with a scripted client.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "json_scriptedclient.h"
#include "kernel/getters.h"
#include "kernel/intf/basefuncs.h"
#include "net/netinfo.h"
#include "net/netmanager.h"
#include "support/managertest.h"

namespace qwt {
namespace {

using test::errorText;
using test::NetEnv;
using test::ScriptedClient;
using test::ScriptedJsonManager;

const char* const kOk = R"({"type":"SUCCESS","errorCode":"","errorMessage":"","data":{"ok":1}})";
// On a feedback poll this answer means that polling goes on. The type is SUCCESS, so it is the
// code 10042 that marks the result as still open.
const char* const kProcessing = R"({"type":"SUCCESS","errorCode":"10042","errorMessage":"处理中"})";

// Reads one key from the record's option text, where the manager leaves marks such as NETERROR for
// its callers. A missing key shows as an empty string.
std::string option(INetInfo* info, const std::string& key) {
    std::string options, v;
    info->GetOptions(options);
    GetGlobalBaseFuncs()->GetParamByKey(options, key, v);
    return v;
}

class JsonExchangeRules : public test::ManagerOnNetEnv<ScriptedJsonManager> {
protected:
    void SetUp() override {
        QWT_REQUIRE_NETENV();
        // FB allows three requests in all, the first one included, and sets no wait between polls
        // so that the tests run quickly. NOURL has a path of blanks only, although its feedback
        // path is filled.
        env().writeActionIni(env().defaultActionIni() +
                             "[FB]\nYBFK=1\nYBFKSJ=0\nYBQQCS=3\nJSONUrl=/doza/json/FB\nJSONUrlFK=/doza/fk\n\n"
                             "[NOURL]\nJSONUrl=  \nJSONUrlFK=/doza/fk\n\n"
                             "[NL012]\nJSONUrl=/doza/json/NL012\n\n");
        // The manager brings its own scripted client, so a new manager also means an empty list of
        // sent requests and no answers left over.
        mgr = makeCom<ScriptedJsonManager>();
    }
    JsonExchangeRules() { defaultBody = R"({"a":"值"})"; }
    ScriptedClient& client() { return *mgr->client; }
};

TEST_F(JsonExchangeRules, FeedbackEndsWellOnEmptyOrNullCode) {
    // Three spellings of "no code" must end the polling in the same way: a JSON null, an empty
    // string and the text "null".
    for (const char* done : {R"({"type":"SUCCESS","errorCode":null,"data":1})", R"({"type":"SUCCESS","errorCode":""})",
                             R"({"type":"SUCCESS","errorCode":"null"})"}) {
        mgr = makeCom<ScriptedJsonManager>();
        auto info = request("FB");
        // Scripted answers are used up in order: this one goes to the first request, the next one
        // to the poll.
        client().answer(kOk);
        client().answer(done);
        ASSERT_EQ(mgr->HttpPost(info.get()), 0) << done << errorText(mgr.get());
        ASSERT_EQ(client().sent.size(), 2u);
        std::string serial;
        // The manager creates the serial while posting, so it can only be read from the head
        // afterwards.
        head(info.get())->GetYBLSH(serial);
        ASSERT_FALSE(serial.empty());
        // The first request carries the serial inside the caller's object, the poll only the serial.
        auto first = nlohmann::json::parse(client().sent[0].body);
        EXPECT_EQ(first["yblsh"], serial);
        EXPECT_EQ(first["a"], "值");
        EXPECT_EQ(client().sent[0].url, client().baseUrl + "/doza/json/FB");
        EXPECT_EQ(client().sent[1].body, nlohmann::json({{"yblsh", serial}}).dump());
        EXPECT_EQ(client().sent[1].url, client().baseUrl + "/doza/fk");
        std::string data;
        info->GetResponseData(data);
        // The caller gets the answer of the last poll; the first request's answer is not kept as
        // the response.
        EXPECT_EQ(data, done);
        EXPECT_EQ(errorText(mgr.get()), "");
    }
}

TEST_F(JsonExchangeRules, StillProcessingUntilThePollsAreUsedUp) {
    // Both polls report 10042, and then the limit of three requests is reached. The unfinished
    // exchange counts as failed, with the message of the latest poll and not of the earlier one.
    auto info = request("FB");
    client().answer(kOk);
    client().answer(kProcessing);
    client().answer(R"({"type":"SUCCESS","errorCode":"10042","errorMessage":"仍在处理"})");
    client().answer(kOk);  // never asked for: YBQQCS 3 allows two polls
    EXPECT_EQ(mgr->HttpPost(info.get()), -1);
    EXPECT_EQ(client().sent.size(), 3u);
    EXPECT_EQ(errorText(mgr.get()), "仍在处理");
    std::string code;
    info->GetErrorCode(code);
    // The code stays on the record, so a caller can tell "still in progress" from a real refusal
    // although both return -1.
    EXPECT_EQ(code, "10042");
}

TEST_F(JsonExchangeRules, PollsStopAtTheFirstResultOrFailure) {
    struct Case {
        const char* poll;
        int result;
        std::size_t posts;
        const char* message;
    };
    const Case cases[] = {
        {R"({"type":"FAIL","errorCode":"10042","errorMessage":"拒绝"})", -1, 2, "拒绝"},  // not SUCCESS: ends at once
        {R"({"type":"SUCCESS","errorCode":"3001","errorMessage":"申报失败"})", -1, 2, "申报失败"},
        {"<html>502</html>", -1, 2, "局端返回信息有误。"},
    };
    for (const auto& c : cases) {
        mgr = makeCom<ScriptedJsonManager>();
        auto info = request("FB");
        // Five requests would allow four polls, so stopping after two posts must be due to the
        // answer and not to the limit.
        head(info.get())->SetYBQQCS(5);
        client().answer(kOk);
        client().answer(c.poll);
        // This spare answer is there for a poll that must not happen; if one were sent, the post
        // count would be three.
        client().answer(kOk);
        EXPECT_EQ(mgr->HttpPost(info.get()), c.result) << c.poll;
        EXPECT_EQ(client().sent.size(), c.posts) << c.poll;
        EXPECT_EQ(errorText(mgr.get()), c.message) << c.poll;
    }
    // With one request allowed (or none) only the first request goes out.
    for (int times : {1, 0}) {
        // A limit of 0 does not suppress the first request. Its answer then decides the result, so
        // the exchange ends well without any poll.
        mgr = makeCom<ScriptedJsonManager>();
        auto info = request("FB");
        head(info.get())->SetYBQQCS(times);
        client().answer(kOk);
        EXPECT_EQ(mgr->HttpPost(info.get()), 0);
        EXPECT_EQ(client().sent.size(), 1u);
    }
}

TEST_F(JsonExchangeRules, RequestsThatNeverLeaveSayBusiness) {
    auto blank = request("NOURL");
    // The blank path is found before anything is sent. The BUSINESS mark tells the caller that the
    // request itself was at fault and not the connection.
    EXPECT_EQ(mgr->HttpPost(blank.get()), -1);
    EXPECT_EQ(errorText(mgr.get()), "JSON请求配置地址为空！");
    EXPECT_EQ(option(blank.get(), "NETERROR"), "BUSINESS");

    auto bad = request("ECHO", "{not json");
    EXPECT_EQ(mgr->HttpPost(bad.get()), -1);
    EXPECT_EQ(errorText(mgr.get()), "JSON请求字符串不合法！");
    EXPECT_EQ(option(bad.get(), "NETERROR"), "BUSINESS");
    // Checked after both refusals, so it covers the blank path and the broken JSON together.
    EXPECT_TRUE(client().sent.empty());

    // Posted but no answer: the network kind, not the business kind.
    auto lost = request("ECHO");
    // The client now breaks off instead of answering. The request did go out, so NETERROR must
    // stay empty, while IgnoreToken is set to "true" on the record.
    client().breakOff();
    EXPECT_EQ(mgr->HttpPost(lost.get()), -1);
    EXPECT_EQ(errorText(mgr.get()), "系统异常，请稍后再试！");
    EXPECT_TRUE(option(lost.get(), "NETERROR").empty());
    EXPECT_EQ(option(lost.get(), "IgnoreToken"), "true");
}

TEST_F(JsonExchangeRules, FailedAnswerFillsTheRecord) {
    auto info = request("ECHO");
    // The code is sent as a number on purpose: the record must hold it as the text "1001".
    client().answer(R"({"type":"FAIL","errorCode":1001,"errorMessage":"测试失败","reason":"原因"})");
    EXPECT_EQ(mgr->HttpPost(info.get()), -1);
    std::string code, message, reason, data;
    info->GetErrorCode(code);
    info->GetErrorMessage(message);
    info->GetReason(reason);
    info->GetResponseData(data);
    EXPECT_EQ(code, "1001");
    EXPECT_EQ(message, "测试失败");
    EXPECT_EQ(reason, "原因");
    // The raw answer stays available on the record even though the post failed.
    EXPECT_NE(data.find("测试失败"), std::string::npos);
    EXPECT_EQ(errorText(mgr.get()), "测试失败");
}

TEST_F(JsonExchangeRules, JsonNestedTooDeepIsRefusedBothWays) {
    // The brackets are balanced, so this is well-formed JSON and only the limit of 64 levels can
    // be the reason for a refusal.
    const std::string deep = std::string(100000, '[') + std::string(100000, ']');
    // An answer whose data nests a hundred thousand levels: refused before anything copies it.
    auto info = request("ECHO");
    client().answer(R"({"type":"SUCCESS","errorCode":"","data":)" + deep + "}");
    EXPECT_EQ(mgr->HttpPost(info.get()), -1);
    EXPECT_EQ(errorText(mgr.get()), "局端返回信息有误。JSON数据嵌套超过64层，已拒绝处理。");
    std::string data;
    info->GetResponseData(data);
    // The refused answer must not be stored on the record, where a later reader would have to
    // parse it again.
    EXPECT_EQ(data, "");
    // A request so nested never leaves.
    const std::size_t sent = client().sent.size();
    auto nested = request("ECHO", R"({"a":)" + deep + "}");
    EXPECT_EQ(mgr->HttpPost(nested.get()), -1);
    EXPECT_EQ(errorText(mgr.get()), "JSON请求字符串不合法！");
    EXPECT_EQ(client().sent.size(), sent);
}

TEST_F(JsonExchangeRules, OfflineLoginSendsNothing) {
    // The login method is set directly on the company. Both ways of posting must refuse, and the
    // answer scripted below stays unused.
    env().company().method = TIdentifyMethod::imOffline;
    auto info = request("ECHO");
    client().answer(kOk);
    EXPECT_EQ(mgr->HttpPost(info.get()), -1);
    EXPECT_EQ(mgr->AsynHttpPost(1, info.get()), -1);
    EXPECT_TRUE(client().sent.empty());
    EXPECT_EQ(errorText(mgr.get()),
              "当前为离线登录模式，请先在系统右上角点击【登录状态】切换到在线登录模式后再来执行此操作。");
}

TEST_F(JsonExchangeRules, TokenFollowsTheLoginMethod) {
    struct Case {
        TIdentifyMethod method;
        bool authorised;
        const char* code;
        const char* token;
    };
    // The login method and the authorised flag choose between the login token and the
    // declaration-password token. NL011 is translated to J177 on this channel. The first and
    // fourth rows show that the exception ends with the method: under a CA login J177 takes the
    // other token.
    const Case cases[] = {
        {TIdentifyMethod::imAccount, true, "ECHO", "good-token"},
        {TIdentifyMethod::imQRCode, false, "ECHO", "sbmm-token"},
        {TIdentifyMethod::imAccount, false, "NL011", "good-token"},  // J177 always takes the login token
        {TIdentifyMethod::imQRCode, false, "NL012", "good-token"},   // so does the sign-out
        {TIdentifyMethod::imDeclare, true, "ECHO", "sbmm-token"},
        {TIdentifyMethod::imCA, true, "J177", "sbmm-token"},
    };
    // All rows share one manager and the same global values, so each post must overwrite the token
    // left by the row before.
    for (const auto& c : cases) {
        env().login(c.method, c.authorised);
        auto info = request(c.code);
        client().answer(kOk);
        ASSERT_EQ(mgr->HttpPost(info.get()), 0) << c.code << errorText(mgr.get());
        EXPECT_EQ(env().globalValue("token"), c.token) << c.code << static_cast<int>(c.method);
        EXPECT_EQ(env().globalValue("DJXH"), "10011234567890");
        EXPECT_EQ(env().globalValue("NSRSBH"), "91110000TEST00001X");
        EXPECT_EQ(env().globalValue("VERSION"), "3.1.0");
        EXPECT_EQ(env().globalValue("REQSOURCE"), "RV4.DUVOD.KJXT.YQHS20");
    }
}

TEST_F(JsonExchangeRules, TokenInvalidWithoutMessageGetsTheFixedText) {
    // With an empty message, the text is made from the code, for example "错误代码【19009】，令牌失效。". The
    // server's own message is used when there is one, as the next request shows.
    for (const char* code : {"19009", "19008"}) {
        auto info = request("ECHO");
        client().answer(std::string(R"({"type":"FAIL","errorCode":")") + code + R"(","errorMessage":""})");
        EXPECT_EQ(mgr->HttpPost(info.get()), -1);
        EXPECT_EQ(errorText(mgr.get()), std::string("错误代码【") + code + "】，令牌失效。");
    }
    auto info = request("ECHO");
    client().answer(R"({"type":"FAIL","errorCode":"19009","errorMessage":"令牌已过期"})");
    EXPECT_EQ(mgr->HttpPost(info.get()), -1);
    EXPECT_EQ(errorText(mgr.get()), "令牌已过期");
    // The asynchronous plain request has no token check after it: the answer itself says so.
    auto async = request("ECHO");
    client().answer(R"({"type":"FAIL","errorCode":"19008","errorMessage":null})");
    // Posting returns 0 although the answer is a refusal; the failure only comes out when the
    // entry is fetched.
    ASSERT_EQ(mgr->AsynHttpPost(9, async.get()), 0);
    ComPtr<INetInfo> got;
    EXPECT_EQ(mgr->FetchData(9, got, 0), -1);
    EXPECT_EQ(errorText(mgr.get()), "错误代码【19008】，令牌失效。");
}

// A refusal without a message (empty, blank, null or missing) tells the user its code's own
// text, on the first request and on a feedback poll alike; never an empty box.
TEST_F(JsonExchangeRules, RefusalWithoutAMessageTellsTheCodesOwnText) {
    const std::string noReason = "税务局端未能处理该请求，也未说明原因，请稍后再试。";
    struct Case {
        const char* answer;
        std::string text;
    };
    // A plain code is put in front of the general text, while 10042 and 19008 have texts of their
    // own. An empty code, or one holding markup, is left out so that it never reaches the message
    // box. A message from the server comes before all of these.
    const Case cases[] = {
        {R"({"type":"FAIL","errorCode":"10016","errorMessage":""})", "错误代码【10016】，" + noReason},
        {R"({"type":"FAIL","errorCode":"10016","errorMessage":"  "})", "错误代码【10016】，" + noReason},
        {R"({"type":"FAIL","errorCode":10016,"errorMessage":null})", "错误代码【10016】，" + noReason},
        {R"({"type":"FAIL","errorCode":"3001"})", "错误代码【3001】，" + noReason},
        {R"({"type":"FAIL","errorCode":"10042","errorMessage":""})", "您的请求已接收成功，正在处理中，请稍候获取反馈。"},
        {R"({"type":"FAIL","errorCode":"19008","errorMessage":""})", "错误代码【19008】，令牌失效。"},
        {R"({"type":"FAIL","errorCode":"","errorMessage":""})", noReason},
        {R"({"type":"FAIL","errorCode":"<b>坏代码</b>","errorMessage":""})", noReason},
        {R"({"type":"FAIL","errorCode":"10016","errorMessage":"申报期已过"})", "申报期已过"},
    };
    for (const Case& c : cases) {
        auto info = request("ECHO");
        client().answer(c.answer);
        EXPECT_EQ(mgr->HttpPost(info.get()), -1) << c.answer;
        EXPECT_EQ(errorText(mgr.get()), c.text) << c.answer;
    }
    // A feedback poll answered so.
    auto fb = request("FB");
    client().answer(kOk);
    // The type is SUCCESS here, yet a code that is neither empty nor 10042 ends the polling as a
    // refusal, and the missing message is filled in the same way.
    client().answer(R"({"type":"SUCCESS","errorCode":"10016","errorMessage":""})");
    EXPECT_EQ(mgr->HttpPost(fb.get()), -1);
    EXPECT_EQ(errorText(mgr.get()), "错误代码【10016】，" + noReason);
}

TEST_F(JsonExchangeRules, CodesAndMessagesOfTheWrongTypeAreAMalformedAnswer) {
    // A message that is an object, or a code that is an array or object, makes the whole answer
    // malformed. Not even the 19009 inside the array may be taken for an invalid token.
    for (const char* answer : {R"({"type":"FAIL","errorCode":"1001","errorMessage":{"text":"坏"}})",
                               R"({"type":"FAIL","errorCode":["19009"],"errorMessage":""})",
                               R"({"type":"SUCCESS","errorCode":{"c":1}})"}) {
        auto info = request("ECHO");
        client().answer(answer);
        EXPECT_EQ(mgr->HttpPost(info.get()), -1) << answer;
        EXPECT_EQ(errorText(mgr.get()), "局端返回信息有误。") << answer;
    }
}

TEST_F(JsonExchangeRules, LogFolderIsMadeOfSafeNames) {
    // The two months differ so that the path shows which one is used: the folder is named after
    // the second, 202402.
    env().setMonths("202403", "202402");
    env().agent()->SetKJYWRBM("");
    auto info = request("ECHO");
    client().answer(kOk);
    ASSERT_EQ(mgr->HttpPost(info.get()), 0);
    // With an empty KJYWRBM there is no folder level for it, and the action code follows the month
    // directly.
    EXPECT_EQ(client().logPath, TNetManager::NetworkLogRoot() + "202402/ECHO/");
    EXPECT_TRUE(std::filesystem::is_directory(client().logPath));

    // This value and the action code both become folder names, so each is given a form that would
    // climb out of the month's folder if it were used as it stands.
    env().agent()->SetKJYWRBM("../../evil");
    auto bad = request("ECHO");
    head(bad.get())->SetACTION_CODE("..");
    client().answer(kOk);
    // Names like these do not fail the post; they are only changed for the path.
    ASSERT_EQ(mgr->HttpPost(bad.get()), 0);
    const std::string root = TNetManager::NetworkLogRoot() + "202402/";
    ASSERT_EQ(client().logPath.rfind(root, 0), 0u) << client().logPath;
    const std::string rest = client().logPath.substr(root.size());
    // Two names of their own, neither of which leaves the month's folder.
    EXPECT_EQ(std::count(rest.begin(), rest.end(), '/'), 2) << rest;
    // The first part is cut before its slash and the second keeps its closing slash, which is why
    // the dots are compared both with and without one.
    for (const auto& part : {rest.substr(0, rest.find('/')), rest.substr(rest.find('/') + 1)})
        EXPECT_TRUE(part != "../" && part != "./" && part != "..") << rest;
}

TEST_F(JsonExchangeRules, AsynchronousFeedbackFetchesUntilTheResult) {
    auto plain = request("ECHO");
    auto slow = request("FB");
    client().answer(kOk);          // plain
    client().answer(kOk);          // first request of FB
    client().answer(kProcessing);  // first poll
    client().answer(R"({"type":"SUCCESS","errorCode":null,"data":"done"})");
    // The order of the posts matters, because the scripted answers carry no tag: the first belongs
    // to tag 7 and the other three to tag 8.
    ASSERT_EQ(mgr->AsynHttpPost(7, plain.get()), 0);
    ASSERT_EQ(mgr->AsynHttpPost(8, slow.get()), 0);
    EXPECT_EQ(mgr->GetAsynCount(), 2);

    ComPtr<INetInfo> got;
    // The wait is 0 here, and the entry must still come back complete.
    ASSERT_EQ(mgr->FetchData(7, got, 0), 0) << errorText(mgr.get());
    EXPECT_EQ(got.get(), plain.get());
    // This one fetch covers the whole feedback exchange: the first poll says 10042, the second
    // brings the result, and only then does the call return.
    ASSERT_EQ(mgr->FetchData(8, got, 0), 0) << errorText(mgr.get());
    EXPECT_EQ(got.get(), slow.get());
    std::string data;
    got->GetResponseData(data);
    EXPECT_NE(data.find("done"), std::string::npos);
    // One plain request, one first request and two polls make four; the last one must have gone to
    // the feedback path.
    ASSERT_EQ(client().sent.size(), 4u);
    EXPECT_EQ(client().sent[3].url, client().baseUrl + "/doza/fk");

    // Nothing more to fetch.
    EXPECT_EQ(mgr->FetchData(8, got, 0), -1);
    EXPECT_EQ(errorText(mgr.get()), "系统异常，请稍后再试！");
}

TEST_F(JsonExchangeRules, AsynchronousFailuresAndCancel) {
    // A request that never reached the server is a network failure, not a bad answer.
    auto lost = request("ECHO");
    client().breakOff();
    // Posting reports success even for a broken connection, so a caller must fetch the entry to
    // learn of the failure.
    ASSERT_EQ(mgr->AsynHttpPost(3, lost.get()), 0);
    ComPtr<INetInfo> got;
    EXPECT_EQ(mgr->FetchData(3, got, 0), -1);
    EXPECT_EQ(errorText(mgr.get()), "系统异常，请稍后再试！");

    // The token became invalid during the polls: the declaration-password token is dropped and,
    // being the login token too, the identity login is marked as timed out.
    env().sbmm().token = "good-token";
    auto slow = request("FB");
    client().answer(kOk);
    // The type is SUCCESS, but the code 19009 still ends the polling and counts as an invalid
    // token.
    client().answer(R"({"type":"SUCCESS","errorCode":"19009","errorMessage":""})");
    ASSERT_EQ(mgr->AsynHttpPost(4, slow.get()), 0);
    EXPECT_EQ(mgr->FetchData(4, got, 0), -1);
    EXPECT_EQ(errorText(mgr.get()), "错误代码【19009】，令牌失效。");
    // Both effects are checked: the stored token is emptied, and because it equals the login
    // token, login_token_timeout is set as well.
    EXPECT_EQ(env().sbmm().token, "");
    EXPECT_EQ(env().globalValue("login_token_timeout"), "0");

    // Cancel with tag 0 drops every pending entry.
    ASSERT_EQ(mgr->AsynHttpPost(5, request("ECHO").get()), 0);
    ASSERT_EQ(mgr->AsynHttpPost(6, request("ECHO").get()), 0);
    // Tag 0 stands for all entries here, so it cannot serve as the tag of a single request that is
    // to be cancelled alone.
    mgr->CancelAsynRequest(0);
    EXPECT_EQ(mgr->GetAsynCount(), 0);
    // An answer is ready, so the failing fetch can only come from the entry having been dropped.
    client().answer(kOk);
    EXPECT_EQ(mgr->FetchData(5, got, 0), -1);
}

}  // namespace
}  // namespace qwt
