// The stand-in's answers for the monthly returns (comprehensive income here, the other families'
// return kinds from their own handler files): sending one (ND002), its
// feedback (ND003), the state of an accepted return (ND004), invalidating it (ND005) and its
// payment result (NM002). Cloud channel only; every request needs a login token.
//
// ND002 checks the request's members, unpacks the Base64 zip of "ywbw" in memory (at most
// "nd002.maxentries" entries, default 64, and "nd002.maxbytes" unpacked bytes, default 256 MiB;
// the keys only lower the defaults), requires the return "TaxMLBd_A061005019.xml" (schedule
// documents "TaxMLBd_*.xml" may lie beside it) and checks each total of "zhsdykyjbgbLjMxHj"
// against the sum of its element over the rows "zhsdykyjbgbLjMx", when the rows carry it. A
// refusal answers "type" "ERROR" with the reason. An accepted return is kept under its "yblsh"
// ("decl.<yblsh>": agent, month, "sblx", "ysblsh", the tax to pay = the rows' sum of "ybtse",
// status "processing", polls 0) with its document ("decl.taxml.<yblsh>"); "decl.sblsh.<sblsh>" and
// "decl.sbxh.<sbxh>" lead back to it once the feedback gave it those serials, "decl.seq" counts the
// serials handed out. A return accepted (an amendment, or one sent again after an invalidation)
// becomes its month's standing return: any other still standing for the same agent, kind,
// department and month gets "supersededBy" and no longer counts in the answers about earlier
// months (ND001, ND006, the query and payment lists); a superseded return cannot be invalidated,
// and invalidating the standing one invalidates those it replaced too: the month has none left
// (refused once any of them was paid). What a return owes (NM002, the feedback's "sfxyjk", the
// payment lists) is its tax less the largest tax of a paid return it replaced.
//
// State that tests and people trying the program set (POST /_sim/state):
//   "nd002.refuse"      a text: every send is refused with it (after the request checks);
//   "nd002.netfail"     "1": the send is taken (and kept when it passes) but answered with HTTP 502,
//                       as when the answer is lost on the way; the client cannot tell the outcome;
//   "nd003.polls"       how many feedback polls answer "10042" (still processing); default 1;
//   "nd003.result"      the outcome after those polls: "1" accepted (default), "0" failed,
//                       "2" still processing (asked again each poll), "10043" the declaration failed;
//   "nd003.message"     the reason a failed declaration gives (outcomes "0" and "10043");
//   "nd004.sbjlzt"      the record state ND004 answers in place of 1 (accepted), 3 (invalidated),
//                       0 (failed) or 2 (processing);
//   "nd005.refuse"      a text: invalidation is refused ("zfjg" "0") with it;
//   "nm002.paid.<sbxh>" "1": the declaration of that "sbxh" is paid;
//   "nm002.answer"      a text: NM002 answers with exactly that as the whole body.
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdint>
#include <mutex>
#include <string>
#include <unordered_map>
#include <vector>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "kernel/rtl/base64.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/text.h"
#include "platform/hostsvc/base/ziparchive.h"
#include "platform/taxsim/clock.h"
#include "platform/taxsim/handlers/handlers.h"
#include "platform/taxsim/handlers/xmlnames.h"

