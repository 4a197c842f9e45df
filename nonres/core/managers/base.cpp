// The base item manager: its state, new records and lists, paging, the column text access and the
// cached month totals.
#include "nonres/core/managers/base.h"

#include <exception>
#include <stdexcept>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/bo/itemmonthcondition.h"
#include "kernel/bo/itemtexts.h"
#include "kernel/getters.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/rules/itemrules.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/dicts_deduct.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/core/access.h"
#include "nonres/core/records/payeelookup.h"
#include "nonres/core/records/querycondition.h"
#include "nonres/core/records/taxitems.h"
#include "nonres/core/schema.h"

namespace qwt::nonres {

namespace {

// Borrowed pointer, null until a store is set. CurrentSummary looks at it anew for each fetch, so
// a store set after a manager was built still serves that manager.
FJMSummaryStore* g_summaryStore = nullptr;

// The bars on both sides let only a whole entry match: "true" becomes "|TRUE|" and is found, "TR"
// is not. An empty text becomes "||", which the list does not contain, so it counts as no. The
// text is not trimmed first.
bool yesText(const std::string& text) {
    static const std::string kYes = "|1|TRUE|T|Y|是|对|正确|有|";
    return kYes.find("|" + upperCase(text) + "|") != std::string::npos;
}

template <class Dict>
std::string nameByCode(void (ICodeDictService::*getter)(ComPtr<Dict>&), const std::string& code, bool alias = false) {
    // The getter picks the dictionary, so one helper serves every coded column. The alias form is
    // used for the country column alone.
    auto dict = GetCodeDict(getter);
    std::string out;
    if (alias)
        dict->GetAliasByCode(code, out);
    else
        dict->GetNameByCode(code, out);
    return out;
}

}  // namespace

void SetFJMSummaryStore(FJMSummaryStore* store) { g_summaryStore = store; }
FJMSummaryStore* GetFJMSummaryStore() { return g_summaryStore; }

// Raises instead of returning null, so callers may use the result without a check. The schema step
// runs on every call, before the connection is handed out.
ComPtr<IDBMechanism> NonresDatabase() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw std::runtime_error("数据库连接不可用。");
    EnsureNonresSchema(db.get());
    return db;
}

// AllItems is not made here: NewTaxItems asks for the table name through a virtual that is pure in
// this class and cannot reach the derived type while the base is being constructed. Init makes it
// instead.
TQWT_FJM_TaxItemManager::TQWT_FJM_TaxItemManager() {
    NewColumnInfos(ColumnInfos);
    NewPageInfo(PageInfo);
    QueryCondition = makeCom<TQWT_FJM_TaxQueryCondition>();
    // The type's code is not known while the base is built: Init and Reset keep the condition's.
    PageItems = makeCom<TQWT_FJM_TaxItems>();
    ErrorInfo = CreateErrorInfo();
    NsrItems = NewRegisterPayeeList();
}

TQWT_FJM_TaxItemManager::~TQWT_FJM_TaxItemManager() = default;

// ---- what the shared frame takes from this family ---------------------------------------------------

std::string FJMItemFamily::IncomeMonth() { return FJMIncomeMonth(); }

// Goes through the virtual call, so a type that builds its own condition is honoured. The base
// ignores the 0.
void FJMItemFamily::NewCondition(TQWT_FJM_TaxItemManager& m, ComPtr<IQWT_FJM_TaxQueryCondition>& out) {
    m.NewQueryCondition(0, out);
}

std::int32_t FJMItemFamily::LoadSql(TQWT_FJM_TaxItemManager& m, IQWT_FJM_TaxQueryCondition* condition,
                                    std::string& sql, BoundValues& values) {
    SaveStatement load;
    if (m.DoGetLoadSQL(load, "", condition) != 0) return -1;
    // Statement and values move out together, since each "?" is matched to a value by position.
    // After a failure neither output has been touched.
    sql = std::move(load.sql);
    values = std::move(load.values);
    return 0;
}

// Uses NewTaxItem rather than DoNewTaxItem, so the code check applies and an exception comes back
// as -1 with the output null.
std::int32_t FJMItemFamily::MakeRecord(TQWT_FJM_TaxItemManager& m, ComPtr<IQWT_FJM_TaxItem>& out,
                                       const std::string& sdxm) {
    return m.NewTaxItem(out, sdxm);
}

