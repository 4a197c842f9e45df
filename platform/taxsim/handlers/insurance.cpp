// The stand-in's answers for the insurance information platform's exchanges: the identity
// credential (NO005, cloud channel), the download of the month's health-insurance policies (NO009)
// and tax-deferred pension records (NO010), and the upload of the month's schedules (J025 health,
// J061 pension), the last four on the tax-insurance service platform's channel.
//
// NO005 needs a login token and the members "yblsh", "djxh", "nsrsbh", "rzfs" "0001", "sbmm" and
// "data" (the Base64 text of "djxh"). It refuses a declaration password other than the state's
// and otherwise answers a fresh credential as "data"; the credential stays valid for that agent
// ("sfpz.<credential>" holds the agent's "djxh", "sfpz.last.<djxh>" the agent's latest one).
// NO009, NO010, J025 and J061 need the header "sfpz" to be a credential the stand-in issued (and,
// when the header "qydjxh" names an agent, one issued to that agent), else they are refused with
// "身份凭证无效，请重新获取身份凭证。". The downloads need "skssqq" and "skssqz" ("yyyy-MM-dd", in
// order) and answer the state's policies as "data". The uploads check the body the client builds
// ("pzzldm" "BDA0610135", the period, "fbscsj", the rows of "mxsjx" with their members and
// non-negative amount texts; J061 also "tbrsf" "扣缴义务人") and keep it.
//
// State that tests and people trying the program set (POST /_sim/state):
//   "no005.password"   the declaration password NO005 takes (default: the hex MD5 digest of an
//                      empty text, which the client sends; case ignored);
//   "no009.policies"   a JSON array: the health-insurance policies NO009 answers, elements with
//                      "sxclsjid", "xm", "gj", "zjlx", "zjhm", "ssyhm", "ndbf", "ydbf", "ndkdkbf",
//                      "ydkdkbf", "bdsxrq", "sjxgsj"; default: three policies of the payees below;
//   "no010.policies"   a JSON array: the pension records NO010 answers, elements with "sxclsjid",
//                      "xm", "gj", "zjlx", "zjhm", "syylzhbh", "bsjym", "ndbf", "ydbf", "ydpjbf",
//                      "jfqq", "jfzq", "sbkcyf", "sjxgsj"; default: two records of the payees below;
//   "j025.last", "j061.last"  the last upload body that passed the checks (written by the stand-in);
//   "<code>.refuse"    a text (code in lower case: "no005", "no009", "no010", "j025", "j061"): every
//                      request of the code is refused with it, after the checks of the request;
//   "<code>.answer"    a text: the code is answered with exactly that as the whole body (non-JSON
//                      or empty answers), after the checks of the request.
// The default payees (resident identity cards, rule code "201"): 张伟 110101198503120025, 李娜
// 110105199007150030, 王强 310115197809220046; register them to see the downloads matched.
#include <openssl/rand.h>

#include <cctype>
#include <cstddef>
#include <iterator>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "kernel/rtl/base64.h"
#include "kernel/rtl/text.h"
#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

