// The stand-in's answers for the query views: the declarations of a span of periods (NQ201), the
// detail rows of one return (NQ202), one person's declarations (NQ203), the SMS-verified download
// of a return's detail (NQ204), the payment records (NQ205) and a payment's tax-paid certificate
// (NQ206). Cloud channel; every request needs a login token. What they answer comes from the
// returns of every family the stand-in accepted (declare.cpp keeps each accepted return's taxML),
// each under its own form name with its own rows, and from what tests put into the state. The
// declarations list names every accepted return, an amended one beside its amendment ("sblx"
// 正常申报 / 更正申报), and an invalidated one not at all (every listed one stands as 申报成功);
// a period's totals and one person's declarations count the month's standing return only. The
// payment records are those of the paid declarations whose payment day ("nm002.paydate.<sbxh>")
// falls in the asked span of months ("jkrqq" to "jkrqz"): each the tax its deduction took (税款种类
// "10", under the return's form) and, when it took one, the late fee as a line of its own (kind
// "20", form "BDA0010003", the return's serial and form in "zsSbxh" and "zsYzpzzlDm").
//
// State that tests and people trying the program set (POST /_sim/state):
//   "query.records.<djxh>"  a JSON array of further declarations of the agent, each an object with
//                           "sdyf" ("yyyyMM") and the members of a declaration row ("sbbmc",
//                           "sblx", "sbrc", "bqsrhjhj", "ybtsehj", "sbsj", "sblsh", "jyqdmc", "sbxh",
//                           "sfyz", "ywlxDm", "ywwym"), e.g. another income family's returns;
//   "query.detail.<sblsh>"  a JSON array: the detail rows of that return in place of its taxML's;
//   "query.person.<zrrdah>" a JSON object of the five per-person lists in place of those built;
//   "query.payments.<djxh>" a JSON array of further payment records;
//   "nq204.sjyzm"           the SMS code NQ204 accepts (default "123456");
//   "nq201.refuse" ... "nq206.refuse"  a text: that service is refused with it.
#include <cstdint>
#include <ctime>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/rtl/base64.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/text.h"
#include "platform/taxsim/clock.h"
#include "platform/taxsim/handlers/handlers.h"
#include "platform/taxsim/state.h"

