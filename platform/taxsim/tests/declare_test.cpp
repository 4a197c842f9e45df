// The monthly return's services of the stand-in over loopback HTTP: the send's checks of the
// archive and the return's totals, the feedback polls and outcomes, the state, the invalidation
// and the payment result, each driven by the state keys a test or a person trying the program sets.
#include <gtest/gtest.h>
#include <httplib.h>

#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <utility>
#include <vector>

#include "kernel/rtl/base64.h"
#include "platform/taxsim/server.h"
#include "platform/taxsim/tests/support.h"

using namespace qwt::taxsim;

namespace declare_test {

using Row = std::vector<std::pair<std::string, std::string>>;

// A return of March 2024 with the rows' elements and the totals as given, in the client's layout.
std::string returnXml(const std::vector<Row>& rows, const Row& totals, const std::string& skssqq = "2024-03-01") {
    // Names and values are joined in without escaping, so callers pass text that is already valid
    // XML. The end of the period is fixed at 2024-03-31; only its start can be varied, which is
    // how a return for another month is made.
    std::string x = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<taxML xsi:type=\"zhsdykyjbgbYwbw\" "
                    "xmlns=\"http://www.chinatax.gov.cn/dataspec/\" "
                    "xmlns:xsi=\"http://www.w3.org/2001/XMLSchema-instance\"><head><sblxDm>0</sblxDm><skssqq>" +
                    skssqq + "</skssqq><skssqz>2024-03-31</skssqz></head><body><zhsdykyjbgbLjMxLb>";
    int xh = 0;
    for (const auto& row : rows) {
        x += "<zhsdykyjbgbLjMx><xh>" + std::to_string(++xh) + "</xh>";
        // Elements follow the order of the pairs, and only those given are written. A case can
        // thus leave an amount out, send it empty or put in something that is no number.
        for (const auto& [name, value] : row) x += "<" + name + ">" + value + "</" + name + ">";
        x += "</zhsdykyjbgbLjMx>";
    }
    // With no totals given, the opening and closing tags stand directly side by side, which is the
    // exact text withoutTotals() searches for.
    x += "</zhsdykyjbgbLjMxLb><zhsdykyjbgbLjMxHj>";
    for (const auto& [name, value] : totals) x += "<" + name + ">" + value + "</" + name + ">";
    return x + "</zhsdykyjbgbLjMxHj></body><bodyAffix>text</bodyAffix></taxML>";
}

// Two payees whose tax to pay sums to 177.30.
std::string goodReturn() {
    // The sums are 15000 + 0.10 = 15000.10, 387.1 + nothing = 387.10 and 177.2 + 0.1 = 177.30. The
    // empty amount counts as zero, and the differing numbers of decimals show that values are
    // compared and not texts. sl1 has no total.
    return returnXml({{{"bqsre", "15000"}, {"ljynse", "387.1"}, {"ybtse", "177.2"}, {"sl1", "0.03"}},
                      {{"bqsre", "0.10"}, {"ljynse", ""}, {"ybtse", "0.1"}, {"sl1", "0.1"}}},
                     {{"hjBqsre", "15000.10"}, {"hjLjynse", "387.10"}, {"hjYbtse", "177.30"}});
}

// Works only on a return built with empty totals. Otherwise find() gives npos and erase() throws
// std::out_of_range.
std::string withoutTotals(std::string taxml) {
    const std::string empty = "<zhsdykyjbgbLjMxHj></zhsdykyjbgbLjMxHj>";
    return taxml.erase(taxml.find(empty), empty.size());
}

// Packs without enciphering, so the result is the bare zip archive that the return's service
// expects inside its Base64 text.
std::string zipOf(const std::vector<SimFile>& files) { return taxsim_test::xmlBody(files, false, true, ""); }

// The entry name carries the same A061005019 that sendBody() puts into ywlxDm; the service looks
// for the return under that name.
std::string ywbwOf(const std::string& taxml) { return qwt::Base64EncodeStr(zipOf({{"TaxMLBd_A061005019.xml", taxml}})); }

// A complete request that is accepted when ywbw holds a good return, so a test can spoil one
// member and know what caused the refusal. Its period agrees with the default one of returnXml().
nlohmann::ordered_json sendBody(const std::string& yblsh, const std::string& ywbw) {
    return {{"yblsh", yblsh},     {"djxh", "10011234567890"}, {"nsrsbh", "91110000TEST00001X"},
            {"sblx", "0"},        {"ysblsh", ""},             {"bmbh", "BM001"},
            {"ywbw", ywbw},       {"skssqq", "2024-03-01"},   {"skssqz", "2024-03-31"},
            {"swjgDm", "11101000000"}, {"ywlxDm", "A061005019"}};
}

using Answer = taxsim_test::JsonAnswer;

// One helper for each service, all posting to the cloud channel. The usual path is a send (ND002),
// feedback polls (ND003) until the serials sblsh and sbxh are known, then the state and
// invalidation by sblsh and the payment by sbxh.
class DeclareServices : public taxsim_test::JsonServiceTest {
protected:
    // An empty token leaves the header out altogether, which is how a request without login is
    // made.
    Answer post(const std::string& code, const nlohmann::ordered_json& body, const std::string& token = "good-token") {
        httplib::Headers h;
        if (!token.empty()) h.emplace("token", token);
        return postJson("/cloud/" + code, body, h);
    }
    // Sends a good return under yblsh and polls once past the default "still processing".
    nlohmann::json declared(const std::string& yblsh, const std::string& taxml = goodReturn()) {
        // EXPECT is used because ASSERT cannot stand in a function that returns a value. The
        // sequence relies on exactly one poll being answered with 10042, so a test that changed
        // nd003.polls must set it back to 1 before calling this.
        EXPECT_EQ(post("ND002", sendBody(yblsh, ywbwOf(taxml))).json["type"], "SUCCESS");
        EXPECT_EQ(feedback(yblsh).json["errorCode"], "10042");
        return feedback(yblsh).json;
    }
    // Each call counts as a poll of the serial, so an extra call in a test can move a declaration
    // from processing to its outcome.
    Answer feedback(const std::string& yblsh) { return post("ND003", {{"djxh", "10011234567890"}, {"yblsh", yblsh}}); }
    Answer stateOf(const std::string& sblsh) {
        return post("ND004", {{"djxh", "10011234567890"}, {"bmbh", "BM001"}, {"sblsh", sblsh}});
    }
    // Only the start of the period can be varied, to send a request that does not match the
    // declaration.
    Answer invalidate(const std::string& sblsh, const std::string& skssqq = "2024-03-01") {
        return post("ND005", {{"ywlxDm", "A061005019"}, {"bmbh", "BM001"}, {"sblsh", sblsh}, {"skssqq", skssqq},
                              {"skssqz", "2024-03-31"}, {"swjgDm", "11101000000"}});
    }
    // Takes the sbxh from the feedback data and not the sblsh that the state and invalidation
    // requests use.
    Answer payment(const std::string& sbxh) {
        return post("NM002", {{"nsrlxDm", "1"}, {"btzdwdjxh", ""}, {"nsrdah", "10011234567890"}, {"sbxh", sbxh}});
    }
};

}  // namespace declare_test

