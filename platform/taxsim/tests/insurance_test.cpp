// The insurance information platform's services of the stand-in over loopback HTTP: the credential
// request and its checks, the credential every other exchange needs, the downloads from the state
// or the defaults, the uploads' shape checks and the body kept, and the state's refusals and
// whole-body answers.
#include <gtest/gtest.h>
#include <httplib.h>

#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "kernel/rtl/base64.h"
#include "platform/taxsim/server.h"

using namespace qwt::taxsim;

namespace insurance_test {

using ojson = nlohmann::ordered_json;

// Sent both as djxh in the credential request and as the qydjxh header of later exchanges. The two
// must agree, because a credential is accepted only with the number it was issued to.
constexpr const char* kDjxh = "10011234567890";
// The sbmm the server accepts as long as no no005.password has been seeded.
constexpr const char* kEmptyDigest = "d41d8cd98f00b204e9800998ecf8427e";

// The data member must be the Base64 form of the same number as djxh, so a change to one needs the
// matching change to the other. With the default sbmm the body is accepted by a server whose
// password is unseeded.
ojson credentialBody(const std::string& sbmm = kEmptyDigest) {
    return {{"yblsh", "YB-1"},   {"djxh", kDjxh},  {"nsrsbh", "91110000TEST00001X"},
            {"rzfs", "0001"},    {"sbmm", sbmm},   {"data", qwt::Base64EncodeStr(kDjxh)}};
}

// A J025 body that passes every check, so a test can alter one member and know which rule caused
// the refusal. Amounts are strings on purpose: bqkcje sent as the number 200 is refused, while
// "200" passes.
ojson healthUpload() {
    return {{"pzzldm", "BDA0610135"},
            {"skssqq", "2024-03-01"},
            {"skssqz", "2024-03-31"},
            {"fbscsj", "2024-04-10 09:30:00"},
            {"mxsjx", ojson::array({{{"xm", "张伟"}, {"gj", "156"}, {"zjlx", "201"}, {"zjhm", "110101198503120025"},
                                     {"ssyhm", "201901011234567801"}, {"bdsxrq", "2019-01-01"}, {"ndbf", "2400"},
                                     {"ydbf", "200"}, {"bqkcje", "200"}}})}};
}

// The J061 counterpart, also valid as it stands. It needs tbrsf at the top level, and the row's
// sbkcyfq must be a full date: "2024-03-01" passes, "2024-03" does not.
ojson pensionUpload() {
    return {{"pzzldm", "BDA0610135"},
            {"tbrsf", "扣缴义务人"},
            {"skssqq", "2024-03-01"},
            {"skssqz", "2024-03-31"},
            {"fbscsj", "2024-04-10 09:30:00"},
            {"mxsjx", ojson::array({{{"xm", "李娜"}, {"gj", "156"}, {"zjlx", "201"}, {"zjhm", "110105199007150030"},
                                     {"syylzhbh", "YLZH20190002"}, {"bsjym", "C3D4"}, {"sbkcyfq", "2024-03-01"},
                                     {"sbkcyfz", "2024-03-31"}, {"ydbf", "300"}, {"bqkcje", "800.5"}}})}};
}

// Keeps the raw body beside the parsed one, because some answers are not JSON and can only be
// compared as text. A status of 0 means no reply came back.
struct Answer {
    int status = 0;
    std::string body;
    nlohmann::json json;
    // The is_object() test is needed because value() throws on anything but an object. A missing
    // reply or a non-JSON body thus gives "", which matches neither SUCCESS nor FAIL.
    std::string type() const { return json.is_object() ? json.value("type", "") : ""; }
};

// gtest builds a new fixture for each test, so every test starts its own server and the entries it
// seeds are meant for that server alone.
class InsuranceServices : public ::testing::Test {
protected:
    void SetUp() override {
        TaxSimOptions opt;
        opt.fileKey = "test-file-key";
        server_ = std::make_unique<TaxSimServer>(opt);
        // A fatal failure here leaves SetUp before the client exists, and gtest then skips the
        // test body, so cli_ is not used while null.
        ASSERT_TRUE(server_->start()) << server_->lastError();
        // The port is read only after start() has succeeded.
        cli_ = std::make_unique<httplib::Client>("127.0.0.1", server_->port());
    }

