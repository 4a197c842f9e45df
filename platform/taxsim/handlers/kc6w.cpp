// The stand-in's answers for the yearly basic-deduction list: the list the servers hold (ND006,
// paged) and the agent's confirmations (ND007). The agent is the DJXH of the request (body
// "djxh", else the channel's DJXH header); the year is the request's "xskcnd".
//
// Unless a test seeded the list, it comes from the comprehensive-income returns the stand-in
// accepted for the year before: a payee the agent declared wages or continuous labour
// ("0101", "0402", "0403", "0489") for in every one of its twelve standing returns, with at most
// 60,000.00 of that income in the year, qualifies ("kczz" "1"); one confirmed earlier who no
// longer does is listed with "kczz" "0". "sfqrkc" is the choice ND007 accepted ("Y", "N") or
// empty, "sfkcqnjcfy" "1" / "0" for those choices and "2" while the choice is open.
//
// State keys:
//   "nd006.<djxh>.<year>"   the servers' list in place of the returns': a JSON array of
//                           {"zrrdah", "sfqrkc"} with, when a
//                           query filters on them, "kczz" and "sfkcqnjcfy"; "sfqrkc" is "Y", "N"
//                           or anything else for a choice still open. ND007 writes the choices it
//                           accepts into the elements it finds here.
//   "nd006.pageSize"        the page size ND006 answers with; 50 when absent; 0 or less puts the
//                           whole list on page 1.
//   "nd006.total"           the total ND006 reports in place of the (filtered) list's length.
//   "nd006.fail", "nd007.fail"
//                           {"code", "message", "after", "zrrdah"}: the code's requests fail with
//                           that code and message once "after" requests (0 when absent) have been
//                           answered; with "zrrdah", only the requests whose "mxList" holds it.
//   "nd007.refused.<djxh>"  {"<zrrdah>": "<code>", ...}: payees ND007 refuses, each in the answer's
//                           "data"."errorList" as {"zrrdah", "code"}.
//   "nd007.confirmed.<djxh>.<year>"
//                           {"<zrrdah>": "Y" | "N"}: every confirmation ND007 accepted.
//   "nd006.count.<djxh>", "nd007.count.<djxh>"
//                           the requests answered while a failure of the code is set (kept by
//                           the handlers).
#include <map>
#include <mutex>
#include <set>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/rtl/currency.h"
#include "kernel/rtl/text.h"
#include "platform/taxsim/handlers/handlers.h"
#include "platform/taxsim/state.h"

