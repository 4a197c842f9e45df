// The restricted-share declaration manager: the month's record, its store and its reads.
#include "sharexfer/core/declare/declaremanager.h"

#include <exception>
#include <stdexcept>

#include "kernel/bo/declareinfo.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/db/declarestore.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/globalvars.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "sharexfer/core/access.h"
#include "sharexfer/core/records/declareinfo.h"
#include "sharexfer/core/records/xsgitem.h"
#include "sharexfer/core/records/schema.h"

namespace qwt::sharexfer {

namespace {

constexpr const char* kDeclTag = "TQWT_XSGZR_DeclareManager";

ComPtr<IQWT_DeclareInfo> makeRecord() { return NewXSGDeclareInfo(false); }

// Built on first use and then shared. It creates its records through makeRecord, which leaves them
// uninitialised, so a row read from the store does not start from a new record's month and
// identifiers.
const DeclareTable& declareTable() {
    static const DeclareTable table(kXSGDeclareTable, &makeRecord);
    return table;
}

// The database access of this class comes through here, so the schema is in place before a
// statement runs. A missing mechanism throws, and the calling operation turns that into its own
// error.
ComPtr<IDBMechanism> schemaReadyDb() {
    auto db = GetGlobalDBMechanism();
    if (!db) throw ServiceError("创建全局访问接口失败！");
    EnsureShareXferSchema(db.get());
    return db;
}

// The stored YBTSE is what the month still owes.
void owed(IQWT_DeclareInfo* info) { info->SetYBTSE(info->GetYNSE() - info->GetYKJSE()); }

}  // namespace

ComPtr<IQWT_DeclareInfo> NewXSGDeclareInfo(bool initialise) {
    auto record = makeCom<TQWT_XSGZR_DeclareInfo>();
    if (initialise) record->InitialiseNew(XSGCurrentSDYF());
    return record;
}

TQWT_XSGZR_DeclareManager::TQWT_XSGZR_DeclareManager() { error_ = CreateErrorInfo(); }

// Returns -1 so that an operation with a status can return the call directly; the void operations
// ignore the result and leave their output empty instead.
std::int32_t TQWT_XSGZR_DeclareManager::caught(const char* operation, const std::exception& e) {
    const std::string text = std::string("[") + kDeclTag + "." + operation + "]" + e.what();
    LogError(text);
    error_->SetError(1000001, text);
    return -1;
}

std::int32_t TQWT_XSGZR_DeclareManager::Init() {
    sdyf_ = XSGCurrentSDYF();
    loaded_ = true;
    return 0;
}

void TQWT_XSGZR_DeclareManager::GetSDYF(std::string& out) {
    if (!loaded_) Init();
    out = sdyf_;
}

// Setting the month already held does nothing, so the cached record survives. Another month
// replaces current_ with that month's stored record, or with null when there is none.
// GetDeclareInfo later goes back to the current income month whatever was set here.
void TQWT_XSGZR_DeclareManager::SetSDYF(const std::string& sdyf) {
    if (sameText(sdyf, sdyf_)) return;
    sdyf_ = sdyf;
    loaded_ = true;
    LoadData(sdyf_, current_);
}

void TQWT_XSGZR_DeclareManager::NewDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) { out = NewXSGDeclareInfo(false); }

void TQWT_XSGZR_DeclareManager::NewDeclareInfos(ComPtr<IQWT_DeclareInfos>& out) {
    out = makeCom<TQWT_DeclareInfos>();
}

// Clearing loaded_ as well makes the next GetSDYF or GetDeclareInfo run Init again, so the month
// is taken afresh together with the record.
void TQWT_XSGZR_DeclareManager::ResetDeclareInfo() {
    current_ = nullptr;
    loaded_ = false;
}

// Judged on the current income month's record, not on whichever month was loaded last.
bool TQWT_XSGZR_DeclareManager::IsDeclared() {
    // This read is not passive: GetDeclareInfo may build and store the month's record. Without a
    // record the answer is no.
    ComPtr<IQWT_DeclareInfo> info;
    GetDeclareInfo(info);
    return info && (info->GetAllowedActions() & declareActionBit(TDeclareAction::daFeedback)) != 0;
}

