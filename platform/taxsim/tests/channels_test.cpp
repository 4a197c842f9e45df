// The channels' envelopes over real loopback HTTP: JSON, cloud and tax-risk answers, the
// asynchronous feedback, the XML form with zipped and enciphered bodies both ways, bad input.
#include <gtest/gtest.h>
#include <httplib.h>
#include <zip.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>
#include <thread>
#include <vector>

#include "platform/taxsim/secret.h"
#include "platform/taxsim/server.h"
#include "platform/taxsim/tests/support.h"

using namespace qwt::taxsim;
using namespace taxsim_test;

namespace {

// The key shared by both ends. SetUp hands it to the server as fileKey, and the XML tests pass it
// to xmlBody and postXml, so each side can open what the other enciphered. A test that wants
// deciphering to fail builds its body with another key.
constexpr const char* kKey = "test-file-key";

// gtest builds a new fixture object for each test, so each one has a server and client of its own.
// Counts, scripts, serials and registered handlers therefore do not carry over, and the tests can
// expect exact totals.
class Channels : public ::testing::Test {
protected:
    // The client needs the port of the running server, so it is made only after start() has
    // succeeded. A failed ASSERT here makes gtest skip the test body, which would otherwise use a
    // null cli_.
    void SetUp() override {
        TaxSimOptions opt;
        opt.fileKey = kKey;
        // 262144 bytes. The oversize tests send fillers of 300 * 1024 = 307200 bytes, so raising
        // this limit above that would turn their refusals into ordinary requests.
        opt.maxBodyBytes = 256 * 1024;
        server_ = std::make_unique<TaxSimServer>(opt);
        ASSERT_TRUE(server_->start()) << server_->lastError();
        cli_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    }

    // Gives JSON null when no answer came or the status is not 200, and a discarded value when the
    // body is not JSON. Indexing the null by a name yields null again, so a failed exchange shows
    // up as a failed comparison and not as a crash.
    nlohmann::json post(const std::string& path, const std::string& body, httplib::Headers headers = {}) {
        auto res = cli_->Post(path.c_str(), headers, body, "application/json;charset=UTF-8");
        if (!res || res->status != 200) return nlohmann::json();
        return nlohmann::json::parse(res->body, nullptr, false);
    }
    // Unlike post(), this does not look at the status: whatever JSON came back is parsed. Only a
    // missing response gives null.
    nlohmann::json get(const std::string& path) {
        auto res = cli_->Get(path.c_str());
        return res ? nlohmann::json::parse(res->body, nullptr, false) : nlohmann::json();
    }

    // Declared before cli_ so that it is destroyed after it: members go in reverse order, and the
    // client closes while the server still exists.
    std::unique_ptr<TaxSimServer> server_;
    std::unique_ptr<httplib::Client> cli_;
};

}  // namespace

// Runs one table of seven cases under both JSON prefixes, then the same codes under the tax-risk
// prefix with its other member names. The counts at the end depend on exactly these posts, so a
// case added to the table changes them.
TEST_F(Channels, JsonChannelsAnswerTheTestCodesInTheirOwnShape) {
    // The path is appended to the prefix, and code and message are compared whole. An empty
    // message is therefore an expectation too, as in the TOKEN refusals.
    struct Case {
        const char* path;
        httplib::Headers headers;
        const char* type;
        const char* code;
        const char* message;
    };
    // TOKEN accepts this value and answers 19009 to another one or to none. EXPIRED is sent the
    // same good token and still fails, so its 19008 comes from the service code and not from the
    // token.
    const httplib::Headers good{{"token", "good-token"}};
    const httplib::Headers bad{{"token", "stale"}};
    for (std::string base : {"/json/", "/cloud/"}) {
        const Case cases[] = {
            {"ECHO", {}, "SUCCESS", "", ""},
            {"FAIL", {}, "FAIL", "1001", "测试失败"},
            {"TOKEN", good, "SUCCESS", "", ""},
            {"TOKEN", bad, "FAIL", "19009", ""},
            {"TOKEN", {}, "FAIL", "19009", ""},
            {"EXPIRED", good, "FAIL", "19008", "登录已超时，请重新登录。"},
            {"J999", {}, "FAIL", "10404", "未知的服务代码：J999"},
        };
        for (const auto& c : cases) {
            SCOPED_TRACE(base + c.path);
            auto j = post(base + c.path, R"({"sbny":"202405","rs":[1,2]})", c.headers);
            ASSERT_TRUE(j.is_object());
            EXPECT_EQ(j["type"], c.type);
            EXPECT_EQ(j["errorCode"], c.code);
            EXPECT_EQ(j["errorMessage"], c.message);
            // The member has to exist on successes and failures alike; its value is left open.
            EXPECT_TRUE(j.contains("reason"));
            // The posted body comes back under "data", so rs[1] of [1,2] is the number 2. Failures
            // are not checked for data.
            if (std::string(c.type) == "SUCCESS") {
                EXPECT_EQ(j["data"]["rs"][1], 2);
            }
        }
    }
    // The tax-risk platform answers with "code", "content" and "cause".
    auto ok = post("/sxfw/api/ECHO", R"({"q":"中文"})");
    EXPECT_EQ(ok["type"], "SUCCESS");
    EXPECT_EQ(ok["data"]["q"], "中文");
    auto fail = post("/sxfw/api/FAIL", "{}");
    EXPECT_EQ(fail["type"], "FAIL");
    EXPECT_EQ(fail["code"], "1001");
    EXPECT_EQ(fail["content"], "测试失败");
    // The tax-risk names replace the JSON channel's names; they are not sent in addition to them.
    EXPECT_FALSE(fail.contains("errorCode"));
    // The code may travel in the body instead of the path.
    EXPECT_EQ(post("/doza/service/any", R"({"serviceCode":"FAIL"})")["errorCode"], "1001");

    // Three TOKEN cases under two prefixes give 6, of which 3 went to the cloud channel. ECHO was
    // posted once under each of the three prefixes, so filtering by the risk channel leaves 1.
    auto count = get("/_sim/count?code=TOKEN");
    EXPECT_EQ(count["count"], 6);
    EXPECT_EQ(count["channels"]["cloud"], 3);
    EXPECT_EQ(get("/_sim/count?code=ECHO&channel=risk")["count"], 1);
}