void FJMItemFamily::ReadField(TQWT_FJM_TaxItemManager& m, const std::string& name, IDBValue* value,
                              IQWT_FJM_TaxItem* item) {
    m.DoReadItemField(name, value, item);
}

// The payee list parameter goes unused because this family's LoadPayees supplies none; each
// record's payee is looked up by its id.
void FJMItemFamily::LinkPayee(IQWT_FJM_TaxItem* item, const std::string& nsrid, INsrItems*) {
    ComPtr<INsrItem> payee;
    LoadFJMNsrItem(nsrid, payee);
    item->SetNsr(payee.get());
}

ComPtr<INsrItem> FJMItemFamily::PayeeOf(IQWT_FJM_TaxItem* item) {
    ComPtr<INsrItem> payee;
    item->GetNsr(payee);
    return payee;
}

bool FJMItemFamily::RecordStatement(TQWT_FJM_TaxItemManager& m, IQWT_FJM_TaxItem* item, SaveStatement& out) {
    return m.DoGetSQL(out, item) == 0;
}

void TQWT_FJM_TaxItemManager::GetTempletFileName(std::string& out) {
    out.clear();
    ComPtr<ISubAppInfo> subApp = GetGlobalSubAppInfo();
    std::string help;
    if (subApp) subApp->GetHelpPath(help);
    // No separator is inserted after the help path, so it has to end with one: "help/" and a
    // template named "A" give "help/zy/A.xlsx" with the default extension. Without a
    // sub-application the path is relative and starts at "zy/".
    out = help + "zy/" + TempletName + "." + TempletExtension;
}

// ---- lifecycle ------------------------------------------------------------------------------------

std::int32_t TQWT_FJM_TaxItemManager::Init() {
    TraceScope trace(TraceName("Init"));
    try {
        ErrorInfo->Reset();
        // Cleared first and set again only as the last step, so an Init that fails halfway leaves
        // the manager uninitialised and VerifyObject will try once more.
        Initialized = false;
        if (DoInitColumnInfos() != 0) return -1;
        // A second Init keeps the existing list object, and the page info is bound to that same
        // list again.
        if (!AllItems) NewTaxItems(AllItems);
        if (PageInfo->Init(AllItems.get(), PageItems.get(), ConfiguredPageSize()) != 0) return -1;
        TotalsStale = true;
        if (NsrItems) NsrItems->Clear();
        Initialized = true;
        return 0;
    } catch (const std::exception& e) {
        Fail("Init", e.what());
        return -1;
    }
}

void TQWT_FJM_TaxItemManager::Reset() {
    // Marked before the early return, so that even an uninitialised manager asks the store again.
    // HaveSummary stays as it is, which keeps the old figures as a fallback should the next read
    // fail.
    TotalsStale = true;
    if (!Initialized) return;
    if (QueryCondition) QueryCondition->ClearConditions(false);
    if (AllItems) AllItems->Clear();
    if (PageItems) PageItems->Clear();
    if (PageInfo) PageInfo->SetCurrentPage(1);
}