bool TQWT_XSGZR_DeclareManager::ownRecord(IQWT_DeclareInfo* info) {
    if (info && queryAs<IQWT_XSGZR_DeclareInfo>(info)) return true;
    error_->SetError(1, "参数异常。");
    return false;
}

ComPtr<IQWT_DeclareInfo> TQWT_XSGZR_DeclareManager::copyOf(IQWT_DeclareInfo* info) {
    auto copy = NewXSGDeclareInfo(false);
    copy->CopyFrom(info);
    return copy;
}

// One aggregate query fills the record by column name, so the aliases in the SELECT must stay
// equal to the record's published property names. Persons are counted once however many transfers
// they have: two transfers of one person and one of another give SBRS 2.
std::int32_t TQWT_XSGZR_DeclareManager::DoLoadDeclareInfoFromXsgzr(const std::string& sdyf, IQWT_DeclareInfo* info) {
    TraceScope trace(std::string(kDeclTag) + ".DoLoadDeclareInfoFromXsgzr");
    const std::string sql = std::string(
                                "SELECT count(DISTINCT NSRID) as SBRS,sum(SRE)*1.00 as SRE, sum(YNSE)*1.00 as YNSE, "
                                "sum(YNSE)*1.00 as YINGKJSE,0.00 as YKJSE,0.00 as YBTSE FROM ") +
                            kXSGTable + "  WHERE KJYWRID = ? AND SDYF = ?";
    auto db = schemaReadyDb();
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string reason;
    if (!query || !OpenQuery(query.get(), sql, {std::int64_t{info->GetKJYWRID()}, sdyf}, reason)) {
        LogError(Format("DoLoadDeclareInfoFromXsgzr SQL执行失败[%s]，原因：%s", sql, reason));
        error_->SetError(1000002, kDbFailed);
        return -1;
    }
    ComPtr<IDBRecord> row;
    query->GetRecord(row);
    std::string sbrs;
    query->GetFirstText(sbrs);
    // An aggregate without GROUP BY returns a row even when nothing matches, so an empty month
    // shows as a count of 0 and not as the end of the data. SBRS must stay the first column, since
    // GetFirstText reads it. Code 1000003 lets GetDesk tell this case from a failed read.
    if (query->Eof() || sbrs.empty() || sbrs == "0") {
        query->Close();
        error_->SetError(1000003, "当前月份申报数据未填写！");
        return -1;
    }
    // The record is touched only once the month is known to have transfers; the failures above
    // leave it as it was passed in.
    info->SetSBBZ(1);
    info->SetSBFKBZ(0);
    auto bo = queryAs<IBusinessObject>(info);
    for (int f = 0; f < row->GetFieldCount(); ++f) {
        std::string name, text;
        row->GetFieldName(f, name);
        ComPtr<IDBValue> value;
        // A NULL column is skipped and the property keeps the value it had.
        if (!row->GetValueByIndex(f, value) || !value || value->IsNull()) continue;
        const Currency amount = Currency::fromDouble(value->AsFloat()).round2();
        // The count is written as a whole number and the rest as money with two decimals: 3
        // persons become "3", a sum of 1234.5 becomes "1234.50".
        if (upperCase(name) == "SBRS") text = std::to_string(value->AsInt64());
        else text = amount.toString(2);
        bo->SetPropValueByName(name, text);
    }
    query->Close();
    return 0;
}