// Posts to ND002 three times and after each post reads back what the server recorded. The answers
// themselves are ignored: these bodies are no real declarations, and only the record matters here.
TEST_F(Channels, HeadersArriveDecodedAndTheLastRequestIsReadable) {
    // The escapes are the UTF-8 bytes of 中文 followed by a plain A, so NSRSBH must read 中文A. The
    // value of mac ends in a percent sign with no hex digits after it, which a careless decoder
    // would drop or fail on.
    httplib::Headers h{{"DJXH", "10013101"}, {"NSRSBH", "%E4%B8%AD%E6%96%87A"}, {"token", "good-token"},
                       {"X-Client-Info", "TaxId=06; Version="}, {"mac", "100%"}};
    post("/cloud/ND002", R"({"ywbw":"abc"})", h);
    auto last = get("/_sim/last");
    EXPECT_EQ(last["channel"], "cloud");
    EXPECT_EQ(last["code"], "ND002");
    EXPECT_EQ(last["headers"]["NSRSBH"], "中文A");
    EXPECT_EQ(last["headers"]["DJXH"], "10013101");
    EXPECT_EQ(last["headers"]["mac"], "100%");  // no escape: kept as it came
    EXPECT_EQ(last["headers"]["X-Client-Info"], "TaxId=06; Version=");
    // httplib's server adds this entry to the request headers by itself. The client never sent it,
    // so the record must leave it out.
    EXPECT_FALSE(last["headers"].contains("REMOTE_ADDR"));
    // The body is recorded as text, not as nested JSON, and has to be parsed once more before its
    // members can be read.
    EXPECT_EQ(nlohmann::json::parse(last["body"].get<std::string>())["ywbw"], "abc");
    // The login token is recorded as its digest only.
    EXPECT_EQ(last["headers"]["token"], SecretDigest("good-token"));
    // Searching the whole dumped record also finds a token that leaked into some member not
    // checked by name.
    EXPECT_EQ(last.dump().find("good-token"), std::string::npos);

    // Passwords in a JSON body are masked wherever they sit; other members stay readable.
    post("/cloud/ND002", R"({"ywbw":"abc","sbmm":"Pw-1234","data":[{"password":"Pw-5678","zh":"u1"}]})");
    last = get("/_sim/last");
    const auto body = nlohmann::json::parse(last["body"].get<std::string>());
    EXPECT_EQ(body["sbmm"], "******");
    // Masking reaches into objects inside arrays, while the neighbouring zh keeps its value.
    EXPECT_EQ(body["data"][0]["password"], "******");
    EXPECT_EQ(body["data"][0]["zh"], "u1");
    // Each password value in these bodies begins with "Pw-", so one search over the record covers
    // them all. A new secret added to the test should keep that prefix.
    EXPECT_EQ(last.dump().find("Pw-"), std::string::npos);

    // The same list as the client's logger: the program's own names, nested values whole,
    // identity numbers in texts; amounts and periods stay readable.
    post("/cloud/ND002",
         R"({"mm":"Pw-a","accessToken":"Pw-b","token":{"value":"Pw-c"},"dlmm":"","sfzjhm":"110101199003071234",)"
         R"("bz":"口令：Pw-d","sre":"999999.99","ssq":"202412","n":13800138000})",
         {{"Authorization", "Bearer Pw-e"}, {"X-Note", "pwd=Pw-f;g"}});
    last = get("/_sim/last");
    const auto shown = nlohmann::json::parse(last["body"].get<std::string>());
    EXPECT_EQ(shown["mm"], "******");
    EXPECT_EQ(shown["accessToken"], "******");
    // The object under token is replaced as a whole by the mask text, so nothing of its inner
    // shape remains.
    EXPECT_EQ(shown["token"], "******");
    EXPECT_EQ(shown["dlmm"], "") << "an empty password shows that none came";
    // Of the 18 characters the first six and the last four stay and the eight between are starred:
    // 110101, 19900307, 1234 becomes 110101********1234.
    EXPECT_EQ(shown["sfzjhm"], "110101********1234");
    // In free text the label stays and only the value after it is replaced, here by three stars
    // and not six.
    EXPECT_EQ(shown["bz"], "口令：***");
    EXPECT_EQ(shown["sre"], "999999.99");
    EXPECT_EQ(shown["ssq"], "202412");
    // The number 13800138000 comes back as text, since stars cannot stand in a JSON number. The
    // first three and last four digits stay.
    EXPECT_EQ(shown["n"], "138****8000");
    EXPECT_EQ(last["headers"]["Authorization"], "******");
    // The mask runs to the end of the value: ";g" after the password disappears as well.
    EXPECT_EQ(last["headers"]["X-Note"], "pwd=***");
    EXPECT_EQ(last.dump().find("Pw-"), std::string::npos) << last.dump();
}

