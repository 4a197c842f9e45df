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
#include <cstring>
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <nlohmann/json.hpp>

#include "kernel/rtl/base64.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/text.h"
#include "platform/taxsim/handlers/handlers.h"
#include "platform/taxsim/state.h"
#include "platform/taxsim/zipone.h"

namespace qwt::taxsim {

namespace {

using ojson = nlohmann::ordered_json;

constexpr const char* kAnswerFile = "ykyjPreDownload.json";

// A text as a JSON string; one that needs no escape as it stands.
void appendQuoted(std::string& out, std::string_view text) {
    for (const unsigned char c : text)
        if (c < 0x20 || c == '"' || c == '\\') {
            out += ojson(std::string(text)).dump();
            return;
        }
    out.append(1, '"').append(text).append(1, '"');
}

// An amount as its text with two decimals at p (room for 24 bytes); the end of it, or null for
// one with more decimals (Currency's own text then).
char* putAmount(char* p, Currency amount) {
    const std::int64_t raw = amount.raw();
    if (raw % 100 != 0 || raw == INT64_MIN) return nullptr;
    std::uint64_t cents = static_cast<std::uint64_t>(raw < 0 ? -raw : raw) / 100;
    char buf[24];
    char* end = buf + sizeof buf;
    char* q = end;
    *--q = static_cast<char>('0' + cents % 10);
    cents /= 10;
    *--q = static_cast<char>('0' + cents % 10);
    cents /= 10;
    *--q = '.';
    do {
        *--q = static_cast<char>('0' + cents % 10);
        cents /= 10;
    } while (cents);
    if (raw < 0) *--q = '-';
    std::memcpy(p, q, static_cast<std::size_t>(end - q));
    return p + (end - q);
}

void appendAmount(std::string& out, Currency amount) {
    char buf[24];
    if (const char* end = putAmount(buf, amount))
        out.append(buf, static_cast<std::size_t>(end - buf));
    else out += amount.toString(2);
}

// A text that goes into the answer between quotes as it stands.
bool plainText(std::string_view text) {
    for (const unsigned char c : text)
        if (c < 0x20 || c == '"' || c == '\\') return false;
    return true;
}

// The part of a payee's item among a department's parts, found by a digest of its texts in an
// open table (a hundred thousand parts: a node each would cost more than finding them).
class DigestIndex {
public:
    static constexpr std::uint32_t kNone = UINT32_MAX;
    // The slot of digest: its part, or kNone where it is free (and then taken by put).
    std::uint32_t& slot(std::uint64_t digest) {
        if ((used_ + 1) * 2 > at_.size()) grow();
        std::size_t i = digest & (at_.size() - 1);
        while (at_[i] != kNone && keys_[i] != digest) i = (i + 1) & (at_.size() - 1);
        if (at_[i] == kNone) keys_[i] = digest, ++used_;
        return at_[i];
    }

private:
    void grow() {
        std::vector<std::uint64_t> keys(std::max<std::size_t>(1024, keys_.size() * 2));
        std::vector<std::uint32_t> at(keys.size(), kNone);
        for (std::size_t i = 0; i < at_.size(); ++i) {
            if (at_[i] == kNone) continue;
            std::size_t j = keys_[i] & (at.size() - 1);
            while (at[j] != kNone) j = (j + 1) & (at.size() - 1);
            keys[j] = keys_[i];
            at[j] = at_[i];
        }
        keys_.swap(keys);
        at_.swap(at);
    }
    std::vector<std::uint64_t> keys_;
    std::vector<std::uint32_t> at_;
    std::size_t used_ = 0;
};

// A department's income parts as the standing returns carry them, or as a test seeded them.
struct Department {
    std::string bmbh;
    std::string seeded;  // the seeded parts' JSON text; empty: the parts below
    struct Part {
        std::uint32_t zrrdahAt, zrrdahSize, sdxmAt, sdxmSize;  // into texts
        Currency amounts[std::size(kCarriedAmounts)];
    };
    std::string texts;
    std::vector<Part> parts;
    DigestIndex byDigest;
    std::map<std::string, std::uint32_t, std::less<>> shared;  // "zrrdah\x1fsdxm" of a digest two share

