// The restricted-share item manager: set-up, new records, payees, loading, totals, verify, delete.
#include "sharexfer/core/managers/xsgmgr.h"

#include <exception>
#include <set>
#include <unordered_set>
#include <stdexcept>

#include "kernel/bo/declare/confirmations.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/rules/collectivepayee.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/rules/itemrules.h"
#include "kernel/info/progress.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/dictformula.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/moneysum.h"
#include "kernel/rtl/text.h"
#include "sharexfer/core/access.h"
#include "sharexfer/core/managers/exportmgr.h"
#include "sharexfer/core/records/xsgitem.h"
#include "sharexfer/core/records/xsgitems.h"
#include "sharexfer/core/records/schema.h"

namespace qwt::sharexfer {

namespace {

constexpr const char* kMgrTag = "TQWT_FLSD_XSGMgr.";

ComPtr<IZZLXCodeDict> zzlxDict() { return GetCodeDict(&ICodeDictService::GetZZLXCodeDict); }

// The reader is a pointer to one of the dictionary's getters, so ConditionClauses can fetch names,
// keys and document numbers through this one function.
std::string dictText(void (IZZLXCodeDict::*reader)(std::string&)) {
    std::string out;
    (zzlxDict().get()->*reader)(out);
    return out;
}

std::string fieldText(IDBRecord* row, int index, bool& isNull) {
    ComPtr<IDBValue> value;
    // isNull starts as true and is cleared only once a value was read, so a failed read looks the
    // same as a null: empty text with isNull set.
    isNull = true;
    if (!row->GetValueByIndex(index, value) || !value || value->IsNull()) return {};
    isNull = false;
    std::string text;
    value->AsText(text);
    return text;
}


// The month's totals of the transfer records into the declaration record, saved through the
// declaration manager; false with the reason in error.
bool summarize(IQWT_XSGZR_DeclareManager* manager, IQWT_DeclareInfo* info, IErrorInfo* error) {
    TraceScope trace("f_QWT_XSGZR_DeclareImpl.Summarize");
    try {
        if (!info) {
            error->SetError(1, "未指定申报信息。");
            return false;
        }
        std::string sdyf;
        info->GetSDYF(sdyf);
        // The "+ 0.0" makes the sums floating values. COUNT(DISTINCT NSRID) counts people and
        // COUNT(1) records, so one person with three transfers adds 1 to the first and 3 to the
        // second.
        const std::string sql = std::string(
                                    "SELECT COUNT(DISTINCT NSRID) AS SBRS, COUNT(1) AS SBRC, SUM(SRE) + 0.0 AS SRE, "
                                    "SUM(YNSE) + 0.0 AS YNSE, SUM(YNSE) + 0.0 AS YINGKJSE, 0.0 AS YBTSE FROM ") +
                                kXSGTable + " WHERE KJYWRID = ? AND SDYF = ?";
        auto db = GetGlobalDBMechanism();
        if (!db) throw ServiceError("创建全局访问接口失败！");
        EnsureShareXferSchema(db.get());
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        std::string reason;
        if (!query || !OpenQuery(query.get(), sql, {std::int64_t{info->GetKJYWRID()}, sdyf}, reason)) {
            error->SetError(1, "执行数据库操作失败，请联系主管税务机关。");
            LogError(Format("f_QWT_XSGZR_DeclareImpl.Summarize 执行SQL：%s异常，原因：%s。", sql, reason));
            return false;
        }
        // The figures go into a copy first. If saving fails, the caller's record still holds its
        // old figures; only after a successful save is the copy written back to it.
        ComPtr<IQWT_DeclareInfo> copy;
        manager->NewDeclareInfo(copy);
        copy->CopyFrom(info);
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        auto amount = [&](int f) {
            ComPtr<IDBValue> v;
            // SUM over no rows gives null in SQL, so a month without records comes out here as
            // zero.
            if (!row->GetValueByIndex(f, v) || !v || v->IsNull()) return Currency();
            return Currency::fromDouble(v->AsFloat()).round2();
        };
        auto whole = [&](int f) {
            ComPtr<IDBValue> v;
            return (row->GetValueByIndex(f, v) && v && !v->IsNull()) ? v->AsInteger() : 0;
        };
        // The numbers are the positions of the columns in the SELECT above, so a change of order
        // there has to be repeated here.
        copy->SetSBRS(whole(0));
        copy->SetSBRC(whole(1));
        copy->SetSRE(amount(2));
        copy->SetYNSE(amount(3));
        copy->SetYINGKJSE(amount(4));
        copy->SetYBTSE(amount(5));
        query->Close();
        if (manager->SaveDeclareInfo(copy.get()) != 0) {
            ComPtr<IErrorInfo> e;
            manager->GetErrorInfo(e);
            if (e) error->Assign(e.get());
            return false;
        }
        info->CopyFrom(copy.get());
        return true;
    } catch (const std::exception& e) {
        error->SetError(1000001, std::string("[Summarize]") + e.what());
        LogError(std::string("[Summarize]") + e.what());
        return false;
    }
}
}  // namespace

// The column, error and page objects are made here, but the columns are loaded by Init(), so
// Initialized decides whether the manager can work. A failure to read the income item's code is
// logged and "0904" is used in its place, so construction goes on.
TQWT_FLSD_XSGMgr::TQWT_FLSD_XSGMgr() {
    NewColumnInfos(ColumnInfos);
    ErrorInfo = CreateErrorInfo();
    NewPageInfo(PageInfo);
    NewTaxItems(PageItems);
    try {
        SDXM = ItemCode(&ISDXMCodeDict::Get0904DM);
    } catch (const std::exception& e) {
        LogError(std::string("[TQWT_FLSD_XSGMgr.Create]") + e.what());
        SDXM = "0904";
    }
    // The confirmation items start as an empty list of the message centre, when there is one.
    if (auto centre = GetGuardedNoticeManager()) centre->NewNoticeList(confirmations_);
}

// The common end of the catch blocks: it passes the operation's name and the exception's text to
// Fail and gives the -1 that the callers return.
std::int32_t TQWT_FLSD_XSGMgr::caught(const char* operation, const std::exception& e) {
    Fail(operation, e.what());
    return -1;
}

void TQWT_FLSD_XSGMgr::zeroTotals() {
    sbzrs_ = 0;
    srzehz_ = ykjsehz_ = ynsehz_ = Currency();
}

void TQWT_FLSD_XSGMgr::Getsdyf(std::string& out) { out = XSGCurrentSDYF(); }
void TQWT_FLSD_XSGMgr::Getkjyf(std::string& out) { out = XSGCurrentKJYF(); }
void TQWT_FLSD_XSGMgr::GetTempletMC(std::string& out) { out = kXSGCaption; }
void TQWT_FLSD_XSGMgr::GetDBTable(std::string& out) { out = kXSGTable; }
void TQWT_FLSD_XSGMgr::GetSDXMMC(std::string& out) { out = kXSGCaption; }

void TQWT_FLSD_XSGMgr::NewErrorList(ComPtr<IItems>& out) { out = makeCom<TErrorList>(); }

void TQWT_FLSD_XSGMgr::SetQueryPage(std::int32_t page, std::int32_t limit) {
    // A page before the first is the first; a limit past the page size would reach into the next.
    queryPage_ = page < 1 ? 1 : page;
    // With a page size of 50, a limit of 20 is kept, while 0 or 200 becomes 50.
    queryLimit_ = limit < 1 || limit > pageSize_ ? pageSize_ : limit;
}

// ---- the family's steps of the shared frame ---------------------------------------------------

ComPtr<IDBMechanism> XSGItemFamily::Database() {
    auto db = GetGlobalDBMechanism();
    if (!db) throw ServiceError("创建数据库访问接口失败！");
    return db;
}

std::string XSGItemFamily::IncomeMonth() { return XSGCurrentSDYF(); }

void XSGItemFamily::NewCondition(Manager& m, ComPtr<Condition>& out) { m.NewQueryCondition(out); }

// Values must be added in the order of their question marks: those of the condition come first and
// SDXM after them, just as its clause is appended last. With an empty SDXM there is no such
// filter.
std::int32_t XSGItemFamily::LoadSql(Manager& m, Condition* condition, std::string& sql, BoundValues& values) {
    std::string clauses;
    BoundValues filterValues;
    bool joinStaff = true;
    m.ConditionClauses(condition, clauses, filterValues, joinStaff);
    if (!m.SDXM.empty()) {
        clauses += " and t.SDXM = ?";
        filterValues.emplace_back(m.SDXM);
    }
    // The staff register is always joined: the payee filters and the collective payees read it.
    m.LoadStatement(clauses, filterValues, true, sql, values);
    return 0;
}

std::int32_t XSGItemFamily::MakeRecord(Manager& m, ComPtr<Item>& out, const std::string&) { return m.NewTaxItem(out); }

void XSGItemFamily::ReadField(Manager& m, const std::string& name, IDBValue* value, Item* record) {
    if (value->IsNull()) return;
    // Init() stores the field names in upper case, so the name is raised the same way here;
    // otherwise a column reported in lower case would not be found and its value would be dropped.
    const auto prop = m.fieldProps_.find(upperCase(name));
    // The table keeps columns the record does not publish (YSBSE): they stay in the table, with no
    // error line for every row read.
    if (prop == m.fieldProps_.end() || !record->HasProperty(prop->second)) return;
    std::string text;
    value->AsText(text);
    record->SetPropValueByName(prop->second, text);
}

void XSGItemFamily::LinkPayee(Item* record, const std::string& nsrid, INsrItems*) {
    // The id is set before the payee is looked up, so the record keeps its NSRID even when no
    // payee is found for it.
    record->SetPropValueByName("NSRID", nsrid);
    ComPtr<INsrItem> payee;
    LoadXSGPayee(nsrid, payee);
    if (payee) record->SetNsrItem(payee.get());
}

bool XSGItemFamily::RecordStatement(Manager& m, Item* record, SaveStatement& out) {
    // saveParams_ is filled only while DoSaveObjects runs. Outside it SAVEBG reads as empty and
    // the statement goes to the main table.
    return m.SaveStatementOf(record, m.saveParams_, out.sql, out.values);
}

// Loads the column set, builds the map from stored fields to properties, sets the page size and
// makes sure the table exists. It can be run again: DeleteObjects calls it after its deletions,
// and the columns, the map and the totals are cleared and built anew.
std::int32_t TQWT_FLSD_XSGMgr::Init() {
    TraceScope trace(std::string(kMgrTag) + "Init");
    try {
        ErrorInfo->Reset();
        // Cleared before the work starts, so that a failure on the way leaves the manager marked
        // as not ready, even if an earlier Init() had succeeded.
        Initialized = false;
        if (!ColumnInfos) throw std::runtime_error("创建列信息接口失败！");
        ColumnInfos->Clear();
        if (!LoadColumnFile(ColumnInfos.get(), ColumnFileFolder() + kXSGColumnFile + ".dat", kXSGCaption, ErrorInfo.get()))
            return -1;
        ComPtr<IColumnInfo> msxmhj;
        ColumnInfos->GetColumn(ColumnInfos->IndexOfPropName("MSXMHJ"), msxmhj);
        // The column set may lack MSXMHJ; GetColumn then leaves the pointer null and there is
        // nothing to hide.
        if (msxmhj) {
            msxmhj->SetVisible(false);
            msxmhj->SetIsImport(false);
            msxmhj->SetIsExport(false);
        }
        // The load reads each stored column into the property of the column set's field.
        fieldProps_.clear();
        for (int i = 0; i < ColumnInfos->GetCount(); ++i) {
            ComPtr<IColumnInfo> column;
            ColumnInfos->GetColumn(i, column);
            std::string field, prop;
            column->GetFieldName(field);
            column->GetPropName(prop);
            // emplace keeps the first entry, so when two columns name the same field, the property
            // of the earlier one is used. A column without a field or a property name is left out,
            // and ReadField skips it.
            if (!field.empty() && !prop.empty()) fieldProps_.emplace(upperCase(field), prop);
        }
        pageSize_ = ConfiguredPageSize();
        // The load cuts its page itself: the page info keeps no list, only the counts.
        if (PageInfo->Init(nullptr, nullptr, pageSize_) != 0) return -1;
        EnsureShareXferSchema(GetGlobalDBMechanism().get());
        zeroTotals();
        Initialized = true;
        GetXSGDeclareManager()->Init();
        return 0;
    } catch (const std::exception& e) {
        return caught("Init", e);
    }
}

void TQWT_FLSD_XSGMgr::NewTaxItems(ComPtr<IQWT_FLSD_XSGItems>& out) { out = makeCom<TQWT_FLSD_XSGItems>(); }

void TQWT_FLSD_XSGMgr::NewQueryCondition(ComPtr<IQWT_FLSD_XSGZRQueryCondition>& out) {
    auto c = makeCom<TQWT_FLSD_XSGZRQueryCondition>();
    // A new condition is limited to the current income month and searches by "contains" until the
    // caller changes it.
    c->SetSDYF(XSGCurrentSDYF());
    c->SetPreciseQuery(false);
    out = c;
}

std::int32_t TQWT_FLSD_XSGMgr::NewTaxItem(ComPtr<IQWT_FLSD_XSGItem>& out) {
    // Emptied first, so the caller gets null and not an earlier record if something below fails.
    out = nullptr;
    try {
        ErrorInfo->Reset();
        auto record = makeCom<TQWT_FLSD_XSGItem>();
        record->SetPropValueByName("KJYWRID", std::to_string(RequiredAgentId()));
        record->SetPropValueByName("SDXM", SDXM);
        std::string sdyf, kjyf;
        SystemMonths(sdyf, kjyf);
        record->SetPropValueByName("SDYF", sdyf);
        record->SetPropValueByName("KJYF", kjyf);
        // The record is given the function that loads a payee by id, the same one LinkPayee and
        // UpdateNsrInfo use, so that it can find its payee without knowing this manager.
        record->SetOnLoadNsr(&LoadXSGPayee);
        TDateTime first, last;
        MonthPeriod(sdyf, first, last);
        record->SetPropValueByName("QSRQ", dateToStr(first));
        record->SetPropValueByName("ZZRQ", dateToStr(last));
        const Currency rate =
            GetCodeDict(&ICodeDictService::GetJSGSCodeDict)->GetItemTaxRate(SDXM, sdyf);  // a fraction
        // The dictionary's 0.2 becomes 20: the record keeps a percentage, and the export divides
        // it by 100 again.
        record->SetPropValueByName("SL", rate.mulInt(100).toString(4));
        std::string content;
        SetParam(content, "STATE", "1");
        SetParam(content, "EDITSTATE", "0");
        record->SetExcelContent(content);
        out = record;
        return 0;
    } catch (const std::exception& e) {
        return caught("DoNewTaxItem", e);
    }
}

// ---- payees ---------------------------------------------------------------------------------

bool TQWT_FLSD_XSGMgr::filterNsr(INsrItem* payee, std::string& fieldName) {
    std::string sdyf, kjyf;
    SystemMonths(sdyf, kjyf);
    // The payee's state counts only when the income month is not before the withholding month. For
    // income month 202405 and withholding month 202406 an abnormal payee passes; with both at
    // 202406 it is refused. The months are compared as text, which is right only while both are
    // written in the same fixed-width form.
    if (sdyf >= kjyf && payee->GetNSRZT() != 0) {
        fieldName = "NSRZT";
        ErrorInfo->SetError(kItemMgrPayeeAbnormal, "状态不能为[非正常]。");
        return false;
    }
    return true;
}

// Finds the payee and links it to the record. The key is either a payee id or "type_number", as
// keyIsNsrId says. Results other than 0 mean the record should not be used, and the reason is in
// ErrorInfo. Collective payees are tried first and skip the state check of filterNsr.
std::int32_t TQWT_FLSD_XSGMgr::UpdateNsrInfo(const std::string& key, IQWT_FLSD_XSGItem* record, bool keyIsNsrId) {
    try {
        ErrorInfo->Reset();
        ComPtr<IErrorInfo> recordError;
        record->GetErrorInfo(recordError);
        // Puts the reason both into the manager's error information and into the record's own, so
        // it can be read from either, and returns -1 so that callers can refuse in one statement.
        auto refuse = [&](std::int32_t code, const std::string& text) {
            ErrorInfo->SetError(code, text);
            if (recordError) recordError->Assign(ErrorInfo.get());
            return -1;
        };
        // The collective payees stand for parties outside the staff register.
        if (IsCollectivePayeeId(key, true)) {
            ComPtr<INsrItem> payee;
            LoadXSGPayee(key, payee);
            // A collective id for which no payee can be loaded falls through to the ordinary
            // search below.
            if (payee) {
                record->SetNsrItem(payee.get());
                return 0;
            }
        }
        auto register_ = TryGetTaxNsrManager();
        ComPtr<INsrItems> payees;
        if (register_) register_->GetNsrItems(payees);
        ComPtr<INsrItem> payee;
        std::string number = key;
        if (keyIsNsrId) {
            if (payees) payees->GetNsrItemByNSRID(key, payee);
        } else {
            // The cut is at the first underscore, so "201_A_7" gives type "201" and number "A_7".
            // Without an underscore, or with one side empty, the key is refused.
            const auto cut = key.find('_');
            const std::string type = cut == std::string::npos ? std::string() : key.substr(0, cut);
            number = cut == std::string::npos ? std::string() : key.substr(cut + 1);
            if (type.empty() || number.empty()) return refuse(2002046, "证件类型[或证件号码]不符合校验规则，请检查。");
            if (payees) {
                const int at = payees->IndexOfDocument(type, number);
                if (at >= 0) payees->GetNsrItem(at, payee);
            }
        }
        if (!payee) return refuse(kItemMgrPayeeUnknown, Format("当前企业没有证件号码为[%s]的人员信息，请检查。", number));
        // The payee is linked before its state is checked, so a record refused for an abnormal
        // payee still shows whose it is.
        record->SetNsrItem(payee.get());
        std::string field;
        if (!filterNsr(payee.get(), field)) {
            if (recordError) recordError->Assign(ErrorInfo.get());
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("UpdateNsrInfo", e);
    }
}

// ---- loading --------------------------------------------------------------------------------

void TQWT_FLSD_XSGMgr::ConditionClauses(IQWT_FLSD_XSGZRQueryCondition* c, std::string& clauses, BoundValues& values,
                                        bool& joinStaff) {
    const bool precise = c->GetPreciseQuery();
    // Every value of the condition is bound: "=" for a precise query, else "contains".
    auto match = [&](const std::string& column, const std::string& value) {
        if (precise) {
            clauses += " AND " + column + "=?";
            values.emplace_back(value);
        } else {
            clauses += " AND " + column + " LIKE ? ESCAPE '\\'";
            values.emplace_back(LikeContainsPattern(value));
        }
    };
    // Used for payees that may be collective: the row matches by its register column or by the
    // collective payee's id. The brackets around the OR are needed, or it would undo the AND
    // conditions before it. The column's value is bound first and the id second, as the question
    // marks stand.
    auto matchOrVirtual = [&](const std::string& column, const std::string& value, const std::string& nsrid) {
        if (precise) {
            clauses += " AND ((" + column + "=?) OR (t.NSRID=?))";
            values.emplace_back(value);
        } else {
            clauses += " AND ((" + column + " LIKE ? ESCAPE '\\') OR (t.NSRID=?))";
            values.emplace_back(LikeContainsPattern(value));
        }
        values.emplace_back(nsrid);
    };
    std::string gh, xm, zzlx, zzhm, gj, zqzh, sdyf;
    c->GetGH(gh);
    c->GetXM(xm);
    c->GetZZLX(zzlx);
    c->GetZZHM(zzhm);
    c->GetGJ(gj);
    c->GetZQZH(zqzh);
    c->GetSDYF(sdyf);
    // These ids stand in t.NSRID of the transfers made for collective payees, which is why the
    // filters below compare them with the transfer table and not with the register.
    const std::string groupId = dictText(&IZZLXCodeDict::GetSSGSGDZKey);
    const std::string coopId = dictText(&IZZLXCodeDict::GetNCXYSKey);
    if (!gh.empty()) {
        match("n.GH", gh);
        joinStaff = true;
    }
    if (!xm.empty()) {
        // The test asks whether the collective payee's name contains the text typed, so a part of
        // that name is enough to bring in its records, even in a precise query. Text found in
        // neither collective name is matched against the register alone.
        if (dictText(&IZZLXCodeDict::GetSSGSGDZMC).find(xm) != std::string::npos)
            matchOrVirtual("n.XM", xm, groupId);
        else if (dictText(&IZZLXCodeDict::GetNCXYSMC).find(xm) != std::string::npos)
            matchOrVirtual("n.XM", xm, coopId);
        else
            match("n.XM", xm);
        joinStaff = true;
    }
    if (!zzlx.empty()) {
        std::string special;
        zzlxDict()->GetTSZJDM(special);
        // The special document type also stands for both collective payees, so their records are
        // accepted by id beside the register's own type. Three values are bound here, in the order
        // of the three marks.
        if (sameText(zzlx, special)) {
            clauses += " AND ((n.ZZLX=?) OR (t.NSRID=?) OR (t.NSRID=?))";
            values.emplace_back(zzlx);
            values.emplace_back(coopId);
            values.emplace_back(groupId);
        } else {
            clauses += " AND n.ZZLX=?";
            values.emplace_back(zzlx);
        }
        joinStaff = true;
    }
    if (!zzhm.empty()) {
        if (sameText(zzhm, dictText(&IZZLXCodeDict::GetNCXYSZJHM)))
            matchOrVirtual("n.ZZHM", zzhm, coopId);
        else if (sameText(zzhm, dictText(&IZZLXCodeDict::GetSSGSGDZZJHM)))
            matchOrVirtual("n.ZZHM", zzhm, groupId);
        else
            match("n.ZZHM", zzhm);
        joinStaff = true;
    }
    if (!gj.empty()) {
        clauses += " AND n.GJ=?";
        values.emplace_back(gj);
        joinStaff = true;
    }
    // The account is a column of the transfer itself, so unlike the filters above it leaves
    // joinStaff as it was.
    if (!zqzh.empty()) match("t.ZQZH", zqzh);
    if (!sdyf.empty()) {
        clauses += " AND t.SDYF=?";
        values.emplace_back(sdyf);
    }
}

std::int32_t TQWT_FLSD_XSGMgr::LoadObjects(IQWT_FLSD_XSGZRQueryCondition* condition,
                                           ComPtr<IQWT_FLSD_XSGItems>& items, IQWT_FLSD_XSGItems* refused,
                                           IProgressView* progress, const std::string& options, bool checkNsr,
                                           bool clear) {
    TraceScope trace(std::string(kMgrTag) + "LoadObjects");
    // The shared runner gets the Initialized flag, Init() and the error handler, so the function
    // passed last holds only the load itself.
    return RunItemOperation(
        Initialized, [&] { return Init(); }, progress, [&](const char* op, const char* what) { return caught(op, std::runtime_error(what)); },
        "LoadObjects", [&](IProgressView* view) {
            ErrorInfo->Reset();
            // A list the caller brings is used as it is; a new one is made only for a null
            // pointer.
            if (!items) NewTaxItems(items);
            return doLoad(items, condition, options, view, refused, checkNsr, clear);
        });
}

std::int32_t TQWT_FLSD_XSGMgr::QueryObjects(IQWT_FLSD_XSGZRQueryCondition* condition,
                                            ComPtr<IQWT_FLSD_XSGItems>& items, IProgressView* progress,
                                            IQWT_FLSD_XSGItems* refused) {
    TraceScope trace(std::string(kMgrTag) + "QueryObjects");
    return RunItemOperation(
        Initialized, [&] { return Init(); }, progress, [&](const char* op, const char* what) { return caught(op, std::runtime_error(what)); },
        "QueryObjects", [&](IProgressView* view) {
            if (!items) NewTaxItems(items);
            auto declare = GetXSGDeclareManager();
            ComPtr<IQWT_DeclareInfo> info;
            declare->GetDeclareInfo(info);
            // A declared month is shown as it was declared, without checking its payees again.
            const bool declared = declare->IsDeclared();
            // The payee check is on just for a month that is not yet declared. The list is cleared
            // first and no options are passed, so a page is loaded and not the whole month.
            return doLoad(items, condition, "", view, refused, !declared, true);
        });
}

void TQWT_FLSD_XSGMgr::addToTotals(IQWT_FLSD_XSGItem* record, std::unordered_set<std::string>& payeesSeen) {
    std::string nsrid;
    record->GetNSRID(nsrid);
    // Past the range of money refuses naming the total; no total takes a part of the record.
    const Currency sre = SumAdd(srzehz_, record->GetSRE(), "转让收入额");
    const Currency ynse = SumAdd(ynsehz_, record->GetYNSE(), "应纳税额");
    const Currency ykjse = SumAdd(ykjsehz_, record->GetSJYNSE(), "应扣缴税额");
    // insert() reports whether the id is new, so a person with several transfers is counted once,
    // while the amounts are added for each record.
    if (payeesSeen.insert(nsrid).second) ++sbzrs_;
    srzehz_ = sre;
    ynsehz_ = ynse;
    ykjsehz_ = ykjse;
}

// Reads the rows through LoadRows and keeps those of the wanted page. Each accepted record passes
// through take, which counts it, decides whether it lies on the page and adds it to the totals.
// The option "all" turns paging off and leaves PageInfo untouched.
std::int32_t TQWT_FLSD_XSGMgr::doLoad(ComPtr<IQWT_FLSD_XSGItems>& items, IQWT_FLSD_XSGZRQueryCondition* condition,
                                      const std::string& options, IProgressView* progress,
                                      IQWT_FLSD_XSGItems* refused, bool checkNsr, bool clear) {
    if (clear) zeroTotals();
    const bool all = ParamOf(options, "option") == "all";
    const std::int32_t page = queryPage_ < 1 ? 1 : queryPage_;
    const std::int32_t limit = all ? INT32_MAX : (queryLimit_ > 0 ? queryLimit_ : pageSize_);
    // The page is cut while reading, from the records that passed the payee check: only the
    // page stays in memory, and the totals are the page's.
    const std::int64_t first = all ? 0 : std::int64_t{pageSize_} * (page - 1) + 1;
    std::int64_t counted = 0, taken = 0;
    std::unordered_set<std::string> payeesSeen;
    IQWT_FLSD_XSGItems* into = items.get();
    auto take = [&](IQWT_FLSD_XSGItem* record) {
        ++counted;
        // Before the page starts, the first test is true and taken does not move. From then on
        // taken counts up to the limit, so page 3 keeps records 101 to 150. Later records are
        // still counted, because the page info needs the full number.
        if (counted < first || ++taken > limit) return;
        into->AddTaxItem(record);
        addToTotals(record, payeesSeen);
    };
    const std::int32_t loaded = LoadRows(items, clear, refused, progress, condition, checkNsr, take);
    if (loaded != 0) {
        zeroTotals();  // a refused load shows no figure of its part
        return loaded;
    }
    ErrorInfo->Reset();  // a refused payee's reason went with its record
    // The count covers the accepted records of all pages, not just those kept in the list.
    recordCount_ = static_cast<std::int32_t>(counted);
    if (!all) {
        PageInfo->SetPageSize(limit);
        PageInfo->SetTotalCount(recordCount_);
        PageInfo->SetCurrentPage(page);
    }
    return 0;
}

// Works out the current month's totals from the stored records, without a list and without paging.
// The rows go through UpdateNsrInfo and addToTotals, so people and amounts are counted by the same
// rules as in a load. The totals are cleared first, so a failed query leaves zeros.
std::int32_t TQWT_FLSD_XSGMgr::QueryTotalInfo() {
    TraceScope trace(std::string(kMgrTag) + "QueryTotalInfo");
    try {
        zeroTotals();
        // The classified desk reads the totals before anything opened this manager: on a company
        // that never had a transfer the table would not be there yet.
        EnsureShareXferSchema(GetGlobalDBMechanism().get());
        ComPtr<IDBQuery> query;
        GetGlobalDBMechanism()->NewQuery(0, query);
        std::string reason;
        if (!query || !OpenQuery(query.get(),
                                 std::string("SELECT NSRID,SRE,YNSE,SJYNSE from ") + kXSGTable +
                                     " where KJYWRID=? and SDYF=? and SDXM=?",
                                 {std::int64_t{RequiredAgentId()}, XSGCurrentSDYF(), SDXM}, reason)) {
            LogError(std::string("[") + kMgrTag + "QueryTotalInfo]" + reason);
            ErrorInfo->SetError(kItemMgrQueryFailed, "查询数据库信息失败！");
            return -1;
        }
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        std::unordered_set<std::string> seen;
        for (; !query->Eof(); query->Next()) {
            bool isNull = false;
            auto record = makeCom<TQWT_FLSD_XSGItem>();
            const std::string nsrid = fieldText(row.get(), 0, isNull);
            record->SetPropValueByName("SRE", fieldText(row.get(), 1, isNull));
            record->SetPropValueByName("YNSE", fieldText(row.get(), 2, isNull));
            record->SetPropValueByName("SJYNSE", fieldText(row.get(), 3, isNull));
            // A record whose payee is unknown or refused is left out of the totals, and the loop
            // goes on with the next one.
            if (UpdateNsrInfo(nsrid, record.get(), true) != 0) continue;
            addToTotals(record.get(), seen);
        }
        // UpdateNsrInfo may have left the reason of a skipped record here; a finished count should
        // not end with an error. It also means that a caller who needs the earlier error
        // information has to copy it before the call, as DoSaveObjects does.
        ErrorInfo->Reset();
        query->Close();
        return 0;
    } catch (const SumOverflow& e) {
        // The month is only partly added up at this point, so the sums are dropped. This handler
        // has to stand before the general one, since the first that fits is taken.
        zeroTotals();
        FailTotal("QueryTotalInfo", e);
        return -1;
    } catch (const std::exception& e) {
        return caught("QueryTotalInfo", e);
    }
}

// Lets the record check itself and passes its result on unchanged, 0 meaning that it is valid. On
// a failure the name of the faulty property is turned into the caption of its column, and the
// record's reason is copied to the manager.
std::int32_t TQWT_FLSD_XSGMgr::VerifyObject(IQWT_FLSD_XSGItem* record, std::string& fieldCaption) {
    TraceScope trace(std::string(kMgrTag) + "VerifyObject");
    try {
        if (!Initialized && Init() != 0) return -1;
        ErrorInfo->Reset();
        fieldCaption.clear();
        if (!record) {
            ErrorInfo->SetError(1, "参数异常。");
            return -1;
        }
        std::string field;
        const std::int32_t result = record->Verify(field);
        if (result == 0) return 0;
        // Without a property name the fault concerns no single field, and the caption stays empty
        // as set above.
        if (!field.empty()) ColumnInfos->GetCaptionByPropName(field, fieldCaption);
        ComPtr<IErrorInfo> recordError;
        record->GetErrorInfo(recordError);
        ErrorInfo->Assign(recordError.get());
        return result;
    } catch (const std::exception& e) {
        return caught("VerifyObject", e);
    }
}

bool TQWT_FLSD_XSGMgr::summarizeMonth() {
    auto declare = GetXSGDeclareManager();
    // The declaration manager's record is dropped first, so that the figures go into one read
    // after the save or deletion and not into an older copy.
    declare->ResetDeclareInfo();
    ComPtr<IQWT_DeclareInfo> info;
    declare->GetDeclareInfo(info);
    if (!info) {
        // A month whose every record went has nothing to summarise.
        ComPtr<IErrorInfo> e;
        declare->GetErrorInfo(e);
        if (e && e->GetErrorCode() == 1000003) return true;
        if (e) ErrorInfo->Assign(e.get());
        return false;
    }
    return summarize(declare.get(), info.get(), ErrorInfo.get());
}

// Deletes the records and brings the declaration's figures up to date in one transaction. The
// locked months are checked for the whole list before the first deletion, then the rows go, the
// month is summed up again and the commit follows. Returning earlier leaves the transaction
// without a commit.
std::int32_t TQWT_FLSD_XSGMgr::DeleteObjects(const std::vector<std::string>& wyids, IProgressView* progress) {
    TraceScope trace(std::string(kMgrTag) + "DeleteObjects");
    return RunItemOperation(
        Initialized, [&] { return Init(); }, progress, [&](const char* op, const char* what) { return caught(op, std::runtime_error(what)); },
        "DeleteObjects", [&](IProgressView*) -> std::int32_t {
            ErrorInfo->Reset();
            auto db = GetGlobalDBMechanism();
            TransactionGuard tx(db.get());
            ComPtr<IDBCommand> command;
            db->NewCommand(0, command);
            std::string reason;
            const std::int64_t agent = RequiredAgentId();
            // Each row's own month decides, as its stored return stands.
            std::unordered_set<std::string> months;
            for (const auto& wyid : wyids) {
                ComPtr<IDBQuery> query;
                db->NewQuery(0, query);
                if (!query || !OpenQuery(query.get(), std::string("SELECT SDYF FROM ") + kXSGTable +
                                                          " WHERE KJYWRID = ? AND WYID = ?",
                                         {agent, wyid}, reason)) {
                    ErrorInfo->SetError(1000002, reason);
                    return -1;
                }
                std::string month;
                if (!query->Eof()) query->GetFirstText(month);
                query->Close();
                // The set lets a month be checked once, however many of its records are listed. An
                // id without a stored row gives an empty month and is passed over here; its
                // deletion below then finds nothing.
                if (!month.empty() && months.insert(month).second && RefuseLockedMonth(month, true) != 0) return -1;
            }
            for (const auto& wyid : wyids) {
                // The agent's id is part of the condition, so an id that belongs to another
                // agent's record deletes nothing.
                if (!ExecCommand(command.get(), std::string("delete from ") + kXSGTable + " where KJYWRID = ? and WYID=?",
                                 {agent, wyid}, reason)) {
                    ErrorInfo->SetError(1000002, reason);
                    return -1;
                }
            }
            GetXSGDeclareManager()->ResetDeclareInfo();
            // The month is summed up before the commit, so a failure here stops the deletion too
            // and the records and the declared figures do not drift apart.
            if (!summarizeMonth()) return -1;
            if (Init() != 0) return -1;
            GetXSGDeclareManager()->ResetDeclareInfo();
            if (!tx.commit()) {
                ErrorInfo->SetError(1000002, tx.failure());
                return -1;
            }
            // Run after the commit, so the totals show what is stored. Its result is not looked
            // at: the deletion is done whether or not the totals can be read.
            QueryTotalInfo();
            return 0;
        });
}

// Collects the payees of a month's records whose state filterNsr refuses. Option 5 is the one
// value accepted; others return -1 at once without setting a reason.
std::int32_t TQWT_FLSD_XSGMgr::LoadNsrByOption(ComPtr<INsrItems>& payees, bool clear, IProgressView* progress,
                                               std::int32_t option, const std::string& sdyf) {
    TraceScope trace(std::string(kMgrTag) + "LoadNsrByOption");
    if (option != 5) return -1;
    return RunItemOperation(
        Initialized, [&] { return Init(); }, progress, [&](const char* op, const char* what) { return caught(op, std::runtime_error(what)); },
        "LoadNsrByOption", [&](IProgressView* view) -> std::int32_t {
            auto register_ = TryGetTaxNsrManager();
            if (!register_) throw std::runtime_error("创建纳税人管理接口失败！");
            if (!payees) register_->NewNsrItems(payees);
            // Without clear, the payees found are added to those already in the caller's list.
            if (clear) payees->Clear();
            ProgressRun run(view);
            run.start(std::string("查询[") + kXSGCaption + "]纳税人非正常数据", 100, "进度");
            const std::string month = sdyf.empty() ? XSGCurrentSDYF() : sdyf;
            ComPtr<IDBQuery> query;
            GetGlobalDBMechanism()->NewQuery(0, query);
            std::string reason;
            if (!query || !OpenQuery(query.get(),
                                     std::string("SELECT NSRID FROM ") + kXSGTable +
                                         " WHERE KJYWRID=? AND SDYF=? AND SDXM = ?",
                                     {std::int64_t{RequiredAgentId()}, month, SDXM}, reason)) {
                LogError(std::string("[") + kMgrTag + "GetNsrListFromDB]" + reason);
                ErrorInfo->SetError(kItemMgrMonthListFailed, Format("查询[%s]表[%s]所得月份的明细数据出错。", kXSGTable, month));
                return -1;
            }
            std::set<std::string> ids;
            std::vector<std::string> order;
            for (; !query->Eof(); query->Next()) {
                std::string id;
                query->GetFirstText(id);
                // The set drops repeated ids and the vector keeps the order in which they were
                // first read, so a person with several transfers appears once in the result.
                if (ids.insert(id).second) order.push_back(id);
            }
            query->Close();
            ComPtr<INsrItems> all;
            register_->GetNsrItems(all);
            for (const auto& id : order) {
                ComPtr<INsrItem> payee;
                if (all) all->GetNsrItemByNSRID(id, payee);
                std::string field;
                // The test is turned round on purpose: a false from filterNsr means an abnormal
                // payee, which is what this list is for. Ids the register does not know are passed
                // over.
                if (payee && !filterNsr(payee.get(), field)) payees->AddNsr(payee.get());
            }
            // Each payee found has left its refusal in ErrorInfo, which here is the expected
            // result and not an error.
            ErrorInfo->Reset();
            return 0;
        });
}

// Gathers what the confirmation query needs, that is the notice centre, the declaration manager
// with its record, the month and the agent's exemption flag, and fills confirmations_. There is no
// return value, so the caller finds the outcome in that list and in ErrorInfo.
void TQWT_FLSD_XSGMgr::LoadDeclareConfirmationItems(const std::string& sdyf, IProgressView* progress) {
    TraceScope trace(std::string(kMgrTag) + "LoadDeclareConfirmationItems");
    try {
        ErrorInfo->Reset();
        auto centre = GetGuardedNoticeManager();
        // The constructor may have run before there was a notice centre, so the list is tried
        // again here. If there is still none, there is nowhere to put the items and the method
        // ends.
        if (!confirmations_ && centre) centre->NewNoticeList(confirmations_);
        if (!confirmations_) return;
        DeclareConfirmationQuery query;
        std::string flag;
        if (auto agent = GetGlobalKjywrInfo()) agent->GetSFMYBMDBZ(flag);
        query.agentExempt = flag == "1";
        auto declare = GetXSGDeclareManager();
        ComPtr<IQWT_DeclareInfo> info;
        declare->GetDeclareInfo(info);
        query.centre = centre.get();
        query.manager = declare.get();
        query.record = info.get();
        // An empty month stands for the current income month, as in LoadNsrByOption.
        query.sdyf = sdyf.empty() ? XSGCurrentSDYF() : sdyf;
        query.progress = progress;
        LoadDeclareConfirmations(query, confirmations_.get(), ErrorInfo.get());
    } catch (const std::exception& e) {
        // The confirmations are a question before declaring, not the declaration: logged only.
        caught("LoadDeclareConfirmationItems", e);
        // A list filled halfway would look complete, so it is emptied.
        if (confirmations_) confirmations_->Clear();
    }
}

void TQWT_FLSD_XSGMgr::GetExportMgr(ComPtr<IQWT_ExportMgr>& out) {
    // Made on the first request and kept, so later callers share one export manager and its error
    // information.
    if (!exportMgr_) exportMgr_ = NewXSGExportMgr();
    out = exportMgr_;
}

}  // namespace qwt::sharexfer
