/*
 * Adds up the month's income over the tables of the enabled item managers and stores the result in
 * the declaration record. The item managers come in through the installed store, which also reads
 * and writes their summary rows; its Summarize fetches the current record and hands it to the free
 * function of that name. SummedCopy does the arithmetic on a copy, which is saved before the
 * caller's record is touched, and SummaryOutdated uses the same sums for a comparison without
 * saving. A caller that has just saved a table can pass its totals along and spare that table a
 * second read. The table list is shared by all of this and kept until it is reset.
 */
#include "nonres/core/declare/summarize.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/nonresmgr.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/moneysum.h"
#include "nonres/core/declare/declare_manager.h"
#include "nonres/core/declare/declare_schema.h"
#include "nonres/core/records/declareinfo.h"
#include "nonres/core/declare/sbcb.h"
#include "nonres/core/managers/base.h"

namespace qwt::nonres {

namespace {

std::vector<std::string> g_summaryTables;  // built on the first summary, once per load

// A statement of the summary that did not open: the text the user is told.
struct DbFailure {
    std::string text;
};

// The main tables of the enabled item managers of the enabled report categories, each once.
void collectSummaryTables() {
    ComPtr<IQWT_FJM_CategoryManager> category = qwt::GetFJMCategoryManager();
    if (!category) throw ServiceError("创建填写报表模式管理接口失败！");
    ComPtr<IQWT_FJM_CategoryItems> categories;
    category->GetCategoryItems(categories);
    for (int c = 0; categories && c < categories->GetCount(); ++c) {
        ComPtr<IQWT_FJM_CategoryItem> group;
        categories->GetItem(c, group);
        // A disabled category drops all its report items, even those that are enabled themselves.
        if (!group || !group->GetEnable()) continue;
        ComPtr<IQWT_FJM_ReportItems> rows;
        group->GetReportItems(rows);
        for (int r = 0; rows && r < rows->GetCount(); ++r) {
            ComPtr<IQWT_FJM_ReportItem> row;
            rows->GetItem(r, row);
            if (!row || !row->GetEnable()) continue;
            ComPtr<IBusinessObject> manager;
            row->GetManager(manager);
            auto items = manager.as<IQWT_FJM_TaxItemManager>();
            // A report item whose manager is missing or does not keep tax items has no table to
            // add up.
            if (!items) continue;
            std::string table;
            items->GetTableName(table);
            // Two report items may name the same table; listed twice, its amounts would be
            // doubled.
            if (!table.empty() && std::find(g_summaryTables.begin(), g_summaryTables.end(), table) == g_summaryTables.end())
                g_summaryTables.push_back(table);
        }
    }
}

// Opens sql or fails the summary with the generic text and the statement in the log.
void openSummaryQuery(IDBQuery* query, const std::string& sql, const BoundValues& values) {
    // The full reason and statement go to the log here, so the handler of DbFailure only passes
    // the text on.
    std::string reason;
    if (OpenQuery(query, sql, values, reason)) return;
    LogError(Format("f_QWT_FJM_DeclareImpl.Summarize 执行SQL【%s】异常，原因：%s。", sql, reason));
    throw DbFailure{DbFailureMessage(kFJMDeclareDbFailed, reason)};
}

std::string declaredTotalName(std::size_t i) {
    return std::string(kFJMDeclaredTotalPrefix) + kFJMDeclaredTotals[i].label;
}

Currency summaryMoney(IDBRecord* row, std::size_t i) {
    ComPtr<IDBValue> v;
    // SUM over no rows is NULL, and adding 0.0 leaves it NULL, so a table without rows in the
    // month arrives here and counts as zero. Other values go through SumOfDouble, which is given
    // the total's name for its refusal.
    if (!row->GetValueByName(kFJMDeclaredTotals[i].column, v) || !v || v->IsNull()) return Currency();
    return SumOfDouble(v->AsFloat(), declaredTotalName(i));
}

std::int32_t summaryCount(IDBRecord* row, int index) {
    ComPtr<IDBValue> v;
    if (!row->GetValueByIndex(index, v) || !v || v->IsNull()) return 0;
    return static_cast<std::int32_t>(v->AsInteger());
}

// Each summary table's totals of the month, in the tables' order: the saved table's as its save
// read them (saved, when given), every other one's by one statement. The table names come from
// the item managers, never from outside; every value is bound.
std::vector<FJMTableTotals> monthTotals(IDBQuery* query, std::int64_t agent, const std::string& sdyf,
                                        const FJMTableTotals* saved) {
    std::vector<FJMTableTotals> out(g_summaryTables.size());
    std::vector<std::size_t> read;  // the tables the statement reads, in its order
    std::string sql;
    BoundValues values;
    for (std::size_t t = 0; t < g_summaryTables.size(); ++t) {
        out[t].table = g_summaryTables[t];
        // The totals of the table just saved are taken as they are, and the table stays out of the
        // statement. Its place in out is kept, so the result still follows g_summaryTables.
        if (saved && saved->table == g_summaryTables[t]) {
            out[t] = *saved;
            continue;
        }
        // UNION ALL and not UNION: two tables with equal totals would otherwise melt into one row,
        // and each later row would be credited to the wrong table.
        if (!sql.empty()) sql += " UNION ALL ";
        sql += "SELECT COUNT(NSRID) AS SBRC";
        for (const auto& total : kFJMDeclaredTotals) sql += Format(", SUM(%s) + 0.0 AS %s", total.column, total.column);
        sql += " FROM " + g_summaryTables[t] + " WHERE KJYWRID = ? AND SDYF = ?";
        // Two values for each SELECT, added in the same turn as its text so that they stay in step
        // with the question marks.
        values.emplace_back(agent);
        values.emplace_back(sdyf);
        read.push_back(t);
    }
    // With the saved table as the only one there is no statement to run.
    if (read.empty()) return out;
    openSummaryQuery(query, sql, values);
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    // Result rows are matched to tables by position. With tables A, B and C and B saved, read
    // holds 0 and 2, so the second row goes to out[2], the totals of C.
    for (std::size_t r = 0; row && !query->Eof() && r < read.size(); query->Next(), ++r) {
        FJMTableTotals& totals = out[read[r]];
        totals.withPayee = summaryCount(row.get(), 0);
        for (std::size_t i = 0; i < kFJMDeclaredTotalCount; ++i) totals.sums[i] = summaryMoney(row.get(), i);
    }
    query->Close();
    return out;
}

// The month's payees over every summary table, each once: the saved table's count when no other
// table has a payee id in the month and all the saved table's rows were counted, else a count of
// the ids of every table.
std::int32_t monthPayees(IDBQuery* query, std::int64_t agent, const std::string& sdyf,
                         const std::vector<FJMTableTotals>& tables, const FJMTableTotals* saved) {
    // Payees cannot be added up by table, since one person may have rows in several. The saved
    // count serves only while no other table has a row with a payee id; a negative count means it
    // cannot be used. For example, 5 payees in the saved table and none elsewhere give 5 without a
    // query.
    if (saved && saved->payees >= 0 &&
        std::all_of(tables.begin(), tables.end(),
                    [&](const FJMTableTotals& t) { return t.table == saved->table || t.withPayee == 0; }))
        return saved->payees;
    std::string persons;
    BoundValues values;
    for (const std::string& table : g_summaryTables) {
        // Here UNION is wanted: an id found in two tables comes out once. COUNT(NSRID) then leaves
        // out a null id.
        if (!persons.empty()) persons += " UNION ";
        persons += "SELECT DISTINCT NSRID FROM " + table + " WHERE KJYWRID = ? AND SDYF = ?";
        values.emplace_back(agent);
        values.emplace_back(sdyf);
    }
    openSummaryQuery(query, "SELECT COUNT(NSRID) FROM (" + persons + ")", values);
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    const std::int32_t payees = row && !query->Eof() ? summaryCount(row.get(), 0) : 0;
    query->Close();
    return payees;
}

// The declaration summary and the month's record, as the item managers reach them.
class FJMDeclareSummaryStore : public FJMSummaryStore {
public:
    bool Read(const std::string& month, const std::string& sdxm, FJMItemSummary& out, std::string& reason) override {
        ComPtr<IQWT_FJM_SBCBItem> row;
        // A null manager is the sign of failure, with reason already filled in by summaryRow;
        // otherwise row is set and can be read without a test.
        ComPtr<IQWT_FJM_SBCBManager> manager = summaryRow(month, sdxm, row, reason);
        if (!manager) return false;
        out.SBRS = row->GetSBRS();
        out.SBRC = row->GetSBRC();
        out.SRE = row->GetSRE();
        out.MSSD = row->GetMSSD();
        out.YNSE = row->GetYNSE();
        out.YBTSE = row->GetYBTSE();
        out.YKJSE = row->GetYKJSE();
        out.YINGKJSE = row->GetYINGKJSE();
        return true;
    }