    bool hasParts() const { return !seeded.empty() || !parts.empty(); }
    std::string_view text(std::uint32_t at, std::uint32_t size) const { return {texts.data() + at, size}; }

    // The last part when it is the payee's item, else a new one (not indexed: for rows that come
    // together).
    Part& lastOrNew(std::string_view zrrdah, std::string_view sdxm) {
        if (!parts.empty()) {
            Part& last = parts.back();
            if (text(last.zrrdahAt, last.zrrdahSize) == zrrdah && text(last.sdxmAt, last.sdxmSize) == sdxm) return last;
        }
        return append(zrrdah, sdxm);
    }
    Part& append(std::string_view zrrdah, std::string_view sdxm) {
        Part& p = parts.emplace_back();
        p.zrrdahAt = static_cast<std::uint32_t>(texts.size());
        p.zrrdahSize = static_cast<std::uint32_t>(zrrdah.size());
        texts.append(zrrdah);
        p.sdxmAt = static_cast<std::uint32_t>(texts.size());
        p.sdxmSize = static_cast<std::uint32_t>(sdxm.size());
        texts.append(sdxm);
        return p;
    }

    // The part of the payee's item, added when it is new.
    Part& partOf(std::string_view zrrdah, std::string_view sdxm) {
        std::uint64_t h = 1469598103934665603ull;
        for (const unsigned char c : zrrdah) h = (h ^ c) * 1099511628211ull;
        h = (h ^ 0x1f) * 1099511628211ull;
        for (const unsigned char c : sdxm) h = (h ^ c) * 1099511628211ull;
        std::uint32_t* at = &byDigest.slot(h);
        if (*at != DigestIndex::kNone) {
            const Part& p = parts[*at];
            if (text(p.zrrdahAt, p.zrrdahSize) == zrrdah && text(p.sdxmAt, p.sdxmSize) == sdxm) return parts[*at];
            // The rare digest two items share: the later ones by their whole texts.
            std::string key;
            key.append(zrrdah).append(1, '\x1f').append(sdxm);
            auto [other, added] = shared.try_emplace(std::move(key), DigestIndex::kNone);
            at = &other->second;
            if (!added) return parts[*at];
        }
        *at = static_cast<std::uint32_t>(parts.size());
        return append(zrrdah, sdxm);
    }

