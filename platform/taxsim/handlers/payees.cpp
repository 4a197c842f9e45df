// The stand-in's answers for the staff register's payees: the report of payees (NP001) and the
// fetch of their state (NP002). Both are JSON services of the cloud envelope; the agent is the
// request's "djxh".
//
// NP001 request  {"djxh", "ryxxList": [{"nsrid", "xm", "zzlx", "zzhm", "gj", "xb", "csny", "nsrzt",
//                 "rzsglx", "rzsgrq", "lzrq", "lxdh", "sfcj", "sfgl", "sfls", "wjrxm"}, ...]}
//                 (1 to 1,000 payees; "nsrid", "xm", "zzlx" and "zzhm" required; a document number
//                 of characters its type does not allow, or a birth date after today or after
//                 "rzsgrq", refuses the request, code "1005")
//       answer   data {"bslsh": serial of the report, "count": payees taken}
// NP002 request  {"djxh", "ryList": [{"nsrid"}, ...]} (1 to 1,000)
//       answer   data {"fkList": [{"nsrid", "sbzt", "fkxx", "zrrdzdah", "zrrdjxh", "rzzt"}, ...]}:
//                 "sbzt" "2" reported successfully (with the natural person's file and registration
//                 numbers, "rzzt" "1" verified), "3" refused with the reason in "fkxx", "1" still
//                 being processed, "0" never reported.
//
// The refusal rule: the stand-in keeps a small register of identities (state "np.identities",
// {"<document number>": "<name>"}; by default the identity card 11010119900307002X belongs to
// "张三"). A payee reported with a listed document number under another name is refused with
// "姓名与证件号码不一致：该证件号码登记的姓名与报送的姓名不符。"; every other payee is accepted.
//
// State keys: "np.<djxh>" the payees reported ({"<nsrid>": {"xm", "zzlx", "zzhm", "sbzt", "fkxx"}});
// "np.identities" as above; "np001.refuse" (a text: every report is refused with it);
// "np002.pending" "1" (every feedback answers "still being processed").
#include <cstdint>
#include <mutex>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/rtl/datetime.h"
#include "kernel/rtl/payeefields.h"
#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

