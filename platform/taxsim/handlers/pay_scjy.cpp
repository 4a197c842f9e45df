// The stand-in's answers for paying business-income tax: the agent's declarations still to pay
// (NS101), their arrears (NS102), the payees' three-party agreement accounts (NS103), payment by
// agreement (NS104), payment results (NS105), UnionPay's page content (NS106), bank-side vouchers
// issued (NS107) and voided (NS108), payment records (NS109), tax-paid certificates (NS110) and
// payment QR codes (NS111). Cloud channel; every request needs a login token and carries the
// agent's "djxh".
//
// State that tests and people trying the program set (POST /_sim/state):
//   "scjy.decl.<djxh>"     JSON array: the agent's business-income declarations, each {"sbxh",
//                          "xm", "zzlx", "zzhm", "bblb" (1 or 2), "sblx", "skssqq", "skssqz",
//                          "ybtse", "znj", "jkqx"}; none unless put there;
//   "scjy.accounts.<zzhm>" JSON array of {"sfxydjuuid", "yhyywdmc", "jkzh"}: that person's
//                          agreement accounts in place of the one built in;
//   "scjy.state.<sbxh>"    "2", "5" or "6": the result NS105 gives (and "6" the arrears status);
//   "ns104.code.<sbxh>"    "ERROR" (not paid, state 2) or "ZTBM" (unclear, state 6);
//   "scjy.unpaid"          "1": a UnionPay or QR order stays unpaid when its result is asked;
//   "ns101.refuse" ... "ns111.refuse"  a text: that service is refused with it.
// What the stand-in keeps: "scjy.paid.<sbxh>" (the payment: {"qd", "zfje", "znj", "jkrq",
// "dzsphm"}) and "scjy.order.<sbxh>" (an open UnionPay, voucher or QR order: {"qd", "hm"}).
// A UnionPay or QR order is taken as paid at the first result asked for it.
#include <algorithm>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/rtl/base64.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/text.h"
#include "platform/taxsim/clock.h"
#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