    // The parts as the answer's JSON array, written where they go.
    void appendParts(std::string& out) const {
        if (!seeded.empty()) {
            out += seeded;
            return;
        }
        out.reserve(out.size() + parts.size() * 280);
        out += '[';
        // A part of plain texts and amounts of two decimals written in one piece (some forty
        // appends a part, a hundred thousand parts, were a tenth of the answer); any other the
        // general way.
        constexpr std::size_t kMostAmounts = std::size(kCarriedAmounts) * (2 + 10 + 3 + 24 + 1);
        char piece[512 + kMostAmounts];
        for (const Part& p : parts) {
            if (&p != parts.data()) out += ',';
            const std::string_view zrrdah = text(p.zrrdahAt, p.zrrdahSize), sdxm = text(p.sdxmAt, p.sdxmSize);
            if (zrrdah.size() + sdxm.size() <= 400 && plainText(zrrdah) && plainText(sdxm)) {
                char* w = piece;
                auto put = [&w](std::string_view t) {
                    std::memcpy(w, t.data(), t.size());
                    w += t.size();
                };
                put("{\"zrrdah\":\"");
                put(zrrdah);
                put("\",\"sdxmDm\":\"");
                put(sdxm);
                bool whole = true;
                for (std::size_t i = 0; i < std::size(kCarriedAmounts) && whole; ++i) {
                    put("\",\"");
                    put(kCarriedAmounts[i].first);
                    put("\":\"");
                    if (char* end = putAmount(w, p.amounts[i])) w = end;
                    else whole = false;
                }
                if (whole) {
                    put("\"}");
                    out.append(piece, static_cast<std::size_t>(w - piece));
                    continue;
                }
            }
            out += "{\"zrrdah\":";
            appendQuoted(out, text(p.zrrdahAt, p.zrrdahSize));
            out += ",\"sdxmDm\":";
            appendQuoted(out, text(p.sdxmAt, p.sdxmSize));
            for (std::size_t i = 0; i < std::size(kCarriedAmounts); ++i) {
                out += ",\"";
                out += kCarriedAmounts[i].first;
                out += "\":\"";
                appendAmount(out, p.amounts[i]);
                out += '"';
            }
            out += '}';
        }
        out += ']';
    }
};

// The departments' income parts the standing returns of the months of the year before month
// ("yyyyMM") carry, read from the kept rows (never the returns' texts): of an item withheld
// cumulatively its latest month's rows, of any other item every row. Departments and parts in
// the order their rows come (the state's order: by month, department and payee).
std::vector<Department> partsFromReturns(SimContext& ctx, const std::string& djxh, const std::string& month) {
    long long yyyymm = 0;
    if (month.size() != 6 || !tryParseInt(month, yyyymm)) return {};
    EnsureAgentsRows(ctx, djxh);
    std::vector<Department> depts;
    std::map<std::string, std::size_t, std::less<>> deptAt;
    std::size_t current = 0;  // the last row's department: a return's rows come together
    constexpr std::size_t kBasicDeduction = std::size(kCarriedAmounts) - 1;  // "ljjbjcfy": the largest
    ctx.store().carried(djxh, kComprehensive, static_cast<int>(yyyymm / 100), static_cast<int>(yyyymm % 100),
                        [&](const SimState::CarriedRow& row) {
                            if (row.zrrdah.empty()) return;
                            if (current >= depts.size() || depts[current].bmbh != row.bmbh) {
                                auto [d, added] = deptAt.try_emplace(std::string(row.bmbh), depts.size());
                                if (added) depts.emplace_back().bmbh = row.bmbh;
                                current = d->second;
                            }
                            Department& dept = depts[current];
                            // A cumulative item's rows of one payee come together (one month's
                            // payments): the part before is theirs or none is.
                            auto& part = row.cumulative ? dept.lastOrNew(row.zrrdah, row.sdxm)
                                                        : dept.partOf(row.zrrdah, row.sdxm);
                            // The rows of one month (several payments) and of any other item add up.
                            for (std::size_t i = 0; i < std::size(kCarriedAmounts); ++i) {
                                const Currency v = Currency::fromRaw(row.amounts[i]);
                                part.amounts[i] = i == kBasicDeduction ? std::max(part.amounts[i], v) : part.amounts[i] + v;
                            }
                        });
    return depts;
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
    std::vector<Department> depts;
    const auto seeded = StateJson<ojson>(ctx, "nd001." + djxh + "." + month);
    if (seeded.is_object()) {
        for (const auto& [code, parts] : seeded.items()) {
            auto& dept = depts.emplace_back();
            dept.bmbh = code;
            if (parts.is_array()) dept.seeded = parts.dump();
        }
    } else {
        depts = partsFromReturns(ctx, djxh, month);
    }

    // Compact, as the servers write it: a value follows its colon directly. Only the asked
    // department's parts are written; the others are only named.
    std::string content = "{\"wqsbljslbDTOList\":[";
    for (const auto& dept : depts)
        if (dept.bmbh == bmbh && dept.hasParts()) {
            content += "{\"xh\":\"1\",\"bmbh\":";
            appendQuoted(content, bmbh);
            content += ",\"yspzzyxx\":\"\",\"sbwqsjDTOList\":";
            dept.appendParts(content);
            content += '}';
            break;
        }
    content += "],\"wqsbWfhbmbhDTOList\":[";
    if (MemberText(req.body, "sftshqqtbmsj") == "Y") {
        int xh = 0;
        for (const auto& dept : depts)
            if (dept.bmbh != bmbh) {
                if (xh++) content += ',';
                content += "{\"xh\":\"" + std::to_string(xh) + "\",\"bmbh\":";
                appendQuoted(content, dept.bmbh);
                content += '}';
            }
    }
    content += "]}";
    depts = {};
    // The fastest deflate, in one call: packing a hundred thousand parts through the general
    // archive writer cost more than half of what the rest of the answer does.
    const std::string archive = ZipOneFile(kAnswerFile, content);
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
