// The managers of the non-labour table.
#include "nonres/core/managers/nonlabour_managers.h"

#include <exception>
#include <functional>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/rules/itemrules.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/storedvalues.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::nonres {

namespace {

constexpr std::int32_t kTotalQueryFailed = 1000002;

// The first value of the statement's first row; false with the database's reason.
bool firstStoredValue(const std::string& sql, const BoundValues& values, const std::function<void(IDBValue*)>& read,
                std::string& reason) {
    // The table is read through a query of its own, and the values are bound to the question marks
    // in the order the caller lists them.
    ComPtr<IDBQuery> query;
    NonresDatabase()->NewQuery(0, query);
    if (!OpenQuery(query.get(), sql, values, reason)) return false;
    // Both stay null when the query is at its end, and that null is what the reader receives
    // below.
    ComPtr<IDBRecord> record;
    ComPtr<IDBValue> value;
    if (!query->Eof()) query->GetRecord(record);
    // No row reads as 0, like a NULL.
    if (record) record->GetValueByIndex(0, value);
    // The reader must accept a null value. It runs once after a successful open and not at all
    // when OpenQuery fails, so the caller's variable then keeps its initial value.
    read(value.get());
    return true;
}

}  // namespace

// ---- interest, dividends and bonuses ---------------------------------------------------------

TQWT_FJM_TaxItemManagerLGH::TQWT_FJM_TaxItemManagerLGH()
    : ComImplements(ManagerKind::LGH, &ISDXMCodeDict::Get0701DM, "利息股息红利所得") {
    // GetSDXMList joins the codes in this order and IsSupportSDXM accepts exactly these. 0708 is
    // among them, so its records still count as this type's although CheckExistSSDYXSYYLJ reports
    // them.
    CodeReaders = {&ISDXMCodeDict::Get0701DM, &ISDXMCodeDict::Get0702DM, &ISDXMCodeDict::Get0703DM,
                   &ISDXMCodeDict::Get0704DM, &ISDXMCodeDict::Get0705DM, &ISDXMCodeDict::Get0706DM,
                   &ISDXMCodeDict::Get0707DM, &ISDXMCodeDict::Get0799DM, &ISDXMCodeDict::Get0708DM,
                   &ISDXMCodeDict::Get0709DM};
}

std::int32_t TQWT_FJM_TaxItemManagerLGH::CheckExistSSDYXSYYLJ() {
    TraceScope trace(TraceName("CheckExistSSDYXSYYLJ"));
    try {
        ErrorInfo->Reset();
        std::string table;
        GetTableName(table);
        std::int64_t count = 0;
        std::string reason;
        // The table name comes from the layout and is joined into the text, because a placeholder
        // can stand only for a value. The agent, month and item code are bound in the order of
        // their question marks.
        if (!firstStoredValue("SELECT COUNT(*) FROM " + table + " WHERE KJYWRID=? AND SDYF=? AND SDXM=?",
                        {std::int64_t{RequiredAgentId()}, FJMIncomeMonth(), ItemCode(&ISDXMCodeDict::Get0708DM)},
                        [&](IDBValue* v) { count = StoredInteger(v); }, reason)) {
            LogError(TraceName("CheckExistSSDYXSYYLJ") + " " + reason);
            // The database's own reason goes to the log only, while the error information gets a
            // general message for the user.
            ErrorInfo->SetError(kTotalQueryFailed, "执行数据库操作失败，请联系主管税务机关。");
            return -1;
        }
        // One record is enough to refuse: a count of 0 returns 0, and a count of 1 or 3 returns 5
        // with the item's dictionary name in the message.
        if (count < 1) return 0;
        ErrorInfo->SetError(1, Format("申报数据中存在所得项目【%s】，不能申报。", ItemCode(&ISDXMCodeDict::Get0708MC)));
        return 5;
    } catch (const std::exception& e) {
        LogError("[" + TraceName("CheckExistSSDYXSYYLJ") + "]" + e.what());
        return -1;
    }
}

void TQWT_FJM_TaxItemManagerLGH::DoGetTextByColumn(const std::string& value, IColumnInfo* column, std::string& out) {
    // The treaty text is tried first because the base would otherwise format the -1 itself. False
    // means the column or value is not a treaty case and the base takes over.
    if (!TreatyRateText(value, column, out)) TFJMTypedManager::DoGetTextByColumn(value, column, out);
}