namespace qwt::taxsim {

namespace {

using ojson = nlohmann::ordered_json;

constexpr long long kDefaultPageSize = 50;

// ND007's requests of one batch arrive together; their reads and writes of the state must not
// interleave.
std::mutex& stateMutex() {
    static std::mutex mutex;
    return mutex;
}

long long stateNumber(SimContext& ctx, const std::string& key, long long fallback) {
    const std::string value = ctx.get(key);
    if (value.empty()) return fallback;
    try {
        return std::stoll(value);
    } catch (const std::exception&) {
        return fallback;
    }
}

// The configured failure of a code, once its "after" requests were answered.
bool failureDue(const SimRequest& req, SimContext& ctx, const std::string& code, const std::string& djxh, SimAnswer& out) {
    // Counted only while a failure is set: every write of the state goes to disk.
    const ojson fail = StateJson<ojson>(ctx, code + ".fail");
    if (!fail.is_object()) return false;
    const std::string countKey = code + ".count." + djxh;
    const long long answered = stateNumber(ctx, countKey, 0);
    ctx.put(countKey, std::to_string(answered + 1));
    long long after = 0;
    if (auto it = fail.find("after"); it != fail.end() && it->is_number_integer()) after = it->get<long long>();
    if (answered < after) return false;
    const std::string only = MemberText(fail, "zrrdah");
    if (!only.empty()) {
        bool holds = false;
        if (auto list = req.body.find("mxList"); req.body.is_object() && list != req.body.end() && list->is_array())
            for (const auto& element : *list) holds = holds || MemberText(element, "zrrdah") == only;
        if (!holds) return false;
    }
    out = SimAnswer::fail(MemberText(fail, "code"), MemberText(fail, "message"));
    return true;
}

// The list the accepted returns of the year before the year of the deduction give, from their
// kept rows (one query of the year's, never the returns' texts); null when it cannot be read.
ojson listFromReturns(SimContext& ctx, const std::string& djxh, const std::string& year) {
    long long y = 0;
    if (!tryParseInt(trim(year), y)) return ojson::array();
    struct Income {
        int months = 0;
        Currency total;
    };
    std::map<std::string, Income> payees;
    std::vector<std::string> order;
    EnsureAgentsRows(ctx, djxh);
    if (!ctx.store().yearly(djxh, kComprehensive, static_cast<int>(y - 1),
                            [&](const std::string& zrrdah, int months, std::int64_t income) {
                                payees[zrrdah] = Income{months, Currency::fromRaw(income)};
                                order.push_back(zrrdah);
                            }))
        return nullptr;
    auto confirmed = nlohmann::json::parse(ctx.get("nd007.confirmed." + djxh + "." + year), nullptr, false);
    if (!confirmed.is_object()) confirmed = nlohmann::json::object();
    ojson list = ojson::array();
    auto entry = [&](const std::string& zrrdah, bool qualifies) {
        const std::string choice = MemberText(confirmed, zrrdah.c_str());
        list.push_back(ojson{{"zrrdah", zrrdah},
                             {"sfqrkc", choice},
                             {"kczz", qualifies ? "1" : "0"},
                             {"sfkcqnjcfy", choice == "Y" ? "1" : choice == "N" ? "0" : "2"}});
    };
    const Currency cap = Currency::parse("60000").value_or(Currency());
    std::set<std::string> listed;
    for (const auto& zrrdah : order) {
        const auto& income = payees[zrrdah];
        if (income.months != 12 || income.total > cap) continue;
        entry(zrrdah, true);
        listed.insert(zrrdah);
    }
    for (const auto& [zrrdah, choice] : confirmed.items())
        if (!listed.count(zrrdah)) entry(zrrdah, false);
    return list;
}

bool matches(const ojson& element, const SimRequest& req, const char* filter) {
    const std::string wanted = MemberText(req.body, filter);
    return wanted.empty() || MemberText(element, filter) == wanted;
}

SimAnswer listPage(const SimRequest& req, SimContext& ctx) {
    std::lock_guard<std::mutex> lock(stateMutex());
    const std::string djxh = RequestDjxh(req);
    const std::string year = MemberText(req.body, "xskcnd");
    if (year.empty()) return SimAnswer::fail("1001", "享受扣除年度不能为空。");
    SimAnswer failure;
    if (failureDue(req, ctx, "nd006", djxh, failure)) return failure;

    ojson kept = ojson::array();
    ojson all = StateJson<ojson>(ctx, "nd006." + djxh + "." + year);
    if (!all.is_array()) all = listFromReturns(ctx, djxh, year);
    if (all.is_null()) return SimAnswer::fail("10500", "读取已申报数据失败。");
    if (all.is_array())
        for (const auto& element : all)
            if (matches(element, req, "kczz") && matches(element, req, "sfkcqnjcfy")) kept.push_back(element);

    long long page = 1;
    try {
        page = std::stoll(MemberText(req.body, "pageNum"));
    } catch (const std::exception&) {
        page = 1;
    }
    const long long pageSize = stateNumber(ctx, "nd006.pageSize", kDefaultPageSize);
    const long long size = static_cast<long long>(kept.size());
    ojson rows = ojson::array();
    if (pageSize <= 0) {
        if (page == 1) rows = kept;
    } else if (page >= 1) {
        for (long long i = (page - 1) * pageSize; i < size && i < page * pageSize; ++i)
            rows.push_back(kept[static_cast<std::size_t>(i)]);
    }
    ojson data = ojson::object();
    data["total"] = stateNumber(ctx, "nd006.total", size);
    data["pageSize"] = pageSize;
    data["mxList"] = std::move(rows);
    return SimAnswer::ok(std::move(data));
}

SimAnswer confirm(const SimRequest& req, SimContext& ctx) {
    std::lock_guard<std::mutex> lock(stateMutex());
    const std::string djxh = RequestDjxh(req);
    const std::string year = MemberText(req.body, "xskcnd");
    if (year.empty()) return SimAnswer::fail("1001", "享受扣除年度不能为空。");
    auto list = req.body.is_object() ? req.body.find("mxList") : req.body.end();
    if (!req.body.is_object() || list == req.body.end() || !list->is_array() || list->empty())
        return SimAnswer::fail("1002", "确认明细不能为空。");
    SimAnswer failure;
    if (failureDue(req, ctx, "nd007", djxh, failure)) return failure;

    const ojson refused = StateJson<ojson>(ctx, "nd007.refused." + djxh);
    const std::string confirmedKey = "nd007.confirmed." + djxh + "." + year;
    // A sorted map: thousands of payees are looked up in it per batch.
    auto confirmed = nlohmann::json::parse(ctx.get(confirmedKey), nullptr, false);
    if (!confirmed.is_object()) confirmed = nlohmann::json::object();
    const std::string listKey = "nd006." + djxh + "." + year;
    ojson held = StateJson<ojson>(ctx, listKey);

    ojson errors = ojson::array();
    bool changed = false;
    for (const auto& element : *list) {
        const std::string zrrdah = MemberText(element, "zrrdah");
        if (refused.is_object() && refused.contains(zrrdah)) {
            ojson error = ojson::object();
            error["zrrdah"] = zrrdah;
            error["code"] = MemberText(refused, zrrdah.c_str());
            errors.push_back(std::move(error));
            continue;
        }
        const std::string choice = MemberText(element, "sfxskc");
        confirmed[zrrdah] = choice;
        if (held.is_array())
            for (auto& entry : held)
                if (MemberText(entry, "zrrdah") == zrrdah) {
                    entry["sfqrkc"] = choice;
                    changed = true;
                }
    }
    ctx.put(confirmedKey, confirmed.dump());
    if (changed) ctx.put(listKey, held.dump());
    ojson data = ojson::object();
    data["errorList"] = std::move(errors);
    return SimAnswer::ok(std::move(data));
}

}  // namespace

void RegisterBasicDeductionHandlers(HandlerRegistry& registry) {
    registry.addEverywhere("ND006", listPage);
    registry.addEverywhere("ND007", confirm);
}

}  // namespace qwt::taxsim
