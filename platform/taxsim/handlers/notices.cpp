// The message centre's notices of an agent (NX001): the risk hints, online confirmations,
// enterprise-income-tax checks and objection appeals waiting for the withholding agent. The
// request names the agent by "djxh" (else the channel's DJXH header); the answer lists what is
// pending. The seeded test company "10011234567890" has a risk hint and an online confirmation;
// every other agent has nothing. A test or a demonstration puts an agent's list (a JSON array of
// notices) under "nx001.<djxh>"; "nx001.refuse" refuses every request with its text.
//
// NX001 request  {"djxh"}
//       answer   data {"xxList": [{"id": number, "xxlx": type code, "bt": title, "nr": content,
//                "sj": "yyyy-MM-dd hh:mm:ss", "ywkzzd": business extension (a JSON text)}, ...]}
//
// The confirmation invitations: some payees must agree to the agent's invitation before the agent
// may declare income for them. The stand-in keeps, per agent, the register of those payees under
// "yqqr.<djxh>" ({"<nsrid>": {"xm", "zzlx", "zzhm", "gjdq", "yqqrzt"}}, "yqqrzt" "0" not sent,
// "1" refused, "2" awaiting confirmation, "3" agreed); nobody is in it unless a test or a
// demonstration puts them there (a payee's agreement is the same: its "yqqrzt" set to "3").
//
// NX002 request  {"djxh", "sdyf": "yyyyMM", "sbsj": "yyyy-MM-dd hh:mm:ss", "nsridList": [nsrid, ...]}
//       answer   data {"ryList": [{"nsrid", "xm", "zzlx", "zzhm", "gjdq", "yqqrzt"}, ...]}: the
//                asked payees that are in the register, in the order asked
// NX003 request  {"djxh", "ywdm": business code, "sdyf", "yqsj": invitation time,
//                 "ryList": [{"nsrid", "xm", "zzlx", "zzhm", "gjdq"}, ...]} (1 to 1,000 persons)
//       answer   data {"ryList": [{"zzlx", "zzhm", "cgbz": "Y" sent / "N" not, "yqqrzt", "sbyy"}]}:
//                a person of the register who has not agreed is now awaiting confirmation; one
//                who agreed, or who is not in the register, is not sent, with the reason
// "nx002.refuse" and "nx003.refuse" (texts) refuse every request of their code.
#include <mutex>

#include <nlohmann/json.hpp>

#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

