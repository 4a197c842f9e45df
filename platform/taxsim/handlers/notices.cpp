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

}  // namespace notice_handlers

void RegisterNoticeHandlers(HandlerRegistry& registry) { registry.addEverywhere("NX001", notice_handlers::notices); }

}  // namespace qwt::taxsim
