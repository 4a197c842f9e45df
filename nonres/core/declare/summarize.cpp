#include "nonres/core/declare/summarize.h"

#include <algorithm>
#include <exception>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/info/sqlbind.h"
#include "kernel/info/transaction.h"
#include "kernel/intf/nonresmgr.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/moneysum.h"
#include "nonres/core/declare/declare_manager.h"
#include "nonres/core/declare/declare_schema.h"
#include "nonres/core/declare/declareinfo.h"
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
            if (!items) continue;
            std::string table;
            items->GetTableName(table);
            if (!table.empty() && std::find(g_summaryTables.begin(), g_summaryTables.end(), table) == g_summaryTables.end())
                g_summaryTables.push_back(table);
        }
    }
}

// Opens sql or fails the summary with the generic text and the statement in the log.
void openSummaryQuery(IDBQuery* query, const std::string& sql, const BoundValues& values) {
    std::string reason;
    if (OpenQuery(query, sql, values, reason)) return;
    LogError(Format("f_QWT_FJM_DeclareImpl.Summarize 执行SQL【%s】异常，原因：%s。", sql, reason));
    throw DbFailure{DbFailureMessage(kFJMDeclareDbFailed, reason)};
}

Currency summaryMoney(IDBRecord* row, const char* name, const char* what) {
    ComPtr<IDBValue> v;
    if (!row->GetValueByName(name, v) || !v || v->IsNull()) return Currency();
    return SumOfDouble(v->AsFloat(), what);
}

std::int32_t summaryCount(IDBRecord* row, int index) {
    ComPtr<IDBValue> v;
    if (!row->GetValueByIndex(index, v) || !v || v->IsNull()) return 0;
    return static_cast<std::int32_t>(v->AsInteger());
}

// The declaration summary and the month's record, as the item managers reach them.
class FJMDeclareSummaryStore : public FJMSummaryStore {
public:
    bool Read(const std::string& month, const std::string& sdxm, FJMItemSummary& out, std::string& reason) override {
        ComPtr<IQWT_FJM_SBCBItem> row;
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
        if (manager->SaveObject(row.get(), "SAVETYPE=INSERT", nullptr) == 0) return true;
        reason = errorText(manager.get());
        return false;
    }

    bool Summarize(IProgressView*, std::string& reason) override {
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
        if (current && nonres::Summarize(current.get(), error.get())) return true;
        std::string text;
        if (error) error->GetErrorMsg(text);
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
        if (manager->GetSBCBItem(row, month, sdxm) != 0 || !row) {
            reason = errorText(manager.get());
            return {};
        }
        return manager;
    }
};

FJMDeclareSummaryStore g_fjmSummaryStore;

}  // namespace

void ResetSummaryTables() { g_summaryTables.clear(); }

void InstallFJMSummaryStore() { SetFJMSummaryStore(&g_fjmSummaryStore); }

void RemoveFJMSummaryStore() {
    if (GetFJMSummaryStore() == &g_fjmSummaryStore) SetFJMSummaryStore(nullptr);
    ResetSummaryTables();
}

bool Summarize(IQWT_DeclareInfo* declare, IErrorInfo* error) {
    auto fail = [&](std::int32_t code, const std::string& text) {
        if (error) error->SetError(code, text);
        return false;
    };
    if (!declare) {
        LogError("f_QWT_FJM_DeclareImpl.Summarize ADeclare = nil");
        return fail(1, "未指定申报信息。");
    }
    if (!queryAs<IFJMDeclareInfo>(declare)) {
        LogError("f_QWT_FJM_DeclareImpl.Summarize not Supports(ADeclare, IFJMDeclareInfo, LDeclare)");
        return fail(1, "参数异常，不是有效的非居民申报信息。");
    }
    try {
        if (g_summaryTables.empty()) collectSummaryTables();
        if (g_summaryTables.empty()) return false;
        std::string sdyf;
        declare->GetSDYF(sdyf);
        const std::int64_t agent = FJMCurrentAgent();
        // The table names come from the item managers, never from outside; every value is bound.
        std::string persons, totals;
        BoundValues values;
        for (const std::string& table : g_summaryTables) {
            if (!persons.empty()) {
                persons += " UNION ";
                totals += " UNION ALL ";
            }
            persons += "SELECT DISTINCT NSRID FROM " + table + " WHERE KJYWRID = ? AND SDYF = ?";
            totals += "SELECT COUNT(NSRID) AS SBRC, SUM(SRE) + 0.0 AS SRE, SUM(YNSE) + 0.0 AS YNSE, "
                      "SUM(YINGKJSE) + 0.0 AS YINGKJSE, SUM(YKJSE) + 0.0 AS YKJSE, SUM(YBTSE) + 0.0 AS YBTSE FROM " +
                      table + " WHERE KJYWRID = ? AND SDYF = ?";
            values.emplace_back(agent);
            values.emplace_back(sdyf);
        }
        persons = "SELECT COUNT(NSRID) FROM (" + persons + ")";

        ComPtr<IQWT_DeclareInfo> copy = NewFJMDeclareInfo();
        copy->CopyFrom(declare);
        ComPtr<IDBMechanism> db = FJMDeclareDatabase();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        openSummaryQuery(query.get(), persons, values);
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        copy->SetSBRS(row && !query->Eof() ? summaryCount(row.get(), 0) : 0);
        query->Close();

        openSummaryQuery(query.get(), totals, values);
        std::int32_t sbrc = 0;
        // Each table's totals, added up; past the range of money refuses naming the total.
        struct Total {
            const char* column;
            const char* what;
            Currency sum;
        };
        Total sums[] = {{"SRE", "申报表的收入额", {}},
                        {"YNSE", "申报表的应纳税额", {}},
                        {"YINGKJSE", "申报表的应扣缴税额", {}},
                        {"YKJSE", "申报表的已扣缴税额", {}},
                        {"YBTSE", "申报表的应补（退）税额", {}}};
        query->GetRecord(row);
        for (; row && !query->Eof(); query->Next()) {
            sbrc += summaryCount(row.get(), 0);
            for (Total& t : sums) t.sum = SumAdd(t.sum, summaryMoney(row.get(), t.column, t.what), t.what);
        }
        query->Close();
        copy->SetSBRC(sbrc);
        copy->SetSRE(sums[0].sum);
        copy->SetYNSE(sums[1].sum);
        copy->SetYINGKJSE(sums[2].sum);
        copy->SetYKJSE(sums[3].sum);
        copy->SetYBTSE(sums[4].sum);

        ComPtr<IQWT_FJM_CategoryManager> category = qwt::GetFJMCategoryManager();
        ComPtr<IFJMDeclareManager> manager;
        if (category) category->GetDeclareManager(manager);
        if (!manager) throw ServiceError("创建非居民申报管理接口失败！");
        if (manager->SaveDeclareInfo(copy.get()) != 0) {
            ComPtr<IErrorInfo> reason;
            manager->GetErrorInfo(reason);
            if (error && reason && reason.get() != error) error->Assign(reason.get());
            return false;
        }
        declare->CopyFrom(copy.get());
        return true;
    } catch (const DbFailure& e) {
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

}  // namespace qwt::nonres
