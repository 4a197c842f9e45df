// The base item manager: its state, new records and lists, paging, the column text access by
// caption and property, and the cached row of the declaration sub-table.
#include "wagetax/core/managers/itemmanager.h"

#include <exception>
#include <stdexcept>

#include "kernel/getters.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/json.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/globalaccess.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/records/taxitems.h"
#include "wagetax/core/records/taxquery.h"

namespace qwt::wagetax {

namespace {

ComPtr<IZZLXCodeDict> documentTypeDict() { return GetCodeDict(&ICodeDictService::GetZZLXCodeDict); }

// A payee the staff register does not hold: the agent itself, a payee without a document, the
// summary declaration. They exist only in the records that carry their ids.
ComPtr<INsrItem> pseudoPayee(const std::string& nsrid, const std::string& zzlx, const std::string& zzhm,
                             const std::string& xm) {
    // Payee objects are made by the register's own factory, so without a register, or when the
    // factory gives nothing, the result is null and the caller ends up with no payee.
    ComPtr<ITaxNsrManager> register_ = TryGetTaxNsrManager();
    if (!register_) return nullptr;
    ComPtr<INsrItem> payee;
    register_->NewNsrItem(payee);
    if (!payee) return nullptr;
    payee->SetNSRID(nsrid);
    payee->SetZZLX(zzlx);
    payee->SetZZHM(zzhm);
    payee->SetXM(xm);
    return payee;
}

// The payee of a record's id, for every record the managers make: a payee of the register's
// loaded list, else one of the pseudo payees, whose ids are "<special document type>_<number>".
void resolvePayee(const std::string& nsrid, ComPtr<INsrItem>& out) {
    // Cleared first, so each early return below means "no payee" and a payee left over from an
    // earlier call cannot survive.
    out = nullptr;
    try {
        // The loaded list's hash of ids: an id the register lacks is no error here.
        ComPtr<ITaxNsrManager> register_ = TryGetTaxNsrManager();
        ComPtr<INsrItems> payees;
        if (register_ && register_->IsInitialized()) register_->GetNsrItems(payees);
        // A register that is missing or not yet initialized leaves the list null and the index at
        // -1, so the pseudo payees can still be found before the staff list is loaded.
        const int at = payees ? payees->IndexOfNSRID(nsrid) : -1;
        if (at >= 0) {
            payees->GetNsrItem(at, out);
            return;
        }
        // Pseudo ids carry an underscore, so a plain id that the list lacks ends here without any
        // dictionary reads.
        if (nsrid.find('_') == std::string::npos) return;
        auto dict = documentTypeDict();
        std::string special, key, number, name;
        dict->GetTSZJDM(special);
        ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
        // The agent counts as a payee only when GetSFSS is set. Otherwise its key is not even
        // compared and the id falls through to the two checks below.
        if (agent && agent->GetSFSS()) {
            dict->GetSSGSGDZKey(key);
            if (!key.empty() && sameText(nsrid, key)) {
                dict->GetSSGSGDZZJHM(number);
                dict->GetSSGSGDZMC(name);
                out = pseudoPayee(nsrid, special, number, name);
                return;
            }
        }
        dict->GetNCXYSKey(key);
        if (!key.empty() && sameText(nsrid, key)) {
            dict->GetNCXYSZJHM(number);
            dict->GetNCXYSMC(name);
            out = pseudoPayee(nsrid, special, number, name);
            return;
        }
        // The summary id is put together here instead of being read as a key: if the special
        // document type were "Z", the id would be "Z_HZSB0000000000". The comparison ignores case,
        // and this payee has an empty name.
        if (sameText(nsrid, special + "_HZSB0000000000")) out = pseudoPayee(nsrid, special, "HZSB0000000000", "");
    } catch (const std::exception& e) {
        // This function is handed to records as a callback, so a failing register or dictionary is
        // logged and ends as a missing payee instead of an exception in whoever asked the record
        // for it.
        LogError(std::string("[TQWT_YKYJ_TaxItemManager.ResolvePayee]") + e.what());
        out = nullptr;
    }
}

// May return null when there is no register, which is why Init tests NsrInfos before clearing it.
ComPtr<INsrItems> newPayeeList() {
    ComPtr<ITaxNsrManager> register_ = TryGetTaxNsrManager();
    ComPtr<INsrItems> list;
    if (register_) register_->NewNsrItems(list);
    return list;
}

}  // namespace

TQWT_YKYJ_TaxItemManager::TQWT_YKYJ_TaxItemManager() {
    NewColumnInfos(ColumnInfos);
    NewPageInfo(PageInfo);
    QueryCondition = makeCom<TQWT_YKYJ_TaxQueryCondition>();
    // The item's table is not known while the base is built; Init names the list.
    PageItems = makeCom<TQWT_YKYJ_TaxItems>();
    // Has to exist before any operation runs: Init and DoNewTaxItem reset it without a null test.
    ErrorInfo = CreateErrorInfo();
    NsrInfos = newPayeeList();
}

TQWT_YKYJ_TaxItemManager::~TQWT_YKYJ_TaxItemManager() = default;

std::string TQWT_YKYJ_TaxItemManager::CurrentMonth() { return DeclarationMonth(); }

// ---- what the shared frame takes from this family ---------------------------------------------------

ComPtr<IDBMechanism> YKYJItemFamily::Database() { return WagetaxDatabase(); }

std::string YKYJItemFamily::IncomeMonth() { return TQWT_YKYJ_TaxItemManager::CurrentMonth(); }

void YKYJItemFamily::NewCondition(TQWT_YKYJ_TaxItemManager& m, ComPtr<IQWT_YKYJ_TaxQueryCondition>& out) {
    m.NewQueryCondition(out);
}

// Goes through the virtual DoGetLoadSQL with empty options, so an item's own statement is used
// when it overrides that step.
std::int32_t YKYJItemFamily::LoadSql(TQWT_YKYJ_TaxItemManager& m, IQWT_YKYJ_TaxQueryCondition* condition,
                                     std::string& sql, BoundValues& values) {
    return m.DoGetLoadSQL(sql, values, "", condition);
}

// Uses MakeTaxItem and not NewTaxItem, so exceptions pass through to the caller here and no trace
// scope is opened for each record.
std::int32_t YKYJItemFamily::MakeRecord(TQWT_YKYJ_TaxItemManager& m, ComPtr<IQWT_YKYJ_TaxItem>& out,
                                        const std::string& sdxm) {
    return m.MakeTaxItem(out, sdxm);
}

void YKYJItemFamily::ReadField(TQWT_YKYJ_TaxItemManager& m, const std::string& name, IDBValue* value,
                               IQWT_YKYJ_TaxItem* item) {
    m.DoReadField(name, value, item);
}

// The register's loaded payees, searched by their hash of ids (an id it lacks is no error).
ComPtr<INsrItems> YKYJItemFamily::LoadPayees() {
    ComPtr<INsrItems> payees;
    ComPtr<ITaxNsrManager> register_ = TryGetTaxNsrManager();
    if (register_ && register_->IsInitialized()) register_->GetNsrItems(payees);
    return payees;
}

// Only the given list is searched; unlike resolvePayee, this makes no pseudo payees. An unknown
// id, or a null list from LoadPayees, still reaches SetNsrItem, with a null payee.
void YKYJItemFamily::LinkPayee(IQWT_YKYJ_TaxItem* item, const std::string& nsrid, INsrItems* payees) {
    ComPtr<INsrItem> payee;
    const int at = payees ? payees->IndexOfNSRID(nsrid) : -1;
    if (at >= 0) payees->GetNsrItem(at, payee);
    item->SetNsrItem(payee.get());
}

ComPtr<INsrItem> YKYJItemFamily::PayeeOf(IQWT_YKYJ_TaxItem* item) {
    ComPtr<INsrItem> payee;
    item->GetNsrItem(payee);
    return payee;
}

bool YKYJItemFamily::RecordStatement(TQWT_YKYJ_TaxItemManager& m, IQWT_YKYJ_TaxItem* item, SaveStatement& out) {
    return m.DoGetSaveSQL(out, item) == 0;
}

// ---- column text by caption and property --------------------------------------------------------

void TQWT_YKYJ_TaxItemManager::GetTextByCaption(IQWT_YKYJ_TaxItem* item, const std::string& caption,
                                                std::string& out) {
    // Emptied before the checks, so an unknown caption gives an empty text and not the caller's
    // previous one.
    out.clear();
    if (!item || caption.empty() || !ColumnInfos) return;
    const int index = ColumnInfos->IndexOfCaption(caption);
    if (index >= 0) GetTextByColumn(item, index, out);
}

void TQWT_YKYJ_TaxItemManager::SetTextByCaption(IQWT_YKYJ_TaxItem* item, const std::string& caption,
                                                const std::string& text) {
    if (!item || caption.empty() || !ColumnInfos) return;
    const int index = ColumnInfos->IndexOfCaption(caption);
    // A caption without a column is ignored silently; no error is set and the caller gets no sign
    // that nothing was stored.
    if (index >= 0) SetTextByColumn(item, index, text);
}

void TQWT_YKYJ_TaxItemManager::SetTextByPropName(IQWT_YKYJ_TaxItem* item, const std::string& propName,
                                                 const std::string& text) {
    if (!item || propName.empty() || !ColumnInfos) return;
    const int index = ColumnInfos->IndexOfPropName(propName);
    if (index >= 0) SetTextByColumn(item, index, text);
}

// A text the column refuses raises to the caller (the import turns it into a row error).
void TQWT_YKYJ_TaxItemManager::SetTextByColumn(IQWT_YKYJ_TaxItem* item, int index, const std::string& text) {
    if (!item || !ColumnInfos || index < 0 || index >= ColumnInfos->GetCount()) return;
    ComPtr<IColumnInfo> column;
    ColumnInfos->GetColumn(index, column);
    if (!column) return;
    std::string prop;
    column->GetPropName(prop);
    SetTextOfColumn(item, column.get(), prop, text);
}

namespace {

// The object of the record that holds the column's property, through the route (resolved again
// when a record of another table comes); null to go by name.
TBusinessObject* routedTarget(IQWT_YKYJ_TaxItem* item, const std::string& prop, PropRoute* route) {
    // Without a route, or for a record that exposes no object, the result is null and the callers
    // fall back to looking the property up by name.
    TBusinessObject* object = route ? item->GetObject() : nullptr;
    if (!object) return nullptr;
    // The resolved route is written back into the caller's object, so later records of the same
    // table skip the search by name. One route therefore belongs to one column and must not be
    // shared between properties.
    if (!route->resolvedFor(*object)) *route = PropRoute::resolve(*object, prop);
    return route->target(*object);
}

}  // namespace

void TQWT_YKYJ_TaxItemManager::SetTextOfColumn(IQWT_YKYJ_TaxItem* item, IColumnInfo* column, const std::string& prop,
                                               const std::string& text, PropRoute* route) {
    if (TBusinessObject* target = routedTarget(item, prop, route)) {
        // The item's virtual setter comes first and the plain property setter runs only when it
        // returns false; swapping them would overwrite columns with special handling. The route's
        // property may be dereferenced because a target was found.
        if (!DoSetTextByColumn(item, column, text)) target->SetPropText(*route->prop(), text);
        return;
    }
    // A column whose property this record type lacks is skipped without an error, so one column
    // set can serve records that do not have all of its properties.
    if (!item->HasProperty(prop)) return;
    if (!DoSetTextByColumn(item, column, text)) item->SetPropValueByName(prop, text);
}

void TQWT_YKYJ_TaxItemManager::SetAmountOfColumn(IQWT_YKYJ_TaxItem* item, IColumnInfo* column,
                                                 const std::string& prop, const std::string& text,
                                                 const Currency& amount, PropRoute* route) {
    if (TBusinessObject* target = routedTarget(item, prop, route)) {
        // The item's override sees only the text, even though the amount is known; the amount is
        // used just when the override declines the column.
        if (DoSetTextByColumn(item, column, text)) return;
        const PropInfo& found = *route->prop();
        // For a text "1200.50" already read as 1200.50, a Currency property takes the amount along
        // with its text, while a property of another kind gets the text and converts it itself.
        if (found.kind == PropKind::Currency) target->SetPropAmountOf(found, text, amount);
        else target->SetPropText(found, text);
        return;
    }
    if (!item->HasProperty(prop) || DoSetTextByColumn(item, column, text)) return;
    TBusinessObject* object = item->GetObject();
    // SetPropAmount returning false means the amount was not taken, so the text is set by name
    // instead and the cell is not lost.
    if (!object || !object->SetPropAmount(prop, text, amount)) item->SetPropValueByName(prop, text);
}

void TQWT_YKYJ_TaxItemManager::AddColumnInfo(IColumnInfo* column) {
    if (column && ColumnInfos) ColumnInfos->Add(column);
}

// ---- the declaration sub-table row -------------------------------------------------------------

IQWT_YKYJ_SBCBItem* TQWT_YKYJ_TaxItemManager::CurrentSBCBItem() {
    // The row is reused until something raises SBCBStale, as Init and ClearMemItems do. The
    // returned pointer is owned by SBCBItem, so callers must not keep it across a refetch.
    if (SBCBItem && !SBCBStale) return SBCBItem.get();
    try {
        ComPtr<IInterface> instance;
        GetYKYJSBCBManager(instance);
        ComPtr<IQWT_YKYJ_SBCBManager> sbcb;
        As(instance, sbcb);
        if (!sbcb) return nullptr;
        ComPtr<IQWT_YKYJ_SBCBItem> row;
        // The row is looked up by the current month and the manager's SDXM. On failure the stale
        // flag stays up, so the next getter tries again instead of caching the failure.
        if (sbcb->GetSBCBItem(row, CurrentMonth(), SDXM) != 0 || !row) return nullptr;
        SBCBItem = row;
        SBCBStale = false;
    } catch (const std::exception& e) {
        Fail("GetSBCBItem", e.what());
        return nullptr;
    }
    return SBCBItem.get();
}

// Like the four getters after it, this gives zero when no row can be had, so a zero does not prove
// that a row exists.
std::int32_t TQWT_YKYJ_TaxItemManager::GetSBCBSBRS() {
    auto* row = CurrentSBCBItem();
    return row ? row->GetSBRS() : 0;
}

std::int32_t TQWT_YKYJ_TaxItemManager::GetSBCBSBRC() {
    auto* row = CurrentSBCBItem();
    return row ? row->GetSBRC() : 0;
}

Currency TQWT_YKYJ_TaxItemManager::GetSBCBSRE() {
    auto* row = CurrentSBCBItem();
    return row ? row->GetSRE() : Currency();
}

Currency TQWT_YKYJ_TaxItemManager::GetSBCBMSSD() {
    auto* row = CurrentSBCBItem();
    return row ? row->GetMSSD() : Currency();
}

Currency TQWT_YKYJ_TaxItemManager::GetSBCBKCJJCHJ() {
    auto* row = CurrentSBCBItem();
    return row ? row->GetKCJJCHJ() : Currency();
}

// ---- new records, lists and conditions ------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManager::NewTaxItem(ComPtr<IQWT_YKYJ_TaxItem>& out, const std::string& sdxm) {
    TraceScope trace(ClassName(), "NewTaxItem");
    try {
        return MakeTaxItem(out, sdxm);
    } catch (const std::exception& e) {
        Fail("NewTaxItem", e.what());
        // The record may already have been handed out when the WYID step raises, so it is taken
        // back: a caller that gets -1 holds no half-made record.
        out = nullptr;
        return -1;
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::MakeTaxItem(ComPtr<IQWT_YKYJ_TaxItem>& out, const std::string& sdxm) {
    const std::int32_t result = DoNewTaxItem(out, sdxm);
    // The id is given after the virtual step, so records from an overriding DoNewTaxItem get one
    // as well. It is skipped for items that keep NoWYID set.
    if (result == 0 && out && !NoWYID) {
        std::string id;
        RequireBaseFuncs()->NewUniqueName(id);
        out->SetWYID(id);
    }
    return result;
}

std::int32_t TQWT_YKYJ_TaxItemManager::DoNewTaxItem(ComPtr<IQWT_YKYJ_TaxItem>& out, const std::string& sdxm) {
    out = nullptr;
    ErrorInfo->Reset();
    // A foreign item code is an expected refusal, reported through ErrorInfo and -1, whereas a
    // missing or failing ItemClass below raises. The base IsMySDXM refuses every code, so an item
    // must override it to get past this point.
    if (!IsMySDXM(sdxm)) {
        ErrorInfo->SetError(1, Format("不支持的所得项目类型[%s]！", sdxm));
        return -1;
    }
    if (!ItemClass) throw std::logic_error("所得项目管理未指定数据对象类型。");
    ComPtr<IQWT_YKYJ_TaxItem> record = ItemClass();
    if (!record) throw std::runtime_error("未成功创建数据对象！");
    // Declared outside the conditional so that the reference below stays valid for the whole
    // function. While defaults are held, a load of 5000 records reads agent and months once;
    // otherwise they are read afresh for this record.
    ItemDefaults fresh;
    const ItemDefaults& defaults = itemDefaults_.held ? itemDefaults_ : (fresh = CurrentItemDefaults());
    record->SetKJYWRID(defaults.agent);
    record->SetSDXM(sdxm);
    const std::string& month = defaults.month;
    record->SetSDYF(month);
    record->SetKJYF(defaults.kjyf);
    // Only the function is handed over; no payee is resolved while the record is being made.
    record->SetNsrLookup(&resolvePayee);
    if (PeriodMonth != month) {
        // Month bounds are worked out once per month, not per record.
        MonthPeriod(month, PeriodStart, PeriodEnd);
        // Set after the bounds, so a month that raises is not remembered as worked out. For
        // "202402" the period kept is 1 to 29 February 2024, and further records of that month
        // reuse it.
        PeriodMonth = month;
    }
    record->SetQSRQ(PeriodStart);
    record->SetZZRQ(PeriodEnd);
    // The tag text is the same for every new record, so it is built once and kept by the manager.
    if (NewItemTag.empty()) {
        SetParam(NewItemTag, "STATE", "1");
        SetParam(NewItemTag, "EDITSTATE", "0");
    }
    record->SetTag(NewItemTag);
    record->SetGXBZ(1);
    // Handed out last: a failure in any setter above leaves the caller with the null set at the
    // start.
    out = record;
    return 0;
}

TQWT_YKYJ_TaxItemManager::ItemDefaults TQWT_YKYJ_TaxItemManager::CurrentItemDefaults() {
    ItemDefaults d;
    d.held = true;
    d.agent = RequiredAgentId();
    d.month = CurrentMonth();
    // Without a system business object the month text stays empty, and the records made from these
    // defaults get an empty KJYF.
    if (ComPtr<ISystemBusinessInfo> period = GetGlobalSystemBusinessInfo()) period->GetKJYF(d.kjyf);
    return d;
}

NewItemDefaults::NewItemDefaults(TQWT_YKYJ_TaxItemManager& manager) : manager_(manager) {
    // From here until the destructor, new records use this snapshot, so a month or agent switched
    // meanwhile does not reach them.
    manager_.itemDefaults_ = TQWT_YKYJ_TaxItemManager::CurrentItemDefaults();
}

// Empties the defaults instead of restoring earlier ones, so holds on one manager do not nest:
// once an inner one ends, records are again made from freshly read values.
NewItemDefaults::~NewItemDefaults() { manager_.itemDefaults_ = {}; }

void TQWT_YKYJ_TaxItemManager::NewTaxItems(ComPtr<IQWT_YKYJ_TaxItems>& out) {
    auto list = makeCom<TQWT_YKYJ_TaxItems>();
    std::string table;
    GetTableName(table);
    list->SetTableName(table);
    out = list;
}

// The call is qualified because the method hides the kernel function of the same name. The export
// info then gets an empty list of this family's type to collect records in.
void TQWT_YKYJ_TaxItemManager::NewExportInfo(ComPtr<IExportInfo>& out) {
    ::qwt::NewExportInfo(out);
    if (out) out->SetExportItems(makeCom<TQWT_YKYJ_TaxItems>().get());
}

void TQWT_YKYJ_TaxItemManager::NewQueryCondition(ComPtr<IQWT_YKYJ_TaxQueryCondition>& out) {
    // A new condition covers the declaration month without other filters.
    out = makeCom<TQWT_YKYJ_TaxQueryCondition>();
}

// ---- state --------------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManager::Init() {
    TraceScope trace(TraceName("Init"));
    try {
        ErrorInfo->Reset();
        // Lowered first and raised only at the very end, so after a failed repeat Init the manager
        // counts as uninitialized and ResetObjects does nothing.
        Initialized = false;
        if (DoInitColumnInfos() != 0) return -1;
        std::string table;
        GetTableName(table);
        // An existing list object is kept on a repeated Init, so code already holding it goes on
        // seeing the manager's records.
        if (!AllItems) NewTaxItems(AllItems);
        PageItems->SetTableName(table);
        if (!PageInfo) throw ServiceError("创建分页对象失败！");
        if (PageInfo->Init(AllItems.get(), PageItems.get(), ConfiguredPageSize()) != 0) {
            ComPtr<IErrorInfo> pageError;
            PageInfo->GetErrorInfo(pageError);
            // Callers look for the reason in the manager's own error information, so the paging
            // object's error is copied there before returning.
            if (pageError) ErrorInfo->Assign(pageError.get());
            return -1;
        }
        // The row and the payee list may belong to an earlier state. The row is only marked and is
        // fetched by the next getter that needs it, so Init itself does no sub-table access.
        SBCBStale = true;
        if (NsrInfos) NsrInfos->Clear();
        Initialized = true;
        return 0;
    } catch (const std::exception& e) {
        Fail("Init", e.what());
        return -1;
    }
}

void TQWT_YKYJ_TaxItemManager::ResetObjects() {
    TraceScope trace(TraceName("ResetObjects"));
    if (!Initialized) return;
    try {
        // Unlike ClearMemItems, this resets the standing condition as well and returns the view to
        // page 1, but it leaves the cached sub-table row valid.
        QueryCondition->ResetCondition(false);
        if (AllItems) AllItems->Clear();
        if (PageItems) PageItems->Clear();
        if (PageInfo) PageInfo->SetCurrentPage(1);
    } catch (const std::exception& e) {
        Fail("ResetObjects", e.what());
    }
}

std::int32_t TQWT_YKYJ_TaxItemManager::ClearMemItems() {
    TraceScope trace(TraceName("ClearMemItems"));
    SBCBStale = true;  // the sub-table row is memory too: after a month switch it is another month's
    try {
        if (!PageInfo) return 0;
        // The lists are taken from the paging object, which Init bound to its source and page, and
        // no initialized state is required. With no paging object there is nothing to clear and
        // the call succeeds.
        ComPtr<IItems> page, all;
        PageInfo->GetPageItems(page);
        PageInfo->GetSource(all);
        if (page && page->GetCount() > 0) page->Clear();
        if (all && all->GetCount() > 0) all->Clear();
        return 0;
    } catch (const std::exception& e) {
        Fail("ClearMemItems", e.what());
        return -1;
    }
}

bool TQWT_YKYJ_TaxItemManager::IsMySDXM(const std::string&) { return false; }

std::int32_t TQWT_YKYJ_TaxItemManager::GetSDXMList(std::string& out, bool quoted) {
    // With an SDXM of "A" the quoted form is 'A', ready for an SQL list, and the plain form is A.
    // The return value is the number of codes, here 1, and not a status where 0 means success.
    out = quoted ? "'" + SDXM + "'" : SDXM;
    return 1;
}

// The base adds no restriction, which fits an item that has its table to itself. An item sharing a
// table has to override this, or its statements would take in the other items' records.
void TQWT_YKYJ_TaxItemManager::GetSDXMCondition(std::string& sql, BoundValues&) { sql.clear(); }

ComPtr<IYKYJDeclareManager> ItemDeclareManager() {
    ComPtr<IYKYJDeclareManager> declare;
    // The category manager is a temporary; only the declaration interface it hands out is kept,
    // and that is null when none was given.
    makeCom<TQWT_YKYJ_CategoryManager>()->GetDeclareManager(declare);
    return declare;
}

ComPtr<IYKYJDeclareManager> RequiredDeclareManager() {
    ComPtr<IYKYJDeclareManager> declare = ItemDeclareManager();
    if (!declare) throw ServiceError("创建申报管理接口失败！");
    return declare;
}

std::vector<CheckEntry> CheckEntries(const std::string& errorMsg) {
    std::vector<CheckEntry> out;
    const auto list = ParseBoundedJson<nlohmann::json>(errorMsg);
    // Anything but an array gives no entries, so an empty result does not distinguish a record
    // without findings from an unreadable text.
    if (!list.is_array()) return out;
    for (const auto& entry : list) {
        if (!entry.is_object()) continue;
        CheckEntry e;
        // The type tests keep a wrongly typed value from raising. For
        // [{"Type":"Error","ErrorMsg":"a"},{"ErrorMsg":"b"},3] the result is an error "a" and a
        // hint "b"; the 3 is skipped. An object with neither field still counts, as a hint with no
        // message.
        if (auto it = entry.find("Type"); it != entry.end() && it->is_string()) e.error = it->get<std::string>() == "Error";
        if (auto it = entry.find("ErrorMsg"); it != entry.end() && it->is_string()) e.message = it->get<std::string>();
        out.push_back(std::move(e));
    }
    return out;
}

// The namespace qualification matters: an unqualified MonthPeriod would name this method again and
// recurse without end.
void TQWT_YKYJ_TaxItemManager::MonthPeriod(const std::string& month, TDateTime& first, TDateTime& last) {
    ::qwt::MonthPeriod(month, first, last);
}

}  // namespace qwt::wagetax
