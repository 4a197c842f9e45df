/*
 * Computes tax, rate and quick deduction for an income item, from built-in rate tables or from
 * formulas in an enciphered XML file, and the basic deduction accumulated over a year. The load
 * fills items_ with tax types and their brackets and has to run before a formula lookup can
 * succeed. GetSeSlSskcs is the main path: wages from October 2017 take the monthly table, while
 * other items first try a prepared plan for item and month and fall back to evaluating the formula
 * texts, where errors are reported. Plans point into items_ and share a lock with the load;
 * compiled formulas are cached by their text under another lock. Other dictionaries are reached
 * through the functions in neighbours_, which the constructor receives.
 */
#include "codedict/jsgs.h"

#include <algorithm>
#include <array>

#include <pugixml.hpp>

#include "codedict/evaluator.h"
#include "codedict/factories.h"
#include "kernel/getters.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

constexpr std::int32_t kErrGeneral = 1;
constexpr std::int32_t kErrBounds = 1999999;
constexpr std::int32_t kErrNoItems = 2000008;
constexpr std::int32_t kErrNoItemCode = 2000009;
constexpr std::int32_t kErrNoFormula = 2000010;
constexpr std::int32_t kErrBadSelection = 2000011;
constexpr std::int32_t kErrTooLarge = 2000013;
constexpr std::int32_t kErrNoBrackets = 2000014;
constexpr std::int32_t kErrCalc = 2000016;
constexpr std::int32_t kErrUserParams = 2000017;

// Months are "yyyyMM" texts of fixed width, so plain text comparison orders them by time.
constexpr const char* kNewRateMonth = "201710";
constexpr const char* kPolicyMonth = "201901";
constexpr const char* kFormulaFile = "JSGSConfig.dat";

// Wide enough for a raw 64-bit money value times a percent, which could overflow 64 bits.
__extension__ using Int128 = __int128;

// One row of a built-in rate table: rate in percent, quick deduction in yuan, upper bounds of
// the three kinds (tax, income after tax, taxable income).
struct RateRow {
    int rate;
    std::int64_t quick;
    // Indexed by kind - 1. The three bounds of a row describe the same point: in the second row
    // from 201710, 12000 taxable gives 12000 x 10% - 210 = 990 tax and leaves 12000 - 990 = 11010.
    // A changed rate or quick deduction therefore means recomputing the first two bounds.
    std::array<double, 3> upper;
};
using RateTable = std::array<RateRow, 7>;

// Upper bound of the last row of each table; an amount above it matches no row and leaves rate and
// quick deduction at 0.
constexpr double kTop = 1e13;
// Just below zero, so that the first row's exclusive lower bound still admits very small positive
// amounts.
constexpr double kBottom = -0.000000001;

constexpr RateTable kMonthBefore201710 = {{
    {3, 0, {45, 1455, 1500}},
    {10, 105, {345, 4155, 4500}},
    {20, 555, {1245, 7755, 9000}},
    {25, 1005, {7745, 27255, 35000}},
    {30, 2755, {13745, 41255, 55000}},
    {35, 5505, {22495, 57505, 80000}},
    {45, 13505, {kTop, kTop, kTop}},
}};

constexpr RateTable kMonthFrom201710 = {{
    {3, 0, {90, 2910, 3000}},
    {10, 210, {990, 11010, 12000}},
    {20, 1410, {3590, 21410, 25000}},
    {25, 2660, {6090, 28910, 35000}},
    {30, 4410, {12090, 42910, 55000}},
    {35, 7160, {20840, 59160, 80000}},
    {45, 15160, {kTop, kTop, kTop}},
}};

// Bounds and quick deductions are twelve times those of the monthly table from 201710 (36000 = 12
// x 3000, 2520 = 12 x 210), so the two tables have to change together.
constexpr RateTable kAnnual = {{
    {3, 0, {1080, 34920, 36000}},
    {10, 2520, {11880, 132120, 144000}},
    {20, 16920, {43080, 256920, 300000}},
    {25, 31920, {73080, 346920, 420000}},
    {30, 52920, {145080, 514920, 660000}},
    {35, 85920, {250080, 709920, 960000}},
    {45, 181920, {kTop, kTop, kTop}},
}};

// A row matches when lower < X <= upper; the lower bound of a row is the upper of the row above.
void lookUp(const RateTable& table, std::int32_t kind, double x, Currency& rate, Currency& quick) {
    // Both results are cleared first, so an unknown kind or an amount that fits no row gives 0 and
    // 0. Example with the table from 201710 and kind 3: 10000 lies in (3000, 12000] and gives 10
    // percent and 210; exactly 3000 still belongs to the first row.
    rate = Currency();
    quick = Currency();
    if (kind < 1 || kind > 3) return;
    // Zero and negative amounts are looked up as 1 and so get the first row, not an empty result.
    if (x <= 0) x = 1;
    double lower = kBottom;
    for (const RateRow& row : table) {
        const double upper = row.upper[static_cast<std::size_t>(kind - 1)];
        if (x > lower && x <= upper) {
            rate = Currency::fromInt(row.rate);
            quick = Currency::fromInt(row.quick);
            return;
        }
        lower = upper;
    }
}

