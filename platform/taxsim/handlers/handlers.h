#pragma once
// The business answers of the stand-in, one registration function per family of service codes.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/rtl/currency.h"

#include "platform/taxsim/registry.h"

namespace qwt::taxsim {

// The business type of the comprehensive-income withholding return.
inline constexpr const char* kComprehensive = "A061005019";

// The answer to a request that came without its login token.
inline SimAnswer NoTokenAnswer() { return SimAnswer::fail(kCodeTokenInvalid, "登录令牌无效，请重新登录。"); }

// Identity: login, captcha, QR code, authorisation, sign-out and SMS.
void RegisterLoginHandlers(HandlerRegistry& registry);
// Companies: registration, the companies a person may act for, the declaration-password check.
void RegisterCompanyHandlers(HandlerRegistry& registry);
// Comprehensive income: the earlier months' accumulated amounts of an agent's payees (ND001).
void RegisterPreviousPeriodHandlers(HandlerRegistry& registry);
// The comprehensive-income items withheld cumulatively over the year: wages "0101" and continuous
// labour "0402", "0403", "0489".
bool IsCumulativeItem(const std::string& sdxm);
// Comprehensive income: the yearly basic-deduction list, its query (ND006) and confirmation (ND007).
void RegisterBasicDeductionHandlers(HandlerRegistry& registry);
// The monthly returns' send (ND002), feedback (ND003), state (ND004), invalidation (ND005) and
// payment result (NM002), for every return kind below.
void RegisterDeclarationHandlers(HandlerRegistry& registry);

// A monthly return the stand-in takes: its business type, the return's file in the package, and
// the elements of its row list, rows and totals (each total "hjXxx" sums the rows' "xxx").
struct SimReturnKind {
    const char* businessType;
    const char* returnFile;
    const char* list;
    const char* row;
    const char* totals;
    // A return whose totals do not follow that rule checks itself: the refusal text (empty when
    // it passes) and the tax to pay; and the one further file that may lie beside it.
    std::string (*check)(const std::string& xml, const std::string& skssqq, const std::string& skssqz,
                         Currency& tax) = nullptr;
    const char* besideFile = nullptr;
};
// The non-resident return (handlers/declare_fjm.cpp).
const SimReturnKind& NonresReturnKind();
// The restricted-share transfer return (handlers/sharexfer.cpp).
const SimReturnKind& ShareTransferReturnKind();
// The classified-income return (handlers/declare_flsd.cpp).
const SimReturnKind& ClassincReturnKind();
// The insurance information platform: the identity credential (NO005), the month's policies
// (NO009 health, NO010 pension) and the upload of the month's schedules (J025, J061).
void RegisterInsuranceHandlers(HandlerRegistry& registry);

// The month's due list of an agent: returns to declare, declared, tax to pay (NQ004).
void RegisterDueListHandlers(HandlerRegistry& registry);
// The names of tax-authority codes (NC002).
void RegisterCodeHandlers(HandlerRegistry& registry);
// The staff register's payees: their report (NP001) and the fetch of their state (NP002).
void RegisterPayeeReportHandlers(HandlerRegistry& registry);
// The message centre: the pending notices of an agent (NX001), the payees still to confirm the
// agent's invitation (NX002) and the sending of those invitations (NX003).
void RegisterNoticeHandlers(HandlerRegistry& registry);

// Paying outside agreement deduction: tax payment certificates (NA012), bank-side vouchers
// (NM006, NM007, NA013, J015), the online payment platform (NM016, NM018), the handling-fee refund
// (NM011, NM012, NM013) and UnionPay's payment page (NR010).
void RegisterPayChannelHandlers(HandlerRegistry& registry);

// A password as the stand-in keeps it: {"salt", "digest"} text, digest = SHA-256 of the salt
// followed by the password; never the password itself.
std::string PasswordRecord(const std::string& password);
// Compares in the same time for every wrong password; false for anything not a record.
bool PasswordMatches(const std::string& record, const std::string& password);

// The wall clock in whole seconds since the epoch (lock and lifetime checks).
std::int64_t NowSeconds();

// The company a request is about: "djxh" of the body, else the DJXH header of the channel.
std::string RequestDjxh(const SimRequest& req);

// A member of a JSON object as text: a string as it stands, nothing for an absent member, null or
// a non-object, and any other value as its JSON text.
template <class Json>
std::string MemberText(const Json& obj, const char* member) {
    if (!obj.is_object()) return {};
    auto it = obj.find(member);
    if (it == obj.end() || it->is_null()) return {};
    if (it->is_string()) return it->template get<std::string>();
    return it->dump();
}

// A handler's state entry read as JSON; null when it is absent or no JSON.
template <class Json>
Json StateJson(SimContext& ctx, const std::string& key) {
    const std::string stored = ctx.get(key);
    if (stored.empty()) return nullptr;
    auto value = Json::parse(stored, nullptr, false);
    return value.is_discarded() ? Json(nullptr) : value;
}

// Payment by agreement: the agreements and bank accounts (NM003, NM005), the arrears of
// serial-numbered declarations (NM001), the deduction (NM004) and the JSON deduction request (J026).
void RegisterPayAgreementHandlers(HandlerRegistry& registry);

// The query views: the declarations of a span of periods (NQ201), a return's detail rows (NQ202),
// one person's declarations (NQ203), the detail download (NQ204), payment records (NQ205) and a
// tax-paid certificate (NQ206).
void RegisterQueryHandlers(HandlerRegistry& registry);

// Business-income payment: the declarations still to pay, their arrears, the payees' agreement
// accounts, payment by agreement, UnionPay and QR code, bank-side vouchers, payment results and
// records, and tax-paid certificates (NS101 ... NS111).
void RegisterScjyPayHandlers(HandlerRegistry& registry);
// A PNG of a real QR symbol holding text (grey, 4 pixels a module, a margin of 2 modules).
std::string QrSymbolPng(const std::string& text);

// What a declaration owes when it is paid late. The stand-in's day is "sim.today" ("yyyy-MM-dd",
// set by tests and people trying the program) or else the local date. A month's withheld tax is
// due on the 15th of the next month; each day after that adds 0.05 % of the tax, rounded half up
// to the cent.
std::string SimToday(SimContext& ctx);
struct SimDue {
    std::string deadline;  // "yyyy-MM-dd"; empty for a month that is no "yyyyMM"
    long long daysLate = 0;
    Currency lateFee;
};
SimDue DueOf(const std::string& sdyf, Currency tax, const std::string& today);
// What a deduction took for one declaration: the tax proper (税款种类 "10") and the late fee
// (滞纳金, "20") it charged, as the payment record keeps them apart.
struct SimCharge {
    Currency tax;
    Currency lateFee;
};
// A declaration paid today ("nm002.paid.<sbxh>" "1", "nm002.paydate.<sbxh>" the day, and
// "nm002.charged.<sbxh>" {"se", "znj"} what was charged), and the day a paid one was paid (today
// for one marked paid without a day).
void MarkPaid(SimContext& ctx, const std::string& sbxh, const SimCharge& charged);
std::string PaidDate(SimContext& ctx, const std::string& sbxh);
// What the deduction of a paid declaration charged; false for one marked paid without a charge
// (a test's or an older state's mark).
bool ChargedOf(SimContext& ctx, const std::string& sbxh, SimCharge& out);
// The accepted (not invalidated) declarations of an agent, of every return kind, oldest first,
// each with its "yblsh"; at most the first 100,000 serials are walked.
std::vector<nlohmann::ordered_json> AcceptedDeclarations(SimContext& ctx, const std::string& djxh);
// Of those, the month's standing ones: an accepted return stops counting once a later return of
// the same agent, kind, department and month is accepted ("supersededBy" names its "yblsh"); an
// invalidated standing return leaves its month without one.
std::vector<nlohmann::ordered_json> StandingDeclarations(SimContext& ctx, const std::string& djxh);
// The members of an earlier months' income part with the row element each comes from, as the
// kept rows hold them (handlers/kept.cpp).
inline constexpr std::pair<const char*, const char*> kCarriedAmounts[] = {
    {"ljsre", "ljsre"},     {"ljfy", "ljfy"},     {"ljmssr", "ljmssr"},         {"ljzxkchj", "ljzxkcHj"},
    {"ljqtkchj", "ljqtkcHj"}, {"ljzykcdjze", "ljzykcdjze"}, {"ljjmse", "ljjmse"}, {"ljyyjse", "ljyiyujse"},
    {"ybtse", "ybtse"},     {"ljjbjcfy", "ljjbjcfy"},
};
// Where a family's return holds its rows: the path of elements from the document element to the
// rows' list, the row element and the element summed as the return's income; the comprehensive
// return's for an unknown kind.
struct SimReturnRows {
    const char* ywlxDm;
    std::vector<const char*> listPath;
    const char* row;
    const char* income;
};
const SimReturnRows& ReturnRowsOf(const std::string& ywlxDm);
// A kept row by element name ("zrrdah", "sdxmdm", "ljsre", ...).
using KeptCells = std::map<std::string, std::string>;
KeptCells DecodeCells(const std::string& cells);
// Keeps the rows of a return taken (its declaration as kept, its text), standing when the
// declaration stands; false when the state could not keep them.
// The text is parsed in place (and spoiled).
bool KeepReturnRows(SimContext& ctx, const nlohmann::ordered_json& decl, std::string xml);
// The rows of a declaration kept, from its kept text once when an older state holds none; false
// when there are none to keep.
bool EnsureReturnRows(SimContext& ctx, const nlohmann::ordered_json& decl);
// The kept rows follow the declaration's state: standing while it is accepted and not replaced,
// with its kind (normal, amendment, invalidated).
void SetReturnStanding(SimContext& ctx, const nlohmann::ordered_json& decl);
// The rows of an accepted return as it was taken; none when its document was not kept.
std::vector<KeptCells> KeptReturnRows(SimContext& ctx, const nlohmann::ordered_json& decl);
// Its number of rows and their income; false when its rows were not kept.
bool KeptReturnSums(SimContext& ctx, const nlohmann::ordered_json& decl, long long& rows, Currency& income);
// Every accepted return of the agent has its rows kept (an older state's, once).
void EnsureAgentsRows(SimContext& ctx, const std::string& djxh);
// Whether two kept declarations are returns of the same agent, kind, department and month.
bool SameMonthsReturn(const nlohmann::ordered_json& a, const nlohmann::ordered_json& b);
// What a declaration still owes: its tax less the largest tax of a paid return it replaced
// (an amendment of a paid month owes the difference only); never below zero.
Currency OwedOf(SimContext& ctx, const nlohmann::ordered_json& decl);
// The tax form of a return kind ("BDA0611062" for "A061005019", ...) and its name; the
// comprehensive return's for an unknown kind.
struct SimForm {
    const char* ywlxDm;
    const char* yzpzzlDm;
    const char* name;
};
const SimForm& FormOf(const std::string& ywlxDm);

// Every family above, in one call.
void RegisterBusinessHandlers(HandlerRegistry& registry);

}  // namespace qwt::taxsim