using namespace declare_test;

// Each case sends one request under a fresh serial and then asks for its feedback. An accepted
// send must be found as still processing (10042), and a refused one must have left nothing behind
// (10044).
TEST_F(DeclareServices, SendRefusesWhatTheServersRefuseWithTheReason) {
    const std::string bad = "申报数据包无法解压：";
    struct Case {
        const char* what;
        std::string ywbw;
        nlohmann::ordered_json change;  // members replaced in the request
        std::string message;            // empty: accepted; else the refusal starts with it
    };
    // Expected texts quote the computed figures: rows of 50 and 40 against a total of 100.00 must
    // be reported as 100.00 against 90.00. Where a text ends in a colon or is cut short, only that
    // beginning is fixed.
    const Case cases[] = {
        {"totals equal the rows' exact sums", ywbwOf(goodReturn()), {}, ""},
        {"a total the rows do not carry is not checked",
         ywbwOf(returnXml({{{"ybtse", "10"}}}, {{"hjYbtse", "10.00"}, {"hjBqfy", "999.00"}})), {}, ""},
        {"schedules beside the return",
         qwt::Base64EncodeStr(zipOf({{"TaxMLBd_A061005019.xml", goodReturn()}, {"TaxMLBd_A061001051.xml", "<taxML/>"}})),
         {}, ""},
        {"a total off by a cent",
         ywbwOf(returnXml({{{"ljynse", "50"}}, {{"ljynse", "40"}}}, {{"hjLjynse", "100.00"}})), {},
         "申报表合计行【hjLjynse】与明细合计不一致：合计100.00，明细合计90.00。"},
        {"the first faulty total is named",
         ywbwOf(returnXml({{{"bqsre", "1"}, {"ybtse", "2"}}}, {{"hjBqsre", "1.00"}, {"hjYbtse", "2.01"}})), {},
         "申报表合计行【hjYbtse】与明细合计不一致：合计2.01，明细合计2.00。"},
        {"an amount that is no number", ywbwOf(returnXml({{{"ybtse", "1O"}}}, {{"hjYbtse", "10"}})), {},
         "申报表明细行【ybtse】的金额【1O】不是有效金额。"},
        {"an amount past the cent", ywbwOf(returnXml({{{"ybtse", "1.005"}}}, {{"hjYbtse", "1.005"}})), {},
         "申报表合计行【hjYbtse】的金额【1.005】不是有效金额。"},
        {"no totals", ywbwOf(withoutTotals(returnXml({{{"ybtse", "1"}}}, {}))), {}, "申报表缺少合计行。"},
        {"another month in the return", ywbwOf(returnXml({}, {}, "2024-02-01")), {}, "申报表的税款所属期与申报请求不一致。"},
        {"malformed XML", ywbwOf("<taxML><head>"), {}, "申报表报文不是有效的XML："},
        {"no return in the archive", qwt::Base64EncodeStr(zipOf({{"TaxMLBd_A061001051.xml", "<taxML/>"}})), {},
         "申报数据包中缺少申报表TaxMLBd_A061005019.xml。"},
        {"a file that is no schedule",
         qwt::Base64EncodeStr(zipOf({{"TaxMLBd_A061005019.xml", goodReturn()}, {"notes.txt", "x"}})), {},
         "申报数据包中的文件【notes.txt】无法识别。"},
        {"not an archive", qwt::Base64EncodeStr("PK not a zip at all"), {}, bad},
        {"not Base64", "%%%%", {}, "申报数据ywbw不是有效的Base64编码。"},
        {"wrong business type", ywbwOf(goodReturn()), {{"ywlxDm", "A061005099"}}, "申报请求的业务类型代码ywlxDm有误。"},
        {"another kind's return", ywbwOf(goodReturn()), {{"ywlxDm", "A061005020"}},
         "申报数据包中缺少申报表TaxMLBd_A061005020.xml。"},
        {"a period that is no month", ywbwOf(goodReturn()), {{"skssqz", "2024-03-30"}}, "申报请求的税款所属期有误"},
        {"an amendment without its original", ywbwOf(goodReturn()), {{"sblx", "1"}}, "更正申报须提供原申报流水号ysblsh。"},
        {"no serial", ywbwOf(goodReturn()), {{"yblsh", ""}}, "申报请求参数不完整"},
    };
    int n = 0;
    for (const auto& c : cases) {
        const std::string name = c.what;
        const std::string& message = c.message;
        auto body = sendBody("YB-" + std::to_string(++n), c.ywbw);
        // Replaces single members of the good request. A case with no change holds JSON null,
        // whose items() is empty, so the loop does nothing.
        for (const auto& [k, v] : c.change.items()) body[k] = v;
        const auto a = post("ND002", body);
        ASSERT_EQ(a.status, 200) << name;
        if (message.empty()) {
            EXPECT_EQ(a.json["type"], "SUCCESS") << name << ": " << a.json.value("errorMessage", "");
            EXPECT_EQ(feedback(body["yblsh"]).json["errorCode"], "10042") << name << ": kept for the feedback";
        } else {
            EXPECT_EQ(a.json["type"], "ERROR") << name;
            // rfind with position 0 matches at the very start only, so this tests for a prefix and
            // leaves the detail after it open.
            EXPECT_EQ(a.json.value("errorMessage", "").rfind(message, 0), 0u) << name << ": " << a.json.value("errorMessage", "");
            // For the case without a serial this asks with an empty yblsh, which must be unknown
            // as well.
            EXPECT_EQ(feedback(body["yblsh"]).json["errorCode"], "10044") << name << ": nothing kept";
        }
    }
    // Without a login the servers do not look at the request.
    EXPECT_EQ(post("ND002", sendBody("YB-x", ywbwOf(goodReturn())), "").json["errorCode"], "19009");
}

