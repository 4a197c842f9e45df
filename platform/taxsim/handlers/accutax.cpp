// The stand-in's answers for the earlier months' accumulated amounts (ND001).
//
// They come from the comprehensive-income returns the stand-in accepted, as their rows were kept
// when each was taken (kept.cpp): for the month of the request's "skssqq", the standing returns
// (declare.cpp) of the agent for the earlier months of the same year, per department (the "bmbh" each return was sent with), one income part per payee
// ("zrrdah" of the rows) and income item. An item withheld cumulatively (wages "0101", continuous
// labour "0402", "0403", "0489") takes the accumulated amounts of its latest month's row; any other
// item sums its rows' amounts over the months (its "ljjbjcfy" the largest). "ljyyjse" is the
// row's "ljyiyujse", "ybtse" its "ybtse": together what was withheld up to that month.
//
// State (seeded by tests through POST /_sim/state) that answers in place of those returns: key
// "nd001.<djxh>.<yyyyMM>" for the agent's registration number and the month of the request's
// "skssqq", holding a JSON object with one member per department code, each a list of income
// parts as the servers send them:
//   {"BM001": [{"zrrdah": "...", "sdxmDm": "0101", "ljsre": "1000.00", ...}], "BM002": [...]}
// Request members: "djxh", "bmbh", "sftshqqtbmsj" ("Y": also name the agent's other departments),
// "skssqq", "skssqz" ("yyyy-mm-dd"). The answer's "data" is the Base64 text of a zip archive that
// holds one JSON file: {"wqsbljslbDTOList": [department row of "bmbh" with its parts, when the
// state has that department], "wqsbWfhbmbhDTOList": [{"xh", "bmbh"} of the other departments,
// with "Y" only]}. An unknown agent or month gives empty lists (still one file). A request
// without a login token is refused as the servers refuse it.
// Two further keys let tests put the client's failure paths to work: "nd001.fail" holding
// {"code", "message"} fails every request with them; "nd001.data" holding a text answers it as
// "data" in place of the archive (no archive, or one with entries the client must refuse).
#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/rtl/base64.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/text.h"
#include "platform/hostsvc/base/ziparchive.h"
#include "platform/taxsim/handlers/handlers.h"
#include "platform/taxsim/state.h"

