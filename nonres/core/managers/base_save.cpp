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

constexpr const char* kBadSaveTypeMsg = "设置保存数据集出错，不支持的保存类型参数[%s]！";
constexpr const char* kNoRowMsg = "数据库中没有可更新的记录。";

// Runs a statement; an UPDATE that touched no row (the record's key is not stored) is a failure
// with its own reason, not a record saved.
bool runRecordStatement(IDBCommand* cmd, const SaveStatement& statement, const std::string& saveType,
                        std::string& reason) {
    if (!ExecCommand(cmd, statement.sql, statement.values, reason)) return false;
    if (saveType == "UPDATE" && cmd->GetRowsAffected() == 0) {
        reason = kNoRowMsg;
        return false;
    }
    return true;
}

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
    TraceScope trace(TraceName("SaveObjects"));
    return RunItemOperation(Initialized, [&] { return Init(); }, progress,
                            [&](const char* op, const char* what) { Fail(op, what); }, "SaveObjects",
                            [&](IProgressView* view) -> std::int32_t {
        auto db = NonresDatabase();
        TransactionGuard transaction(db.get());
        const std::int32_t result = DoSaveObjects(items, command, view);
        if (result != 0) return result;  // the guard takes the work back
        // The report's path stays the caller's to read after the declaration record is brought up.
        ComPtr<IErrorInfo> report = CreateErrorInfo();
        report->Assign(ErrorInfo.get());
        if (!summarizeDeclaration(view, ErrorInfo.get())) return -1;
        transaction.commit();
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
    ErrorInfo->Reset();
    std::unordered_set<std::string> stored, batch;
    ComPtr<IQWT_FJM_TaxItems> all;
    GetAllTaxItems(all);
    const bool consultStored = saveType == "INSERT" && (!all || all->GetUseHash());
    if (consultStored && CreateSaveFilter(stored, progress) != 0) return -1;
    const int count = items ? items->GetCount() : 0;
    std::string key, tag;
    TagRewrites<> rewrites;
    for (int i = 0; i < count; ++i) {
        ComPtr<IQWT_FJM_TaxItem> record;
        items->GetTaxItem(i, record);
        if (record) {
            std::string type = saveType;
            if (saveType == "INSERT") {
                record->GetUniqueKey(key);
                if (stored.count(key) || !batch.insert(key).second) type = "UPDATE";
            }
            record->GetTag(tag);
            record->SetTag(SaveTypeTag(rewrites, type, tag));
        }
        if (i % 100 == 0) progress->ProcessMessages();
    }
    progress->ProcessMessages();
    return 0;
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
        ErrorInfo->SetError(kItemMgrQueryFailed, "查询数据库信息失败！");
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
    std::string tag;
    item->GetTag(tag);
    const std::string type = ParamOf(tag, "SAVETYPE");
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
    auto recordOf = [](IInterface* entry) { return ComPtr<IInterface>(entry).as<IQWT_FJM_TaxItem>(); };
    RecordListSave how;
    how.statement = [&](IInterface* entry, SaveStatement& out) {
        auto record = recordOf(entry);
        return record && DoGetSQL(out, record.get()) == 0;
    };
    how.tag = [&](IInterface* entry, std::string& out) { recordOf(entry)->GetTag(out); };
    how.setTag = [&](IInterface* entry, const std::string& tag) { recordOf(entry)->SetTag(tag); };
    how.xm = [&](IInterface* entry, std::string& out) { recordOf(entry)->GetXM(out); };
    how.updateMustTouchRow = true;
    std::string caption;
    GetSDXMMC(caption);
    auto db = NonresDatabase();
    return SaveRecordList(db.get(), items, ParamOf(command, "SAVETYPE"), caption, FJMIncomeMonth(), progress,
                          ErrorInfo.get(), how);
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

std::int32_t TQWT_FJM_TaxItemManager::SaveStatementOfRecord(const SaveStatement& statement,
                                                            const std::string& saveType) {
    if (statement.empty()) {
        std::string known;
        ErrorInfo->GetErrorMsg(known);
        if (known.empty()) ErrorInfo->SetError(kItemMgrBadSaveType, Format(kBadSaveTypeMsg, saveType));
        return -1;
    }
    auto db = NonresDatabase();
    TransactionGuard transaction(db.get());
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    if (!command) throw std::runtime_error("创建数据库命令接口失败");
    std::string reason;
    if (!runRecordStatement(command.get(), statement, saveType, reason)) {
        ErrorInfo->SetError(1, reason == kNoRowMsg ? std::string(kNoRowMsg) : std::string("数据保存出错。"));
        LogError(std::string(ClassName()) + ".SaveObject报错：" + statement.sql, reason);
        return -1;
    }
    if (UpdateSBCB() != 0) return -1;
    if (!summarizeDeclaration(nullptr, ErrorInfo.get())) return -1;
    transaction.commit();
    TotalsStale = true;
    return 0;
}

// ---- the month deletion -------------------------------------------------------------------------

std::int32_t TQWT_FJM_TaxItemManager::DoDeleteObjectsBySDYF(const std::string& month, const std::string& range,
                                                            IProgressView* progress) {
    std::string table, caption, itemFilter;
    GetTableName(table);
    GetSDXMMC(caption);
    BoundValues itemValues;
    if (!table.empty() && !SDXM.empty()) GetSDXMCondition(itemFilter, itemValues);
    auto db = NonresDatabase();
    return DeleteItemMonth(db.get(), table, SDXM, month, range, itemFilter, itemValues, caption, progress,
                           ErrorInfo.get());
}

// ---- the summary ----------------------------------------------------------------------------------

std::int32_t TQWT_FJM_TaxItemManager::UpdateSBCB() {
    FJMSummaryStore* store = GetFJMSummaryStore();
    if (!store) return 0;
    std::string table, itemFilter;
    GetTableName(table);
    const std::string month = FJMIncomeMonth();
    BoundValues values{std::int64_t{RequiredAgentId()}, month};
    GetSDXMCondition(itemFilter, values);
    // The payees are counted in the same pass over the month's rows as the sums; a month without
    // rows sums to 0, never to NULL.
    const std::string sql =
        "select coalesce(sum(SRE),0) SRE, coalesce(sum(YINGKJSE),0) YINGKJSE, coalesce(sum(YKJSE),0) YKJSE, "
        "coalesce(sum(MSSD),0) MSSD, coalesce(sum(YNSE),0) YNSE, coalesce(sum(YBTSE),0) YBTSE, count(*) SBRC, "
        "count(distinct NSRID) SBRS from " +
        table + " WHERE KJYWRID = ? and SDYF = ?" + itemFilter;
    auto db = NonresDatabase();
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string reason;
    if (!query || !OpenQuery(query.get(), sql, values, reason)) {
        LogError(std::string(ClassName()) + ".UpdateSBCB报错：" + sql, reason);
        ErrorInfo->SetError(1, "数据查询出错。");
        return -1;
    }
    FJMItemSummary summary;
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    if (row && !query->Eof()) {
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
    }
    query->Close();
    if (!store->Write(month, SDXM, summary, reason)) {
        ErrorInfo->SetError(1, reason.empty() ? "保存申报汇总信息出错。" : reason);
        return -1;
    }
    return 0;
}

}  // namespace qwt::nonres
