/*
 * Checks an agent's stored deduction records for one year and reports what it finds as lines of
 * text. Both entry points load the records grouped by payee, settle which payees to look at and
 * how to name them, then walk that list while moving the progress view. CheckCollectedTwice passes
 * a payee's records together to DuplicateFindings, which compares them month by month;
 * RecalcPayeeDeductions passes them singly to RecordRefusal, which tests amount, period and flag.
 * Both return 0 for no findings, 1 with the findings joined in the error object, and -1 when the
 * check itself could not be done.
 */
#include "platform/hostsvc/zxfjkc/prefill.h"

#include <array>
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <utility>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/log.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::zxfjkc_service {

bool IsYear(const std::string& year);  // the service's own test of a year text

namespace prefill_detail {

constexpr const char* kDeductions = "QWT_ZXFJKC_KCJEB";
// The two housing kinds have names of their own because DuplicateFindings also tests them against
// each other, besides testing each for repeats.
constexpr const char* kHousingLoan = "0204";
constexpr const char* kHousingRent = "0205";

// The kinds a payee holds once at a time: two records of one of them in a month are collected twice.
const std::pair<const char*, const char*> kSingleKinds[] = {
    {kHousingLoan, "住房贷款利息"}, {kHousingRent, "住房租金"}, {"0206", "赡养老人"}};

// A month count since year 0 of a stored day; nothing when the text is no day.
std::optional<int> MonthIndex(const std::string& text) {
    const std::string day = trim(text);
    ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
    if (day.empty() || !funcs) return std::nullopt;
    const double value = funcs->DateTextToDate(day);
    if (value <= 0) return std::nullopt;
    const DateParts parts = decodeDateTime(TDateTime(value));
    return parts.year * 12 + parts.month - 1;
}

// "1、2、3月"
std::string MonthList(const std::vector<int>& months) {
    std::string out;
    for (int m : months) out += (out.empty() ? "" : "、") + std::to_string(m);
    return out + "月";
}

// The year's stored records of the agent, by payee id in id order.
std::map<std::string, std::vector<DeductionRecord>> LoadRecords(std::int32_t agent, const std::string& year) {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw std::runtime_error("数据库连接不可用。");
    std::map<std::string, std::vector<DeductionRecord>> out;
    if (!db->TableExists(kDeductions)) return out;
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string error;
    const std::string sql = std::string("SELECT nsrid, kclx, kcyxqq, kcyxqz, kcje, ydbz FROM ") + kDeductions +
                            " WHERE kjywrid = ? AND bsnd = ? ORDER BY nsrid, rowid";
    if (!OpenQuery(query.get(), sql, {std::int64_t{agent}, year}, error))
        throw std::runtime_error("读取专项附加扣除信息失败：" + error);
    ComPtr<IDBRecord> record;
    query->GetRecord(record);
    // A value that cannot be fetched reads as empty text, so a gap in a row does not stop the
    // load; RecordRefusal later judges what is left.
    auto text = [&record](int index) {
        ComPtr<IDBValue> value;
        std::string s;
        if (record->GetValueByIndex(index, value) && value) value->AsText(s);
        return s;
    };
    for (; !query->Eof(); query->Next()) {
        DeductionRecord r;
        r.kclx = trim(text(1));
        r.from = text(2);
        r.to = text(3);
        r.amount = trim(text(4));
        long long flag = 0;
        // A flag that is not a number becomes -1, which is neither 0 nor 1, so RecordRefusal
        // reports it instead of taking it for a real setting.
        r.ydbz = tryParseInt(trim(text(5)), flag) ? flag : -1;
        out[text(0)].push_back(std::move(r));
    }
    query->Close();
    return out;
}

// The payees to look at, in order, with how each is named in a finding: the list's payees, or
// every payee with records (named from the staff register when it has them).
std::vector<std::pair<std::string, std::string>> PayeesToCheck(
    INsrItems* payees, const std::map<std::string, std::vector<DeductionRecord>>& records) {
    auto nameOf = [](INsrItem* payee, const std::string& nsrid) {
        if (!payee) return Format("人员编号【%s】", nsrid);
        std::string name, number;
        payee->GetXM(name);
        payee->GetZZHM(number);
        return Format("%s【%s】", name, number);
    };
    std::vector<std::pair<std::string, std::string>> out;
    // An empty list is treated like a missing one: both fall through to the payees that have
    // records.
    if (payees && payees->GetCount() > 0) {
        std::set<std::string> seen;
        for (int i = 0; i < payees->GetCount(); ++i) {
            ComPtr<INsrItem> payee;
            payees->GetNsrItem(i, payee);
            if (!payee) continue;
            std::string nsrid;
            payee->GetNSRID(nsrid);
            // A payee listed twice is taken once, at the first position, so the findings are not
            // repeated. Listed payees without records stay in the result, and the callers skip
            // them.
            if (seen.insert(nsrid).second) out.emplace_back(nsrid, nameOf(payee.get(), nsrid));
        }
        return out;
    }
    ComPtr<ITaxNsrManager> register_ = TryGetTaxNsrManager();
    for (const auto& [nsrid, rows] : records) {
        ComPtr<INsrItem> payee;
        // Without a register, or when it yields no payee, the pointer stays null and nameOf falls
        // back to the id.
        if (register_) register_->GetNsrItemByNsrid(nsrid, payee);
        out.emplace_back(nsrid, nameOf(payee.get(), nsrid));
    }
    return out;
}

void Step(IProgressView* progress, std::size_t i) {
    if (!progress) return;
    progress->SetPosition(static_cast<std::int32_t>(i));
    progress->ProcessMessages();
}

// Logs the failure, fills the error object if there is one and returns -1, so a caller can report
// and leave in a single return statement.
std::int32_t Failed(IErrorInfo* error, const char* operation, const std::string& what) {
    LogError(std::string("[TZXFJKCCategoryManager.") + operation + "]" + what);
    if (error) error->SetError(1, what);
    return -1;
}

}  // namespace prefill_detail

namespace pd = prefill_detail;

// Gives the months 1 to 12 of the year that the record's period touches, both ends included; a
// partly covered month counts in full. A period from November 2023 to February 2024 has indexes
// 24286 to 24289, so for 2024 it yields months 1 and 2. An unreadable end, or an end before the
// start, yields none.
std::vector<int> CoveredMonths(const DeductionRecord& record, int year) {
    const auto from = pd::MonthIndex(record.from), to = pd::MonthIndex(record.to);
    std::vector<int> months;
    if (!from || !to) return months;
    for (int m = 1; m <= 12; ++m) {
        const int index = year * 12 + m - 1;
        if (*from <= index && index <= *to) months.push_back(m);
    }
    return months;
}

std::vector<std::string> DuplicateFindings(const std::vector<DeductionRecord>& records, int year) {
    // Slot 0 stays unused so that a month number can serve directly as the index. try_emplace
    // starts a new kind with zeros and leaves the counts of a known kind alone.
    std::map<std::string, std::array<int, 13>> held;  // kind -> records covering each month
    for (const auto& r : records) {
        auto& counts = held.try_emplace(r.kclx).first->second;
        for (int m : CoveredMonths(r, year)) ++counts[static_cast<std::size_t>(m)];
    }
    // Collects the months of one kind whose number and count pass the test. A kind without records
    // gives an empty list, because the loop condition checks the iterator before it is used.
    auto months = [&held](const std::string& kind, auto test) {
        std::vector<int> out;
        auto it = held.find(kind);
        for (int m = 1; it != held.end() && m <= 12; ++m)
            if (test(m, it->second[static_cast<std::size_t>(m)])) out.push_back(m);
        return out;
    };
    std::vector<std::string> findings;
    for (const auto& [kind, name] : pd::kSingleKinds) {
        // Two rent records for January to March and March to May give month 3 a count of 2, so
        // only March is reported.
        const auto twice = months(kind, [](int, int count) { return count >= 2; });
        if (!twice.empty()) findings.push_back(Format("%s在%s重复采集", name, pd::MonthList(twice)));
    }
    auto loanIn = [&held](int m) {
        auto it = held.find(pd::kHousingLoan);
        return it != held.end() && it->second[static_cast<std::size_t>(m)] > 0;
    };
    // The test runs over the rent counts and looks up the loan count for the same month, so one
    // record of each kind is enough for a finding, even though neither kind is held twice.
    const auto both = months(pd::kHousingRent, [&](int m, int count) { return count > 0 && loanIn(m); });
    if (!both.empty()) findings.push_back(Format("住房租金和住房贷款利息在%s同时采集", pd::MonthList(both)));
    return findings;
}

// Returns the reason for the first test that fails, in the order amount, period, flag, or an empty
// string when the record passes. The number is only used in the message and is counted from 1 by
// the caller.
std::string RecordRefusal(const DeductionRecord& r, int number) {
    const auto amount = Currency::parse(r.amount);
    // An amount of zero passes; only unreadable and negative amounts are refused.
    if (!amount || *amount < Currency())
        return Format("第%d条扣除信息的扣除金额【%s】无效。", number, r.amount);
    const auto from = pd::MonthIndex(r.from), to = pd::MonthIndex(r.to);
    ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
    // The order of the tests matters: MonthIndex yields a value only when the base functions
    // exist, so funcs is used only after both ends are known. Whole days are compared because
    // month indexes would miss a period from the 20th back to the 10th of the same month.
    if (!from || !to || funcs->DateTextToDate(trim(r.from)) > funcs->DateTextToDate(trim(r.to)))
        return Format("第%d条扣除信息的有效期【%s至%s】无效。", number, trim(r.from), trim(r.to));
    if (r.ydbz != 0 && r.ydbz != 1) return Format("第%d条扣除信息的扣除标志【%d】无效。", number, static_cast<int>(r.ydbz));
    return {};
}

std::int32_t CheckCollectedTwice(IErrorInfo* error, std::int32_t kjywrid, const std::string& year, INsrItems* payees,
                                 std::int32_t& result, IProgressView* progress) {
    TraceScope trace("TZXFJKCCategoryManager.CheckZXFJKC");
    // Set before anything can fail, so that an early return or an exception leaves -1 in the
    // output as well as in the return value.
    result = -1;
    if (error) error->Reset();
    try {
        if (kjywrid <= 0) return pd::Failed(error, "CheckZXFJKC", "未设置当前扣缴义务人。");
        if (!IsYear(year)) return pd::Failed(error, "CheckZXFJKC", "年度【" + year + "】无效。");
        const auto records = pd::LoadRecords(kjywrid, year);
        const auto checked = pd::PayeesToCheck(payees, records);
        if (progress) progress->Start("正在检查专项附加扣除信息", static_cast<std::int32_t>(checked.size()), "进度");
        std::vector<std::string> lines;
        // The conversion comes after the IsYear test, and DuplicateFindings needs the year as a
        // number to build month indexes.
        const int y = std::stoi(year);
        for (std::size_t i = 0; i < checked.size(); ++i) {
            pd::Step(progress, i);
            auto it = records.find(checked[i].first);
            if (it == records.end()) continue;
            for (const auto& finding : DuplicateFindings(it->second, y))
                lines.push_back(checked[i].second + "：" + finding);
        }
        // The result depends on the findings alone, so a caller that passes no error object still
        // learns from 1 that something was found.
        result = lines.empty() ? 0 : 1;
        if (result == 1 && error) error->SetError(1, join(lines, "\r\n"));
        return result;
    } catch (const std::exception& e) {
        return pd::Failed(error, "CheckZXFJKC", e.what());
    }
}

std::int32_t RecalcPayeeDeductions(IErrorInfo* error, INsrItems* payees, IProgressView* progress) {
    TraceScope trace("TZXFJKCCategoryManager.RecalcDeductions");
    if (error) error->Reset();
    try {
        ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
        if (!agent || agent->GetKJYWRID() <= 0) return pd::Failed(error, "RecalcDeductions", "未设置当前扣缴义务人。");
        ComPtr<ISystemBusinessInfo> periods = GetGlobalSystemBusinessInfo();
        if (!periods) return pd::Failed(error, "RecalcDeductions", "无法取得所属期信息。");
        std::string month;
        periods->GetSDYF(month);
        // The year is the first four characters of the month text, so "202403" gives "2024". A
        // shorter text gives a shorter string, which is left to IsYear to judge.
        const std::string year = month.substr(0, 4);
        if (!IsYear(year)) return pd::Failed(error, "RecalcDeductions", "所得月份【" + month + "】无效。");
        const auto records = pd::LoadRecords(agent->GetKJYWRID(), year);
        const auto checked = pd::PayeesToCheck(payees, records);
        if (progress) progress->Start("正在重新计算人员的扣除金额", static_cast<std::int32_t>(checked.size()), "进度");
        std::vector<std::string> lines;
        for (std::size_t i = 0; i < checked.size(); ++i) {
            pd::Step(progress, i);
            auto it = records.find(checked[i].first);
            if (it == records.end()) continue;
            // A refused record does not end the loop, so one run gathers the refusals of the
            // payee's other records too. The position n is shifted by one to give the number shown
            // in the message.
            for (std::size_t n = 0; n < it->second.size(); ++n) {
                const std::string refusal = RecordRefusal(it->second[n], static_cast<int>(n + 1));
                if (!refusal.empty()) lines.push_back(checked[i].second + "：" + refusal);
            }
        }
        if (lines.empty()) return 0;
        if (error) error->SetError(1, join(lines, "\r\n"));
        return 1;
    } catch (const std::exception& e) {
        // Exceptions such as those raised by LoadRecords end here and become the -1 result, so
        // they do not reach the caller.
        return pd::Failed(error, "RecalcDeductions", e.what());
    }
}

}  // namespace qwt::zxfjkc_service