    Answer post(const std::string& path, const ojson& body, const httplib::Headers& headers) {
        auto res = cli_->Post(path.c_str(), headers, body.dump(), "application/json;charset=UTF-8");
        Answer a;
        // A failed exchange returns the default Answer, so the caller's expectations fail instead
        // of a null result being dereferenced.
        if (!res) return a;
        a.status = res->status;
        a.body = res->body;
        // With exceptions turned off, text that isn't JSON parses to a discarded value, for which
        // is_object() is false.
        a.json = nlohmann::json::parse(res->body, nullptr, false);
        return a;
    }
    // An empty token leaves the header out altogether instead of sending it blank.
    Answer requestCredential(const ojson& body, const std::string& token = "good-token") {
        httplib::Headers h;
        if (!token.empty()) h.emplace("token", token);
        return post("/cloud/NO005", body, h);
    }
    // A credential issued to the test agent.
    std::string credential() {
        // Each call obtains a new credential and so also moves sfpz.last on. The check is an
        // EXPECT because gtest's ASSERT macros return without a value and can't be used in a
        // function that returns a string.
        Answer a = requestCredential(credentialBody());
        EXPECT_EQ(a.type(), "SUCCESS") << a.body;
        return a.json.is_object() ? a.json.value("data", "") : "";
    }
    // An empty sfpz or agent drops that header, which is how the tests send a request with no
    // credential.
    Answer platform(const std::string& code, const ojson& body, const std::string& sfpz,
                    const std::string& agent = kDjxh) {
        httplib::Headers h;
        if (!sfpz.empty()) h.emplace("sfpz", sfpz);
        if (!agent.empty()) h.emplace("qydjxh", agent);
        return post("/sxfw/" + code, body, h);
    }
    // A failed ASSERT returns from this helper only; the calling test carries on and is still
    // reported as failed.
    void state(const nlohmann::json& entries) {
        auto res = cli_->Post("/_sim/state", entries.dump(), "application/json");
        ASSERT_TRUE(res && res->status == 200);
    }
    std::string stateOf(const std::string& key) {
        auto res = cli_->Get(("/_sim/state?key=" + key).c_str());
        if (!res || res->status != 200) return "<unreadable>";
        auto j = nlohmann::json::parse(res->body, nullptr, false);
        // Anything but a string under the key falls back to the whole reply, so a failed
        // comparison shows what the server really sent.
        return j.is_object() && j.contains(key) && j[key].is_string() ? j[key].get<std::string>() : res->body;
    }