    bool Write(const std::string& month, const std::string& sdxm, const FJMItemSummary& summary,
               std::string& reason) override {
        ComPtr<IQWT_FJM_SBCBItem> row;
        // The row is looked up first and then overwritten, so a value not set below stays as the
        // lookup gave it.
        ComPtr<IQWT_FJM_SBCBManager> manager = summaryRow(month, sdxm, row, reason);
        if (!manager) return false;
        row->SetKJYF(month);
        row->SetSBRS(summary.SBRS);
        row->SetSBRC(summary.SBRC);
        row->SetSRE(summary.SRE);
        row->SetMSSD(summary.MSSD);
        row->SetYNSE(summary.YNSE);
        row->SetYBTSE(summary.YBTSE);
        row->SetYKJSE(summary.YKJSE);
        row->SetYINGKJSE(summary.YINGKJSE);
        // SaveObject answers 0 for success; otherwise the text is taken from the manager's error
        // object.
        if (manager->SaveObject(row.get(), "SAVETYPE=INSERT", nullptr) == 0) return true;
        reason = errorText(manager.get());
        return false;
    }

    bool Summarize(const FJMTableTotals* saved, std::string& reason) override {
        ComPtr<IQWT_FJM_CategoryManager> category = qwt::GetFJMCategoryManager();
        ComPtr<IFJMDeclareManager> declare;
        if (category) category->GetDeclareManager(declare);
        if (!declare) {
            reason = "创建非居民申报管理接口失败！";
            return false;
        }
        ComPtr<IQWT_DeclareInfo> current;
        declare->GetDeclareInfo(current);
        ComPtr<IErrorInfo> error;
        declare->GetErrorInfo(error);
        // The namespace is spelled out because this method's own name hides the free function. The
        // manager's error object is passed in, so the text of a refusal can be read from it
        // afterwards.
        if (current && nonres::Summarize(current.get(), error.get(), saved)) return true;
        std::string text;
        if (error) error->GetErrorMsg(text);
        // Covers refusals that leave no text, such as an empty table list.
        reason = text.empty() ? std::string("汇总申报信息失败。") : text;
        return false;
    }

