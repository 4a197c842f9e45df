#pragma once
// The base every income family's item managers derive from. ItemManagerCore holds the state they
// all keep and the frames of loading, the in-memory query, the look-up of a payee's stored record
// and saving; ItemManagerFrame adds the plain operations that the interfaces of the families with
// the common item-manager interface share. A family whose interface has other plain operations
// (the restricted-share manager) stands on the core alone. A family supplies its interface types
// and the few steps that differ (its database, month, record maker, field reader, payee link,
// statements) as a traits struct; the frame calls them through the family's manager class.
//
// How a family plugs in:
//
//   class TMyItemManager;
//   struct MyItemFamily {
//       using Manager = TMyItemManager;                      // the family's base item manager
//       using Base = BusinessObject<IMyItemManager>;         // what the frame derives from
//       using Item = IMyTaxItem;                             // record interface
//       using Items = IMyTaxItems;                           // record list interface
//       using Condition = IMyTaxQueryCondition;              // query condition interface
//       static constexpr int kLoadTextEvery = 100;           // rows between the load's progress texts
//       static constexpr bool kUpdateMustTouchRow = true;    // an UPDATE touching no row fails
//       static constexpr bool kBatchKeysUpdate = true;       // a key met twice in one INSERT list updates
//       static ComPtr<IDBMechanism> Database();
//       static std::string IncomeMonth();                    // the month saves and deletions take
//       static constexpr const char* kDeclareTable = "...";   // the family's declaration records
//       static TDateTime NoDate();                           // a condition's "no date" value
//       static void NewCondition(Manager&, ComPtr<Condition>&);
//       static std::int32_t LoadSql(Manager&, Condition*, std::string& sql, BoundValues& values);
//       static std::int32_t MakeRecord(Manager&, ComPtr<Item>&, const std::string& sdxm);
//       static void ReadField(Manager&, const std::string& name, IDBValue*, Item*);
//       struct LoadHold { explicit LoadHold(Manager&); };   // held over a load (agent, months read once)
//       static ComPtr<INsrItems> LoadPayees();               // the register's payees a load links to (may be none)
//       static void LinkPayee(Item*, const std::string& nsrid, INsrItems* payees);
//       static ComPtr<INsrItem> PayeeOf(Item*);              // the record's linked payee
//       static void RecordKey(Item*, std::string&);          // the key the INSERT/UPDATE choice uses
//       static bool RecordStatement(Manager&, Item*, SaveStatement&);  // by the record's SAVETYPE
//       static std::vector<std::string> DropTagKeys();       // tag keys a saved record loses
//       // Optional: where a record keeps its per-record parameters when not in GetTag/SetTag.
//       static void GetTag(Item*, std::string&);  static void SetTag(Item*, const std::string&);
//   };
//   class TMyItemManager : public ItemManagerFrame<MyItemFamily> {
//       friend class ItemManagerCore<MyItemFamily>;   // when the steps it calls are not public
//       ...
//   };
//
// The frame calls these members of the manager, which every family's manager has: Init(),
// GetTableName, GetSDXMMC, NewTaxItems, GetSDXMCondition(sql, values), DoUpdateNsrInfo(key, item,
// -1, 0, true), DoLoadObjects (the virtual behind LoadObjects), DoSaveObjects (behind SaveObjects),
// CreateSaveFilter(keys, progress) and UpdateSBCB().
#include <cstdint>
#include <exception>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kernel/bo/itemmgr/payeefilter.h"
#include "kernel/bo/keyeditems.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/com/com.h"
#include "kernel/db/declarestore.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/moneysum.h"
#include "kernel/rtl/text.h"

namespace qwt {

template <class Family>
class ItemManagerCore : public Family::Base {
public:
    using Manager = typename Family::Manager;
    using Item = typename Family::Item;
    using Items = typename Family::Items;
    using Condition = typename Family::Condition;

    // "<class>.<operation>", the trace name of an operation.
    std::string TraceName(const char* operation) const {
        return std::string(self().ClassName()) + "." + operation;
    }
    // Records a caught exception: logged under "[<class>.<operation>]" with its text, and error
    // 1000001 with the same text.
    void Fail(const char* operation, const char* what) {
        const std::string text = "[" + TraceName(operation) + "]" + what;
        LogError(text);
        if (ErrorInfo) ErrorInfo->SetError(kItemMgrCaught, text);
    }
    // A total past the range of money: logged as Fail logs, its message the clerk's own.
    void FailTotal(const char* operation, const SumOverflow& e) {
        LogError("[" + TraceName(operation) + "]" + e.what());
        if (ErrorInfo) ErrorInfo->SetError(kItemMgrCaught, e.what());
    }

