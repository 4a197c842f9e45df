// The base item manager: its state, new records and lists, the cell texts and their conversions,
// the cached month totals and the payees.
#include "classinc/core/managers/manager.h"

#include <cmath>
#include <exception>
#include <filesystem>
#include <stdexcept>

#include "classinc/core/access.h"
#include "classinc/core/records/declareinfo.h"
#include "classinc/core/records/taxitems.h"
#include "kernel/bo/itemcondition.h"
#include "kernel/bo/itemmgr/payeefilter.h"
#include "kernel/bo/itemmonthcondition.h"
#include "kernel/bo/itemtexts.h"
#include "kernel/getters.h"
#include "kernel/rules/collectivepayee.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/rules/itemrules.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts_deduct.h"
#include "kernel/intf/dicts_region.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::classinc {

namespace {

// Fills in the query condition for this library: TItemQueryCondition does the work, and
// FLSDCurrentSDYF is given to it as the source of the current month.
class TQWT_FLSD_TaxQueryCondition : public TItemQueryCondition<IQWT_FLSD_TaxQueryCondition, &FLSDCurrentSDYF> {
    QWT_CLASS_NAME(TQWT_FLSD_TaxQueryCondition)
};

// The getter argument picks which dictionary is asked, so one helper serves the document type,
// income item, region and deduction method names.
template <class Dict>
std::string nameOf(void (ICodeDictService::*getter)(ComPtr<Dict>&), const std::string& code) {
    std::string out;
    GetCodeDict(getter)->GetNameByCode(code, out);
    return out;
}

// Codes are not written into the families as text. A family holds readers, and the code is fetched
// through the dictionary at the moment of use, so the call can throw when the dictionary does.
std::string sdxmCode(SDXMReader reader) { return ItemCode(reader); }


// The text of a sum the way a cell shows it: the shortest decimal, no trailing zeros.
std::string shortDecimal(Currency value) {
    std::string text = value.toString(2);
    // Zeros are cut only behind a decimal point; without this test a whole "100" would shrink to
    // "1". With it "12.50" gives "12.5", and "100.00" first loses its zeros and then the bare
    // point, leaving "100".
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return text;
}

}  // namespace

// Every connection handed out here has been through EnsureClassincSchema first, so callers may
// query the tables at once. It throws instead of returning an empty pointer; MonthTotal relies on
// that and turns the exception into -1.
ComPtr<IDBMechanism> ClassincDatabase() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw std::runtime_error("数据库连接不可用。");
    EnsureClassincSchema(db.get());
    return db;
}

// A null list gives an empty pointer. The list hands out plain IInterface entries, so each one is
// asked for the record interface, and callers must test the result before using it.
ComPtr<IQWT_FLSD_TaxItem> FLSDRecordAt(IItems* items, int index) {
    if (!items) return {};
    ComPtr<IInterface> entry;
    items->GetItem(index, entry);
    return entry.as<IQWT_FLSD_TaxItem>();
}

// The order matters: the condition and SDXM must exist before SetSDXM, and the family must be
// stored before its codes or table are asked for. The query list is not made here but in Init,
// because it needs the configured page size.
TQWT_FLSD_TaxItemManager::TQWT_FLSD_TaxItemManager(const FLSDFamily& family) : family_(family) {
    NewColumnInfos(ColumnInfos);
    NewPageInfo(PageInfo);
    auto condition = makeCom<TQWT_FLSD_TaxQueryCondition>();
    // The cast names the interface the pointer is to hold; the object itself is the class made one
    // line above.
    QueryCondition = ComPtr<IQWT_FLSD_TaxQueryCondition>(static_cast<IQWT_FLSD_TaxQueryCondition*>(condition.get()));
    ErrorInfo = CreateErrorInfo();
    NsrInfos = NewRegisterPayeeList();
    try {
        SDXM = sdxmCode(family_.defaultCode);
    } catch (const std::exception& e) {
        // The dictionary is asked again whenever the code is needed; the manager stays usable.
        LogError(std::string("[") + family_.className + ".Create]" + e.what());
    }
    QueryCondition->SetSDXM(SDXM);
    // Virtual calls made during construction stop at this class, so an override of NewTaxItems in
    // a derived manager would not shape this page list.
    NewTaxItems(PageItems);
}

TQWT_FLSD_TaxItemManager::~TQWT_FLSD_TaxItemManager() = default;

// The fixed name is only the starting value: a family with a nameReader has it replaced by the
// dictionary's name. A null name becomes an empty text, since a std::string must not be assigned a
// null pointer.
void TQWT_FLSD_TaxItemManager::GetSDXMName(std::string& out) {
    out = family_.name ? family_.name : "";
    if (family_.nameReader) out = nameOf(&ICodeDictService::GetSDXMCodeDict, sdxmCode(family_.nameReader));
}

// Where the name comes from the dictionary, the full name and the plain name are the same text;
// the caption counts only for families without a nameReader.
void TQWT_FLSD_TaxItemManager::GetSDXMFullName(std::string& out) {
    if (family_.nameReader) {
        GetSDXMName(out);
        return;
    }
    out = family_.caption ? family_.caption : "";
}

// The codes are read anew on each call and nothing is kept, so a change in the dictionary shows at
// once and a failing dictionary throws here.
std::vector<std::string> TQWT_FLSD_TaxItemManager::SDXMCodes() const {
    std::vector<std::string> codes;
    for (SDXMReader reader : family_.codes) codes.push_back(sdxmCode(reader));
    return codes;
}

// Builds text for direct use inside an SQL IN list and returns the number of codes. Codes A and B
// give 'A','B' and the result 2; a quote inside a code is doubled so that it cannot end the
// literal. Queries in this file bind their codes through SDXMFilter instead.
std::int32_t TQWT_FLSD_TaxItemManager::GetSDXMList(std::string& list) {
    const auto codes = SDXMCodes();
    list.clear();
    for (const auto& code : codes) {
        if (!list.empty()) list += ",";
        list += "'" + replaceAll(code, "'", "''") + "'";
    }
    return static_cast<std::int32_t>(codes.size());
}

