// The deadline and late fee of a declaration still to pay, the day it was paid and what its
// deduction charged: the payment lists (NM001, NM016) and the payment records (NQ205) answer from
// the same reckoning.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <algorithm>
#include <string>
#include <unordered_set>

#include "kernel/rtl/text.h"
#include "platform/taxsim/clock.h"
#include "platform/taxsim/handlers/handlers.h"

namespace qwt::taxsim {

namespace {

// "yyyy-MM-dd" read as a calendar day; false for anything else.
bool dayOf(const std::string& text, std::chrono::year_month_day& out) {
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return false;
    long long y = 0, m = 0, d = 0;
    if (!tryParseInt(text.substr(0, 4), y) || !tryParseInt(text.substr(5, 2), m) || !tryParseInt(text.substr(8, 2), d))
        return false;
    out = std::chrono::year_month_day{std::chrono::year{static_cast<int>(y)}, std::chrono::month{static_cast<unsigned>(m)},
                                      std::chrono::day{static_cast<unsigned>(d)}};
    // The shape test lets through days that don't exist, such as "2024-02-30"; ok() turns those
    // down. By then out has already been written, so callers may use it only when the result is
    // true.
    return out.ok();
}

std::string dayText(const std::chrono::year_month_day& d) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%04d-%02u-%02u", static_cast<int>(d.year()), static_cast<unsigned>(d.month()),
                  static_cast<unsigned>(d.day()));
    return buf;
}

}  // namespace

// A day kept under "sim.today" overrides the clock, so deadlines and payment days can be tried on
// a chosen date. A missing or unreadable value falls back to the date part of the local time.
std::string SimToday(SimContext& ctx) {
    const std::string set = trim(ctx.get("sim.today"));
    std::chrono::year_month_day d;
    if (dayOf(set, d)) return set;
    return LocalTimeText().substr(0, 10);
}

// What is known depends on how far the checks get: a bad month leaves the default SimDue, while an
// unreadable today or a tax of zero or less still gives the deadline, with no days late and no
// fee.
SimDue DueOf(const std::string& sdyf, Currency tax, const std::string& today) {
    SimDue due;
    long long month = 0;
    if (sdyf.size() != 6 || !tryParseInt(sdyf, month) || month % 100 < 1 || month % 100 > 12) return due;
    const std::chrono::year_month period{std::chrono::year{static_cast<int>(month / 100)},
                                         std::chrono::month{static_cast<unsigned>(month % 100)}};
    // Adding to a year_month carries over the year end: "202412" gives a deadline of 2025-01-15.
    const std::chrono::year_month next = period + std::chrono::months{1};
    const std::chrono::year_month_day deadline{next.year(), next.month(), std::chrono::day{15}};
    due.deadline = dayText(deadline);
    std::chrono::year_month_day now;
    if (!dayOf(today, now) || tax <= Currency()) return due;
    const long long days = (std::chrono::sys_days{now} - std::chrono::sys_days{deadline}).count();
    // Paying on the 15th itself is still in time; the 16th counts as one day late.
    if (days <= 0) return due;
    due.daysLate = days;
    // tax (in ten-thousandths) x days x 5 / 10,000, to whole cents half up; wide enough for any tax.
    const __int128 scaled = static_cast<__int128>(tax.raw()) * days * 5;
    const __int128 perCent = static_cast<__int128>(10000) * 100;
    // For a tax of 1234.56 one day late, scaled is 12,345,600 x 5 = 61,728,000; adding 500,000 and
    // dividing by 1,000,000 gives 62 cents, and x 100 returns to ten-thousandths: 0.62.
    due.lateFee = Currency::fromRaw(static_cast<std::int64_t>((scaled + perCent / 2) / perCent * 100));
    return due;
}

void MarkPaid(SimContext& ctx, const std::string& sbxh, const SimCharge& charged) {
    // The charge first: a payment is never marked without what it took.
    ctx.put("nm002.charged." + sbxh,
            nlohmann::ordered_json{{"se", charged.tax.toString(2)}, {"znj", charged.lateFee.toString(2)}}.dump());
    ctx.put("nm002.paydate." + sbxh, SimToday(ctx));
    // The flag goes last because OwedOf reads it as the proof of payment; a stop before this write
    // leaves the declaration unpaid.
    ctx.put("nm002.paid." + sbxh, "1");
}