// Cuts a text to at most maxBytes bytes of GBK without splitting a character.
std::string cutGbk(const std::string& text, std::size_t maxBytes) {
    if (gbkLength(text) <= maxBytes) return text;
    std::string out;
    std::size_t bytes = 0;
    for (char32_t c : toU32(text)) {
        std::string one = fromU32(std::u32string_view(&c, 1));
        const std::size_t n = gbkLength(one);
        // Stops at the first character that does not fit, so the result is a true prefix: with
        // room for 3 bytes, two Chinese characters of 2 bytes each are cut to one.
        if (bytes + n > maxBytes) break;
        bytes += n;
        out += one;
    }
    return out;
}

// Decides at load whether a field has to be evaluated or can be read as a number directly; an
// empty field counts as no formula.
bool isFormulaText(const std::string& text) { return !trim(text).empty() && !IsDecimalText(text); }

std::string childText(const pugi::xml_node& node, const char* name, std::size_t maxBytes) {
    return cutGbk(trim(node.child(name).text().as_string()), maxBytes);
}

// Date texts as the callers write them ("2020-02-01", "2020/02/01", "20200201") compared by
// their leading "yyyyMM": the separators go first, so a dashed date keeps its month.
std::string monthOfDate(const std::string& date) {
    std::string digits;
    for (char c : date)
        if (c != '-' && c != '/' && c != '.') digits.push_back(c);
    return digits.substr(0, 6);
}

// Reduces a "yyyyMMdd" validity date to its month for comparison with "yyyyMM"; shorter or empty
// texts come back as they are.
std::string first6(const std::string& s) { return s.substr(0, std::min<std::size_t>(6, s.size())); }

// Evaluates a formula text into money (four places, half away from zero); raises EvalError for
// a malformed text or a result that is no number.
Currency evalMoney(const std::string& text) {
    const std::string value = CalcFormula(text);
    auto v = DecimalTextToCurrency(value);
    if (!v) throw EvalError(EvalError::Kind::Conversion, "'" + value + "' is not a valid floating point value");
    return *v;
}

// The EvalError becomes a specific error code only inside the inner try blocks of GetSeSlSskcs;
// elsewhere in that method it reaches the outer handler and is recorded as an exception.
Currency numberOrRaise(const std::string& text) {
    auto v = DecimalTextToCurrency(text);
    if (!v) throw EvalError(EvalError::Kind::Conversion, "'" + text + "' is not a valid floating point value");
    return *v;
}

}  // namespace

// ---- Neighbours -------------------------------------------------------------------------------

TJSGSNeighbours TJSGSNeighbours::fromServices() {
    // Each function looks up its service when called, not here, so a dictionary can be created
    // before the services it depends on are available.
    TJSGSNeighbours n;
    n.incomeMonth = [] { return TCodeDict::CurrentIncomeMonth(); };
    n.isNonWageItem = [](const std::string& code) {
        ComPtr<ISDXMCodeDict> dict;
        if (auto service = GetCodeDictService()) service->GetSDXMCodeDict(dict);
        // Without the item dictionary the answer is false, and GetSeSlSskcs then treats the item
        // like wages.
        return dict && dict->IsFGZSDXM(code);
    };
    n.restrictedShareItem = [] {
        std::string code;
        ComPtr<ISDXMCodeDict> dict;
        if (auto service = GetCodeDictService()) service->GetSDXMCodeDict(dict);
        if (dict) dict->Get0903DM(code);
        return code;
    };
    n.isFirstHire = [](const std::string& situation) {
        ComPtr<IRZNDJYQKCodeDict> dict;
        if (auto service = GetCodeDictService()) service->GetRZNDJYQKCodeDict(dict);
        if (!dict) return false;
        std::string student, other;
        dict->GetStudentHireCode(student);
        dict->GetOtherHireCode(other);
        // An empty situation is refused first, since the two codes stay empty if the dictionary
        // does not supply them and would otherwise match it.
        return !situation.empty() && (sameText(situation, student) || sameText(situation, other));
    };
    n.monthlyBasicDeduction = [](const std::string& month) {
        ComPtr<IZHCSCodeDict> dict;
        if (auto service = GetCodeDictService()) service->GetZHCSCodeDict(dict);
        return dict ? dict->GetYZSFYKCSBySDYF(month) : Currency();
    };
    n.baseFuncs = [] { return GetGlobalBaseFuncs(); };
    return n;
}