// The alsoAccepted codes count as own here but are absent from SDXMCodes. A record may therefore
// carry such a code, while the list and the SQL filter do not select by it.
bool TQWT_FLSD_TaxItemManager::IsOwnSDXM(const std::string& code) {
    for (const auto& own : SDXMCodes())
        if (own == code) return true;
    for (SDXMReader reader : family_.alsoAccepted)
        if (sdxmCode(reader) == code) return true;
    return false;
}

// Appends its codes to values in the order of the question marks it returns, so the caller must
// already have bound every parameter that stands earlier in the statement. With one code and the
// prefix "t." the text is " AND t.SDXM = ?"; otherwise an IN list is built.
std::string TQWT_FLSD_TaxItemManager::SDXMFilter(BoundValues& values, const std::string& prefix) {
    const auto codes = SDXMCodes();
    if (codes.size() == 1) {
        values.emplace_back(codes.front());
        return " AND " + prefix + "SDXM = ?";
    }
    return " AND " + prefix + "SDXM IN " + BoundInList(codes, values);
}

// ---- the declaration manager ------------------------------------------------------------------------

ComPtr<IQWT_DeclareManager> TQWT_FLSD_TaxItemManager::DeclareManager() {
    // The declaration manager is reached through the category manager on each call and not stored.
    // Without a category manager the result is empty, and callers have to allow for that.
    auto category = GetFLSDManager(FLSDManager::Category).as<IQWT_FLSD_CategoryManagerEx>();
    ComPtr<IQWT_DeclareManager> declare;
    if (category) category->GetDeclareManager(declare);
    return declare;
}

// The month chosen in the declaration manager comes first; the current month stands in when there
// is no such manager or it has no month. Totals, new records and query conditions all take their
// month from here, which keeps them on the same one.
std::string FLSDItemFamily::IncomeMonth() {
    std::string month;
    auto category = GetFLSDManager(FLSDManager::Category).as<IQWT_FLSD_CategoryManagerEx>();
    ComPtr<IQWT_DeclareManager> declare;
    if (category) category->GetDeclareManager(declare);
    if (declare) declare->GetSDYF(month);
    return month.empty() ? FLSDCurrentSDYF() : month;
}

std::string TQWT_FLSD_TaxItemManager::IncomeMonth() { return FLSDItemFamily::IncomeMonth(); }

// With no declaration manager to ask, the month counts as not declared.
bool TQWT_FLSD_TaxItemManager::MonthDeclared() {
    auto declare = DeclareManager();
    return declare && declare->IsDeclared();
}

// ---- lists, records, conditions ---------------------------------------------------------------------

void TQWT_FLSD_TaxItemManager::NewTaxItems(ComPtr<IQWT_FLSD_TaxItems>& out) {
    std::string table;
    GetTableName(table);
    out = NewFLSDTaxItems(table);
}

// The qualified call is needed: inside this method the bare name would find the member itself and
// not the namespace function. The export gets a fresh, empty list made for this family's table,
// separate from the page and query lists.
void TQWT_FLSD_TaxItemManager::NewExportInfo(ComPtr<IExportInfo>& out) {
    qwt::NewExportInfo(out);
    if (!out) return;
    ComPtr<IQWT_FLSD_TaxItems> items;
    NewTaxItems(items);
    out->SetExportItems(items.get());
}

// The first argument has no influence; a new condition starts out with the income month and the
// manager's default code.
void TQWT_FLSD_TaxItemManager::NewQueryCondition(std::int32_t, ComPtr<IQWT_FLSD_TaxQueryCondition>& out) {
    out = NewMonthCondition<IQWT_FLSD_TaxQueryCondition, TQWT_FLSD_TaxQueryCondition>(IncomeMonth(), SDXM);
}

void TQWT_FLSD_TaxItemManager::AddColumnInfo(IColumnInfo* column) {
    if (ColumnInfos && column) ColumnInfos->Add(column);
}

// The argument works both ways: a record passed in only suggests an item code, and on return the
// pointer holds a newly made record.
std::int32_t TQWT_FLSD_TaxItemManager::NewTaxItem(ComPtr<IQWT_FLSD_TaxItem>& item) {
    try {
        std::string code = SDXM;
        // The code has to be read before DoNewTaxItem, which replaces the pointer. A suggested
        // code that is not one of the family's is dropped without an error and the default code is
        // used.
        if (item) {
            std::string given;
            item->GetSDXM(given);
            if (!sameText(given, SDXM) && IsOwnSDXM(given)) code = given;
        }
        return DoNewTaxItem(item, code);
    } catch (const std::exception& e) {
        Fail("NewTaxItem", e.what());
        return -1;
    }
}

// Makes the record through the family's maker and then fills in agent, code, period, payee lookup,
// rate and tag. NewTaxItem comes here with a checked code, OnNewQueryItem with the code it was
// handed, and no check is repeated here. Exceptions end as -1 with the text in the error info.
std::int32_t TQWT_FLSD_TaxItemManager::DoNewTaxItem(ComPtr<IQWT_FLSD_TaxItem>& out, const std::string& code) {
    try {
        ErrorInfo->Reset();
        out = family_.maker();
        out->SetKJYWRID(RequiredAgentId());
        out->SetSDXM(code);
        std::string month, kjyf;
        TDateTime first, last;
        NewRecordPeriod(month, kjyf, first, last);
        out->SetSDYF(month);
        out->SetKJYF(kjyf);
        out->SetQSRQ(first);
        out->SetZZRQ(last);
        // The payee of a new record: a listed company's shareholders group only for a listed
        // company, the other collective payees, else the staff register's loaded payee.
        out->SetNsrItemProc([](const std::string& nsrid, ComPtr<INsrItem>& payee) {
            payee = NewCollectivePayee(nsrid, true);
            if (payee) return;
            ComPtr<ITaxNsrManager> register_ = TryGetTaxNsrManager();
            ComPtr<INsrItems> list;
            if (register_) register_->GetNsrItems(list);
            const int at = list ? list->IndexOfNSRID(nsrid) : -1;
            if (at >= 0) list->GetNsrItem(at, payee);
        });
        Currency rate;
        // During a held pass the rate of each code is asked for once. The code alone is enough as
        // key because NewRecordPeriod keeps the month fixed for the same pass.
        if (auto it = Held.rates.find(code); Held.on && it != Held.rates.end()) {
            rate = it->second;
        } else {
            rate = GetCodeDict(&ICodeDictService::GetJSGSCodeDict)->GetItemTaxRate(code, month);
            if (Held.on) Held.rates.emplace(code, rate);
        }
        // The dictionary's rate is a fraction while SL holds percent: 0.2 becomes 20, which the
        // cell then shows as "20%". Multiplying the raw value keeps the step in whole numbers,
        // without a detour through floating point.
        out->SetSL(Currency::fromRaw(rate.raw() * 100));
        // The tag text is the same for each new record, so it is put together once and kept in the
        // manager.
        if (NewItemTag.empty()) {
            SetParam(NewItemTag, "STATE", "1");
            SetParam(NewItemTag, "EDITSTATE", "0");
        }
        out->SetTag(NewItemTag);
        return 0;
    } catch (const std::exception& e) {
        Fail("DoNewTaxItem", e.what());
        return -1;
    }
}

