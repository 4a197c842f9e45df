// Saving of a non-resident item manager's records: the save types, the insert-or-update marking,
// the record loop and its report, the month deletion and the refresh of the item's summary and of
// the month's declaration record, both from one pass over the month's rows. A save runs in one
// transaction (a savepoint inside the caller's): what fails after the first statement takes the
// whole save back.
#include <algorithm>
#include <cstdint>
#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/moneysum.h"
#include "kernel/rtl/text.h"
#include "nonres/core/access.h"
#include "nonres/core/managers/base.h"

namespace qwt::nonres {

std::int32_t TQWT_FJM_TaxItemManager::SaveObjects(IQWT_FJM_TaxItems* items, std::string& command,
                                                  IProgressView* progress) {
    // The save's summary refresh (UpdateSBCB) brings the declaration record up too.
    return SaveObjectsFrame(items, command, progress, [&](IProgressView*) -> std::int32_t {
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
    // Told for this save's summary only: a single record's save counts its payees in full.
    struct PayeesOnceReset {
        bool& flag;
        ~PayeesOnceReset() { flag = false; }
    } reset{PayeesSavedOnce};
    PayeesSavedOnce = false;
    steps.saveList = [&](const std::string& saveType) -> std::int32_t {
        if (saveType == "INSERT" && TellPayeesSavedOnce(items, PayeesSavedOnce) != 0) return -1;
        if (DoBeforeSaveObjects(saveType, items, command, progress) != 0) return -1;
        if (DoSaveObjectsByList(items, command, progress) != 0) return -1;
        return DoAfterSaveObjects(items, command, progress) != 0 ? -1 : 0;
    };
    steps.summarize = [&] { return UpdateSBCB(); };
    return RunItemSave(ErrorInfo.get(), items ? items->GetCount() : 0, command, steps);
}

std::int32_t TQWT_FJM_TaxItemManager::TellPayeesSavedOnce(IQWT_FJM_TaxItems* items, bool& once) {
    once = false;
    const int count = items ? items->GetCount() : 0;
    if (count == 0) return 0;
    std::string table;
    GetTableName(table);
    auto db = NonresDatabase();
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    const std::string sql = "SELECT 1 FROM " + table + " WHERE KJYWRID=? AND SDYF=? LIMIT 1";
    std::string reason;
    if (!query || !OpenQuery(query.get(), sql, {std::int64_t{RequiredAgentId()}, FJMIncomeMonth()}, reason)) {
        LogError("[" + TraceName("TellPayeesSavedOnce") + "]" + reason, sql);
        ErrorInfo->SetError(kItemMgrQueryFailed, DbFailureMessage("查询数据库信息失败！", reason));
        return -1;
    }
    const bool stored = !query->Eof();
    query->Close();
    if (stored) return 0;
    // Each record adds at most one row: payees told apart in the list stay apart in the month.
    // They are told apart by a number of each id; two ids of one number count as a repeat (the
    // summary then counts them apart as before), so no id is copied into a set.
    std::vector<std::uint64_t> numbers;
    numbers.reserve(static_cast<std::size_t>(count));
    std::string nsrid;
    for (int i = 0; i < count; ++i) {
        ComPtr<IQWT_FJM_TaxItem> record;
        items->GetTaxItem(i, record);
        if (!record) continue;
        record->GetNSRID(nsrid);
        if (nsrid.empty()) return 0;
        numbers.push_back(std::hash<std::string_view>{}(nsrid));
    }
    std::sort(numbers.begin(), numbers.end());
    once = std::adjacent_find(numbers.begin(), numbers.end()) == numbers.end();
    return 0;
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
    // Emptied with its room kept: a list save's next record fills the same buffers.
    out.sql.clear();
    out.values.clear();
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
    const std::int32_t result = SaveStatementFrame(statement, saveType, [] { return 0; });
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
    FJMItemSummary summary;
    FJMTableTotals table;
    if (ReadSavedMonth(summary, table) != 0) return -1;
    std::string reason;
    if (!store->Write(table.month, SDXM, summary, reason)) {
        ErrorInfo->SetError(1, reason.empty() ? "保存申报汇总信息出错。" : reason);
        return -1;
    }
    if (store->Summarize(&table, reason)) return 0;
    ErrorInfo->SetError(1, reason);
    return -1;
}

namespace {

// The money columns of an item's summary with the clerk's name of each total.
constexpr FJMTotalColumn kItemTotals[] = {{"SRE", "收入额"},    {"YINGKJSE", "应扣缴税额"}, {"YKJSE", "已扣缴税额"},
                                          {"MSSD", "免税所得"}, {"YNSE", "应纳税额"},       {"YBTSE", "应补（退）税额"}};

// The statement of the month's pass over table: the item's rows (those the predicate keeps) for its
// summary row, every row for the declaration record, in one scan of the month's index.
// With payeesOnce (no payee has two rows in the month) the payees are counted as their rows are,
// without the sort of their ids that telling repeats apart takes (half of the pass at 100,000 rows).
std::string savedMonthSql(const std::string& table, const std::string& predicate, bool payeesOnce) {
    // A month without rows sums to 0 for the item, never to NULL; the declaration's sums stay
    // NULL then, as its own statement has them.
    std::string sql = std::string("SELECT count(*) ALLROWS, count(NSRID) IDROWS, count(CASE WHEN INITEM THEN 1 END) SBRC, ") +
                      (payeesOnce ? "count(CASE WHEN INITEM THEN NSRID END) SBRS"
                                  : "count(DISTINCT CASE WHEN INITEM THEN NSRID END) SBRS");
    for (const auto& t : kItemTotals)
        sql += Format(", coalesce(sum(CASE WHEN INITEM THEN %s END),0) I_%s", t.column, t.column);
    for (const auto& t : kFJMDeclaredTotals) sql += Format(", sum(%s) + 0.0 T_%s", t.column, t.column);
    return sql + " FROM (SELECT NSRID, SRE, MSSD, YNSE, YINGKJSE, YKJSE, YBTSE, (" + predicate + ") INITEM FROM " +
           table + " WHERE KJYWRID = ? AND SDYF = ?)";
}

// The figure of a total the pass read (0 for NULL); past the range of money raises SumOverflow
// naming what.
Currency passTotal(IDBRecord* row, const std::string& name, RoundMode mode, const std::string& what) {
    ComPtr<IDBValue> v;
    if (!row->GetValueByName(name, v) || !v || v->IsNull()) return Currency();
    const double total = v->AsFloat();
    return SumRead([&] { return Currency::fromDouble(total, mode); }, what);
}

std::int32_t passCount(IDBRecord* row, const char* name) {
    ComPtr<IDBValue> v;
    return row->GetValueByName(name, v) && v && !v->IsNull() ? static_cast<std::int32_t>(v->AsInteger()) : 0;
}

}  // namespace

std::int32_t TQWT_FJM_TaxItemManager::ReadSavedMonth(FJMItemSummary& item, FJMTableTotals& table) {
    table.month = FJMIncomeMonth();
    table.agent = RequiredAgentId();
    GetTableName(table.table);
    std::string predicate, caption;
    BoundValues values;
    GetSDXMPredicate(predicate, values);
    values.emplace_back(table.agent);
    values.emplace_back(table.month);
    GetSDXMMC(caption);
    const std::string sql = savedMonthSql(table.table, predicate, PayeesSavedOnce);
    auto db = NonresDatabase();
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string reason;
    if (!query || !OpenQuery(query.get(), sql, values, reason)) {
        LogError(std::string(ClassName()) + ".UpdateSBCB报错：" + sql, reason);
        ErrorInfo->SetError(1, DbFailureMessage("数据查询出错。", reason));
        return -1;
    }
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    const bool read = row && !query->Eof();
    try {
        if (read) {
            Currency* itemSums[] = {&item.SRE, &item.YINGKJSE, &item.YKJSE, &item.MSSD, &item.YNSE, &item.YBTSE};
            for (std::size_t i = 0; i < std::size(kItemTotals); ++i)
                *itemSums[i] = passTotal(row.get(), std::string("I_") + kItemTotals[i].column, RoundMode::HalfUp,
                                         caption + "的" + kItemTotals[i].label);
            item.SBRC = passCount(row.get(), "SBRC");
            item.SBRS = passCount(row.get(), "SBRS");
            table.withPayee = passCount(row.get(), "IDROWS");
            if (passCount(row.get(), "ALLROWS") == item.SBRC) table.payees = item.SBRS;
            // The declaration's figures as it converts them; one past the range is its to refuse.
            for (std::size_t i = 0; i < kFJMDeclaredTotalCount && table.refused.empty(); ++i) {
                const std::string what = std::string(kFJMDeclaredTotalPrefix) + kFJMDeclaredTotals[i].label;
                try {
                    table.sums[i] = passTotal(row.get(), std::string("T_") + kFJMDeclaredTotals[i].column,
                                              RoundMode::HalfEven, what);
                } catch (const SumOverflow&) {
                    table.refused = what;
                }
            }
        }
    } catch (const SumOverflow& e) {
        query->Close();
        LogError(std::string(ClassName()) + ".UpdateSBCB报错：" + e.what());
        ErrorInfo->SetError(1, e.what());
        return -1;
    }
    query->Close();
    return 0;
}

}  // namespace qwt::nonres