// This service answers errorCode with a JSON null where the others send an empty text. The path is
// given in lower and in upper case, and both reach it.
TEST_F(Channels, NullCodeAnswersOnTheJsonChannels) {
    for (std::string base : {"/json/", "/cloud/"}) {
        SCOPED_TRACE(base);
        auto j = post(base + "nullcode", R"({"n":7})");
        ASSERT_TRUE(j.is_object());
        EXPECT_EQ(j["type"], "SUCCESS");
        // This has to come before the next line: operator[] on a mutable object inserts a missing
        // member as null, so is_null() alone would also hold if errorCode were absent.
        EXPECT_TRUE(j.contains("errorCode"));
        EXPECT_TRUE(j["errorCode"].is_null());
        EXPECT_EQ(j["data"]["n"], 7);
        // As the answer to a feedback request too.
        post(base + "NULLCODE", R"({"yblsh":"N-1","n":8})");
        auto fk = post("/doza/synfk", R"({"yblsh":"N-1"})");
        EXPECT_TRUE(fk["errorCode"].is_null());
        // The feedback body has no n, so the 8 can only come from the kept first request with
        // serial N-1, not from the earlier post with 7.
        EXPECT_EQ(fk["data"]["n"], 8);
    }
    // The code is known on the JSON channels only; here it is an unknown service, reported in
    // "code".
    EXPECT_EQ(post("/sxfw/NULLCODE", "{}")["code"], "10404");
}