// Gives the income month, the KJYF month and the first and last day of the income month. KJYF
// comes from the declaration info when there is one with a value, otherwise from the current KJYF.
void TQWT_FLSD_TaxItemManager::NewRecordPeriod(std::string& month, std::string& kjyf, TDateTime& first,
                                               TDateTime& last) {
    // A held period is returned as it is, even if the declaration manager's month has changed
    // since. This keeps all records of one pass in the same period; a non-empty month is the sign
    // that the period has been stored.
    if (Held.on && !Held.month.empty()) {
        month = Held.month;
        kjyf = Held.kjyf;
        first = Held.first;
        last = Held.last;
        return;
    }
    month = IncomeMonth();
    kjyf.clear();
    if (auto declare = DeclareManager()) {
        ComPtr<IQWT_DeclareInfo> info;
        declare->GetDeclareInfo(info);
        if (info) info->GetKJYF(kjyf);
    }
    if (kjyf.empty()) kjyf = FLSDCurrentKJYF();
    MonthPeriod(month, first, last);
    // Outside a pass nothing is stored, so the next record asks for its period again.
    if (Held.on) {
        Held.month = month;
        Held.kjyf = kjyf;
        Held.first = first;
        Held.last = last;
    }
}

// Switches the cache of period and rates on for as long as the object lives. Only the hold that
// found the cache off counts as the outer one, so a pass started inside another pass shares its
// values and does not end it early.
TQWT_FLSD_TaxItemManager::PassHold::PassHold(TQWT_FLSD_TaxItemManager& m) : m_(m), outer_(!m.Held.on) {
    if (outer_) m_.Held.on = true;
}

// The outer hold throws away the whole cache, not just the flag; otherwise the next pass would
// start with an old month and old rates.
TQWT_FLSD_TaxItemManager::PassHold::~PassHold() {
    if (outer_) m_.Held = HeldPass();
}

// ---- lifecycle --------------------------------------------------------------------------------------

std::int32_t TQWT_FLSD_TaxItemManager::Init() {
    TraceScope trace(TraceName("Init"));
    try {
        ErrorInfo->Reset();
        // Cleared first and set again only at the end, so an Init that fails half way leaves the
        // manager marked as not ready, even if it was ready before.
        Initialized = false;
        if (DoInitColumnInfos() != 0) return -1;
        const std::int32_t pageSize = ConfiguredPageSize();
        // A repeated Init keeps the existing list, so pointers that others hold to it stay good.
        if (!QueryTaxItems) {
            auto list = makeCom<TQWT_FLSD_QueryTaxItems>(ColumnInfos.get(), pageSize);
            std::string table;
            GetTableName(table);
            list->SetTableName(table);
            // QueryTaxItems and AllItems are two interfaces of one object: what is loaded through
            // the first is what paging sees through the second.
            QueryTaxItems = ComPtr<IQWT_FLSD_QueryTaxItems>(static_cast<IQWT_FLSD_QueryTaxItems*>(list.get()));
            AllItems = ComPtr<IQWT_FLSD_TaxItems>(static_cast<IQWT_FLSD_TaxItems*>(list.get()));
            // The list makes its records through this callback, so loaded records get the same
            // defaults as new ones. It holds a bare this, which means the list may create records
            // only while the manager lives.
            QueryTaxItems->SetOnNewTaxItem([this](ComPtr<IQWT_FLSD_TaxItem>& out, const std::string& sdxm,
                                                  std::string& error, std::int32_t updateNsr,
                                                  const std::string& nsrid) {
                return OnNewQueryItem(out, sdxm, error, updateNsr, nsrid);
            });
        }
        if (PageInfo->Init(AllItems.get(), PageItems.get(), pageSize) != 0) return -1;
        // Forces each total to be queried again on its next reading; nothing is queried here.
        for (auto& total : Totals) total.dirty = true;
        // An empty payee list is what tells GetNsrInfos to load again.
        if (NsrInfos) NsrInfos->Clear();
        Initialized = true;
        return 0;
    } catch (const std::exception& e) {
        Fail("Init", e.what());
        return -1;
    }
}

std::int32_t TQWT_FLSD_TaxItemManager::DoInitColumnInfos() {
    ColumnInfos->Clear();
    std::string name;
    GetSDXMName(name);
    const std::string base = ColumnFileFolder() + family_.columnFile;
    std::string file = base + ".dat";
    // With an error code the existence tests report trouble as "not there" and do not throw. The
    // .xml file is taken only when there is no .dat and the .xml does exist; if both are missing,
    // the .dat path goes to LoadColumnFile.
    std::error_code ec;
    if (!std::filesystem::exists(file, ec) && std::filesystem::exists(base + ".xml", ec)) file = base + ".xml";
    if (!LoadColumnFile(ColumnInfos.get(), file, name, ErrorInfo.get())) return -1;
    // The exempt items' total is worked out, never shown, imported or exported.
    const int at = ColumnIndexOf(ColumnInfos.get(), "MSXMHJ", false);
    if (at >= 0) {
        std::string prop;
        if (auto column = ColumnAt(ColumnInfos.get(), at, prop)) {
            column->SetVisible(false);
            column->SetIsImport(false);
            column->SetIsExport(false);
        }
    }
    return 0;
}