    // ---- loading --------------------------------------------------------------------------------
    // The frame of LoadObjects: Init when needed, the default progress view when none is given,
    // the manager's DoLoadObjects, a caught exception reported; 0 or -1.
    std::int32_t LoadObjectsFrame(ComPtr<Items>& items, bool clear, Items* unmatched, IProgressView* progress,
                                  Condition* condition, bool checkPayees);
    // The loading loop behind DoLoadObjects: the family's statement for the condition (the
    // standing one when none), a record per row made by its item code (rows without one are
    // skipped), each column read into it; with checkPayees each record is matched to its payee
    // and one that does not match goes to unmatched instead of items, else its payee is linked.
    std::int32_t LoadRows(ComPtr<Items>& items, bool clear, Items* unmatched, IProgressView* progress,
                          Condition* condition, bool checkPayees);
    // The same, each accepted record handed to take(record) instead of being added to items (a
    // family that cuts its page while reading, say).
    template <class Take>
    std::int32_t LoadRows(ComPtr<Items>& items, bool clear, Items* unmatched, IProgressView* progress,
                          Condition* condition, bool checkPayees, Take&& take);
    // The restrictions of a condition every family shares: the payee filters, the payee id, the
    // income-month range and the period's dates (" AND t.<column>...", each value bound).
    static void ConditionWhere(Condition* condition, std::string& where, BoundValues& values, bool& joinPayees);
    // The load statement of the manager's table for the restrictions where (their values in
    // filterValues): the current agent's rows, joined with the staff register as "n" when join,
    // in row order.
    void LoadStatement(const std::string& where, const BoundValues& filterValues, bool join, std::string& sql,
                       BoundValues& values);
    // The records of source the condition passes, added to found: the payee filters (skipped for a
    // record skipPayee(record) names, a collective payee say), the payee id (case ignored), item,
    // period dates, month range and income range, and extra(record).
    template <class SkipPayee, class Extra>
    static void QueryRecords(Items* found, Items* source, Condition* condition, SkipPayee&& skipPayee,
                             Extra&& extra);
    // The stored records of item's payee under the condition (made by the caller from the item),
    // loaded into loaded; -1 with error 2002035 naming the payee and the item when they cannot be.
    std::int32_t LoadExisting(Item* item, Condition* condition, ComPtr<Items>& loaded);