// Uses no fixture because this server needs a state folder. Requests carrying a secret token are
// sent on both kinds of channel, and then the last record and each file left in the folder are
// searched for it.
TEST(ChannelsState, StoredRequestsKeepNoTokenInClear) {
    // Lives outside the inner block, so the server is stopped and destroyed before its files are
    // read and the folder still exists at that point.
    const TempFolder dir("taxsim-test-");
    const std::string secret = "tok-7f3a9c-secret";
    {
        TaxSimOptions opt;
        opt.fileKey = kKey;
        opt.stateDir = dir.path();
        TaxSimServer server(opt);
        ASSERT_TRUE(server.start()) << server.lastError();
        httplib::Client cli("127.0.0.1", server.port());
        const httplib::Headers h{{"token", secret}};
        // Asynchronous first requests on the JSON and XML channels, each with its feedback.
        ASSERT_TRUE(cli.Post("/json/SLOW", h, R"({"yblsh":"S-1"})", "application/json"));
        auto fk = cli.Post("/doza/service/synfk", h, R"({"yblsh":"S-1"})", "application/json");
        ASSERT_TRUE(fk);
        Fields head = xmlHead("TOKEN", false, false);
        // xmlHead fills in a token of its own. It is overwritten in place, which keeps the fields
        // in their order and avoids a second token field.
        for (auto& [k, v] : head) {
            if (k == "token") v = secret;
        }
        // YBFK "N" marks a first request and "Y" a request for its feedback; YBLSH is the serial
        // that joins the two.
        head.emplace_back("YBFK", "N");
        head.emplace_back("YBLSH", "X-1");
        const std::string body = xmlBody({{"a.xml", "<a/>"}}, false, false, kKey);
        // The answer is not examined. What counts is that the request is kept under X-1, so that
        // the feedback below finds it.
        postXml(cli, head, &body, kKey);
        // The XML feedback brings the good token of its own: the stored one is only a digest.
        Fields feedback = xmlHead("TOKEN", false, false);
        feedback.emplace_back("YBFK", "Y");
        feedback.emplace_back("YBLSH", "X-1");
        auto answer = postXml(cli, feedback, &body, kKey);
        // Starts as "x" so that the empty code expected below proves that head() really wrote it.
        std::string code = "x", message;
        ASSERT_TRUE(answer.head(code, message));
        EXPECT_EQ(code, "");
        auto last = cli.Get("/_sim/last");
        ASSERT_TRUE(last);
        EXPECT_EQ(last->body.find(secret), std::string::npos);
        server.stop();
    }
    for (const auto& entry : std::filesystem::recursive_directory_iterator(dir.path())) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        // The extra parentheses around the first iterator keep the line from being read as a
        // function declaration.
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        EXPECT_EQ(bytes.find(secret), std::string::npos) << entry.path();
    }
}

// Follows several serials through the feedback exchange. A-1 gets 10042 for the first request,
// 10042 for the first poll and its result at the second, while B-2 is answered in between without
// disturbing that count.
TEST_F(Channels, JsonFeedbackPollsUntilTheResultAndAnswersInAnyOrder) {
    // SLOW: the first request and the first feedback are still processing, the second the result.
    auto first = post("/json/SLOW", R"({"yblsh":"A-1","n":1})");
    // Still processing is a successful exchange: the type is SUCCESS and only the code 10042 tells
    // that the result has yet to come.
    EXPECT_EQ(first["type"], "SUCCESS");
    EXPECT_EQ(first["errorCode"], "10042");
    EXPECT_EQ(first["yblsh"], "A-1");
    auto other = post("/cloud/ECHO", R"({"yblsh":"B-2","n":2})");
    EXPECT_EQ(other["errorCode"], "");

    // B's feedback before A's: each serial keeps its own request and state.
    auto b = post("/doza/synfk", R"({"yblsh":"B-2"})");
    EXPECT_EQ(b["errorCode"], "");
    // The feedback request holds just the serial, so n is taken from the request kept for B-2.
    EXPECT_EQ(b["data"]["n"], 2);
    EXPECT_EQ(post("/doza/service/synfk", R"({"yblsh":"A-1"})")["errorCode"], "10042");
    auto a = post("/doza/service/synfk", R"({"yblsh":"A-1"})");
    EXPECT_EQ(a["type"], "SUCCESS");
    EXPECT_EQ(a["errorCode"], "");
    EXPECT_EQ(a["data"]["n"], 1);
    // The record of a feedback request tells which poll of its serial it was. B-2's poll is not
    // counted here.
    EXPECT_EQ(get("/_sim/last")["poll"], 2);

    // A body holding only a known serial is a feedback request whatever its path.
    EXPECT_EQ(post("/json/whatever", R"({"yblsh":"B-2"})")["data"]["n"], 2);
    // A failing first request ends at once; a feedback for a serial never seen is refused.
    EXPECT_EQ(post("/json/FAIL", R"({"yblsh":"C-3"})")["type"], "FAIL");
    auto unknown = post("/doza/service/synfk", R"({"yblsh":"nope"})");
    EXPECT_EQ(unknown["type"], "FAIL");
    EXPECT_EQ(unknown["errorCode"], "10044");
    // A feedback request without a serial is malformed (10400), which differs from one whose
    // serial is unknown (10044).
    EXPECT_EQ(post("/doza/service/synfk", "{}")["errorCode"], "10400");

    // Plain SLOW posts (no serial) alternate between processing and the result.
    EXPECT_EQ(post("/sxfw/x/SLOW", "{}")["code"], "10042");
    EXPECT_EQ(post("/sxfw/x/SLOW", "{}")["type"], "SUCCESS");
}