void TQWT_FLSD_TaxItemManager::Reset() {
    // Stands before the Initialized test so that the totals are dropped in any case. CachedTotalOf
    // does not accept a value with an empty month, so clearing the month is enough to force a new
    // query.
    for (auto& total : Totals) total.month.clear();
    if (!Initialized) return;
    if (QueryCondition) QueryCondition->ClearConditions(false);
    if (QueryTaxItems) QueryTaxItems->Clear();
    if (PageItems) PageItems->Clear();
    if (PageInfo) PageInfo->SetCurrentPage(1);
}

// Called by the query list for each record it needs. The reason for a failure goes into error as
// well as into the manager's error info.
std::int32_t TQWT_FLSD_TaxItemManager::OnNewQueryItem(ComPtr<IQWT_FLSD_TaxItem>& out, const std::string& sdxm,
                                                      std::string& error, std::int32_t updateNsr,
                                                      const std::string& nsrid) {
    try {
        error.clear();
        const std::int32_t made = DoNewTaxItem(out, sdxm);
        if (made != 0) {
            error = ErrorTextOf(ErrorInfo.get());
            return made;
        }
        // A payee that cannot be filled in does not stop the load: the record is kept, tagged
        // ISERROR, and the result is still 0. The -1 stands in for a row number, as there is no
        // import row here.
        if (updateNsr && DoUpdateNsrInfo(nsrid, out.get(), true, -1) != 0) out->SetTagValue("ISERROR", "1");
        return 0;
    } catch (const std::exception& e) {
        Fail("OnNewTaxItem", e.what());
        error = e.what();
        return -1;
    }
}

// ---- checks ------------------------------------------------------------------------------------------

std::int32_t TQWT_FLSD_TaxItemManager::VerifyObject(IQWT_FLSD_TaxItem* item, std::string& caption,
                                                    std::string& params) {
    TraceScope trace(TraceName("VerifyObject"));
    ErrorInfo->Reset();
    // The check runs inside RunItemOperation, which gets the initialized flag, Init and the error
    // reporter along with it; the work itself is the last lambda.
    return RunItemOperation(Initialized, [&] { return Init(); }, nullptr,
                            [&](const char* op, const char* what) { Fail(op, what); }, "VerifyObject",
                            [&](IProgressView*) -> std::int32_t {
        caption.clear();
        if (!item) return -1;
        std::string prop;
        // A result other than 0 comes with the name of the offending property, which is then
        // translated into the column caption a user knows.
        const std::int32_t result = item->Verify(prop, params);
        if (result == 0) return 0;
        // If the property has no column, the caption stays empty and the failure is still
        // reported.
        const int at = ColumnIndexOf(ColumnInfos.get(), prop, false);
        if (at >= 0) {
            std::string ignored;
            if (auto column = ColumnAt(ColumnInfos.get(), at, ignored)) column->GetCaption(caption);
        }
        // The record keeps its own error info. It is copied into the manager's because callers of
        // the manager read the reason there.
        ComPtr<IErrorInfo> own;
        item->GetErrorInfo(own);
        if (own) ErrorInfo->Assign(own.get());
        return result;
    });
}

// ---- cell texts ----------------------------------------------------------------------------------------

void TQWT_FLSD_TaxItemManager::DoFormatDisplayValue(const std::string& value, IColumnInfo* column, std::string& out) {
    // The raw value is the default, so a property without a rule below is shown unchanged.
    // Property names are tested before the column type, which means the type 11 rule reaches only
    // columns not named above it.
    out = value;
    if (!column) return;
    std::string prop;
    column->GetPropName(prop);
    const std::string name = upperCase(prop);
    if (name == "ZZHM") {
        // Only the display is blanked; the record keeps this number.
        if (value == "HZSB0000000000") out.clear();
    } else if (name == "ZZLX") {
        out = nameOf(&ICodeDictService::GetZZLXCodeDict, value);
    } else if (name == "SDYF" || name == "KJYF") {
        out = ItemMonthText(value);
    } else if (name == "SDXM") {
        out = nameOf(&ICodeDictService::GetSDXMCodeDict, value);
    } else if (name == "CGYFS" || name == "GDYFS") {
        out = MonthCountToText(StrictInt(value));
    } else if (name == "SL" || name == "JJBL") {
        out = value + "%";
    } else if (name == "GJ") {
        // The short name, as the staff register and the non-resident lists show it ("中国").
        GetCodeDict(&ICodeDictService::GetGJDQCodeDict)->GetAliasByCode(value, out);
        if (out.empty()) out = nameOf(&ICodeDictService::GetGJDQCodeDict, value);
    } else if (name == "JZLX") {
        out = nameOf(&ICodeDictService::GetYXLZJZECodeDict, value);
    } else if (name == "SFTGCCYZPZ") {
        // A value other than 0 or 1 is shown as it is stored.
        if (value == "0") out = "否";
        else if (value == "1") out = "是";
    } else if (column->GetColumnType() == 11) {
        static const std::string kYes = "|1|TRUE|T|Y|是|对|正确|有|";
        // The bars on both sides make this a comparison of whole words: "T" is found as "|T|",
        // while "TR" is not found though it begins "TRUE". An empty value gives "||", which is not
        // in the list, and shows as 否.
        out = kYes.find("|" + upperCase(value) + "|") != std::string::npos ? "是" : "否";
    }
}

