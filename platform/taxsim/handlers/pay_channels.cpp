// The stand-in's answers for paying withheld tax outside agreement deduction: the tax payment
// certificates (NA012), bank-side vouchers over the cloud channel (issue NM006, void NM007,
// re-export NA013) and over the JSON channel (void J015), the online payment platform (arrears
// NM016, payment page NM018), the handling-fee refund (download NM011, confirm NM012, cancel
// NM013) and UnionPay's payment page (NR010). Cloud channel unless named; every cloud request
// needs a login token.
//
// Every code answers from the stand-in's state and can be made to fail through it:
//   "<code>.refuse"     a text: the code is refused with it (error code "<code>.errorcode",
//                       default "10500"); e.g. "nr010.errorcode" "LW_WBJR_KP_PAYED";
//   "<code>.answer"     a text: the whole answer body, exactly as given (odd or broken answers).
// Data the answers are made of:
//   "na012.tickets"     JSON array of certificates ({"dzsphm", "spXjqx", "sjzje", "kjrq", "jkrq",
//                       "jkzt", "skjnfs", "yzpzzlDTOS": [{"yzpzzlDm"}]}; default none); issued
//                       vouchers join them, with the bank-side voucher's payment way "73";
//   "nm006.reissue"     "1": every issue gets a new ticket number (as after the deadline);
//   "voucher.<dzsphm>"  an issued voucher (kept by NM006: its lines, total and state);
//   "j015.fail.<dzsphm>" a text: J015 does not void that number and names the text as "kkfhmc";
//   "nm016.qsxx"        JSON array: the arrears NM016 answers (default: the agent's accepted
//                       declarations still owing tax, each with its deadline and late fee);
//   "nm011.data"        JSON object: the refund data NM011 answers (default: no forms and no
//                       accounts, or with "nm011.sample" "1" one settlement form of three
//                       check-list rows and two bank accounts);
//   "nm011.processing"  "1": NM011 answers "10042" (the servers are still at work);
//   "nm012.last", "nm013.last", "nm018.last", "nr010.last"  the last request body of the code;
//   "6060.count"        how many vouchers the XML channel's voucher query (6060) answers (default 1),
//                       each of "6060.yjse" (default "100.00"); "6060.empty" "1": no voucher file.
// 6060 (XML channel) takes "SKCX.xml" ({"taxML": djxh, swjgdm, nsrsbh, wysbh}) and answers the
// voucher file "JKPZXX.xml" (jkxxGrid: dzsphm, jkqx, cnyjse, yjse, qrCode, szxxGrid); a declaration
// keeps its numbers until "6060.reissue" is "1".
#include <mutex>
#include <sstream>
#include <string>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "kernel/rtl/currency.h"
#include "kernel/rtl/text.h"
#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