    // ---- saving ---------------------------------------------------------------------------------
    // The frame of SaveObjects: Init when needed, the default progress view when none is given, one
    // transaction over the manager's DoSaveObjects and then afterSave() (0 to commit).
    template <class Options, class AfterSave>
    std::int32_t SaveObjectsFrame(Items* items, Options& options, IProgressView* progress, AfterSave&& afterSave);
    // Marks each record's SAVETYPE for a save of saveType: INSERT becomes UPDATE for a key the
    // month stores already (read through CreateSaveFilter when consultStored) or, where the family
    // says so, met before in the list. marked(record, type), when given, runs on each record as
    // it is marked, so that a family's own marking takes no walk of its own.
    std::int32_t MarkSaveTypes(const std::string& saveType, Items* items, IProgressView* progress,
                               bool consultStored,
                               const std::function<void(Item*, const std::string&)>& marked = {});
    // Marks a record an editor or an in-grid edit changed: its tag's SAVETYPE UPDATE when the month
    // stores its row already (the same WYID in its month), else INSERT. The views never decide it.
    // 0, or -1 with the database's reason.
    std::int32_t MarkEditedSaveTypeFrame(Item* item);
    // The record loop of a list save (SaveRecordList with the family's statements).
    std::int32_t SaveList(Items* items, const std::string& options, IProgressView* progress);
    // Runs one record's statement and the summary refresh in one transaction (a savepoint inside a
    // caller's), then afterSave() (0 to commit). An empty statement is refused with the builder's
    // reason or the unknown save type; a failed statement with "数据保存出错。" and the database's
    // reason (an UPDATE that touched no row, where the family counts it, with its own text).
    template <class AfterSave>
    std::int32_t SaveStatementFrame(const SaveStatement& statement, const std::string& saveType,
                                    AfterSave&& afterSave, const std::string& month = {});
    // Refuses a change of month while its return is declared and not being amended (error 2002004
    // in the clerk's words, "…不能修改明细数据！" or, deleting, "…不能删除数据！"), whichever view
    // asks; a month whose return cannot be read is refused too. 0 when the month is open.
    std::int32_t RefuseLockedMonth(const std::string& month, bool deleting);
    // The same for every month the records belong to (their SDYF; the income month for a record
    // without one).
    std::int32_t RefuseLockedMonths(Items* items, bool deleting);
    // The month deletion behind DELFFYF and DELETEBySJLY; range "from,to" of data sources or blank.
    std::int32_t DeleteMonth(const std::string& month, const std::string& range, IProgressView* progress);
    // The month's totals of the item for its summary row: "select <sums>, count(distinct NSRID)
    // SBRS" over the agent's rows of the month, readRow(row) called on the row there is. 0, or -1
    // with "数据查询出错。" and the database's reason. With payeeIndex (the table has an index
    // that starts KJYWRID, SDYF, NSRID), a look at that index alone first tells whether any payee
    // has two rows of the month; when none has, the payees are the rows with an id, counted
    // without the sorted copy of their ids that a distinct count costs. The sums are the same.
    template <class ReadRow>
    std::int32_t ReadMonthTotals(const std::string& sums, const std::string& month, ReadRow&& readRow,
                                 bool payeeIndex = false);

protected:
    ComPtr<Items> pagedList(void (IPageInfo::*get)(ComPtr<IItems>&), const ComPtr<Items>& own) {
        ComPtr<IItems> items;
        if (PageInfo) (PageInfo.get()->*get)(items);
        return items ? items.template as<Items>() : own;
    }
    Manager& self() { return static_cast<Manager&>(*this); }
    const Manager& self() const { return static_cast<const Manager&>(*this); }

    // ---- state every family keeps ----------------------------------------------------------------
    ComPtr<IColumnInfos> ColumnInfos;
    ComPtr<IPageInfo> PageInfo;
    ComPtr<Condition> QueryCondition;
    ComPtr<Items> AllItems;  // from the first Init on
    ComPtr<Items> PageItems;
    ComPtr<IErrorInfo> ErrorInfo;
    bool Initialized = false;
    std::string NewItemTag;   // the tag every new record starts with
    std::string SDXM;         // the item's code, set by the item's constructor
    std::string TempletName;  // the import template's name, set by the item's constructor
};

template <class Family>
class ItemManagerFrame : public ItemManagerCore<Family> {
public:
    using typename ItemManagerCore<Family>::Items;
    using typename ItemManagerCore<Family>::Condition;

    // ---- the plain operations every family's interface has ------------------------------------
    void GetColumnInfos(ComPtr<IColumnInfos>& out) override { out = this->ColumnInfos; }
    void GetSDXM(std::string& out) override { out = this->SDXM; }
    void SetSDXM(const std::string& value) override { this->SDXM = value; }
    bool IsInitialized() override { return this->Initialized; }
    void GetPageInfo(ComPtr<IPageInfo>& out) override { out = this->PageInfo; }
    void GetQueryCondition(ComPtr<Condition>& out) override { out = this->QueryCondition; }
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = this->ErrorInfo; }
    // The paged list's source and page when paging is set up, else the manager's own lists.
    void GetAllTaxItems(ComPtr<Items>& out) override { out = this->pagedList(&IPageInfo::GetSource, this->AllItems); }
    void GetPageTaxItems(ComPtr<Items>& out) override {
        out = this->pagedList(&IPageInfo::GetPageItems, this->PageItems);
    }
};

// ---- loading --------------------------------------------------------------------------------------

template <class Family>
std::int32_t ItemManagerCore<Family>::LoadObjectsFrame(ComPtr<Items>& items, bool clear, Items* unmatched,
                                                       IProgressView* progress, Condition* condition,
                                                       bool checkPayees) {
    TraceScope trace(TraceName("LoadObjects"));
    ErrorInfo->Reset();
    Manager& m = self();
    return RunItemOperation(Initialized, [&] { return m.Init(); }, progress,
                            [&](const char* op, const char* what) { Fail(op, what); }, "LoadObjects",
                            [&](IProgressView* view) -> std::int32_t {
                                if (!items) m.NewTaxItems(items);
                                return m.DoLoadObjects(items, clear, unmatched, view, condition, checkPayees) == 0
                                           ? 0
                                           : -1;
                            });
}