// Works in two parts: a property the record has is read and formatted, while a column the record
// lacks gets a value worked out here or a default by column type.
void TQWT_FLSD_TaxItemManager::GetDisplayValue(IQWT_FLSD_TaxItem* item, int index, std::string& out) {
    out.clear();
    std::string prop;
    // A null record also leaves the column empty, so the single test below covers both a missing
    // record and a bad index.
    ComPtr<IColumnInfo> column = item ? ColumnAt(ColumnInfos.get(), index, prop) : ComPtr<IColumnInfo>();
    if (!column) return;
    if (item->HasProperty(prop)) {
        std::string sdxm, zzlx, special;
        item->GetSDXM(sdxm);
        item->GetZZLX(zzlx);
        GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetTSZJDM(special);
        const bool specialType = zzlx == special;
        const std::string name = upperCase(prop);
        // The collective payees of incidental income and of interest and dividends carry no
        // document of a person.
        if (specialType && name == "ZZLX" &&
            IsItemCode(sdxm, {&ISDXMCodeDict::Get1001DM, &ISDXMCodeDict::Get9901DM}))
            return;
        // Compares the first two characters of the item code; a shorter or empty code is harmless
        // because substr cuts at the end. For these two groups the document number is blanked as
        // well as the type.
        const std::string head = upperCase(sdxm.substr(0, 2));
        if (specialType && (head == "07" || head == "10") && (name == "ZZLX" || name == "ZZHM")) return;
        std::string value;
        item->GetPropValueByName(prop, value);
        DoFormatDisplayValue(value, column.get(), out);
        return;
    }
    const std::string name = upperCase(prop);
    if (name == "GXBZ") {
        out = "1";
        return;
    }
    if (name == "SFHJ") {
        // SFHJ is no property of the record but is worked out for display: with SREHS 1000.00 and
        // YBTSE 200.00 the cell shows "800".
        out = shortDecimal(RoundMoney(item->GetSREHS() - item->GetYBTSE(), 2));
        return;
    }
    // Defaults for columns the record does not know, so that an amount column shows "0.00" and not
    // an empty cell. Other column types stay empty.
    switch (column->GetColumnType()) {
        case 1: out = "0"; break;
        case 2:
        case 3: out = "0.00"; break;
        case 10: out = "%"; break;
        case 11: GetCodeDict(&ICodeDictService::GetSIFUCodeDict)->GetFouMC(out); break;
        default: break;
    }
}

// The same as the lookup by property, except that true makes the search go by caption. An unknown
// caption leaves the text empty and is not an error.
void TQWT_FLSD_TaxItemManager::GetDisplayValueByCaption(IQWT_FLSD_TaxItem* item, const std::string& caption,
                                                        std::string& out) {
    out.clear();
    if (!item || caption.empty()) return;
    const int at = ColumnIndexOf(ColumnInfos.get(), caption, true);
    if (at >= 0) GetDisplayValue(item, at, out);
}

void TQWT_FLSD_TaxItemManager::GetDisplayValueByProp(IQWT_FLSD_TaxItem* item, const std::string& propName,
                                                     std::string& out) {
    out.clear();
    if (!item || propName.empty()) return;
    const int at = ColumnIndexOf(ColumnInfos.get(), propName, false);
    if (at >= 0) GetDisplayValue(item, at, out);
}

// There are three outcomes: true means the text was converted and stored, false that no conversion
// applied and the caller should store the text itself, and an exception that the text is refused.
// The record is written only at the end, so a refused text leaves it unchanged.
bool TQWT_FLSD_TaxItemManager::DoConvertImportValue(IQWT_FLSD_TaxItem* item, IColumnInfo* column,
                                                    const std::string& text) {
    std::string prop;
    column->GetPropName(prop);
    const std::string name = upperCase(prop);
    std::string value;
    if (name == "ZZLX") {
        auto types = GetCodeDict(&ICodeDictService::GetZZLXCodeDict);
        std::string other;
        types->GetCodeByAny(text, value);
        types->Get99DM(other);
        // The code that Get99DM returns is refused just like an unknown type, even though the
        // dictionary does know it.
        if (value.empty() || value == other) throw std::runtime_error(Format("[%s]为不支持的证件类型。", text));
    } else if (name == "SDYF") {
        // "2024年05月" and "202405" are months; nothing else is.
        const std::u32string chars = toU32(text);
        // Counts characters, not bytes, as each Chinese character takes three bytes in UTF-8.
        // "2024年05月" has 8: positions 0 to 3 give "2024", positions 5 and 6 give "05", and the
        // value is "202405". Only the length is tested, not whether the characters are digits.
        if (chars.size() == 8)
            value = fromU32(chars.substr(0, 4)) + fromU32(chars.substr(5, 2));
        else if (chars.size() == 6)
            value = text;
        else
            throw std::runtime_error(Format("[%s]不是正确的月份数据格式。", text));
    } else if (name == "SDXM") {
        GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->GetCodeByAny(text, value);
        if (value.empty()) throw std::runtime_error(Format("[%s]为不支持的所得项目。", text));
    } else if (name == "CGYFS" || name == "GDYFS") {
        value = std::to_string(MonthCountFromText(text));
    } else if (name == "SL") {
        value = replaceAll(text, "%", "");
    } else if (name == "GJ") {
        auto regions = GetCodeDict(&ICodeDictService::GetGJDQCodeDict);
        // The full name is tried first, the counterpart of the display, which prefers the short
        // name.
        regions->GetCodeByName(text, value);
        if (value.empty()) regions->GetCodeByAny(text, value);  // the short name the list shows
    } else if (name == "JZLX") {
        auto methods = GetCodeDict(&ICodeDictService::GetYXLZJZECodeDict);
        methods->GetCodeByName(text, value);
        // A text the dictionary does not know does not fail; it is stored as the method named
        // 限额扣除.
        if (value.empty()) methods->GetCodeByName("限额扣除", value);
    } else if (name == "SFTGCCYZPZ") {
        const std::string t = trim(text);
        // An empty cell counts as 否. A text that is neither 是 nor 否 stores an empty value and
        // raises no error.
        value = t == "是" ? "1" : (t == "否" || t.empty()) ? "0" : "";
    } else {
        switch (column->GetColumnType()) {
            case 11: {
                static const std::string kYes = "|是|有|True|T|Y|1|对|正确|";
                // Bars inside the text are doubled so that it cannot match across two entries:
                // "是|有" becomes "|是||有|", which is not in the list, and gives "0".
                value = kYes.find("|" + replaceAll(text, "|", "||") + "|") != std::string::npos ? "1" : "0";
                break;
            }
            case 10: value = replaceAll(text, "%", ""); break;
            case 6:
                // Only eight bytes are taken as a compact date, so "20240531" becomes
                // "2024-05-31". Text of another length goes back to the caller, which stores it
                // unchanged.
                if (text.size() != 8) return false;
                value = text.substr(0, 4) + "-" + text.substr(4, 2) + "-" + text.substr(6, 2);
                break;
            default: return false;
        }
    }
    item->SetPropValueByName(prop, value);
    return true;
}