// Six threads send ten serials each and at once fetch the feedback of each one. The thread and
// loop numbers travel in the body, so an answer mixed up between serials is noticed.
TEST_F(Channels, ConcurrentPostsEachGetTheirOwnAnswer) {
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 6; ++t) {
        // t is captured by value because the loop goes on changing it while the threads run. The
        // rest is captured by reference and outlives the threads, as they are joined below.
        threads.emplace_back([&, t] {
            // Each thread has its own client, so the requests reach the server side by side
            // instead of sharing cli_.
            httplib::Client cli("127.0.0.1", server_->port());
            for (int i = 0; i < 10; ++i) {
                std::string serial = "T" + std::to_string(t) + "-" + std::to_string(i);
                nlohmann::json body{{"yblsh", serial}, {"t", t}, {"i", i}};
                auto r1 = cli.Post("/json/ECHO", body.dump(), "application/json");
                auto r2 = cli.Post("/doza/service/synfk", nlohmann::json{{"yblsh", serial}}.dump(), "application/json");
                if (!r1 || !r2) {
                    ++wrong;
                    continue;
                }
                auto j = nlohmann::json::parse(r2->body, nullptr, false);
                // is_discarded() is tested first because indexing a discarded value throws, and an
                // exception that leaves a thread's function ends the whole program.
                if (j.is_discarded() || j["data"]["t"] != t || j["data"]["i"] != i) ++wrong;
            }
        });
    }
    for (auto& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
    // 6 threads times 10 serials make 60 first requests and 60 feedbacks. A feedback counts under
    // the code of its first request, which gives 120.
    EXPECT_EQ(get("/_sim/count?code=ECHO")["count"], 120);
}

TEST_F(Channels, BadJsonInputGetsAnErrorAnswer) {
    // Plain text, valid JSON that is no object, an empty body and an object cut off midway are all
    // answered with 10400 and HTTP status 200.
    for (const char* body : {"not json", "[1,2]", "", "{\"a\":"}) {
        SCOPED_TRACE(body);
        auto j = post("/json/ECHO", body);
        EXPECT_EQ(j["type"], "FAIL");
        EXPECT_EQ(j["errorCode"], "10400");
    }
    EXPECT_EQ(post("/sxfw/ECHO", "[]")["code"], "10400");
    // Larger than the server takes: refused with 413, and the server goes on.
    std::string huge(300 * 1024, 'x');
    auto res = cli_->Post("/json/ECHO", "{\"a\":\"" + huge + "\"}", "application/json");
    // The server may refuse while the client is still sending, and the client may then see no
    // response. That is accepted, but a response that does arrive must be 413.
    if (res) {
        EXPECT_EQ(res->status, 413);
    }
    EXPECT_EQ(post("/json/ECHO", "{}")["type"], "SUCCESS");
}

TEST_F(Channels, RegisteredHandlersAnswerAndKeepState) {
    // Counts its calls in the context. Before the first call nothing is stored, which atoi must
    // read as 0 so that the first answer is 1.
    server_->handlers().add(Channel::Cloud, "NX002", [](const SimRequest& req, SimContext& ctx) {
        int n = std::atoi(ctx.get("sent").c_str()) + 1;
        ctx.put("sent", std::to_string(n));
        return SimAnswer::ok({{"sent", n}, {"token", req.token()}});
    });
    // The return type has to be written out: a body that only throws would be deduced as void and
    // would not fit the handler's signature.
    server_->handlers().add(Channel::Json, "BOOM", [](const SimRequest&, SimContext&) -> SimAnswer {
        throw std::runtime_error("broken handler");
    });
    httplib::Headers h{{"token", "t1"}};
    EXPECT_EQ(post("/cloud/NX002", "{}", h)["data"]["sent"], 1);
    // The JSON channel falls back to the cloud channel's handler of the same code.
    auto j = post("/json/nx002", "{}", h);
    // The 2 shows that both channels reached one handler with one shared state, and that the
    // lower-case code in the path made no difference.
    EXPECT_EQ(j["data"]["sent"], 2);
    EXPECT_EQ(j["data"]["token"], "t1");
    EXPECT_EQ(post("/sxfw/NX002", "{}")["code"], "10404");  // not on the tax-risk channel
    auto boom = post("/json/BOOM", "{}");
    EXPECT_EQ(boom["type"], "FAIL");
    // An exception from a handler becomes an ordinary answer with code 10500. Its HTTP status is
    // 200, or post() would have given null.
    EXPECT_EQ(boom["errorCode"], "10500");
}

// --- XML channel ---------------------------------------------------------------------------------