template <class Family>
std::int32_t ItemManagerCore<Family>::LoadRows(ComPtr<Items>& items, bool clear, Items* unmatched,
                                               IProgressView* progress, Condition* condition, bool checkPayees) {
    Items* into = items.get();
    return LoadRows(items, clear, unmatched, progress, condition, checkPayees,
                    [into](Item* record) { into->AddTaxItem(record); });
}

template <class Family>
template <class Take>
std::int32_t ItemManagerCore<Family>::LoadRows(ComPtr<Items>& items, bool clear, Items* unmatched,
                                               IProgressView* progress, Condition* condition, bool checkPayees,
                                               Take&& take) {
    TraceScope trace(TraceName("DoLoadObjects"));
    Manager& m = self();
    ProgressRun run(progress);
    try {
        if (clear) items->Clear();
        ComPtr<Condition> standing(condition);
        if (!standing) Family::NewCondition(m, standing);
        std::string caption;
        m.GetSDXMMC(caption);
        run.start("正在查询[" + caption + "]数据，请稍等", 100, "进度");

        std::string sql;
        BoundValues values;
        if (Family::LoadSql(m, standing.get(), sql, values) != 0) return -1;
        auto db = Family::Database();
        std::string reason;
        std::int64_t total = 0;
        ComPtr<IDBQuery> query = OpenLoadQuery(db.get(), sql, values, total, reason);
        if (!query) {
            LogError("[" + TraceName("DoLoadObjects") + "]" + reason, sql);
            ErrorInfo->SetError(kItemMgrQueryFailed, DbFailureMessage("查询数据库信息失败！", reason));
            return -1;
        }
        if (query->Eof()) {
            query->Close();
            return 0;
        }

        typename Family::LoadHold hold(m);
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        int sdxmAt = -1, nsridAt = -1;
        const std::vector<std::string> names = LoadFieldNames(row.get(), {{"SDXM", &sdxmAt}, {"NSRID", &nsridAt}});
        const int fields = static_cast<int>(names.size());
        const ComPtr<INsrItems> payees = checkPayees ? ComPtr<INsrItems>() : Family::LoadPayees();
        progress->SetMax(static_cast<std::int32_t>(total) - 1);
        std::int32_t i = 0;
        ComPtr<IDBValue> value;
        for (; !query->Eof(); query->Next(), ++i) {
            progress->SetPosition(i);
            if (i % Family::kLoadTextEvery == 0) {
                progress->SetText(Format("正在加载[%s]信息[%d/%d]，请稍等", caption, i + 1, total));
                progress->ProcessMessages();
            }
            std::string sdxm;
            if (sdxmAt >= 0 && row->GetValueByIndex(sdxmAt, value)) sdxm = StoredText(value.get());
            if (sdxm.empty()) {
                LogWarning("[" + TraceName("DoLoadObjects") + "]所得项目为空的数据已跳过。");
                continue;
            }
            ComPtr<Item> record;
            if (Family::MakeRecord(m, record, sdxm) != 0) {
                std::string text;
                ErrorInfo->GetErrorMsg(text);
                LogWarning("[" + TraceName("DoLoadObjects") + "]" + text);
                continue;
            }
            if (!record) {
                ErrorInfo->SetError(kItemMgrNoRecord, "未成功创建数据对象！");
                return -1;
            }
            bool refused = false;
            for (int f = 0; f < fields; ++f) {
                if (!row->GetValueByIndex(f, value) || !value) continue;
                if (f != nsridAt) {
                    Family::ReadField(m, names[static_cast<std::size_t>(f)], value.get(), record.get());
                    continue;
                }
                const std::string nsrid = StoredText(value.get());
                if (checkPayees) {
                    if (m.DoUpdateNsrInfo(nsrid, record.get(), -1, 0, true) != 0) refused = true;
                } else {
                    // A record without an NSRID setter takes it with its payee.
                    if constexpr (requires { record->SetNSRID(nsrid); }) record->SetNSRID(nsrid);
                    Family::LinkPayee(record.get(), nsrid, payees.get());
                }
            }
            if (!refused)
                take(record.get());
            else if (unmatched)
                unmatched->AddTaxItem(record.get());
        }
        query->Close();
        run.finish();
        progress->ProcessMessages();
        return 0;
    } catch (const SumOverflow& e) {
        FailTotal("DoLoadObjects", e);
        return -1;
    } catch (const std::exception& e) {
        Fail("DoLoadObjects", e.what());
        return -1;
    }
}

