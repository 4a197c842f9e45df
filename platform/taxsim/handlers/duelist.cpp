// The month's due list of an agent (NQ004): returns to declare, returns declared and tax to pay
// for a tax period. The stand-in keeps no tax ledger of its own; a test or a demonstration puts
// the answer's data under "nq004.<djxh>" or, for every agent, "nq004" (a JSON object);
// "nq004.nodata" = "1" answers without data and "nq004.refuse" refuses with its text. Without
// any of them, nothing is due.
#include <nlohmann/json.hpp>

#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

namespace {

using duelist_json = nlohmann::ordered_json;

SimAnswer dueList(const SimRequest& req, SimContext& ctx) {
    if (!req.body.is_object()) return SimAnswer::fail("1001", "请求报文格式错误。");
    const std::string from = MemberText(req.body, "skssqq");
    const std::string to = MemberText(req.body, "skssqz");
    if (from.empty() || to.empty()) return SimAnswer::fail("1001", "税款所属期起止不能为空。");
    const std::string refusal = ctx.get("nq004.refuse");
    if (!refusal.empty()) return SimAnswer::fail("1002", refusal);
    if (ctx.get("nq004.nodata") == "1") return SimAnswer::ok();
    std::string djxh = MemberText(req.body, "djxh");
    if (djxh.empty()) djxh = req.header("DJXH");
    auto kept = StateJson<duelist_json>(ctx, "nq004." + djxh);
    if (!kept.is_object()) kept = StateJson<duelist_json>(ctx, "nq004");
    if (kept.is_object()) return SimAnswer::ok(kept);
    return SimAnswer::ok(duelist_json{{"ysbxxlb", duelist_json::array()},
                                      {"yisbxxlb", duelist_json::array()},
                                      {"yjsxxlb", duelist_json::array()}});
}

}  // namespace

void RegisterDueListHandlers(HandlerRegistry& registry) { registry.addEverywhere("NQ004", dueList); }

}  // namespace qwt::taxsim