// The non-resident return of March 2024: its own row list, rows and totals.
std::string fjmReturnXml(const std::vector<Row>& rows, const Row& totals) {
    // Builds the return in the resident layout and renames its elements, opening and closing tags
    // alike, so <zhsdykyjbgbLjMxHj> becomes <fjmdkdjbgbMxHj>. The type name on the root is changed
    // too. Both kinds therefore share one builder and differ in names only.
    std::string x = returnXml(rows, totals);
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"zhsdykyjbgbLjMxLb", "fjmdkdjbgbMxLb"},
                                   {"zhsdykyjbgbLjMxHj", "fjmdkdjbgbMxHj"}, {"zhsdykyjbgbLjMx", "fjmdkdjbgbMx"},
                                   {"zhsdykyjbgbYwbw", "fjmdkdjbgbYwbw"}})
        for (auto at = x.find(from); at != std::string::npos; at = x.find(from, at + to.size())) x.replace(at, from.size(), to);
    return x;
}

TEST_F(DeclareServices, TheNonResidentReturnIsCheckedByItsOwnRowsAndTotals) {
    // The sums are 30000 + 2000 = 32000.00 for sre and 3590 + 200 = 3790.00 for ybtse. The second
    // case is off by one cent.
    const std::vector<Row> rows = {{{"sre", "30000.00"}, {"ybtse", "3590.00"}}, {{"sre", "2000.00"}, {"ybtse", "200.00"}}};
    struct Case {
        const char* what;
        std::string taxml;
        std::string message;  // empty: accepted
    } const cases[] = {
        {"totals equal the rows", fjmReturnXml(rows, {{"hjSre", "32000.00"}, {"hjYbtse", "3790.00"}}), ""},
        {"a total off the rows", fjmReturnXml(rows, {{"hjSre", "32000.00"}, {"hjYbtse", "3790.01"}}),
         "申报表合计行【hjYbtse】与明细合计不一致：合计3790.01，明细合计3790.00。"},
        {"the other family's return", goodReturn(), "申报数据包中缺少申报表TaxMLBd_A061005020.xml。"},
    };
    int n = 0;
    for (const auto& c : cases) {
        // The entry name follows from the expected message: where the return is to be reported
        // missing, the archive holds the other kind's file name, and otherwise the one that
        // matches ywlxDm.
        auto body = sendBody("FJM-" + std::to_string(++n),
                             qwt::Base64EncodeStr(zipOf({{c.message.find("缺少") != std::string::npos
                                                              ? "TaxMLBd_A061005019.xml"
                                                              : "TaxMLBd_A061005020.xml",
                                                          c.taxml}})));
        body["ywlxDm"] = "A061005020";
        const auto a = post("ND002", body);
        if (c.message.empty()) {
            EXPECT_EQ(a.json["type"], "SUCCESS") << c.what << ": " << a.json.value("errorMessage", "");
        } else {
            EXPECT_EQ(a.json["type"], "ERROR") << c.what;
            // The whole message is compared here, not just its beginning as in the previous test.
            EXPECT_EQ(a.json.value("errorMessage", ""), c.message) << c.what;
        }
    }
}

