/*
 * Provides four small dictionaries whose contents are built into the code: formulas for foreign
 * staff, posts, treaty rates and yes/no words. The first two pass a fixed table to their base
 * class. The rate dictionary fills records_ in DoUpdateDict, and its getters all search through
 * applying, so they find no rates before an update has run. GetSYGSDM also works out a formula
 * code from facts about a person, with the stay codes taken from a residence-days dictionary.
 */
#include "codedict/region_small.h"

#include "codedict/factories.h"
#include "codedict/factories_region.h"
#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/log.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

// The code is not the formula number: code "1" stands for formula (4) and code "5" for formula
// (3). GetSYGSDM returns these codes as literals, so renumbering a row means changing it too.
constexpr BuiltInRow kSYGS[] = {
    {"0", "公式(1) 不超过90天(非高管)"},
    {"1", "公式(4) 不超过90天(高管)"},
    {"2", "公式(2) 超过90天不满183天(非高管)"},
    {"3", "公式(3) 超过90天不满183天(高管)"},
    {"4", "公式(1) 税收协定居民不超过183天"},
    {"5", "公式(3) 满183天的年度连续不满六年"},
    {"6", "公式(2) 税收协定居民超过183天，但满183天的年度连续不满六年"},
    {"7", "公式(5) 满183天的年度连续满六年"},
    {"8", "公式(5) 有住所居民"},
};

// The codes skip "2", so a row must be found by its code and not by its position.
constexpr BuiltInRow kZIWU[] = {{"1", "高层"}, {"3", "普通"}};

// IndexOfXDSL returns positions in this list, so inserting or reordering rates changes its
// results. "7.50" is at index 3.
const std::vector<std::string> kDividendRates = {"5.00", "6.00",  "7.00",  "7.50",  "8.00",
                                                 "9.00", "10.00", "12.50", "15.00", "25.00"};
const std::vector<std::string> kOtherRates = {"0.00", "5.00", "7.00", "7.50", "8.00", "10.00", "15.00", "20.00"};
constexpr const char* kOtherItems[] = {"0701", "0702", "0703", "0704", "0705",
                                       "0706", "0707", "0708", "0799", "0709"};

constexpr const char* kYesWords = "是|有|T|Y|Yes|OK|确定|正确|";
constexpr const char* kNoWords = "否|不|无|F|N|No|Cancel|取消|错误|";

// Prefers the dictionary of the running service. A missing service, an empty answer or a
// std::exception, which is logged, leads to a fresh instance instead.
ComPtr<ILJJZTSCodeDict> residenceDaysOfService() {
    try {
        ComPtr<ILJJZTSCodeDict> dict;
        if (auto service = GetCodeDictService()) service->GetLJJZTSCodeDict(dict);
        if (dict) return dict;
    } catch (const std::exception& e) {
        LogError(std::string("[TSYGSCodeDict.GetSYGSDM]") + e.what());
    }
    // The codes are fixed getters that need no load.
    return NewLJJZTSCodeDict();
}

// Turns a getter that writes to an out parameter into a value, so that it can stand inside a
// comparison.
std::string fixedCode(ILJJZTSCodeDict* dict, void (ILJJZTSCodeDict::*getter)(std::string&)) {
    std::string code;
    (dict->*getter)(code);
    return code;
}

}  // namespace

// ---- TSYGSCodeDict ----------------------------------------------------------------------------

TSYGSCodeDict::TSYGSCodeDict(ResidenceDaysSource source)
    : TBuiltInCodeDict("外籍人员适用公式", "9001", kSYGS), source_(std::move(source)) {
    // Tests the member, because the parameter has already been moved from. An empty source gets
    // the service lookup; a test can pass its own.
    if (!source_) source_ = &residenceDaysOfService;
}

// Domicile decides first, without asking for the residence-days dictionary, then treaty residence,
// then the length of stay. The result stays empty when no rule matches.
void TSYGSCodeDict::GetSYGSDM(bool hasDomicile, bool treatyResident, bool seniorExecutive,
                              const std::string& residenceDaysCode, std::string& out) {
    out.clear();
    if (hasDomicile) {
        out = "8";
        return;
    }
    auto days = source_();
    if (!days) return;
    const std::string& code = residenceDaysCode;
    // Only two stays give a treaty resident a formula, "4" and "6". The return keeps other stays
    // from falling through to the rules for non-residents, and the executive flag plays no part.
    if (treatyResident) {
        if (code == fixedCode(days.get(), &ILJJZTSCodeDict::GetNotOver183Code))
            out = "4";
        else if (code == fixedCode(days.get(), &ILJJZTSCodeDict::GetTreatyResidentCode))
            out = "6";
        return;
    }
    // The executive flag matters only for the two shorter stays: up to 90 days gives "1" or "0",
    // over 90 but under 183 gives "3" or "2".
    if (code == fixedCode(days.get(), &ILJJZTSCodeDict::GetNotOver90Code))
        out = seniorExecutive ? "1" : "0";
    else if (code == fixedCode(days.get(), &ILJJZTSCodeDict::GetOver90Under183Code))
        out = seniorExecutive ? "3" : "2";
    else if (code == fixedCode(days.get(), &ILJJZTSCodeDict::GetSixYearsCode))
        out = "7";
    else if (code == fixedCode(days.get(), &ILJJZTSCodeDict::GetUnderSixYearsCode))
        out = "5";
}

// ---- TZIWUCodeDict ----------------------------------------------------------------------------