template <class Family>
void ItemManagerCore<Family>::ConditionWhere(Condition* c, std::string& where, BoundValues& values,
                                             bool& joinPayees) {
    AppendPayeeFilter(c, where, values, joinPayees);
    auto add = [&](const char* sql, BoundValue value) {
        where += sql;
        values.push_back(std::move(value));
    };
    std::string text;
    c->GetNSRID(text);
    if (!text.empty()) add(" AND t.NSRID=?", text);
    c->GetSDYF_Q(text);
    if (!text.empty()) add(" AND t.SDYF>=? ", text);
    c->GetSDYF_Z(text);
    if (!text.empty()) add(" AND t.SDYF<=? ", text);
    const TDateTime none = Family::NoDate();
    if (c->GetQSRQ() != none) add(" AND t.QSRQ>=? ", dateToStr(c->GetQSRQ()));
    if (c->GetZZRQ() != none) add(" AND t.ZZRQ<=? ", dateToStr(c->GetZZRQ()));
}

template <class Family>
void ItemManagerCore<Family>::LoadStatement(const std::string& where, const BoundValues& filterValues, bool join,
                                            std::string& sql, BoundValues& values) {
    std::string table;
    self().GetTableName(table);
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
}

template <class Family>
template <class SkipPayee, class Extra>
void ItemManagerCore<Family>::QueryRecords(Items* found, Items* source, Condition* c, SkipPayee&& skipPayee,
                                           Extra&& extra) {
    if (!source || !c) return;
    const PayeeRecordFilter payeeFilter(c);
    std::string sdxm, sdyfQ, sdyfZ, nsrid;
    c->GetSDXM(sdxm);
    c->GetSDYF_Q(sdyfQ);
    c->GetSDYF_Z(sdyfZ);
    c->GetNSRID(nsrid);
    const Currency none = Currency::fromInt(-1);
    const TDateTime noDate = Family::NoDate();
    std::string gh, xm, zzhm, zzlx, gj, v;
    const int count = source->GetCount();
    for (int i = 0; i < count; ++i) {
        ComPtr<Item> r;
        source->GetTaxItem(i, r);
        if (!r) continue;
        r->GetGH(gh);
        r->GetXM(xm);
        r->GetZZHM(zzhm);
        r->GetZZLX(zzlx);
        r->GetGJ(gj);
        if (!payeeFilter.textsPass(gh, xm, zzhm, zzlx, gj)) continue;
        // A record without a payee cannot pass a payee test: it is left out, the query goes on.
        if (payeeFilter.needsPayee() && !skipPayee(r.get()) && !payeeFilter.payeePasses(Family::PayeeOf(r.get()).get()))
            continue;
        r->GetNSRID(v);
        // The payee id is one payee's, not a bound of a range.
        if (!nsrid.empty() && !sameText(nsrid, v)) continue;
        r->GetSDXM(v);
        if (!sdxm.empty() && sdxm != v) continue;
        if (c->GetQSRQ() != noDate && c->GetQSRQ() != r->GetQSRQ()) continue;
        if (c->GetZZRQ() != noDate && c->GetZZRQ() != r->GetZZRQ()) continue;
        r->GetSDYF(v);
        if (!sdyfQ.empty() && sdyfQ > v) continue;
        if (!sdyfZ.empty() && sdyfZ < v) continue;
        if (c->GetSRE_Q() != none && c->GetSRE_Q() > r->GetSRE()) continue;
        if (c->GetSRE_Z() != none && c->GetSRE_Z() < r->GetSRE()) continue;
        if (!extra(r.get())) continue;
        found->AddTaxItem(r.get());
    }
}