// Drops only the loaded records. Unlike Reset it leaves the condition, the page number and the
// cached totals alone, and it also works before Init.
std::int32_t TQWT_FJM_TaxItemManager::ClearMemItems() {
    try {
        if (PageItems && PageItems->GetCount() > 0) PageItems->Clear();
        if (AllItems && AllItems->GetCount() > 0) AllItems->Clear();
        return 0;
    } catch (const std::exception& e) {
        Fail("ClearMemItems", e.what());
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemManager::DoInitColumnInfos() {
    // Emptied first so that a repeated Init does not start from the columns of the previous one.
    // The file name comes from a virtual: a configuration name "A" loads "A.dat" from the column
    // folder.
    ColumnInfos->Clear();
    std::string name, caption;
    GetColumnConfigName(name);
    GetSDXMMC(caption);
    return LoadColumnFile(ColumnInfos.get(), ColumnFileFolder() + name + ".dat", caption, ErrorInfo.get()) ? 0 : -1;
}

// ---- records, lists, conditions -------------------------------------------------------------------

void TQWT_FJM_TaxItemManager::NewTaxItems(ComPtr<IQWT_FJM_TaxItems>& out) {
    auto items = makeCom<TQWT_FJM_TaxItems>();
    std::string table;
    GetTableName(table);
    items->SetTableName(table);
    out = ComPtr<IQWT_FJM_TaxItems>(static_cast<IQWT_FJM_TaxItems*>(items.get()));
}

// The export info receives a new, empty list of this type's records, not the manager's loaded
// ones; the caller fills it.
void TQWT_FJM_TaxItemManager::NewItemsExportInfo(ComPtr<IExportInfo>& out) {
    NewExportInfo(out);
    if (!out) return;
    ComPtr<IQWT_FJM_TaxItems> items;
    NewTaxItems(items);
    out->SetExportItems(items.get());
}

// The kind is ignored here: the base has one sort of condition, the current income month with this
// manager's item code.
void TQWT_FJM_TaxItemManager::NewQueryCondition(std::int32_t, ComPtr<IQWT_FJM_TaxQueryCondition>& out) {
    out = NewMonthCondition<IQWT_FJM_TaxQueryCondition, TQWT_FJM_TaxQueryCondition>(FJMIncomeMonth(), SDXM);
}

std::int32_t TQWT_FJM_TaxItemManager::NewTaxItem(ComPtr<IQWT_FJM_TaxItem>& out, const std::string& sdxm) {
    out = nullptr;
    try {
        // A blank code means the manager's own. CheckSDXM takes the code by reference, so a type
        // may replace it, and the record is then built with the replaced code.
        std::string code = sdxm.empty() ? SDXM : sdxm;
        if (!CheckSDXM(code)) return -1;
        return DoNewTaxItem(out, code);
    } catch (const std::exception& e) {
        Fail("NewTaxItem", e.what());
        out = nullptr;
        return -1;
    }
}

// An unsupported code is reported through ErrorInfo and -1, while a missing maker or a maker that
// yields nothing raises; NewTaxItem turns that into -1 as well. The output is assigned last, so a
// half-filled record is never handed out.
std::int32_t TQWT_FJM_TaxItemManager::DoNewTaxItem(ComPtr<IQWT_FJM_TaxItem>& out, const std::string& code) {
    out = nullptr;
    ErrorInfo->Reset();
    if (!IsSupportSDXM(code)) {
        ErrorInfo->SetError(1, Format("不支持的所得项目类型[%s]！", code));
        return -1;
    }
    if (!ItemClass) throw std::runtime_error("未设置数据对象类型。");
    ComPtr<IQWT_FJM_TaxItem> item = ItemClass();
    if (!item) throw std::runtime_error("未成功创建数据对象！");
    item->SetKJYWRID(AgentOfNewRecords());
    item->SetSDXM(code);
    // Under a PeriodHold the agent and both months are the held ones, so every record of a pass
    // gets the same values even if the global ones change meanwhile.
    const std::string month = IncomeMonth();
    item->SetSDYF(month);
    item->SetKJYF(WithholdingMonth());
    item->SetNsrLoader(&LoadFJMNsrItem);
    if (!month.empty() && month != QSRQMonth) {
        // The period of a month is worked out once and given to every record of it.
        MonthPeriod(month, QSRQDefault, ZZRQDefault);
        // Noted only after MonthPeriod has returned: if that raises, the old month stays and the
        // next record works the period out again. With an empty month the defaults are used as
        // they stand.
        QSRQMonth = month;
    }
    item->SetQSRQ(QSRQDefault);
    item->SetZZRQ(ZZRQDefault);
    // The tag text is the same for each new record, so it is composed once and then reused.
    if (NewItemTag.empty()) {
        SetParam(NewItemTag, "STATE", "1");
        SetParam(NewItemTag, "EDITSTATE", "0");
    }
    item->SetTag(NewItemTag);
    out = item;
    return 0;
}

// Initialises the manager on first use. A null record gives -1 without a message; otherwise the
// record's own result is passed on unchanged.
std::int32_t TQWT_FJM_TaxItemManager::VerifyObject(IQWT_FJM_TaxItem* item, std::string& rowId) {
    try {
        if (!Initialized && Init() != 0) return -1;
        if (!item) return -1;
        return item->Verify(rowId);
    } catch (const std::exception& e) {
        Fail("VerifyObject", e.what());
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemManager::UpdateTaxItemBasicData(IQWT_FJM_TaxItem* item, IInterface* reserved, bool flag) {
    return DoUpdateTaxItemBasicData(item, reserved, flag);
}

// ---- the period of a pass ----------------------------------------------------------------------------

TQWT_FJM_TaxItemManager::PeriodHold::PeriodHold(TQWT_FJM_TaxItemManager& m) : m_(m), outer_(!m.Held.held) {
    // Holds may nest: only the outermost one reads the values and later drops them, so an inner
    // pass neither refreshes nor ends the period of the pass around it.
    if (!outer_) return;
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    m_.Held.agent = agent ? agent->GetKJYWRID() : 0;
    m_.Held.sdyf = FJMIncomeMonth();
    m_.Held.kjyf = FJMWithholdingMonth();
    // Set last, because a constructor that raises gets no destructor call; a failure above
    // therefore cannot leave the manager marked as holding a period.
    m_.Held.held = true;
}

TQWT_FJM_TaxItemManager::PeriodHold::~PeriodHold() {
    if (outer_) m_.Held = HeldPeriod();
}

// Code that runs inside a pass should ask here and not the global function, or it may see a month
// other than the one the pass began with.
std::string TQWT_FJM_TaxItemManager::IncomeMonth() { return Held.held ? Held.sdyf : FJMIncomeMonth(); }
std::string TQWT_FJM_TaxItemManager::WithholdingMonth() { return Held.held ? Held.kjyf : FJMWithholdingMonth(); }

std::int32_t TQWT_FJM_TaxItemManager::AgentOfNewRecords() {
    if (Held.held) return Held.agent;
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    return agent ? agent->GetKJYWRID() : 0;
}

// ---- column text ------------------------------------------------------------------------------------

// By caption and by property name: the column of that key, then as by its index; an unknown key,
// an empty one or no record does nothing.
void TQWT_FJM_TaxItemManager::GetTextByCaption(IQWT_FJM_TaxItem* item, const std::string& caption, std::string& out) {
    out.clear();
    // Index 0 is a real column, hence the test for at least 0; -1 stands for no record or no such
    // caption. The output is already blank by then.
    if (const int at = item ? ColumnIndexOf(ColumnInfos.get(), caption, true) : -1; at >= 0) GetTextByColumn(item, at, out);
}

void TQWT_FJM_TaxItemManager::GetTextByPropName(IQWT_FJM_TaxItem* item, const std::string& propName,
                                                std::string& out) {
    out.clear();
    if (const int at = item ? ColumnIndexOf(ColumnInfos.get(), propName, false) : -1; at >= 0)
        GetTextByColumn(item, at, out);
}

void TQWT_FJM_TaxItemManager::SetTextByCaption(IQWT_FJM_TaxItem* item, const std::string& caption,
                                               const std::string& text) {
    if (const int at = item ? ColumnIndexOf(ColumnInfos.get(), caption, true) : -1; at >= 0)
        SetTextByColumn(item, at, text);
}

void TQWT_FJM_TaxItemManager::SetTextByPropName(IQWT_FJM_TaxItem* item, const std::string& propName,
                                                const std::string& text) {
    if (const int at = item ? ColumnIndexOf(ColumnInfos.get(), propName, false) : -1; at >= 0)
        SetTextByColumn(item, at, text);
}

// A text the column refuses raises to the caller (the import turns it into a row error).
void TQWT_FJM_TaxItemManager::SetTextByColumn(IQWT_FJM_TaxItem* item, int index, const std::string& text) {
    std::string prop;
    ComPtr<IColumnInfo> column = item ? ColumnAt(ColumnInfos.get(), index, prop) : nullptr;
    // A property the record does not have is skipped silently. Reading is different:
    // GetTextByColumn shows a substitute text for such a column.
    if (!column || !item->HasProperty(prop)) return;
    // The type's conversion goes first, and only its false lets the raw text reach the property.
    // An override must therefore return true for a text it wants dropped.
    if (!DoSetTextByColumn(item, column.get(), text)) item->SetPropValueByName(prop, text);
}

namespace {

// The formula's code of a shown name; a code is kept, a blank stays blank. Any other text raises:
// a formula the dictionary does not know would leave the record untaxed without a word.
std::string formulaCode(const std::string& text) {
    const std::string given = trim(text);
    if (given.empty()) return {};
    auto dict = GetCodeDict(&ICodeDictService::GetSYGSCodeDict);
    std::string code, name;
    // The name is tried before the code, so a text that is both counts as a name. A code is
    // returned trimmed.
    dict->GetCodeByName(given, code);
    if (!code.empty()) return code;
    dict->GetNameByCode(given, name);
    if (!name.empty()) return given;
    throw std::runtime_error(Format("[%s]为不支持的适用公式。", given));
}

// The dictionary is searched by ratio name, so "1" is turned into "1.0" first. A text it does not
// know, such as "abc", falls back to the code of "0.3"; the result is empty only when that is
// missing too.
std::string donationModeCode(const std::string& text) {
    auto dict = GetCodeDict(&ICodeDictService::GetYXLZJZECodeDict);
    std::string code;
    dict->GetCodeByName(text == "1" ? std::string("1.0") : text, code);
    if (code.empty()) dict->GetCodeByName("0.3", code);
    return code;
}

}  // namespace

// The text a column shows (or an imported cell) turned back into the stored value; false leaves
// the text to be stored as it stands. A text that cannot be stored raises with the reason.
bool TQWT_FJM_TaxItemManager::DoSetTextByColumn(IQWT_FJM_TaxItem* item, IColumnInfo* column, const std::string& text) {
    if (!item || !column) return false;
    std::string prop;
    column->GetPropName(prop);
    const std::string name = upperCase(prop);
    std::string value;
    // The property name decides before the column type, so a column named in this chain never
    // reaches the conversion by type at its end. The comparison is in upper case, whatever case
    // the column file uses.
    if (name == "ZZLX") {
        value = DocumentTypeOfText(text);
    } else if (name == "SDYF") {
        value = MonthOfCaption(text);
    } else if (name == "SDXM") {
        value = IncomeItemOfText(text);
    } else if (name == "CGYFS" || name == "GDYFS") {
        value = std::to_string(MonthCountFromText(text));
    } else if (name == "SL" || name == "XDSL") {
        // Undoes the sign DoGetTextByColumn appends: a rate shown as "20%" is stored as "20".
        value = WithoutPercent(text);
    } else if (name == "GJ") {
        // True without setting anything: SetTextByColumn would otherwise write the text into the
        // record.
        return true;  // the country is the payee's, never the record's own
    } else if (name == "SYGS") {
        value = formulaCode(text);
    } else if (name == "JZLX") {
        value = donationModeCode(text);
        if (value.empty()) return false;
    } else if (name == "SFTGCCYZPZ") {
        const std::string given = trim(text);
        // A blank cell counts as no and is stored as "0"; a text other than the two answers is
        // stored as an empty value.
        value = given == "是" ? "1" : (given == "否" || given.empty()) ? "0" : "";
    } else if (name == "JCFY") {
        // Only this wording is translated, to a zero amount; a figure returns false and is stored
        // as typed.
        if (trim(text) != "不减除") return false;
        value = "0.00";
    } else if (auto stored = StoredByColumnType(column->GetColumnType(), text)) {
        value = std::move(*stored);
    } else {
        return false;
    }
    item->SetPropValueByName(prop, value);
    return true;
}

// The base's DoInitColumnInfos empties the list, so a column added before Init is lost.
void TQWT_FJM_TaxItemManager::AddColumnInfo(IColumnInfo* column) {
    if (column && ColumnInfos) ColumnInfos->Add(column);
}

void TQWT_FJM_TaxItemManager::GetTextByColumn(IQWT_FJM_TaxItem* item, int index, std::string& out) {
    out.clear();
    std::string name;
    ComPtr<IColumnInfo> column = item ? ColumnAt(ColumnInfos.get(), index, name) : nullptr;
    if (!column) return;
    // The record's own property wins. The branches after this block serve only columns of the
    // layout that the record has no property for.
    if (item->HasProperty(name)) {
        std::string sdxm, zzlx;
        item->GetSDXM(sdxm);
        if ((sdxm == "1001" || sdxm == "9901") && sameText(name, "ZZLX")) {
            // The collective payees' document type is not shown on incidental income.
            item->GetZZLX(zzlx);
            std::string special;
            GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetTSZJDM(special);
            // Leaves the text blank, as cleared at the start. For the same items any other
            // document type goes on to be shown by its name.
            if (zzlx == special) return;
        }
        std::string value;
        item->GetPropValueByName(name, value);
        DoGetTextByColumn(value, column.get(), out);
        return;
    }
    if (sameText(name, "KJYWRID")) {
        out = std::to_string(item->GetKJYWRID());
    } else if (sameText(name, "SDYF")) {
        std::string month;
        item->GetSDYF(month);
        out = ItemMonthText(month);
    } else if (sameText(name, "KJYF")) {
        out = ItemMonthText(FJMWithholdingMonth());
    } else if (sameText(name, "GXBZ")) {
        out = "1";
    } else {
        // Numeric columns without a property still show a zero of their kind, "0" for type 1 and
        // "0.00" for types 2 and 3; the rest stay blank.
        switch (column->GetColumnType()) {
            case 1: out = "0"; break;
            case 2:
            case 3: out = "0.00"; break;
            default: break;
        }
    }
}

void TQWT_FJM_TaxItemManager::DoGetTextByColumn(const std::string& value, IColumnInfo* column, std::string& out) {
    // The stored value stands as the display text unless a branch below replaces it, so an
    // override can call this first and then adjust its own columns.
    out = value;
    std::string prop;
    column->GetPropName(prop);
    const std::string name = upperCase(prop);
    if (name == "ZZHM") {
        std::string placeholder;
        // Some payees carry a placeholder in place of a document number; it is blanked so that it
        // is not taken for a real one.
        GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetHZSBZJHM(placeholder);
        if (value == placeholder) out.clear();
    } else if (name == "ZZLX") {
        out = nameByCode(&ICodeDictService::GetZZLXCodeDict, value);
    } else if (name == "SDYF" || name == "KJYF") {
        out = ItemMonthText(value);
    } else if (name == "SDXM") {
        out = nameByCode(&ICodeDictService::GetSDXMCodeDict, value);
    } else if (name == "CGYFS" || name == "GDYFS") {
        // Passing through the number gives one form of display, however the count was written in
        // the stored value.
        out = MonthCountToText(MonthCountFromText(value));
    } else if (name == "SL" || name == "XDSL" || name == "JJBL") {
        out = value + "%";
    } else if (name == "GJ") {
        out = nameByCode(&ICodeDictService::GetGJDQCodeDict, value, true);
    } else if (name == "SYGS") {
        out = nameByCode(&ICodeDictService::GetSYGSCodeDict, value);
    } else if (name == "JZLX") {
        out = nameByCode(&ICodeDictService::GetYXLZJZECodeDict, value);
    } else if (name == "SFTGCCYZPZ") {
        out = value == "1" ? "是" : value == "0" ? "否" : value;
    } else if (column->GetColumnType() == 11) {
        // Reached only by type 11 columns whose name matched nothing above. A blank value reads as
        // no.
        out = yesText(value) ? "是" : "否";
    }
}

// ---- totals -------------------------------------------------------------------------------------------

bool TQWT_FJM_TaxItemManager::CurrentSummary() {
    if (HaveSummary && !TotalsStale) return true;
    FJMSummaryStore* store = g_summaryStore;
    std::string reason;
    // Read into a local, so that a failed read cannot leave Summary partly overwritten.
    FJMItemSummary read;
    if (!store || !store->Read(FJMIncomeMonth(), SDXM, read, reason)) {
        // A failed read is not kept: the next total asks again.
        if (ErrorInfo) ErrorInfo->SetError(1, reason.empty() ? "无法取得申报汇总信息。" : reason);
        // After a failure an earlier summary still serves, possibly out of date, with the reason
        // in ErrorInfo. Only a manager that has never read one returns false, and its totals are
        // then 0.
        return HaveSummary;
    }
    Summary = read;
    HaveSummary = true;
    TotalsStale = false;
    return true;
}

// Each total fetches on demand: after a successful read the eight getters share one summary, while
// a failing store is asked again by each of them.
std::int32_t TQWT_FJM_TaxItemManager::GetTotalRS() { return CurrentSummary() ? Summary.SBRS : 0; }
std::int32_t TQWT_FJM_TaxItemManager::GetTotalRC() { return CurrentSummary() ? Summary.SBRC : 0; }
Currency TQWT_FJM_TaxItemManager::GetTotalSRE() { return CurrentSummary() ? Summary.SRE : Currency(); }
Currency TQWT_FJM_TaxItemManager::GetTotalMSSD() { return CurrentSummary() ? Summary.MSSD : Currency(); }
Currency TQWT_FJM_TaxItemManager::GetTotalYNSE() { return CurrentSummary() ? Summary.YNSE : Currency(); }
Currency TQWT_FJM_TaxItemManager::GetTotalYBTSE() { return CurrentSummary() ? Summary.YBTSE : Currency(); }
Currency TQWT_FJM_TaxItemManager::GetTotalYKJSE() { return CurrentSummary() ? Summary.YKJSE : Currency(); }
// Tax to be withheld, not to be confused with YKJSE in the getter above, which is tax already
// withheld.
Currency TQWT_FJM_TaxItemManager::GetTotalYingKJSE() { return CurrentSummary() ? Summary.YINGKJSE : Currency(); }

}  // namespace qwt::nonres