namespace scjy {
namespace {

using sjson = nlohmann::ordered_json;

constexpr std::size_t kMaxListed = 10000;  // entries one request may name

SimAnswer noToken() { return SimAnswer::fail(kCodeTokenInvalid, "登录令牌无效，请重新登录。"); }

SimAnswer refusedBy(SimContext& ctx, const char* code) {
    const std::string text = ctx.get(lowerCase(code) + ".refuse");
    return text.empty() ? SimAnswer::ok() : SimAnswer::fail("10500", text);
}

Currency money(const sjson& obj, const char* member) {
    return Currency::parse(trim(MemberText(obj, member))).value_or(Currency());
}

std::string moneyText(Currency value) { return value.round2(RoundMode::HalfUp).toString(2); }

// The agent's declarations as put into the state.
sjson declarationsOf(SimContext& ctx, const std::string& djxh) {
    sjson list = StateJson<sjson>(ctx, "scjy.decl." + djxh);
    return list.is_array() ? list : sjson::array();
}

sjson findDeclaration(const sjson& list, const std::string& sbxh) {
    for (const auto& d : list)
        if (!sbxh.empty() && MemberText(d, "sbxh") == sbxh) return d;
    return nullptr;
}

Currency owed(const sjson& decl) { return money(decl, "ybtse") + money(decl, "znj"); }

bool isPaid(SimContext& ctx, const std::string& sbxh) { return !ctx.get("scjy.paid." + sbxh).empty(); }

void markPaid(SimContext& ctx, const sjson& decl, int channel) {
    const std::string sbxh = MemberText(decl, "sbxh");
    ctx.put("scjy.paid." + sbxh, sjson{{"qd", channel},
                                       {"zfje", moneyText(money(decl, "ybtse"))},
                                       {"znj", moneyText(money(decl, "znj"))},
                                       {"jkrq", LocalTimeText().substr(0, 10)},
                                       {"dzsphm", "4" + sbxh}}
                                     .dump());
    ctx.put("scjy.order." + sbxh, "");
}

// The request's list member; false with the refusal when it is missing, empty or too long.
bool readList(const SimRequest& req, const char* member, sjson& list, SimAnswer& refusal) {
    auto it = req.body.is_object() ? req.body.find(member) : req.body.end();
    if (it == req.body.end() || !it->is_array() || it->empty() || it->size() > kMaxListed) {
        refusal = SimAnswer::fail("10500", std::string("请求缺少") + member + "。");
        return false;
    }
    list = *it;
    return true;
}

// What every code does first: the login token, the refusal the state may ask for and the agent's
// "djxh"; then the code's own answer.
using Body = std::function<SimAnswer(const SimRequest&, SimContext&, const std::string& djxh)>;
Handler guarded(const char* code, Body body) {
    return [code, body](const SimRequest& req, SimContext& ctx) {
        if (req.token().empty()) return noToken();
        if (auto r = refusedBy(ctx, code); !r.success) return r;
        const std::string djxh = trim(MemberText(req.body, "djxh"));
        if (djxh.empty()) return SimAnswer::fail("10500", "请求缺少登记序号。");
        return body(req, ctx, djxh);
    };
}

// A code over the list member of the request.
using ListBody = std::function<SimAnswer(SimContext&, const std::string& djxh, const sjson& list)>;
Handler listed(const char* code, const char* member, ListBody body) {
    return guarded(code, [member, body](const SimRequest& req, SimContext& ctx, const std::string& djxh) {
        sjson list;
        SimAnswer refusal;
        return readList(req, member, list, refusal) ? body(ctx, djxh, list) : refusal;
    });
}

std::vector<sjson> accountsOf(SimContext& ctx, const std::string& zzhm) {
    std::vector<sjson> out;
    const sjson put = StateJson<sjson>(ctx, "scjy.accounts." + zzhm);
    if (put.is_array()) {
        for (const auto& a : put) out.push_back(a);
        return out;
    }
    const std::string tail = zzhm.size() > 6 ? zzhm.substr(zzhm.size() - 6) : zzhm;
    out.push_back(sjson{{"sfxydjuuid", "SFXY-" + zzhm}, {"yhyywdmc", "中国工商银行北京分行营业部"}, {"jkzh", "622202020000" + tail}});
    return out;
}

// Every item of a payment list names a declaration of the agent that is still to pay, for its
// whole amount; the declarations in list order, or the refusal.
bool payableList(SimContext& ctx, const std::string& djxh, const sjson& list, std::vector<sjson>& out,
                 SimAnswer& refusal) {
    const sjson decls = declarationsOf(ctx, djxh);
    for (const auto& entry : list) {
        const std::string sbxh = trim(MemberText(entry, "sbxh"));
        const sjson decl = findDeclaration(decls, sbxh);
        if (decl.is_null()) {
            refusal = SimAnswer::fail("10500", "申报序号【" + sbxh + "】不属于该扣缴义务人。");
            return false;
        }
        if (isPaid(ctx, sbxh)) {
            refusal = SimAnswer::fail("10500", "申报序号【" + sbxh + "】已缴款，不能重复缴款。");
            return false;
        }
        if (money(entry, "je") != owed(decl)) {
            refusal = SimAnswer::fail("10500", "申报序号【" + sbxh + "】的缴款金额与欠税金额不符。");
            return false;
        }
        out.push_back(decl);
    }
    return true;
}

SimAnswer declarations(const SimRequest&, SimContext& ctx, const std::string& djxh) {
    sjson data = sjson::array();
    for (const auto& d : declarationsOf(ctx, djxh)) {
        sjson row = d;
        row["jkzt"] = isPaid(ctx, MemberText(d, "sbxh")) ? 1 : 0;
        data.push_back(row);
    }
    return SimAnswer::ok(data);
}

std::string textOf(const sjson& v) { return trim(v.is_string() ? v.get<std::string>() : v.dump()); }

SimAnswer arrears(SimContext& ctx, const std::string& djxh, const sjson& list) {
    const sjson decls = declarationsOf(ctx, djxh);
    sjson data = sjson::array();
    for (const auto& v : list) {
        const std::string sbxh = textOf(v);
        const sjson decl = findDeclaration(decls, sbxh);
        int status = 0;
        if (decl.is_null() || isPaid(ctx, sbxh) || owed(decl) <= Currency()) status = -1;
        else if (ctx.get("scjy.state." + sbxh) == "6") status = 6;
        data.push_back(sjson{{"sbxh", sbxh},
                             {"zt", status},
                             {"ybtse", moneyText(decl.is_null() ? Currency() : money(decl, "ybtse"))},
                             {"znj", moneyText(decl.is_null() ? Currency() : money(decl, "znj"))},
                             {"jkqx", MemberText(decl, "jkqx")}});
    }
    return SimAnswer::ok(data);
}

SimAnswer agreementAccounts(SimContext& ctx, const std::string&, const sjson& list) {
    sjson data = sjson::array();
    for (const auto& person : list) {
        const std::string zzhm = trim(MemberText(person, "zzhm"));
        sjson accounts = sjson::array();
        if (!zzhm.empty())
            for (auto& a : accountsOf(ctx, zzhm)) accounts.push_back(a);
        data.push_back(sjson{{"zzlx", MemberText(person, "zzlx")}, {"zzhm", zzhm}, {"xyList", accounts}});
    }
    return SimAnswer::ok(data);
}

// A code over a payment list ({"sbxh", "je"} entries): the declarations it pays, or its refusal.
using PayBody = std::function<SimAnswer(SimContext&, const sjson& list, const std::vector<sjson>& decls)>;
Handler paying(const char* code, PayBody body) {
    return listed(code, "jkList", [body](SimContext& ctx, const std::string& djxh, const sjson& list) {
        std::vector<sjson> decls;
        SimAnswer refusal;
        return payableList(ctx, djxh, list, decls, refusal) ? body(ctx, list, decls) : refusal;
    });
}

SimAnswer agreementPay(SimContext& ctx, const sjson& list, const std::vector<sjson>& decls) {
    sjson data = sjson::array();
    for (std::size_t i = 0; i < decls.size(); ++i) {
        const std::string sbxh = MemberText(decls[i], "sbxh"), uuid = trim(MemberText(list[i], "sfxydjuuid"));
        bool known = false;
        for (const auto& a : accountsOf(ctx, MemberText(decls[i], "zzhm"))) known = known || MemberText(a, "sfxydjuuid") == uuid;
        const std::string forced = ctx.get("ns104.code." + sbxh);
        if (!known) {
            data.push_back(sjson{{"sbxh", sbxh}, {"jkzt", 2}, {"msg", "三方协议账户不属于该纳税人。"}});
        } else if (forced == "ERROR") {
            data.push_back(sjson{{"sbxh", sbxh}, {"jkzt", 2}, {"msg", "账户余额不足。"}});
        } else if (forced == "ZTBM") {
            ctx.put("scjy.state." + sbxh, "6");
            data.push_back(sjson{{"sbxh", sbxh}, {"jkzt", 6}, {"msg", "银行扣款结果不明。"}});
        } else {
            markPaid(ctx, decls[i], 1);
            data.push_back(sjson{{"sbxh", sbxh}, {"jkzt", 1}, {"msg", "缴款成功。"}});
        }
    }
    return SimAnswer::ok(data);
}

SimAnswer payResults(SimContext& ctx, const std::string& djxh, const sjson& list) {
    const sjson decls = declarationsOf(ctx, djxh);
    sjson data = sjson::array();
    for (const auto& v : list) {
        const std::string sbxh = textOf(v);
        const sjson decl = findDeclaration(decls, sbxh);
        if (!decl.is_null() && !isPaid(ctx, sbxh)) {
            const std::string channel = MemberText(StateJson<sjson>(ctx, "scjy.order." + sbxh), "qd");
            if ((channel == "2" || channel == "4") && ctx.get("scjy.unpaid") != "1") markPaid(ctx, decl, std::stoi(channel));
        }
        const std::string forced = ctx.get("scjy.state." + sbxh);
        int state = 0;
        if (decl.is_null()) state = 2;
        else if (isPaid(ctx, sbxh)) state = 1;
        else if (forced == "2" || forced == "5" || forced == "6") state = std::stoi(forced);
        data.push_back(sjson{{"sbxh", sbxh}, {"jkzt", state}});
    }
    return SimAnswer::ok(data);
}

// One order per declaration: a UnionPay payment, a voucher or a QR code; the number it keeps.
std::string openOrder(SimContext& ctx, const std::string& sbxh, int channel, const std::string& prefix) {
    const std::string number = prefix + sbxh + std::to_string(std::time(nullptr) % 100000);
    ctx.put("scjy.order." + sbxh, sjson{{"qd", std::to_string(channel)}, {"hm", number}}.dump());
    return number;
}

SimAnswer unionPay(const SimRequest& req, SimContext& ctx, const std::string& djxh) {
    const sjson list = sjson::array({sjson{{"sbxh", trim(MemberText(req.body, "sbxh"))}, {"je", MemberText(req.body, "je")}}});
    std::vector<sjson> decls;
    SimAnswer refusal;
    if (!payableList(ctx, djxh, list, decls, refusal)) return refusal;
    const std::string order = openOrder(ctx, MemberText(decls[0], "sbxh"), 2, "YL");
    return SimAnswer::ok(sjson{{"content", "orderNo=" + order + "&txnAmt=" + moneyText(owed(decls[0]))}});
}

SimAnswer issueVouchers(SimContext& ctx, const sjson&, const std::vector<sjson>& decls) {
    sjson data = sjson::array();
    for (const auto& d : decls) {
        const std::string sbxh = MemberText(d, "sbxh");
        data.push_back(sjson{{"sbxh", sbxh}, {"jkpzh", openOrder(ctx, sbxh, 3, "3")}});
    }
    return SimAnswer::ok(data);
}

SimAnswer voidVouchers(SimContext& ctx, const std::string& djxh, const sjson& list) {
    const sjson decls = declarationsOf(ctx, djxh);
    sjson data = sjson::array();
    for (const auto& v : list) {
        const std::string number = textOf(v);
        bool voided = false;
        for (const auto& d : decls) {
            const std::string sbxh = MemberText(d, "sbxh");
            const sjson order = StateJson<sjson>(ctx, "scjy.order." + sbxh);
            if (MemberText(order, "qd") == "3" && MemberText(order, "hm") == number) {
                ctx.put("scjy.order." + sbxh, "");
                voided = true;
            }
        }
        data.push_back(sjson{{"jkpzh", number}, {"zfbz", voided ? "Y" : "N"}, {"msg", voided ? "作废成功。" : "缴款凭证不存在或已缴款。"}});
    }
    return SimAnswer::ok(data);
}

SimAnswer paymentRecords(const SimRequest& req, SimContext& ctx, const std::string& djxh) {
    const std::string from = trim(MemberText(req.body, "skssqq")), to = trim(MemberText(req.body, "skssqz"));
    if (from.size() != 6 || to.size() != 6 || from > to) return SimAnswer::fail("10500", "查询请求的税款所属期起止有误。");
    const std::string bblb = trim(MemberText(req.body, "bblb"));
    sjson data = sjson::array();
    for (const auto& d : declarationsOf(ctx, djxh)) {
        const sjson paid = StateJson<sjson>(ctx, "scjy.paid." + MemberText(d, "sbxh"));
        if (!paid.is_object()) continue;
        std::string month = MemberText(d, "skssqz");
        month.erase(std::remove(month.begin(), month.end(), '-'), month.end());
        month = month.substr(0, 6);
        if (month < from || month > to || (!bblb.empty() && bblb != "0" && bblb != MemberText(d, "bblb"))) continue;
        data.push_back(sjson{{"sbxh", MemberText(d, "sbxh")}, {"xm", MemberText(d, "xm")}, {"zzlx", MemberText(d, "zzlx")},
                             {"zzhm", MemberText(d, "zzhm")}, {"skssqq", MemberText(d, "skssqq")},
                             {"skssqz", MemberText(d, "skssqz")}, {"bblb", MemberText(d, "bblb")},
                             {"zsje", moneyText(money(d, "ybtse"))}, {"zfje", MemberText(paid, "zfje")},
                             {"znj", MemberText(paid, "znj")}, {"jkrq", MemberText(paid, "jkrq")},
                             {"dzsphm", MemberText(paid, "dzsphm")}});
    }
    return SimAnswer::ok(data);
}

SimAnswer certificates(SimContext&, const std::string&, const sjson& list) {
    sjson data = sjson::array();
    for (const auto& v : list) {
        const std::string dzsphm = textOf(v);
        if (dzsphm.empty()) return SimAnswer::fail("10500", "开具完税证明须提供电子税票号码。");
        const std::string pdf = "%PDF-1.4\n% business-income tax-paid certificate " + dzsphm + "\n%%EOF\n";
        data.push_back(sjson{{"dzsphm", dzsphm}, {"wszmbh", "W" + dzsphm}, {"wjnr", Base64EncodeStr(pdf)}});
    }
    return SimAnswer::ok(data);
}

SimAnswer qrCodes(SimContext& ctx, const sjson&, const std::vector<sjson>& decls) {
    const std::time_t expires = std::time(nullptr) + 24 * 3600;
    sjson data = sjson::array();
    for (const auto& d : decls) {
        const std::string sbxh = MemberText(d, "sbxh");
        const std::string number = openOrder(ctx, sbxh, 4, "EWM");
        const std::string text = "https://pay.example.invalid/qr?no=" + number + "&amt=" + moneyText(owed(d));
        data.push_back(sjson{{"sbxh", sbxh}, {"ewmbh", number}, {"ewmnr", text},
                             {"ewmtp", Base64EncodeStr(QrSymbolPng(text))}, {"sxsj", LocalTimeText(expires)}});
    }
    return SimAnswer::ok(data);
}

}  // namespace
}  // namespace scjy

void RegisterScjyPayHandlers(HandlerRegistry& registry) {
    using namespace scjy;
    registry.addEverywhere("NS101", guarded("NS101", declarations));
    registry.addEverywhere("NS102", listed("NS102", "sbxhList", arrears));
    registry.addEverywhere("NS103", listed("NS103", "ryList", agreementAccounts));
    registry.addEverywhere("NS104", paying("NS104", agreementPay));
    registry.addEverywhere("NS105", listed("NS105", "sbxhList", payResults));
    registry.addEverywhere("NS106", guarded("NS106", unionPay));
    registry.addEverywhere("NS107", paying("NS107", issueVouchers));
    registry.addEverywhere("NS108", listed("NS108", "jkpzhList", voidVouchers));
    registry.addEverywhere("NS109", guarded("NS109", paymentRecords));
    registry.addEverywhere("NS110", listed("NS110", "dzsphmList", certificates));
    registry.addEverywhere("NS111", paying("NS111", qrCodes));
}

}  // namespace qwt::taxsim
