// Loading of an item manager's records: the WHERE fragment of a condition, the statement, the
// loading loop, the in-memory query and the look-up of a payee's stored record.
//
// Every value of a condition reaches SQL bound to a "?" placeholder; searched texts go through
// LIKE with their own "%" and "_" taken literally.
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "kernel/bo/itemmgr/payeefilter.h"
#include "wagetax/core/managers/itemmanager.h"
#include "wagetax/core/managers/storedvalues.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

// ---- statements ---------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManager::DoGetFilterSQL(std::string& where, BoundValues& values, const std::string&,
                                                      IQWT_YKYJ_TaxQueryCondition* c, bool& joinPayees) {
    // Cleared up front because the steps below only ever raise this flag, so a value left over
    // from the caller cannot force a join.
    joinPayees = false;
    // A null condition counts as success and adds nothing: where and values stay as the caller
    // passed them.
    if (!c) return 0;
    // Text and bound values grow together, because placeholders are matched to values by position.
    // Adding a clause without its value, or in another order, would shift every later value onto
    // the wrong "?".
    auto add = [&](const std::string& sql, std::initializer_list<BoundValue> bound, bool join) {
        where += sql;
        values.insert(values.end(), bound.begin(), bound.end());
        if (join) joinPayees = true;
    };
    ConditionWhere(c, where, values, joinPayees);
    std::string text;
    c->GetSDXM(text);
    if (!text.empty()) {
        add(" AND SDXM = ?", {text}, false);
    } else {
        // With no SDXM in the condition, the manager's own restriction takes its place.
        // GetSDXMCondition gets the shared values list, so it must run here, after the values of
        // ConditionWhere and before that of WYID, to match where its text lands.
        std::string own;
        GetSDXMCondition(own, values);
        where += " " + own;
    }
    // With SDXM "A" and WYID "7", the text ends in " AND SDXM = ? AND t.WYID = ?" and values ends
    // in "A", "7". An empty WYID, or NoWYID being set, leaves out both the clause and its value.
    c->GetWYID(text);
    if (!NoWYID && !text.empty()) add(" AND t.WYID = ?", {text}, false);
    return 0;
}

// Builds the statement in two steps: DoGetFilterSQL fills a fresh fragment with its own value
// list, then LoadStatement turns these and the join flag into sql and values. Since sql is cleared
// first, it is empty when the filter step fails, and only -1 counts as a failure there.
std::int32_t TQWT_YKYJ_TaxItemManager::DoGetLoadSQL(std::string& sql, BoundValues& values, const std::string& options,
                                                    IQWT_YKYJ_TaxQueryCondition* condition) {
    sql.clear();
    std::string where;
    BoundValues filterValues;
    bool join = false;
    if (DoGetFilterSQL(where, filterValues, options, condition, join) == -1) return -1;
    LoadStatement(where, filterValues, join, sql, values);
    return 0;
}

// ---- loading ------------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManager::LoadObjects(ComPtr<IQWT_YKYJ_TaxItems>& items, bool clear,
                                                   IQWT_YKYJ_TaxItems* rejected, IProgressView* progress,
                                                   IQWT_YKYJ_TaxQueryCondition* condition, bool checkPayees) {
    return LoadObjectsFrame(items, clear, rejected, progress, condition, checkPayees);
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoLoadObjects(ComPtr<IQWT_YKYJ_TaxItems>& items, bool clear,
                                                     IQWT_YKYJ_TaxItems* rejected, IProgressView* progress,
                                                     IQWT_YKYJ_TaxQueryCondition* condition, bool checkPayees) {
    return LoadRows(items, clear, rejected, progress, condition, checkPayees);
}

// ---- the in-memory query ---------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManager::QueryObjects(ComPtr<IQWT_YKYJ_TaxItems>& result, IQWT_YKYJ_TaxItems* source,
                                                    IProgressView* progress, IQWT_YKYJ_TaxQueryCondition* condition,
                                                    bool, bool) {
    TraceScope trace(TraceName("QueryObjects"));
    try {
        // Reset comes before Init, so that whatever Init reports about a failure is not wiped.
        ErrorInfo->Reset();
        if (!Initialized && Init() != 0) return -1;
        ComPtr<IProgressView> view(progress);
        // The local pointer holds the view for the whole call, which lets the raw pointer be
        // handed on below.
        if (!view) view = DefaultProgressView();
        // A list is created only when the caller brings none; an existing one is passed on as it
        // is, without being emptied here.
        if (!result) NewTaxItems(result);
        return DoQueryObjects(result.get(), source, view.get(), condition);
    } catch (const std::exception& e) {
        Fail("QueryObjects", e.what());
        return -1;
    }
}