// The columns that GetDisplayValue works out, such as SFHJ, are not properties of the record, so
// writing to them does nothing. Exceptions from the conversion are passed on to the caller.
void TQWT_FLSD_TaxItemManager::SetDisplayValue(IQWT_FLSD_TaxItem* item, int index, const std::string& text) {
    std::string prop;
    ComPtr<IColumnInfo> column = item ? ColumnAt(ColumnInfos.get(), index, prop) : ComPtr<IColumnInfo>();
    if (!column || !item->HasProperty(prop)) return;
    if (!DoConvertImportValue(item, column.get(), text)) item->SetPropValueByName(prop, text);
}

void TQWT_FLSD_TaxItemManager::SetDisplayValueByCaption(IQWT_FLSD_TaxItem* item, const std::string& caption,
                                                        const std::string& text) {
    if (!item || caption.empty()) return;
    const int at = ColumnIndexOf(ColumnInfos.get(), caption, true);
    if (at >= 0) SetDisplayValue(item, at, text);
}

void TQWT_FLSD_TaxItemManager::SetDisplayValueByProp(IQWT_FLSD_TaxItem* item, const std::string& propName,
                                                     const std::string& text) {
    if (!item || propName.empty()) return;
    const int at = ColumnIndexOf(ColumnInfos.get(), propName, false);
    if (at >= 0) SetDisplayValue(item, at, text);
}

// ---- month totals -----------------------------------------------------------------------------------

std::int32_t TQWT_FLSD_TaxItemManager::MonthTotal(const char* operation, const char* select, const char* failure,
                                                  const std::string& month, double& total) {
    TraceScope trace(TraceName(operation));
    // Set before anything can fail, so the caller has 0 and not an old sum when the result is -1.
    total = 0;
    try {
        std::string table;
        GetTableName(table);
        // The values must follow the question marks: agent id, month, then the codes that
        // SDXMFilter appends. The select text therefore has to name KJYWRID and SDYF in this
        // order, ahead of the filter.
        BoundValues values{std::int64_t{RequiredAgentId()}, month};
        const std::string filter = SDXMFilter(values);
        // The select text must hold two %s, the first for the table and the second for the filter.
        const std::string sql = Format(select, table, filter);
        auto db = ClassincDatabase();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        if (!query || !OpenQuery(query.get(), sql, values, reason)) {
            // The database's reason and the statement go to the log, while the error info gets
            // only the short text meant for the user.
            LogError("[" + TraceName(operation) + "]" + reason, sql);
            ErrorInfo->SetError(kFLSDDatabase, failure);
            return -1;
        }
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        ComPtr<IDBValue> v;
        // Sum over no rows is NULL in SQL, so a month without records ends here with the total
        // still 0 and counts as success.
        if (!query->Eof() && row && row->GetValueByIndex(0, v) && v && !v->IsNull()) total = v->AsFloat();
        query->Close();
        return 0;
    } catch (const std::exception& e) {
        Fail(operation, e.what());
        return -1;
    }
}

namespace {

constexpr const char* kTotalFailure = "查询收入信息出错！";

std::int32_t moneyTotal(TQWT_FLSD_TaxItemManager& m, const char* operation, const char* column,
                        const std::string& month, Currency& total) {
    double value = 0;
    // The %s marks stay in the text for MonthTotal to fill in. Adding 0.0 makes the sum a
    // fractional number even where the column holds whole ones.
    const std::string select =
        std::string("Select (Sum(") + column + ")+0.0) as Sum" + column + " From %s Where KJYWRID=? And SDYF=? %s";
    const std::int32_t result = m.MonthTotal(operation, select.c_str(), kTotalFailure, month, value);
    // The sum arrives as a double and may be off in its last digits; the conversion rounds it back
    // to a money value. After a failure this gives 0.
    total = Currency::fromDouble(value, RoundMode::HalfEven);
    return result;
}

}  // namespace

// The last argument of this and the other totals is ignored: they cover the whole month for the
// agent and the family's codes.
std::int32_t TQWT_FLSD_TaxItemManager::GetTotalYNSE(const std::string& month, Currency& total, const std::string&) {
    return moneyTotal(*this, "GetTotalYNSE", "YNSE", month, total);
}
std::int32_t TQWT_FLSD_TaxItemManager::GetTotalYBTSE(const std::string& month, Currency& total, const std::string&) {
    return moneyTotal(*this, "GetTotalYBTSE", "YBTSE", month, total);
}
// The income is the column SREHS, the income the tax was worked out on.
std::int32_t TQWT_FLSD_TaxItemManager::GetTotalSRE(const std::string& month, Currency& total, const std::string&) {
    return moneyTotal(*this, "GetTotalSRE", "SREHS", month, total);
}
// YINGKJSE and YKJSE in the next method are different columns with similar names; do not swap
// them.
std::int32_t TQWT_FLSD_TaxItemManager::GetTotalYINGKJSE(const std::string& month, Currency& total,
                                                        const std::string&) {
    return moneyTotal(*this, "GetTotalYINGKJSE", "YINGKJSE", month, total);
}
std::int32_t TQWT_FLSD_TaxItemManager::GetTotalYKJSE(const std::string& month, Currency& total, const std::string&) {
    return moneyTotal(*this, "GetTotalYKJSE", "YKJSE", month, total);
}
// Counts payees, not records: someone with three records in the month counts once, because the
// inner query first reduces the rows to distinct ids.
std::int32_t TQWT_FLSD_TaxItemManager::GetTotalRS(const std::string& month, std::int32_t& total, const std::string&) {
    double value = 0;
    const std::int32_t result =
        MonthTotal("GetTotalRS",
                   "Select Count(NsrId) as CountRS from (Select distinct NsrId From %s Where KJYWRID=? And SDYF=? %s) t",
                   "查询人数信息出错！", month, value);
    total = static_cast<std::int32_t>(value);
    return result;
}