namespace notice_handlers {  // named: the handler files compile in batches

using xjson = nlohmann::ordered_json;

constexpr const char* kSeededDjxh = "10011234567890";

xjson seededNotices() {
    xjson list = xjson::array();
    list.push_back({{"id", 1001},
                    {"xxlx", "FXTS"},
                    {"bt", "个人所得税扣缴申报风险提示"},
                    {"nr", "贵单位上月申报的工资薪金所得人数较前期明显减少，请核实是否存在漏报人员。"},
                    {"sj", "2026-01-05 09:30:00"},
                    {"ywkzzd", R"({"kjdswjgDm":"11101010000","fxlx":"01"})"}});
    list.push_back({{"id", 1002},
                    {"xxlx", "XSXZ"},
                    {"bt", "扣缴申报线上询证"},
                    {"nr", "请于15日内登录扣缴客户端核实并回复本次询证事项。"},
                    {"sj", "2026-01-06 14:00:00"},
                    {"ywkzzd", ""}});
    return list;
}

SimAnswer notices(const SimRequest& req, SimContext& ctx) {
    const std::string refuse = ctx.get("nx001.refuse");
    if (!refuse.empty()) return SimAnswer::fail("1009", refuse);
    std::string djxh = MemberText(req.body, "djxh");
    if (djxh.empty()) djxh = req.header("DJXH");
    if (djxh.empty()) return SimAnswer::fail("1001", "登记序号不能为空。");
    xjson list = StateJson<xjson>(ctx, "nx001." + djxh);
    if (!list.is_array()) list = djxh == kSeededDjxh ? seededNotices() : xjson::array();
    return SimAnswer::ok(xjson{{"xxList", std::move(list)}});
}

constexpr std::size_t kMaxAskedPayees = 100000;
constexpr std::size_t kMaxInvitedPersons = 1000;

// A send and a query of one agent must not interleave their reads and writes of the register.
std::mutex& invitationMutex() {
    static std::mutex mutex;
    return mutex;
}

bool validMonth(const std::string& sdyf) {
    if (sdyf.size() != 6) return false;
    for (char c : sdyf)
        if (c < '0' || c > '9') return false;
    const int month = std::stoi(sdyf.substr(4));
    return month >= 1 && month <= 12;
}

// The agent of a request and the month it names; a failure answer when either is missing.
bool agentAndMonth(const SimRequest& req, std::string& djxh, SimAnswer& refusal) {
    djxh = MemberText(req.body, "djxh");
    if (djxh.empty()) djxh = req.header("DJXH");
    if (djxh.empty()) {
        refusal = SimAnswer::fail("1001", "登记序号不能为空。");
        return false;
    }
    if (!validMonth(MemberText(req.body, "sdyf"))) {
        refusal = SimAnswer::fail("1002", "所得月份格式不正确，应为yyyyMM。");
        return false;
    }
    return true;
}

xjson invitationRegister(SimContext& ctx, const std::string& djxh) {
    xjson held = StateJson<xjson>(ctx, "yqqr." + djxh);
    return held.is_object() ? held : xjson::object();
}

SimAnswer pendingConfirmations(const SimRequest& req, SimContext& ctx) {
    const std::string refuse = ctx.get("nx002.refuse");
    if (!refuse.empty()) return SimAnswer::fail("1009", refuse);
    std::string djxh;
    SimAnswer refusal;
    if (!agentAndMonth(req, djxh, refusal)) return refusal;
    const auto asked = req.body.is_object() ? req.body.find("nsridList") : req.body.end();
    if (asked == req.body.end() || !asked->is_array()) return SimAnswer::fail("1003", "纳税人列表格式不正确。");
    if (asked->size() > kMaxAskedPayees)
        return SimAnswer::fail("1004", "一次最多查询" + std::to_string(kMaxAskedPayees) + "位纳税人。");
    std::lock_guard<std::mutex> guard(invitationMutex());
    const xjson held = invitationRegister(ctx, djxh);
    xjson list = xjson::array();
    for (const auto& id : *asked) {
        if (!id.is_string()) return SimAnswer::fail("1003", "纳税人列表格式不正确。");
        const auto it = held.find(id.get<std::string>());
        if (it == held.end() || !it->is_object()) continue;
        list.push_back({{"nsrid", id}, {"xm", MemberText(*it, "xm")}, {"zzlx", MemberText(*it, "zzlx")},
                        {"zzhm", MemberText(*it, "zzhm")}, {"gjdq", MemberText(*it, "gjdq")},
                        {"yqqrzt", MemberText(*it, "yqqrzt")}});
    }
    return SimAnswer::ok(xjson{{"ryList", std::move(list)}});
}

SimAnswer sendInvitations(const SimRequest& req, SimContext& ctx) {
    const std::string refuse = ctx.get("nx003.refuse");
    if (!refuse.empty()) return SimAnswer::fail("1009", refuse);
    std::string djxh;
    SimAnswer refusal;
    if (!agentAndMonth(req, djxh, refusal)) return refusal;
    if (MemberText(req.body, "ywdm").empty()) return SimAnswer::fail("1005", "业务代码不能为空。");
    const auto persons = req.body.find("ryList");
    if (persons == req.body.end() || !persons->is_array() || persons->empty())
        return SimAnswer::fail("1003", "确认邀请人员列表不能为空。");
    if (persons->size() > kMaxInvitedPersons)
        return SimAnswer::fail("1004", "一次最多向" + std::to_string(kMaxInvitedPersons) + "位纳税人发起确认邀请。");
    std::lock_guard<std::mutex> guard(invitationMutex());
    xjson held = invitationRegister(ctx, djxh);
    xjson results = xjson::array();
    for (const auto& person : *persons) {
        const std::string zzlx = MemberText(person, "zzlx"), zzhm = MemberText(person, "zzhm");
        if (zzlx.empty() || zzhm.empty()) return SimAnswer::fail("1003", "确认邀请人员的证件类型和证件号码不能为空。");
        xjson result{{"zzlx", zzlx}, {"zzhm", zzhm}, {"cgbz", "N"}, {"yqqrzt", ""}, {"sbyy", ""}};
        xjson* entry = nullptr;
        for (auto& [id, held_entry] : held.items())
            if (MemberText(held_entry, "zzlx") == zzlx && MemberText(held_entry, "zzhm") == zzhm) entry = &held_entry;
        if (!entry) {
            result["sbyy"] = "该纳税人无需确认邀请。";
        } else if (MemberText(*entry, "yqqrzt") == "3") {
            result["yqqrzt"] = "3";
            result["sbyy"] = "该纳税人已同意，无需再次发起确认邀请。";
        } else {
            (*entry)["yqqrzt"] = "2";
            result["cgbz"] = "Y";
            result["yqqrzt"] = "2";
        }
        results.push_back(std::move(result));
    }
    ctx.put("yqqr." + djxh, held.dump());
    return SimAnswer::ok(xjson{{"ryList", std::move(results)}});
}

}  // namespace notice_handlers

void RegisterNoticeHandlers(HandlerRegistry& registry) {
    registry.addEverywhere("NX001", notice_handlers::notices);
    // The client asks these on the cloud channel only.
    registry.add(Channel::Cloud, "NX002", notice_handlers::pendingConfirmations);
    registry.add(Channel::Cloud, "NX003", notice_handlers::sendInvitations);
}

}  // namespace qwt::taxsim