// Both amounts must parse, or the result is false and out keeps its old value.
bool ChargedOf(SimContext& ctx, const std::string& sbxh, SimCharge& out) {
    const auto kept = StateJson<nlohmann::ordered_json>(ctx, "nm002.charged." + sbxh);
    const auto tax = Currency::parse(MemberText(kept, "se"));
    const auto fee = Currency::parse(MemberText(kept, "znj"));
    if (!tax || !fee) return false;
    out = {*tax, *fee};
    return true;
}

std::string PaidDate(SimContext& ctx, const std::string& sbxh) {
    const std::string day = trim(ctx.get("nm002.paydate." + sbxh));
    // Without a kept day the answer is today, so it moves with the clock.
    return day.empty() ? SimToday(ctx) : day;
}

// Walks the numbers from 1 up to "decl.seq", so the result is in numbering order, and includes
// superseded returns, which OwedOf needs. Numbers past the cap are not looked at.
std::vector<nlohmann::ordered_json> AcceptedDeclarations(SimContext& ctx, const std::string& djxh) {
    constexpr long long kMaxWalked = 100000;
    std::vector<nlohmann::ordered_json> out;
    long long count = 0;
    if (!tryParseInt(trim(ctx.get("decl.seq")), count)) return out;
    count = std::min(count, kMaxWalked);
    // A return numbered twice (an older stand-in could give a return a second number when it was
    // stopped between its writes) counts once.
    std::unordered_set<std::string> seen;
    for (long long n = 1; n <= count; ++n) {
        const std::string yblsh = ctx.get("decl.bynum." + std::to_string(n));
        if (yblsh.empty() || !seen.insert(yblsh).second) continue;
        auto d = StateJson<nlohmann::ordered_json>(ctx, "decl." + yblsh);
        if (!d.is_object() || MemberText(d, "djxh") != djxh || MemberText(d, "status") != "accepted") continue;
        out.push_back(std::move(d));
    }
    return out;
}

std::vector<nlohmann::ordered_json> StandingDeclarations(SimContext& ctx, const std::string& djxh) {
    auto all = AcceptedDeclarations(ctx, djxh);
    std::erase_if(all, [](const nlohmann::ordered_json& d) { return !MemberText(d, "supersededBy").empty(); });
    return all;
}

// The differing "yblsh" keeps a return from matching itself; the other four members must be equal.
bool SameMonthsReturn(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b) {
    return MemberText(a, "yblsh") != MemberText(b, "yblsh") && MemberText(a, "djxh") == MemberText(b, "djxh") &&
           MemberText(a, "ywlxDm") == MemberText(b, "ywlxDm") && MemberText(a, "bmbh") == MemberText(b, "bmbh") &&
           MemberText(a, "sdyf") == MemberText(b, "sdyf");
}

// Takes off what superseded returns of the same month already paid. The largest amount counts, not
// the sum, since a correction owes just the difference: with 100 and then 150 paid, a third return
// of 180 owes 30.
Currency OwedOf(SimContext& ctx, const nlohmann::ordered_json& decl) {
    auto amount = [](const nlohmann::ordered_json& d) {
        return Currency::parse(trim(MemberText(d, "ybtse"))).value_or(Currency());
    };
    const Currency tax = amount(decl);
    Currency covered;
    // A declaration a test kept for the payment handlers has no month's returns behind it.
    if (!MemberText(decl, "yblsh").empty())
        for (const auto& other : AcceptedDeclarations(ctx, MemberText(decl, "djxh")))
            if (SameMonthsReturn(other, decl) && !MemberText(other, "supersededBy").empty() &&
                ctx.get("nm002.paid." + MemberText(other, "sbxh")) == "1")
                covered = std::max(covered, amount(other));
    // A correction below the amount covered owes zero, never a negative sum.
    return tax > covered ? tax - covered : Currency();
}

const SimForm& FormOf(const std::string& ywlxDm) {
    static const SimForm forms[] = {
        {"A061005019", "BDA0611062", "综合所得预扣预缴表"},
        {"A061005018", "BDA0611065", "分类所得代扣代缴表"},
        {"A061005020", "BDA0611068", "非居民代扣代缴表"},
        {"A061005002", "BDA0610137", "限售股转让所得扣缴表"},
    };
    for (const auto& f : forms)
        if (ywlxDm == f.ywlxDm) return f;
    // An unknown type gets the first row, so the order of the table matters.
    return forms[0];
}

}  // namespace qwt::taxsim