    bool IsDeclared(const std::string& month) override { return FJMMonthDeclared(month); }

private:
    static std::string errorText(IQWT_FJM_SBCBManager* manager) {
        ComPtr<IErrorInfo> error;
        manager->GetErrorInfo(error);
        std::string text;
        if (error) error->GetErrorMsg(text);
        return text;
    }

    static ComPtr<IQWT_FJM_SBCBManager> summaryRow(const std::string& month, const std::string& sdxm,
                                                  ComPtr<IQWT_FJM_SBCBItem>& row, std::string& reason) {
        ComPtr<IQWT_FJM_SBCBManager> manager;
        GetFJMSBCBManager(manager);
        if (!manager) {
            reason = "创建申报从表管理接口失败！";
            return {};
        }
        // Both the result code and the row are checked, so callers never get a manager together
        // with a null row.
        if (manager->GetSBCBItem(row, month, sdxm) != 0 || !row) {
            reason = errorText(manager.get());
            return {};
        }
        return manager;
    }
};

FJMDeclareSummaryStore g_fjmSummaryStore;

}  // namespace

// Makes the next summary collect the tables again. Until then a category or manager that is
// switched on or off makes no difference to the sums.
void ResetSummaryTables() { g_summaryTables.clear(); }

void InstallFJMSummaryStore() { SetFJMSummaryStore(&g_fjmSummaryStore); }

void RemoveFJMSummaryStore() {
    // Takes the store out only if it is still this one; a store set by someone else stays in
    // place.
    if (GetFJMSummaryStore() == &g_fjmSummaryStore) SetFJMSummaryStore(nullptr);
    ResetSummaryTables();
}

namespace {

// A copy of the record with the totals of its month's rows; raises what the sums refuse.
ComPtr<IQWT_DeclareInfo> SummedCopy(IQWT_DeclareInfo* declare, const FJMTableTotals* saved) {
    std::string sdyf;
    declare->GetSDYF(sdyf);
    const std::int64_t agent = FJMCurrentAgent();
    // A save's totals of another month or agent are not this record's.
    if (saved && (saved->month != sdyf || saved->agent != agent)) saved = nullptr;

    // The sums go into a copy that starts with all the record's values, so a refusal halfway
    // leaves the caller's record as it was.
    ComPtr<IQWT_DeclareInfo> copy = NewFJMDeclareInfo();
    copy->CopyFrom(declare);
    ComPtr<IDBMechanism> db = FJMDeclareDatabase();
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    const std::vector<FJMTableTotals> tables = monthTotals(query.get(), agent, sdyf, saved);
    // Each table's totals, added up; past the range of money refuses naming the total.
    std::int32_t sbrc = 0;
    Currency sums[kFJMDeclaredTotalCount];
    for (const FJMTableTotals& t : tables) {
        // A saved table may bring a refusal in place of usable sums; it is raised here before
        // anything is added.
        if (!t.refused.empty()) RefuseSum(t.refused);
        // Counts rows with a payee id, not persons: one payee with three rows adds 3 here and 1 to
        // SBRS.
        sbrc += t.withPayee;
        for (std::size_t i = 0; i < kFJMDeclaredTotalCount; ++i)
            sums[i] = SumAdd(sums[i], t.sums[i], declaredTotalName(i));
    }
    copy->SetSBRS(monthPayees(query.get(), agent, sdyf, tables, saved));
    copy->SetSBRC(sbrc);
    // The positions are those of kFJMDeclaredTotals. A change of order there has to be repeated in
    // these five lines, or amounts land in the wrong fields without any error.
    copy->SetSRE(sums[0]);
    copy->SetYNSE(sums[1]);
    copy->SetYINGKJSE(sums[2]);
    copy->SetYKJSE(sums[3]);
    copy->SetYBTSE(sums[4]);
    return copy;
}

}  // namespace

// Sums the month of declare, saves the result and only then updates declare. False means that
// declare is unchanged; the reason is in error when one was given and a text exists. saved may be
// null, in which case each table is read from the database.
bool Summarize(IQWT_DeclareInfo* declare, IErrorInfo* error, const FJMTableTotals* saved) {
    auto fail = [&](std::int32_t code, const std::string& text) {
        if (error) error->SetError(code, text);
        return false;
    };
    if (!declare) {
        LogError("f_QWT_FJM_DeclareImpl.Summarize ADeclare = nil");
        return fail(1, "未指定申报信息。");
    }
    // Checked before any work, because only a non-resident record has its month in these tables.
    if (!queryAs<IFJMDeclareInfo>(declare)) {
        LogError("f_QWT_FJM_DeclareImpl.Summarize not Supports(ADeclare, IFJMDeclareInfo, LDeclare)");
        return fail(1, "参数异常，不是有效的非居民申报信息。");
    }
    try {
        if (g_summaryTables.empty()) collectSummaryTables();
        // No enabled manager has a table. This is refused without setting an error, so the caller
        // needs a text of its own.
        if (g_summaryTables.empty()) return false;
        ComPtr<IQWT_DeclareInfo> copy = SummedCopy(declare, saved);

        ComPtr<IQWT_FJM_CategoryManager> category = qwt::GetFJMCategoryManager();
        ComPtr<IFJMDeclareManager> manager;
        if (category) category->GetDeclareManager(manager);
        if (!manager) throw ServiceError("创建非居民申报管理接口失败！");
        if (manager->SaveDeclareInfo(copy.get()) != 0) {
            ComPtr<IErrorInfo> reason;
            manager->GetErrorInfo(reason);
            // The store passes in the manager's own error object, so both pointers can be the
            // same; the text is then in place already and must not be assigned to itself.
            if (error && reason && reason.get() != error) error->Assign(reason.get());
            return false;
        }
        // Copied back only after the save succeeded, so that the record in memory does not run
        // ahead of the stored one.
        declare->CopyFrom(copy.get());
        return true;
    } catch (const DbFailure& e) {
        // DbFailure is not a std::exception and needs its own handler. It and SumOverflow give the
        // user a plain text under code 1; other exceptions carry the function's prefix and code
        // 1000001.
        return fail(1, e.text);
    } catch (const SumOverflow& e) {
        LogError(std::string("[f_QWT_FJM_DeclareImpl.Summarize]") + e.what());
        return fail(1, e.what());
    } catch (const std::exception& e) {
        const std::string text = std::string("[f_QWT_FJM_DeclareImpl.Summarize]") + e.what();
        LogError(text);
        return fail(1000001, text);
    }
}

// Tells whether the rows have changed since the record was summed, by summing again and comparing
// the two counts and five amounts. Nothing is saved. Unlike Summarize it catches nothing, so a
// failed query or an overflowing sum reaches the caller as an exception.
bool SummaryOutdated(IQWT_DeclareInfo* declare) {
    if (!declare) return false;
    if (g_summaryTables.empty()) collectSummaryTables();
    // Without tables there is nothing to compare with, and the record passes as up to date.
    if (g_summaryTables.empty()) return false;
    // No saved totals are passed, so the comparison rests on what the database holds now.
    ComPtr<IQWT_DeclareInfo> fresh = SummedCopy(declare, nullptr);
    return fresh->GetSBRS() != declare->GetSBRS() || fresh->GetSBRC() != declare->GetSBRC() ||
           fresh->GetSRE() != declare->GetSRE() || fresh->GetYNSE() != declare->GetYNSE() ||
           fresh->GetYINGKJSE() != declare->GetYINGKJSE() || fresh->GetYKJSE() != declare->GetYKJSE() ||
           fresh->GetYBTSE() != declare->GetYBTSE();
}

}  // namespace qwt::nonres