template <class Family>
std::int32_t ItemManagerCore<Family>::LoadExisting(Item* item, Condition* condition, ComPtr<Items>& loaded) {
    Manager& m = self();
    m.NewTaxItems(loaded);
    if (m.LoadObjects(loaded, true, nullptr, nullptr, condition, false) == 0) return 0;
    std::string xm, zzhm, caption;
    item->GetXM(xm);
    item->GetZZHM(zzhm);
    m.GetSDXMMC(caption);
    ErrorInfo->SetError(kItemMgrExistFailed, Format("查询纳税人[%s]证件号码[%s]的[%s]相关信息出错。", xm, zzhm, caption));
    return -1;
}

// ---- saving ---------------------------------------------------------------------------------------

template <class Family>
std::int32_t ItemManagerCore<Family>::MarkEditedSaveTypeFrame(Item* item) {
    TraceScope trace(TraceName("MarkEditedSaveType"));
    try {
        if (!item) return -1;
        if (!Initialized && self().Init() != 0) return -1;
        std::string table, sdyf, wyid;
        self().GetTableName(table);
        item->GetSDYF(sdyf);
        item->GetWYID(wyid);
        const std::string sql = "SELECT COUNT(*) FROM " + table + " WHERE KJYWRID=? AND SDYF=? AND WYID=?";
        auto db = Family::Database();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        if (!query || !OpenQuery(query.get(), sql, {std::int64_t{RequiredAgentId()}, sdyf, wyid}, reason)) {
            LogError("[" + TraceName("MarkEditedSaveType") + "]" + reason, sql);
            ErrorInfo->SetError(kItemMgrQueryFailed, DbFailureMessage("查询数据库信息失败！", reason));
            return -1;
        }
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        const bool stored = !query->Eof() && row && FieldInteger(row.get(), 0) > 0;
        query->Close();
        item->SetTagValue("SAVETYPE", stored ? "UPDATE" : "INSERT");
        return 0;
    } catch (const std::exception& e) {
        Fail("MarkEditedSaveType", e.what());
        return -1;
    }
}

template <class Family>
template <class Options, class AfterSave>
std::int32_t ItemManagerCore<Family>::SaveObjectsFrame(Items* items, Options& options, IProgressView* progress,
                                                       AfterSave&& afterSave) {
    TraceScope trace(TraceName("SaveObjects"));
    Manager& m = self();
    return RunItemOperation(Initialized, [&] { return m.Init(); }, progress,
                            [&](const char* op, const char* what) { Fail(op, what); }, "SaveObjects",
                            [&](IProgressView* view) -> std::int32_t {
                                if (RefuseLockedMonths(items, ParamOf(options, "SAVETYPE") == "DELETE") != 0)
                                    return -1;
                                auto db = Family::Database();
                                // Given back its size after the commit or the rollback.
                                WidePageCache cache(db.get());
                                TransactionGuard transaction(db.get());
                                const std::int32_t result = m.DoSaveObjects(items, options, view);
                                if (result != 0) return result;  // the guard takes the work back
                                if (afterSave(view) != 0) return -1;
                                // A save whose commit failed saved nothing: no success to report.
                                if (!transaction.commit()) {
                                    ErrorInfo->SetError(1000002, DbFailureMessage("执行数据库操作失败，请联系主管税务机关。",
                                                                                  transaction.failure()));
                                    return -1;
                                }
                                return 0;
                            });
}

template <class Family>
std::int32_t ItemManagerCore<Family>::MarkSaveTypes(const std::string& saveType, Items* items,
                                                    IProgressView* progress, bool consultStored,
                                                    const std::function<void(Item*, const std::string&)>& marked) {
    ErrorInfo->Reset();
    // The keys stored already, read once, so that each record's choice is a hash look-up.
    std::unordered_set<std::string> stored;
    if (saveType == "INSERT" && consultStored && self().CreateSaveFilter(stored, progress) != 0) return -1;
    const int count = items ? items->GetCount() : 0;
    std::string key, tag;
    // The keys met earlier in the list, without a copy of each.
    FirstPositions<> batch;
    if (Family::kBatchKeysUpdate && saveType == "INSERT") batch.reserve(static_cast<std::size_t>(count));
    auto keyAt = [&](int at, std::string& out) {
        ComPtr<Item> earlier;
        items->GetTaxItem(at, earlier);
        if (earlier) Family::RecordKey(earlier.get(), out);
        return static_cast<bool>(earlier);
    };
    // The records mostly share their tag: each distinct tag and save type is rewritten once.
    TagRewrites<> rewrites;
    for (int i = 0; i < count; ++i) {
        ComPtr<Item> record;
        items->GetTaxItem(i, record);
        if (record) {
            std::string type = saveType;
            if (saveType == "INSERT") {
                Family::RecordKey(record.get(), key);
                if (stored.count(key) || (Family::kBatchKeysUpdate && batch.firstOrNote(key, i, keyAt) >= 0))
                    type = "UPDATE";
            }
            record->GetTag(tag);
            record->SetTag(SaveTypeTag(rewrites, type, tag));
            if (marked) marked(record.get(), type);
        }
        if (i % 100 == 0) progress->ProcessMessages();
    }
    progress->ProcessMessages();
    return 0;
}

