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
    joinPayees = false;
    if (!c) return 0;
    auto add = [&](const std::string& sql, std::initializer_list<BoundValue> bound, bool join) {
        where += sql;
        values.insert(values.end(), bound.begin(), bound.end());
        if (join) joinPayees = true;
    };
    AppendPayeeFilter(c, where, values, joinPayees);

    std::string text;
    c->GetNSRID(text);
    if (!text.empty()) add(" AND t.NSRID=?", {text}, false);
    c->GetSDYF_Q(text);
    if (!text.empty()) add(" AND t.SDYF>=? ", {text}, false);
    c->GetSDYF_Z(text);
    if (!text.empty()) add(" AND t.SDYF<=? ", {text}, false);
    if (c->GetQSRQ() != MinDateTime) add(" AND t.QSRQ>=? ", {dateToStr(c->GetQSRQ())}, false);
    if (c->GetZZRQ() != MinDateTime) add(" AND t.ZZRQ<=? ", {dateToStr(c->GetZZRQ())}, false);
    c->GetSDXM(text);
    if (!text.empty()) {
        add(" AND SDXM = ?", {text}, false);
    } else {
        std::string own;
        GetSDXMCondition(own, values);
        where += " " + own;
    }
    c->GetWYID(text);
    if (!NoWYID && !text.empty()) add(" AND t.WYID = ?", {text}, false);
    return 0;
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoGetLoadSQL(std::string& sql, BoundValues& values, const std::string& options,
                                                    IQWT_YKYJ_TaxQueryCondition* condition) {
    sql.clear();
    std::string table;
    GetTableName(table);
    std::string where;
    BoundValues filterValues;
    bool join = false;
    if (DoGetFilterSQL(where, filterValues, options, condition, join) == -1) return -1;
    values.clear();
    values.emplace_back(std::int64_t{RequiredAgentId()});
    values.insert(values.end(), filterValues.begin(), filterValues.end());
    if (join)
        sql = Format("SELECT %s FROM %s t LEFT JOIN QWT_NSRJCXXZB n ON t.KJYWRID=n.KJYWRID and t.NSRID=n.NSRID "
                     "WHERE t.KJYWRID=? %s",
                     "t.*", table, where);
    else
        sql = Format("SELECT %s FROM %s t  WHERE t.KJYWRID=? %s", "t.*", table, where);
    sql += " order by t.rowid asc";
    LogInfo(Format("查询SQL:%s", sql));
    return 0;
}

