// The code-name service (NC002): the names of tax-authority codes. A request names a code type
// and up to 100 codes; the answer lists code and name for each code the stand-in knows. Codes
// come as JSON strings or, from older clients, as numbers (read as their JSON text). The names of
// the seeded companies' authorities are built in; a test may put a name under "nc002.<code>";
// every other code is answered with a made-up name, except codes beginning with "99", which the
// stand-in does not know (the client then keeps the name empty).
#include <nlohmann/json.hpp>

#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

namespace {

using codes_json = nlohmann::ordered_json;

constexpr std::size_t kMaxCodesPerRequest = 100;

struct KnownOffice {
    const char* code;
    const char* name;
};
constexpr KnownOffice kKnownOffices[] = {
    {"11101000000", "国家税务总局北京市东城区税务局"},
    {"11101010000", "国家税务总局北京市东城区税务局第一税务所"},
};

std::string officeName(const std::string& code, SimContext& ctx) {
    const std::string stored = ctx.get("nc002." + code);
    if (!stored.empty()) return stored;
    for (const auto& k : kKnownOffices)
        if (code == k.code) return k.name;
    if (code.rfind("99", 0) == 0) return {};
    return "模拟税务机关" + code;
}

SimAnswer codeNames(const SimRequest& req, SimContext& ctx) {
    if (!req.body.is_object()) return SimAnswer::fail("1001", "请求报文格式错误。");
    const std::string type = MemberText(req.body, "codeType");
    if (type != "DM_GY_SWJG") return SimAnswer::fail("1001", "不支持的代码类型：" + type);
    auto codes = req.body.find("codes");
    if (codes == req.body.end() || !codes->is_array()) return SimAnswer::fail("1001", "代码列表不能为空。");
    if (codes->size() > kMaxCodesPerRequest) return SimAnswer::fail("1003", "每次最多查询100个代码。");
    codes_json data = codes_json::array();
    for (const auto& c : *codes) {
        const std::string code = c.is_string() ? c.get<std::string>() : c.dump();
        const std::string name = officeName(code, ctx);
        if (!code.empty() && !name.empty()) data.push_back({{"code", code}, {"name", name}});
    }
    return SimAnswer::ok(data);
}

}  // namespace

void RegisterCodeHandlers(HandlerRegistry& registry) { registry.addEverywhere("NC002", codeNames); }

}  // namespace qwt::taxsim