// Tries the cached record first, then the stored one, and last builds a new one from the transfer
// records and stores it. A null result means failure, with the reason in the error object, so
// callers must test the output.
void TQWT_XSGZR_DeclareManager::GetDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) {
    TraceScope trace(std::string(kDeclTag) + ".GetDeclareInfo");
    out = nullptr;
    try {
        if (!loaded_ && Init() != 0) return;
        error_->Reset();
        auto agent = GetGlobalKjywrInfo();
        if (!agent) throw ServiceError("创建全局访问接口失败！");
        // The record is the current income month's: a month switched since the last load is read anew.
        sdyf_ = XSGCurrentSDYF();
        // The cache counts only for the same month and the same agent; after a switch of either,
        // the record is looked up again.
        if (current_) {
            std::string month;
            current_->GetSDYF(month);
            if (month == sdyf_ && current_->GetKJYWRID() == agent->GetKJYWRID()) {
                out = current_;
                return;
            }
        }
        ComPtr<IQWT_DeclareInfo> stored;
        LoadData(sdyf_, stored);
        error_->Reset();
        if (stored) {
            // Only a record that may still be declared follows the transfer records. Any other
            // keeps the totals it holds, even if transfers were edited since.
            if (stored->GetAllowedActions() & declareActionBit(TDeclareAction::daDeclare)) {
                auto fresh = NewXSGDeclareInfo(true);
                fresh->SetSDYF(sdyf_);
                if (DoLoadDeclareInfoFromXsgzr(sdyf_, fresh.get()) != 0) return;
                // The store is written only when one of the five values differs, and only those
                // values are taken over; the rest of the stored record, such as its status fields,
                // stays.
                if (fresh->GetSBRS() != stored->GetSBRS() || fresh->GetSRE() != stored->GetSRE() ||
                    fresh->GetYNSE() != stored->GetYNSE() || fresh->GetYINGKJSE() != stored->GetYINGKJSE() ||
                    fresh->GetYBTSE() != stored->GetYBTSE()) {
                    stored->SetSBRS(fresh->GetSBRS());
                    stored->SetSRE(fresh->GetSRE());
                    stored->SetYNSE(fresh->GetYNSE());
                    stored->SetYINGKJSE(fresh->GetYINGKJSE());
                    stored->SetYBTSE(fresh->GetYBTSE());
                    // A failed save returns before the cache is set, so a record whose new totals
                    // did not reach the store is not handed out.
                    if (DoSaveDeclareInfo(stored.get(), true) != 0) return;
                }
            }
            current_ = stored;
            out = current_;
            return;
        }
        auto fresh = NewXSGDeclareInfo(true);
        fresh->SetSDYF(sdyf_);
        // The totals are loaded before the save, so a month without transfers never gets an empty
        // record in the store. The cache is dropped on failure, or it would go on holding another
        // month's record.
        if (DoLoadDeclareInfoFromXsgzr(sdyf_, fresh.get()) != 0 || DoSaveDeclareInfo(fresh.get(), true) != 0) {
            current_ = nullptr;
            return;
        }
        current_ = fresh;
        out = current_;
    } catch (const std::exception& e) {
        caught("GetDeclareInfo", e);
        out = nullptr;
    }
}

// Saves from outside go in without the mark; only records GetDeclareInfo builds or refreshes are
// stored with it.
std::int32_t TQWT_XSGZR_DeclareManager::SaveDeclareInfo(IQWT_DeclareInfo* info) {
    return DoSaveDeclareInfo(info, false);
}

