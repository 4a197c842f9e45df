/*
 * Turns the query service's JSON answers into period rows with their returns, and into detail
 * records of one return. For a span of periods, LoadData sends the request and DoBuildResult hands
 * the answer to DeclarationRowsOf, which groups returns by period and calls SettleStandingReturns
 * once the whole answer is read. For one return, TDataProvider picks the record class and the
 * column file by bblb_, and fills each record by property name. Loading reports failure as -1,
 * while InitColumns reports it as false.
 */
#include "query/core/reportdata.h"

#include <algorithm>
#include <charconv>
#include <climits>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "kernel/getters.h"
#include "kernel/info/columns.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"

namespace qwt::query {

using report_json = nlohmann::ordered_json;

// The static slot is handed over on every call, so all callers share the same stored interface.
ComPtr<IQWT_QueryManager> GetQWTQueryManager() {
    static IInterface* slot = nullptr;
    return getGuardedSingleton<IQWT_QueryManager>("创建查询管理接口失败！", "[QWT_QueryManager]", slot);
}

// Only the calendar day is used, so the result is local midnight in milliseconds. The tm fields
// count years from 1900 and months from 0: 1 March 2024 becomes 124, 2 and 1.
std::int64_t EpochMsOfLocalDate(TDateTime date) {
    const DateParts p = decodeDateTime(date);
    std::tm tm{};
    tm.tm_year = p.year - 1900;
    tm.tm_mon = p.month - 1;
    tm.tm_mday = p.day;
    // -1 lets mktime decide whether summer time applies on that day; a fixed 0 would shift summer
    // dates by an hour where it is observed.
    tm.tm_isdst = -1;
    return static_cast<std::int64_t>(std::mktime(&tm)) * 1000;
}

// Absent, null and non-object input all give an empty text, so callers cannot tell them apart.
// Values that are not strings come back as their JSON text: the number 12.5 gives "12.5".
std::string AnswerMemberText(const report_json& obj, const char* member) {
    if (!obj.is_object()) return {};
    auto it = obj.find(member);
    if (it == obj.end() || it->is_null()) return {};
    return it->is_string() ? it->get<std::string>() : it->dump();
}

namespace report_data {

// "202403" gives 2024 and 3, while "202413" is refused because 13 is no month. The outputs are
// written only after the check, so a throw leaves them as they were.
void periodParts(const std::string& period, int& year, int& month) {
    long long v = 0;
    if (period.size() != 6 || !tryParseInt(period, v) || v % 100 < 1 || v % 100 > 12)
        throw std::invalid_argument("[" + period + "]不是有效的所属期。");
    year = static_cast<int>(v / 100);
    month = static_cast<int>(v % 100);
}


// Tells the user; without the host's UI service (which the getter raises) the text is logged.
void showInfo(const std::string& text) {
    try {
        if (auto ui = GetUIService()) {
            ui->ShowInfo(text, 0);
            return;
        }
    } catch (const std::exception& e) {
        LogError(std::string("[ReportData.ShowInfo]") + e.what());
    }
    // Reached when the getter returns nothing and also after an exception; in the second case the
    // log holds the cause first and then the message.
    LogError("[ReportData.ShowInfo]" + text);
}

// To be asked right after a failed manager call. It never returns an empty text, so the user
// always has something to read, even with no manager or no error object.
std::string managerError(IQWT_QueryManager* manager) {
    ComPtr<IErrorInfo> error;
    if (manager) manager->GetErrorInfo(error);
    std::string text;
    if (error) error->GetErrorMsg(text);
    return text.empty() ? std::string("查询失败。") : text;
}

// The result is null when there is no UI service, so the query can be given a null progress view.
ComPtr<IProgressView> progressView() {
    ComPtr<IProgressView> progress;
    if (auto ui = GetUIService()) ui->GetProgressView(progress);
    return progress;
}

}  // namespace report_data

using namespace report_data;

TDateTime PeriodStartDate(const std::string& period) {
    int y = 0, m = 0;
    periodParts(period, y, m);
    return encodeDate(y, m, 1);
}

// The last day depends on the year: "202402" gives 29 February 2024. The value is the start of
// that day, not its end.
TDateTime PeriodEndDate(const std::string& period) {
    int y = 0, m = 0;
    periodParts(period, y, m);
    return encodeDate(y, m, daysInMonth(y, m));
}

// InitColumns and DoBuildResult both branch on this test, which keeps the column file and the
// record class of a return matched.
bool IsComprehensiveLayout(const std::string& bblb) {
    return bblb == "SB0701" || bblb == "SB0702" || bblb == "SB0703";
}

// ---- the return that stands ---------------------------------------------------------------------

namespace standing {

// "2024年03月" of a period "yyyyMM", as the messages name it.
std::string periodLabel(const std::string& sdyf) {
    return sdyf.size() == 6 ? sdyf.substr(0, 4) + "年" + sdyf.substr(4, 2) + "月" : sdyf;
}

// How a message names a return: its period, report name and flow number.
std::string returnLabel(const TDeclareReportInfo& r) {
    return "税款所属期" + periodLabel(r.SDYF) + "【" + r.BBMC + "】（申报流水号" + r.SBLSH + "）";
}

// Being noreturn, it lets the callers use a parsed value straight after their check. Its text
// reaches the user through the AnswerRefused handler of TReportDataProvider::DoBuildResult.
[[noreturn]] void refuse(const std::string& what) { throw AnswerRefused(what + "，查询结果未采用。"); }

// A member's text, empty when it is absent or null.
std::string present(const report_json& obj, const char* member) { return trim(AnswerMemberText(obj, member)); }

// An amount: absent or empty is none; any other text must read as money.
Currency amountOf(const report_json& obj, const char* member, const char* caption, const std::string& owner) {
    const std::string text = present(obj, member);
    if (text.empty()) return {};
    const auto value = Currency::parse(text);
    if (!value) refuse(owner + "的" + caption + "【" + text + "】不是有效的金额");
    return *value;
}

std::int32_t personsOf(const report_json& obj, const std::string& owner) {
    const std::string text = present(obj, "sbrc");
    if (text.empty()) return 0;
    long long n = 0;
    // The range is checked on the wide value before narrowing; a count above INT32_MAX would
    // otherwise change silently in the cast.
    if (!tryParseInt(text, n) || n < 0 || n > INT32_MAX) refuse(owner + "的申报人次【" + text + "】不是有效的人数");
    return static_cast<std::int32_t>(n);
}

// The period "yyyyMM" of an element's "skssqq" ("yyyy-MM-dd").
std::string periodOf(const report_json& element) {
    const std::string skssqq = present(element, "skssqq");
    // "2024-03-01" gives "2024" and "03", so "202403". A text under seven characters leaves sdyf
    // empty, and the size test below then stops the condition before skssqq[4] is read.
    const std::string sdyf = skssqq.size() >= 7 ? skssqq.substr(0, 4) + skssqq.substr(5, 2) : std::string();
    long long v = 0;
    if (sdyf.size() != 6 || !tryParseInt(sdyf, v) || v % 100 < 1 || v % 100 > 12 || skssqq[4] != '-')
        refuse("申报记录的税款所属期【" + skssqq + "】格式不正确");
    return sdyf;
}

// The kind ("sblx") and state ("sbzt") of a return, as the servers word them.
void readKindAndState(const report_json& c, TDeclareReportInfo& child) {
    // SBLX, SDYF, BBMC and SBLSH must be filled before this call, since the kind is read from the
    // child and the refusal names it by the others. An unknown kind or state refuses the whole
    // answer instead of being guessed.
    if (child.SBLX == kNormalReturnText) child.Amendment = false;
    else if (child.SBLX == kAmendmentText) child.Amendment = true;
    else refuse(returnLabel(child) + "的申报类型【" + child.SBLX + "】无法识别");
    const std::string state = present(c, "sbzt");
    // A return without a state counts as declared.
    child.SBZT = state.empty() ? std::string(kDeclaredText) : state;
    if (child.SBZT == kInvalidatedText) child.Invalidated = true;
    else if (child.SBZT == kDeclaredText || startsText(child.SBZT, std::string(kDeclaredText) + ",") ||
             child.SBZT == "作废处理中")
        child.Invalidated = false;  // an invalidation not yet done leaves the return standing
    else refuse(returnLabel(child) + "的申报状态【" + child.SBZT + "】无法识别");
}

// The department a return was filed by: the text between the first and the last "_" of its
// business unique code (agent, department, flow number); none when it holds no such part.
std::string departmentOf(const std::string& ywwym) {
    // "A_12_9" gives "12" and "A_1_2_9" gives "1_2". With one underscore or none, first equals
    // last or is npos, and the result is empty.
    const auto first = ywwym.find('_'), last = ywwym.rfind('_');
    return first == std::string::npos || first == last ? std::string() : ywwym.substr(first + 1, last - first - 1);
}

}  // namespace standing

// Marks the returns that count and replaces the period's totals with their sums. For example, a
// normal return of 100, its amendment of 80 in the same line and another department's return of 50
// give 130.
void SettleStandingReturns(TDeclareReportInfo& period) {
    using namespace standing;
    // Without returns there is nothing to add up, so the totals taken from the answer itself stay.
    // A period whose returns are all invalidated does go on, and ends with zero totals.
    if (period.DetailList.empty()) return;
    // The returns of one business type and department replace one another; the others add up.
    std::vector<std::pair<std::string, TDeclareReportInfo*>> standing;  // line of returns -> the one that stands
    for (const auto& child : period.DetailList) {
        child->Stands = false;
        if (child->Invalidated) continue;
        // The separator keeps the two parts apart: "A" with "BC" and "AB" with "C" would otherwise
        // make the same line.
        const std::string line = upperCase(child->YWLXDM) + '\x1f' + departmentOf(child->YWWYM);
        auto it = std::find_if(standing.begin(), standing.end(), [&](const auto& s) { return s.first == line; });
        if (it == standing.end()) {
            standing.emplace_back(line, child.get());
            continue;
        }
        // Later in the list wins a tie: the answer lists a period's returns in the order they were filed.
        const TDeclareReportInfo& held = *it->second;
        // The kind outranks the time: an amendment beats a normal return even when that was filed
        // later. Between two of the same kind SBSJ decides.
        const bool later = child->Amendment != held.Amendment ? child->Amendment : child->SBSJ >= held.SBSJ;
        if (later) it->second = child.get();
    }
    long long persons = 0;
    Currency income, tax;
    try {
        // Flags and sums wait until every child has been compared, because a return held for a
        // while may still be displaced by a later one.
        for (auto& [line, r] : standing) {
            r->Stands = true;
            persons += r->SBRC;
            income += r->DQSRE;
            tax += r->YBTSE;
        }
    } catch (const std::overflow_error&) {
        refuse("税款所属期" + periodLabel(period.SDYF) + "的申报记录合计超出可计算的范围");
    }
    // The sum is kept in a wider type, so one check at the end is enough. The period's totals are
    // written only after all checks have passed.
    if (persons > INT32_MAX) refuse("税款所属期" + periodLabel(period.SDYF) + "的申报人次合计超出可计算的范围");
    period.SBRC = static_cast<std::int32_t>(persons);
    period.DQSRE = income;
    period.YBTSE = tax;
}

// The answer is taken as a whole or not at all: one unreadable amount, count, period, kind or
// state throws AnswerRefused and no rows are returned. Rows keep the order in which their periods
// first appear.
std::vector<ComPtr<TDeclareReportInfo>> DeclarationRowsOf(
    const std::string& answer, const std::function<std::string(const std::string&)>& bblbOf) {
    using namespace standing;
    report_json doc;
    try {
        bool tooDeep = false;
        doc = ParseBoundedJson<report_json>(answer, &tooDeep);
    } catch (const std::exception&) {
        throw AnswerRefused("下载报文异常。");
    }
    const report_json* data = doc.is_object() && doc.contains("data") ? &doc["data"] : nullptr;
    if (!data || !data->is_array()) throw AnswerRefused("下载报文异常。");
    std::vector<ComPtr<TDeclareReportInfo>> rows;
    for (const auto& element : *data) {
        const std::string sdyf = periodOf(element);
        const std::string owner = "税款所属期" + periodLabel(sdyf) + "合计";
        // A period the answer names twice is one row: its returns replace one another across both.
        auto same = std::find_if(rows.begin(), rows.end(), [&](const auto& r) { return r->SDYF == sdyf; });
        // For a repeated period this pointer refers to the row already in the list, so the
        // additions and new children below land in that row.
        ComPtr<TDeclareReportInfo> group = same != rows.end() ? *same : makeCom<TDeclareReportInfo>();
        const std::int32_t persons = personsOf(element, owner);
        const Currency income = amountOf(element, "bqsrhjhj", "当期收入", owner);
        const Currency tax = amountOf(element, "ybtsehj", "应补（退）税额", owner);
        try {
            group->DQSRE += income;
            group->YBTSE += tax;
        } catch (const std::overflow_error&) {
            refuse(owner + "超出可计算的范围");
        }
        // The sum is formed in 64 bits first, since adding two 32-bit counts could overflow before
        // the comparison.
        if (static_cast<long long>(group->SBRC) + persons > INT32_MAX) refuse(owner + "的申报人次超出可计算的范围");
        group->SBRC += persons;
        if (same == rows.end()) {
            group->SDYF = sdyf;
            // These fields belong to a single return, so the period row shows a dash for them.
            group->SBLX = group->SBSJ = group->SBQD = group->SBZT = "--";
            rows.push_back(group);
        }
        auto list = element.find("qySbjlList");
        // A period without a list of returns is still a valid row and keeps the totals just added.
        if (list == element.end() || !list->is_array()) continue;
        for (const auto& c : *list) {
            auto child = makeCom<TDeclareReportInfo>();
            child->SDYF = sdyf;
            child->BBMC = AnswerMemberText(c, "sbbmc");
            child->SBLX = present(c, "sblx");
            child->SBSJ = AnswerMemberText(c, "sbsj");
            child->SBLSH = AnswerMemberText(c, "sblsh");
            child->SBQD = AnswerMemberText(c, "jyqdmc");
            child->SBXH = AnswerMemberText(c, "sbxh");
            child->SFYZ = AnswerMemberText(c, "sfyz");
            child->YWLXDM = AnswerMemberText(c, "ywlxDm");
            child->YWWYM = AnswerMemberText(c, "ywwym");
            // The label is built from the period, report name and flow number, so it has to come
            // after those are set; the checks below use it in their messages.
            const std::string label = returnLabel(*child);
            child->SBRC = personsOf(c, label);
            child->DQSRE = amountOf(c, "bqsrhjhj", "当期收入", label);
            child->YBTSE = amountOf(c, "ybtsehj", "应补（退）税额", label);
            readKindAndState(c, *child);
            // Without a lookup function BBLB keeps its initial value.
            if (bblbOf) child->BBLB = bblbOf(child->YWLXDM);
            group->DetailList.push_back(child);
        }
    }
    // Settling waits for the last element, because a later one may add returns to an earlier
    // period. Done sooner, that element's own totals would be added on top of sums already
    // settled.
    for (auto& r : rows) SettleStandingReturns(*r);
    return rows;
}

// ---- declarations of a span of periods -----------------------------------------------------------

int TReportDataProvider::LoadData(const std::string& startPeriod, const std::string& endPeriod) {
    TraceScope trace("TReportDataProvider.LoadData");
    try {
        // The span runs from the first day of the start period to the last day of the end period;
        // a malformed period throws here, before anything is sent.
        report_json request{{"skssqq", EpochMsOfLocalDate(PeriodStartDate(startPeriod))},
                            {"skssqz", EpochMsOfLocalDate(PeriodEndDate(endPeriod))}};
        auto manager = GetQWTQueryManager();
        if (!manager) throw std::runtime_error("创建查询管理接口失败！");
        std::string answer;
        // The temporary from progressView() lives until the end of this condition, so the raw
        // pointer stays valid for the whole call.
        if (manager->QueryDeclareRecords(request.dump(), answer, progressView().get()) != 0) {
            showInfo(managerError(manager.get()));
            return -1;
        }
        return DoBuildResult(answer);
    } catch (const std::exception& e) {
        LogError(std::string("[TReportDataProvider.LoadData]") + e.what());
        return -1;
    }
}

int TReportDataProvider::DoBuildResult(const std::string& answer) {
    TraceScope trace("TReportDataProvider.DoBuildResult");
    try {
        auto manager = GetQWTQueryManager();
        auto rows = DeclarationRowsOf(answer, [&manager](const std::string& ywlxDm) {
            std::string bblb;
            if (manager) manager->GetBblbByYwlxDm(ywlxDm, bblb);
            return bblb;
        });
        // The rows are replaced only after the complete answer was accepted; a refused answer
        // leaves the previous ones in place. An empty answer counts as success, with a notice to
        // the user.
        rows_ = std::move(rows);
        if (rows_.empty()) showInfo("未查询到所选属期内的申报记录。");
        return 0;
    } catch (const AnswerRefused& e) {
        // A refusal carries wording meant for the user and is shown as it is; other exceptions are
        // logged in full but shown as a general message.
        LogError(std::string("[TReportDataProvider.DoBuildResult]") + e.what());
        showInfo(e.what());
        return -1;
    } catch (const std::exception& e) {
        LogError(std::string("[TReportDataProvider.DoBuildResult]") + e.what());
        showInfo("下载报文异常。");
        return -1;
    }
}

// The pointer is borrowed from rows_ and must not be kept across a reload. An index out of range
// gives null.
TDeclareReportInfo* TReportDataProvider::Items(int index) const {
    return index >= 0 && index < Count() ? rows_[static_cast<std::size_t>(index)].get() : nullptr;
}

// Only the period rows move; the returns inside each keep their order. Both directions use a
// strict comparison, as stable_sort requires: negating the ascending test would make equal periods
// compare as less than each other.
void TReportDataProvider::Sort(bool ascending) {
    std::stable_sort(rows_.begin(), rows_.end(), [ascending](const auto& a, const auto& b) {
        const int c = compareText(a->SDYF, b->SDYF);
        return ascending ? c < 0 : c > 0;
    });
}

// ---- detail rows ---------------------------------------------------------------------------------

double RoundPrice(double value) { return std::round(value * 1e6) / 1e6; }

// Gives the shortest text that reads back as the same double, so 0.1 stays "0.1". to_chars writes
// no terminator, hence the string is built from the end pointer.
std::string ShortestDecimal(double value) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, value);
    return std::string(buf, r.ptr);
}

