// Saving of an item manager's records: the save types, the insert-or-update marking, the record
// loop and its report, the month deletion and the refresh of the item's declaration sub-table
// row. A list save runs in one transaction (a savepoint inside the caller's).
#include <exception>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/managers/itemmanager.h"
#include "wagetax/core/managers/storedvalues.h"
#include "wagetax/core/records/globalaccess.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

// The return code has to be exact: DoModifyEntireColumn takes 0 to mean that the records were
// stored and any other code to mean that none were, and then puts every record in memory back.
// After a 0 it still looks at the SAVERESULT tag of each kept record, since single records can
// fail inside a save that succeeds as a whole.
std::int32_t TQWT_YKYJ_TaxItemManager::SaveObjects(IQWT_YKYJ_TaxItems* items, const std::string& options,
                                                   IProgressView* progress) {
    return SaveObjectsFrame(items, options, progress, [](IProgressView*) { return 0; });
}

// Hands RunItemSave a set of callbacks instead of doing the steps in sequence here. The lambdas
// capture the arguments and each other's context by reference, so they are valid only while this
// call runs and must not be stored.
std::int32_t TQWT_YKYJ_TaxItemManager::DoSaveObjects(IQWT_YKYJ_TaxItems* items, const std::string& options,
                                                     IProgressView* progress) {
    TraceScope trace(TraceName("DoSaveObjects"));
    try {
        ItemSaveSteps steps;
        steps.month = [&] { return CurrentMonth(); };
        steps.deleteMonth = [&](const std::string& month, const std::string& source) {
            return DoDeleteObjectsBySDYF(month, source, progress, options);
        };
        steps.saveList = [&](const std::string& saveType) -> std::int32_t {
            // Marking comes first because the list save works on records whose save type is
            // already set. Any nonzero answer ends the step with -1, so a failed list save never
            // reaches DoAfterSaveObjects.
            if (DoBeforeSaveObjects(saveType, items, progress, options) != 0) return -1;
            if (DoSaveObjectsByList(items, options, progress) != 0) return -1;
            return DoAfterSaveObjects(items, options, progress) != 0 ? -1 : 0;
        };
        // The report's path stays the caller's to read after the totals are written.
        steps.summarize = [&] { return UpdateSBCB(); };
        // A null list counts as 0 records here; the callbacks still receive the null pointer
        // itself.
        const std::int32_t result = RunItemSave(ErrorInfo.get(), items ? items->GetCount() : 0, options, steps);
        // The code is passed on unchanged rather than folded into -1, and the stale flag below
        // keeps its value when the save did not succeed.
        if (result != 0) return result;
        SBCBStale = true;
        return 0;
    } catch (const std::exception& e) {
        Fail("DoSaveObjects", e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoBeforeSaveObjects(const std::string& saveType, IQWT_YKYJ_TaxItems* items,
                                                           IProgressView* progress, const std::string&) {
    TraceScope trace(TraceName("DoBeforeSaveObjects"));
    try {
        // INSERT and UPDATE records are marked for calculation as their save type is set.
        return MarkSaveTypes(saveType, items, progress, true, MarkForCalculation);
    } catch (const std::exception& e) {
        Fail("DoBeforeSaveObjects", e.what());
        return -1;
    }
}

// Collects the keys of the agent's stored rows for the current month. The keys go into a vector
// first and into the set only after the whole query has been read, so a failed query or an error
// while reading leaves the caller's filter as it was. The row count needed for the progress range
// is also known only then.
std::int32_t TQWT_YKYJ_TaxItemManager::CreateSaveFilter(std::unordered_set<std::string>& filter,
                                                        IProgressView* progress) {
    TraceScope trace(TraceName("CreateSaveFilter"));
    ProgressRun run(progress);
    try {
        std::string table;
        GetTableName(table);
        auto db = WagetaxDatabase();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        // Records that carry WYID answer it as their key, so their stored rows are keyed alike.
        const std::string sql = "SELECT KJYWRID, NSRID, SDYF, SDXM" + std::string(NoWYID ? "" : ", WYID") +
                                " FROM " + table + " WHERE KJYWRID=? AND SDYF=?";
        std::string reason;
        // The agent and month are bound in the order of the two question marks in the statement,
        // so the two have to change together.
        if (!OpenQuery(query.get(), sql, {std::int64_t{RequiredAgentId()}, CurrentMonth()}, reason)) {
            LogError("[" + TraceName("CreateSaveFilter") + "]" + reason, sql);
            ErrorInfo->SetError(kItemMgrQueryFailed, DbFailureMessage("查询数据库信息失败！", reason));
            return -1;
        }
        std::vector<std::string> keys;
        ComPtr<IDBRecord> row;
        // The row object is fetched once and read again after each Next, so it has to follow the
        // query's cursor.
        query->GetRecord(row);
        ComPtr<IDBValue> agent, nsrid, month, item, wyid;
        std::string a, b, c;
        for (; !query->Eof(); query->Next()) {
            // WYID is the fifth column, index 4, and is selected only when NoWYID is false. The
            // flag is therefore tested first, which keeps index 4 from being read when the
            // statement has no such column. A null or empty WYID falls through to the composite
            // key.
            if (!NoWYID && row->GetValueByIndex(4, wyid) && wyid && !wyid->IsNull()) {
                wyid->AsText(a);
                if (!a.empty()) {
                    keys.push_back(a);
                    continue;
                }
            }
            row->GetValueByIndex(0, agent);
            row->GetValueByIndex(1, nsrid);
            row->GetValueByIndex(2, month);
            row->GetValueByIndex(3, item);
            nsrid->AsText(a);
            month->AsText(b);
            item->AsText(c);
            // The key joins the four columns in select order: agent 12 with the texts 34, 201901
            // and 0101 gives 12_34_201901_0101. A change to the order or the separator would stop
            // it matching keys built the same way elsewhere.
            keys.push_back(Format("%d_%s_%s_%s", agent->AsInteger(), a, b, c));
        }
        query->Close();
        const int total = static_cast<int>(keys.size());
        run.start("正在加载保存过滤器", total, "进度");
        // Keys from an earlier load are dropped, not merged. Equal keys collapse in the set, so it
        // can end up smaller than the total shown in the progress text.
        filter.clear();
        filter.reserve(keys.size());
        for (int i = 0; i < total; ++i) {
            run->SetPosition(i);
            run->SetText(Format("正在加载保存过滤器[%d/%d]", i + 1, total));
            run->ProcessMessages();
            filter.insert(std::move(keys[static_cast<std::size_t>(i)]));
        }
        return 0;
    } catch (const std::exception& e) {
        Fail("CreateSaveFilter", e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoSaveObjectsByList(IQWT_YKYJ_TaxItems* items, const std::string& options,
                                                           IProgressView* progress) {
    TraceScope trace(TraceName("DoSaveObjectsByList"));
    try {
        return SaveList(items, options, progress);
    } catch (const std::exception& e) {
        Fail("DoSaveObjectsByList", e.what());
        return -1;
    }
}

// Resets the statement and reports success, so nothing left in it by an earlier call survives.
std::int32_t TQWT_YKYJ_TaxItemManager::DoGetSaveSQL(SaveStatement& out, IQWT_YKYJ_TaxItem*) {
    out = {};
    return 0;
}

std::int32_t TQWT_YKYJ_TaxItemManager::SaveObject(IQWT_YKYJ_TaxItem*, std::string&) { return 0; }

// Handed to MarkSaveTypes by DoBeforeSaveObjects. The comparison is case-sensitive, and a null
// item or any other save type is passed over with GXBZ unchanged.
void TQWT_YKYJ_TaxItemManager::MarkForCalculation(IQWT_YKYJ_TaxItem* item, const std::string& saveType) {
    if (item && (saveType == "INSERT" || saveType == "UPDATE")) item->SetGXBZ(1);
}

// Initializes the manager on first use. A failed Init, a null item and an exception all give -1,
// and the record's own Verify result is returned as it is, so -1 alone does not tell a refused
// record from a check that never ran.
std::int32_t TQWT_YKYJ_TaxItemManager::VerifyObject(IQWT_YKYJ_TaxItem* item, const std::string& options) {
    TraceScope trace(TraceName("VerifyObject"));
    try {
        if (!Initialized && Init() != 0) return -1;
        if (!item) return -1;
        return item->Verify(options);
    } catch (const std::exception& e) {
        Fail("VerifyObject", e.what());
        return -1;
    }
}

// ---- the month deletion -------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManager::DoDeleteObjectsBySDYF(const std::string& month, const std::string& range,
                                                             IProgressView* progress, const std::string&) {
    TraceScope trace(TraceName("DoDeleteObjectsBySDYF"));
    try {
        // The range is the source that the deleteMonth step of DoSaveObjects passes in. The
        // options given to this method play no part in the deletion.
        return DeleteMonth(month, range, progress);
    } catch (const std::exception& e) {
        Fail("DoDeleteObjectsBySDYF", e.what());
        return -1;
    }
}

// ---- the declaration sub-table row ---------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManager::UpdateSBCB() {
    // The aliases are a contract with UpdateSBCBFrom, which reads the totals by these names. SBRS
    // is read there as well but does not come from this text.
    return UpdateSBCBFrom("sum(SRE) SRE, sum(KCJJCHJ) KCJJCHJ, sum(MSSD) MSSD,  count(*) SBRC");
}

// Takes the sum expressions as a parameter, so other column lists can share the same steps as long
// as they keep the aliases. The totals are read completely before the sub-table manager is asked
// for, so a failed read leaves the stored row alone.
std::int32_t TQWT_YKYJ_TaxItemManager::UpdateSBCBFrom(const std::string& sums) {
    TraceScope trace(TraceName("UpdateSBCB"));
    try {
        const std::string month = CurrentMonth();
        Currency sre, kcjjchj, mssd;
        std::int32_t sbrc = 0, sbrs = 0;
        const std::int32_t read = ReadMonthTotals(sums, month, [&](IDBRecord* row) {
            ComPtr<IDBValue> v;
            row->GetValueByName("SRE", v);
            sre = StoredAmount(v.get());
            row->GetValueByName("KCJJCHJ", v);
            kcjjchj = StoredAmount(v.get());
            row->GetValueByName("MSSD", v);
            mssd = StoredAmount(v.get());
            row->GetValueByName("SBRC", v);
            // A missing value counts as 0, so the count is always set.
            sbrc = v ? v->AsInteger() : 0;
            row->GetValueByName("SBRS", v);
            sbrs = v ? v->AsInteger() : 0;
        }, /*payeeIndex=*/true);
        if (read != 0) return -1;

        ComPtr<IInterface> instance;
        GetYKYJSBCBManager(instance);
        ComPtr<IQWT_YKYJ_SBCBManager> sbcb;
        As(instance, sbcb);
        if (!sbcb) throw ServiceError("创建申报从表管理接口失败！");
        ComPtr<IQWT_YKYJ_SBCBItem> item;
        // The sub-table manager keeps its own error object, so its error is copied into this
        // manager's, where the caller looks. It returns -1 so that a failing step can leave with
        // it directly; without an error object, ErrorInfo stays as it was.
        auto copyError = [&]() {
            ComPtr<IErrorInfo> error;
            sbcb->GetErrorInfo(error);
            if (error) ErrorInfo->Assign(error.get());
            return -1;
        };
        // A success code with no item is treated as a failure too, since the setters below need
        // one.
        if (sbcb->GetSBCBItem(item, month, SDXM) != 0 || !item) return copyError();
        item->SetKJYF(month);
        item->SetSBRC(sbrc);
        item->SetSBRS(sbrs);
        item->SetSRE(sre);
        item->SetMSSD(mssd);
        item->SetKCJJCHJ(kcjjchj);
        item->SetGXBZ(1);
        std::string params;
        SetParam(params, "SAVETYPE", "INSERT");
        if (sbcb->SaveObject(item.get(), params, nullptr) != 0) return copyError();
        return 0;
    } catch (const std::exception& e) {
        Fail("UpdateSBCB", e.what());
        return -1;
    }
}

// Storing a single statement changes the month's data just as a list save does, so success sets
// the same stale flag as in DoSaveObjects, and a failure leaves it untouched.
std::int32_t TQWT_YKYJ_TaxItemManager::SaveStatementOfRecord(const SaveStatement& statement,
                                                             const std::string& saveType) {
    const std::int32_t result = SaveStatementFrame(statement, saveType, [] { return 0; });
    if (result == 0) SBCBStale = true;
    return result;
}

}  // namespace qwt::wagetax