// ---- loading ------------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManager::LoadObjects(ComPtr<IQWT_YKYJ_TaxItems>& items, bool clear,
                                                   IQWT_YKYJ_TaxItems* rejected, IProgressView* progress,
                                                   IQWT_YKYJ_TaxQueryCondition* condition, bool checkPayees) {
    TraceScope trace(TraceName("LoadObjects"));
    ErrorInfo->Reset();
    return RunItemOperation(Initialized, [&] { return Init(); }, progress,
                            [&](const char* op, const char* what) { Fail(op, what); }, "LoadObjects",
                            [&](IProgressView* view) -> std::int32_t {
                                if (!items) NewTaxItems(items);
                                return DoLoadObjects(items, clear, rejected, view, condition, checkPayees) == 0 ? 0 : -1;
                            });
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoLoadObjects(ComPtr<IQWT_YKYJ_TaxItems>& items, bool clear,
                                                     IQWT_YKYJ_TaxItems* rejected, IProgressView* progress,
                                                     IQWT_YKYJ_TaxQueryCondition* condition, bool checkPayees) {
    TraceScope trace(TraceName("DoLoadObjects"));
    ProgressRun run(progress);
    try {
        if (clear) items->Clear();
        ComPtr<IQWT_YKYJ_TaxQueryCondition> standing(condition);
        if (!standing) NewQueryCondition(standing);
        std::string caption;
        GetSDXMMC(caption);
        run.start("正在查询[" + caption + "]数据，请稍等", 100, "进度");

        std::string sql;
        BoundValues values;
        if (DoGetLoadSQL(sql, values, "", standing.get()) != 0) return -1;

        auto db = WagetaxDatabase();
        std::string reason;
        std::int64_t total = 0;
        ComPtr<IDBQuery> query = OpenLoadQuery(db.get(), sql, values, total, reason);
        if (!query) {
            LogError("[" + TraceName("DoLoadObjects") + "]" + reason, sql);
            ErrorInfo->SetError(kItemMgrQueryFailed, "查询数据库信息失败！");
            return -1;
        }
        if (query->Eof()) {
            query->Close();
            return 0;
        }

        NewItemDefaults defaults(*this);
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        int sdxmAt = -1, nsridAt = -1;
        const std::vector<std::string> names = LoadFieldNames(row.get(), {{"SDXM", &sdxmAt}, {"NSRID", &nsridAt}});
        const int fields = static_cast<int>(names.size());
        // The register's loaded payees, searched by their hash of ids (an id it lacks is no error).
        ComPtr<INsrItems> payees;
        ComPtr<ITaxNsrManager> register_ = TryGetTaxNsrManager();
        if (register_ && register_->IsInitialized()) register_->GetNsrItems(payees);
        progress->SetMax(static_cast<std::int32_t>(total) - 1);
        std::int32_t i = 0;
        for (; !query->Eof(); query->Next(), ++i) {
            progress->SetPosition(i);
            progress->SetText(Format("正在加载[%s]信息[%d/%d]，请稍等", caption, i + 1, total));
            progress->ProcessMessages();

            std::string sdxm;
            ComPtr<IDBValue> value;
            if (sdxmAt >= 0 && row->GetValueByIndex(sdxmAt, value) && value) value->AsText(sdxm);
            if (sdxm.empty()) {
                LogError("[" + TraceName("DoLoadObjects") + "]所得项目为空的数据已跳过。");
                continue;
            }
            ComPtr<IQWT_YKYJ_TaxItem> record;
            if (MakeTaxItem(record, sdxm) != 0) {
                std::string text;
                ErrorInfo->GetErrorMsg(text);
                LogError("[" + TraceName("DoLoadObjects") + "]" + text);
                continue;
            }
            if (!record) {
                ErrorInfo->SetError(kItemMgrNoRecord, "未成功创建数据对象！");
                return -1;
            }
            bool refused = false;
            for (int f = 0; f < fields; ++f) {
                const std::string& name = names[static_cast<std::size_t>(f)];
                if (!row->GetValueByIndex(f, value) || !value) continue;
                if (f != nsridAt) {
                    DoReadField(name, value.get(), record.get());
                    continue;
                }
                std::string nsrid;
                value->AsText(nsrid);
                if (checkPayees) {
                    if (DoUpdateNsrInfo(nsrid, record.get(), -1, 0, true) != 0) {
                        refused = true;
                        if (rejected) rejected->AddTaxItem(record.get());
                    }
                } else {
                    record->SetNSRID(nsrid);
                    ComPtr<INsrItem> payee;
                    const int at = payees ? payees->IndexOfNSRID(nsrid) : -1;
                    if (at >= 0) payees->GetNsrItem(at, payee);
                    record->SetNsrItem(payee.get());
                }
            }
            if (!refused) items->AddTaxItem(record.get());
        }
        query->Close();
        run.finish();
        progress->ProcessMessages();
        return 0;
    } catch (const std::exception& e) {
        Fail("DoLoadObjects", e.what());
        return -1;
    }
}

// ---- the in-memory query ---------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManager::QueryObjects(ComPtr<IQWT_YKYJ_TaxItems>& result, IQWT_YKYJ_TaxItems* source,
                                                    IProgressView* progress, IQWT_YKYJ_TaxQueryCondition* condition,
                                                    bool, bool) {
    TraceScope trace(TraceName("QueryObjects"));
    try {
        ErrorInfo->Reset();
        if (!Initialized && Init() != 0) return -1;
        ComPtr<IProgressView> view(progress);
        if (!view) view = DefaultProgressView();
        if (!result) NewTaxItems(result);
        return DoQueryObjects(result.get(), source, view.get(), condition);
    } catch (const std::exception& e) {
        Fail("QueryObjects", e.what());
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoQueryObjects(IQWT_YKYJ_TaxItems* result, IQWT_YKYJ_TaxItems* source,
                                                      IProgressView*, IQWT_YKYJ_TaxQueryCondition* c) {
    try {
        if (!source || !c) return 0;
        const PayeeRecordFilter payeeFilter(c);
        std::string sdxm, sdyfQ, sdyfZ, nsrid;
        c->GetSDXM(sdxm);
        c->GetSDYF_Q(sdyfQ);
        c->GetSDYF_Z(sdyfZ);
        c->GetNSRID(nsrid);
        const Currency none = Currency::fromInt(-1);

        const int count = source->GetCount();
        std::string gh, xm, zzhm, zzlx, gj;
        for (int i = 0; i < count; ++i) {
            ComPtr<IQWT_YKYJ_TaxItem> r;
            source->GetTaxItem(i, r);
            if (!r) continue;
            std::string v;
            r->GetGH(gh);
            r->GetXM(xm);
            r->GetZZHM(zzhm);
            r->GetZZLX(zzlx);
            r->GetGJ(gj);
            if (!payeeFilter.textsPass(gh, xm, zzhm, zzlx, gj)) continue;
            if (payeeFilter.needsPayee()) {
                // A record without a payee cannot pass a payee test: it is left out, the query goes on.
                ComPtr<INsrItem> payee;
                r->GetNsrItem(payee);
                if (!payeeFilter.payeePasses(payee.get())) continue;
            }
            r->GetSDXM(v);
            if (!sdxm.empty() && sdxm != v) continue;
            if (c->GetQSRQ() != MinDateTime && c->GetQSRQ() != r->GetQSRQ()) continue;
            if (c->GetZZRQ() != MinDateTime && c->GetZZRQ() != r->GetZZRQ()) continue;
            r->GetSDYF(v);
            if (!sdyfQ.empty() && sdyfQ > v) continue;
            if (!sdyfZ.empty() && sdyfZ < v) continue;
            r->GetNSRID(v);
            if (!nsrid.empty() && nsrid != v) continue;
            if (c->GetSRE_Q() != none && c->GetSRE_Q() > r->GetSRE()) continue;
            if (c->GetSRE_Z() != none && c->GetSRE_Z() < r->GetSRE()) continue;
            result->AddTaxItem(r.get());
        }
        return 0;
    } catch (const std::exception& e) {
        Fail("DoQueryObjects", e.what());
        return -1;
    }
}

// ---- one payee's stored record --------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManager::LoadExistData(IQWT_YKYJ_TaxItem* item, bool& found) {
    TraceScope trace(TraceName("LoadExistData"));
    found = false;
    try {
        if (!item) return -1;
        ComPtr<IQWT_YKYJ_TaxQueryCondition> condition;
        NewQueryCondition(condition);
        std::string text;
        item->GetNSRID(text);
        condition->SetNSRID(text);
        item->GetSDXM(text);
        condition->SetSDXM(text);
        condition->SetPreciseQuery(true);
        item->GetWYID(text);
        condition->SetWYID(text);
        ComPtr<IQWT_YKYJ_TaxItems> stored;
        NewTaxItems(stored);
        if (LoadObjects(stored, true, nullptr, nullptr, condition.get(), false) != 0) {
            std::string xm, zzhm, caption;
            item->GetXM(xm);
            item->GetZZHM(zzhm);
            GetSDXMMC(caption);
            ErrorInfo->SetError(kItemMgrExistFailed,
                                Format("查询纳税人[%s]证件号码[%s]的[%s]相关信息出错。", xm, zzhm, caption));
            return -1;
        }
        if (stored->GetCount() > 0) {
            ComPtr<IQWT_YKYJ_TaxItem> first;
            stored->GetTaxItem(0, first);
            ComPtr<INsrItem> payee;
            item->GetNsrItem(payee);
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

Currency TQWT_YKYJ_TaxItemManager::FirstAmount(const char* operation, const std::string& sql,
                                                     const BoundValues& values) {
    try {
        auto db = WagetaxDatabase();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        if (!OpenQuery(query.get(), sql, values, reason)) {
            LogError("[" + TraceName(operation) + "]" + reason, sql);
            return {};
        }
        Currency total;
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        ComPtr<IDBValue> value;
        if (row && !query->Eof() && row->GetValueByIndex(0, value) && value) total = StoredAmount(value.get());
        query->Close();
        return total;
    } catch (const std::exception& e) {
        LogError("[" + TraceName(operation) + "]" + e.what());
        return {};
    }
}

}  // namespace qwt::wagetax