// ---- Load -------------------------------------------------------------------------------------

TJSGSCodeDict::TJSGSCodeDict(TJSGSNeighbours neighbours)
    : BusinessObjectOn<TCodeDict, IJSGSCodeDict>("计算公式", "1002"), neighbours_(std::move(neighbours)) {}

// Returns 0 on success and -1 on failure. Exceptions are recorded here and do not reach the
// caller; a failed decryption is both logged and set as the error text.
std::int32_t TJSGSCodeDict::DoUpdateDict(std::int32_t) {
    TraceScope trace("TJSGSCodeDict.DoUpdateDict");
    try {
        Clear();
        logUpdate();
        const std::string source = ConfigsPath() + kFormulaFile;
        ComPtr<IBaseFuncs> funcs = neighbours_.baseFuncs();
        if (!funcs) throw std::runtime_error("基础函数接口不可用");
        // Deciphered in memory: the formulas in the clear never reach the disk.
        std::string xml;
        if (!funcs->DecryptToBuffer(source, GetGlobalFileKey(), 0, xml)) {
            const std::string text = "系统异常，解密[JSGSConfig.dat]失败。";
            LogError(text);
            errorInfo()->SetErrorMsg(text);
            return -1;
        }
        return LoadFormulaText(xml);
    } catch (const std::exception& e) {
        recordException("[TJSGSCodeDict.DoUpdateDict]", e.what());
        return -1;
    }
}

std::int32_t TJSGSCodeDict::LoadFormulaText(const std::string& xml) {
    pugi::xml_document doc;
    const pugi::xml_parse_result parsed = doc.load_string(xml.c_str());
    pugi::xml_node root = doc.document_element();
    // Tested before the parse result: a text without any root element is reported as a missing
    // configuration file, while one that breaks off after its root has begun gets the parser's own
    // description below.
    if (!root) {
        errorInfo()->SetErrorFmt(kDictNoSourceCode, "编码字典[%s]配置文件不存在！", {FmtArg(caption_)});
        return -1;
    }
    // A damaged file would load only the items before the damage: keep the previous items.
    if (!parsed) {
        recordException("[TJSGSCodeDict.DoUpdateDict]", parsed.description());
        return -1;
    }
    // Takes the bracket by value: the caller passes one holding only the validity dates of the
    // group, and each design_formulas node fills its own copy.
    auto fillBracket = [](const pugi::xml_node& design, TTaxFormula f) {
        f.low = childText(design, "low", 8);
        f.max = childText(design, "max", 10);
        f.jsgs = childText(design, "jsgs", 100);
        f.jsgs_kce = childText(design, "jsgs_kce", 50);
        f.jsgs_sl = childText(design, "jsgs_sl", 50);
        f.jsgs_sskcs = childText(design, "jsgs_sskcs", 50);
        f.kceIsFormula = isFormulaText(f.jsgs_kce);
        f.slIsFormula = isFormulaText(f.jsgs_sl);
        f.sskcsIsFormula = isFormulaText(f.jsgs_sskcs);
        // Bounds are parsed once here and the texts kept. An empty lowValue or maxValue means the
        // text was no number, except that "max" stands for no upper limit and is left unparsed on
        // purpose.
        f.lowValue = DecimalTextToCurrency(f.low);
        if (!sameText(f.max, "max")) f.maxValue = DecimalTextToCurrency(f.max);
        return f;
    };
    // Built aside and swapped in at the end, so a load that fails on the way leaves items_ as it
    // was on entry to this method.
    std::vector<TTaxType> items;
    for (pugi::xml_node node : root.children("individual_income_tax")) {
        TTaxType item;
        item.id = childText(node, "id", 3);
        item.sdxm = childText(node, "sdxm", 100);
        item.sdxm_bm = childText(node, "sdxm_bm", 10);
        item.sf_hs = childText(node, "sf_hs", 1);
        item.qzd = childText(node, "qzd", 15);
        item.caseText = childText(node, "case", 50);
        item.caseIsFormula = isFormulaText(item.caseText);
        // Dated brackets replace the undated ones of older files.
        const bool hasV2 = static_cast<bool>(node.child("formulas_v2"));
        // Walks the children in file order, which becomes the order in which brackets are tried;
        // the first match wins.
        for (pugi::xml_node group : node.children()) {
            const std::string name = group.name();
            TTaxFormula validity;
            if (name == "formulas_v2") {
                validity.qsrq = cutGbk(group.attribute("qsrq").as_string(), 8);
                validity.zzrq = cutGbk(group.attribute("zzrq").as_string(), 8);
            } else if (name != "formulas" || hasV2) {
                continue;
            }
            for (pugi::xml_node design : group.children("design_formulas")) {
                item.formulas.push_back(fillBracket(design, validity));
                ++item.formulaCount;
            }
        }
        items.push_back(std::move(item));
    }
    // Plans hold pointers into items_, so they are dropped under the same lock in which the list
    // is replaced; a plan kept across the swap would point at freed items.
    std::lock_guard<std::mutex> lock(plansLock_);
    plans_.clear();
    items_ = std::move(items);
    return 0;
}