TEST_F(Channels, XmlEchoZippedAndEncipheredBothWays) {
    // The second file begins with a zero byte, so its length of 8 (three control bytes and
    // "bytes") is given explicitly; built from the literal alone, the string would be empty.
    std::vector<SimFile> files{{"A.xml", "<a>中文</a>"}, {"B.txt", std::string("\0\1\2bytes", 8)}};
    for (bool crypt : {true, false}) {
        SCOPED_TRACE(crypt);
        std::string body = xmlBody(files, crypt, true, kKey);
        ASSERT_FALSE(body.empty());
        // The flags in the head must match the way the body was built, since the server goes by
        // them when it opens DATA.
        auto answer = postXml(*cli_, xmlHead("ECHO", crypt, true), &body, kKey);
        ASSERT_EQ(answer.status, 200);
        EXPECT_EQ(answer.field("HAS_BODY"), "1");
        // The answer is enciphered or plain as the request was; the loop checks both.
        EXPECT_EQ(answer.field("IS_CRYPT"), crypt ? "1" : "0");
        EXPECT_EQ(answer.field("IS_COMPRESS"), "1");
        EXPECT_EQ(answer.field("SJJMFS"), "0004");
        EXPECT_EQ(answer.field("ACTION_CODE"), "ECHO");
        EXPECT_EQ(answer.field("SENDER"), "K001");
        EXPECT_EQ(answer.field("SBMM"), "");  // a password is never sent back
        EXPECT_FALSE(answer.field("CREATE_DATE").empty());
        std::string code = "x", message = "x";
        ASSERT_TRUE(answer.head(code, message));
        EXPECT_EQ(code, "");
        EXPECT_EQ(answer.files["A.xml"], files[0].data);
        EXPECT_EQ(answer.files["B.txt"], files[1].data);
    }
    // What the server saw: the fields in the order sent, the password masked.
    auto last = get("/_sim/last");
    EXPECT_EQ(last["channel"], "xml");
    EXPECT_EQ(last["fieldOrder"][0], "HAS_BODY");
    EXPECT_EQ(last["fieldOrder"][4], "ACTION_CODE");
    EXPECT_EQ(last["fieldOrder"].back(), "token");
    EXPECT_EQ(last["fields"]["SBMM"], "******");
    EXPECT_EQ(last["fields"]["token"], SecretDigest("good-token"));
    EXPECT_EQ(last.dump().find("good-token"), std::string::npos);
    EXPECT_EQ(last["files"].size(), 2u);
}

TEST_F(Channels, XmlScriptedAnswersReplaceTheHandlerUntilRemoved) {
    // Returns the HTTP status, or 0 if no response came, so that a lost connection fails the
    // comparison with 200.
    auto script = [&](const nlohmann::json& j) {
        auto res = cli_->Post("/_sim/script", j.dump(), "application/json");
        return res ? res->status : 0;
    };
    // Deliberately broken XML: it can only come back unchanged if the server passes a scripted
    // head on without parsing it.
    const std::string rawHead = "<SB_HEAD><GGCW><GGCWDM>7</GGCWDM></GGCW>";  // not closed
    ASSERT_EQ(script({{"code", "echo"},
                      {"head", rawHead},
                      {"files", {{{"name", "EXTRA.xml"}, {"data", "<E>乙</E>"}}}}}),
              200);
    std::string body = xmlBody({{"r.xml", "<r/>"}}, true, true, kKey);
    auto answer = postXml(*cli_, xmlHead("ECHO", true, true), &body, kKey);
    EXPECT_EQ(answer.files["SB_HEAD.xml"], rawHead);  // as given, byte for byte
    EXPECT_EQ(answer.files["EXTRA.xml"], "<E>乙</E>");
    // The request's own file is missing, so the script replaced the echo and did not add to it.
    // count() is used because operator[] would insert the name.
    EXPECT_EQ(answer.files.count("r.xml"), 0u);

    // No head and no files: an answer without body.
    ASSERT_EQ(script({{"code", "ECHO"}, {"head", nullptr}}), 200);
    answer = postXml(*cli_, xmlHead("ECHO", true, true), &body, kKey);
    EXPECT_EQ(answer.field("HAS_BODY"), "0");
    EXPECT_TRUE(answer.files.empty());

    // Removed: the built-in echo is back; a reset clears every script as well.
    ASSERT_EQ(script({{"code", "ECHO"}, {"remove", true}}), 200);
    answer = postXml(*cli_, xmlHead("ECHO", true, true), &body, kKey);
    EXPECT_EQ(answer.files["r.xml"], "<r/>");
    // 6012 has no built-in answer. Once the reset has dropped its script, the same request must
    // end as an unknown service with 10404.
    ASSERT_EQ(script({{"code", "6012"}, {"files", {{{"name", "A.xml"}, {"data", "<A/>"}}}}}), 200);
    ASSERT_TRUE(cli_->Post("/_sim/reset", "", "text/plain"));
    answer = postXml(*cli_, xmlHead("6012", true, true), &body, kKey);
    std::string code, message;
    ASSERT_TRUE(answer.head(code, message));
    EXPECT_EQ(code, "10404");

    // Malformed scripts are refused.
    for (const std::string bad : {"[]", "not json", "{\"head\":\"x\"}", "{\"code\":\"A\",\"head\":5}",
                                  "{\"code\":\"A\",\"files\":[{\"data\":\"x\"}]}"}) {
        // The five bodies are an array, plain text, a script without code, a head that is a
        // number, and a file without a name.
        auto res = cli_->Post("/_sim/script", bad, "application/json");
        ASSERT_TRUE(res) << bad;
        EXPECT_EQ(res->status, 400) << bad;
    }
}