// The index is a contract with the getters below: 0 head count, 1 income, 2 YNSE, 3 YKJSE, 4
// YINGKJSE, 5 YBTSE. A new total needs its own slot in Totals and its own case before the default,
// which stands for 5.
double TQWT_FLSD_TaxItemManager::CachedTotalOf(int which) {
    CachedTotal& cached = Totals[which];
    const std::string month = IncomeMonth();
    // The kept value serves only if nothing has changed since, it has been filled at all, and it
    // belongs to the month now chosen. Switching the month is thus enough to cause a new query.
    if (!cached.dirty && !cached.month.empty() && cached.month == month) return cached.value;
    // A failed query leaves 0 for the month, its reason in the error info, until the next change.
    Currency money;
    std::int32_t count = 0;
    switch (which) {
        case 0: GetTotalRS(month, count, ""); cached.value = count; break;
        case 1: GetTotalSRE(month, money, ""); cached.value = money.toDouble(); break;
        case 2: GetTotalYNSE(month, money, ""); cached.value = money.toDouble(); break;
        case 3: GetTotalYKJSE(month, money, ""); cached.value = money.toDouble(); break;
        case 4: GetTotalYINGKJSE(month, money, ""); cached.value = money.toDouble(); break;
        default: GetTotalYBTSE(month, money, ""); cached.value = money.toDouble(); break;
    }
    cached.month = month;
    cached.dirty = false;
    return cached.value;
}

// The six getters differ only in the index they pass. The cache holds doubles, so the head count
// is cast back to a whole number and the sums are rounded back to money.
std::int32_t TQWT_FLSD_TaxItemManager::GetRS() { return static_cast<std::int32_t>(CachedTotalOf(0)); }
Currency TQWT_FLSD_TaxItemManager::GetSRE() { return Currency::fromDouble(CachedTotalOf(1), RoundMode::HalfEven); }
Currency TQWT_FLSD_TaxItemManager::GetYNSE() { return Currency::fromDouble(CachedTotalOf(2), RoundMode::HalfEven); }
Currency TQWT_FLSD_TaxItemManager::GetYKJSE() { return Currency::fromDouble(CachedTotalOf(3), RoundMode::HalfEven); }
Currency TQWT_FLSD_TaxItemManager::GetYINGKJSE() {
    return Currency::fromDouble(CachedTotalOf(4), RoundMode::HalfEven);
}
Currency TQWT_FLSD_TaxItemManager::GetYBTSE() { return Currency::fromDouble(CachedTotalOf(5), RoundMode::HalfEven); }

// ---- payees ---------------------------------------------------------------------------------------

void TQWT_FLSD_TaxItemManager::GetNsrInfos(ComPtr<INsrItems>& out) {
    // Loaded at the first request and again after Init has cleared it. While no payee qualifies
    // the list stays empty, and each call then runs the query again.
    if (NsrInfos && NsrInfos->GetCount() == 0) {
        if (DoQueryNsrInfos("", NsrInfos, true) != 0)
            LogError("[QueryNsrInfos]" + ErrorTextOf(ErrorInfo.get()));
    }
    // Hands out the manager's own list, not a copy, so changes made by the caller are seen by the
    // next one.
    out = NsrInfos;
}

// Fills the caller's list, or makes one if the pointer is empty. Unlike GetNsrInfos it does not
// process window messages while filtering.
std::int32_t TQWT_FLSD_TaxItemManager::QueryNsrInfos(const std::string& filter, ComPtr<INsrItems>& list) {
    TraceScope trace(TraceName("QueryNsrInfos"));
    try {
        return DoQueryNsrInfos(filter, list, false);
    } catch (const std::exception& e) {
        Fail("QueryNsrInfos", e.what());
        return -1;
    }
}

// Loads payees from the staff register with a condition built from the filter, then drops those
// DoFilterNsr refuses. The list is emptied first, so earlier content is lost even if the load
// fails.
std::int32_t TQWT_FLSD_TaxItemManager::DoQueryNsrInfos(const std::string& filter, ComPtr<INsrItems>& list,
                                                       bool processMessages) {
    try {
        ErrorInfo->Reset();
        ComPtr<ITaxNsrManager> register_ = GetTaxNsrManager();
        if (!list) register_->NewNsrItems(list);
        list->Clear();
        // The register is shared and may not have been started yet, so it is initialized here on
        // demand.
        if (!register_->IsInitialized()) register_->Init("", 0);
        ComPtr<INsrQueryCondition> condition;
        register_->NewQueryCondition(condition);
        std::string special;
        GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetTSZJDM(special);
        ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
        // A listed company's own collective payees are listed as they are.
        const bool collectives = agent && agent->GetSFSS() && !special.empty() && ParamOf(filter, "ZZLX") == special;
        // This path needs a listed company as agent and a filter asking for the special document
        // type. It also skips the later filtering by state.
        if (collectives) {
            condition->SetZZLX(special);
            condition->SetNSRZT(0);
        } else {
            std::string sdyf, kjyf;
            SystemMonths(sdyf, kjyf);
            // The months compare correctly as text because they are written year first: "202405"
            // is less than "202406". DoFilterNsr makes the same comparison.
            FillPayeeQuery(condition.get(), filter, sdyf < kjyf);
        }
        if (register_->LoadObjects(list.get(), true, nullptr, condition.get()) != 0) {
            // The register keeps its own error info; it is copied so that the caller finds the
            // reason in this manager.
            ComPtr<IErrorInfo> theirs;
            register_->GetErrorInfo(theirs);
            if (theirs) ErrorInfo->Assign(theirs.get());
            return -1;
        }
        if (collectives) return 0;
        auto progress = DefaultProgressView();
        std::string field;
        // Runs from the end because Delete moves the later entries down; going forward, the entry
        // after each deleted one would be skipped.
        for (int i = list->GetCount() - 1; i >= 0; --i) {
            if (processMessages) progress->ProcessMessages();
            ComPtr<INsrItem> payee;
            list->GetNsrItem(i, payee);
            if (!payee || DoFilterNsr(payee.get(), field) != 0) list->Delete(i);
        }
        // DoFilterNsr leaves an error behind for a payee it refuses. Dropping payees is no failure
        // here, so the error is cleared before success is returned.
        ErrorInfo->Reset();
        return 0;
    } catch (const std::exception& e) {
        Fail("DoQueryNsrInfos", e.what());
        return -1;
    }
}