// Tries the limits at their edge. The return with 64 schedules makes 65 entries and is refused;
// with one schedule fewer it has 64 and is accepted. State keys can then lower the limits but not
// raise them.
TEST_F(DeclareServices, ArchiveCapsOnEntriesAndSize) {
    std::vector<SimFile> many{{"TaxMLBd_A061005019.xml", goodReturn()}};
    for (int i = 0; i < 64; ++i) many.push_back({"TaxMLBd_S" + std::to_string(i) + ".xml", "<taxML/>"});
    auto a = post("ND002", sendBody("YB-many", qwt::Base64EncodeStr(zipOf(many))));
    EXPECT_EQ(a.json["type"], "ERROR");
    EXPECT_EQ(a.json["errorMessage"], "申报数据包无法解压：压缩文件中的条目超过64个，拒绝解压。");
    // Leaves the return and 63 schedules, exactly 64 entries, so the limit itself is still
    // allowed. The list keeps this size until an entry is added again below.
    many.pop_back();
    EXPECT_EQ(post("ND002", sendBody("YB-64", qwt::Base64EncodeStr(zipOf(many)))).json["type"], "SUCCESS");

    // Lowered caps: three entries past two; a return past its byte cap, declared or real.
    state({{"nd002.maxentries", "2"}, {"nd002.maxbytes", "4096"}});
    a = post("ND002", sendBody("YB-3", qwt::Base64EncodeStr(zipOf({many[0], many[1], many[2]}))));
    EXPECT_EQ(a.json["errorMessage"], "申报数据包无法解压：压缩文件中的条目超过2个，拒绝解压。");
    // Each row takes more than 60 bytes, so 200 rows come to over 12000 and pass the cap of 4096.
    // Rows this alike pack very small, so it is the unpacked size that has to be measured.
    std::vector<Row> rows(200, Row{{"ybtse", "1"}});
    a = post("ND002", sendBody("YB-big", ywbwOf(returnXml(rows, {{"hjYbtse", "200"}}))));
    EXPECT_EQ(a.json["errorMessage"], "申报数据包无法解压：压缩文件解压后超过允许的大小（4096字节）。");
    // A key cannot raise a cap above the built-in one.
    state({{"nd002.maxentries", "1000"}, {"nd002.maxbytes", "1"}});
    // Back to 65 entries. The refusal must name 64 although the key says 1000, and it must be
    // about the entries although nd002.maxbytes is only 1.
    many.push_back({"TaxMLBd_S64.xml", "<taxML/>"});
    EXPECT_EQ(post("ND002", sendBody("YB-65", qwt::Base64EncodeStr(zipOf(many)))).json["errorMessage"],
              "申报数据包无法解压：压缩文件中的条目超过64个，拒绝解压。");
}