TZIWUCodeDict::TZIWUCodeDict() : TBuiltInCodeDict("职务", "9002", kZIWU) {}

// ---- TXDSLCodeDict ----------------------------------------------------------------------------

TXDSLCodeDict::TXDSLCodeDict() : BusinessObjectOn<TCodeDict, IXDSLCodeDict>("协定税率", "ssxdGz") {}

TXDSLCodeDict::~TXDSLCodeDict() { records_.clear(); }

void TXDSLCodeDict::Clear() {
    TCodeDict::Clear();
    records_.clear();
}

std::int32_t TXDSLCodeDict::DoUpdateDict(std::int32_t) {
    TraceScope trace("TXDSLCodeDict.DoUpdateDict");
    try {
        // Empties the old rows first; otherwise each update would add the same records again.
        Clear();
        logUpdate();
        records_.push_back({"0600", "", "", kDividendRates});
        records_.push_back({"0707", "", "", kOtherRates});
        for (const char* item : kOtherItems) records_.push_back({item, "", "", kOtherRates});
        return 0;
    } catch (const std::exception& e) {
        recordException("[TXDSLCodeDict.DoUpdateDict]", e.what());
        return -1;
    }
}

// The last matching record wins, so the order in records_ matters, except that a fully bounded
// match ends the search. An empty field matches anything. The pointer is good until the next
// update.
const TXDSLCodeDict::RateRecord* TXDSLCodeDict::applying(const std::string& incomeItem,
                                                          const std::string& period) const {
    const RateRecord* found = nullptr;
    for (const auto& r : records_) {
        if (!r.incomeItem.empty() && r.incomeItem != incomeItem) continue;
        // Only the year of the bound is compared, as text, so the period should be a four-digit
        // year. A start of "201907" lets "2019" pass and rejects "2018".
        if (!r.validFrom.empty() && r.validFrom.substr(0, 4) > period) continue;
        if (!r.validTo.empty() && r.validTo.substr(0, 4) < period) continue;
        found = &r;
        // A record bounded on every side is taken as it stands.
        if (!r.incomeItem.empty() && !r.validFrom.empty() && !r.validTo.empty()) break;
    }
    return found;
}

void TXDSLCodeDict::GetXDSLText(const std::string& incomeItem, const std::string& period, std::string& out) {
    const RateRecord* r = applying(incomeItem, period);
    out = r ? join(r->rates, ",") : std::string();
}

void TXDSLCodeDict::GetXDSLLines(const std::string& incomeItem, const std::string& period, std::string& out) {
    out.clear();
    // Every rate ends with a line break, the last one too.
    if (const RateRecord* r = applying(incomeItem, period))
        for (const auto& rate : r->rates) out += rate + "\r\n";
}

// For item "0600" the rate "7.50" gives 3. A rate missing from the list gives -1, while no
// applying record gives 0.
std::int32_t TXDSLCodeDict::IndexOfXDSL(const std::string& rate, const std::string& incomeItem,
                                        const std::string& period) {
    const RateRecord* r = applying(incomeItem, period);
    if (!r) return 0;
    for (std::size_t i = 0; i < r->rates.size(); ++i)
        if (sameText(r->rates[i], rate)) return static_cast<std::int32_t>(i);
    return -1;
}

// ---- TSIFUCodeDict ----------------------------------------------------------------------------

TSIFUCodeDict::TSIFUCodeDict() : BusinessObjectOn<TCodeDict, ISIFUCodeDict>("是否", "9006") {}

// Has no rows to load; the texts come from the members yes_, no_ and prompt_.
std::int32_t TSIFUCodeDict::DoUpdateDict(std::int32_t) {
    TraceScope trace("TSIFUCodeDict.DoUpdateDict");
    logUpdate();
    return 0;
}

std::int8_t TSIFUCodeDict::StrToSF(const std::string& text) {
    // A case-sensitive search of the whole text inside the word lists: part of a word counts.
    if (text.empty()) return -1;
    // "es" gives 1 as a part of "Yes", but "yes" gives -1. The empty text had to be turned away
    // above, since a search for it succeeds at position 0.
    if (std::string_view(kYesWords).find(text) != std::string_view::npos) return 1;
    if (std::string_view(kNoWords).find(text) != std::string_view::npos) return 0;
    return -1;
}

void TSIFUCodeDict::GetMCBySF(std::int8_t value, std::string& out) {
    out = value == 0 ? no_ : value == 1 ? yes_ : prompt_;
}

void TSIFUCodeDict::GetMCBySFDM(const std::string& text, std::string& out) {
    out.clear();
    if (text.empty()) return;
    long long value = -1;
    // Keeps the value at -1, and so the prompt text, whatever a failed parse left behind.
    if (!tryParseInt(text, value)) value = -1;
    // Only the low byte counts: "255" becomes -1 and gives the prompt, "257" becomes 1.
    GetMCBySF(static_cast<std::int8_t>(static_cast<std::uint8_t>(value & 0xFF)), out);
}

ComPtr<ISYGSCodeDict> NewSYGSCodeDict() { return makeCom<TSYGSCodeDict>(); }
ComPtr<IZIWUCodeDict> NewZIWUCodeDict() { return makeCom<TZIWUCodeDict>(); }
ComPtr<IXDSLCodeDict> NewXDSLCodeDict() { return makeCom<TXDSLCodeDict>(); }
ComPtr<ISIFUCodeDict> NewSIFUCodeDict() { return makeCom<TSIFUCodeDict>(); }

}  // namespace qwt
