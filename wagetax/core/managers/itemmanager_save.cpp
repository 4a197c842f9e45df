// Saving of an item manager's records: the save types, the insert-or-update marking, the record
// loop and its report, the month deletion and the refresh of the item's declaration sub-table
// row. A list save runs in one transaction (a savepoint inside the caller's).
#include <exception>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "kernel/info/progress.h"
#include "kernel/info/sqlbind.h"
#include "kernel/info/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/managers/itemmanager.h"
#include "wagetax/core/managers/storedvalues.h"
#include "wagetax/core/records/globalaccess.h"
#include "kernel/info/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kSaveReportRule = "===================================================\r\n";  // 51 "="
constexpr const char* kBadSaveTypeMsg = "设置保存数据集出错，不支持的保存类型参数[%s]！";
constexpr const char* kNothingMsg = "没有可处理的数据！";

}  // namespace

std::int32_t TQWT_YKYJ_TaxItemManager::SaveObjects(IQWT_YKYJ_TaxItems* items, const std::string& options,
                                                   IProgressView* progress) {
    TraceScope trace(TraceName("SaveObjects"));
    try {
        if (!Initialized && Init() != 0) return -1;
        ComPtr<IProgressView> view(progress);
        if (!view) view = DefaultProgressView();
        auto db = WagetaxDatabase();
        TransactionGuard transaction(db.get());
        const std::int32_t result = DoSaveObjects(items, options, view.get());
        if (result != 0) return result;  // the guard takes the work back
        transaction.commit();
        return 0;
    } catch (const std::exception& e) {
        Fail("SaveObjects", e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoSaveObjects(IQWT_YKYJ_TaxItems* items, const std::string& options,
                                                     IProgressView* progress) {
    TraceScope trace(TraceName("DoSaveObjects"));
    try {
        const std::string saveType = ParamOf(options, "SAVETYPE");
        const bool listSave = saveType == "INSERT" || saveType == "UPDATE" || saveType == "DELETE";
        if (!listSave && saveType != "DELFFYF" && saveType != "DELETEBySJLY") {
            ErrorInfo->SetError(kItemMgrBadSaveType, Format(kBadSaveTypeMsg, saveType));
            return -1;
        }
        if (listSave && (!items || items->GetCount() == 0)) {
            ErrorInfo->SetError(kItemMgrNothingToSave, kNothingMsg);
            return kItemMgrNothingDone;
        }
        if (!listSave) {
            std::string month = ParamOf(options, "DELSDYF");
            if (month.empty()) month = CurrentMonth();
            const std::string range = saveType == "DELETEBySJLY" ? ParamOf(options, "DELSJLY") : std::string();
            if (DoDeleteObjectsBySDYF(month, range, progress, options) != 0) return -1;
        } else {
            if (DoBeforeSaveObjects(saveType, items, progress, options) != 0) return -1;
            if (DoSaveObjectsByList(items, options, progress) != 0) return -1;
            if (DoAfterSaveObjects(items, options, progress) != 0) return -1;
        }
        // The report's path stays the caller's to read after the totals are written.
        ComPtr<IErrorInfo> report = CreateErrorInfo();
        report->Assign(ErrorInfo.get());
        if (UpdateSBCB() != 0) return -1;
        ErrorInfo->Assign(report.get());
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
        ErrorInfo->Reset();
        // The keys stored already, read once, so that each record's choice is a hash look-up.
        std::unordered_set<std::string> stored;
        if (saveType == "INSERT" && CreateSaveFilter(stored, progress) != 0) return -1;
        const int count = items ? items->GetCount() : 0;
        std::string key, tag;
        // The records mostly share their tag: each distinct tag and save type is rewritten once.
        TagRewrites<> rewrites;
        for (int i = 0; i < count; ++i) {
            ComPtr<IQWT_YKYJ_TaxItem> record;
            items->GetTaxItem(i, record);
            if (record) {
                std::string type = saveType;
                if (saveType == "INSERT") {
                    record->GetKey(key);
                    if (stored.count(key)) type = "UPDATE";
                }
                record->GetTag(tag);
                record->SetTag(rewrites.get(type + '\x01' + tag, [&] {
                    std::string t = tag;
                    SetParam(t, "SAVETYPE", type);
                    SetParam(t, "SAVERESULT", "");
                    return t;
                }));
            }
            if (i % 100 == 0) progress->ProcessMessages();
        }
        return 0;
    } catch (const std::exception& e) {
        Fail("DoBeforeSaveObjects", e.what());
        return -1;
    }
}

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
        if (!OpenQuery(query.get(), sql, {std::int64_t{RequiredAgentId()}, CurrentMonth()}, reason)) {
            LogError("[" + TraceName("CreateSaveFilter") + "]" + reason, sql);
            ErrorInfo->SetError(kItemMgrQueryFailed, "查询数据库信息失败！");
            return -1;
        }
        std::vector<std::string> keys;
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        ComPtr<IDBValue> agent, nsrid, month, item, wyid;
        std::string a, b, c;
        for (; !query->Eof(); query->Next()) {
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
            keys.push_back(Format("%d_%s_%s_%s", agent->AsInteger(), a, b, c));
        }
        query->Close();
        const int total = static_cast<int>(keys.size());
        run.start("正在加载保存过滤器", total, "进度");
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
    ProgressRun run(progress);
    try {
        const std::string saveType = ParamOf(options, "SAVETYPE");
        std::string verb;
        if (saveType == "INSERT")
            verb = "新增";
        else if (saveType == "UPDATE")
            verb = "更新";
        else if (saveType == "DELETE")
            verb = "删除";
        else {
            ErrorInfo->SetError(kItemMgrBadSaveType, Format(kBadSaveTypeMsg, saveType));
            return -1;
        }
        const int count = items ? items->GetCount() : 0;
        if (count == 0) {
            ErrorInfo->SetError(1, kNothingMsg);
            return kItemMgrNothingDone;
        }

        std::string caption;
        GetSDXMMC(caption);
        std::string report = std::string(kSaveReportRule) + caption + " 保存信息\r\n" + kSaveReportRule;
        int inserted = 0, updated = 0, deleted = 0;
        run.start("", count - 1, "进度");
        auto db = WagetaxDatabase();
        ComPtr<IDBCommand> cmd;
        db->NewCommand(0, cmd);
        if (!cmd) throw std::runtime_error("创建数据库命令接口失败");

        SaveStatement statement;
        std::string reason, xm, tag;
        // A saved record's tag: its save type read and its state marked saved, once per distinct tag.
        struct Saved {
            std::string tag, savedAs;
        };
        TagRewrites<Saved> rewrites;
        for (int i = 0; i < count; ++i) {
            run->SetPosition(i);
            // The view is drawn when it processes its messages: its text is made only for then.
            if (i % 100 == 0 || i == count - 1) {
                run->SetText(Format("正在保存[%d/%d]，请稍等", i + 1, count));
                run->ProcessMessages();
            }
            ComPtr<IQWT_YKYJ_TaxItem> record;
            items->GetTaxItem(i, record);
            if (!record) continue;

            // Each record's line tells its own reason: nothing an earlier record left may stand in.
            ErrorInfo->Reset();
            statement.sql.clear();
            statement.values.clear();
            std::string failure;
            if (DoGetSaveSQL(statement, record.get()) != 0) {
                ErrorInfo->GetErrorMsg(failure);
                if (failure.empty()) failure = verb + "出错:无法生成保存语句。";
            } else if (statement.empty()) {
                // A record with nothing to run was not saved, whatever the builder answered.
                failure = verb + "出错:无法生成保存语句。";
            } else if (!ExecCommand(cmd.get(), statement.sql, statement.values, reason)) {
                failure = verb + "出错:" + reason;
            }
            if (!failure.empty()) {
                record->GetXM(xm);
                report += "\r\n" + Format("纳税人[%s]：", xm) + failure;
                continue;
            }
            record->GetTag(tag);
            const Saved& saved = rewrites.get(tag, [&] {
                Saved s{tag, ParamOf(tag, "SAVETYPE")};
                SetParam(s.tag, "STATE", "0");
                SetParam(s.tag, "SAVERESULT", "1");
                SetParam(s.tag, "EDITSTATE", "0");
                DeleteParam(s.tag, "FIELDFILTER");
                return s;
            });
            record->SetTag(saved.tag);
            const std::string& savedAs = saved.savedAs;
            if (savedAs == "INSERT")
                ++inserted;
            else if (savedAs == "UPDATE")
                ++updated;
            else if (savedAs == "DELETE")
                ++deleted;
        }
        ErrorInfo->Reset();
        run.finish();
        cmd->Close(0);

        report += "\r\n" + std::string(kSaveReportRule) +
                  Format("共处理[%d]条信息，其中新增[%d]条，修改[%d]条，删除[%d]条。", count, inserted, updated, deleted) +
                  "\r\n" + kSaveReportRule;
        WriteOperationLog(Format("所得月份[%s]所得项目[%s]：共导入[%d]条]信息，其中新增[%d]条，修改[%d]条，删除[%d]条。",
                                 CurrentMonth(), caption, count, inserted, updated, deleted));
        ErrorInfo->SetError(kItemMgrReportFile, WriteTempReport(report));
        return 0;
    } catch (const std::exception& e) {
        Fail("DoSaveObjectsByList", e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoGetSaveSQL(SaveStatement& out, IQWT_YKYJ_TaxItem*) {
    out = {};
    return 0;
}

std::int32_t TQWT_YKYJ_TaxItemManager::SaveObject(IQWT_YKYJ_TaxItem*, std::string&) { return 0; }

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
        ErrorInfo->Reset();
        std::string table;
        GetTableName(table);
        if (month.empty()) {
            ErrorInfo->SetError(1, "清除整月数据的所得月份不能为空！");
            return -1;
        }
        if (table.empty()) {
            ErrorInfo->SetError(1, "清除整月数据的表名不能为空！");
            return -1;
        }
        if (SDXM.empty()) {
            ErrorInfo->SetError(1, "管理接口所得项目为空，保存失败。");
            return -1;
        }
        std::string filter;
        BoundValues filterValues;
        if (!trim(range).empty()) {
            const auto comma = range.find(',');
            long long from = 0, to = 0;
            if (comma == std::string::npos || !tryParseInt(trim(range.substr(0, comma)), from) ||
                !tryParseInt(trim(range.substr(comma + 1)), to)) {
                ErrorInfo->SetError(1, "数据来源不是整数！");
                return -1;
            }
            filter = " and SJLY>=? AND SJLY<=?";
            filterValues = {std::int64_t{from}, std::int64_t{to}};
        }
        std::string itemFilter;
        BoundValues itemValues;
        GetSDXMCondition(itemFilter, itemValues);
        filter = " " + itemFilter + filter;
        itemValues.insert(itemValues.end(), filterValues.begin(), filterValues.end());

        auto db = WagetaxDatabase();
        const std::int64_t rows = DeleteMonthInBlocks(db.get(), table, RequiredAgentId(), month, filter, itemValues,
                                                      ConfiguredBlockSize(), progress, ErrorInfo.get());
        if (rows < 0) return -1;
        if (rows > 0) {
            std::string caption;
            GetSDXMMC(caption);
            WriteOperationLog(Format("所得月份[%s]所得项目[%s]：删除整月数据。", month, caption));
        }
        return 0;
    } catch (const std::exception& e) {
        Fail("DoDeleteObjectsBySDYF", e.what());
        return -1;
    }
}

// ---- the declaration sub-table row ---------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManager::UpdateSBCB() {
    return UpdateSBCBFrom("sum(SRE) SRE, sum(KCJJCHJ) KCJJCHJ, sum(MSSD) MSSD,  count(*) SBRC");
}

std::int32_t TQWT_YKYJ_TaxItemManager::UpdateSBCBFrom(const std::string& sums) {
    TraceScope trace(TraceName("UpdateSBCB"));
    try {
        std::string table;
        GetTableName(table);
        std::string itemFilter;
        BoundValues itemValues;
        GetSDXMCondition(itemFilter, itemValues);
        const std::string month = CurrentMonth();
        BoundValues values{std::int64_t{RequiredAgentId()}, month};
        values.insert(values.end(), itemValues.begin(), itemValues.end());

        auto db = WagetaxDatabase();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        // The payees are counted in the same pass over the month's rows as the sums.
        const std::string sumSql = "select " + sums + ", count(distinct NSRID) SBRS from " + table +
                                   " WHERE KJYWRID = ? and SDYF = ? " + itemFilter;
        if (!OpenQuery(query.get(), sumSql, values, reason)) {
            LogError("TQWT_YKYJ_TaxItemManager.UpdateSBCB报错：" + sumSql, reason);
            ErrorInfo->SetError(1, "数据查询出错。");
            return -1;
        }
        Currency sre, kcjjchj, mssd;
        std::int32_t sbrc = 0, sbrs = 0;
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        const bool any = row && !query->Eof();
        if (any) {
            ComPtr<IDBValue> v;
            row->GetValueByName("SRE", v);
            sre = StoredAmount(v.get());
            row->GetValueByName("KCJJCHJ", v);
            kcjjchj = StoredAmount(v.get());
            row->GetValueByName("MSSD", v);
            mssd = StoredAmount(v.get());
            row->GetValueByName("SBRC", v);
            sbrc = v ? v->AsInteger() : 0;
            row->GetValueByName("SBRS", v);
            sbrs = v ? v->AsInteger() : 0;
        }
        query->Close();

        ComPtr<IInterface> instance;
        GetYKYJSBCBManager(instance);
        ComPtr<IQWT_YKYJ_SBCBManager> sbcb;
        As(instance, sbcb);
        if (!sbcb) throw ServiceError("创建申报从表管理接口失败！");
        ComPtr<IQWT_YKYJ_SBCBItem> item;
        auto copyError = [&]() {
            ComPtr<IErrorInfo> error;
            sbcb->GetErrorInfo(error);
            if (error) ErrorInfo->Assign(error.get());
            return -1;
        };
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

std::int32_t TQWT_YKYJ_TaxItemManager::SaveStatementOfRecord(const SaveStatement& statement,
                                                             const std::string& saveType) {
    if (statement.empty()) {
        ErrorInfo->SetError(kItemMgrBadSaveType, Format(kBadSaveTypeMsg, saveType));
        return -1;
    }
    auto db = WagetaxDatabase();
    TransactionGuard transaction(db.get());
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    if (!command) throw std::runtime_error("创建数据库命令接口失败");
    std::string reason;
    if (!ExecCommand(command.get(), statement.sql, statement.values, reason)) {
        ErrorInfo->SetError(1, "数据保存出错。");
        LogError(std::string(ClassName()) + ".SaveObject报错：" + statement.sql, reason);
        return -1;
    }
    if (UpdateSBCB() != 0) return -1;
    transaction.commit();
    SBCBStale = true;
    return 0;
}

}  // namespace qwt::wagetax