TEST_F(Channels, XmlSingleUncompressedFileKeepsItsName) {
    std::string body = xmlBody({{"only.xml", "<x/>"}}, true, false, kKey);
    auto answer = postXml(*cli_, xmlHead("ECHO", true, false), &body, kKey);
    // The file sent as only.xml is expected back as Request_X_1.dat: entry names travel inside a
    // zip, and this body is not zipped.
    EXPECT_EQ(answer.files["Request_X_1.dat"], "<x/>");
    EXPECT_EQ(answer.files.count("SB_HEAD.xml"), 1u);
}

TEST_F(Channels, XmlTestCodesAndUnknownServices) {
    // Without a head there is nothing to read a code from, so ggcwdm and ggcwxx are compared only
    // where hasHead is true.
    struct Case {
        const char* code;
        const char* token;
        bool hasHead;
        const char* ggcwdm;
        const char* ggcwxx;
    };
    const Case cases[] = {
        {"FAIL", "good-token", true, "1001", "测试失败"},
        {"BLANK", "good-token", true, "", ""},  // blanks, which an XML reader drops
        {"TOKEN", "bad", true, "19009", ""},
        {"TOKEN", "good-token", true, "", ""},
        {"NOHEAD", "good-token", false, "", ""},
        {"X777", "good-token", true, "10404", "未知的服务代码：X777"},
    };
    std::string body = xmlBody({{"r.xml", "<r/>"}}, true, true, kKey);
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.code) + " " + c.token);
        auto head = xmlHead(c.code, true, true);
        for (auto& f : head)
            if (f.first == "token") f.second = c.token;
        auto answer = postXml(*cli_, head, &body, kKey);
        ASSERT_EQ(answer.status, 200);
        std::string code, message;
        // The result of head() is itself the expectation: NOHEAD must yield none. A mismatch ends
        // the test before code and message are used.
        ASSERT_EQ(answer.head(code, message), c.hasHead);
        if (!c.hasHead) {
            EXPECT_EQ(answer.files.count("RESULT.xml"), 1u);
            continue;
        }
        EXPECT_EQ(code, c.ggcwdm);
        EXPECT_EQ(message, c.ggcwxx);
        if (std::string(c.code) == "BLANK") {
            // The parsed code above is empty, but the raw bytes must still hold the three blanks,
            // or BLANK would test the same as an empty element.
            EXPECT_NE(answer.files["SB_HEAD.xml"].find("<GGCWDM>   </GGCWDM>"), std::string::npos);
        }
    }
}

// Takes SLOW through the XML exchange: an enciphered first request, two plain feedback polls, then
// a serial that was never sent. The code goes 10042, 10042, empty, and 10044 for the unknown
// serial.
TEST_F(Channels, XmlFeedbackExchange) {
    auto head = xmlHead("SLOW", true, true);
    head.emplace_back("YBFK", "N");
    head.emplace_back("YBLSH", "X-9");
    std::string body = xmlBody({{"decl.xml", "<decl>1</decl>"}}, true, true, kKey);
    std::string code, message;
    auto first = postXml(*cli_, head, &body, kKey);
    ASSERT_TRUE(first.head(code, message));
    EXPECT_EQ(code, "10042");
    EXPECT_EQ(first.field("YBLSH"), "X-9");

    // Feedback requests go unencrypted (IS_CRYPT "0") with YBFK "Y".
    auto fk = xmlHead("SLOW", false, true);
    fk.emplace_back("YBFK", "Y");
    fk.emplace_back("YBLSH", "X-9");
    std::string plain = xmlBody({{"decl.xml", "<decl>1</decl>"}}, false, true, kKey);
    auto poll1 = postXml(*cli_, fk, &plain, kKey);
    EXPECT_EQ(poll1.field("IS_CRYPT"), "0");
    ASSERT_TRUE(poll1.head(code, message));
    EXPECT_EQ(code, "10042");
    auto poll2 = postXml(*cli_, fk, &plain, kKey);
    ASSERT_TRUE(poll2.head(code, message));
    EXPECT_EQ(code, "");
    EXPECT_EQ(poll2.files["decl.xml"], "<decl>1</decl>");
    // The first request and both polls count under SLOW, which makes 3.
    EXPECT_EQ(get("/_sim/count?code=SLOW&channel=xml")["count"], 3);

    for (auto& f : fk)
        if (f.first == "YBLSH") f.second = "never-sent";
    auto unknown = postXml(*cli_, fk, &plain, kKey);
    ASSERT_TRUE(unknown.head(code, message));
    EXPECT_EQ(code, "10044");
}

