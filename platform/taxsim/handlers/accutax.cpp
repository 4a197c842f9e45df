// The stand-in's answers for the earlier months' accumulated amounts (ND001).
//
// State (seeded by tests through POST /_sim/state): key "nd001.<djxh>.<yyyyMM>" for the agent's
// registration number and the month of the request's "skssqq", holding a JSON object with one
// member per department code, each a list of income parts as the servers send them:
//   {"BM001": [{"zrrdah": "...", "sdxmDm": "0101", "ljsre": "1000.00", ...}], "BM002": [...]}
// Request members: "djxh", "bmbh", "sftshqqtbmsj" ("Y": also name the agent's other departments),
// "skssqq", "skssqz" ("yyyy-mm-dd"). The answer's "data" is the Base64 text of a zip archive that
// holds one JSON file: {"wqsbljslbDTOList": [department row of "bmbh" with its parts, when the
// state has that department], "wqsbWfhbmbhDTOList": [{"xh", "bmbh"} of the other departments,
// with "Y" only]}. An unknown agent or month gives empty lists (still one file). A request
// without a login token is refused as the servers refuse it.
// Two further keys let tests put the client's failure paths to work: "nd001.fail" holding
// {"code", "message"} fails every request with them; "nd001.data" holding a text answers it as
// "data" in place of the archive (no archive, or one with entries the client must refuse).
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/rtl/base64.h"
#include "platform/hostsvc/base/ziparchive.h"
#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

namespace {

using ojson = nlohmann::ordered_json;

constexpr const char* kAnswerFile = "ykyjPreDownload.json";

SimAnswer previousPeriod(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return SimAnswer::fail(kCodeTokenInvalid, "登录令牌无效，请重新登录。");
    const auto failure = StateJson<ojson>(ctx, "nd001.fail");
    if (failure.is_object()) return SimAnswer::fail(MemberText(failure, "code"), MemberText(failure, "message"));
    const std::string djxh = MemberText(req.body, "djxh");
    const std::string bmbh = MemberText(req.body, "bmbh");
    const std::string start = MemberText(req.body, "skssqq");
    if (djxh.empty() || start.size() < 7 || MemberText(req.body, "skssqz").empty())
        return SimAnswer::fail("10500", "请求参数不完整。");
    const std::string raw = ctx.get("nd001.data");
    if (!raw.empty()) return SimAnswer::ok(raw);
    const std::string month = start.substr(0, 4) + start.substr(5, 2);
    auto depts = StateJson<ojson>(ctx, "nd001." + djxh + "." + month);
    if (!depts.is_object()) depts = ojson::object();

    ojson content = ojson::object();
    content["wqsbljslbDTOList"] = ojson::array();
    content["wqsbWfhbmbhDTOList"] = ojson::array();
    auto own = depts.find(bmbh);
    if (own != depts.end() && own->is_array())
        content["wqsbljslbDTOList"].push_back(
            ojson{{"xh", "1"}, {"bmbh", bmbh}, {"yspzzyxx", ""}, {"sbwqsjDTOList", *own}});
    if (MemberText(req.body, "sftshqqtbmsj") == "Y") {
        int xh = 0;
        for (const auto& [code, parts] : depts.items())
            if (code != bmbh) content["wqsbWfhbmbhDTOList"].push_back(ojson{{"xh", std::to_string(++xh)}, {"bmbh", code}});
    }
    // Compact, as the servers write it: a value follows its colon directly.
    const std::string archive = hostsvc::ZipOneEntry(kAnswerFile, content.dump());
    if (archive.empty()) return SimAnswer::fail("10500", "生成反馈文件失败。");
    return SimAnswer::ok(Base64EncodeStr(archive));
}

}  // namespace

void RegisterPreviousPeriodHandlers(HandlerRegistry& registry) {
    registry.add(Channel::Cloud, "ND001", previousPeriod);
    // The servers offer it on the cloud channel only; the JSON channel would otherwise fall back
    // to the cloud's handler.
    registry.add(Channel::Json, "ND001",
                 [](const SimRequest& req, SimContext&) { return SimAnswer::unknownService(req.code); });
}

}  // namespace qwt::taxsim
