// Saving of a non-resident item manager's records: the save types, the insert-or-update marking,
// the record loop and its report, the month deletion and the refresh of the item's summary. A
// save runs in one transaction (a savepoint inside the caller's): what fails after the first
// statement takes the whole save back.
#include <exception>
#include <stdexcept>
#include <string>
#include <unordered_set>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/info/hostfuncs.h"
#include "kernel/info/progress.h"
#include "kernel/info/sqlbind.h"
#include "kernel/info/transaction.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/core/access.h"
#include "nonres/core/managers/base.h"

namespace qwt::nonres {

namespace {

bool summarizeDeclaration(IProgressView* progress, IErrorInfo* error) {
    FJMSummaryStore* store = GetFJMSummaryStore();
    if (!store) return true;
    std::string reason;
    if (store->Summarize(progress, reason)) return true;
    error->SetError(1, reason);
    return false;
}

}  // namespace

std::int32_t TQWT_FJM_TaxItemManager::SaveObjects(IQWT_FJM_TaxItems* items, std::string& command,
                                                  IProgressView* progress) {
    return SaveObjectsFrame(items, command, progress, [&](IProgressView* view) -> std::int32_t {
        // The report's path stays the caller's to read after the declaration record is brought up.
        ComPtr<IErrorInfo> report = CreateErrorInfo();
        report->Assign(ErrorInfo.get());
        if (!summarizeDeclaration(view, ErrorInfo.get())) return -1;
        ErrorInfo->Assign(report.get());
        TotalsStale = true;
        return 0;
    });
}

std::int32_t TQWT_FJM_TaxItemManager::DoSaveObjects(IQWT_FJM_TaxItems* items, std::string& command,
                                                    IProgressView* progress) {
    ItemSaveSteps steps;
    steps.month = [] { return FJMIncomeMonth(); };
    steps.deleteMonth = [&](const std::string& month, const std::string& source) {
        return DoDeleteObjectsBySDYF(month, source, progress);
    };
    steps.saveList = [&](const std::string& saveType) -> std::int32_t {
        if (DoBeforeSaveObjects(saveType, items, command, progress) != 0) return -1;
        if (DoSaveObjectsByList(items, command, progress) != 0) return -1;
        return DoAfterSaveObjects(items, command, progress) != 0 ? -1 : 0;
    };
    steps.summarize = [&] { return UpdateSBCB(); };
    return RunItemSave(ErrorInfo.get(), items ? items->GetCount() : 0, command, steps);
}

std::int32_t TQWT_FJM_TaxItemManager::DoBeforeSaveObjects(const std::string& saveType, IQWT_FJM_TaxItems* items,
                                                          std::string&, IProgressView* progress) {
    ComPtr<IQWT_FJM_TaxItems> all;
    GetAllTaxItems(all);
    return MarkSaveTypes(saveType, items, progress, !all || all->GetUseHash());
}

std::int32_t TQWT_FJM_TaxItemManager::CreateSaveFilter(std::unordered_set<std::string>& keys,
                                                       IProgressView* progress) {
    ProgressRun run(progress);
    std::string table;
    GetTableName(table);
    const std::string sql = CheckRepeatNsr
                                ? "SELECT KJYWRID, NSRID, SDYF, SDXM, WYID FROM " + table + " WHERE KJYWRID=? AND SDYF=?"
                                : "SELECT WYID FROM " + table + " WHERE KJYWRID=? AND SDYF=?";
    auto db = NonresDatabase();
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string reason;
    if (!query || !OpenQuery(query.get(), sql, {std::int64_t{RequiredAgentId()}, FJMIncomeMonth()}, reason)) {
        LogError("[" + TraceName("CreateSaveFilter") + "]" + reason, sql);
        ErrorInfo->SetError(kItemMgrQueryFailed, DbFailureMessage("查询数据库信息失败！", reason));
        return -1;
    }
    run.start("正在加载保存过滤器", 0, "进度");
    keys.clear();
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    ComPtr<IDBValue> v;
    std::string a, b, c, d, wyid;
    int n = 0;
    for (; !query->Eof(); query->Next(), ++n) {
        if (!CheckRepeatNsr) {
            row->GetValueByIndex(0, v);
            v->AsText(wyid);
            keys.insert(wyid);
            continue;
        }
        row->GetValueByIndex(3, v);
        v->AsText(d);
        row->GetValueByIndex(4, v);
        wyid.clear();
        if (v && !v->IsNull()) v->AsText(wyid);
        // Labour kinds that allow several rows of a payee and month are told apart by WYID.
        if ((d == "0401" || d == "0499") && !wyid.empty()) {
            keys.insert(wyid);
            continue;
        }
        row->GetValueByIndex(0, v);
        const std::int32_t agent = v->AsInteger();
        row->GetValueByIndex(1, v);
        v->AsText(a);
        row->GetValueByIndex(2, v);
        v->AsText(b);
        keys.insert(Format("%d_%s_%s_%s", agent, a, b, d));
        if (n % 1000 == 0) {
            run->SetText(Format("正在加载保存过滤器[%d]", n + 1));
            run->ProcessMessages();
        }
    }
    query->Close();
    return 0;
}

std::int32_t TQWT_FJM_TaxItemManager::DoGetSQL(SaveStatement& out, IQWT_FJM_TaxItem* item) {
    out = {};
    std::string type;
    item->GetTagValue("SAVETYPE", type);  // read in place: the tag is not copied for each record
    if (type == "INSERT")
        GetInsertSQL(item, out);
    else if (type == "DELETE")
        GetDeleteSQL(item, out);
    else if (type == "UPDATE")
        GetUpdateSQL(item, out);
    return 0;
}

std::int32_t TQWT_FJM_TaxItemManager::DoSaveObjectsByList(IQWT_FJM_TaxItems* items, std::string& command,
                                                          IProgressView* progress) {
    return SaveList(items, command, progress);
}

std::int32_t TQWT_FJM_TaxItemManager::SaveObject(IQWT_FJM_TaxItem* item, std::string& command) {
    TraceScope trace(TraceName("SaveObject"));
    try {
        if (!item) return -1;
        const std::string saveType = ParamOf(command, "SAVETYPE");
        SaveStatement statement;
        if (saveType == "INSERT")
            GetInsertSQL(item, statement);
        else if (saveType == "DELETE")
            GetDeleteSQL(item, statement);
        else if (saveType == "UPDATE")
            GetUpdateSQL(item, statement);
        return SaveStatementOfRecord(statement, saveType);
    } catch (const std::exception& e) {
        Fail("SaveObject", e.what());
        return -1;
    }
}

// An edited record is either the stored row it came from (its WYID in its month) or a new one:
// the statement follows what the month stores, not what the screen believes.
std::int32_t TQWT_FJM_TaxItemManager::MarkEditedSaveType(IQWT_FJM_TaxItem* item) {
    return MarkEditedSaveTypeFrame(item);
}

std::int32_t TQWT_FJM_TaxItemManager::SaveEditedObject(IQWT_FJM_TaxItem* item) {
    if (MarkEditedSaveType(item) != 0) return -1;
    std::string saveType;
    item->GetTagValue("SAVETYPE", saveType);
    std::string command = "SAVETYPE=" + saveType + ";";
    return SaveObject(item, command);
}

std::int32_t TQWT_FJM_TaxItemManager::SaveStatementOfRecord(const SaveStatement& statement,
                                                            const std::string& saveType) {
    const std::int32_t result = SaveStatementFrame(statement, saveType, [&] {
        return summarizeDeclaration(nullptr, ErrorInfo.get()) ? 0 : -1;
    });
    if (result == 0) TotalsStale = true;
    return result;
}

// ---- the month deletion -------------------------------------------------------------------------

std::int32_t TQWT_FJM_TaxItemManager::DoDeleteObjectsBySDYF(const std::string& month, const std::string& range,
                                                            IProgressView* progress) {
    return DeleteMonth(month, range, progress);
}

// ---- the summary ----------------------------------------------------------------------------------

std::int32_t TQWT_FJM_TaxItemManager::UpdateSBCB() {
    FJMSummaryStore* store = GetFJMSummaryStore();
    if (!store) return 0;
    const std::string month = FJMIncomeMonth();
    // A month without rows sums to 0, never to NULL.
    FJMItemSummary summary;
    const std::int32_t read = ReadMonthTotals(
        "coalesce(sum(SRE),0) SRE, coalesce(sum(YINGKJSE),0) YINGKJSE, coalesce(sum(YKJSE),0) YKJSE, "
        "coalesce(sum(MSSD),0) MSSD, coalesce(sum(YNSE),0) YNSE, coalesce(sum(YBTSE),0) YBTSE, count(*) SBRC",
        month, [&](IDBRecord* row) {
            ComPtr<IDBValue> v;
            auto amount = [&](const char* name) {
                row->GetValueByName(name, v);
                return v && !v->IsNull() ? Currency::fromDouble(v->AsFloat(), RoundMode::HalfUp) : Currency();
            };
            summary.SRE = amount("SRE");
            summary.YINGKJSE = amount("YINGKJSE");
            summary.YKJSE = amount("YKJSE");
            summary.MSSD = amount("MSSD");
            summary.YNSE = amount("YNSE");
            summary.YBTSE = amount("YBTSE");
            row->GetValueByName("SBRC", v);
            summary.SBRC = v ? v->AsInteger() : 0;
            row->GetValueByName("SBRS", v);
            summary.SBRS = v ? v->AsInteger() : 0;
        });
    if (read != 0) return -1;
    std::string reason;
    if (!store->Write(month, SDXM, summary, reason)) {
        ErrorInfo->SetError(1, reason.empty() ? "保存申报汇总信息出错。" : reason);
        return -1;
    }
    return 0;
}

}  // namespace qwt::nonres