// ---- Rate tables ------------------------------------------------------------------------------

void TJSGSCodeDict::GetMonthTaxRate(std::int32_t kind, const std::string& month, double x, Currency& rate,
                                    Currency& quickDeduction) {
    lookUp(IsNewRatePeriod(month) ? kMonthFrom201710 : kMonthBefore201710, kind, x, rate, quickDeduction);
}

bool TJSGSCodeDict::IsNewRatePeriod(const std::string& month) { return month >= kNewRateMonth; }

// Returns false with an error set for months before 201710. An unknown kind still returns true,
// with both results 0.
bool TJSGSCodeDict::GetYearTaxRate(std::int32_t kind, const std::string& month, double x, Currency& rate,
                                   Currency& quickDeduction) {
    rate = Currency();
    quickDeduction = Currency();
    if (month < kNewRateMonth) {
        errorInfo()->SetErrorFmt(kErrGeneral, "所得月份低于【%s】时不适用年度税率表。", {FmtArg(month)});
        return false;
    }
    lookUp(kAnnual, kind, x, rate, quickDeduction);
    return true;
}

// ---- Formulas ---------------------------------------------------------------------------------

const TTaxType* TJSGSCodeDict::findItem(const std::string& itemCode) const {
    // The first item with the code wins. The pointer refers into items_ and is valid only until
    // the next load.
    for (const TTaxType& item : items_)
        if (sameText(item.sdxm_bm, itemCode)) return &item;
    return nullptr;
}

// Reads "name,value/name,value/" with blanks removed. The final slash is required: "a,1/b,2/"
// gives two pairs, while "a,1/b,2" fails because "b,2" is left over without one. userParams_ is
// emptied first and filled only at the end, so a failed parse leaves no parameters behind.
bool TJSGSCodeDict::parseUserParams(const std::string& params) {
    userParams_.clear();
    std::string rest = replaceAll(params, " ", "");
    if (rest.find('/') == std::string::npos) return false;
    std::vector<TUserList> pairs;
    while (rest.find('/') != std::string::npos) {
        const std::size_t slash = rest.find('/');
        const std::string pair = rest.substr(0, slash);
        rest = rest.substr(slash + 1);
        const std::size_t comma = pair.find(',');
        TUserList p;
        p.name = pair.substr(0, comma);
        p.value = comma == std::string::npos ? std::string() : pair.substr(comma + 1);
        if (p.name.empty() || !IsDecimalText(p.value)) return false;
        if (!rest.empty() && rest.find('/') == std::string::npos) return false;
        pairs.push_back(std::move(p));
    }
    // Longer names come first because substitution is plain text replacement: with names "ab" and
    // "a", replacing "a" first would destroy every "ab". Names of equal length keep the caller's
    // order.
    std::stable_sort(pairs.begin(), pairs.end(),
                     [](const TUserList& a, const TUserList& b) { return a.name.size() > b.name.size(); });
    userParams_ = std::move(pairs);
    return true;
}

std::string TJSGSCodeDict::substituteParams(std::string text) const {
    for (const TUserList& p : userParams_) text = replaceAllText(text, p.name, p.value);
    return text;
}