// With nd003.polls at 2 the first two polls answer 10042 without data and the third brings the
// outcome. Later parts change the key to 1 and 0 to reach a result sooner.
TEST_F(DeclareServices, FeedbackAnswersProcessingForTheConfiguredPollsThenTheOutcome) {
    state({{"nd003.polls", "2"}});
    ASSERT_EQ(post("ND002", sendBody("YB-1", ywbwOf(goodReturn()))).json["type"], "SUCCESS");
    for (int i = 0; i < 2; ++i) {
        const auto a = feedback("YB-1").json;
        EXPECT_EQ(a["type"], "SUCCESS") << "the client reads the code from a successful exchange";
        EXPECT_EQ(a["errorCode"], "10042");
        EXPECT_FALSE(a.value("errorMessage", "").empty());
        EXPECT_FALSE(a.contains("data"));
    }
    const auto a = feedback("YB-1").json;
    EXPECT_EQ(a["type"], "SUCCESS");
    EXPECT_EQ(a["errorCode"], "");
    const auto& d = a["data"];
    EXPECT_EQ(d["djxh"], "10011234567890");
    EXPECT_EQ(d["sbjg"], "1");
    EXPECT_EQ(d["ywlxDm"], "A061005019");
    EXPECT_EQ(d["skssqq"], "2024-03-01");
    EXPECT_EQ(d["skssqz"], "2024-03-31");
    EXPECT_EQ(d["sfxyjk"], "Y");
    // The amount is the return's own total, 177.30, so the feedback depends on what goodReturn()
    // sums to.
    EXPECT_EQ(d["fkxx"], "申报成功，应补（退）税额177.30元，请及时缴纳税款。");
    ASSERT_FALSE(d.value("sblsh", "").empty());
    ASSERT_FALSE(d.value("sbxh", "").empty());
    // Asked again, the same serials; another declaration gets its own.
    EXPECT_EQ(feedback("YB-1").json["data"], d);
    // Back to one poll, because declared() expects exactly one answer of 10042 before the data.
    state({{"nd003.polls", "1"}});
    const auto other = declared("YB-2")["data"];
    EXPECT_NE(other["sblsh"], d["sblsh"]);
    EXPECT_NE(other["sbxh"], d["sbxh"]);

    // Nothing to pay; an unknown serial; another agent's serial.
    state({{"nd003.polls", "0"}});
    ASSERT_EQ(post("ND002", sendBody("YB-0", ywbwOf(returnXml({{{"ybtse", "-5"}}}, {{"hjYbtse", "-5"}})))).json["type"],
              "SUCCESS");
    // A total of -5 is a valid amount but leaves nothing to pay, so sfxyjk is "N". With no polls
    // configured the first feedback already decides.
    EXPECT_EQ(feedback("YB-0").json["data"]["sfxyjk"], "N");
    EXPECT_EQ(feedback("YB-none").json["errorCode"], "10044");
    // YB-1 exists, but under another djxh. The answer is the same as for an unknown serial and
    // does not reveal that it is there.
    EXPECT_EQ(post("ND003", {{"djxh", "10019999999999"}, {"yblsh", "YB-1"}}).json["errorCode"], "10044");
}