TEST_F(Channels, XmlBadInputGetsAnErrorAnswer) {
    std::vector<SimFile> files{{"a.xml", "<a/>"}};
    std::string wrongKey = xmlBody(files, true, true, "another-key");
    // Enciphered with the right key but not zipped, while the head announces compression. It
    // passes deciphering and fails at unpacking, hence 9002 and not the 9001 of the wrong key.
    std::string notZip = xmlBody({{"a.xml", "this is not a zip"}}, true, false, kKey);
    // An archive whose entry climbs out of the folder.
    const TempFolder tmp("taxsim-test-");
    std::string evilZip = (tmp / "evil.zip").string();
    {
        int err = 0;
        zip_t* z = zip_open(evilZip.c_str(), ZIP_CREATE | ZIP_TRUNCATE, &err);
        ASSERT_NE(z, nullptr);
        static const char text[] = "escaped";
        // The last argument 0 leaves the buffer's ownership here, so it must live until zip_close
        // has read it; being static, it does. The length leaves out the closing zero byte.
        zip_source_t* src = zip_source_buffer(z, text, sizeof text - 1, 0);
        ASSERT_GE(zip_file_add(z, "../../escaped.txt", src, ZIP_FL_ENC_UTF_8), 0);
        // libzip writes the archive only on close, so the file can be read back only after this.
        ASSERT_EQ(zip_close(z), 0);
    }
    std::string evil;
    {
        std::ifstream in(evilZip, std::ios::binary);
        evil.assign(std::istreambuf_iterator<char>(in), {});
    }
    // This case is paired with the body of the wrong key and still expects 9999, so a missing
    // ACTION_CODE must be reported before any deciphering.
    auto noCode = xmlHead("", true, true);
    struct Case {
        const char* what;
        Fields head;
        // A null pointer sends the form without DATA. Otherwise it points to one of the strings
        // above, which have to outlive the table.
        const std::string* body;
        const char* code;
    };
    const Case cases[] = {
        {"wrong key", xmlHead("ECHO", true, true), &wrongKey, "9001"},
        {"not a zip", xmlHead("ECHO", true, true), &notZip, "9002"},
        {"zip slip", xmlHead("ECHO", false, true), &evil, "9002"},
        {"no ACTION_CODE", noCode, &wrongKey, "9999"},
        {"no DATA", xmlHead("ECHO", true, true), nullptr, "9999"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto answer = postXml(*cli_, c.head, c.body, kKey);
        // These errors are reported inside the envelope, in the head's code and message; the HTTP
        // status stays 200.
        ASSERT_EQ(answer.status, 200);
        std::string code, message;
        ASSERT_TRUE(answer.head(code, message));
        EXPECT_EQ(code, c.code);
        EXPECT_FALSE(message.empty());
    }
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::temp_directory_path() / "escaped.txt"));

    // A form that is not one: an HTTP error, and the server carries on.
    auto broken = cli_->Post("/action", "--zzz\r\nContent-Disposition: form-data; name=\"A\"\r\n\r\nx",
                             "multipart/form-data; boundary=yyy");
    // As with the oversized post, a missing response is tolerated, but one that arrives must carry
    // the error status.
    if (broken) {
        EXPECT_EQ(broken->status, 400);
    }
    auto noBoundary = cli_->Post("/action", "abc", "multipart/form-data");
    if (noBoundary) {
        EXPECT_EQ(noBoundary->status, 400);
    }
    std::string huge(300 * 1024, 'z');
    auto tooBig = postXml(*cli_, xmlHead("ECHO", false, false), &huge, kKey);
    EXPECT_TRUE(tooBig.status == 413 || tooBig.status == 0);
    // The climbing archive serves once more as a sign of life: its refusal is an envelope with
    // status 200, so the server is still answering after the broken and oversized forms.
    auto fine = postXml(*cli_, xmlHead("ECHO", false, true), &evil, kKey);
    EXPECT_EQ(fine.status, 200);
}