    std::unique_ptr<TaxSimServer> server_;
    // Declared after server_, so it is destroyed first and the client is gone before the server.
    std::unique_ptr<httplib::Client> cli_;
};


TEST_F(InsuranceServices, CredentialRequestIsCheckedAndEachAnswerIsAFreshCredential) {
    struct Case {
        const char* what;
        ojson change;  // members replaced
        const char* message;
    };
    const Case cases[] = {
        {"no serial", {{"yblsh", ""}}, "请求参数不完整。"},
        {"no agent code", {{"nsrsbh", ""}}, "请求参数不完整。"},
        {"another way of proving", {{"rzfs", "0002"}}, "认证方式不正确。"},
        {"data not the registration number in Base64", {{"data", kDjxh}}, "认证数据与登记序号不符。"},
        {"wrong declaration password", {{"sbmm", "Sbmm1234"}}, "申报密码错误，无法获取身份凭证。"},
    };
    for (const auto& c : cases) {
        ojson body = credentialBody();
        // Overwrites members of an otherwise valid body. Each case changes just one, so the
        // expected message can be traced to it.
        for (const auto& [k, v] : c.change.items()) body[k] = v;
        Answer a = requestCredential(body);
        EXPECT_EQ(a.type(), "FAIL") << c.what;
        EXPECT_EQ(a.json.value("errorMessage", ""), c.message) << c.what;
    }
    EXPECT_EQ(requestCredential(credentialBody(), "").json.value("errorCode", ""), "19009") << "no login token";

    // The digest of an empty text is taken in either case; each answer is a new credential.
    Answer first = requestCredential(credentialBody("D495655882F9D46F63A4F23FEACB0C09"));
    ASSERT_EQ(first.type(), "SUCCESS") << first.body;
    const std::string one = first.json.value("data", "");
    const std::string two = credential();
    EXPECT_GE(one.size(), 20u);
    EXPECT_NE(one, two);
    // Holds only because credential() was the latest request: the entry follows the newest
    // credential, not the first.
    EXPECT_EQ(stateOf(std::string("sfpz.last.") + kDjxh), two);

    // A password of the state's replaces the default.
    state({{"no005.password", "abc123"}});
    EXPECT_EQ(requestCredential(credentialBody()).type(), "FAIL");
    EXPECT_EQ(requestCredential(credentialBody("abc123")).type(), "SUCCESS");
    // Not a service of the JSON channel.
    EXPECT_EQ(post("/doza/json/NO005", credentialBody("abc123"), {{"token", "good-token"}}).json.value("errorCode", ""),
              "10404");
}

TEST_F(InsuranceServices, EveryPlatformExchangeNeedsACredentialIssuedToTheAgent) {
    const std::string sfpz = credential();
    const ojson period = {{"skssqq", "2024-03-01"}, {"skssqz", "2024-03-31"}};
    struct Case {
        const char* code;
        ojson body;
    };
    const Case cases[] = {{"NO009", period}, {"NO010", period}, {"J025", healthUpload()}, {"J061", pensionUpload()}};
    for (const auto& c : cases) {
        // The third variant sends a genuine credential with a different qydjxh, which shows that
        // the credential is tied to its agent and not merely looked up.
        for (const auto& [what, header, agent] :
             {std::tuple<const char*, std::string, std::string>{"none", "", kDjxh},
              {"never issued", "SFPZ-FORGED", kDjxh},
              {"issued to another agent", sfpz, "10029990000001"}}) {
            Answer a = platform(c.code, c.body, header, agent);
            EXPECT_EQ(a.type(), "FAIL") << c.code << ": " << what;
            EXPECT_EQ(a.json.value("content", ""), "身份凭证无效，请重新获取身份凭证。") << c.code << ": " << what;
        }
        // The same body now passes, so the refusals above came from the credential alone. One
        // credential serves all four codes.
        Answer ok = platform(c.code, c.body, sfpz);
        EXPECT_EQ(ok.type(), "SUCCESS") << c.code << ": " << ok.body;
    }
}

TEST_F(InsuranceServices, DownloadsAnswerTheStatesPoliciesElseTheDefaults) {
    const std::string sfpz = credential();
    const ojson period = {{"skssqq", "2024-03-01"}, {"skssqz", "2024-03-31"}};

    // The default lists must be read before state() seeds any policies, since seeded entries take
    // their place.
    Answer health = platform("NO009", period, sfpz);
    ASSERT_EQ(health.type(), "SUCCESS") << health.body;
    ASSERT_TRUE(health.json["data"].is_array());
    EXPECT_EQ(health.json["data"].size(), 3u);
    for (const char* member : {"sxclsjid", "xm", "gj", "zjlx", "zjhm", "ssyhm", "ndbf", "ydbf", "ndkdkbf", "ydkdkbf",
                               "bdsxrq", "sjxgsj"})
        EXPECT_TRUE(health.json["data"][0].contains(member)) << member;
    Answer pension = platform("NO010", period, sfpz);
    ASSERT_EQ(pension.type(), "SUCCESS") << pension.body;
    EXPECT_EQ(pension.json["data"].size(), 2u);
    for (const char* member : {"sxclsjid", "syylzhbh", "bsjym", "ydpjbf", "jfqq", "jfzq", "sbkcyf"})
        EXPECT_TRUE(pension.json["data"][0].contains(member)) << member;

    // Seeded lists come back as they stand, an empty one included.
    const nlohmann::json seeded = nlohmann::json::array({{{"sxclsjid", "S1"}, {"xm", "赵六"}, {"ndbf", "1234.5"}}});
    // The seeded row has only three members and must come back without the others filled in. The
    // empty array must not be taken for "nothing seeded", which would bring back the two default
    // rows.
    state({{"no009.policies", seeded}, {"no010.policies", nlohmann::json::array()}});
    EXPECT_EQ(platform("NO009", period, sfpz).json["data"], seeded);
    Answer empty = platform("NO010", period, sfpz);
    EXPECT_EQ(empty.type(), "SUCCESS");
    EXPECT_EQ(empty.json["data"], nlohmann::json::array());

    // The period must be two dates in order.
    for (const ojson& bad : {ojson{{"skssqq", "2024-03-01"}}, ojson{{"skssqq", "202403"}, {"skssqz", "2024-03-31"}},
                             ojson{{"skssqq", "2024-03-31"}, {"skssqz", "2024-03-01"}}}) {
        Answer a = platform("NO009", bad, sfpz);
        EXPECT_EQ(a.type(), "FAIL") << bad.dump();
        EXPECT_EQ(a.json.value("content", ""), "税款所属期不正确。");
    }
}

TEST_F(InsuranceServices, UploadsCheckTheBodysShapeAndKeepTheLastOneThatPassed) {
    const std::string sfpz = credential();
    struct Case {
        const char* what;
        const char* code;
        ojson body;
        const char* message;  // empty: accepted
    };
    auto health = [](const char* key, const ojson& value) {
        ojson b = healthUpload();
        b[key] = value;
        return b;
    };
    // A null value stands for removing the member, so this helper can't send a JSON null.
    auto healthRow = [](const char* key, const ojson& value) {
        ojson b = healthUpload();
        if (value.is_null()) b["mxsjx"][0].erase(key);
        else b["mxsjx"][0][key] = value;
        return b;
    };
    auto pensionRow = [](const char* key, const ojson& value) {
        ojson b = pensionUpload();
        if (value.is_null()) b["mxsjx"][0].erase(key);
        else b["mxsjx"][0][key] = value;
        return b;
    };
    // Built by hand because tbrsf sits at the top level, where pensionRow doesn't reach.
    ojson noFiler = pensionUpload();
    noFiler.erase("tbrsf");
    // Row messages count from 1, so a fault in mxsjx[0] is reported as 第1条. The out-of-order case
    // ends on 2024-02-29, a real date in a leap year, so only the order is wrong.
    const Case cases[] = {
        {"health row without ndbf", "J025", healthRow("ndbf", nullptr), ""},
        {"no rows at all", "J025", health("mxsjx", ojson::array()), ""},
        {"another report code", "J025", health("pzzldm", "A061005019"), "报表种类代码不正确。"},
        {"period out of order", "J025", health("skssqz", "2024-02-29"), "税款所属期不正确。"},
        {"no submission time", "J025", health("fbscsj", ""), "发布上传时间不正确。"},
        {"rows not a list", "J025", health("mxsjx", "x"), "缺少明细数据。"},
        {"row without its code", "J025", healthRow("ssyhm", nullptr), "第1条明细缺少ssyhm。"},
        {"negative monthly premium", "J025", healthRow("ydbf", "-1"), "第1条明细的ydbf不是有效金额。"},
        {"amount as a number", "J025", healthRow("bqkcje", 200), "第1条明细的bqkcje不是有效金额。"},
        {"pension without the filer's role", "J061", noFiler, "填报人身份不正确。"},
        {"pension month not a date", "J061", pensionRow("sbkcyfq", "2024-03"), "第1条明细申报扣除月份不正确。"},
        {"pension row without its check code", "J061", pensionRow("bsjym", nullptr), "第1条明细缺少bsjym。"},
    };
    for (const auto& c : cases) {
        Answer a = platform(c.code, c.body, sfpz);
        if (*c.message == '\0') {
            EXPECT_EQ(a.type(), "SUCCESS") << c.what << ": " << a.body;
        } else {
            EXPECT_EQ(a.type(), "FAIL") << c.what;
            EXPECT_EQ(a.json.value("content", ""), c.message) << c.what;
        }
    }

    // The last accepted body of each code is kept as sent, names and numbers readable.
    ASSERT_EQ(platform("J025", healthUpload(), sfpz).type(), "SUCCESS");
    ASSERT_EQ(platform("J061", pensionUpload(), sfpz).type(), "SUCCESS");
    // Both sides are compared as plain json values, so member order doesn't matter. An unreadable
    // entry parses to a discarded value and fails the comparison.
    EXPECT_EQ(nlohmann::json::parse(stateOf("j025.last"), nullptr, false), nlohmann::json(healthUpload()));
    EXPECT_EQ(nlohmann::json::parse(stateOf("j061.last"), nullptr, false), nlohmann::json(pensionUpload()));
}

TEST_F(InsuranceServices, StateRefusalsAndWholeBodyAnswers) {
    const std::string sfpz = credential();
    const ojson period = {{"skssqq", "2024-03-01"}, {"skssqz", "2024-03-31"}};
    // The single space checks that a blank but non-empty answer is still sent as it stands.
    state({{"j061.refuse", "上传通道维护中"}, {"no009.answer", "<html>bad gateway</html>"}, {"no010.answer", " "}});
    Answer refused = platform("J061", pensionUpload(), sfpz);
    EXPECT_EQ(refused.type(), "FAIL");
    EXPECT_EQ(refused.json.value("content", ""), "上传通道维护中");
    EXPECT_EQ(platform("NO009", period, sfpz).body, "<html>bad gateway</html>");
    EXPECT_EQ(platform("NO010", period, sfpz).body, " ");
    // The credential is still checked first.
    EXPECT_EQ(platform("NO009", period, "SFPZ-FORGED").type(), "FAIL");
    // Has to follow the credential() call at the top, because from here on NO005 answers with this
    // text and issues nothing usable.
    state({{"no005.answer", "not json"}});
    EXPECT_EQ(requestCredential(credentialBody()).body, "not json");
}

}  // namespace insurance_test