// Refuses payees whose state is not 0, but only if the income month is not earlier than the KJYF
// month. With "202405" and "202406" any state passes. On refusal field names the property at fault
// and the error info holds the reason.
std::int32_t TQWT_FLSD_TaxItemManager::DoFilterNsr(INsrItem* payee, std::string& field) {
    std::string sdyf, kjyf;
    SystemMonths(sdyf, kjyf);
    if (!(sdyf < kjyf) && payee && payee->GetNSRZT() != 0) {
        field = "NSRZT";
        ErrorInfo->SetError(kItemMgrPayeeAbnormal, "状态不能为[非正常]。");
        return -1;
    }
    return 0;
}

std::int32_t TQWT_FLSD_TaxItemManager::UpdateTaxItemBasicData(ComPtr<IInterface>&, IInterface*, bool) {
    TraceScope trace(TraceName("UpdateTaxItemBasicData"));
    return 0;  // a hook no family of this library fills
}

// The fourth argument is ignored. Each failure comes back as -1, and the details are in the error
// info and on the record.
std::int32_t TQWT_FLSD_TaxItemManager::UpdateNsrInfo(const std::string& key, IQWT_FLSD_TaxItem* item, bool byNsrId,
                                                     std::int32_t, std::int32_t rowNo) {
    TraceScope trace(TraceName("UpdateNsrInfo"));
    try {
        ErrorInfo->Reset();
        return DoUpdateNsrInfo(key, item, byNsrId, rowNo) == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        Fail("UpdateNsrInfo", e.what());
        return -1;
    }
}

// The manager's error must be set before this call, because it is copied into the record first.
// The old message is then cleared so that only the new one, with its property and row number,
// remains.
void TQWT_FLSD_TaxItemManager::MarkRecord(IQWT_FLSD_TaxItem* item, const std::string& prop,
                                          const std::string& message, std::int32_t rowNo) {
    ComPtr<IErrorInfo> own;
    item->GetErrorInfo(own);
    if (own) own->Assign(ErrorInfo.get());
    item->SetErrorMsg("");
    item->AddErrorInfo(prop, message, false, std::to_string(rowNo));
}

// The key is a payee id when byNsrId is true, otherwise document type and number joined by an
// underscore. Collective payees are tried first in both cases, then the staff register. A refused
// key or payee marks the record as well as the error info.
std::int32_t TQWT_FLSD_TaxItemManager::DoUpdateNsrInfo(const std::string& key, IQWT_FLSD_TaxItem* item, bool byNsrId,
                                                       std::int32_t rowNo) {
    try {
        if (!item) return -1;
        // The collective payees are filled in, not attached; the staff register does not hold them
        // (their ids begin with the special document type, "50_").
        ComPtr<INsrItem> collective;
        // Only the shape is tested here, an underscore as the third character. An ordinary key
        // such as "01_123" has it too; when NewCollectivePayee returns nothing for it, the search
        // goes on in the register.
        if (key.size() > 3 && key[2] == '_') collective = NewCollectivePayee(key, false);
        if (collective) {
            std::string text;
            collective->GetZZLX(text);
            item->SetZZLX(text);
            collective->GetZZHM(text);
            item->SetZZHM(text);
            collective->GetXM(text);
            item->SetXM(text);
            // The dictionary's id, whatever the letter case of the key.
            std::string type, number;
            collective->GetZZLX(type);
            collective->GetZZHM(number);
            item->SetNSRID(type + "_" + number);
            return 0;
        }
        ComPtr<ITaxNsrManager> register_ = GetTaxNsrManager();
        ComPtr<INsrItems> list;
        register_->GetNsrItems(list);
        int at = -1;
        std::string number = key;
        if (byNsrId) {
            at = list ? list->IndexOfNSRID(key) : -1;
        } else {
            // Cuts at the first underscore, so "01_123" gives type "01" and number "123". Without
            // an underscore the type stays empty, and the key is refused just below.
            const auto cut = key.find('_');
            const std::string type = cut == std::string::npos ? std::string() : key.substr(0, cut);
            number = cut == std::string::npos ? key : key.substr(cut + 1);
            if (type.empty() || number.empty()) {
                const std::string text = "证件类型[或证件号码]不符合校验规则，请检查。";
                ErrorInfo->SetError(kFLSDBadKey, text);
                MarkRecord(item, "ZZLX", text, rowNo);
                return -1;
            }
            at = list ? list->IndexOfZZLXZZHM(type, number) : -1;
        }
        // Stays empty both when the register has no list and when the payee is not in it, so one
        // message serves the two cases.
        ComPtr<INsrItem> payee;
        if (at >= 0) list->GetNsrItem(at, payee);
        if (!payee) {
            // By id the message names the id: a document number is not known then.
            const std::string text = byNsrId ? Format("当前企业没有人员标识为[%s]的人员信息，请检查。", key)
                                             : Format("当前企业没有证件号码为[%s]的人员信息，请检查。", number);
            ErrorInfo->SetError(kItemMgrPayeeUnknown, text);
            MarkRecord(item, "ZZHM", text, rowNo);
            return -1;
        }
        item->SetNsrItem(payee.get());
        std::string id;
        payee->GetNSRID(id);
        item->SetNSRID(id);
        item->SetNsrItem(payee.get());
        std::string field;
        // The payee is attached before this test, so a record refused for the payee's state still
        // shows whom it belongs to.
        if (DoFilterNsr(payee.get(), field) == 0) return 0;
        // The text is the one DoFilterNsr has just put into the error info, so nothing may reset
        // that in between.
        MarkRecord(item, "XM", ErrorTextOf(ErrorInfo.get()), rowNo);
        return -1;
    } catch (const std::exception& e) {
        Fail("DoUpdateNsrInfo", e.what());
        return -1;
    }
}

}  // namespace qwt::classinc
