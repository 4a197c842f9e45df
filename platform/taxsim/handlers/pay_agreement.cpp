// The stand-in's answers for payment by agreement, cloud channel unless said: the agent's
// three-party agreements and the accounts of its agreements (NM003), its registered bank accounts
// (NM005), the arrears of serial-numbered declarations (NM001), the deduction (NM004), its result
// (NM002, for the declarations kept here; the others go on to the declaration handlers' answer)
// and, on the JSON channel, the deduction request of batches without a serial (J026).
//
// A declaration to pay is the one the monthly return's handlers keep under its "sbxh", or one put
// here by a test: "pay.decl.<sbxh>" {"djxh", "ybtse", "sdyf", "skssqq", "skssqz"} (ybtse the tax
// to pay). A paid declaration is marked "nm002.paid.<sbxh>" "1", as the return's handlers read it,
// "nm002.paydate.<sbxh>" the day and "nm002.charged.<sbxh>" the tax and late fee the deduction
// took (handlers.h, MarkPaid). An arrears line is due on the 15th of the month after its period
// and carries the late fee of the days past that (handlers.h, DueOf); the deduction takes the
// lines NM001 lists that day.
//
// State that tests and people trying the program set (POST /_sim/state):
//   "nm003.data"        a JSON array: the agreements NM003 answers in place of the one built in;
//   "nm003.answer", "nm001.answer"  a text: the whole body answered as it is;
//   "nm005.data"        a JSON array: the registered accounts NM005 answers in place of the one built in;
//   "nm001.refuse"      a text: NM001 is refused with it;
//   "pay.arrears.<sbxh>" a JSON array: the arrears lines of that declaration in place of its one
//                       principal line;
//   "nm004.refuse"      a text: NM004 is refused with it (nothing is paid);
//   "nm004.netfail"     "1": the deduction is made but its answer is lost (HTTP 502);
//   "nm004.sfcg"        the "sfcg" answered ("Y" by default) and "nm004.failmsg" its "failMsg";
//   "nm004.code.<sbxh>" the result code of that declaration: "SUCCESS" (default, paid), "ERROR"
//                       (not paid, "nm004.message" the reason) or "ZTBM" (state unclear, not paid);
//   "nm002.state.<sbxh>" the "jsztDm" NM002 answers for a declaration kept here ("A1" unpaid,
//                       "A2" paid; anything else reads as unclear);
//   "j026.refuse"       a text: J026 is refused with it.
// The last bodies are kept as "nm004.last" and "j026.last".
#include <algorithm>
#include <string>
#include <unordered_set>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/rtl/currency.h"
#include "kernel/rtl/text.h"
#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

