/*
 * Fills the tax parameters for the current income month and answers questions about other months.
 * A load clears all values, then runs one loader per rule group; most fetch JSON text by type id
 * and let valueForMonth pick the entry whose validity covers the month, while the deductions and
 * health caps are constants. The per-month getters return the loaded value for the current month
 * and search the rule again for others. valueForMonth leaves the dates of the last entry it
 * examined in validFrom_ and validTo_, which validityDate reads right after each call.
 */
#include "kernel/rtl/json.h"
#include "codedict/zhcs.h"

#include <stdexcept>

#include "codedict/evaluator.h"
#include "codedict/factories.h"
#include "kernel/getters.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/text.h"

namespace qwt {

namespace {

// The "yyyyMM" of a validity date: separators go first, so "2021-01-01" gives 202101.
std::string monthOf(const std::string& date) {
    std::string digits;
    for (char c : date)
        if (c != '-' && c != '/' && c != '.') digits.push_back(c);
    return digits.substr(0, 6);
}

// Both ends count, and the six-digit texts sort like dates: 2021-07-01 to 2022-06-30 covers 202107
// up to 202206. An empty start sets no lower limit, but an empty end covers no month at all.
bool covers(const std::string& from, const std::string& to, const std::string& month) {
    return !(month < monthOf(from)) && !(month > monthOf(to));
}

void logValue(const char* name, Currency value) { LogInfoFmt("%s的值为%f", name, value.toDouble()); }

}  // namespace

// The lambdas capture nothing and look their service up on each call, so a change of agent or
// income month takes effect without building a new dictionary.
TZHCSNeighbours TZHCSNeighbours::fromServices() {
    TZHCSNeighbours n;
    n.ruleText = [](const std::string& typeId) { return TCodeDict::GetConfigJOSN(typeId, TCodeDict::CurrentAgentId()); };
    n.incomeMonth = [] { return TCodeDict::CurrentIncomeMonth(); };
    n.agentAreaCode = [] {
        std::string code;
        ComPtr<IBusinFuncs> funcs;
        if (auto vars = GetGlobalVars()) vars->GetGlobalBusinFuncs(funcs);
        if (funcs) funcs->GetAreaCode(nullptr, code);
        return code;
    };
    n.areaCodeOfTaxOffice = [](const std::string& swjgDm) {
        std::string code;
        ComPtr<IBusinFuncs> funcs;
        ComPtr<IKjywrInfo> agent;
        if (auto vars = GetGlobalVars()) {
            vars->GetGlobalBusinFuncs(funcs);
            vars->NewKjywrInfo(agent);
        }
        if (funcs && agent) {
            // The office code is put on an agent object obtained just for this question, and the
            // area is then asked for that object instead of for the current agent.
            agent->SetZGSWJG(swjgDm);
            funcs->GetAreaCode(agent.get(), code);
        }
        return code;
    };
    n.currentYear = [] { return formatDateTime("yyyy", today()); };
    return n;
}

TZHCSCodeDict::TZHCSCodeDict(TZHCSNeighbours neighbours)
    : BusinessObjectOn<TCodeDict, IZHCSCodeDict>("综合参数", "1016"), neighbours_(std::move(neighbours)) {}

// DoUpdateDict calls this first, so a load that stops half way leaves zeros and not the values of
// an earlier month or agent.
void TZHCSCodeDict::Clear() {
    TCodeDict::Clear();
    valueA_ = valueB_ = valueC_ = Currency();
    monthWage_ = yearWage_ = fundCap_ = Currency();
    basicDeduction_ = secondDeduction_ = thirdDeduction_ = Currency();
    healthCap_ = industryHealthCap_ = Currency();
    annuityCap_ = disabledCap_ = Currency();
    checkRule_ = -1;
    deadline_ = true;
}

namespace {
// Before the first login the servers have sent no rules: the load still fails, but nothing broke.
struct ZhcsRuleNotDelivered : std::runtime_error {
    using std::runtime_error::runtime_error;
};
// Tells an undelivered rule from a real failure by its exception type; the loaders pass the answer
// on to recordException.
bool isRoutineAbsence(const std::exception& e) { return dynamic_cast<const ZhcsRuleNotDelivered*>(&e) != nullptr; }
}  // namespace

// The strict reader, for rules the load cannot do without. Empty text raises the special type that
// isRoutineAbsence recognises; text that is not a JSON object raises a plain runtime_error.
nlohmann::json TZHCSCodeDict::ruleObject(const std::string& typeId) const {
    const std::string text = trim(neighbours_.ruleText(typeId));
    if (text.empty()) throw ZhcsRuleNotDelivered(Format("[%s]规则未下发", typeId));
    auto rule = ParseBoundedJson<nlohmann::json>(text);
    if (!rule.is_object()) throw std::runtime_error(Format("[%s]规则不存在或不是有效的JSON", typeId));
    return rule;
}

// The lenient reader for the per-month questions: it checks nothing itself, because valueForMonth
// tests for an object and answers 0 otherwise.
nlohmann::json TZHCSCodeDict::ruleOrNull(const std::string& typeId) const {
    return ParseBoundedJson<nlohmann::json>(trim(neighbours_.ruleText(typeId)));
}

// The first covering entry wins, so the order of the array matters when validities overlap. A
// std::exception is recorded and gives 0 instead of reaching the caller, so a bad entry does not
// make the calling loader fail.
Currency TZHCSCodeDict::valueForMonth(const nlohmann::json& rule, const std::string& arrayName,
                                      const std::string& member, const std::string& month) {
    TraceScope trace("TZHCSCodeDict.GetFloatNodeSDYF");
    // Cleared first, so that a missing or empty array does not leave the dates of the previous
    // search behind.
    validFrom_.clear();
    validTo_.clear();
    try {
        if (!rule.is_object()) return Currency();
        auto it = rule.find(arrayName);
        if (it == rule.end() || !it->is_array()) return Currency();
        for (const auto& element : *it) {
            validFrom_ = JsonMemberText(element, "yxqq");
            validTo_ = JsonMemberText(element, "yxqz");
            if (!covers(validFrom_, validTo_, month)) continue;
            // A covering entry whose number cannot be read gives 0 and ends the search; later
            // entries are not tried.
            return DecimalTextToCurrency(JsonMemberText(element, member)).value_or(Currency());
        }
    } catch (const std::exception& e) {
        recordException("[TZHCSCodeDict.GetFloatNodeSDYF]", e.what());
    }
    return Currency();
}

// ---- Load -------------------------------------------------------------------------------------

std::int32_t TZHCSCodeDict::DoUpdateDict(std::int32_t) {
    TraceScope trace("TZHCSCodeDict.DoUpdateDict");
    Clear();
    const std::string month = neighbours_.incomeMonth();
    // The chain stops at the first loader that fails, and the values of all later ones stay as
    // Clear left them. Without the wage rule, for example, even the constant deductions remain 0.
    const bool ok = loadPjgzxx(month) && loadGjjxx(month) && loadJcfyxx() && loadSyjkbx() && loadNjxx(month) &&
                    loadCjrjmxx(month) && loadZfgjjNjJyGz();
    return ok ? 0 : -1;
}

bool TZHCSCodeDict::loadPjgzxx(const std::string& month) {
    LogInfoFmt("更新编码字典[%s] 类型ID[%s]", "平均工资信息", "pjgzxxGz");
    try {
        const auto rule = ruleObject("pjgzxxGz");
        monthWage_ = valueForMonth(rule, "ypjgzLb", "pjgz", month);
        // A month without a wage entry is only logged; the load goes on with 0.
        if (monthWage_.isZero())
            LogErrorFmt("获取平均工资信息异常，没有获取到所得月份[%s]的平均工资信息", month);
        logValue("当地职工平均工资", monthWage_);
        yearWage_ = valueForMonth(rule, "npjgzLb", "pjgz", month);
        // With no positive yearly figure, twelve monthly wages stand in for it: 10000 a month
        // gives 120000. The monthly wage must therefore be read first.
        if (yearWage_ <= Currency()) yearWage_ = monthWage_.mulInt(12);
        logValue("当地职工年度平均工资", yearWage_);
        return true;
    } catch (const std::exception& e) {
        recordException("[TZHCSCodeDict.DoUpdateDict_Pjgzxx]", e.what(), isRoutineAbsence(e));
        return false;
    }
}

bool TZHCSCodeDict::loadGjjxx(const std::string& month) {
    LogInfoFmt("更新编码字典[%s] 类型ID[%s]", "公积金信息规则", "gjjxxGz");
    try {
        // Only an absent or malformed rule fails here. A rule without an entry for the month gives
        // a cap of 0 and still counts as loaded.
        fundCap_ = valueForMonth(ruleObject("gjjxxGz"), "gjjsxLb", "gjjsx", month);
        logValue("当地职工公积金上限", fundCap_);
        return true;
    } catch (const std::exception& e) {
        recordException("[TZHCSCodeDict.DoUpdateDict_Gjjxx]", e.what(), isRoutineAbsence(e));
        return false;
    }
}

// Reads no rule and cannot fail; the amounts match those the per-month getters in the header
// return for any month.
bool TZHCSCodeDict::loadJcfyxx() {
    LogInfoFmt("更新编码字典[%s] 类型ID[%s]", "减除费用信息", "jcfyxxGz");
    basicDeduction_ = Currency::fromInt(5000);
    secondDeduction_ = Currency::fromInt(5000);
    thirdDeduction_ = Currency();
    return true;
}

bool TZHCSCodeDict::loadSyjkbx() {
    LogInfoFmt("更新编码字典[%s] 类型ID[%s]", "商业健康保险信息", "syjkbxxxGz");
    healthCap_ = Currency::fromInt(200);
    industryHealthCap_ = Currency::fromInt(2400);
    logValue("扣缴所得税报告表商业健康保险扣除上限", healthCap_);
    logValue("特定行业报表商业健康保险扣除上限", industryHealthCap_);
    return true;
}

bool TZHCSCodeDict::loadNjxx(const std::string& month) {
    LogInfoFmt("更新编码字典[%s] 类型ID[%s]", "年金信息规则", "njxxGz");
    try {
        annuityCap_ = valueForMonth(ruleObject("njxxGz"), "njsxLb", "njsx", month);
        logValue("年金扣除上限", annuityCap_);
        return true;
    } catch (const std::exception& e) {
        recordException("[TZHCSCodeDict.DoUpdateDict_Njxx]", e.what(), isRoutineAbsence(e));
        return false;
    }
}

// Unlike the wage, fund and annuity rules, this one may be absent: the cap is then 0 and the load
// succeeds. That is why the text is parsed here directly and not through ruleObject, which would
// raise.
bool TZHCSCodeDict::loadCjrjmxx(const std::string& month) {
    LogInfoFmt("更新编码字典[%s] 类型ID[%s]", "残疾人减免上限规则", "cjrjmsxGz");
    try {
        disabledCap_ = Currency();
        auto rule = ParseBoundedJson<nlohmann::json>(trim(neighbours_.ruleText("cjrjmsxGz")));
        if (rule.is_object()) {
            auto it = rule.find("jmsxLb");
            if (it != rule.end() && it->is_array()) {
                for (const auto& element : *it) {
                    validFrom_ = replaceAll(JsonMemberText(element, "yxqq"), "-", "");
                    validTo_ = replaceAll(JsonMemberText(element, "yxqz"), "-", "");
                    if (!covers(validFrom_, validTo_, month)) continue;
                    disabledCap_ = DecimalTextToCurrency(JsonMemberText(element, "jmsx")).value_or(Currency());
                    break;
                }
            }
        }
        logValue("残疾人减免上限", disabledCap_);
        return true;
    } catch (const std::exception& e) {
        recordException("[TZHCSCodeDict.DoUpdateDict_Cjrjmxx]", e.what());
        return false;
    }
}

// The result has three levels: -1 when there is no usable rule, 2 when the rule list exists but no
// entry belongs to the agent's area, and otherwise the number of the first matching entry.
bool TZHCSCodeDict::loadZfgjjNjJyGz() {
    LogInfoFmt("更新编码字典[%s] 类型ID[%s]", "住房公积金年金校验规则", "zfgjjnjjyxxGz");
    try {
        checkRule_ = -1;
        const std::string text = trim(neighbours_.ruleText("zfgjjnjjyxxGz"));
        if (text.empty()) return true;
        auto rule = ParseBoundedJson<nlohmann::json>(text);
        if (!rule.is_object()) return true;
        auto it = rule.find("zfgjjnjjygzLb");
        if (it == rule.end() || !it->is_array()) return true;
        const std::string area = neighbours_.agentAreaCode();
        // Set before the search, so it stays in force when no entry matches.
        checkRule_ = 2;
        for (const auto& element : *it) {
            // Entries name a tax office, not an area, so each office is first turned into its area
            // code and then compared with the agent's.
            if (neighbours_.areaCodeOfTaxOffice(JsonMemberText(element, "swjgDm")) != area) continue;
            long long v = 0;
            if (!tryParseInt(JsonMemberText(element, "jygz"), v)) throw std::runtime_error("校验规则[jygz]不是有效的整数");
            checkRule_ = static_cast<std::int32_t>(v);
            break;
        }
        return true;
    } catch (const std::exception& e) {
        // The value may already be 2 when an exception arrives, so it is put back to "no rule"
        // before the load reports failure.
        checkRule_ = -1;
        recordException("[TZHCSCodeDict.DoUpdateDict_ZfgjjNjJyGz]", e.what());
        return false;
    }
}

// ---- Values of other months -------------------------------------------------------------------

Currency TZHCSCodeDict::GetDDZGPJGZBySDYF(const std::string& month) {
    try {
        if (month == neighbours_.incomeMonth()) return monthWage_;
        const Currency v = valueForMonth(ruleOrNull("pjgzxxGz"), "ypjgzLb", "pjgz", month);
        // A month without a wage entry falls back to the loaded wage of the current month, whereas
        // an exception gives 0.
        return v.isZero() ? monthWage_ : v;
    } catch (const std::exception& e) {
        LogError(std::string("[TZHCSCodeDict.GetDDZGPJGZBySDYF]") + e.what());
        return Currency();
    }
}

// Another month without an entry gives 0 here, with no fallback to the current cap; only an
// exception returns the loaded cap.
Currency TZHCSCodeDict::GetZYKCGJJBySDYF(const std::string& month) {
    try {
        if (month == neighbours_.incomeMonth()) return fundCap_;
        return valueForMonth(ruleOrNull("gjjxxGz"), "gjjsxLb", "gjjsx", month);
    } catch (const std::exception& e) {
        LogError(std::string("[TZHCSCodeDict.GetZYKCGJJBySDYF]") + e.what());
        return fundCap_;
    }
}

// For another month, a missing entry and an exception both give 0.
Currency TZHCSCodeDict::GetZYKCNJBySDYF(const std::string& month) {
    try {
        if (month == neighbours_.incomeMonth()) return annuityCap_;
        return valueForMonth(ruleOrNull("njxxGz"), "njsxLb", "njsx", month);
    } catch (const std::exception& e) {
        LogError(std::string("[TZHCSCodeDict.GetZYKCNJBySDYF]") + e.what());
        return Currency();
    }
}

// Gives the start or end of the period in which both wage figures are known, taking the outer
// limits when both lists cover the month. With a monthly entry from 2021-07-01 to 2022-06-30 and a
// yearly one for 2021, month 202108 gives 2021-01-01 and 2022-06-30.
void TZHCSCodeDict::validityDate(const std::string& month, bool start, std::string& date) {
    const char* tagText = start ? "[TZHCSCodeDict.GetDDZGPJGZ_YXQQ]" : "[TZHCSCodeDict.GetDDZGPJGZ_YXQZ]";
    // This default, such as "20210101", survives only if an exception cuts the search short. When
    // neither list covers the month the result is empty.
    date = neighbours_.currentYear() + (start ? "0101" : "1231");
    try {
        const auto rule = ruleOrNull("pjgzxxGz");
        // Called for its side effect on validFrom_ and validTo_; the wage it returns is not
        // needed.
        valueForMonth(rule, "ypjgzLb", "pjgz", month);
        // The dates are copied because the second search overwrites both members.
        const std::string s1 = validFrom_, e1 = validTo_;
        // Tested again because a search without a match leaves the dates of the last entry it
        // looked at.
        const bool m = covers(s1, e1, month);
        valueForMonth(rule, "npjgzLb", "pjgz", month);
        const std::string s2 = validFrom_, e2 = validTo_;
        const bool a = covers(s2, e2, month);
        // The dates are compared as raw text, so the smaller one is the earlier one only when both
        // lists write dates in the same form.
        if (m && a) date = start ? std::min(s1, s2) : std::max(e1, e2);
        else if (a) date = start ? s2 : e2;
        else if (m) date = start ? s1 : e1;
        else date.clear();
    } catch (const std::exception& e) {
        recordException(tagText, e.what());
    }
}

void TZHCSCodeDict::GetDDZGPJGZ_YXQQ(const std::string& month, std::string& date) { validityDate(month, true, date); }

void TZHCSCodeDict::GetDDZGPJGZ_YXQZ(const std::string& month, std::string& date) { validityDate(month, false, date); }

void TZHCSCodeDict::GetSBQX(std::int32_t, std::string& out) {
    // The declaration-deadline rules (type id "1026") are never delivered.
    out.clear();
    LogInfoFmt("编码字典[%s]配置文件不存在！", "申报期限");
    // The flag stays false until the next Clear, and so until the next load.
    deadline_ = false;
}

ComPtr<IZHCSCodeDict> NewZHCSCodeDict() { return makeCom<TZHCSCodeDict>(); }

}  // namespace qwt