// Sends one declaration for each configured result and later changes the key to see which outcomes
// are final. The serials YB-1 to YB-3 follow the order of the table, and the checks after the loop
// rely on that.
TEST_F(DeclareServices, FeedbackOutcomesChosenByState) {
    // The message is used for the results 0 and 10043, while 2 keeps its own text. With zero polls
    // each first feedback shows the outcome at once.
    state({{"nd003.polls", "0"}, {"nd003.message", "申报失败：第3行身份证件号码有误。"}});
    struct Case {
        const char* result;
        const char* errorCode;
        const char* sbjg;  // "" = no data
        const char* fkxx;
    };
    const Case cases[] = {
        {"0", "", "0", "申报失败：第3行身份证件号码有误。"},
        {"2", "", "2", "申报正在处理中，请稍后再获取反馈。"},
        {"10043", "10043", "", ""},
    };
    int n = 0;
    for (const auto& c : cases) {
        state({{"nd003.result", c.result}});
        const std::string yblsh = "YB-" + std::to_string(++n);
        ASSERT_EQ(post("ND002", sendBody(yblsh, ywbwOf(goodReturn()))).json["type"], "SUCCESS");
        const auto a = feedback(yblsh).json;
        EXPECT_EQ(a["type"], "SUCCESS") << c.result;
        EXPECT_EQ(a["errorCode"], c.errorCode) << c.result;
        // Looks at the first character: an empty text marks the case that answers with an error
        // code and no data.
        if (*c.sbjg) {
            EXPECT_EQ(a["data"]["sbjg"], c.sbjg) << c.result;
            EXPECT_EQ(a["data"]["fkxx"], c.fkxx) << c.result;
            EXPECT_FALSE(a["data"].value("sblsh", "").empty()) << c.result << ": the client requires it";
            // The serial for payment stays empty until the declaration is accepted, while sblsh is
            // given in every outcome that carries data.
            EXPECT_EQ(a["data"]["sbxh"], "") << c.result;
        } else {
            EXPECT_EQ(a["errorMessage"], "申报失败：第3行身份证件号码有误。");
            EXPECT_FALSE(a.contains("data"));
        }
    }
    // A failure stays one; "still processing" follows the state until it is decided.
    state({{"nd003.result", "1"}});
    // YB-1 was given result 0 and YB-3 the code 10043; both keep them although the key now says 1.
    // Only YB-2, left in processing by result 2, takes the new value and gets its sbxh.
    EXPECT_EQ(feedback("YB-1").json["data"]["sbjg"], "0");
    EXPECT_EQ(feedback("YB-3").json["errorCode"], "10043");
    const auto decided = feedback("YB-2").json["data"];
    EXPECT_EQ(decided["sbjg"], "1");
    EXPECT_FALSE(decided.value("sbxh", "").empty());

    // A value the service does not know does not hinder the send. It is reported when the feedback
    // is asked for, with the faulty value in the text.
    state({{"nd003.result", "7"}});
    ASSERT_EQ(post("ND002", sendBody("YB-7", ywbwOf(goodReturn()))).json["type"], "SUCCESS");
    EXPECT_EQ(feedback("YB-7").json["errorMessage"], "状态nd003.result的值【7】无法识别，应为1、0、2或10043。");
}