bool TQWT_FJM_TaxItemManagerLGH::DoSetTextByColumn(IQWT_FJM_TaxItem* item, IColumnInfo* column,
                                                   const std::string& text) {
    // The base runs only when the text was not the treaty wording, so it cannot overwrite the -1
    // just set.
    return TreatyRateFromText(item, column, text) || TFJMTypedManager::DoSetTextByColumn(item, column, text);
}

std::int32_t TQWT_FJM_TaxItemManagerLGH::DoFilterLoadedList(IQWT_FJM_TaxItem* item, IQWT_FJM_TaxItems* loaded,
                                                            bool& found) {
    // The name serves only the refusal message; the accepted codes come from CodeReaders.
    return PickLoadedByCode(item, loaded, found, "利息股息红利所得");
}

// ---- property lease ----------------------------------------------------------------------------

TQWT_FJM_TaxItemManagerQTCCZL::TQWT_FJM_TaxItemManagerQTCCZL()
    : ComImplements(ManagerKind::QTCCZL, &ISDXMCodeDict::Get0899DM, "") {
    // The manager's default item is 0899, passed to the base constructor, although the list puts
    // 0801 first.
    CodeReaders = {&ISDXMCodeDict::Get0801DM, &ISDXMCodeDict::Get0899DM};
    // This replaces the template name that the base constructor took from the layout, so it has to
    // stay in the constructor body, which runs after the base's.
    TempletName = "非居民" + ItemCode(&ISDXMCodeDict::Get0800MC);
}

void TQWT_FJM_TaxItemManagerQTCCZL::GetSDXMMC(std::string& out) { out = ItemCode(&ISDXMCodeDict::Get0800MC); }

// ---- incidental income -------------------------------------------------------------------------

TQWT_FJM_TaxItemManagerORSD::TQWT_FJM_TaxItemManagerORSD()
    : ComImplements(ManagerKind::ORSD, &ISDXMCodeDict::Get1001DM, "偶然所得") {
    CodeReaders = {&ISDXMCodeDict::Get1001DM, &ISDXMCodeDict::Get1002DM, &ISDXMCodeDict::Get1003DM,
                   &ISDXMCodeDict::Get1004DM, &ISDXMCodeDict::Get1005DM, &ISDXMCodeDict::Get1006DM,
                   &ISDXMCodeDict::Get1008DM, &ISDXMCodeDict::Get1099DM};
}

std::int32_t TQWT_FJM_TaxItemManagerORSD::DoFilterLoadedList(IQWT_FJM_TaxItem* item, IQWT_FJM_TaxItems* loaded,
                                                             bool& found) {
    return PickLoadedByCode(item, loaded, found, "偶然所得");
}

// ---- property transfer ---------------------------------------------------------------------------

TQWT_FJM_TaxItemManagerCCZRSD::TQWT_FJM_TaxItemManagerCCZRSD()
    : ComImplements(ManagerKind::CCZRSD, &ISDXMCodeDict::Get0904DM, "财产转让所得") {
    CodeReaders = {&ISDXMCodeDict::Get0904DM, &ISDXMCodeDict::Get0905DM, &ISDXMCodeDict::Get0999DM};
}

// The total serves as an index into both tables below, so their entries must keep the order of the
// Total enumeration. The value is set to zero first and again after an exception, so a failed
// query never hands back a partial figure.
bool TQWT_FJM_TaxItemManagerCCZRSD::query(Total total, const std::string& month, Currency& value) {
    static const char* const kOperations[] = {"GetTotalRS",    "GetTotalSRE",   "GetTotalYNSE",
                                              "GetTotalYBTSE", "GetTotalYKJSE", "GetTotalYingKJSE"};
    // The income total is the income the calculation used.
    static const char* const kColumns[] = {"", "SREHS", "YNSE", "YBTSE", "YKJSE", "YINGKJSE"};
    const char* operation = kOperations[total];
    TraceScope trace(TraceName(operation));
    value = Currency();
    try {
        // Counted before the statement is built or run, so failed attempts are included.
        ++queries_;
        std::string table, filter;
        GetTableName(table);
        BoundValues values{std::int64_t{RequiredAgentId()}, month};
        // The condition text is appended at the end of the statement, so the values that belong to
        // it have to follow the agent and the month.
        GetSDXMCondition(filter, values);
        // Persons are counted by distinct payee: three rows with payee ids 7, 7 and 9 give 2. A
        // SUM over no rows is NULL in SQL, which COALESCE turns into 0.
        const std::string sql =
            total == kRS ? "SELECT COUNT(DISTINCT NSRID) FROM " + table + " WHERE KJYWRID=? AND SDYF=?" + filter
                         : "SELECT COALESCE(SUM(" + std::string(kColumns[total]) + "), 0) FROM " + table +
                               " WHERE KJYWRID=? AND SDYF=?" + filter;
        std::string reason;
        // The head count is converted to Currency so that one cache type can hold it beside the
        // amounts.
        const bool ok = firstStoredValue(
            sql, values,
            [&](IDBValue* v) { value = total == kRS ? Currency::fromInt(StoredInteger(v)) : StoredAmount(v); }, reason);
        if (ok) return true;
        LogError(TraceName(operation) + " " + reason);
        ErrorInfo->SetError(kTotalQueryFailed, total == kRS ? "查询人数信息出错！" : "查询收入信息出错！");
        return false;
    } catch (const std::exception& e) {
        Fail(operation, e.what());
        value = Currency();
        return false;
    }
}

