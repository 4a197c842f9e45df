// Loading of a non-resident item manager's records: the WHERE fragment of a condition, the
// statement, the loading loop, the in-memory query, a payee's stored record, and the payees a
// type may have. Every value of a condition reaches SQL bound to a "?" placeholder.
#include <exception>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <vector>

#include "kernel/bo/itemmgr/payeefilter.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/info/progress.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/core/access.h"
#include "nonres/core/managers/base.h"
#include "nonres/core/records/payeelookup.h"

namespace qwt::nonres {

namespace {

// A stored amount: four places of the stored value, NULL as 0.
Currency storedAmount(IDBValue* v) {
    // A missing value object and an SQL NULL both give the default Currency, so a caller may pass
    // a column it could not read. Other values are rounded half up, for example 12.34567 to
    // 12.3457.
    if (!v || v->IsNull()) return Currency();
    return Currency::fromDouble(v->AsFloat(), RoundMode::HalfUp);
}

// Turns a missing register into an exception, so the callers in this file use the returned pointer
// without a null test. The message reaches the log or the error object through the catch blocks of
// the public methods.
ComPtr<ITaxNsrManager> staffRegister() {
    ComPtr<ITaxNsrManager> register_ = TryGetTaxNsrManager();
    if (!register_) throw ServiceError("创建人员信息管理接口失败！");
    return register_;
}

// Initialises the register on first use and then asks it for its payee list. The result can still
// be a null pointer, so each caller tests it before use.
ComPtr<INsrItems> loadedPayees() {
    ComPtr<ITaxNsrManager> register_ = staffRegister();
    if (!register_->IsInitialized()) register_->Init("", 0);
    ComPtr<INsrItems> payees;
    register_->GetNsrItems(payees);
    return payees;
}

// Takes over the register's last error into the given error object. When the register offers no
// error object, the target keeps what it held before.
void copyRegisterError(ITaxNsrManager* register_, IErrorInfo* error) {
    ComPtr<IErrorInfo> theirs;
    register_->GetErrorInfo(theirs);
    if (theirs) error->Assign(theirs.get());
}

}  // namespace

// ---- statements ---------------------------------------------------------------------------------

void TQWT_FJM_TaxItemManager::GetSDXMCondition(std::string& sql, BoundValues& values) {
    // The predicate call assigns the whole of sql, so the " AND " can only be put in front
    // afterwards. Anything the caller had in sql is lost, whereas values is only added to.
    GetSDXMPredicate(sql, values);
    sql = " AND " + sql;
}

// Writes a bare test on SDXM, without a leading AND, and appends its values to those already
// collected. A result of 1 from GetSDXMList means that the text is one code, bound as it stands;
// otherwise the text is split at commas. With '0101','0102' the quotes are taken off and 0101 and
// 0102 are bound.
void TQWT_FJM_TaxItemManager::GetSDXMPredicate(std::string& sql, BoundValues& values) {
    std::string codes;
    if (GetSDXMList(codes) == 1) {
        sql = "SDXM = ?";
        values.emplace_back(codes);
        return;
    }
    std::vector<std::string> list;
    for (const auto& piece : split(codes, ",", true)) {
        // A list may come quoted; the codes are bound either way.
        std::string code = trim(piece);
        // The length test keeps a lone quote character from counting as both the opening and the
        // closing quote. A quoted empty entry becomes empty here and is dropped by the next line.
        if (code.size() >= 2 && code.front() == '\'' && code.back() == '\'') code = code.substr(1, code.size() - 2);
        if (!code.empty()) list.push_back(code);
    }
    sql = "SDXM IN " + BoundInList(list, values);
}

// Builds the WHERE fragment in two steps: first the tests of the condition, then the one on SDXM.
// Placeholders are matched by position, so the values must be appended in the same order as the
// fragments. Without a condition the call succeeds with where and values untouched, and no SDXM
// test is added either.
std::int32_t TQWT_FJM_TaxItemManager::DoGetQueryWhere(std::string& where, BoundValues& values, const std::string&,
                                                      IQWT_FJM_TaxQueryCondition* c, bool& joinPayees) {
    // Cleared before the early return, so a caller without a condition does not see a leftover
    // join request.
    joinPayees = false;
    if (!c) return 0;
    ConditionWhere(c, where, values, joinPayees);
    std::string codes, text;
    c->GetSDXM(text);
    // With a single code, the SDXM of the condition is bound, and the manager's own SDXM stands in
    // when the condition leaves it empty. With several codes, the test covers the manager's whole
    // list.
    if (GetSDXMList(codes) == 1) {
        where += " AND SDXM = ?";
        values.emplace_back(text.empty() ? SDXM : text);
    } else {
        // A separate string is needed because GetSDXMCondition assigns its first argument; passing
        // where directly would wipe out the tests gathered so far.
        std::string own;
        GetSDXMCondition(own, values);
        where += own;
    }
    return 0;
}

// Joins the WHERE fragment and its values into a complete statement. The output is emptied first,
// so after a result of -1 the caller holds an empty statement and not the one from an earlier
// call.
std::int32_t TQWT_FJM_TaxItemManager::DoGetLoadSQL(SaveStatement& out, const std::string& options,
                                                   IQWT_FJM_TaxQueryCondition* condition) {
    out = {};
    std::string where;
    BoundValues filterValues;
    bool join = false;
    if (DoGetQueryWhere(where, filterValues, options, condition, join) == -1) return -1;
    LoadStatement(where, filterValues, join, out.sql, out.values);
    return 0;
}

// ---- a loaded row ---------------------------------------------------------------------------------

std::int32_t TQWT_FJM_TaxItemManager::LoadObjects(ComPtr<IQWT_FJM_TaxItems>& items, bool clear,
                                                  IQWT_FJM_TaxItems* unmatched, IProgressView* progress,
                                                  IQWT_FJM_TaxQueryCondition* condition, bool updateNsr) {
    return LoadObjectsFrame(items, clear, unmatched, progress, condition, updateNsr);
}

std::int32_t TQWT_FJM_TaxItemManager::DoLoadObjects(ComPtr<IQWT_FJM_TaxItems>& items, bool clear,
                                                    IQWT_FJM_TaxItems* unmatched, IProgressView* progress,
                                                    IQWT_FJM_TaxQueryCondition* condition, bool updateNsr) {
    return LoadRows(items, clear, unmatched, progress, condition, updateNsr);
}

// Copies one column of a loaded row into the item, choosing the setter by column name. Columns
// without a branch are ignored, so a query may return more columns than the item stores. A new
// stored field needs its own branch here, or it is silently not loaded.
void TQWT_FJM_TaxItemManager::DoReadItemField(const std::string& field, IDBValue* v, IQWT_FJM_TaxItem* item) {
    // Names are compared in upper case, so the branches below must be spelled in upper case to
    // match at all.
    const std::string name = upperCase(field);
    // Filled by StoredDate in the date branches. When that returns false the setter is not called
    // and the item keeps the date it had, unlike an amount, which a NULL sets to 0.
    TDateTime date;
    if (name == "KJYWRID") item->SetKJYWRID(StoredInteger(v));
    else if (name == "SJLY") item->SetSJLY(StoredInteger(v));
    else if (name == "JZLX") item->SetJZLX(StoredInteger(v));
    else if (name == "QSRQ") { if (StoredDate(v, date)) item->SetQSRQ(date); }
    else if (name == "ZZRQ") { if (StoredDate(v, date)) item->SetZZRQ(date); }
    else if (name == "SDYF") item->SetSDYF(StoredText(v));
    else if (name == "KJYF") item->SetKJYF(StoredText(v));
    else if (name == "BZ") item->SetBZ(StoredText(v));
    else if (name == "WYID") item->SetWYID(StoredText(v));
    else if (name == "SRE") item->SetSRE(storedAmount(v));
    else if (name == "MSSD") item->SetMSSD(storedAmount(v));
    else if (name == "JCFY") item->SetJCFY(storedAmount(v));
    else if (name == "QT") item->SetQT(storedAmount(v));
    else if (name == "SSKCS") item->SetSSKCS(storedAmount(v));
    else if (name == "SQKCXMHJ") item->SetSQKCXMHJ(storedAmount(v));
    else if (name == "SREHS") item->SetSREHS(storedAmount(v));
    else if (name == "SJJZE") item->SetSJJZE(storedAmount(v));
    else if (name == "ZYKCDJZE") item->SetZYKCDJZE(storedAmount(v));
    else if (name == "MSXMHJ") item->SetMSXMHJ(storedAmount(v));
    else if (name == "KCJJCXMHJ") item->SetKCJJCXMHJ(storedAmount(v));
    else if (name == "YNSSDE") item->SetYNSSDE(storedAmount(v));
    else if (name == "SL") item->SetSL(storedAmount(v));
    else if (name == "YNSE") item->SetYNSE(storedAmount(v));
    else if (name == "JMSE") item->SetJMSE(storedAmount(v));
    else if (name == "XDJM") item->SetXDJM(storedAmount(v));
    else if (name == "YINGKJSE") item->SetYINGKJSE(storedAmount(v));
    else if (name == "YKJSE") item->SetYKJSE(storedAmount(v));
    else if (name == "YBTSE") item->SetYBTSE(storedAmount(v));
}

// ---- the in-memory query ---------------------------------------------------------------------------

std::int32_t TQWT_FJM_TaxItemManager::QueryObjects(ComPtr<IQWT_FJM_TaxItems>& found, IQWT_FJM_TaxItems* source, bool,
                                                   bool, IQWT_FJM_TaxQueryCondition* c, IProgressView*) {
    TraceScope trace(TraceName("QueryObjects"));
    try {
        ErrorInfo->Reset();
        // The manager is set up on first use; a failed Init ends the query before the lists are
        // touched.
        if (!Initialized && Init() != 0) return -1;
        // The list is created before the arguments are tested, so a call without a source or a
        // condition still succeeds and hands back a list.
        if (!found) NewTaxItems(found);
        if (!source || !c) return 0;
        // An amount limit of -1 in the condition means that the limit is not set.
        const Currency none = Currency::fromInt(-1);
        // The collective payees have no register entry: the payee tests pass them by.
        auto collective = [](IQWT_FJM_TaxItem* r) {
            std::string id;
            r->GetNSRID(id);
            return IsSpecialPayeeId(id);
        };
        // The last lambda is the extra test on YBTSE, with both limits inclusive. With SE_Q at 100
        // and SE_Z at -1, a record of 99.99 is left out, while 100 and anything above pass.
        QueryRecords(found.get(), source, c, collective, [&](IQWT_FJM_TaxItem* r) {
            return !(c->GetSE_Q() != none && c->GetSE_Q() > r->GetYBTSE()) &&
                   !(c->GetSE_Z() != none && c->GetSE_Z() < r->GetYBTSE());
        });
        return 0;
    } catch (const std::exception& e) {
        Fail("QueryObjects", e.what());
        return -1;
    }
}

// ---- one payee's stored record --------------------------------------------------------------------

std::int32_t TQWT_FJM_TaxItemManager::LoadExistData(IQWT_FJM_TaxItem* item, bool& found) {
    // Looks up the stored record for the item's NSRID and SDXM and, if there is one, overwrites
    // the item with it. The result and found must be read together: 0 with found false means that
    // nothing is stored, while -1 means that the look-up failed.
    TraceScope trace(TraceName("LoadExistData"));
    // Set before anything can fail, so that each early return and the catch block leave it false.
    found = false;
    try {
        if (!item) return -1;
        ComPtr<IQWT_FJM_TaxQueryCondition> condition;
        NewQueryCondition(0, condition);
        std::string text;
        item->GetNSRID(text);
        condition->SetNSRID(text);
        item->GetSDXM(text);
        condition->SetSDXM(text);
        condition->SetPreciseQuery(true);
        ComPtr<IQWT_FJM_TaxItems> loaded;
        if (LoadExisting(item, condition.get(), loaded) != 0) return -1;
        // An empty list is a normal outcome. Leaving here also keeps DoFilterLoadedList, which
        // reads position 0, from being called on an empty list.
        if (loaded->GetCount() == 0) return 0;
        return DoFilterLoadedList(item, loaded.get(), found);
    } catch (const std::exception& e) {
        Fail("LoadExistData", e.what());
        return -1;
    }
}

// Accepts the first loaded record and ignores the others. The caller must have set found to false
// and checked that the list has an entry, since found is only changed here on success.
std::int32_t TQWT_FJM_TaxItemManager::DoFilterLoadedList(IQWT_FJM_TaxItem* item, IQWT_FJM_TaxItems* loaded,
                                                         bool& found) {
    ComPtr<IQWT_FJM_TaxItem> first;
    loaded->GetTaxItem(0, first);
    if (!first) return 0;
    item->CopyFrom(first.get());
    found = true;
    return 0;
}

// ---- payees ---------------------------------------------------------------------------------------

std::int32_t TQWT_FJM_TaxItemManager::DoFilterNsr(INsrItem* payee, std::string& propName, IQWT_FJM_TaxItem*) {
    // A null payee is refused without a message, so callers that report the error text must test
    // for null themselves. The other refusals name the property at fault and fill ErrorInfo, which
    // is why the bulk loaders reset ErrorInfo after using this as a filter.
    if (!payee) return -1;
    // The state only matters when the income month is not before the withholding month. For income
    // of March withheld in May, a payee whose NSRZT is not 0 still passes this test.
    if (IncomeMonth() >= WithholdingMonth() && payee->GetNSRZT() != 0) {
        propName = "NSRZT";
        ErrorInfo->SetError(kItemMgrPayeeAbnormal, "状态不能为[非正常]。");
        return -1;
    }
    if (!payee->IsJWRY()) {
        propName = "ZZLX";
        ErrorInfo->SetError(kMgrResidentPayee, "证件类型是身份证的人员不支持非居民所得的填写");
        return -1;
    }
    return 0;
}

std::int32_t TQWT_FJM_TaxItemManager::UpdateNsrInfo(const std::string& key, IQWT_FJM_TaxItem* item,
                                                    std::int32_t rowNo, std::int32_t reserved, bool byNsrId) {
    try {
        // Clears the previous error, so that a message found after the call belongs to this item.
        // Any result other than 0 is reported as -1.
        ErrorInfo->Reset();
        return DoUpdateNsrInfo(key, item, rowNo, reserved, byNsrId) == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        Fail("UpdateNsrInfo", e.what());
        return -1;
    }
}

// Finds the payee for a key and attaches it to the item. The key is an NSRID when byNsrId is true,
// otherwise document type and number joined by an underscore. Most failures are recorded twice: on
// the item with its row number, and in ErrorInfo for the caller.
std::int32_t TQWT_FJM_TaxItemManager::DoUpdateNsrInfo(const std::string& key, IQWT_FJM_TaxItem* item,
                                                      std::int32_t rowNo, std::int32_t, bool byNsrId) {
    if (!item) return -1;
    // Must come before the register look-up: collective payees have no register entry and would
    // end as an unknown payee below. The test applies to the key whichever form byNsrId announces.
    if (IsSpecialPayeeId(key)) {
        // A collective payee: its document and name come from its own record.
        ComPtr<INsrItem> special;
        LoadFJMNsrItem(key, special);
        // Without a record of its own, the item's document and name stay as they are; the NSRID is
        // set in both cases.
        if (special) {
            std::string text;
            special->GetZZLX(text);
            item->SetZZLX(text);
            special->GetZZHM(text);
            item->SetZZHM(text);
            special->GetXM(text);
            item->SetXM(text);
        }
        item->SetNSRID(key);
        return 0;
    }
    ComPtr<INsrItems> payees = loadedPayees();
    int at = -1;
    // Used in the message for an unknown payee. It stays the whole key for a look-up by NSRID and
    // is narrowed to the number part otherwise.
    std::string number = key;
    if (byNsrId) {
        at = payees ? payees->IndexOfNSRID(key) : -1;
    } else {
        // The key is cut at the first underscore, so "A_12_3" gives type "A" and number "12_3". A
        // key without an underscore has an empty number and is refused below.
        const auto cut = key.find('_');
        const std::string zzlx = cut == std::string::npos ? key : key.substr(0, cut);
        number = cut == std::string::npos ? std::string() : key.substr(cut + 1);
        if (trim(zzlx).empty() || trim(number).empty()) {
            item->AddError("ZZLX", "证件类型[或证件号码]不符合校验规则，请检查。", std::to_string(rowNo), false);
            ErrorInfo->SetError(1, "证件类型[或证件号码]不符合校验规则，请检查。");
            return -1;
        }
        at = payees ? payees->IndexOfZZLXZZHM(zzlx, number) : -1;
    }
    ComPtr<INsrItem> payee;
    // A position of 0 or more can only come from an existing list, so payees needs no further null
    // test here.
    if (at >= 0) payees->GetNsrItem(at, payee);
    if (!payee) {
        const std::string text = Format("当前企业没有证件号码为[%s]的人员信息，请检查。", number);
        ErrorInfo->SetError(kItemMgrPayeeUnknown, text);
        item->AddError("ZZHM", text, std::to_string(rowNo), false);
        return -1;
    }
    return matchPayee(payee.get(), item, rowNo);
}

// Common end of both look-up paths. The payee is attached before it is tested, so a refused item
// still carries it. The refusal text is read back from ErrorInfo, where DoFilterNsr has just put
// it.
std::int32_t TQWT_FJM_TaxItemManager::matchPayee(INsrItem* payee, IQWT_FJM_TaxItem* item, std::int32_t rowNo) {
    item->SetNsr(payee);
    std::string prop;
    if (DoFilterNsr(payee, prop, item) != 0) {
        std::string text;
        ErrorInfo->GetErrorMsg(text);
        item->AddError("XM", text, std::to_string(rowNo), false);
        return -1;
    }
    return 0;
}

// Shortcut for a caller that already holds the payee: it saves the register look-up but should end
// as UpdateNsrInfo would for the same document.
std::int32_t TQWT_FJM_TaxItemManager::UpdateFoundNsrInfo(const std::string& documentType, const std::string& number,
                                                         INsrItem* payee, IQWT_FJM_TaxItem* item, std::int32_t rowNo,
                                                         const CollectivePayeeIds& collective) {
    // A key the register look-up would read otherwise (a collective payee's, or one whose parts
    // it would cut or trim differently) takes the whole way.
    const bool plain = item && payee && documentType.find('_') == std::string::npos &&
                       !trimmedView(documentType).empty() && trimmedView(number).size() == number.size() &&
                       !number.empty() && !collective.isDocument(documentType, number);
    // Examples that take the long way: type "A_B" with number "1" gives the key "A_B_1", which is
    // cut after "A"; a number with surrounding blanks; an empty number, which must produce the
    // validation error. A null item or payee also goes this way.
    if (!plain) return UpdateNsrInfo(documentType + "_" + number, item, rowNo, 0, false);
    try {
        ErrorInfo->Reset();
        return matchPayee(payee, item, rowNo) == 0 ? 0 : -1;
    } catch (const std::exception& e) {
        // Logged under the name UpdateNsrInfo, so that a failure reads the same on either path.
        Fail("UpdateNsrInfo", e.what());
        return -1;
    }
}

std::int32_t TQWT_FJM_TaxItemManager::QueryNsrInfos(const std::string& options, ComPtr<INsrItems>& list) {
    TraceScope trace(TraceName("QueryNsrInfos"));
    try {
        return DoQueryNsrInfos(options, list);
    } catch (const std::exception& e) {
        Fail("QueryNsrInfos", e.what());
        return -1;
    }
}

// Fills the manager's own payee list on demand and hands out that same list. A list that is still
// empty after the query is queried again at the next call. Errors are only logged, so the caller
// may receive an empty list, or null if the manager has none. The query also resets ErrorInfo.
void TQWT_FJM_TaxItemManager::GetNsrItems(ComPtr<INsrItems>& out) {
    if (NsrItems && NsrItems->GetCount() == 0) {
        try {
            if (DoQueryNsrInfos("", NsrItems) != 0) {
                std::string text;
                ErrorInfo->GetErrorMsg(text);
                LogError("[QueryNsrInfos]" + text);
            }
        } catch (const std::exception& e) {
            LogError(std::string("[QueryNsrInfos]") + e.what());
        }
    }
    out = NsrItems;
}

// Loads payees from the register into the list and then removes those that DoFilterNsr refuses. An
// existing list is reused and emptied, so callers holding a pointer to it see the new content.
std::int32_t TQWT_FJM_TaxItemManager::DoQueryNsrInfos(const std::string& options, ComPtr<INsrItems>& list) {
    ErrorInfo->Reset();
    ComPtr<ITaxNsrManager> register_ = staffRegister();
    if (!list) register_->NewNsrItems(list);
    list->Clear();
    if (!register_->IsInitialized()) register_->Init("", 0);
    ComPtr<INsrQueryCondition> condition;
    register_->NewQueryCondition(condition);
    // The last argument is true when the income month lies before the withholding month, the order
    // in which DoFilterNsr leaves out its state test.
    FillPayeeQuery(condition.get(), options, FJMIncomeMonth() < FJMWithholdingMonth());
    if (register_->LoadObjects(list.get(), true, nullptr, condition.get()) != 0) {
        copyRegisterError(register_.get(), ErrorInfo.get());
        return -1;
    }
    std::string prop;
    // Runs from the end, because deleting an entry moves the later ones down; counting upwards
    // would skip the entry after each deletion.
    for (int i = list->GetCount() - 1; i >= 0; --i) {
        ComPtr<INsrItem> payee;
        list->GetNsrItem(i, payee);
        if (!payee || DoFilterNsr(payee.get(), prop, nullptr) != 0) list->Delete(i);
    }
    // Refusals during the filtering left their message in ErrorInfo. Without this reset a
    // successful call would appear to carry an error.
    ErrorInfo->Reset();
    return 0;
}

// Appends the NSRID of each stored row for the agent, the month and the manager's SDXM codes; ids
// is not emptied first. The tail goes into the statement as plain SQL, so it must be fixed text
// from the code; the callers here pass literals. With an empty tail, a payee with several rows
// appears several times.
std::int32_t TQWT_FJM_TaxItemManager::GetNsrListFromDB(std::vector<std::string>& ids, const std::string& month,
                                                       IProgressView* progress, const std::string& tail) {
    // A blank month stands for the current income month.
    const std::string sdyf = trim(month).empty() ? FJMIncomeMonth() : month;
    std::string table, itemFilter;
    GetTableName(table);
    // The order follows the placeholders: agent, month, then the SDXM codes appended by
    // GetSDXMCondition.
    BoundValues values{std::int64_t{RequiredAgentId()}, sdyf};
    GetSDXMCondition(itemFilter, values);
    const std::string sql = "SELECT NSRID FROM " + table + " WHERE KJYWRID=? AND SDYF=?" + itemFilter + " " + tail;
    auto db = NonresDatabase();
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string reason;
    if (!query || !OpenQuery(query.get(), sql, values, reason)) {
        LogError("[" + TraceName("GetNsrListFromDB") + "]" + reason, sql);
        ErrorInfo->SetError(kItemMgrMonthListFailed,
                            Format("查询[%s]表[%s]所得月份的明细数据出错。", table, FJMIncomeMonth()));
        return -1;
    }
    ComPtr<IDBRecord> row;
    // The record and value objects are obtained once and read again after each Next.
    query->GetRecord(row);
    ComPtr<IDBValue> v;
    for (; !query->Eof(); query->Next()) {
        row->GetValueByIndex(0, v);
        ids.push_back(StoredText(v.get()));
        // Refreshes the display at the 1st, 101st, 201st id and so on, so that long lists do not
        // spend their time on repainting.
        if (progress && ids.size() % 100 == 1) {
            progress->SetText(Format("正在校验[%s]所得月份的明细数据[%d/%d]，请稍等", sdyf,
                                     static_cast<int>(ids.size()), static_cast<int>(ids.size())));
            progress->ProcessMessages();
        }
    }
    query->Close();
    return 0;
}

std::int32_t TQWT_FJM_TaxItemManager::LoadNsrByOption(ComPtr<INsrItems>& list, bool clear, IQWT_FJM_TaxItems* records,
                                                      IProgressView* progress, std::int32_t option,
                                                      const std::string& month) {
    TraceScope trace(TraceName("LoadNsrByOption"));
    try {
        ErrorInfo->Reset();
        if (!Initialized && Init() != 0) return -1;
        // Falls back to the default view when the caller passes none, so the loaders receive a
        // view in either case.
        ComPtr<IProgressView> view(progress);
        if (!view) view = DefaultProgressView();
        // Options 0 to 2 are also used as indexes into the text and SQL tables of
        // DoLoadNsrZeroData. A new option must not be sent there without extending both tables.
        switch (option) {
            case 0:
            case 1:
            case 2: return DoLoadNsrZeroData(list, clear, records, view.get(), month, option);
            case 5: return DoLoadNsrUnNormal(list, clear, records, view.get(), month);
            default:
                ErrorInfo->SetError(1, Format("不支持的纳税人加载选项[%d]。", option));
                return -1;
        }
    } catch (const std::exception& e) {
        Fail("LoadNsrByOption", e.what());
        return -1;
    }
}

// Option 0 lists register payees without any record, option 1 those whose SRE sums to zero, option
// 2 those whose sum is not zero. Ids come from the given records or, without them, from the
// database. When records are given their ids are taken as they stand, and the sum tests are not
// applied.
std::int32_t TQWT_FJM_TaxItemManager::DoLoadNsrZeroData(ComPtr<INsrItems>& list, bool clear,
                                                        IQWT_FJM_TaxItems* records, IProgressView* progress,
                                                        const std::string& month, std::int32_t option) {
    ComPtr<ITaxNsrManager> register_ = staffRegister();
    if (!list) register_->NewNsrItems(list);
    if (clear) list->Clear();
    ProgressRun run(progress);
    std::string caption;
    GetSDXMMC(caption);
    static const char* const kTexts[] = {"纳税人无记录数据", "纳税人无收入数据", "纳税人有收入数据"};
    run.start("查询[" + caption + "]" + kTexts[option], 100, "进度");
    std::vector<std::string> ids;
    if (records) {
        std::string id;
        for (int i = 0; i < records->GetCount(); ++i) {
            ComPtr<IQWT_FJM_TaxItem> r;
            records->GetTaxItem(i, r);
            if (!r) continue;
            r->GetNSRID(id);
            ids.push_back(id);
        }
    } else {
        // Option 0 needs no grouping, because its ids go into a set. The sums are per payee: rows
        // of 100 and -100 count as zero. If SRE is NULL in all rows of a payee, the SQL sum is
        // NULL and neither comparison selects it.
        static const char* const kTails[] = {"", "GROUP BY NSRID HAVING SUM(SRE)=0", "GROUP BY NSRID HAVING SUM(SRE)<>0"};
        if (GetNsrListFromDB(ids, month, progress, kTails[option]) != 0) return -1;
    }
    ComPtr<INsrItems> payees = loadedPayees();
    if (!payees) return 0;
    std::string prop;
    if (option == 0) {
        // Ids are put in upper case here and again at the look-up, so a difference in case does
        // not make a payee look as if it had no record.
        std::unordered_set<std::string> present;
        for (const auto& id : ids) present.insert(upperCase(id));
        std::string id;
        for (int i = 0; i < payees->GetCount(); ++i) {
            ComPtr<INsrItem> payee;
            payees->GetNsrItem(i, payee);
            if (!payee) continue;
            payee->GetNSRID(id);
            if (present.count(upperCase(id))) continue;
            // Only payees that could be given a record are offered, hence the filter here; options
            // 1 and 2 list payees that already have one and do not filter.
            if (DoFilterNsr(payee.get(), prop, nullptr) == 0) list->AddNsr(payee.get());
        }
        ErrorInfo->Reset();
        return 0;
    }
    for (const auto& id : ids) {
        const int at = payees->IndexOfNSRID(id);
        // Ids without a register entry, such as those of collective payees, are passed over.
        if (at < 0) continue;
        ComPtr<INsrItem> payee;
        payees->GetNsrItem(at, payee);
        if (payee) list->AddNsr(payee.get());
    }
    return 0;
}

// The counterpart of the filtered lists: of the payees that have records, it collects those that
// DoFilterNsr refuses, whether for their state or their document type.
std::int32_t TQWT_FJM_TaxItemManager::DoLoadNsrUnNormal(ComPtr<INsrItems>& list, bool clear,
                                                        IQWT_FJM_TaxItems* records, IProgressView* progress,
                                                        const std::string& month) {
    ComPtr<ITaxNsrManager> register_ = staffRegister();
    if (!list) register_->NewNsrItems(list);
    if (clear) list->Clear();
    std::vector<std::string> ids;
    if (records) {
        std::string id;
        for (int i = 0; i < records->GetCount(); ++i) {
            ComPtr<IQWT_FJM_TaxItem> r;
            records->GetTaxItem(i, r);
            if (!r) continue;
            r->GetNSRID(id);
            ids.push_back(id);
        }
    } else if (GetNsrListFromDB(ids, month, progress, "GROUP BY NSRID") != 0) {
        return -1;
    }
    ComPtr<INsrItems> payees = loadedPayees();
    if (!payees) return 0;
    std::string prop;
    for (const auto& id : ids) {
        const int at = payees->IndexOfNSRID(id);
        if (at < 0) continue;
        ComPtr<INsrItem> payee;
        payees->GetNsrItem(at, payee);
        // The null test must come first, since DoFilterNsr also returns -1 for a null payee, which
        // would then be added to the list.
        if (payee && DoFilterNsr(payee.get(), prop, nullptr) != 0) list->AddNsr(payee.get());
    }
    // Each payee listed has left a refusal message behind; here that is the expected finding and
    // not an error of the call.
    ErrorInfo->Reset();
    return 0;
}

}  // namespace qwt::nonres