namespace qwt::taxsim {

namespace {

using ojson = nlohmann::ordered_json;

// The comprehensive-income return; the other families' returns come from their handler files.
const SimReturnKind kComprehensiveReturn{"A061005019", "TaxMLBd_A061005019.xml", "zhsdykyjbgbLjMxLb", "zhsdykyjbgbLjMx",
                                         "zhsdykyjbgbLjMxHj"};

const SimReturnKind* returnKindOf(const std::string& ywlxDm) {
    if (ywlxDm == kComprehensiveReturn.businessType) return &kComprehensiveReturn;
    if (ywlxDm == NonresReturnKind().businessType) return &NonresReturnKind();
    if (ywlxDm == ShareTransferReturnKind().businessType) return &ShareTransferReturnKind();
    if (ywlxDm == ClassincReturnKind().businessType) return &ClassincReturnKind();
    return nullptr;
}
constexpr const char* kCodeRefused = "10500";
constexpr std::uint64_t kMaxEntries = 64;
constexpr std::uint64_t kMaxUnpackedBytes = 256ull << 20;

// Polls, serials and states are read, changed and written back: one declaration request at a time.
std::mutex g_declarations;

SimAnswer refuse(const std::string& message) {
    SimAnswer a = SimAnswer::fail(kCodeRefused, message);
    a.type = "ERROR";
    return a;
}

SimAnswer badRequest(const std::string& message) { return SimAnswer::fail(kCodeRefused, message); }


long long stateInt(SimContext& ctx, const std::string& key, long long fallback) {
    long long v = 0;
    return tryParseInt(trim(ctx.get(key)), v) ? v : fallback;
}

// "yyyyMM" when first is the first and last the last day ("yyyy-mm-dd") of one month; else empty.
std::string periodMonth(const std::string& first, const std::string& last) {
    auto day = [](const std::string& s, int& y, unsigned& m, unsigned& d) {
        if (s.size() != 10 || s[4] != '-' || s[7] != '-') return false;
        for (std::size_t i : {0u, 1u, 2u, 3u, 5u, 6u, 8u, 9u})
            if (s[i] < '0' || s[i] > '9') return false;
        y = std::stoi(s.substr(0, 4));
        m = static_cast<unsigned>(std::stoi(s.substr(5, 2)));
        d = static_cast<unsigned>(std::stoi(s.substr(8, 2)));
        return m >= 1 && m <= 12;
    };
    int y1 = 0, y2 = 0;
    unsigned m1 = 0, d1 = 0, m2 = 0, d2 = 0;
    if (!day(first, y1, m1, d1) || !day(last, y2, m2, d2) || d1 != 1 || y1 != y2 || m1 != m2) return {};
    const std::chrono::year_month_day_last end{std::chrono::year{y1}, std::chrono::month_day_last{std::chrono::month{m1}}};
    if (d2 != static_cast<unsigned>(end.day())) return {};
    return first.substr(0, 4) + first.substr(5, 2);
}

// An amount of the return: empty is 0; at most two decimals.
bool amountOf(const char* text, Currency& out) {
    const std::string t = trim(text);
    if (t.empty()) {
        out = Currency();
        return true;
    }
    auto parsed = Currency::parse(t);
    if (!parsed || parsed->round2() != *parsed) return false;
    out = *parsed;
    return true;
}

// The rows' element a total sums: "hjLjynse" -> "ljynse".
std::string rowElementOf(const std::string& total) {
    std::string name = total.substr(2);
    name[0] = static_cast<char>(std::tolower(static_cast<unsigned char>(name[0])));
    return name;
}

bool addChecked(Currency& sum, Currency add) {
    std::int64_t raw = 0;
    if (__builtin_add_overflow(sum.raw(), add.raw(), &raw)) return false;
    sum = Currency::fromRaw(raw);
    return true;
}

// Checks the return's totals against its rows and sums the tax to pay; the refusal text, or empty.
std::string checkReturn(const SimReturnKind& kind, const std::string& xml, const std::string& skssqq,
                        const std::string& skssqz, Currency& tax) {
    pugi::xml_document doc;
    const auto parsed = doc.load_buffer(xml.data(), xml.size());
    if (!parsed) return std::string("申报表报文不是有效的XML：") + parsed.description() + "。";
    const auto root = doc.document_element();
    const auto head = ChildNamed(root, "head");
    const auto body = ChildNamed(root, "body");
    if (LocalName(root.name()) != "taxML" || !head || !body) return "申报表报文缺少head或body节点。";
    if (trim(ChildNamed(head, "skssqq").text().get()) != skssqq || trim(ChildNamed(head, "skssqz").text().get()) != skssqz)
        return "申报表的税款所属期与申报请求不一致。";
    const auto totals = ChildNamed(body, kind.totals);
    if (!totals) return "申报表缺少合计行。";

    // Each total "hjXxx" sums the rows' element "xxx".
    struct Total {
        std::string name;
        Currency value;
        Currency sum;
        bool carried = false;
    };
    std::vector<Total> sums;
    std::unordered_map<std::string, std::size_t> byRowElement;
    for (auto t : totals.children()) {
        if (t.type() != pugi::node_element) continue;
        const std::string name = LocalName(t.name());
        if (name.size() < 3 || name.compare(0, 2, "hj") != 0) continue;
        Total total{name, {}, {}, false};
        if (!amountOf(t.text().get(), total.value))
            return "申报表合计行【" + name + "】的金额【" + t.text().get() + "】不是有效金额。";
        byRowElement.emplace(rowElementOf(name), sums.size());
        sums.push_back(std::move(total));
    }
    tax = Currency();
    for (auto row : ChildNamed(body, kind.list).children()) {
        if (row.type() != pugi::node_element || LocalName(row.name()) != kind.row) continue;
        for (auto e : row.children()) {
            if (e.type() != pugi::node_element) continue;
            const std::string name = LocalName(e.name());
            const auto it = byRowElement.find(name);
            const bool isTax = name == "ybtse";
            if (it == byRowElement.end() && !isTax) continue;
            Currency v;
            if (!amountOf(e.text().get(), v)) return "申报表明细行【" + name + "】的金额【" + e.text().get() + "】不是有效金额。";
            if (isTax && !addChecked(tax, v)) return "申报表明细行【ybtse】的合计超出范围。";
            if (it == byRowElement.end()) continue;
            auto& total = sums[it->second];
            total.carried = true;
            if (!addChecked(total.sum, v)) return "申报表明细行【" + name + "】的合计超出范围。";
        }
    }
    // In document order, so the first faulty total is named.
    for (const auto& t : sums) {
        if (!t.carried || t.sum == t.value) continue;
        // Named as the totals row spells it ("hjLjynse"), as the other refusals of that row are.
        return "申报表合计行【" + t.name + "】与明细合计不一致：合计" + t.value.toString(2) + "，明细合计" +
               t.sum.toString(2) + "。";
    }
    return {};
}

// The archive of "ywbw": the refusal text, or empty with the tax to pay.
std::string checkArchive(const SimReturnKind& kind, const std::string& ywbw, SimContext& ctx, const std::string& skssqq,
                         const std::string& skssqz, Currency& tax, std::string& returnXml) {
    const std::string archive = Base64DecodeStr(ywbw);
    if (archive.empty()) return "申报数据ywbw不是有效的Base64编码。";
    const auto maxEntries = static_cast<std::uint64_t>(
        std::clamp<long long>(stateInt(ctx, "nd002.maxentries", kMaxEntries), 1, kMaxEntries));
    const auto maxBytes = static_cast<std::uint64_t>(
        std::clamp<long long>(stateInt(ctx, "nd002.maxbytes", kMaxUnpackedBytes), 1, kMaxUnpackedBytes));
    std::vector<hostsvc::ZipEntry> entries;
    std::string error;
    if (!hostsvc::UnzipInMemory(archive, maxEntries, maxBytes, entries, &error)) return "申报数据包无法解压：" + error;
    std::string* taxml = nullptr;
    for (auto& e : entries) {
        if (e.name == kind.returnFile) {
            taxml = &e.data;
            continue;
        }
        const bool beside = kind.besideFile && e.name == kind.besideFile;
        if (!beside &&
            (e.name.find('/') != std::string::npos || !startsText(e.name, "TaxMLBd_") || !endsText(e.name, ".xml")))
            return "申报数据包中的文件【" + e.name + "】无法识别。";
        pugi::xml_document doc;
        const auto parsed = doc.load_buffer(e.data.data(), e.data.size());
        if (!parsed) return "申报数据包中的【" + e.name + "】不是有效的XML：" + parsed.description() + "。";
    }
    if (!taxml) return std::string("申报数据包中缺少申报表") + kind.returnFile + "。";
    const std::string fault = kind.check ? kind.check(*taxml, skssqq, skssqz, tax)
                                         : checkReturn(kind, *taxml, skssqq, skssqz, tax);
    // Moved, not copied: a return of 100,000 rows is some forty megabytes.
    if (fault.empty()) returnXml = std::move(*taxml);
    return fault;
}

// --- The declarations kept in the state -----------------------------------------------------------

std::string declarationKey(const std::string& yblsh) { return "decl." + yblsh; }

ojson loadDeclaration(SimContext& ctx, const std::string& yblsh) {
    if (yblsh.empty()) return nullptr;
    auto d = StateJson<ojson>(ctx, declarationKey(yblsh));
    return d.is_object() ? d : ojson(nullptr);
}

ojson declarationBy(SimContext& ctx, const char* serialName, const std::string& serial) {
    if (serial.empty()) return nullptr;
    return loadDeclaration(ctx, ctx.get(std::string("decl.") + serialName + "." + serial));
}

void saveDeclaration(SimContext& ctx, const ojson& d) { ctx.put(declarationKey(MemberText(d, "yblsh")), d.dump()); }

// Hands out the declaration serial and sequence number once.
void giveSerials(SimContext& ctx, ojson& d) {
    if (!MemberText(d, "sblsh").empty()) return;
    const long long n = stateInt(ctx, "decl.seq", 0) + 1;
    ctx.put("decl.seq", std::to_string(n));
    // The query services (query.cpp) walk the declarations by this number.
    ctx.put("decl.bynum." + std::to_string(n), MemberText(d, "yblsh"));
    std::string seq = std::to_string(n);
    seq.insert(0, seq.size() < 8 ? 8 - seq.size() : 0, '0');
    const std::string month = MemberText(d, "sdyf");
    d["sblsh"] = "1001" + month + seq;
    d["sbxh"] = "2001" + month + seq;
    ctx.put("decl.sblsh." + MemberText(d, "sblsh"), MemberText(d, "yblsh"));
    ctx.put("decl.sbxh." + MemberText(d, "sbxh"), MemberText(d, "yblsh"));
}

Currency taxOf(const ojson& d) { return Currency::parse(MemberText(d, "ybtse")).value_or(Currency()); }

// An accepted return becomes its month's standing one: the one it amends (or any other still
// counted for the same agent, kind, department and month) stops counting, its kept rows too.
void supersedeOthers(SimContext& ctx, const ojson& d) {
    for (auto other : StandingDeclarations(ctx, MemberText(d, "djxh"))) {
        if (!SameMonthsReturn(other, d)) continue;
        other["supersededBy"] = MemberText(d, "yblsh");
        saveDeclaration(ctx, other);
        SetReturnStanding(ctx, other);
    }
}

// The standing return invalidated takes the returns it replaced with it: the month has none left.
void invalidateReplaced(SimContext& ctx, const ojson& d) {
    for (auto other : AcceptedDeclarations(ctx, MemberText(d, "djxh"))) {
        if (!SameMonthsReturn(other, d) || MemberText(other, "supersededBy").empty()) continue;
        other["status"] = "invalidated";
        saveDeclaration(ctx, other);
        SetReturnStanding(ctx, other);
    }
}

// --- ND002 ---------------------------------------------------------------------------------------

SimAnswer sendDeclaration(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return NoTokenAnswer();
    const auto& b = req.body;
    const std::string yblsh = trim(MemberText(b, "yblsh"));
    const std::string djxh = trim(MemberText(b, "djxh"));
    const std::string sblx = trim(MemberText(b, "sblx"));
    const std::string ysblsh = trim(MemberText(b, "ysblsh"));
    const std::string skssqq = MemberText(b, "skssqq");
    const std::string skssqz = MemberText(b, "skssqz");
    const bool netFail = ctx.get("nd002.netfail") == "1";
    auto answer = [&](SimAnswer a) {
        if (!netFail) return a;
        SimAnswer lost;
        lost.httpStatus = 502;
        lost.rawBody = "Bad Gateway";
        return lost;
    };
    if (yblsh.empty() || djxh.empty() || MemberText(b, "nsrsbh").empty() || MemberText(b, "ywbw").empty())
        return answer(refuse("申报请求参数不完整：yblsh、djxh、nsrsbh、ywbw均不能为空。"));
    const SimReturnKind* kind = returnKindOf(MemberText(b, "ywlxDm"));
    if (!kind) return answer(refuse("申报请求的业务类型代码ywlxDm有误。"));
    if (sblx != "0" && sblx != "1") return answer(refuse("申报请求的申报类型sblx有误。"));
    if (sblx == "1" && ysblsh.empty()) return answer(refuse("更正申报须提供原申报流水号ysblsh。"));
    const std::string month = periodMonth(skssqq, skssqz);
    if (month.empty()) return answer(refuse("申报请求的税款所属期有误：skssqq须为某月首日，skssqz须为同月末日。"));
    const std::string refusal = ctx.get("nd002.refuse");
    if (!refusal.empty()) return answer(refuse(refusal));
    std::lock_guard lock(g_declarations);
    // The same request again (its answer lost, say) is the same declaration: it keeps what it was
    // given and is never taken twice. Only one that failed is taken anew, under its serials.
    const ojson before = loadDeclaration(ctx, yblsh);
    const std::string beforeStatus = MemberText(before, "status");
    if (beforeStatus == "processing" || beforeStatus == "accepted" || beforeStatus == "invalidated")
        return answer(SimAnswer::ok());
    Currency tax;
    std::string returnXml;
    const std::string fault = checkArchive(*kind, MemberText(b, "ywbw"), ctx, skssqq, skssqz, tax, returnXml);
    if (!fault.empty()) return answer(refuse(fault));
    // The return's text, whole, and its rows in the state's tables (kept.cpp): the earlier
    // months' amounts (accutax.cpp), the basic-deduction list (kc6w.cpp) and the query services
    // (query.cpp) answer from the rows.
    ctx.put("decl.taxml." + yblsh, returnXml);

    ojson d = ojson::object();
    d["yblsh"] = yblsh;
    d["ywlxDm"] = kind->businessType;
    d["djxh"] = djxh;
    d["nsrsbh"] = MemberText(b, "nsrsbh");
    d["bmbh"] = MemberText(b, "bmbh");
    d["swjgDm"] = MemberText(b, "swjgDm");
    d["sdyf"] = month;
    d["skssqq"] = skssqq;
    d["skssqz"] = skssqz;
    d["sblx"] = sblx;
    d["ysblsh"] = ysblsh;
    d["sbsj"] = LocalTimeText();
    d["ybtse"] = tax.toString(2);
    d["status"] = "processing";
    d["polls"] = 0;
    d["result"] = "";
    d["sblsh"] = MemberText(before, "sblsh");
    d["sbxh"] = MemberText(before, "sbxh");
    saveDeclaration(ctx, d);
    if (!KeepReturnRows(ctx, d, std::move(returnXml))) return answer(refuse("申报表数据保存失败，请稍后重新申报。"));
    return answer(SimAnswer::ok());
}

// --- ND003 ---------------------------------------------------------------------------------------

ojson feedbackData(const ojson& d, const char* sbjg, const std::string& fkxx, bool owes) {
    ojson data = ojson::object();
    data["djxh"] = MemberText(d, "djxh");
    data["sblsh"] = MemberText(d, "sblsh");
    data["sbjg"] = sbjg;
    data["ywlxDm"] = MemberText(d, "ywlxDm");
    data["skssqq"] = MemberText(d, "skssqq");
    data["skssqz"] = MemberText(d, "skssqz");
    data["fkxx"] = fkxx;
    data["sbxh"] = std::string(sbjg) == "1" ? MemberText(d, "sbxh") : std::string();
    data["sfxyjk"] = std::string(sbjg) == "1" && owes ? "Y" : "N";
    return data;
}

std::string failureReason(SimContext& ctx) {
    const std::string m = ctx.get("nd003.message");
    return m.empty() ? std::string("申报失败：申报表数据未通过税务机关校验。") : m;
}

SimAnswer feedback(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return NoTokenAnswer();
    const std::string yblsh = trim(MemberText(req.body, "yblsh"));
    const std::string djxh = trim(MemberText(req.body, "djxh"));
    std::lock_guard lock(g_declarations);
    ojson d = loadDeclaration(ctx, yblsh);
    if (d.is_null() || (!djxh.empty() && djxh != MemberText(d, "djxh")))
        return SimAnswer::fail(kCodeUnknownSerial, "未找到预申报流水号为" + yblsh + "的申报。");

    std::string result = MemberText(d, "result");
    if (MemberText(d, "status") == "processing") {
        const long long polls = d.value("polls", 0LL) + 1;
        d["polls"] = polls;
        if (polls <= stateInt(ctx, "nd003.polls", 1)) {
            saveDeclaration(ctx, d);
            return SimAnswer::stillProcessing();
        }
        result = trim(ctx.get("nd003.result"));
        if (result.empty()) result = "1";
        if (result != "1" && result != "0" && result != "2" && result != "10043") {
            saveDeclaration(ctx, d);
            return SimAnswer::fail(kCodeRefused, "状态nd003.result的值【" + result + "】无法识别，应为1、0、2或10043。");
        }
        if (result != "10043") giveSerials(ctx, d);
        if (result == "1") {
            d["status"] = "accepted";
            supersedeOthers(ctx, d);
        }
        if (result == "0" || result == "10043") d["status"] = "failed";
        if (result != "2") {
            d["result"] = result;
            d["reason"] = failureReason(ctx);
        }
        saveDeclaration(ctx, d);
        if (result == "1") SetReturnStanding(ctx, d);
    }
    if (result == "10043") {
        SimAnswer a;  // a successful exchange that says the declaration failed
        a.code = "10043";
        a.message = MemberText(d, "reason");
        return a;
    }
    if (result == "0") return SimAnswer::ok(feedbackData(d, "0", MemberText(d, "reason"), false));
    if (result == "2") return SimAnswer::ok(feedbackData(d, "2", "申报正在处理中，请稍后再获取反馈。", false));
    const Currency tax = taxOf(d);
    const std::string fkxx = tax > Currency() ? "申报成功，应补（退）税额" + tax.toString(2) + "元，请及时缴纳税款。"
                                              : std::string("申报成功，无需缴纳税款。");
    return SimAnswer::ok(feedbackData(d, "1", fkxx, OwedOf(ctx, d) > Currency()));
}

// --- ND004 ---------------------------------------------------------------------------------------

SimAnswer declarationState(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return NoTokenAnswer();
    const std::string sblsh = trim(MemberText(req.body, "sblsh"));
    const std::string djxh = trim(MemberText(req.body, "djxh"));
    std::lock_guard lock(g_declarations);
    const ojson d = declarationBy(ctx, "sblsh", sblsh);
    if (d.is_null() || (!djxh.empty() && djxh != MemberText(d, "djxh")))
        return SimAnswer::fail(kCodeUnknownSerial, "未找到申报流水号为" + sblsh + "的申报。");
    const std::string status = MemberText(d, "status");
    long long sbjlzt = status == "invalidated" ? 3 : status == "accepted" ? 1 : status == "failed" ? 0 : 2;
    sbjlzt = stateInt(ctx, "nd004.sbjlzt", sbjlzt);
    return SimAnswer::ok(ojson{{"djxh", MemberText(d, "djxh")}, {"sblsh", sblsh}, {"sbjlzt", sbjlzt}});
}

// --- ND005 ---------------------------------------------------------------------------------------

SimAnswer invalidate(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return NoTokenAnswer();
    const auto& b = req.body;
    if (!returnKindOf(MemberText(b, "ywlxDm"))) return badRequest("作废请求的业务类型代码ywlxDm有误。");
    const std::string sblsh = trim(MemberText(b, "sblsh"));
    std::lock_guard lock(g_declarations);
    ojson d = declarationBy(ctx, "sblsh", sblsh);
    if (d.is_null()) return SimAnswer::fail(kCodeUnknownSerial, "未找到申报流水号为" + sblsh + "的申报。");
    if (MemberText(b, "ywlxDm") != MemberText(d, "ywlxDm")) return badRequest("作废请求的业务类型代码与申报不一致。");
    if (MemberText(b, "bmbh") != MemberText(d, "bmbh")) return badRequest("作废请求的部门编号与申报不一致。");
    if (MemberText(b, "skssqq") != MemberText(d, "skssqq") || MemberText(b, "skssqz") != MemberText(d, "skssqz"))
        return badRequest("作废请求的税款所属期与申报不一致。");

    ojson data{{"djxh", MemberText(d, "djxh")}, {"sblsh", sblsh}};
    std::string refusal = trim(ctx.get("nd005.refuse"));
    const std::string status = MemberText(d, "status");
    if (refusal.empty() && status == "invalidated") refusal = "该申报已作废。";
    if (refusal.empty() && status != "accepted") refusal = "该申报当前状态不允许作废。";
    if (refusal.empty() && !MemberText(d, "supersededBy").empty()) refusal = "该申报已被更正申报替代，不能作废。";
    if (refusal.empty() && ctx.get("nm002.paid." + MemberText(d, "sbxh")) == "1") refusal = "该申报已缴款，不能作废。";
    // Nor when a return it replaced was paid: the month's payment would be left without a return.
    for (const auto& other : AcceptedDeclarations(ctx, MemberText(d, "djxh")))
        if (refusal.empty() && SameMonthsReturn(other, d) && ctx.get("nm002.paid." + MemberText(other, "sbxh")) == "1")
            refusal = "该申报已缴款，不能作废。";
    if (!refusal.empty()) {
        data["zfjg"] = "0";
        data["errorMessage"] = refusal;
        return SimAnswer::ok(data);
    }
    d["status"] = "invalidated";
    saveDeclaration(ctx, d);
    SetReturnStanding(ctx, d);
    invalidateReplaced(ctx, d);
    data["zfjg"] = "1";
    return SimAnswer::ok(data);
}

// --- NM002 ---------------------------------------------------------------------------------------

SimAnswer paymentResult(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return NoTokenAnswer();
    const std::string raw = ctx.get("nm002.answer");
    if (!raw.empty()) {
        SimAnswer a;
        a.rawBody = raw;
        return a;
    }
    const std::string sbxh = trim(MemberText(req.body, "sbxh"));
    const std::string nsrdah = trim(MemberText(req.body, "nsrdah"));
    std::lock_guard lock(g_declarations);
    const ojson d = declarationBy(ctx, "sbxh", sbxh);
    if (d.is_null() || (!nsrdah.empty() && nsrdah != MemberText(d, "djxh")))
        return SimAnswer::fail(kCodeUnknownSerial, "未找到申报序号为" + sbxh + "的申报。");
    const Currency tax = OwedOf(ctx, d);
    const bool paid = ctx.get("nm002.paid." + sbxh) == "1";
    ojson items = ojson::array();
    auto item = [&](const char* code, const char* name) {
        items.push_back(ojson{{"sbxh", sbxh}, {"jsztDm", code}, {"jsztMc", name}, {"se", tax.toString(2)}});
    };
    if (paid)
        item("A2", "已缴款");
    else if (tax > Currency())
        item("A1", "未缴款");
    return SimAnswer::ok(ojson{{"ybtye", paid ? std::string("0.00") : tax.toString(2)}, {"spList", items}});
}

}  // namespace

void RegisterDeclarationHandlers(HandlerRegistry& registry) {
    const std::pair<const char*, Handler> handlers[] = {
        {"ND002", sendDeclaration}, {"ND003", feedback},      {"ND004", declarationState},
        {"ND005", invalidate},      {"NM002", paymentResult},
    };
    for (const auto& [code, handler] : handlers) {
        registry.add(Channel::Cloud, code, handler);
        // Cloud only; the JSON channel would otherwise fall back to the cloud's handler.
        registry.add(Channel::Json, code,
                     [](const SimRequest& req, SimContext&) { return SimAnswer::unknownService(req.code); });
    }
}

}  // namespace qwt::taxsim