namespace {
namespace payagree {

using ojson = nlohmann::ordered_json;

constexpr const char* kRefused = "10500";


// The declaration of a serial: kept here by a test, or by the monthly return's handlers.
ojson declarationOf(SimContext& ctx, const std::string& sbxh) {
    if (sbxh.empty()) return nullptr;
    ojson d = StateJson<ojson>(ctx, "pay.decl." + sbxh);
    if (d.is_object()) return d;
    const std::string yblsh = ctx.get("decl.sbxh." + sbxh);
    if (yblsh.empty()) return nullptr;
    d = StateJson<ojson>(ctx, "decl." + yblsh);
    return d.is_object() ? d : ojson(nullptr);
}

Currency taxOf(const ojson& d) { return Currency::parse(MemberText(d, "ybtse")).value_or(Currency()); }

bool paid(SimContext& ctx, const std::string& sbxh) { return ctx.get("nm002.paid." + sbxh) == "1"; }

ojson arrayState(SimContext& ctx, const std::string& key, ojson fallback) {
    ojson v = StateJson<ojson>(ctx, key);
    return v.is_array() ? v : fallback;
}

// --- NM003, NM005 ---------------------------------------------------------------------------------

// "<code>.answer": the whole body answered as it is.
bool rawAnswer(SimContext& ctx, const char* key, SimAnswer& out) {
    const std::string raw = ctx.get(key);
    if (raw.empty()) return false;
    out = SimAnswer();
    out.rawBody = raw;
    return true;
}

SimAnswer agreements(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return NoTokenAnswer();
    if (SimAnswer raw; rawAnswer(ctx, "nm003.answer", raw)) return raw;
    ojson builtIn = ojson::array({ojson{{"sfxydjuuid", "XY20190001"},
                                        {"djxh", "10011234567890"},
                                        {"skssswjgDm", "11101000000"},
                                        {"sfxyh", "SFXY20190001"},
                                        {"yhhbDm", "102"},
                                        {"yhhbMc", "测试银行"},
                                        {"yhyywdDm", "102100000001"},
                                        {"yhyywdMc", "测试银行营业部"},
                                        {"xzqhszDm", "110000"},
                                        {"qsyhhh", "102100099996"},
                                        {"khyhhh", "102100000001"},
                                        {"jkzh", "6222000000000001"},
                                        {"jkzhmc", "测试扣缴单位"},
                                        {"sfxyztDm", "02"},
                                        {"sfxyyzxx", "验证通过"},
                                        {"sfxyyztgRq", "2019-01-01"},
                                        {"pkbz", "N"},
                                        {"sjtbSj", "2019-01-01 10:00:00"}}});
    return SimAnswer::ok(arrayState(ctx, "nm003.data", builtIn));
}

SimAnswer accounts(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return NoTokenAnswer();
    if (trim(MemberText(req.body, "djxh")).empty()) return SimAnswer::fail(kCodeBadRequest, "缺少登记序号djxh。");
    ojson builtIn = ojson::array(
        {ojson{{"yhzh", "6222000000000002"}, {"yhzhmc", "测试扣缴单位"}, {"yhyywdMc", "测试银行第二营业部"}}});
    return SimAnswer::ok(arrayState(ctx, "nm005.data", builtIn));
}

// --- NM001 ----------------------------------------------------------------------------------------

// The arrears lines of an unpaid declaration as the servers hold them today: the lines a test put
// in place, else one principal line of what it owes with its deadline and the late fee of the days
// past that. The list and the deduction take the same lines, so a deduction charges what was listed.
ojson arrearsLinesOf(SimContext& ctx, const std::string& sbxh, const ojson& d) {
    const ojson given = StateJson<ojson>(ctx, "pay.arrears." + sbxh);
    if (given.is_array()) return given;
    ojson lines = ojson::array();
    const Currency tax = OwedOf(ctx, d);
    if (tax <= Currency()) return lines;
    const SimDue due = DueOf(MemberText(d, "sdyf"), tax, SimToday(ctx));
    lines.push_back(ojson{{"skzlDm", "10"},
                          {"sbxh", sbxh},
                          {"zsSbxh", ""},
                          {"ybtskxh", "1"},
                          {"ybtye", tax.toString(2)},
                          {"zgswjgDm", "11101000000"},
                          {"zsxmDm", "10106"},
                          {"zsxmMc", "个人所得税"},
                          {"zspmDm", "101060100"},
                          {"zspmMc", "工资薪金所得"},
                          {"sl", "0.03"},
                          {"skssqq", MemberText(d, "skssqq")},
                          {"skssqz", MemberText(d, "skssqz")},
                          {"jkqx", due.deadline},
                          {"znj", due.lateFee.toString(2)},
                          {"znts", std::to_string(due.daysLate)},
                          {"skssswjgDm", "11101000000"},
                          {"skssswjgMc", "测试税务局"},
                          {"version", "1"}});
    return lines;
}

// What a deduction of those lines takes: a line of the late-fee kind "20" is late fee as a whole,
// any other line is tax with its own late fee beside it.
SimCharge chargeOf(const ojson& lines) {
    SimCharge c;
    for (const auto& line : lines) {
        const Currency owed = Currency::parse(trim(MemberText(line, "ybtye"))).value_or(Currency());
        const Currency fee = Currency::parse(trim(MemberText(line, "znj"))).value_or(Currency());
        if (trim(MemberText(line, "skzlDm")) == "20") {
            c.lateFee += owed;
        } else {
            c.tax += owed;
            c.lateFee += fee;
        }
    }
    return c;
}

SimAnswer arrears(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return NoTokenAnswer();
    if (const std::string r = ctx.get("nm001.refuse"); !r.empty()) return SimAnswer::fail(kRefused, r);
    if (SimAnswer raw; rawAnswer(ctx, "nm001.answer", raw)) return raw;
    const auto& serials = req.body.contains("sbxhs") ? req.body["sbxhs"] : ojson();
    if (!serials.is_array()) return SimAnswer::fail(kCodeBadRequest, "sbxhs必须是数组。");
    const std::string nsrdah = trim(MemberText(req.body, "nsrdah"));
    ojson data = ojson::array();
    for (const auto& s : serials) {
        const std::string sbxh = s.is_string() ? s.get<std::string>() : s.dump();
        const ojson d = declarationOf(ctx, sbxh);
        if (!d.is_object() || paid(ctx, sbxh) || (!nsrdah.empty() && nsrdah != MemberText(d, "djxh"))) continue;
        for (const auto& line : arrearsLinesOf(ctx, sbxh, d)) data.push_back(line);
    }
    return SimAnswer::ok(data);
}

// --- NM004 ----------------------------------------------------------------------------------------

SimAnswer deduct(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return NoTokenAnswer();
    const auto& b = req.body;
    if (MemberText(b, "dljsLx") != "2" || MemberText(b, "jyqdDm") != "13")
        return SimAnswer::fail(kCodeBadRequest, "dljsLx应为2，jyqdDm应为13。");
    const ojson dto = b.contains("sfxyInfoDTO") ? ojson(b["sfxyInfoDTO"]) : ojson();
    if (trim(MemberText(dto, "sfxyh")).empty()) return SimAnswer::fail(kCodeBadRequest, "缺少三方协议号sfxyh。");
    const ojson mx = b.contains("mxList") ? ojson(b["mxList"]) : ojson();
    if (!mx.is_array() || mx.empty() || !mx[0].contains("kpSkDTOs") || !mx[0]["kpSkDTOs"].is_array() ||
        mx[0]["kpSkDTOs"].empty())
        return SimAnswer::fail(kCodeBadRequest, "缺少缴款明细kpSkDTOs。");
    ctx.put("nm004.last", b.dump());
    if (const std::string r = ctx.get("nm004.refuse"); !r.empty()) return SimAnswer::fail(kRefused, r);
    std::string sfcg = ctx.get("nm004.sfcg");
    if (sfcg.empty()) sfcg = "Y";
    ojson first{{"sfcg", sfcg}, {"failMsg", sfcg == "Y" ? std::string() : ctx.get("nm004.failmsg")}};
    ojson results = ojson::array();
    if (sfcg == "Y") {
        // One result per declaration, in the order of its first line.
        std::vector<std::string> serials;
        std::unordered_set<std::string> seen;
        for (const auto& line : mx[0]["kpSkDTOs"]) {
            std::string sbxh = MemberText(line, "sbxh");
            if (seen.insert(sbxh).second) serials.push_back(std::move(sbxh));
        }
        for (const auto& sbxh : serials) {
            std::string code = ctx.get("nm004.code." + sbxh);
            if (code.empty()) code = declarationOf(ctx, sbxh).is_object() ? "SUCCESS" : "ERROR";
            ojson r{{"code", code}, {"sbxhs", ojson::array({sbxh})}, {"message", ""}, {"dzsphm", ""}};
            if (code == "SUCCESS") {
                // The tax and late fee owed today are what the deduction takes, kept apart; a
                // declaration paid before keeps its payment (nothing is taken twice).
                if (!paid(ctx, sbxh)) MarkPaid(ctx, sbxh, chargeOf(arrearsLinesOf(ctx, sbxh, declarationOf(ctx, sbxh))));
                r["dzsphm"] = "3" + sbxh;
                r["message"] = "扣款成功";
            } else if (code == "ERROR") {
                const std::string why = ctx.get("nm004.message");
                r["message"] = why.empty() ? std::string("账户余额不足") : why;
            } else {
                r["message"] = "扣款状态不明";
            }
            results.push_back(r);
        }
    }
    first["sfxyKkResultList"] = results;
    if (ctx.get("nm004.netfail") == "1") {
        SimAnswer lost;
        lost.httpStatus = 502;
        return lost;
    }
    return SimAnswer::ok(ojson::array({first}));
}

// --- NM002 ----------------------------------------------------------------------------------------

// Declarations kept here are answered here; the others by the handler that was there before.
Handler paymentResultOver(Handler previous) {
    return [previous](const SimRequest& req, SimContext& ctx) -> SimAnswer {
        if (req.token().empty()) return NoTokenAnswer();
        const std::string sbxh = trim(MemberText(req.body, "sbxh"));
        const ojson d = StateJson<ojson>(ctx, "pay.decl." + sbxh);
        if (!d.is_object() || !ctx.get("nm002.answer").empty()) {
            if (previous) return previous(req, ctx);
            return SimAnswer::fail(kCodeUnknownSerial, "未找到申报序号为" + sbxh + "的申报。");
        }
        const bool done = paid(ctx, sbxh);
        const Currency tax = taxOf(d);
        std::string state = ctx.get("nm002.state." + sbxh);
        if (state.empty()) state = done ? "A2" : "A1";
        ojson items = ojson::array();
        if (done || tax > Currency() || !ctx.get("nm002.state." + sbxh).empty())
            items.push_back(ojson{{"sbxh", sbxh}, {"jsztDm", state}, {"se", tax.toString(2)}});
        return SimAnswer::ok(ojson{{"ybtye", done ? std::string("0.00") : tax.toString(2)}, {"spList", items}});
    };
}

// --- J026 -----------------------------------------------------------------------------------------

SimAnswer jsonDeduct(const SimRequest& req, SimContext& ctx) {
    const auto& b = req.body;
    if (!b.contains("yzpzxhGridlb") || !b["yzpzxhGridlb"].is_array() || trim(MemberText(b, "sfxyh")).empty() ||
        MemberText(b, "lrrDm") != "99999999999")
        return SimAnswer::fail(kCodeBadRequest, "扣款请求不完整。");
    ctx.put("j026.last", b.dump());
    if (const std::string r = ctx.get("j026.refuse"); !r.empty()) return SimAnswer::fail(kRefused, r);
    return SimAnswer::ok();
}

}  // namespace payagree
}  // namespace

void RegisterPayAgreementHandlers(HandlerRegistry& registry) {
    using namespace payagree;
    const Handler previous = registry.find(Channel::Cloud, "NM002");
    const std::pair<const char*, Handler> cloud[] = {
        {"NM001", arrears}, {"NM003", agreements}, {"NM004", deduct}, {"NM005", accounts},
        {"NM002", paymentResultOver(previous)},
    };
    for (const auto& [code, handler] : cloud) registry.add(Channel::Cloud, code, handler);
    registry.add(Channel::Json, "J026", jsonDeduct);
}

}  // namespace qwt::taxsim
