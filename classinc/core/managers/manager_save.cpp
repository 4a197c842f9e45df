// Saving of a classified-income item manager's records: the save types, the insert-or-update
// marking by the save filter, the record loop with its report, the month deletion and the month's
// declaration record summed up again. A save runs in one transaction (a savepoint inside the
// caller's): what fails after the first statement takes the whole save back.
#include <exception>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <unordered_set>

#include "classinc/core/managers/manager.h"
#include "classinc/core/records/declareinfo.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::classinc {

namespace {

// The one key a stored row and a record are matched by: agent, payee, month and item.
std::string saveKey(std::int64_t agent, const std::string& nsrid, const std::string& sdyf, const std::string& sdxm) {
    // Stored rows and records must both build their key here, as any difference in order or format
    // would make a stored row look new. Agent 7, payee P, month M and item S give "7_P_M_S".
    return Format("%d_%s_%s_%s", static_cast<std::int32_t>(agent), nsrid, sdyf, sdxm);
}

std::string recordKey(IQWT_FLSD_TaxItem* item) {
    std::string nsrid, sdyf, sdxm;
    item->GetNSRID(nsrid);
    item->GetSDYF(sdyf);
    item->GetSDXM(sdxm);
    return saveKey(item->GetKJYWRID(), nsrid, sdyf, sdxm);
}

}  // namespace

std::int32_t TQWT_FLSD_TaxItemManager::SaveObjects(IQWT_FLSD_TaxItems* items, std::string& params,
                                                   IProgressView* progress) {
    return SaveObjectsFrame(items, params, progress, [this](IProgressView*) {
        // Every cached total is marked stale so that it is not taken for current after the save.
        for (auto& total : Totals) total.dirty = true;
        return 0;
    });
}

std::int32_t TQWT_FLSD_TaxItemManager::SaveEditedObject(IQWT_FLSD_TaxItem* item) {
    // The save type is decided on the record first and then read back from its tag to form the
    // parameters. An INSERT can still become an update in MarkFLSDSaveTypes when the save filter
    // is on.
    if (MarkEditedSaveType(item) != 0) return -1;
    std::string saveType;
    item->GetTagValue("SAVETYPE", saveType);
    ComPtr<IQWT_FLSD_TaxItems> one;
    NewTaxItems(one);
    one->Add(item);
    std::string params = "SAVETYPE=" + saveType + ";";
    return SaveObjects(one.get(), params, nullptr);
}

// Chooses the plan by the record's own tag, not by the save's parameter, since one INSERT save can
// hold both inserts and updates.
bool FLSDItemFamily::RecordStatement(Manager& m, Item* record, SaveStatement& out) {
    std::string type;
    record->GetTagValue("SAVETYPE", type);
    const TQWT_FLSD_TaxItemManager::SavePlans& plans = m.Plans;
    const TQWT_FLSD_TaxItemManager::StatementPlan* plan = type == "INSERT"   ? &plans.insert
                                                          : type == "UPDATE" ? &plans.update
                                                          : type == "DELETE" ? &plans.remove
                                                                             : nullptr;
    // Two failures meet here: a null plan means an unknown save type, and an empty statement means
    // BuildSavePlans could not form it, in which case its error text is passed on.
    if (!plan || plan->sql.empty()) {
        m.ErrorInfo->SetError(plan ? kFLSDNoStatement : kItemMgrBadSaveType,
                              plan ? plans.error : Format("设置保存数据集出错，不支持的保存类型参数[%s]！", type));
        return false;
    }
    out.sql = plan->sql;
    out.values = TQWT_FLSD_TaxItemManager::BindRecord(*plan, record);
    return true;
}

std::int32_t TQWT_FLSD_TaxItemManager::UpdateSBCB() {
    auto declare = DeclareManager();
    // Without a declaration manager there is nothing to sum up, and that counts as success.
    if (!declare) return 0;
    ComPtr<IQWT_DeclareInfo> info;
    declare->GetDeclareInfo(info);
    return Summarize(declare.get(), info.get(), ErrorInfo.get()) ? 0 : -1;
}

