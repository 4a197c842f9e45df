// The month's summary: head count, record count and tax totals over every comprehensive-income
// item, written into the current month's declaration record. The record is changed on a copy and
// taken over only once the whole summary has been saved.
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/info/progress.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/moneysum.h"
#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/records/category_manager.h"

namespace qwt::wagetax {

namespace {

// A statement under construction: text and the values of its "?" marks, in order.
struct SummaryStatement {
    std::string sql;
    SqlValues values;

    void keyed(const std::string& text, std::int64_t agent, const std::string& month) {
        sql += text;
        values.emplace_back(agent);
        values.emplace_back(month);
    }
};

// One row of the five totals of an item whose income and withheld tax come from its detail table
// and whose tax amounts come from its result table.
void addFivePart(SummaryStatement& s, const std::string& detail, const std::string& result, std::int64_t agent,
                 const std::string& month, const char* incomeSum = "SUM(SRE)") {
    auto sub = [&](const char* sum, const char* name, const std::string& table) {
        s.keyed(std::string("(SELECT ") + sum + " + 0.0 AS " + name + " FROM " + table +
                    " WHERE KJYWRID = ? AND SDYF = ?)",
                agent, month);
    };
    s.sql += "SELECT SRE, YNSE, YINGKJSE, YKJSE, YBTSE FROM (";
    sub(incomeSum, "SRE", detail);
    s.sql += ", ";
    sub("SUM(YNSE)", "YNSE", result);
    s.sql += ", ";
    sub("SUM(YINGKJSE)", "YINGKJSE", result);
    s.sql += ", ";
    sub("SUM(YKJSE)", "YKJSE", detail);
    s.sql += ", ";
    sub("SUM(YBTSE)", "YBTSE", result);
    s.sql += ")";
}

// Runs the statement on the query; false with the error set and the statement logged.
bool openSummary(IDBQuery* query, const SummaryStatement& s, IErrorInfo* error) {
    std::string reason;
    if (OpenBound(query, s.sql, s.values, reason)) return true;
    if (error) error->SetError(1, DbFailureMessage(kDbFailed, reason));
    LogError(Format("TYKYJTaxCalcManager.DoSummarize 执行SQL【%s】异常，原因：%s。", s.sql, reason));
    return false;
}

struct Totals {
    Currency sre, ynse, yingkjse, ykjse, ybtse;
};

// Each statement row's totals added up; a table's sum or the month's total past the range of money
// refuses naming the total, before anything is written.
void addRows(IDBQuery* query, Totals& totals) {
    RowReader row(query);
    const auto add = [&row](Currency& total, const char* column, const char* what) {
        total = SumAdd(total, SumRead([&] { return row.amount(column); }, what), what);
    };
    for (; row.valid() && !query->Eof(); query->Next()) {
        add(totals.sre, "SRE", "本月收入额");
        add(totals.ynse, "YNSE", "本月应纳税额");
        add(totals.yingkjse, "YINGKJSE", "本月应扣缴税额");
        add(totals.ykjse, "YKJSE", "本月已扣缴税额");
        add(totals.ybtse, "YBTSE", "本月应补（退）税额");
    }
}

}  // namespace

bool TYKYJTaxCalcManager::Summarize(IProgressView* progress) {
    TraceScope trace("TYKYJTaxCalcManager.Summarize");
    try {
        auto declare = CalcDeclareManager();
        if (!declare) throw std::runtime_error("创建申报管理接口失败！");
        ComPtr<IQWT_DeclareInfo> copy;
        declare->NewDeclareInfo(copy);
        if (!copy) {
            ComPtr<IErrorInfo> cause;
            declare->GetErrorInfo(cause);
            if (cause) errorInfo_->Assign(cause.get());
            return false;
        }
        ComPtr<IQWT_DeclareInfo> current;
        declare->GetDeclareInfo(current);
        if (current) {
            copy->CopyFrom(current.get());
        } else {
            // No record of the month yet: the summary makes the current month's.
            copy->SetKJYWRID(CurrentAgentId());
            copy->SetSDYF(CalcMonth());
        }
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        if (!DoInit(view.get())) return false;
        if (!DoSummarize(copy.get(), view.get())) return false;
        if (current) current->CopyFrom(copy.get());
        return true;
    } catch (const std::exception& e) {
        ReportCaught(errorInfo_.get(), CalcTag("Summarize"), e.what());
    } catch (...) {
        ReportCaught(errorInfo_.get(), CalcTag("Summarize"), "未知异常");
    }
    return false;
}

bool TYKYJTaxCalcManager::DoSummarize(IQWT_DeclareInfo* info, IProgressView*) {
    TraceScope trace("TYKYJTaxCalcManager.DoSummarize");
    try {
        if (!info) throw std::invalid_argument("未指定申报信息。");
        auto db = CalcDB();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);

        // Head count: payees with any detail row of the month.
        const std::int64_t agent = CurrentAgentId();
        const std::string month = CalcMonth();
        using K = CalcItemKind;
        SummaryStatement count;
        count.sql = "SELECT COUNT(1) AS COUNT FROM (";
        bool first = true;
        for (K kind : {K::Wage, K::Labor, K::QNJ, K::NJLQ, K::TQTX, K::JCLDHTYCXBC, K::YQFZRSR, K::GQJL, K::DWDJXZGSF,
                       K::NTBC, K::SSDYXSYYLJ}) {
            if (!first) count.sql += " UNION ";
            first = false;
            count.keyed("SELECT DISTINCT NSRID FROM " + DetailTableOf(kind) + " WHERE KJYWRID = ? AND SDYF = ?", agent,
                        month);
        }
        count.sql += ")";
        if (!openSummary(query.get(), count, errorInfo_.get())) return false;
        std::int64_t payees = 0;
        {
            RowReader row(query.get());
            if (row.valid() && !query->Eof()) payees = row.integer("COUNT");
        }
        query->Close();

        // Record count: what the item managers report (annuity receipts are not among them).
        std::int32_t records = 0;
        for (K kind : {K::Wage, K::Labor, K::Royalty, K::Franchise, K::QNJ, K::JCLDHTYCXBC, K::YQFZRSR, K::TQTX,
                       K::GQJL, K::DWDJXZGSF, K::NTBC, K::SSDYXSYYLJ}) {
            auto manager = ItemManagerOf(kind);
            if (!manager) throw std::runtime_error("创建所得项目管理接口失败！");
            records += manager->GetSBCBSBRC();
        }

        // The totals over the record's own agent and month.
        const std::int64_t recordAgent = info->GetKJYWRID();
        std::string recordMonth;
        info->GetSDYF(recordMonth);
        SummaryStatement sums;
        sums.keyed(std::string("SELECT SUM(SRE) + 0.0 AS SRE, SUM(YNSE) + 0.0 AS YNSE, SUM(YINGKJSE) + 0.0 AS "
                               "YINGKJSE,  SUM(YKJSE) + 0.0 AS YKJSE, SUM(YBTSE) + 0.0 AS YBTSE FROM ") +
                       kGzxjJsb + " WHERE KJYWRID = ? AND SDYF = ?",
                   recordAgent, recordMonth);
        for (K kind : {K::Labor, K::QNJ, K::NJLQ, K::JCLDHTYCXBC, K::YQFZRSR, K::TQTX}) {
            sums.sql += " UNION ALL ";
            addFivePart(sums, DetailTableOf(kind), ResultTableOf(kind), recordAgent, recordMonth);
        }
        sums.sql += " UNION ALL ";
        addFivePart(sums, DetailTableOf(K::GQJL), ResultTableOf(K::GQJL), recordAgent, recordMonth,
                    "SUM(SRE + LJSRE)");
        sums.sql += " UNION ALL ";
        sums.keyed(std::string("SELECT 0.0 AS SRE, SUM(YNSE) + 0.0 AS YNSE, SUM(YINGKJSE) + 0.0 AS YINGKJSE, 0.0 AS "
                               "YKJSE, SUM(YBTSE) + 0.0 AS YBTSE FROM ") +
                       kFgzxjLjJsb + " WHERE KJYWRID = ? AND SDYF = ?",
                   recordAgent, recordMonth);
        if (!openSummary(query.get(), sums, errorInfo_.get())) return false;
        Totals totals;
        addRows(query.get(), totals);
        query->Close();

        SummaryStatement more;
        first = true;
        for (K kind : {K::DWDJXZGSF, K::NTBC, K::SSDYXSYYLJ}) {
            if (!first) more.sql += " UNION ALL ";
            first = false;
            addFivePart(more, DetailTableOf(kind), ResultTableOf(kind), recordAgent, recordMonth);
        }
        if (!openSummary(query.get(), more, errorInfo_.get())) return false;
        addRows(query.get(), totals);
        query->Close();

        // Written only now, so that a failed statement leaves the record as it was.
        info->SetSBRS(static_cast<std::int32_t>(payees));
        info->SetSBRC(records);
        info->SetSRE(totals.sre);
        info->SetYNSE(totals.ynse);
        info->SetYINGKJSE(totals.yingkjse);
        info->SetYKJSE(totals.ykjse);
        info->SetYBTSE(totals.ybtse);

        auto declare = CalcDeclareManager();
        if (!declare) throw std::runtime_error("创建申报管理接口失败！");
        if (declare->SaveDeclareInfo(info) == 0) return true;
        // The view asks this manager why the summary failed: hand on the declaration manager's reason.
        ComPtr<IErrorInfo> cause;
        declare->GetErrorInfo(cause);
        if (cause) errorInfo_->Assign(cause.get());
        return false;
    } catch (const SumOverflow& e) {
        // The clerk's own message, without the operation's name.
        LogError("[" + CalcTag("DoSummarize") + "]" + e.what());
        errorInfo_->SetError(kCaughtException, e.what());
    } catch (const std::exception& e) {
        ReportCaught(errorInfo_.get(), CalcTag("DoSummarize"), e.what());
    } catch (...) {
        ReportCaught(errorInfo_.get(), CalcTag("DoSummarize"), "未知异常");
    }
    return false;
}

}  // namespace qwt::wagetax