// Takes one declaration from accepted (sbjlzt 1) through refused invalidations to invalidated (3),
// then tries a paid one. A request that does not match is a FAIL or an error code, whereas a
// refusal on the merits is SUCCESS with zfjg "0" and a message.
TEST_F(DeclareServices, StateAndInvalidation) {
    const auto d = declared("YB-1")["data"];
    const std::string sblsh = d["sblsh"];
    auto st = stateOf(sblsh).json;
    EXPECT_EQ(st["data"]["djxh"], "10011234567890");
    EXPECT_EQ(st["data"]["sblsh"], sblsh);
    // The state is a JSON number, unlike sbjg and zfjg, which are texts.
    EXPECT_EQ(st["data"]["sbjlzt"], 1);

    // Refusals: the request does not match the declaration, or the state says no.
    EXPECT_EQ(invalidate(sblsh, "2024-02-01").json["type"], "FAIL");
    EXPECT_EQ(invalidate("SB-none").json["errorCode"], "10044");
    state({{"nd005.refuse", "该申报已进入缴款环节，不能作废。"}});
    auto a = invalidate(sblsh).json;
    EXPECT_EQ(a["type"], "SUCCESS");
    EXPECT_EQ(a["data"]["zfjg"], "0");
    EXPECT_EQ(a["data"]["errorMessage"], "该申报已进入缴款环节，不能作废。");
    // The refused invalidation must have left the state untouched.
    EXPECT_EQ(stateOf(sblsh).json["data"]["sbjlzt"], 1);

    // An empty value switches the refusal off again, so the same request now goes through.
    state({{"nd005.refuse", ""}});
    a = invalidate(sblsh).json;
    EXPECT_EQ(a["data"]["djxh"], "10011234567890");
    EXPECT_EQ(a["data"]["sblsh"], sblsh);
    EXPECT_EQ(a["data"]["zfjg"], "1");
    EXPECT_EQ(stateOf(sblsh).json["data"]["sbjlzt"], 3);
    // A second invalidation is turned down with a reason and not repeated silently.
    EXPECT_EQ(invalidate(sblsh).json["data"]["errorMessage"], "该申报已作废。");

    // A paid declaration stays; the state key overrides the record state.
    const auto second = declared("YB-2")["data"];
    const std::string paid = second["sblsh"];
    // The key ends in the declaration's sbxh, so only this one counts as paid.
    state({{"nm002.paid." + second["sbxh"].get<std::string>(), "1"}});
    EXPECT_EQ(invalidate(paid).json["data"]["errorMessage"], "该申报已缴款，不能作废。");
    state({{"nd004.sbjlzt", "0"}});
    EXPECT_EQ(stateOf(paid).json["data"]["sbjlzt"], 0);
    // The override changes the state of known declarations only; an unknown serial still gets
    // 10044.
    EXPECT_EQ(stateOf("SB-none").json["errorCode"], "10044");
}

TEST_F(DeclareServices, PaymentResultOwedPaidAndRaw) {
    const std::string owed = declared("YB-1")["data"]["sbxh"];
    auto a = payment(owed).json;
    EXPECT_EQ(a["type"], "SUCCESS");
    // The amount owed is the total of goodReturn(). Once the payment key is set, the remaining
    // amount falls to 0.00, but the one entry stays and its jsztDm changes from A1 to A2.
    EXPECT_EQ(a["data"]["ybtye"], "177.30");
    ASSERT_EQ(a["data"]["spList"].size(), 1u);
    EXPECT_EQ(a["data"]["spList"][0]["jsztDm"], "A1");

    state({{"nm002.paid." + owed, "1"}});
    a = payment(owed).json;
    EXPECT_EQ(a["data"]["ybtye"], "0.00");
    ASSERT_EQ(a["data"]["spList"].size(), 1u);
    EXPECT_EQ(a["data"]["spList"][0]["jsztDm"], "A2");

    // A return with zero tax is accepted and gets an sbxh, but its list is empty. That tells it
    // apart from a paid one, whose amount is also 0.00.
    const std::string none = declared("YB-2", returnXml({{{"ybtse", "0"}}}, {{"hjYbtse", "0"}}))["data"]["sbxh"];
    a = payment(none).json;
    EXPECT_EQ(a["data"]["ybtye"], "0.00");
    EXPECT_TRUE(a["data"]["spList"].empty());
    EXPECT_EQ(payment("SX-none").json["errorCode"], "10044");

    for (const char* raw : {"not json at all", R"({"type":"SUCCESS","data":null})", R"({"data":{"ybtye":"1e3"}})"}) {
        // Whatever text the key holds is sent as the body, byte for byte and with status 200, even
        // if it is no JSON. Tests can so feed a client answers that the service itself would not
        // build.
        state({{"nm002.answer", raw}});
        const auto r = payment(owed);
        EXPECT_EQ(r.status, 200);
        EXPECT_EQ(r.body, raw);
    }
}