// MGJSJG is handled here and every other property goes to the base class. Commas are dropped and
// six decimals kept: "1,234.5678916" is stored as 1234.567892. An empty text stores 0, and other
// unreadable text throws.
void TXSGZRKJInfo::SetPropValueByName(const std::string& name, const std::string& value) {
    if (!sameText(name, "MGJSJG")) return TMXInfo::SetPropValueByName(name, value);
    double v = 0;
    const std::string t = trim(replaceAll(value, ",", ""));
    if (!t.empty() && !tryParseFloat(t, v))
        throw std::invalid_argument("给[TXSGZRKJInfo.MGJSJG]属性赋值异常，[" + value + "]不是正确的浮点数据格式。");
    MGJSJG = RoundPrice(v);
}

void TXSGZRKJInfo::GetPropValueByName(const std::string& name, std::string& out) {
    if (!sameText(name, "MGJSJG")) return TMXInfo::GetPropValueByName(name, out);
    char buf[64];
    // Always six decimals, matching the rounding done when the value is set: 12.5 comes out as
    // "12.500000".
    std::snprintf(buf, sizeof buf, "%.6f", MGJSJG);
    out = buf;
}

TDataProvider::TDataProvider(std::string bblb) : bblb_(std::move(bblb)) {}

bool TDataProvider::InitColumns() {
    TraceScope trace("TDataProvider.InitColumns");
    try {
        std::string folder;
        if (auto sub = GetGlobalSubAppInfo()) sub->GetColumnInfoPath(folder);
        std::string file;
        // The name is appended without a separator, so the folder has to end with one. A bblb_
        // outside both branches leaves file empty and ends in the message below.
        if (IsComprehensiveLayout(bblb_)) file = folder + "QWT_Query_ZHSDYKYJB.dat";
        else if (bblb_ == "SB0636") file = folder + "QWT_Query_XSGZRKJB.dat";
        // With an error code, exists() returns false on a file system error instead of throwing.
        std::error_code ec;
        if (file.empty() || !std::filesystem::exists(file, ec)) {
            showInfo("列信息配置不存在，请检查系统环境是否完整。");
            return false;
        }
        auto columns = makeCom<TColumnInfos>();
        if (!columns->Init(file)) {
            showInfo("列信息配置初始化出错。");
            return false;
        }
        // Assigned only after Init succeeded, so a failed attempt keeps the columns held before.
        columns_ = columns;
        return true;
    } catch (const std::exception& e) {
        LogError(std::string("[TDataProvider.InitColumns]") + e.what());
        return false;
    }
}