namespace qwt::taxsim {

namespace {

using ojson = nlohmann::ordered_json;

constexpr const char* kAnswerFile = "ykyjPreDownload.json";

// The members of an income part with the row element each comes from.
// The departments' income parts the standing returns of the months of the year before month
// ("yyyyMM") carry, read from the kept rows (never the returns' texts): of an item withheld
// cumulatively its latest month's rows, of any other item every row. Departments and parts in
// the order their rows come.
// A text as a JSON string; one that needs no escape as it stands.
std::string quoted(const std::string& text) {
    for (const unsigned char c : text)
        if (c < 0x20 || c == '"' || c == '\\') return ojson(text).dump();
    std::string out;
    out.reserve(text.size() + 2);
    return out.append(1, '"').append(text).append(1, '"');
}

// The same, appended in place (a hundred thousand parts make no temporaries).
void appendQuoted(std::string& out, const std::string& text) {
    for (const unsigned char c : text)
        if (c < 0x20 || c == '"' || c == '\\') {
            out += ojson(text).dump();
            return;
        }
    out.append(1, '"').append(text).append(1, '"');
}

// An amount as its text with two decimals; Currency's own for one with more.
void appendAmount(std::string& out, Currency amount) {
    const std::int64_t raw = amount.raw();
    if (raw % 100 != 0 || raw == INT64_MIN) {
        out += amount.toString(2);
        return;
    }
    std::uint64_t cents = static_cast<std::uint64_t>(raw < 0 ? -raw : raw) / 100;
    char buf[32];
    char* end = buf + sizeof buf;
    char* p = end;
    *--p = static_cast<char>('0' + cents % 10);
    cents /= 10;
    *--p = static_cast<char>('0' + cents % 10);
    cents /= 10;
    *--p = '.';
    do {
        *--p = static_cast<char>('0' + cents % 10);
        cents /= 10;
    } while (cents);
    if (raw < 0) *--p = '-';
    out.append(p, end);
}

// Each department with its parts as a JSON array's text, in order.
using DeptParts = std::vector<std::pair<std::string, std::string>>;

DeptParts partsFromReturns(SimContext& ctx, const std::string& djxh, const std::string& month) {
    struct Part {
        std::string zrrdah, sdxm;
        Currency amounts[std::size(kCarriedAmounts)];
    };
    // A payee's item found by a digest of its texts: no key text kept per part; the rare digest
    // two of them share sends the later ones to a map of the whole texts.
    struct Dept {
        std::string bmbh;
        std::vector<Part> parts;
        std::unordered_map<std::uint64_t, std::size_t> byDigest;  // into parts
        std::map<std::string, std::size_t> shared;                 // "zrrdah\x1fsdxm" into parts
    };
    auto digestOf = [](const std::string& zrrdah, const std::string& sdxm) {
        std::uint64_t h = 1469598103934665603ull;
        for (const unsigned char c : zrrdah) h = (h ^ c) * 1099511628211ull;
        h = (h ^ 0x1f) * 1099511628211ull;
        for (const unsigned char c : sdxm) h = (h ^ c) * 1099511628211ull;
        return h;
    };
    long long yyyymm = 0;
    if (month.size() != 6 || !tryParseInt(month, yyyymm)) return {};
    EnsureAgentsRows(ctx, djxh);
    std::vector<Dept> depts;
    std::map<std::string, std::size_t> deptAt;
    constexpr std::size_t kBasicDeduction = std::size(kCarriedAmounts) - 1;  // "ljjbjcfy": the largest
    ctx.store().carried(djxh, kComprehensive, static_cast<int>(yyyymm / 100), static_cast<int>(yyyymm % 100),
                        [&](const SimState::CarriedRow& row) {
                            if (row.zrrdah.empty()) return;
                            auto [d, newDept] = deptAt.try_emplace(row.bmbh, depts.size());
                            if (newDept) depts.push_back(Dept{row.bmbh, {}, {}, {}});
                            Dept& dept = depts[d->second];
                            const std::size_t next = dept.parts.size();
                            auto [at, added] = dept.byDigest.try_emplace(digestOf(row.zrrdah, row.sdxm), next);
                            std::size_t index = at->second;
                            if (!added && (dept.parts[index].zrrdah != row.zrrdah || dept.parts[index].sdxm != row.sdxm)) {
                                auto [other, first] = dept.shared.try_emplace(row.zrrdah + '\x1f' + row.sdxm, next);
                                added = first;
                                index = other->second;
                            }
                            if (added) dept.parts.push_back(Part{row.zrrdah, row.sdxm, {}});
                            Part& part = dept.parts[index];
                            // The rows of one month (several payments) and of any other item add up.
                            for (std::size_t i = 0; i < std::size(kCarriedAmounts); ++i) {
                                const Currency v = Currency::fromRaw(row.amounts[i]);
                                part.amounts[i] = i == kBasicDeduction ? std::max(part.amounts[i], v) : part.amounts[i] + v;
                            }
                        });
    // Written as text: a hundred thousand parts as JSON values would cost more than the query.
    DeptParts out;
    for (const auto& dept : depts) {
        if (dept.parts.empty()) continue;
        std::string list = "[";
        list.reserve(dept.parts.size() * 260);
        for (const auto& p : dept.parts) {
            if (list.size() > 1) list += ',';
            list += "{\"zrrdah\":";
            appendQuoted(list, p.zrrdah);
            list += ",\"sdxmDm\":";
            appendQuoted(list, p.sdxm);
            for (std::size_t i = 0; i < std::size(kCarriedAmounts); ++i) {
                list += ",\"";
                list += kCarriedAmounts[i].first;
                list += "\":\"";
                appendAmount(list, p.amounts[i]);
                list += '"';
            }
            list += '}';
        }
        list += ']';
        out.emplace_back(dept.bmbh, std::move(list));
    }
    return out;
}

SimAnswer previousPeriod(const SimRequest& req, SimContext& ctx) {
    if (req.token().empty()) return SimAnswer::fail(kCodeTokenInvalid, "登录令牌无效，请重新登录。");
    const auto failure = StateJson<ojson>(ctx, "nd001.fail");
    if (failure.is_object()) return SimAnswer::fail(MemberText(failure, "code"), MemberText(failure, "message"));
    const std::string djxh = MemberText(req.body, "djxh");
    const std::string bmbh = MemberText(req.body, "bmbh");
    const std::string start = MemberText(req.body, "skssqq");
    if (djxh.empty() || start.size() < 7 || MemberText(req.body, "skssqz").empty())
        return SimAnswer::fail("10500", "请求参数不完整。");
    const std::string raw = ctx.get("nd001.data");
    if (!raw.empty()) return SimAnswer::ok(raw);
    const std::string month = start.substr(0, 4) + start.substr(5, 2);
    DeptParts depts;
    const auto seeded = StateJson<ojson>(ctx, "nd001." + djxh + "." + month);
    if (seeded.is_object()) {
        for (const auto& [code, parts] : seeded.items())
            depts.emplace_back(code, parts.is_array() ? parts.dump() : std::string());
    } else {
        depts = partsFromReturns(ctx, djxh, month);
    }

    // Compact, as the servers write it: a value follows its colon directly.
    std::string content = "{\"wqsbljslbDTOList\":[";
    for (const auto& [code, parts] : depts)
        if (code == bmbh && !parts.empty()) {
            content += "{\"xh\":\"1\",\"bmbh\":" + quoted(bmbh) + ",\"yspzzyxx\":\"\",\"sbwqsjDTOList\":";
            content += parts;
            content += '}';
            break;
        }
    content += "],\"wqsbWfhbmbhDTOList\":[";
    if (MemberText(req.body, "sftshqqtbmsj") == "Y") {
        int xh = 0;
        for (const auto& [code, parts] : depts)
            if (code != bmbh) {
                if (xh++) content += ',';
                content += "{\"xh\":\"" + std::to_string(xh) + "\",\"bmbh\":" + quoted(code) + "}";
            }
    }
    content += "]}";
    // The fastest deflate: at the default level packing a hundred thousand parts cost more than
    // everything else the answer does.
    const std::string archive = hostsvc::ZipOneEntry(kAnswerFile, content, 1);
    if (archive.empty()) return SimAnswer::fail("10500", "生成反馈文件失败。");
    return SimAnswer::ok(Base64EncodeStr(archive));
}

}  // namespace

bool IsCumulativeItem(const std::string& sdxm) {
    return sdxm == "0101" || sdxm == "0402" || sdxm == "0403" || sdxm == "0489";
}

void RegisterPreviousPeriodHandlers(HandlerRegistry& registry) {
    registry.add(Channel::Cloud, "ND001", previousPeriod);
    // The servers offer it on the cloud channel only; the JSON channel would otherwise fall back
    // to the cloud's handler.
    registry.add(Channel::Json, "ND001",
                 [](const SimRequest& req, SimContext&) { return SimAnswer::unknownService(req.code); });
}

}  // namespace qwt::taxsim