std::int32_t TQWT_FLSD_TaxItemManager::DoSaveObjects(IQWT_FLSD_TaxItems* items, const std::string& params,
                                                     IProgressView* progress) {
    try {
        // A copy, so that replacing the save type below does not reach the caller's parameters.
        std::string options = params;
        // Cancelling a month deletes it as DELFFYF does; no record is prepared for either.
        if (ParamOf(options, "SAVETYPE") == "CANCELFFYF") SetParam(options, "SAVETYPE", "DELFFYF");
        // The steps capture this call's locals by reference, so they must not be kept beyond it.
        ItemSaveSteps steps;
        steps.month = [this] { return IncomeMonth(); };
        steps.deleteMonth = [&](const std::string& month, const std::string& source) {
            return DoDeleteObjectsBySDYF(month, source, progress);
        };
        steps.saveList = [&](const std::string& saveType) -> std::int32_t {
            // Rebuilt for each list, because the table depends on SAVEBG and the column defaults
            // have the current month and agent filled in.
            BuildSavePlans(!ParamOf(options, "SAVEBG").empty(), Plans);
            // An insert may go on although the other plans failed, since its statement is built
            // before they are. A record the filter turns into an update is then refused in
            // RecordStatement.
            if (saveType != "INSERT" && !Plans.error.empty()) {
                ErrorInfo->SetError(kFLSDNoStatement, Plans.error);
                return -1;
            }
            // The marking must come before the saving, because RecordStatement reads the save type
            // from each record's tag.
            if (MarkFLSDSaveTypes(items, saveType, progress) != 0) return -1;
            const std::int32_t result = SaveList(items, options, progress);
            if (result != 0) return result;
            // Nothing saved at all is a failed save; its report stays with the caller.
            for (int i = 0; i < items->GetCount(); ++i) {
                auto record = FLSDRecordAt(items, i);
                std::string saved;
                if (record) record->GetTagValue("SAVERESULT", saved);
                // One saved record is enough for success: of three records with one saved the
                // result is 0, with none saved it is -1.
                if (saved == "1") return 0;
            }
            return -1;
        };
        steps.summarize = [this] { return UpdateSBCB(); };
        return RunItemSave(ErrorInfo.get(), items ? items->GetCount() : 0, options, steps);
    } catch (const std::exception& e) {
        Fail("DoSaveObjects", e.what());
        return -1;
    }
}

std::int32_t TQWT_FLSD_TaxItemManager::MarkFLSDSaveTypes(IQWT_FLSD_TaxItems* items, const std::string& saveType,
                                                     IProgressView* progress) {
    std::unordered_map<std::string, std::string> stored;
    std::unordered_map<std::string, std::string> batch;
    // Only an INSERT needs the lookup; the other types are put on the records as they are.
    const bool filter = saveType == "INSERT" && UseSaveFilter;
    if (filter && CreateSaveFilter(stored, progress) != 0) return -1;
    TagRewrites<> rewrites;
    std::string tag;
    for (int i = 0; i < items->GetCount(); ++i) {
        auto record = FLSDRecordAt(items, i);
        if (!record) continue;
        std::string type = saveType;
        if (filter) {
            // A payee's record of the month and item already stored (or met before in this list)
            // updates that row: it takes the row's WYID, the key the update finds it by.
            const std::string key = recordKey(record.get());
            // Stored rows are searched before the current list, so a row already in the table
            // decides which WYID is used.
            const std::string* row = nullptr;
            if (auto it = stored.find(key); it != stored.end()) row = &it->second;
            if (auto it = batch.find(key); !row && it != batch.end()) row = &it->second;
            if (row) {
                type = "UPDATE";
                // Two records with the same key in one list: the first is inserted with its WYID
                // W1 and remembered, the second becomes an update of W1. This relies on the first
                // being saved before the second.
                record->SetWYID(*row);
            } else {
                std::string wyid;
                record->GetWYID(wyid);
                batch.emplace(key, wyid);
            }
        }
        record->GetTag(tag);
        record->SetTag(SaveTypeTag(rewrites, type, tag));
        if (i % 100 == 0) progress->ProcessMessages();
    }
    return 0;
}

std::int32_t TQWT_FLSD_TaxItemManager::CreateSaveFilter(std::unordered_map<std::string, std::string>& keys,
                                                        IProgressView* progress) {
    ProgressRun run(progress);
    std::string table;
    GetTableName(table);
    // The columns are read by position below, 0 for the agent up to 4 for WYID, so their order
    // must not change. Only rows of the current agent and income month are loaded.
    const std::string sql = "SELECT KJYWRID, NSRID, SDYF, SDXM, WYID FROM " + table + " WHERE KJYWRID=? AND SDYF=?";
    auto db = ClassincDatabase();
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string reason;
    if (!query || !OpenQuery(query.get(), sql, {std::int64_t{RequiredAgentId()}, IncomeMonth()}, reason)) {
        LogError("[" + TraceName("CreateSaveFilter") + "]" + reason, sql);
        ErrorInfo->SetError(kItemMgrQueryFailed, "查询数据库信息失败！");
        return -1;
    }
    run.start("正在加载保存过滤器", 0, "进度");
    // Emptied only once the query has opened, so a failed load leaves the caller's map as it was.
    keys.clear();
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    auto text = [&](int i) {
        ComPtr<IDBValue> v;
        row->GetValueByIndex(i, v);
        return StoredText(v.get());
    };
    int n = 0;
    for (; !query->Eof(); query->Next(), ++n) {
        ComPtr<IDBValue> agent;
        row->GetValueByIndex(0, agent);
        // emplace does not overwrite, so if several rows share a key, the WYID of the first one
        // read is kept.
        keys.emplace(saveKey(StoredInteger(agent.get()), text(1), text(2), text(3)), text(4));
        if (n % 1000 == 0) {
            run->SetText(Format("正在加载保存过滤器[%d]", n + 1));
            run->ProcessMessages();
        }
    }
    query->Close();
    return 0;
}

std::int32_t TQWT_FLSD_TaxItemManager::DoDeleteObjectsBySDYF(const std::string& month, const std::string& range,
                                                             IProgressView* progress) {
    TraceScope trace(TraceName("DoDeleteObjectsBySDYF"));
    return DeleteMonth(month, range, progress);
}

}  // namespace qwt::classinc