template <class Family>
std::int32_t ItemManagerCore<Family>::SaveList(Items* items, const std::string& options, IProgressView* progress) {
    Manager& m = self();
    // The record of the list's entry, asked of the entry once for the four uses its save makes of
    // it; the entry stays in the list, and the record held, while it is saved.
    IInterface* lastEntry = nullptr;
    ComPtr<Item> lastRecord;
    auto recordOf = [&](IInterface* entry) -> Item* {
        if (entry != lastEntry) {
            lastRecord = ComPtr<IInterface>(entry).as<Item>();
            lastEntry = entry;
        }
        return lastRecord.get();
    };
    RecordListSave how;
    how.statement = [&](IInterface* entry, SaveStatement& out) {
        Item* record = recordOf(entry);
        return record && Family::RecordStatement(m, record, out);
    };
    how.tag = [&](IInterface* entry, std::string& out) {
        Item* record = recordOf(entry);
        if constexpr (requires { Family::GetTag(record, out); })
            Family::GetTag(record, out);
        else
            record->GetTag(out);
    };
    how.setTag = [&](IInterface* entry, const std::string& tag) {
        Item* record = recordOf(entry);
        if constexpr (requires { Family::SetTag(record, tag); })
            Family::SetTag(record, tag);
        else
            record->SetTag(tag);
    };
    how.xm = [&](IInterface* entry, std::string& out) { recordOf(entry)->GetXM(out); };
    how.dropTagKeys = Family::DropTagKeys();
    how.updateMustTouchRow = Family::kUpdateMustTouchRow;
    std::string caption;
    m.GetSDXMMC(caption);
    auto db = Family::Database();
    return SaveRecordList(db.get(), items, ParamOf(options, "SAVETYPE"), caption, Family::IncomeMonth(), progress,
                          ErrorInfo.get(), how);
}

template <class Family>
template <class AfterSave>
std::int32_t ItemManagerCore<Family>::SaveStatementFrame(const SaveStatement& statement, const std::string& saveType,
                                                         AfterSave&& afterSave, const std::string& month) {
    constexpr const char* kNoRow = "数据库中没有可更新的记录。";
    if (statement.empty()) {
        std::string known;
        ErrorInfo->GetErrorMsg(known);
        if (known.empty())
            ErrorInfo->SetError(kItemMgrBadSaveType, Format("设置保存数据集出错，不支持的保存类型参数[%s]！", saveType));
        return -1;
    }
    if (RefuseLockedMonth(month.empty() ? Family::IncomeMonth() : month, saveType == "DELETE") != 0) return -1;
    auto db = Family::Database();
    TransactionGuard transaction(db.get());
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    if (!command) throw std::runtime_error("创建数据库命令接口失败");
    std::string reason;
    if (!ExecCommand(command.get(), statement.sql, statement.values, reason)) {
        ErrorInfo->SetError(1, DbFailureMessage("数据保存出错。", reason));
        LogError(std::string(self().ClassName()) + ".SaveObject报错：" + statement.sql, reason);
        return -1;
    }
    if (Family::kUpdateMustTouchRow && saveType == "UPDATE" && command->GetRowsAffected() == 0) {
        // The record's key is not stored: nothing was saved.
        ErrorInfo->SetError(1, kNoRow);
        LogError(std::string(self().ClassName()) + ".SaveObject报错：" + statement.sql, kNoRow);
        return -1;
    }
    if (self().UpdateSBCB() != 0) return -1;
    if (afterSave() != 0) return -1;
    transaction.commit();
    return 0;
}