int TDataProvider::LoadData(const std::string& sblsh, const std::string& sdyf, const std::string& sdxmdm,
                            const std::string& nsrxm, const std::string& sfzjlxdm, const std::string& sfzjhm) {
    TraceScope trace("TDataProvider.LoadData");
    try {
        auto manager = GetQWTQueryManager();
        if (!manager) throw std::runtime_error("创建查询管理接口失败！");
        std::string yzpzzlDm, ywlxDm;
        // The two codes the service needs are looked up from bblb_; the caller supplies only the
        // return's number, its period and the filters, which are passed on unchanged even when
        // empty.
        manager->GetYzpzzlDm(bblb_, yzpzzlDm);
        manager->GetYwlxDm(bblb_, ywlxDm);
        const report_json request{{"sblsh", sblsh},   {"sdyf", sdyf},         {"yzpzzlDm", yzpzzlDm},
                                  {"ywlxDm", ywlxDm}, {"sdxmdm", sdxmdm},     {"nsrxm", nsrxm},
                                  {"sfzjlxdm", sfzjlxdm}, {"sfzjhm", sfzjhm}, {"bblb", bblb_}};
        std::string answer;
        if (manager->QueryDeclareDetail(request.dump(), answer, progressView().get()) != 0) {
            showInfo(managerError(manager.get()));
            return -1;
        }
        return DoBuildResult(answer);
    } catch (const std::exception& e) {
        LogError(std::string("[TDataProvider.LoadData]") + e.what());
        return -1;
    }
}