namespace qwt::taxsim {

namespace {

using qjson = nlohmann::ordered_json;

constexpr const char* kDefaultSmsCode = "123456";
// The surcharge notice (加收滞纳金通知书) under which a late fee is kept, and the way it was paid.
constexpr const char* kLateFeeForm = "BDA0010003";
constexpr const char* kAgreementWay = "三方协议缴款";


SimAnswer refusedBy(SimContext& ctx, const char* code) {
    const std::string text = ctx.get(lowerCase(code) + ".refuse");
    return text.empty() ? SimAnswer::ok() : SimAnswer::fail("10500", text);
}

bool isRefused(const SimAnswer& a) { return !a.success; }

// "yyyyMM" of a local date given as epoch milliseconds (a number or its text); empty when none.
std::string monthOfEpochMs(const qjson& value) {
    long long ms = 0;
    if (value.is_number_integer()) ms = value.get<long long>();
    else if (!value.is_string() || !tryParseInt(value.get<std::string>(), ms)) return {};
    const std::time_t at = static_cast<std::time_t>(ms / 1000);
    std::tm tm{};
    if (!localtime_r(&at, &tm)) return {};
    char buf[16];
    std::strftime(buf, sizeof buf, "%Y%m", &tm);
    return buf;
}

std::string monthStart(const std::string& month) { return month.substr(0, 4) + "-" + month.substr(4, 2) + "-01"; }

bool validMonth(const std::string& m) {
    long long v = 0;
    return m.size() == 6 && tryParseInt(m, v) && v % 100 >= 1 && v % 100 <= 12;
}

// How the query shows each family's kept rows: the detail members the query's detail records
// take from a row (where the rows lie and what their income is: kept.cpp's ReturnRowsOf).
struct ReturnShape {
    const char* ywlxDm;
    std::vector<std::pair<const char*, const char*>> detail;  // member, row element
    const char* sffjmgr;  // "是" for non-residents; none where the record has no such member
};

// The members shared by the comprehensive, classified and non-resident detail records.
const std::vector<std::pair<const char*, const char*>> kComprehensiveDetail = {
    {"NSRXM", "nsrxm"},       {"SFZJLXDM", "sfzjlxdm"},   {"SFZJHM", "sfzjhm"},       {"SDXM", "sdxmdm"},
    {"BQSRE", "bqsre"},       {"BQFY", "bqfy"},           {"BQMSSR", "bqmssr"},       {"YJBJCFY", "yjbjcfy"},
    {"JBYLBXF", "jbylbxf"},   {"JBYILBXF", "jbyilbxf"},   {"SYBXF", "sybxf"},         {"ZFGJJ", "zfgjj"},
    {"NJ", "nj"},             {"SYJKBX", "syjkbx"},       {"SYYLBX", "syylbx"},       {"YXKCDSF", "yxkcdsf"},
    {"QTJE", "qtje"},         {"LJSRE", "ljsre"},         {"LJJBJCFY", "ljjbjcfy"},   {"LJZXKCHJ", "ljzxkcHj"},
    {"ZNJYZC", "ljznjyzc"},   {"ZFDKLXZC", "ljzfdklxzc"}, {"ZFZJZC", "ljzfzjzc"},     {"SYLRZC", "ljsylrzc"},
    {"JXJYZC", "ljjxjyzc"},   {"LJQTKCHJ", "ljqtkcHj"},   {"BQZYKCDJZE", "bqzykcdjze"},
    {"LJYNSSDE", "ljynssde"}, {"SL", "sl1"},              {"SSKCS", "sskcs"},         {"LJYNSE", "ljynse"},
    {"LJJMSE", "ljjmse"},     {"LJYIYUJSE", "ljyiyujse"}, {"YBTSE", "ybtse"},         {"BZ", "bz"},
};
// A classified or non-resident row holds the month's amounts only: they fill the same columns.
const std::vector<std::pair<const char*, const char*>> kMonthDetail = {
    {"NSRXM", "nsrxm"},     {"SFZJLXDM", "sfzjlxdm"}, {"SFZJHM", "sfzjhm"}, {"SDXM", "sdxmdm"},
    {"BQSRE", "sre"},       {"BQFY", "fy"},           {"BQMSSR", "mssr"},   {"BQCCYZ", "ccyz"},
    {"YXKCDSF", "yxkcdsf"}, {"QTJE", "qtje"},         {"BQZYKCDJZE", "zykcdjze"},
    {"LJYNSSDE", "ynssde"}, {"SL", "sl1"},            {"SSKCS", "sskcs"},   {"LJYNSE", "ynse"},
    {"LJJMSE", "jmse"},     {"LJYIYUJSE", "yikjse"},  {"YBTSE", "ybtse"},   {"BZ", "bz"},
};
const std::vector<std::pair<const char*, const char*>> kShareDetail = {
    {"NSRXM", "nsrxm"}, {"SFZJLXDM", "sfzjlxDm"}, {"SFZJHM", "sfzjhm"}, {"ZQZHH", "zqzhh"},
    {"GPDM", "gpDm"},   {"GPMC", "gpmc"},         {"MGJSJG", "mgjsjg"}, {"ZRGFS", "zrgs"},
    {"ZRSRE", "zrsre"}, {"XJ", "xj"},             {"YZ", "xsgyz"},      {"HLSF", "hlsf"},
    {"YNSSDE", "ynssde"}, {"SL", "sl1"},          {"KJSE", "kjse"},
};

const std::vector<ReturnShape>& returnShapes() {
    static const std::vector<ReturnShape> shapes = {
        {kComprehensive, kComprehensiveDetail, "否"},
        {"A061005018", kMonthDetail, "否"},
        {"A061005020", kMonthDetail, "是"},
        {"A061005002", kShareDetail, nullptr},
    };
    return shapes;
}

// The shape of a business type; the comprehensive return's for a declaration kept without one.
const ReturnShape& shapeOf(const std::string& ywlxDm) {
    for (const auto& s : returnShapes())
        if (ywlxDm == s.ywlxDm) return s;
    return returnShapes().front();
}

// A declaration the stand-in accepted, with what its kept rows say.
struct Accepted {
    qjson decl;
    const ReturnShape* shape = nullptr;
    long long rows = 0;  // the return's rows
    Currency income;     // the rows' sum of the family's income
};

Accepted acceptedOf(SimContext& ctx, const qjson& d) {
    Accepted a;
    a.decl = d;
    a.shape = &shapeOf(MemberText(d, "ywlxDm"));
    KeptReturnSums(ctx, d, a.rows, a.income);
    return a;
}

// The accepted (not invalidated) returns of an agent, of every family, oldest first.
std::vector<Accepted> acceptedOf(SimContext& ctx, const std::string& djxh) {
    std::vector<Accepted> out;
    for (const auto& d : AcceptedDeclarations(ctx, djxh)) out.push_back(acceptedOf(ctx, d));
    return out;
}

std::string cell(const std::map<std::string, std::string>& row, const char* name) {
    auto it = row.find(name);
    return it == row.end() ? std::string() : it->second;
}

qjson declarationRow(const Accepted& a) {
    const std::string month = MemberText(a.decl, "sdyf");
    const std::string bmbh = MemberText(a.decl, "bmbh");
    return qjson{{"sdyf", month},
                 {"sbbmc", FormOf(a.shape->ywlxDm).name},
                 {"sblx", MemberText(a.decl, "sblx") == "1" ? "更正申报" : "正常申报"},
                 {"sbrc", a.rows},
                 {"bqsrhjhj", a.income.toString(2)},
                 {"ybtsehj", MemberText(a.decl, "ybtse")},
                 {"sbsj", MemberText(a.decl, "sbsj")},
                 {"sblsh", MemberText(a.decl, "sblsh")},
                 {"jyqdmc", "扣缴客户端"},
                 {"sbxh", MemberText(a.decl, "sbxh")},
                 {"sfyz", month >= "201909" ? "1" : "0"},
                 {"ywlxDm", a.shape->ywlxDm},
                 {"ywwym", MemberText(a.decl, "djxh") + "_" + bmbh + "_" + MemberText(a.decl, "sblsh")}};
}

Currency amount(const qjson& row, const char* member) {
    return Currency::parse(trim(MemberText(row, member))).value_or(Currency());
}

// --- NQ201 ---------------------------------------------------------------------------------------

SimAnswer declarationRecords(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return NoTokenAnswer();
    if (auto r = refusedBy(ctx, "NQ201"); isRefused(r)) return r;
    const std::string djxh = trim(MemberText(req.body, "djxh"));
    const std::string from = monthOfEpochMs(req.body.value("skssqq", qjson()));
    const std::string to = monthOfEpochMs(req.body.value("skssqz", qjson()));
    if (djxh.empty() || from.empty() || to.empty() || from > to)
        return SimAnswer::fail("10500", "查询请求的税款所属期起止有误。");

    // Every accepted return is listed, an amended one beside its amendment ("sblx" tells them
    // apart); a period's totals count its standing returns only.
    struct Listed {
        qjson row;
        bool counts = true;
    };
    std::map<std::string, std::vector<Listed>, std::greater<>> byMonth;
    for (const auto& a : acceptedOf(ctx, djxh)) {
        qjson row = declarationRow(a);
        const std::string month = MemberText(row, "sdyf");
        if (month >= from && month <= to)
            byMonth[month].push_back({std::move(row), MemberText(a.decl, "supersededBy").empty()});
    }
    const qjson extra = StateJson<qjson>(ctx, "query.records." + djxh);
    if (extra.is_array())
        for (const auto& row : extra) {
            const std::string month = MemberText(row, "sdyf");
            if (validMonth(month) && month >= from && month <= to) byMonth[month].push_back({row, true});
        }
    qjson data = qjson::array();
    for (auto& [month, rows] : byMonth) {
        long long persons = 0;
        Currency income, tax;
        qjson list = qjson::array();
        for (auto& [row, counts] : rows) {
            long long n = 0;
            if (counts && tryParseInt(MemberText(row, "sbrc"), n)) persons += n;
            if (counts) income += amount(row, "bqsrhjhj");
            if (counts) tax += amount(row, "ybtsehj");
            row.erase("sdyf");
            list.push_back(std::move(row));
        }
        data.push_back(qjson{{"skssqq", monthStart(month)}, {"sbrc", persons}, {"bqsrhjhj", income.toString(2)},
                             {"ybtsehj", tax.toString(2)}, {"qySbjlList", std::move(list)}});
    }
    return SimAnswer::ok(data);
}

// --- NQ202 ---------------------------------------------------------------------------------------

// A detail row of a return, named as the detail records' properties.
qjson detailRowOf(const ReturnShape& shape, const std::map<std::string, std::string>& r) {
    qjson row = qjson::object();
    for (const auto& [member, element] : shape.detail) row[member] = cell(r, element);
    if (shape.sffjmgr) {
        row["NSRSBH"] = cell(r, "sfzjhm");
        row["SFFJMGR"] = shape.sffjmgr;
    }
    return row;
}

SimAnswer declarationDetail(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return NoTokenAnswer();
    if (auto r = refusedBy(ctx, "NQ202"); isRefused(r)) return r;
    const auto& b = req.body;
    const std::string djxh = trim(MemberText(b, "djxh"));
    const std::string sblsh = trim(MemberText(b, "sblsh"));
    if (djxh.empty() || sblsh.empty()) return SimAnswer::fail("10500", "查询申报明细须提供登记序号和申报流水号。");

    qjson rows = StateJson<qjson>(ctx, "query.detail." + sblsh);
    if (!rows.is_array()) {
        rows = qjson::array();
        const std::string yblsh = ctx.get("decl.sblsh." + sblsh);
        const qjson d = StateJson<qjson>(ctx, "decl." + yblsh);
        if (!d.is_object() || MemberText(d, "djxh") != djxh)
            return SimAnswer::fail(kCodeUnknownSerial, "未找到申报流水号为" + sblsh + "的申报。");
        const ReturnShape& shape = shapeOf(MemberText(d, "ywlxDm"));
        for (const auto& r : KeptReturnRows(ctx, d)) rows.push_back(detailRowOf(shape, r));
    }
    const std::string sdxm = trim(MemberText(b, "sdxmdm")), name = trim(MemberText(b, "nsrxm"));
    const std::string zzlx = trim(MemberText(b, "sfzjlxdm")), zzhm = trim(MemberText(b, "sfzjhm"));
    qjson data = qjson::array();
    for (const auto& row : rows) {
        if (!sdxm.empty() && MemberText(row, "SDXM") != sdxm) continue;
        if (!name.empty() && MemberText(row, "NSRXM").find(name) == std::string::npos) continue;
        if (!zzlx.empty() && MemberText(row, "SFZJLXDM") != zzlx) continue;
        if (!zzhm.empty() && findText(MemberText(row, "SFZJHM"), zzhm) == std::string::npos) continue;
        data.push_back(row);
    }
    return SimAnswer::ok(data);
}

// --- NQ203 ---------------------------------------------------------------------------------------

// One row's members under the names a per-person list takes them (member, row element).
using Members = std::vector<std::pair<const char*, const char*>>;

qjson membersOf(const KeptCells& r, const std::string& period, const Members& members) {
    qjson row{{"skssqq", period}, {"sdxmDm", cell(r, "sdxmdm")}};
    for (const auto& [member, element] : members) row[member] = cell(r, element);
    return row;
}

// The comprehensive row's members, each of the same element unless named otherwise.
const Members& comprehensiveMembers() {
    static const Members members = [] {
        Members m;
        for (const char* e : {"bqsre", "bqfy", "bqmssr", "jbylbxf", "sybxf", "zfgjj", "nj", "syjkbx", "syylbx",
                              "yxkcdsf", "bqzykcdjze", "ljsre", "ljjbjcfy", "ljznjyzc", "ljzfdklxzc", "ljzfzjzc",
                              "ljsylrzc", "ljjxjyzc", "ljzykcdjze", "ljynssde", "sskcs", "ljynse", "ljjmse", "ybtse",
                              "bz"})
            m.emplace_back(e, e);
        for (const auto& p : Members{{"jbjcfy", "yjbjcfy"},
                                     {"jbylbxf1", "jbyilbxf"},
                                     {"qtkcqt", "qtje"},
                                     {"ljzxkchj", "ljzxkcHj"},
                                     {"ljzxfjkchj", "ljzxfjkcHj"},
                                     {"ljqtkchj", "ljqtkcHj"},
                                     {"ljykjse", "ljyingkjse"},
                                     {"ljyyjse", "ljyiyujse"}})
            m.push_back(p);
        return m;
    }();
    return members;
}

// A classified row: the month's amounts; 已扣缴 is what was to be withheld, 已缴 what was
// withheld before, as on the comprehensive list.
const Members kClassifiedMembers = {
    {"sre", "sre"},       {"mssr", "mssr"},   {"sqkcxmccyz", "ccyz"}, {"sqkcxmyxkcdsf", "yxkcdsf"},
    {"qtkcqt", "qtje"},   {"jbjcfy", "jcfy"}, {"zykcdjzje", "zykcdjze"}, {"jjbl", "jjbl"},
    {"ynssde", "ynssde"}, {"sl1", "sl1"},     {"sskcs", "sskcs"},     {"ynse", "ynse"},
    {"jmse", "jmse"},     {"ykjse1", "yingkjse"}, {"yjse", "yikjse"}, {"ybtse", "ybtse"},
    {"bz", "bz"},
};
const Members kNonresidentMembers = {
    {"sre", "sre"},         {"fy", "fy"},         {"mssr", "mssr"},         {"sqkcxmccyz", "ccyz"},
    {"sqkcxmyxkcdsf", "yxkcdsf"}, {"qtkcqt", "qtje"}, {"sqkcxmhj", "sqkcxmhj"}, {"jbjcfy", "jcfy"},
    {"zykcdjzje", "zykcdjze"}, {"jjbl", "jjbl"},   {"ynssde", "ynssde"},     {"sl1", "sl1"},
    {"sskcs", "sskcs"},     {"ynse", "ynse"},     {"xdsl", "xdsl"},         {"jmse", "jmse"},
    {"yjse", "yikjse"},     {"ybtse", "ybtse"},   {"bz", "bz"},
};
const Members kShareMembers = {
    {"zqzh", "zqzhh"},  {"gpdm", "gpDm"},          {"gpmc", "gpmc"},   {"mgjsjg", "mgjsjg"},
    {"zrgfs", "zrgs"},  {"zrsre", "zrsre"},        {"xsgyzhhlsfxj", "xj"}, {"xsgyz", "xsgyz"},
    {"hlsf", "hlsf"},   {"ynssde", "ynssde"},      {"kjse", "kjse"},
};
// The summary's members of each family's row.
const Members kComprehensiveSummary = {
    {"sre", "bqsre"}, {"mssr", "bqmssr"}, {"jcfy", "yjbjcfy"}, {"ybtse", "ybtse"}, {"yjse", "ljyiyujse"}};
const Members kMonthSummary = {
    {"sre", "sre"},          {"mssr", "mssr"},         {"jcfy", "jcfy"},   {"sqkcxmccyz", "ccyz"},
    {"sqkcxmyxkcdsf", "yxkcdsf"}, {"qtkcqt", "qtje"},  {"zykcdjzje", "zykcdjze"}, {"bqjmse", "jmse"},
    {"ykjse", "yingkjse"},   {"yjse", "yikjse"},       {"ybtse", "ybtse"}};
const Members kShareSummary = {{"sre", "zrsre"}, {"ykjse", "kjse"}, {"ybtse", "kjse"}};

// One person's declarations of every family, from the kept rows of the agent's standing
// returns of the months from to to: the summary and each family's own list.
qjson personLists(SimContext& ctx, const std::string& djxh, const std::string& zrrdah, const std::string& from,
                  const std::string& to) {
    qjson hz = qjson::array(), zhsd = qjson::array(), flsd = qjson::array(), xsg = qjson::array(),
          fjm = qjson::array();
    long long first = 0, last = 0;
    if (!tryParseInt(from, first) || !tryParseInt(to, last)) return qjson::object();
    EnsureAgentsRows(ctx, djxh);
    ctx.store().personRows(djxh, zrrdah, static_cast<int>(first), static_cast<int>(last),
                           [&](const std::string& ywlx, int yyyymm, const std::string& cells) {
                               const KeptCells r = DecodeCells(cells);
                               const std::string period = monthStart(std::to_string(yyyymm));
                               if (ywlx == kComprehensive) {
                                   qjson row = membersOf(r, period, comprehensiveMembers());
                                   row["sl1"] = cell(r, "sl1").empty() ? std::string("0") : cell(r, "sl1");
                                   zhsd.push_back(std::move(row));
                                   hz.push_back(membersOf(r, period, kComprehensiveSummary));
                               } else if (ywlx == "A061005018") {
                                   flsd.push_back(membersOf(r, period, kClassifiedMembers));
                                   hz.push_back(membersOf(r, period, kMonthSummary));
                               } else if (ywlx == "A061005020") {
                                   fjm.push_back(membersOf(r, period, kNonresidentMembers));
                                   hz.push_back(membersOf(r, period, kMonthSummary));
                               } else if (ywlx == "A061005002") {
                                   // Its rows carry no item: the restricted-share transfer's own.
                                   qjson row = membersOf(r, period, kShareMembers);
                                   row["sdxmDm"] = "0903";
                                   xsg.push_back(std::move(row));
                                   qjson sum = membersOf(r, period, kShareSummary);
                                   sum["sdxmDm"] = "0903";
                                   hz.push_back(std::move(sum));
                               }
                           });
    return qjson{{"hzList", hz}, {"zhsdList", zhsd}, {"flsdList", flsd}, {"xsgzrList", xsg}, {"fjmsdList", fjm}};
}

SimAnswer personDeclarations(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return NoTokenAnswer();
    if (auto r = refusedBy(ctx, "NQ203"); isRefused(r)) return r;
    const auto& b = req.body;
    const std::string djxh = trim(MemberText(b, "djxh"));
    const std::string zrrdah = trim(MemberText(b, "zrrdah"));
    const std::string from = monthOfEpochMs(b.value("skssqq", qjson()));
    const std::string to = monthOfEpochMs(b.value("skssqz", qjson()));
    if (djxh.empty() || zrrdah.empty() || from.empty() || to.empty() || from > to)
        return SimAnswer::fail("10500", "查询请求缺少自然人档案号或税款所属期有误。");
    const qjson seeded = StateJson<qjson>(ctx, "query.person." + zrrdah);
    if (seeded.is_object()) return SimAnswer::ok(seeded);

    return SimAnswer::ok(personLists(ctx, djxh, zrrdah, from, to));
}

// --- NQ204 ---------------------------------------------------------------------------------------

SimAnswer downloadDetail(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return NoTokenAnswer();
    if (auto r = refusedBy(ctx, "NQ204"); isRefused(r)) return r;
    const auto& b = req.body;
    if (trim(MemberText(b, "SBLSH")).empty()) return SimAnswer::fail("10500", "下载申报明细须提供申报流水号。");
    std::string expected = ctx.get("nq204.sjyzm");
    if (expected.empty()) expected = kDefaultSmsCode;
    if (MemberText(b, "sjyzm") != expected) return SimAnswer::fail("10503", "短信验证码错误或已失效，请重新获取。");
    return SimAnswer::ok(qjson{{"sblsh", trim(MemberText(b, "SBLSH"))}, {"xzzt", "1"}});
}

// --- NQ205 ---------------------------------------------------------------------------------------

SimAnswer paymentRecords(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return NoTokenAnswer();
    if (auto r = refusedBy(ctx, "NQ205"); isRefused(r)) return r;
    const std::string djxh = trim(MemberText(req.body, "djxh"));
    // The span is of payment dates ("yyyyMM"), as the view's 缴税日期 says, not of tax periods.
    const std::string from = trim(MemberText(req.body, "jkrqq")), to = trim(MemberText(req.body, "jkrqz"));
    if (djxh.empty() || !validMonth(from) || !validMonth(to) || from > to)
        return SimAnswer::fail("10500", "查询请求的缴税日期起止有误。");
    qjson data = qjson::array();
    for (const auto& d : AcceptedDeclarations(ctx, djxh)) {
        const std::string sbxh = MemberText(d, "sbxh"), month = MemberText(d, "sdyf");
        if (ctx.get("nm002.paid." + sbxh) != "1") continue;
        const std::string paidOn = PaidDate(ctx, sbxh);
        const std::string paidMonth = paidOn.substr(0, 4) + paidOn.substr(5, 2);
        if (paidMonth < from || paidMonth > to) continue;
        // A payment marked without its charge (a test's mark) paid the return's tax and no late fee.
        SimCharge charged;
        if (!ChargedOf(ctx, sbxh, charged))
            charged.tax = Currency::parse(trim(MemberText(d, "ybtse"))).value_or(Currency());
        const char* form = FormOf(MemberText(d, "ywlxDm")).yzpzzlDm;
        const std::string dzsphm = "3" + sbxh;
        data.push_back(qjson{{"skssqq", monthStart(month)}, {"yzpzzlDm", form}, {"sbxh", sbxh}, {"dzsphm", dzsphm},
                             {"sjje", charged.tax.toString(2)}, {"jkrq", paidOn}, {"skzlDm", "10"},
                             {"skjnfsmc", kAgreementWay}});
        // The late fee the deduction took is a line of its own: the surcharge notice's, naming the
        // return it was charged on.
        if (charged.lateFee > Currency())
            data.push_back(qjson{{"skssqq", monthStart(month)}, {"yzpzzlDm", kLateFeeForm}, {"sbxh", "ZN" + sbxh},
                                 {"zsSbxh", sbxh}, {"zsYzpzzlDm", form}, {"dzsphm", dzsphm},
                                 {"sjje", charged.lateFee.toString(2)}, {"jkrq", paidOn}, {"skzlDm", "20"},
                                 {"skjnfsmc", kAgreementWay}});
    }
    const qjson extra = StateJson<qjson>(ctx, "query.payments." + djxh);
    if (extra.is_array())
        for (const auto& row : extra) data.push_back(row);
    return SimAnswer::ok(data);
}

// --- NQ206 ---------------------------------------------------------------------------------------

SimAnswer taxCertificate(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return NoTokenAnswer();
    if (auto r = refusedBy(ctx, "NQ206"); isRefused(r)) return r;
    const std::string dzsphm = trim(MemberText(req.body, "dzsphm"));
    if (dzsphm.empty()) return SimAnswer::fail("10500", "开具完税证明须提供电子税票号码。");
    const std::string pdf = "%PDF-1.4\n% tax-paid certificate " + dzsphm + "\n%%EOF\n";
    return SimAnswer::ok(qjson{{"wszmbh", "W" + dzsphm}, {"wjnr", Base64EncodeStr(pdf)}});
}

}  // namespace

void RegisterQueryHandlers(HandlerRegistry& registry) {
    registry.addEverywhere("NQ201", declarationRecords);
    registry.addEverywhere("NQ202", declarationDetail);
    registry.addEverywhere("NQ203", personDeclarations);
    registry.addEverywhere("NQ204", downloadDetail);
    registry.addEverywhere("NQ205", paymentRecords);
    registry.addEverywhere("NQ206", taxCertificate);
}

}  // namespace qwt::taxsim