// The failure strikes after the send has been handled. The client sees 502 both times, yet the
// feedback shows that the good return was kept and the refused one was not.
TEST_F(DeclareServices, NetworkFailureKeepsTheDeclarationButLosesTheAnswer) {
    state({{"nd002.netfail", "1"}});
    auto a = post("ND002", sendBody("YB-1", ywbwOf(goodReturn())));
    EXPECT_EQ(a.status, 502);
    a = post("ND002", sendBody("YB-2", "%%%%"));
    EXPECT_EQ(a.status, 502) << "a refusal is lost the same way";
    EXPECT_EQ(feedback("YB-1").json["errorCode"], "10042");
    EXPECT_EQ(feedback("YB-2").json["errorCode"], "10044");
    // The cloud channel only.
    auto res = cli_->Post("/json/ND002", httplib::Headers{{"token", "good-token"}},
                          sendBody("YB-3", ywbwOf(goodReturn())).dump(), "application/json");
    ASSERT_TRUE(res);
    // ND002 is not offered on the JSON channel, so the request ends as an unknown service and the
    // failure key has no effect on it.
    EXPECT_EQ(nlohmann::json::parse(res->body)["errorCode"], "10404");
}

// Sends the same yblsh repeatedly: after a lost answer, after acceptance and after a failure. In
// none of these may a second number be drawn; only the failed declaration is judged again.
TEST_F(DeclareServices, TheSameSendAgainIsTheSameDeclarationUnderItsOneSerial) {
    // Its answer lost, the client sends it again: once accepted, and again after that.
    state({{"nd002.netfail", "1"}});
    EXPECT_EQ(post("ND002", sendBody("YB-1", ywbwOf(goodReturn()))).status, 502);
    state({{"nd002.netfail", ""}});
    EXPECT_EQ(post("ND002", sendBody("YB-1", ywbwOf(goodReturn()))).json["type"], "SUCCESS");
    EXPECT_EQ(feedback("YB-1").json["errorCode"], "10042");
    const auto first = feedback("YB-1").json["data"];
    ASSERT_EQ(first["sbjg"], "1") << first.dump();
    EXPECT_EQ(post("ND002", sendBody("YB-1", ywbwOf(goodReturn()))).json["type"], "SUCCESS");
    // One feedback is enough here: the repeated send did not start the polls over, or this would
    // be 10042 without data.
    const auto again = feedback("YB-1").json["data"];
    EXPECT_EQ(again["sbjg"], "1") << "still accepted, not taken anew";
    EXPECT_EQ(again["sblsh"], first["sblsh"]);
    EXPECT_EQ(again["sbxh"], first["sbxh"]);
    // Reads one key of the server's state. A key that is not there gives null, and the check on
    // decl.bynum.2 builds on that.
    auto kept = [&](const std::string& key) {
        auto res = cli_->Get(("/_sim/state?key=" + key).c_str());
        return res ? nlohmann::json::parse(res->body)[key] : nlohmann::json();
    };
    EXPECT_EQ(kept("decl.seq"), "1") << "numbered once";
    EXPECT_TRUE(kept("decl.bynum.2").is_null());

    // One that failed is taken anew under its serials.
    state({{"nd003.result", "0"}});
    EXPECT_EQ(post("ND002", sendBody("YB-2", ywbwOf(goodReturn()))).json["type"], "SUCCESS");
    // The answer is dropped: this call only uses up the one poll that is still processing. The
    // same happens after the second send, where the polls begin again because the failed
    // declaration is taken anew.
    feedback("YB-2");
    const auto failed = feedback("YB-2").json["data"];
    ASSERT_EQ(failed["sbjg"], "0") << failed.dump();
    state({{"nd003.result", "1"}});
    EXPECT_EQ(post("ND002", sendBody("YB-2", ywbwOf(goodReturn()))).json["type"], "SUCCESS");
    feedback("YB-2");
    const auto accepted = feedback("YB-2").json["data"];
    EXPECT_EQ(accepted["sbjg"], "1") << accepted.dump();
    EXPECT_EQ(accepted["sblsh"], failed["sblsh"]);
    // YB-1 drew number 1 and YB-2 number 2; none of the repeated sends drew another.
    EXPECT_EQ(kept("decl.seq"), "2");
}