// Named: the handler files are compiled in batches, beside each other's names.
namespace insurance {

using ojson = nlohmann::ordered_json;

constexpr const char* kCodeRefused = "10500";
constexpr const char* kCodeBadCredential = "10401";
constexpr const char* kBadCredential = "身份凭证无效，请重新获取身份凭证。";
constexpr const char* kEmptyDigest = "d41d8cd98f00b204e9800998ecf8427e";  // MD5 of ""
constexpr const char* kReportCode = "BDA0610135";
constexpr const char* kFilerRole = "扣缴义务人";
// A month's upload of a large agent stays far below this; more is a client fault.
constexpr std::size_t kMaxUploadRows = 200000;

std::string lowerCode(const std::string& code) { return lowerCase(code); }

// "yyyy-MM-dd" with digits in place (the calendar is the client's business).
bool isDateText(std::string_view s) {
    if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
    for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
        if (!std::isdigit(static_cast<unsigned char>(s[i]))) return false;
    return true;
}

// A plain decimal text ("1200", "1200.5"), not negative.
bool isAmountText(const std::string& s) {
    if (s.empty() || s.size() > 24) return false;
    bool digits = false, point = false;
    for (char c : s) {
        if (std::isdigit(static_cast<unsigned char>(c))) digits = true;
        else if (c == '.' && !point) point = true;
        else return false;
    }
    return digits;
}

std::string newCredential() {
    unsigned char buf[24];
    if (RAND_bytes(buf, sizeof buf) != 1) return {};
    return "SFPZ" + HexUpper(std::string_view(reinterpret_cast<const char*>(buf), sizeof buf));
}

// The refusals and whole-body answers that tests set per code; nothing when neither is set.
bool stateAnswer(const SimRequest& req, SimContext& ctx, SimAnswer& out) {
    const std::string code = lowerCode(req.code);
    const std::string refuse = ctx.get(code + ".refuse");
    if (!refuse.empty()) {
        out = SimAnswer::fail(kCodeRefused, refuse);
        return true;
    }
    const std::string raw = ctx.get(code + ".answer");
    if (!raw.empty()) {
        out = SimAnswer::ok();
        out.rawBody = raw;
        return true;
    }
    return false;
}

// The credential of the "sfpz" header: issued here, and to the agent the request names.
bool credentialValid(const SimRequest& req, SimContext& ctx) {
    const std::string sfpz = trim(req.header("sfpz"));
    if (sfpz.empty()) return false;
    const std::string owner = ctx.get("sfpz." + sfpz);
    if (owner.empty()) return false;
    const std::string agent = trim(req.header("qydjxh"));
    return agent.empty() || agent == owner;
}

SimAnswer credential(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return SimAnswer::fail(kCodeTokenInvalid, "登录令牌无效，请重新登录。");
    const std::string djxh = trim(MemberText(req.body, "djxh"));
    if (trim(MemberText(req.body, "yblsh")).empty() || djxh.empty() || trim(MemberText(req.body, "nsrsbh")).empty() ||
        !req.body.contains("sbmm"))
        return SimAnswer::fail(kCodeRefused, "请求参数不完整。");
    if (MemberText(req.body, "rzfs") != "0001") return SimAnswer::fail(kCodeRefused, "认证方式不正确。");
    if (MemberText(req.body, "data") != Base64EncodeStr(djxh))
        return SimAnswer::fail(kCodeRefused, "认证数据与登记序号不符。");
    SimAnswer answer;
    if (stateAnswer(req, ctx, answer)) return answer;
    std::string expected = ctx.get("no005.password");
    if (expected.empty()) expected = kEmptyDigest;
    if (!sameText(MemberText(req.body, "sbmm"), expected))
        return SimAnswer::fail(kCodeRefused, "申报密码错误，无法获取身份凭证。");
    const std::string sfpz = newCredential();
    if (sfpz.empty()) return SimAnswer::fail(kCodeRefused, "生成身份凭证失败。");
    ctx.put("sfpz." + sfpz, djxh);
    ctx.put("sfpz.last." + djxh, sfpz);
    return SimAnswer::ok(sfpz);
}

ojson healthDefaults() {
    auto policy = [](const char* id, const char* xm, const char* zjhm, const char* ssyhm, const char* ndbf,
                     const char* ydbf, const char* bdsxrq) {
        return ojson{{"sxclsjid", id},   {"xm", xm},        {"gj", "156"},        {"zjlx", "201"},
                     {"zjhm", zjhm},     {"ssyhm", ssyhm},  {"ndbf", ndbf},       {"ydbf", ydbf},
                     {"ndkdkbf", ndbf},  {"ydkdkbf", ydbf}, {"bdsxrq", bdsxrq},   {"sjxgsj", "2019-01-05 10:20:30"}};
    };
    return ojson::array({policy("JK0000000001", "张伟", "110101198503120025", "201901011234567801", "2400.00",
                                "200.00", "2019-01-01"),
                         policy("JK0000000002", "李娜", "110105199007150030", "201903021234567811", "1800.00",
                                "150.00", "2019-03-01"),
                         policy("JK0000000003", "王强", "310115197809220046", "202001151234567821", "1200.50",
                                "100.04", "2020-01-15")});
}

ojson pensionDefaults() {
    auto record = [](const char* id, const char* xm, const char* zjhm, const char* account, const char* check,
                     const char* ydbf, const char* ydpjbf) {
        return ojson{{"sxclsjid", id},     {"xm", xm},          {"gj", "156"},          {"zjlx", "201"},
                     {"zjhm", zjhm},       {"syylzhbh", account}, {"bsjym", check},     {"ndbf", "12000.00"},
                     {"ydbf", ydbf},       {"ydpjbf", ydpjbf},  {"jfqq", "2019-01-01"}, {"jfzq", "2019-12-31"},
                     {"sbkcyf", ""},       {"sjxgsj", "2019-01-06 09:00:00"}};
    };
    return ojson::array({record("YL0000000001", "张伟", "110101198503120025", "YLZH20190001", "A1B2", "1000.00", "0"),
                         record("YL0000000002", "李娜", "110105199007150030", "YLZH20190002", "C3D4", "300.00",
                                "500.00")});
}

SimAnswer download(const SimRequest& req, SimContext& ctx) {
    if (!credentialValid(req, ctx)) return SimAnswer::fail(kCodeBadCredential, kBadCredential);
    SimAnswer answer;
    if (stateAnswer(req, ctx, answer)) return answer;
    const std::string from = MemberText(req.body, "skssqq");
    const std::string to = MemberText(req.body, "skssqz");
    if (!isDateText(from) || !isDateText(to) || to < from) return SimAnswer::fail(kCodeRefused, "税款所属期不正确。");
    const bool health = sameText(req.code, "NO009");
    auto seeded = StateJson<ojson>(ctx, health ? "no009.policies" : "no010.policies");
    if (seeded.is_array()) return SimAnswer::ok(seeded);
    return SimAnswer::ok(health ? healthDefaults() : pensionDefaults());
}

// The first fault of an upload body, empty when it has the shape the client builds.
std::string uploadFault(const ojson& body, bool pension) {
    if (MemberText(body, "pzzldm") != kReportCode) return "报表种类代码不正确。";
    if (pension && MemberText(body, "tbrsf") != kFilerRole) return "填报人身份不正确。";
    const std::string from = MemberText(body, "skssqq");
    const std::string to = MemberText(body, "skssqz");
    if (!isDateText(from) || !isDateText(to) || to < from) return "税款所属期不正确。";
    if (trim(MemberText(body, "fbscsj")).size() != 19) return "发布上传时间不正确。";
    auto rows = body.find("mxsjx");
    if (rows == body.end() || !rows->is_array()) return "缺少明细数据。";
    if (rows->size() > kMaxUploadRows) return "明细数据超过" + std::to_string(kMaxUploadRows) + "条。";
    static constexpr const char* kHealthRows[] = {"xm", "zjlx", "zjhm", "ssyhm", "bdsxrq"};
    static constexpr const char* kPensionRows[] = {"xm", "zjlx", "zjhm", "syylzhbh", "bsjym", "sbkcyfq", "sbkcyfz"};
    std::size_t n = 0;
    for (const auto& row : *rows) {
        ++n;
        const std::string where = "第" + std::to_string(n) + "条明细";
        if (!row.is_object()) return where + "格式不正确。";
        const auto* names = pension ? std::begin(kPensionRows) : std::begin(kHealthRows);
        const auto* end = pension ? std::end(kPensionRows) : std::end(kHealthRows);
        for (const auto* m = names; m != end; ++m)
            if (trim(MemberText(row, *m)).empty()) return where + "缺少" + *m + "。";
        if (!pension && !isDateText(MemberText(row, "bdsxrq"))) return where + "保单生效日期不正确。";
        if (pension && (!isDateText(MemberText(row, "sbkcyfq")) || !isDateText(MemberText(row, "sbkcyfz"))))
            return where + "申报扣除月份不正确。";
        // Amounts travel as decimal texts; "ndbf" only when the annual premium is above 0.
        for (const char* amount : {"ydbf", "bqkcje", "ndbf"}) {
            auto it = row.find(amount);
            if (it == row.end() && std::string_view(amount) == "ndbf") continue;
            if (it == row.end() || !it->is_string() || !isAmountText(it->get<std::string>()))
                return where + "的" + amount + "不是有效金额。";
        }
    }
    return {};
}

SimAnswer upload(const SimRequest& req, SimContext& ctx) {
    if (!credentialValid(req, ctx)) return SimAnswer::fail(kCodeBadCredential, kBadCredential);
    SimAnswer answer;
    if (stateAnswer(req, ctx, answer)) return answer;
    const bool pension = sameText(req.code, "J061");
    const std::string fault = uploadFault(req.body, pension);
    if (!fault.empty()) return SimAnswer::fail(kCodeRefused, fault);
    ctx.put(lowerCode(req.code) + ".last", req.text);
    return SimAnswer::ok();
}

SimAnswer notOnThisChannel(const SimRequest& req, SimContext&) { return SimAnswer::unknownService(req.code); }

}  // namespace insurance

void RegisterInsuranceHandlers(HandlerRegistry& registry) {
    using namespace insurance;
    registry.add(Channel::Cloud, "NO005", credential);
    // The JSON channel would otherwise fall back to the cloud's handler.
    registry.add(Channel::Json, "NO005", notOnThisChannel);
    for (const char* code : {"NO009", "NO010"}) registry.add(Channel::Risk, code, download);
    for (const char* code : {"J025", "J061"}) registry.add(Channel::Risk, code, upload);
}

}  // namespace qwt::taxsim