namespace pay_channel_handlers {  // named: the handler files compile in batches

using pjson = nlohmann::ordered_json;

// Issue, void and re-export read and write the same vouchers.
std::mutex& voucherMutex() {
    static std::mutex mutex;
    return mutex;
}

SimAnswer noLogin() { return SimAnswer::fail(kCodeTokenInvalid, "登录令牌无效，请重新登录。"); }

// The refusal or whole answer a test put in the state for a code; nothing when it put none.
bool chosenAnswer(SimContext& ctx, const std::string& code, SimAnswer& out) {
    const std::string lower = lowerCase(code);
    const std::string raw = ctx.get(lower + ".answer");
    if (!raw.empty()) {
        out = SimAnswer();
        out.rawBody = raw;
        return true;
    }
    const std::string refuse = ctx.get(lower + ".refuse");
    if (refuse.empty()) return false;
    std::string errorCode = trim(ctx.get(lower + ".errorcode"));
    out = SimAnswer::fail(errorCode.empty() ? "10500" : errorCode, refuse);
    return true;
}

Currency amountOf(const pjson& obj, const char* member) {
    auto parsed = Currency::parse(trim(MemberText(obj, member)));
    return parsed ? *parsed : Currency();
}

// --- NA012: the agent's tax payment certificates ------------------------------------------------

SimAnswer certificates(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return noLogin();
    SimAnswer chosen;
    if (chosenAnswer(ctx, "NA012", chosen)) return chosen;
    if (trim(MemberText(req.body, "nsrdah")).empty()) return SimAnswer::fail("1001", "纳税人档案号不能为空。");
    pjson list = StateJson<pjson>(ctx, "na012.tickets");
    // A new agent has no certificates but the vouchers it had issued here.
    if (!list.is_array()) list = pjson::array();
    std::lock_guard guard(voucherMutex());
    const pjson issued = StateJson<pjson>(ctx, "voucher.list");
    if (issued.is_array())
        for (const auto& number : issued) {
            const pjson v = StateJson<pjson>(ctx, "voucher." + MemberText(number, "dzsphm"));
            if (v.is_object() && MemberText(v, "jkzt") != "03")
                list.push_back({{"dzsphm", v["dzsphm"]}, {"spXjqx", v["spXjqx"]}, {"sjzje", v["sjzje"]},
                                {"kjrq", v["kjrq"]}, {"jkrq", nullptr}, {"jkzt", v["jkzt"]}, {"skjnfs", "73"},
                                {"yzpzzlDTOS", pjson::array({{{"yzpzzlDm", "BDA0611062"}}})}});
        }
    return SimAnswer::ok(std::move(list));
}

// --- NM006 / NM007 / NA013: bank-side vouchers over the cloud channel ----------------------------

SimAnswer issueVoucher(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return noLogin();
    SimAnswer chosen;
    if (chosenAnswer(ctx, "NM006", chosen)) return chosen;
    const auto lines = req.body.is_object() ? req.body.find("kpSkDTOs") : req.body.end();
    if (lines == req.body.end() || !lines->is_array() || lines->empty())
        return SimAnswer::fail("1003", "缴款明细不能为空。");
    Currency total;
    pjson details = pjson::array();
    std::string key;
    for (const auto& line : *lines) {
        const std::string sbxh = trim(MemberText(line, "sbxh"));
        if (sbxh.empty()) return SimAnswer::fail("1003", "申报序号不能为空。");
        key += sbxh + "_" + MemberText(line, "ybtskxh") + ";";
        const Currency amount = amountOf(line, "sjje") + amountOf(line, "znj");
        total += amount;
        details.push_back({{"zsxmMc", "个人所得税"}, {"zspmMc", "工资薪金所得"}, {"sjje", amount.toString(2)}});
    }
    std::lock_guard guard(voucherMutex());
    // The same arrears keep their voucher until it is voided, unless a re-issue is asked for.
    std::string number = ctx.get("voucher.by." + key);
    const pjson held = number.empty() ? pjson(nullptr) : StateJson<pjson>(ctx, "voucher." + number);
    if (number.empty() || ctx.get("nm006.reissue") == "1" || !held.is_object() || MemberText(held, "jkzt") == "03") {
        long long seq = 0;
        tryParseInt(ctx.get("voucher.seq"), seq);
        ctx.put("voucher.seq", std::to_string(++seq));
        std::string digits = std::to_string(seq);
        number = "3320260" + std::string(11 - std::min<std::size_t>(11, digits.size()), '0') + digits;
        ctx.put("voucher.by." + key, number);
        pjson v{{"dzsphm", number},       {"sjzje", total.toString(2)}, {"spXjqx", "2026-12-31"},
                {"kjrq", "2026-12-15"},    {"jkzt", "01"},               {"spMxInfoDTOs", details}};
        ctx.put("voucher." + number, v.dump());
        pjson list = StateJson<pjson>(ctx, "voucher.list");
        if (!list.is_array()) list = pjson::array();
        list.push_back({{"dzsphm", number}});
        ctx.put("voucher.list", list.dump());
    }
    pjson v = StateJson<pjson>(ctx, "voucher." + number);
    return SimAnswer::ok(pjson{{"dzsphm", v["dzsphm"]}, {"sjzje", v["sjzje"]}, {"spXjqx", v["spXjqx"]},
                               {"spMxInfoDTOs", v["spMxInfoDTOs"]}});
}

// Voids one issued number; the refusal text, or empty when voided.
std::string voidNumber(SimContext& ctx, const std::string& number) {
    const std::string fail = ctx.get("j015.fail." + number);
    if (!fail.empty()) return fail;
    pjson v = StateJson<pjson>(ctx, "voucher." + number);
    if (!v.is_object()) return "电子税票号码不存在。";
    if (MemberText(v, "jkzt") == "03") return "该缴款凭证已作废。";
    if (MemberText(v, "jkzt") == "02") return "该缴款凭证已缴款，不能作废。";
    v["jkzt"] = "03";
    ctx.put("voucher." + number, v.dump());
    return {};
}

SimAnswer voidVoucher(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return noLogin();
    SimAnswer chosen;
    if (chosenAnswer(ctx, "NM007", chosen)) return chosen;
    const std::string number = trim(MemberText(req.body, "dzsphm"));
    std::lock_guard guard(voucherMutex());
    const std::string refusal = voidNumber(ctx, number);
    if (!refusal.empty()) return SimAnswer::fail("10501", refusal);
    return SimAnswer::ok(pjson{{"dzsphm", number}});
}

SimAnswer reExportVoucher(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return noLogin();
    SimAnswer chosen;
    if (chosenAnswer(ctx, "NA013", chosen)) return chosen;
    const std::string number = trim(MemberText(req.body, "dzsphm"));
    std::lock_guard guard(voucherMutex());
    const pjson v = StateJson<pjson>(ctx, "voucher." + number);
    if (!v.is_object() || MemberText(v, "jkzt") == "03") return SimAnswer::ok(nullptr);
    pjson lines = pjson::array();
    for (const auto& line : v["spMxInfoDTOs"])
        lines.push_back({{"zsxmmc", line["zsxmMc"]}, {"zspmmc", line["zspmMc"]}, {"sjje", line["sjje"]}});
    return SimAnswer::ok(pjson{{"dzsphm", number}, {"spXjqx", v["spXjqx"]}, {"spMxDTOS", std::move(lines)}});
}

// --- J015: voiding bank-side vouchers on the JSON channel ----------------------------------------

SimAnswer voidVouchers(const SimRequest& req, SimContext& ctx) {
    SimAnswer chosen;
    if (chosenAnswer(ctx, "J015", chosen)) return chosen;
    const auto grid = req.body.is_object() ? req.body.find("pzzfxxGrid") : req.body.end();
    if (grid == req.body.end() || !grid->is_array()) return SimAnswer::fail("1003", "作废信息不能为空。");
    std::lock_guard guard(voucherMutex());
    pjson results = pjson::array();
    for (const auto& entry : *grid) {
        const std::string number = trim(MemberText(entry, "dzsphm"));
        const std::string refusal = voidNumber(ctx, number);
        results.push_back({{"dzsphm", number},
                           {"kkfhDm", refusal.empty() ? "000" : "001"},
                           {"kkfhmc", refusal.empty() ? std::string("作废成功") : refusal}});
    }
    return SimAnswer::ok(std::move(results));
}

// --- NM016 / NM018: the online payment platform ---------------------------------------------------

// The agent's declarations still owing tax, each with its deadline and the late fee of the days
// past it: what the platform lists when a test put nothing in its place.
pjson declaredArrears(const SimRequest& req, SimContext& ctx) {
    std::string djxh = trim(MemberText(req.body, "djxh"));
    if (djxh.empty()) djxh = trim(req.header("DJXH"));
    const std::string today = SimToday(ctx);
    pjson list = pjson::array();
    // An amended return is no longer owed: its month's standing return is.
    for (const auto& d : StandingDeclarations(ctx, djxh)) {
        const std::string sbxh = MemberText(d, "sbxh");
        const Currency tax = OwedOf(ctx, d);
        if (tax <= Currency() || ctx.get("nm002.paid." + sbxh) == "1") continue;
        const SimDue due = DueOf(MemberText(d, "sdyf"), tax, today);
        const SimForm& form = FormOf(MemberText(d, "ywlxDm"));
        list.push_back({{"skssqq", MemberText(d, "skssqq")}, {"skssqz", MemberText(d, "skssqz")},
                        {"yzpzzlmc", form.name}, {"ybtse", tax.toString(2)}, {"ybtye", tax.toString(2)},
                        {"xnZnj", due.lateFee.toString(2)}, {"jkqx", due.deadline},
                        {"skssswjgDm", "11101010000"}, {"skssswjgmc", "测试区税务局"}, {"skgkDm", "0101"},
                        {"skgkmc", "测试国库"}, {"djzclxDm", "110"}, {"djzclxmc", "国有企业"}, {"sbxh", sbxh},
                        {"yzpzzlDm", form.yzpzzlDm}, {"sbbStZnjDjskDTOs", pjson::array()}});
    }
    return list;
}

SimAnswer platformArrears(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return noLogin();
    SimAnswer chosen;
    if (chosenAnswer(ctx, "NM016", chosen)) return chosen;
    pjson list = StateJson<pjson>(ctx, "nm016.qsxx");
    return SimAnswer::ok(list.is_array() ? list : declaredArrears(req, ctx));
}

SimAnswer platformPage(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return noLogin();
    SimAnswer chosen;
    if (chosenAnswer(ctx, "NM018", chosen)) return chosen;
    if (!req.body.is_array() || req.body.empty()) return SimAnswer::fail("1003", "缴款信息不能为空。");
    for (const auto& entry : req.body)
        if (trim(MemberText(entry, "sbxh")).empty()) return SimAnswer::fail("1003", "申报序号不能为空。");
    ctx.put("nm018.last", req.body.dump());
    return SimAnswer::ok(pjson{{"dataId", "D" + std::to_string(req.body.size())},
                               {"appId", "taxsim-pay"},
                               {"sign", "c2lnbmVkLWJ5LXRoZS1zdGFuZC1pbg=="},
                               {"url", "http://127.0.0.1/pay/page"}});
}

// --- NM011 / NM012 / NM013: the handling-fee refund -----------------------------------------------

pjson sampleRefundData() {
    auto row = [](const char* hide, const char* amount, const char* zspm, const char* swjg, const char* skssqz) {
        return pjson{{"ypzzlDm", "000001"}, {"ypzzlmc", "电子缴款凭证"}, {"hideDzsphm", hide}, {"dzsphm", hide},
                     {"zsxmDm", "10106"},   {"zsxmmc", "个人所得税"},   {"zspmmc", zspm},      {"sjtje", amount},
                     {"skssswjgDm", swjg},  {"skssqz", skssqz},         {"rtkrq", 1767225600000LL},
                     {"skssswjgmc", "测试区税务局"}, {"zgswskfjmc", "测试税务分局"}, {"tf", true}};
    };
    pjson rows = pjson::array();
    rows.push_back(row("332025000000000001", "60.25", "工资薪金所得", "11101010000", "2025-11-30"));
    rows.push_back(row("332025000000000001", "20.00", "工资薪金所得", "11101010000", "2025-11-30"));
    rows.push_back(row("332025000000000002", "20.25", "劳务报酬所得", "11101010000", "2025-12-31"));
    pjson forms = pjson::array();
    forms.push_back({{"bh", "JBD2025000001"}, {"qrbz", "N"}, {"sqztDm", "06"}, {"jbrqq", 1735660800000LL},
                     {"jbrqz", 1767110400000LL}, {"skssswjgDm", "11101010000"}, {"sxftsxh", "SXF2025000001"},
                     {"fhhdDTOList", rows}});
    pjson banks = pjson::array();
    banks.push_back({{"yhhbDm", "102"}, {"yhMc", "测试工商银行"}, {"yhzh", "6222000000000001"},
                     {"yhyywdDm", "102100000001"}, {"yhyywdMc", "测试支行"}, {"yhzhmc", "测试扣缴单位"}});
    banks.push_back({{"yhhbDm", "105"}, {"yhMc", "测试建设银行"}, {"yhzh", "6227000000000002"},
                     {"yhyywdDm", "105100000002"}, {"yhyywdMc", nullptr}, {"yhzhmc", "测试扣缴单位"}});
    return pjson{{"jbdbhList", forms}, {"qyYhzhxxList", banks}};
}

SimAnswer refundData(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return noLogin();
    SimAnswer chosen;
    if (chosenAnswer(ctx, "NM011", chosen)) return chosen;
    if (ctx.get("nm011.processing") == "1") return SimAnswer::stillProcessing();
    pjson data = StateJson<pjson>(ctx, "nm011.data");
    // A new company has no settlement forms; the sample is there to be asked for.
    if (!data.is_object())
        data = ctx.get("nm011.sample") == "1" ? sampleRefundData()
                                              : pjson{{"jbdbhList", pjson::array()}, {"qyYhzhxxList", pjson::array()}};
    // A confirmation the stand-in took shows in the forms as "qrbz" "Y".
    if (data.contains("jbdbhList") && data["jbdbhList"].is_array())
        for (auto& form : data["jbdbhList"])
            if (ctx.get("refund.confirmed." + MemberText(form, "bh")) == "1") form["qrbz"] = "Y";
    return SimAnswer::ok(std::move(data));
}

SimAnswer refundConfirm(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return noLogin();
    SimAnswer chosen;
    if (chosenAnswer(ctx, "NM012", chosen)) return chosen;
    ctx.put("nm012.last", req.body.dump());
    const std::string bh = trim(MemberText(req.body, "bh"));
    if (bh.empty() || trim(MemberText(req.body, "skssswjgDm")).empty())
        return SimAnswer::fail("1003", "结报单编号和税款所属税务机关不能为空。");
    if (ctx.get("refund.confirmed." + bh) == "1") return SimAnswer::fail("LC_SXFTS_HAVE_QR", "结报单已确认。");
    ctx.put("refund.confirmed." + bh, "1");
    return SimAnswer::ok(pjson::object());
}

SimAnswer refundCancel(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return noLogin();
    SimAnswer chosen;
    if (chosenAnswer(ctx, "NM013", chosen)) return chosen;
    ctx.put("nm013.last", req.body.dump());
    const std::string bh = trim(MemberText(req.body, "bh"));
    if (ctx.get("refund.confirmed." + bh) != "1") return SimAnswer::fail("LC_SXFTS_DATA_YCXQR", "已撤销确认。");
    ctx.put("refund.confirmed." + bh, "0");
    return SimAnswer::ok(pjson::object());
}

// --- NR010: UnionPay's payment page --------------------------------------------------------------

SimAnswer unionPayPage(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return noLogin();
    SimAnswer chosen;
    if (chosenAnswer(ctx, "NR010", chosen)) return chosen;
    const auto lines = req.body.is_object() ? req.body.find("kpSkDTOs") : req.body.end();
    if (lines == req.body.end() || !lines->is_array() || lines->empty())
        return SimAnswer::fail("1003", "缴款明细不能为空。");
    ctx.put("nr010.last", req.body.dump());
    return SimAnswer::ok("<html><body><form action=\"http://127.0.0.1/unionpay\" method=\"post\"></form></body></html>");
}

// --- 6060: the voucher query of the XML channel -------------------------------------------------

SimAnswer xmlVoucher(const SimRequest& req, SimContext& ctx) {
    const std::string refuse = ctx.get("6060.refuse");
    if (!refuse.empty()) return SimAnswer::fail("10500", refuse);
    const SimFile* query = nullptr;
    for (const auto& f : req.files)
        if (f.name.size() >= 8 && lowerCase(f.name.substr(f.name.size() - 8)) == "skcx.xml") query = &f;
    if (!query && !req.files.empty()) query = &req.files.front();
    pugi::xml_document doc;
    if (!query || !doc.load_buffer(query->data.data(), query->data.size()))
        return SimAnswer::fail("10500", "缴款凭证查询报文格式不正确。");
    const std::string wysbh = trim(doc.document_element().child("wysbh").text().get());
    if (wysbh.empty()) return SimAnswer::fail("10500", "唯一申报标识不能为空。");
    SimAnswer answer = SimAnswer::ok();
    if (ctx.get("6060.empty") == "1") return answer;
    long long count = 1;
    tryParseInt(trim(ctx.get("6060.count")), count);
    std::string amount = trim(ctx.get("6060.yjse"));
    if (amount.empty()) amount = "100.00";
    std::lock_guard guard(voucherMutex());
    std::string numbers = ctx.get("6060.numbers." + wysbh);
    if (numbers.empty() || ctx.get("6060.reissue") == "1") {
        numbers.clear();
        for (long long i = 0; i < count; ++i) {
            long long seq = 0;
            tryParseInt(ctx.get("voucher.seq"), seq);
            ctx.put("voucher.seq", std::to_string(++seq));
            numbers += (i ? "," : "") + std::string("3360") + std::to_string(100000000000LL + seq);
        }
        ctx.put("6060.numbers." + wysbh, numbers);
    }
    pugi::xml_document out;
    pugi::xml_node grid = out.append_child("taxML").append_child("jkxxGrid");
    for (const auto& number : split(numbers, ",", true)) {
        pugi::xml_node v = grid.append_child("jkxxGridlb");
        v.append_child("dzsphm").text() = number.c_str();
        v.append_child("jkqx").text() = "2026-12-31";
        v.append_child("cnyjse").text() = "壹佰元整";
        v.append_child("yjse").text() = amount.c_str();
        pugi::xml_node line = v.append_child("szxxGrid").append_child("szxxGridlb");
        line.append_child("zsxmMc").text() = "个人所得税";
        line.append_child("zspmMc").text() = "工资薪金所得";
        line.append_child("sjje").text() = amount.c_str();
    }
    std::ostringstream text;
    out.save(text, "", pugi::format_raw, pugi::encoding_utf8);
    answer.files.push_back({"JKPZXX.xml", text.str()});
    return answer;
}

}  // namespace pay_channel_handlers

void RegisterPayChannelHandlers(HandlerRegistry& registry) {
    namespace h = pay_channel_handlers;
    const std::pair<const char*, Handler> cloud[] = {
        {"NA012", h::certificates},    {"NM006", h::issueVoucher}, {"NM007", h::voidVoucher},
        {"NA013", h::reExportVoucher}, {"NM016", h::platformArrears}, {"NM018", h::platformPage},
        {"NM011", h::refundData},      {"NM012", h::refundConfirm}, {"NM013", h::refundCancel},
        {"NR010", h::unionPayPage},
    };
    for (const auto& [code, handler] : cloud) registry.add(Channel::Cloud, code, handler);
    registry.add(Channel::Json, "J015", h::voidVouchers);
    registry.add(Channel::Xml, "6060", h::xmlVoucher);
}

}  // namespace qwt::taxsim