template <class Family>
std::int32_t ItemManagerCore<Family>::RefuseLockedMonth(const std::string& month, bool deleting) {
    bool locked = false;
    std::string reason;
    auto db = Family::Database();
    if (!ReadMonthLocked(db.get(), Family::kDeclareTable, RequiredAgentId(), month, locked, reason)) {
        LogError(std::string(self().ClassName()) + ".RefuseLockedMonth 读取申报信息失败", reason);
        ErrorInfo->SetError(1, DbFailureMessage("读取申报信息失败，不能修改明细数据。", reason));
        return -1;
    }
    if (!locked) return 0;
    ErrorInfo->SetError(kItemMgrMonthDeclared, LockedMonthText(month, deleting));
    return -1;
}

template <class Family>
std::int32_t ItemManagerCore<Family>::RefuseLockedMonths(Items* items, bool deleting) {
    std::unordered_set<std::string> months;
    std::string month, previous;
    bool first = true;
    const std::string monthProp = "SDYF";
    const int count = items ? items->GetCount() : 0;
    for (int i = 0; i < count; ++i) {
        ComPtr<IInterface> entry;
        items->GetItem(i, entry);
        auto record = entry.template as<IBusinessObject>();
        if (!record) continue;
        month.clear();
        if (record->HasProperty(monthProp)) record->GetPropValueByName(monthProp, month);
        if (month.empty()) month = Family::IncomeMonth();
        // A list's records mostly share one month: the one before was asked about already.
        if (!first && month == previous) continue;
        first = false;
        previous = month;
        if (months.insert(month).second && RefuseLockedMonth(month, deleting) != 0) return -1;
    }
    return 0;
}

template <class Family>
std::int32_t ItemManagerCore<Family>::DeleteMonth(const std::string& month, const std::string& range,
                                                  IProgressView* progress) {
    if (RefuseLockedMonth(month, true) != 0) return -1;
    std::string table, caption, itemFilter;
    self().GetTableName(table);
    self().GetSDXMMC(caption);
    BoundValues itemValues;
    if (!table.empty() && !SDXM.empty()) self().GetSDXMCondition(itemFilter, itemValues);
    auto db = Family::Database();
    return DeleteItemMonth(db.get(), table, SDXM, month, range, itemFilter, itemValues, caption, progress,
                           ErrorInfo.get());
}

template <class Family>
template <class ReadRow>
std::int32_t ItemManagerCore<Family>::ReadMonthTotals(const std::string& sums, const std::string& month,
                                                      ReadRow&& readRow, bool payeeIndex) {
    std::string table, itemFilter;
    self().GetTableName(table);
    const BoundValues agentMonth{std::int64_t{RequiredAgentId()}, month};
    BoundValues values = agentMonth;
    self().GetSDXMCondition(itemFilter, values);
    auto db = Family::Database();
    // Runs one statement of the totals, read(row) on the row there is; false (the error set) when it fails.
    auto select = [&](const std::string& sql, const BoundValues& bound, auto&& read) {
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        if (!query || !OpenQuery(query.get(), sql, bound, reason)) {
            LogError(std::string(self().ClassName()) + ".UpdateSBCB报错：" + sql, reason);
            ErrorInfo->SetError(1, DbFailureMessage("数据查询出错。", reason));
            return false;
        }
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        if (row && !query->Eof()) read(row.get());
        query->Close();
        return true;
    };
    // Every item of the month is looked at, so a payee twice in another item counts too; rows
    // without an id fall into one group, so two of them count as a payee twice.
    bool payeeTwice = true;
    if (payeeIndex) {
        payeeTwice = false;
        if (!select("select 1 from " + table +
                        " WHERE KJYWRID = ? and SDYF = ? group by NSRID having count(*) > 1 limit 1",
                    agentMonth, [&](IDBRecord*) { payeeTwice = true; }))
            return -1;
    }
    // The payees are counted in the same pass over the month's rows as the sums.
    const std::string payees = payeeTwice ? "count(distinct NSRID)" : "count(NSRID)";
    return select("select " + sums + ", " + payees + " SBRS from " + table + " WHERE KJYWRID = ? and SDYF = ? " +
                      itemFilter,
                  values, readRow)
               ? 0
               : -1;
}

}  // namespace qwt