namespace payee_handlers {  // named: the handler files compile in batches

using pjson = nlohmann::ordered_json;

constexpr std::size_t kMaxPayeesPerRequest = 1000;
constexpr const char* kDefaultIdentities = R"({"11010119900307002X": "张三"})";
constexpr const char* kNameMismatch = "姓名与证件号码不一致：该证件号码登记的姓名与报送的姓名不符。";

// Reports and feedback of one agent must not interleave their reads and writes of its state.
std::mutex& payeeStateMutex() {
    static std::mutex mutex;
    return mutex;
}

// A stable number of digits from a text (FNV-1a), for the file and registration numbers.
std::string digitsOf(const std::string& text, std::size_t width) {
    std::uint64_t h = 1469598103934665603ULL;
    for (unsigned char c : text) {
        h ^= c;
        h *= 1099511628211ULL;
    }
    std::string out = std::to_string(h);
    while (out.size() < width) out = "0" + out;
    return out.substr(0, width);
}

pjson identities(SimContext& ctx) {
    pjson held = StateJson<pjson>(ctx, "np.identities");
    return held.is_object() ? held : pjson::parse(kDefaultIdentities);
}

// The payee list of a request, or an answer that refuses it.
bool payeeList(const SimRequest& req, const char* member, pjson& list, SimAnswer& refusal) {
    auto it = req.body.is_object() ? req.body.find(member) : req.body.end();
    if (!req.body.is_object() || it == req.body.end() || !it->is_array() || it->empty()) {
        refusal = SimAnswer::fail("1002", "人员列表不能为空。");
        return false;
    }
    if (it->size() > kMaxPayeesPerRequest) {
        refusal = SimAnswer::fail("1003", "一次请求的人员不能超过1000人。");
        return false;
    }
    list = *it;
    return true;
}

SimAnswer report(const SimRequest& req, SimContext& ctx) {
    std::lock_guard<std::mutex> lock(payeeStateMutex());
    const std::string djxh = MemberText(req.body, "djxh");
    if (djxh.empty()) return SimAnswer::fail("1001", "登记序号不能为空。");
    const std::string refuse = ctx.get("np001.refuse");
    if (!refuse.empty()) return SimAnswer::fail("1009", refuse);
    pjson list;
    SimAnswer refusal;
    if (!payeeList(req, "ryxxList", list, refusal)) return refusal;
    int n = 0;
    for (const auto& p : list) {
        ++n;
        for (const char* key : {"nsrid", "xm", "zzlx", "zzhm"})
            if (MemberText(p, key).empty())
                return SimAnswer::fail("1004", "第" + std::to_string(n) + "个人员的" + key + "不能为空。");
        // The servers check the fields as the register does; one payee refused refuses the request.
        std::string why = DocumentNumberRefusal(MemberText(p, "zzlx"), MemberText(p, "zzhm"));
        if (why.empty()) why = BirthDateRefusal(MemberText(p, "csny"), MemberText(p, "rzsgrq"), dateToStr(now()));
        if (!why.empty()) return SimAnswer::fail("1005", "第" + std::to_string(n) + "个人员：" + why);
    }
    const pjson known = identities(ctx);
    const std::string key = "np." + djxh;
    pjson held = StateJson<pjson>(ctx, key);
    if (!held.is_object()) held = pjson::object();
    for (const auto& p : list) {
        const std::string zzhm = MemberText(p, "zzhm"), xm = MemberText(p, "xm");
        pjson entry = pjson::object();
        entry["xm"] = xm;
        entry["zzlx"] = MemberText(p, "zzlx");
        entry["zzhm"] = zzhm;
        const std::string registered = MemberText(known, zzhm.c_str());
        const bool refused = !registered.empty() && registered != xm;
        entry["sbzt"] = refused ? "3" : "2";
        entry["fkxx"] = refused ? kNameMismatch : "报送成功";
        held[MemberText(p, "nsrid")] = std::move(entry);
    }
    ctx.put(key, held.dump());
    pjson data = pjson::object();
    data["bslsh"] = "RY" + digitsOf(djxh + held.dump(), 16);
    data["count"] = n;
    return SimAnswer::ok(std::move(data));
}

SimAnswer feedback(const SimRequest& req, SimContext& ctx) {
    std::lock_guard<std::mutex> lock(payeeStateMutex());
    const std::string djxh = MemberText(req.body, "djxh");
    if (djxh.empty()) return SimAnswer::fail("1001", "登记序号不能为空。");
    pjson list;
    SimAnswer refusal;
    if (!payeeList(req, "ryList", list, refusal)) return refusal;
    const bool pending = ctx.get("np002.pending") == "1";
    const pjson held = StateJson<pjson>(ctx, "np." + djxh);
    pjson answers = pjson::array();
    for (const auto& asked : list) {
        const std::string nsrid = MemberText(asked, "nsrid");
        pjson a = pjson::object();
        a["nsrid"] = nsrid;
        auto it = held.is_object() ? held.find(nsrid) : held.end();
        if (!held.is_object() || it == held.end()) {
            a["sbzt"] = "0";
            a["fkxx"] = "未找到该人员的报送记录。";
        } else if (pending) {
            a["sbzt"] = "1";
            a["fkxx"] = "正在处理中";
        } else {
            a["sbzt"] = MemberText(*it, "sbzt");
            a["fkxx"] = MemberText(*it, "fkxx");
            if (a["sbzt"] == "2") {
                const std::string person = MemberText(*it, "zzlx") + "|" + MemberText(*it, "zzhm");
                a["zrrdzdah"] = "3" + digitsOf(person, 19);
                a["zrrdjxh"] = "1" + digitsOf("djxh|" + person, 19);
                a["rzzt"] = "1";
            }
        }
        answers.push_back(std::move(a));
    }
    pjson data = pjson::object();
    data["fkList"] = std::move(answers);
    return SimAnswer::ok(std::move(data));
}

}  // namespace payee_handlers

void RegisterPayeeReportHandlers(HandlerRegistry& registry) {
    registry.addEverywhere("NP001", payee_handlers::report);
    registry.addEverywhere("NP002", payee_handlers::feedback);
}

}  // namespace qwt::taxsim