int TDataProvider::DoBuildResult(const std::string& answer) {
    TraceScope trace("TDataProvider.DoBuildResult");
    try {
        bool tooDeep = false;
        const auto doc = ParseBoundedJson<report_json>(answer, &tooDeep);
        const report_json* data = doc.is_object() && doc.contains("data") ? &doc["data"] : nullptr;
        if (!data || !data->is_array()) throw std::runtime_error("申报明细报文缺少data数组。");
        // Cleared only once the answer has proved to hold a data array; an answer without one
        // leaves the earlier records in place.
        records_.clear();
        for (const auto& element : *data) {
            ComPtr<TMXInfo> record;
            if (IsComprehensiveLayout(bblb_)) record = makeCom<TZHSDYKYJInfo>();
            else if (bblb_ == "SB0636") record = makeCom<TXSGZRKJInfo>();
            else continue;
            // The record's own properties drive the filling: members it does not know are ignored,
            // and a property that is absent or null keeps its initial value.
            const int count = record->GetPropCount();
            for (int i = 0; i < count; ++i) {
                std::string name;
                record->GetPropName(i, name);
                auto it = element.find(name);  // exactly the property's name: "nsrxm" fills nothing
                if (it == element.end() || it->is_null()) continue;
                // Numbers are passed as their JSON text, so the property's setter does the
                // parsing. If it throws, the load ends with -1.
                record->SetPropValueByName(name, it->is_string() ? it->get<std::string>() : it->dump());
            }
            records_.push_back(record);
        }
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[TDataProvider.DoBuildResult]") + e.what());
        return -1;
    }
}

}  // namespace qwt::query