// Both callbacks ignore the record and give a fixed answer, so this manager makes no distinction
// of its own between records; the selection rests on source and the condition. Exceptions end here
// as -1, so QueryObjects sees a plain result code.
std::int32_t TQWT_YKYJ_TaxItemManager::DoQueryObjects(IQWT_YKYJ_TaxItems* result, IQWT_YKYJ_TaxItems* source,
                                                      IProgressView*, IQWT_YKYJ_TaxQueryCondition* c) {
    try {
        QueryRecords(result, source, c, [](IQWT_YKYJ_TaxItem*) { return false; },
                     [](IQWT_YKYJ_TaxItem*) { return true; });
        return 0;
    } catch (const std::exception& e) {
        Fail("DoQueryObjects", e.what());
        return -1;
    }
}

// ---- one payee's stored record --------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManager::LoadExistData(IQWT_YKYJ_TaxItem* item, bool& found) {
    TraceScope trace(TraceName("LoadExistData"));
    // Set before anything can fail, so found is true only after a completed copy. A return of 0
    // with found false means that nothing is stored for this payee, which is not an error.
    found = false;
    try {
        if (!item) return -1;
        ComPtr<IQWT_YKYJ_TaxQueryCondition> condition;
        NewQueryCondition(condition);
        std::string text;
        // The look-up key is taken from the item itself: NSRID, SDXM and WYID. An empty SDXM or
        // WYID does not narrow the search by that field in DoGetFilterSQL.
        item->GetNSRID(text);
        condition->SetNSRID(text);
        item->GetSDXM(text);
        condition->SetSDXM(text);
        condition->SetPreciseQuery(true);
        item->GetWYID(text);
        condition->SetWYID(text);
        ComPtr<IQWT_YKYJ_TaxItems> stored;
        if (LoadExisting(item, condition.get(), stored) != 0) return -1;
        if (stored->GetCount() > 0) {
            ComPtr<IQWT_YKYJ_TaxItem> first;
            // If several records match, the first one is used and the others are ignored.
            stored->GetTaxItem(0, first);
            ComPtr<INsrItem> payee;
            item->GetNsrItem(payee);
            // The item's payee is put on the stored record before the copy, so that CopyFrom reads
            // a record that already carries the caller's payee. Swapping these two steps would
            // copy from a record still holding the payee it was loaded with.
            first->SetNsrItem(payee.get());
            item->CopyFrom(first.get());
            found = true;
        }
        return 0;
    } catch (const std::exception& e) {
        Fail("LoadExistData", e.what());
        return -1;
    }
}

// Runs a statement and returns the first column of its first row as an amount. A failed query, an
// empty result and a missing value all give a default Currency, so the return value alone does not
// tell them apart.
Currency TQWT_YKYJ_TaxItemManager::FirstAmount(const char* operation, const std::string& sql,
                                                     const BoundValues& values) {
    try {
        auto db = WagetaxDatabase();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        if (!OpenQuery(query.get(), sql, values, reason)) {
            // The log entry gets the statement as well, while ErrorInfo gets only the reason.
            LogError("[" + TraceName(operation) + "]" + reason, sql);
            if (ErrorInfo) ErrorInfo->SetError(kItemMgrCaught, "[" + TraceName(operation) + "]" + reason);
            return {};
        }
        Currency total;
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        ComPtr<IDBValue> value;
        // The order of these tests matters: the row must exist and the query must not be at its
        // end before the column is read, and value is dereferenced only once it is known to be
        // set.
        if (row && !query->Eof() && row->GetValueByIndex(0, value) && value) total = StoredAmount(value.get());
        query->Close();
        return total;
    } catch (const std::exception& e) {
        Fail(operation, e.what());
        return {};
    }
}

}  // namespace qwt::wagetax