Currency TQWT_FJM_TaxItemManagerCCZRSD::amountTotal(Total total) {
    Cached& cached = cache_[total];
    const std::string month = FJMIncomeMonth();
    // A cached value needs all three conditions. A fresh entry is not stale but has an empty
    // month, so the first call queries. After a save the month still matches but the stale flag
    // forces a query, and a changed month fails the comparison.
    if (!cached.stale && !cached.month.empty() && cached.month == month) return cached.value;
    Currency value;
    if (query(total, month, value)) {
        cached.value = value;
        cached.month = month;
        cached.stale = false;
        return value;
    }
    // A failed total is not kept: the next call asks the table again.
    cached.value = Currency();
    // The empty month alone is enough to make the next call query again, whatever the stale flag
    // says.
    cached.month.clear();
    return Currency();
}

std::int32_t TQWT_FJM_TaxItemManagerCCZRSD::GetTotalRS() {
    // Dividing by the raw form of 1 removes Currency's internal scale. With 12 payees, 12 times
    // that unit divided by the unit gives 12, whatever the scale is.
    return static_cast<std::int32_t>(amountTotal(kRS).raw() / Currency::fromInt(1).raw());
}

void TQWT_FJM_TaxItemManagerCCZRSD::markStale() {
    // Month and value stay in place; the flag alone keeps amountTotal from using them.
    for (auto& cached : cache_) cached.stale = true;
}

std::int32_t TQWT_FJM_TaxItemManagerCCZRSD::Init() {
    // The base goes first, and when it fails the caches are left as they were.
    const std::int32_t result = TFJMTypedManager::Init();
    if (result != 0) return result;
    for (auto& cached : cache_) {
        cached.value = Currency();
        cached.stale = true;
    }
    return 0;
}

void TQWT_FJM_TaxItemManagerCCZRSD::Reset() {
    // Clearing the month is enough to drop the entry, so value and flag need no change.
    for (auto& cached : cache_) cached.month.clear();
    TFJMTypedManager::Reset();
}

std::int32_t TQWT_FJM_TaxItemManagerCCZRSD::SaveObject(IQWT_FJM_TaxItem* item, std::string& command) {
    const std::int32_t result = TFJMTypedManager::SaveObject(item, command);
    // Only a successful save discards the totals. This method and DoSaveObjects both mark them,
    // and marking twice does no harm should one save pass through both.
    if (result == 0) markStale();
    return result;
}

std::int32_t TQWT_FJM_TaxItemManagerCCZRSD::DoSaveObjects(IQWT_FJM_TaxItems* items, std::string& command,
                                                          IProgressView* progress) {
    const std::int32_t result = TFJMTypedManager::DoSaveObjects(items, command, progress);
    // The list save can be reached without SaveObject, so it has to mark the totals itself.
    if (result == 0) markStale();
    return result;
}

std::int32_t TQWT_FJM_TaxItemManagerCCZRSD::DoNewTaxItem(ComPtr<IQWT_FJM_TaxItem>& out, const std::string& code) {
    const std::int32_t result = TFJMTypedManager::DoNewTaxItem(out, code);
    if (result != 0) return result;
    // The code is read from the finished record, not from the argument, so the defaults follow the
    // item the base really gave it.
    std::string sdxm;
    if (out) out->GetSDXM(sdxm);
    // Only item 0904 gets these starting values; 0905 and 0999 keep what the base set. A null
    // record with result 0 is passed over.
    if (out && sdxm == ItemCode(&ISDXMCodeDict::Get0904DM)) {
        out->SetPropValueByName("SFTGCCYZPZ", "0");
        // The rate is held in percent, so 3 means 3 % and not 0.03.
        out->SetSL(Currency::fromInt(3));
    }
    return 0;
}

}  // namespace qwt::nonres