std::int32_t TJSGSCodeDict::GetSeSlSskcs(const std::string& itemCode, Currency& tax, Currency amount, Currency& rate,
                                         Currency& quickDeduction, const std::string& monthArg,
                                         const std::string& kind, const std::string& params) {
    TraceScope trace("TJSGSCodeDict.GetSeSlSskcs");
    try {
        const std::string month = monthArg.empty() ? neighbours_.incomeMonth() : monthArg;

        // Wages and the like from October 2017 follow the monthly table.
        if (!neighbours_.isNonWageItem(itemCode) && !sameText(itemCode, neighbours_.restrictedShareItem()) &&
            IsNewRatePeriod(month)) {
            // Kind 3 looks up by taxable income. The table gives whole percents, so 10 is returned
            // to the caller as a rate of 0.1.
            Currency percent, quick;
            GetMonthTaxRate(3, month, amount.toDouble(), percent, quick);
            rate = percent.divInt(100, RoundMode::HalfUp);
            // amount x percent / 100 in cents, half away from zero, exactly.
            const Int128 product = static_cast<Int128>(amount.raw()) * percent.toInt(RoundMode::HalfUp);
            // Raw money counts ten-thousandths of a yuan, so raw x percent / 10000 is cents. For
            // 10000 yuan at 10 percent: 100000000 x 10 / 10000 = 100000 cents, or 1000.00, and
            // less the quick deduction of 210 the tax is 790.00.
            Int128 cents = product / 10000;
            // The remainder carries the sign of the product, hence the two separate branches for
            // rounding away from zero.
            const Int128 remainder = product % 10000;
            if (remainder >= 5000) ++cents;
            else if (remainder <= -5000) --cents;
            tax = Currency::fromRaw(static_cast<std::int64_t>(cents * 100)) - quick;
            quickDeduction = quick;
            return 0;
        }

        // The plan knows nothing of user parameters, so it is tried only without them. When it
        // declines it has written no result and set no error, and the text way below starts
        // afresh.
        if (params.empty() && planned(itemCode, amount, month, kind, tax, rate, quickDeduction)) {
            userParams_.clear();  // as the text way leaves them for a call without any
            return 0;
        }

        // Sets a provisional rate: an error before the bracket is chosen returns this rate with
        // tax and quick deduction 0, while a chosen bracket overwrites it.
        rate = GetItemTaxRate(itemCode, month);
        tax = Currency();
        quickDeduction = Currency();
        const std::string amountText = amount.toPlainString();

        if (items_.empty()) {
            errorInfo()->SetError(kErrNoItems, "没有任何税种计算公式");
            return -1;
        }
        if (itemCode.empty()) {
            errorInfo()->SetError(kErrNoItemCode, "所得项目为空");
            return -1;
        }
        const TTaxType* item = findItem(itemCode);
        if (!item) {
            errorInfo()->SetError(kErrNoFormula, "没找到对应公式");
            return -1;
        }

        userParams_.clear();
        if (!params.empty() && !parseUserParams(params)) {
            errorInfo()->SetError(kErrUserParams, "用户参数不合格式");
            return -1;
        }

        Currency v;
        try {
            // Evaluates the item's case text to the amount V that selects the bracket; this need
            // not be the amount passed in, since the text may subtract qzd, for instance.
            const std::string value = calcWithVariables(item->caseText, amountText, item->qzd, true);
            auto parsed = DecimalTextToCurrency(value);
            if (!parsed) {
                // A number beyond the money range: too large, or far below every bracket.
                if (!IsDecimalText(value)) throw EvalError(EvalError::Kind::Conversion, value);
                if (trim(value).front() != '-') {
                    errorInfo()->SetError(kErrTooLarge, "输入值太大！");
                    return -1;
                }
                // Far below any real bound yet inside the range of the raw value, so the search
                // goes on and ends in the bounds error if no bracket reaches that low.
                parsed = Currency::fromRaw(INT64_MIN / 2);
            }
            v = *parsed;
        } catch (const EvalError&) {
            errorInfo()->SetError(kErrBadSelection, "输入算式不正确或者没有输入");
            return -1;
        }
        // Lower bounds are exclusive, so V = 0 would miss a bracket that starts at 0; raised to
        // 0.001 it falls inside.
        if (v.raw() > -10 && v.raw() < 10) v = Currency::fromRaw(10);  // |V| < 0.001 -> 0.001
        if (v > Currency::fromInt(10000000000000LL)) {
            errorInfo()->SetError(kErrTooLarge, "输入值太大！");
            return -1;
        }
        if (item->formulas.empty()) {
            errorInfo()->SetError(kErrNoBrackets, "该项目配置中没有公式");
            return -1;
        }

        const TTaxFormula* chosen = nullptr;
        for (const TTaxFormula& f : item->formulas) {
            // Low is exclusive and max inclusive: with brackets 0 to 500 and 500 to 2000, V = 500
            // takes the first. Bounds are read before the dates, so a malformed bound raises even
            // in a bracket that is not valid in this month.
            if (!(v > (f.lowValue ? *f.lowValue : numberOrRaise(f.low)))) continue;
            if (!sameText(f.max, "max") && !(v <= (f.maxValue ? *f.maxValue : numberOrRaise(f.max)))) continue;
            if (first6(f.qsrq) <= month && month <= first6(f.zzrq)) {
                chosen = &f;
                break;
            }
        }
        if (!chosen) {
            errorInfo()->SetErrorFmt(kErrBounds, "配置文件中[%s]的公式配置上下界不对", {FmtArg(itemCode)});
            return -1;
        }

        // Used for the rate and quick-deduction formulas. User parameters are not put in here;
        // they reach the case and tax formulas through calcWithVariables.
        auto variables = [&](const std::string& text) {
            return replaceAllText(replaceAllText(text, "jsje", amountText), "qzd", item->qzd);
        };
        auto money = [&](const std::string& text) {
            const std::string value = calcWithVariables(text, amountText, item->qzd, false);
            auto m = DecimalTextToCurrency(value);
            if (!m) throw EvalError(EvalError::Kind::Conversion, "'" + value + "' is not a valid floating point value");
            return *m;
        };
        try {
            const std::string rateText = trim(chosen->slIsFormula ? CalcFormula(variables(chosen->jsgs_sl))
                                                                  : chosen->jsgs_sl);
            // When the second character of kind is '9' the rate is read as a double and then
            // rounded to money; other kinds parse the decimal text directly. planned() declines
            // this kind so that it comes here.
            if (kind.size() >= 2 && kind[1] == '9') {
                double d = 0;
                if (!tryParseFloat(rateText, d)) numberOrRaise(rateText);
                rate = Currency::fromDouble(d, RoundMode::HalfUp);
            } else {
                rate = numberOrRaise(rateText);
            }
            quickDeduction = chosen->sskcsIsFormula ? evalMoney(variables(chosen->jsgs_sskcs))
                                                    : numberOrRaise(trim(chosen->jsgs_sskcs));
            tax = money(chosen->jsgs);
        } catch (const EvalError&) {
            errorInfo()->SetError(kErrCalc, "计算出现错误，检查输入合法性");
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        recordException("[TJSGSCodeDict.GetSeSlSskcs]", e.what());
        return -1;
    }
}

// Finds or builds the prepared form of one item in one month: its compiled case formula and the
// brackets valid in that month, in file order. A plan without a selection is kept as well, so an
// item that cannot be planned is not examined again on each call. Callers share ownership, so
// clearing plans_ does not free a plan in use.
std::shared_ptr<const TJSGSCodeDict::MonthPlan> TJSGSCodeDict::monthPlan(const std::string& itemCode,
                                                                          const std::string& month) {
    std::lock_guard<std::mutex> lock(plansLock_);
    for (const auto& kept : plans_)
        if (kept->itemCode == itemCode && kept->month == month) return kept;
    // Codes and months of a run: a handful. Past a bound the plans start again.
    if (plans_.size() >= 64) plans_.clear();
    auto plan = std::make_shared<MonthPlan>();
    plan->itemCode = itemCode;
    plan->month = month;
    plan->item = itemCode.empty() ? nullptr : findItem(itemCode);
    // Bounds that are no numbers fail in the text way; such an item is never planned.
    bool boundsAreNumbers = plan->item && TCompiledFormula::isPlainValue(plan->item->qzd);
    // Checks the brackets of all months, not just this one, because the text way may read any of
    // their bounds before it looks at the dates.
    if (plan->item)
        for (const TTaxFormula& f : plan->item->formulas)
            if (!f.lowValue || (!sameText(f.max, "max") && !f.maxValue)) boundsAreNumbers = false;
    if (boundsAreNumbers) {
        plan->selection = TCompiledFormula::compile(plan->item->caseText, {"jsje", "qzd"});
        for (const TTaxFormula& f : plan->item->formulas) {
            if (!(first6(f.qsrq) <= month && month <= first6(f.zzrq))) continue;
            MonthPlan::Bracket b;
            b.low = *f.lowValue;
            b.max = f.maxValue;
            // Rate and quick deduction stay empty when they are formulas or no numbers; planned()
            // then declines if this bracket is the one selected.
            if (!f.slIsFormula) b.rate = DecimalTextToCurrency(trim(f.jsgs_sl));
            if (!f.sskcsIsFormula) b.quick = DecimalTextToCurrency(trim(f.jsgs_sskcs));
            b.tax = TCompiledFormula::compile(f.jsgs, {"jsje", "qzd"});
            plan->brackets.push_back(std::move(b));
        }
    }
    plans_.push_back(std::move(plan));
    return plans_.back();
}

// Computes the three results from the prepared plan and returns true, or returns false with the
// outputs untouched. False means only that the text way must decide: it covers unusable input, V
// over the limit, no matching bracket and formulas that scaled integers cannot settle. Limits and
// bracket tests have to stay the same as in GetSeSlSskcs, or the two ways would give different
// tax.
bool TJSGSCodeDict::planned(const std::string& itemCode, Currency amount, const std::string& month,
                            const std::string& kind, Currency& tax, Currency& rate, Currency& quickDeduction) {
    if (items_.empty() || itemCode.empty() || (kind.size() >= 2 && kind[1] == '9')) return false;
    const std::shared_ptr<const MonthPlan> plan = monthPlan(itemCode, month);
    if (!plan->selection || plan->item->formulas.empty()) return false;
    const std::string amountText = amount.toPlainString();
    // In the order of the names given to compile(): jsje, then qzd. The views refer to amountText
    // and the item's own text, which outlive the calls below.
    const std::string_view values[] = {amountText, plan->item->qzd};
    std::optional<Currency> v = plan->selection->evaluateMoney(values);
    if (!v) return false;
    if (v->raw() > -10 && v->raw() < 10) v = Currency::fromRaw(10);  // as the text way
    if (*v > Currency::fromInt(10000000000000LL)) return false;
    for (const MonthPlan::Bracket& b : plan->brackets) {
        if (!(*v > b.low) || (b.max && !(*v <= *b.max))) continue;
        if (!b.rate || !b.quick || !b.tax) return false;
        const std::optional<Currency> money = b.tax->evaluateMoney(values);
        if (!money) return false;
        tax = *money;
        rate = *b.rate;
        quickDeduction = *b.quick;
        return true;
    }
    return false;
}

// Evaluates a formula text with the amount, qzd and any user parameters put in. The compiled way
// is taken only without user parameters and when both values are plain numbers; otherwise the text
// is replaced and evaluated as a whole.
std::string TJSGSCodeDict::calcWithVariables(const std::string& text, const std::string& amount,
                                             const std::string& qzd, bool qzdFirst) {
    if (userParams_.empty() && TCompiledFormula::isPlainValue(amount) && TCompiledFormula::isPlainValue(qzd)) {
        std::shared_ptr<const TCompiledFormula> compiled;
        {
            std::lock_guard<std::mutex> lock(compiledLock_);
            auto found = compiled_.find(text);
            if (found == compiled_.end()) {
                // Texts come from the formula file: a few dozen. A file changing under a running
                // program could add more; past a bound the cache starts again.
                if (compiled_.size() >= 512) compiled_.clear();
                // A null result is stored too, so a text that cannot be compiled is not tried
                // again. The names are fixed, so the text alone is a sufficient key, and entries
                // stay valid across a reload of the formula file.
                found = compiled_.emplace(text, TCompiledFormula::compile(text, {"jsje", "qzd"})).first;
            }
            // The shared pointer is copied under the lock, so the formula survives a clearing of
            // the cache while it is evaluated outside the lock.
            compiled = found->second;
        }
        if (compiled) return compiled->evaluate({amount, qzd});
    }
    // The order matters when qzd itself contains a variable: with qzd "jsje*0.2" and amount 1000,
    // "jsje-qzd" becomes "1000-1000*0.2" if qzd goes first, but "1000-jsje*0.2" if it goes last.
    // User parameters follow both, so they may also stand inside qzd.
    std::string replaced = qzdFirst ? replaceAllText(replaceAllText(text, "qzd", qzd), "jsje", amount)
                                    : replaceAllText(replaceAllText(text, "jsje", amount), "qzd", qzd);
    return CalcFormula(substituteParams(std::move(replaced)));
}

// Gives the rate of the first bracket in force on the first day of the month ("202001" is tested
// as "20200101") that has a rate text, capped at 1. An unknown item, no such bracket or a rate
// written as a formula gives 1; an empty code gives 0.
Currency TJSGSCodeDict::GetItemTaxRate(const std::string& itemCode, const std::string& month) {
    if (itemCode.empty()) return Currency();
    const std::string date = month + "01";
    const TTaxType* item = findItem(itemCode);
    const Currency one = Currency::fromInt(1);
    if (!item) return one;
    for (const TTaxFormula& f : item->formulas) {
        if (!(f.qsrq <= date && date <= f.zzrq)) continue;
        const std::string text = trim(f.jsgs_sl);
        if (text.empty()) continue;
        auto v = DecimalTextToCurrency(text);
        if (!v) return one;
        return std::min(*v, one);
    }
    return one;
}

void TJSGSCodeDict::GetTaxRateList(const std::string& itemCode, const std::string& month, std::string& out) {
    out.clear();
    if (itemCode.empty() || month.empty()) return;
    try {
        for (const TTaxType& item : items_) {
            if (!sameText(item.sdxm_bm, itemCode) || item.formulas.empty()) continue;
            std::vector<std::string> rates{"00"};
            for (const TTaxFormula& f : item.formulas) {
                if (!(first6(f.qsrq) <= month && month <= first6(f.zzrq))) continue;
                auto r = DecimalTextToCurrency(f.jsgs_sl);
                if (!r) continue;
                // Accepts both notations: 1 or more is taken as a percent already, anything below
                // 1 as a fraction.
                const Currency percent = *r >= Currency::fromInt(1) ? *r : r->mulInt(100);
                std::string text = intToStr(percent.toInt(RoundMode::HalfUp));
                // Padded to two digits because the sort below compares texts; an unpadded "3"
                // would come after "10".
                if (text.size() < 2) text.insert(0, 2 - text.size(), '0');
                rates.push_back(text);
            }
            std::sort(rates.begin(), rates.end());
            for (const std::string& r : rates) out += r + "\r\n";
            return;
        }
    } catch (const std::exception&) {
        out.clear();
    }
}

// ---- Cumulative basic deduction ---------------------------------------------------------------

bool TJSGSCodeDict::CalcWageAnnualAccumulateJCFY(const std::string& month, Currency& amount,
                                                 const std::string& params) {
    amount = Currency();
    try {
        return accumulateJCFY(month, amount, params);
    } catch (const std::exception& e) {
        recordException("[TJSGSCodeDict.CalcWageAnnualAccumulateJCFY]", e.what());
        return false;
    }
}

bool TJSGSCodeDict::accumulateJCFY(const std::string& month, Currency& amount, const std::string& params) {
    // Remembers the last successful result only, for one pair of month and parameter text;
    // failures are worked out and reported again on each call.
    if (cached_ && sameText(month, cacheMonth_) && sameText(params, cacheParams_)) {
        amount = cacheAmount_;
        return true;
    }
    if (month.empty()) {
        errorInfo()->SetErrorFmt(kErrGeneral, "参数【%s】不是有效的所得月份。", {FmtArg(month)});
        return false;
    }
    if (month < kPolicyMonth) {
        errorInfo()->SetErrorFmt(kErrGeneral, "参数【%s】不能小于政策生效日期【%s】。",
                                 {FmtArg(month), FmtArg(kPolicyMonth)});
        return false;
    }
    ComPtr<IBaseFuncs> funcs = neighbours_.baseFuncs();
    // Without the reader every date would read as empty and give a full year from January.
    if (!funcs && !params.empty()) throw std::runtime_error("基础函数接口不可用");
    auto param = [&](const char* key) {
        std::string value;
        if (funcs) funcs->GetParamByKey(params, key, value);
        return value;
    };
    // Kept apart from start, which is moved below, because the twelve-month rule has to see the
    // hire date as it was given.
    const std::string startAsRead = monthOfDate(param("RZRQ"));
    std::string start = startAsRead;
    std::string end = monthOfDate(param("LZRQ"));
    const std::string situation = param("RZNDJYQK");
    const std::string yearStart = month.substr(0, 4) + "01";

    // From July 2020 a first hire counts from January whatever the month of hire: hired 2020-07-15
    // and asked for 202009, nine months count, not three. A hire later than the asked month is not
    // moved, so it ends after the range and gives 0.
    if (neighbours_.isFirstHire(situation) && month >= "202007" && start <= month) {
        start = yearStart;
    } else if (start.empty() || start < yearStart) {
        start = yearStart;
    }
    // A missing end, one after the asked month or the value "010001" means the person is still
    // employed, so the range ends with the asked month.
    if (end.empty() || end > month || end == "010001") end = month;

    auto logRange = [&] {
        LogErrorFmt("TJSGSCodeDict.CalcWageAnnualAccumulateJCFY sLzrq = %s, sRzrq = %s。", end, start);
    };
    Currency total;
    if (start <= end) {
        long long startMonth = 0, endMonth = 0;
        // The lengths are tested first because substr(4, 2) throws on a text shorter than four
        // characters.
        if (start.size() < 6 || end.size() < 6 || !tryParseInt(start.substr(4, 2), startMonth) ||
            !tryParseInt(end.substr(4, 2), endMonth) || startMonth == 0 || endMonth == 0) {
            errorInfo()->SetError(kErrGeneral, "计算累计减除费用时任职受雇日期起止参数异常。");
            logRange();
            return false;
        }
        // Grants twelve times the deduction of the end month, whatever that month is: 5000 a month
        // gives 60000 even in March. It tests the date as read, since a first hire moved to
        // January above would otherwise qualify too; a missing hire date does qualify.
        if (sameText(param("SFKC6W"), "1") && startAsRead <= yearStart) {
            total = neighbours_.monthlyBasicDeduction(end).mulInt(12);
        } else {
            // Month by month from the end backwards, each month with its own deduction.
            long long y = 0;
            tryParseInt(end.substr(0, 4), y);
            long long m = endMonth;
            // Start is never before January of the asked year and end never after the asked month,
            // so both lie in one year and the difference of the month numbers is enough: 202003 to
            // 202005 counts three.
            for (long long i = 0; i < endMonth - startMonth + 1; ++i) {
                // Builds the "yyyyMM" key with the month padded to two digits, so that 9 gives
                // "202009".
                total += neighbours_.monthlyBasicDeduction(Format("%d%s%d", y, m < 10 ? "0" : "", m));
                if (--m == 0) m = 12, --y;
            }
        }
    }
    // A zero total is not a failure: it is logged with its range, cached and returned as success,
    // as when the hire falls after the asked month.
    if (total.isZero()) logRange();
    amount = std::max(Currency(), total);
    cached_ = true;
    cacheMonth_ = month;
    cacheParams_ = params;
    cacheAmount_ = amount;
    return true;
}

// ---- Factory ----------------------------------------------------------------------------------

ComPtr<IJSGSCodeDict> NewJSGSCodeDict() { return makeCom<TJSGSCodeDict>(); }

}  // namespace qwt