std::int32_t TQWT_XSGZR_DeclareManager::DoSaveDeclareInfo(IQWT_DeclareInfo* info, bool mark) {
    TraceScope trace(std::string(kDeclTag) + ".DoSaveDeclareInfo");
    try {
        // The statement below writes into this family's table from the record's properties, so a
        // record of another family has to be turned away before it is built.
        if (!info || !queryAs<IQWT_XSGZR_DeclareInfo>(info)) {
            error_->SetError(1, "参数异常，非限售股转让所得报表不可保存。");
            return -1;
        }
        auto db = schemaReadyDb();
        BoundValues values;
        // The servers' texts (SBFKXX, KKFKXX) are bound like every other value.
        const std::string sql = DeclareStoreStatement(queryAs<IBusinessObject>(info).get(), kXSGDeclareTable, mark, values);
        ComPtr<IDBCommand> command;
        db->NewCommand(0, command);
        std::string reason;
        if (!ExecCommand(command.get(), sql, values, reason)) {
            LogError(Format("%s.SaveDeclareInfo 执行SQL【%s】失败，原因：%s。", kDeclTag, sql, reason));
            error_->SetError(1, kDbFailed);
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("SaveDeclareInfo", e);
    }
}

// The result goes only to the caller's pointer. SetSDYF passes current_ itself and so changes the
// cache, while GetDeclareInfo passes a local and decides afterwards.
void TQWT_XSGZR_DeclareManager::LoadData(const std::string& sdyf, ComPtr<IQWT_DeclareInfo>& out) {
    out = nullptr;
    try {
        if (!loaded_) Init();
        auto db = schemaReadyDb();
        auto agent = GetGlobalKjywrInfo();
        if (!agent) throw ServiceError("创建全局访问接口失败！");
        declareTable().LoadMonth(db.get(), agent->GetKJYWRID(), sdyf, out, error_.get(), kDeclTag);
        // With YNSE 1000 and YKJSE 400 the record leaves here with YBTSE 600; the value is worked
        // out in memory and not written back.
        if (out) owed(out.get());
    } catch (const std::exception& e) {
        caught("LoadData", e);
        out = nullptr;
    }
}

std::int32_t TQWT_XSGZR_DeclareManager::LoadDataList(std::int32_t, ComPtr<IQWT_DeclareInfos>& list) {
    TraceScope trace(std::string(kDeclTag) + ".LoadDataList");
    try {
        // A list supplied by the caller is emptied and reused; one is created only when the
        // pointer is null.
        if (!list) NewDeclareInfos(list);
        list->Clear();
        auto db = schemaReadyDb();
        auto agent = GetGlobalKjywrInfo();
        if (!agent) throw ServiceError("创建全局访问接口失败！");
        if (!declareTable().LoadNewestList(db.get(), agent->GetKJYWRID(), list.get(), error_.get(), kDeclTag)) return -1;
        for (int i = 0; i < list->GetCount(); ++i) {
            ComPtr<IQWT_DeclareInfo> info;
            list->GetItem(i, info);
            // The same calculation as in LoadData, so a month shows the same YBTSE in the list as
            // when it is loaded alone.
            if (info) owed(info.get());
        }
        return 0;
    } catch (const std::exception& e) {
        return caught("LoadDataList", e);
    }
}

void TQWT_XSGZR_DeclareManager::GetNormalDeclareByAmend(IQWT_DeclareInfo* amend, ComPtr<IQWT_DeclareInfo>& out) {
    out = nullptr;
    try {
        auto db = schemaReadyDb();
        declareTable().NormalOf(db.get(), amend, out, error_.get(), kDeclTag);
    } catch (const std::exception& e) {
        caught("GetNormalDeclareByAmend", e);
    }
}

std::int32_t TQWT_XSGZR_DeclareManager::LoadAllNsridListBySDYF(const std::string& sdyf, ComPtr<IStringList>& list,
                                                               IProgressView*) {
    TraceScope trace(std::string(kDeclTag) + ".LoadAllNsridListBySDYF");
    try {
        // A caller's list is kept and filled; a new one is made only when none was given, and a
        // factory that delivers nothing ends in the handler below.
        if (!list) GetListFactory()->NewStringList(list);
        if (!list) throw ServiceError("创建字符串列表失败！");
        std::string table;
        // The table name is asked of the item manager and passed on as a list of one, since the
        // shared reader accepts several tables.
        GetXSGMgr()->GetDBTable(table);
        auto db = schemaReadyDb();
        auto agent = GetGlobalKjywrInfo();
        if (!agent) throw ServiceError("创建全局访问接口失败！");
        std::string sql, reason;
        // The collective payees stand for no person and are left out.
        if (!ReadMonthPayees(db.get(), {table}, agent->GetKJYWRID(), sdyf, list.get(), sql, reason)) {
            LogError(Format("%s.LoadAllNsridListBySDYF 执行SQL【%s】异常，原因：%s。", kDeclTag, sql, reason));
            error_->SetError(1000002, kDbFailed);
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        LogError(std::string("[") + kDeclTag + ".LoadAllNsridListBySDYF]" + e.what());
        return -1;
    }
}

}  // namespace qwt::sharexfer
