// The rows of the returns the stand-in took, kept in its own tables (state.h) when a return is
// sent: each row's elements, its payee and item, and the amounts the earlier months' answer
// carries. The answers about accepted returns (ND001, ND006, the query) read these rows; a
// return's text is read once, when it is taken, or, for a return an older stand-in kept without
// its rows (or a test put into the state), once when it is first asked about.
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>
#include <pugixml.hpp>

#include "kernel/rtl/currency.h"
#include "kernel/rtl/text.h"
#include "platform/taxsim/handlers/handlers.h"
#include "platform/taxsim/handlers/xmlnames.h"
#include "platform/taxsim/state.h"

namespace qwt::taxsim {

static_assert(std::size(kCarriedAmounts) == SimState::kAmounts);

const SimReturnRows& ReturnRowsOf(const std::string& ywlxDm) {
    static const SimReturnRows shapes[] = {
        {kComprehensive, {"body", "zhsdykyjbgbLjMxLb"}, "zhsdykyjbgbLjMx", "bqsre"},
        {"A061005018", {"body", "flsddkdjbgbMxLb"}, "flsddkdjbgbMx", "sre"},
        {"A061005020", {"body", "fjmdkdjbgbMxLb"}, "fjmdkdjbgbMx", "sre"},
        {"A061005002", {"xsgzrsdkjgrsdsbgbBzds", "xsgzrsdkjgrsdsbgbBody", "xsgzrsdkjgrsdsbgb"}, "xsgzrsdkjgrsdsbgbMx",
         "zrsre"},
    };
    for (const auto& s : shapes)
        if (ywlxDm == s.ywlxDm) return s;
    return shapes[0];
}

KeptCells DecodeCells(const std::string& cells) {
    KeptCells out;
    std::size_t at = 0;
    while (at < cells.size()) {
        const std::size_t unit = cells.find('\x1f', at);
        const std::size_t end = cells.find('\x1e', at);
        if (unit == std::string::npos || end == std::string::npos || unit > end) break;
        out[cells.substr(at, unit - at)] = cells.substr(unit + 1, end - unit - 1);
        at = end + 1;
    }
    return out;
}

namespace {

Currency amountOfCell(const char* text) { return Currency::parse(trim(text)).value_or(Currency()); }

// The return's rows read from its text: the kept rows and the sum of their income.
// The text is parsed in place: no second copy of a large return.
std::vector<SimState::KeptRow> rowsOfText(const std::string& ywlxDm, std::string& xml, Currency& income) {
    std::vector<SimState::KeptRow> rows;
    const SimReturnRows& shape = ReturnRowsOf(ywlxDm);
    pugi::xml_document doc;
    income = Currency();
    if (xml.empty() || !doc.load_buffer_inplace(xml.data(), xml.size())) return rows;
    pugi::xml_node list = doc.document_element();
    for (const char* step : shape.listPath) list = ChildNamed(list, step);
    const bool comprehensive = ywlxDm == kComprehensive;
    for (auto row : list.children()) {
        if (row.type() != pugi::node_element || LocalName(row.name()) != shape.row) continue;
        SimState::KeptRow kept;
        for (auto e : row.children()) {
            if (e.type() != pugi::node_element) continue;
            const std::string name = LocalName(e.name());
            const char* text = e.text().get();
            kept.cells += name;
            kept.cells += '\x1f';
            kept.cells += text;
            kept.cells += '\x1e';
            if (name == "zrrdah") kept.zrrdah = trim(text);
            else if (name == "sdxmdm") kept.sdxm = trim(text);
            // The return was checked when it was taken: an amount that does not read counts nothing.
            if (name == shape.income) {
                kept.income = amountOfCell(text).raw();
                income += Currency::fromRaw(kept.income);
            }
            if (!comprehensive) continue;
            for (std::size_t i = 0; i < std::size(kCarriedAmounts); ++i)
                if (name == kCarriedAmounts[i].second) kept.amounts[i] = amountOfCell(text).raw();
        }
        kept.cumulative = IsCumulativeItem(kept.sdxm);
        rows.push_back(std::move(kept));
    }
    return rows;
}

int monthPart(const std::string& sdyf, std::size_t at, std::size_t n) {
    long long v = 0;
    return sdyf.size() == 6 && tryParseInt(sdyf.substr(at, n), v) ? static_cast<int>(v) : 0;
}

bool standsIn(const nlohmann::ordered_json& decl) {
    return MemberText(decl, "status") == "accepted" && MemberText(decl, "supersededBy").empty();
}

std::string kindOf(const nlohmann::ordered_json& decl) {
    if (MemberText(decl, "status") == "invalidated") return "invalidated";
    return MemberText(decl, "sblx") == "1" ? "amendment" : "normal";
}

}  // namespace

bool KeepReturnRows(SimContext& ctx, const nlohmann::ordered_json& decl, std::string xml) {
    SimState::KeptReturn r;
    r.yblsh = MemberText(decl, "yblsh");
    r.djxh = MemberText(decl, "djxh");
    r.ywlx = MemberText(decl, "ywlxDm");
    r.bmbh = MemberText(decl, "bmbh");
    const std::string sdyf = MemberText(decl, "sdyf");
    r.year = monthPart(sdyf, 0, 4);
    r.month = monthPart(sdyf, 4, 2);
    r.kind = kindOf(decl);
    Currency income;
    const auto rows = rowsOfText(r.ywlx, xml, income);
    r.income = income.raw();
    if (!ctx.store().keepReturn(r, rows)) return false;
    return !standsIn(decl) || ctx.store().setStanding(r.yblsh, true, r.kind);
}

bool EnsureReturnRows(SimContext& ctx, const nlohmann::ordered_json& decl) {
    const std::string yblsh = MemberText(decl, "yblsh");
    if (yblsh.empty()) return false;
    if (ctx.store().keptReturn(yblsh)) return true;
    std::string xml = ctx.get("decl.taxml." + yblsh);
    if (xml.empty()) return false;
    return KeepReturnRows(ctx, decl, std::move(xml));
}

void SetReturnStanding(SimContext& ctx, const nlohmann::ordered_json& decl) {
    if (!EnsureReturnRows(ctx, decl)) return;
    ctx.store().setStanding(MemberText(decl, "yblsh"), standsIn(decl), kindOf(decl));
}

std::vector<KeptCells> KeptReturnRows(SimContext& ctx, const nlohmann::ordered_json& decl) {
    std::vector<KeptCells> rows;
    if (!EnsureReturnRows(ctx, decl)) return rows;
    ctx.store().rowsOf(MemberText(decl, "yblsh"), [&](const std::string& cells) { rows.push_back(DecodeCells(cells)); });
    return rows;
}

bool KeptReturnSums(SimContext& ctx, const nlohmann::ordered_json& decl, long long& rows, Currency& income) {
    SimState::KeptReturn r;
    if (!EnsureReturnRows(ctx, decl) || !ctx.store().keptReturn(MemberText(decl, "yblsh"), &r)) return false;
    rows = r.rows;
    income = Currency::fromRaw(r.income);
    return true;
}

void EnsureAgentsRows(SimContext& ctx, const std::string& djxh) {
    for (const auto& d : AcceptedDeclarations(ctx, djxh)) EnsureReturnRows(ctx, d);
}

}  // namespace qwt::taxsim
