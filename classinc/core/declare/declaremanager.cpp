/*
 * Loads, totals, stores and lists the monthly declaration records of the classified-income family.
 * A load takes the month's row with the highest SBCS, replaces its totals with sums over the
 * detail rows and saves it again, so reading a month also writes to the database. GetDeclareInfo
 * keeps the current month's record in current_, which has to be dropped whenever the stored row
 * changes by another way. Failures go into error_, and exceptions are turned into error codes by
 * caught before they leave the public operations that use the database.
 */
#include "kernel/rtl/json.h"
#include "classinc/core/declare/declaremanager.h"

#include <exception>
#include <stdexcept>

#include <nlohmann/json.hpp>

#include "classinc/core/access.h"
#include "classinc/core/records/declareinfo.h"
#include "kernel/getters.h"
#include "kernel/rules/collectivepayee.h"
#include "kernel/db/declarestore.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/moneysum.h"

namespace qwt::classinc {

namespace {

constexpr const char* kTag = "TQWT_FLSD_DeclareManager.";
constexpr std::int32_t kDbFailureCode = 1000002;
constexpr std::int32_t kSystemFailure = 1000001;
// The family's number in the status record.
constexpr const char* kStatusFamily = "2";

// A month can have several rows, one for each SBCS, and the inner select picks the highest. With a
// first declaration of SBCS 1 and an amendment of SBCS 2, the amendment is loaded.
constexpr const char* kLoadMonth =
    "SELECT * FROM QWT_FLSD_SBZB A WHERE A.KJYWRID = ? AND A.SDYF = ? AND A.SBCS = "
    "(SELECT MAX(B.SBCS) FROM QWT_FLSD_SBZB B WHERE B.KJYWRID = A.KJYWRID AND B.SDYF = A.SDYF)";
// The same choice made for each month on its own, so the list shows a month's latest declaration
// and leaves the earlier ones out.
constexpr const char* kLoadAllMonths =
    "SELECT * FROM QWT_FLSD_SBZB A WHERE A.KJYWRID = ? AND A.SBCS = "
    "(SELECT MAX(B.SBCS) FROM QWT_FLSD_SBZB B WHERE B.KJYWRID = A.KJYWRID AND B.SDYF = A.SDYF) ORDER BY A.SDYF";
// DISTINCT counts a payee with three detail rows once. Without GROUP BY the query gives exactly
// one row even for a month with no details: the count is then 0 and the sums are NULL, which
// amountColumn reads as zero.
constexpr const char* kMonthTotals =
    "SELECT COUNT(DISTINCT NSRID) AS SBRS, SUM(SRE) * 1.00 AS SRE, SUM(YINGKJSE) * 1.00 AS YINGKJSE, "
    "SUM(YKJSE) * 1.00 AS YKJSE, SUM(YBTSE) * 1.00 AS YBTSE FROM QWT_FLSD_MXB WHERE KJYWRID = ? AND SDYF = ?";
// Names one exact declaration by type and count, not the month's latest, because statusChangeDue
// must compare a record with its own stored row.
constexpr const char* kStoredState =
    "SELECT * FROM QWT_FLSD_SBZB WHERE KJYWRID = ? AND SDYF = ? AND SBLX = ? AND SBCS = ?";
constexpr const char* kMonthPayees = "SELECT NSRID FROM QWT_FLSD_MXB WHERE KJYWRID = ? AND SDYF = ?";

// Every query and command here gets its connection through this function, so the tables are
// ensured before any SQL runs. A missing connection throws, and the calling method's catch reports
// it.
ComPtr<IDBMechanism> declareDatabase() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw ServiceError("数据库连接不可用。");
    EnsureClassincSchema(db.get());
    return db;
}

ComPtr<IDBQuery> newQuery() {
    ComPtr<IDBQuery> query;
    declareDatabase()->NewQuery(0, query);
    return query;
}

std::int64_t currentAgent() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    return agent->GetKJYWRID();
}

std::string textOf(IQWT_DeclareInfo* info, void (IQWT_DeclareInfo::*reader)(std::string&)) {
    std::string out;
    (info->*reader)(out);
    return out;
}

// An empty record with no month set, for rows that are about to fill it. NewDeclareInfo is the one
// that prepares a record for the current month.
ComPtr<IQWT_DeclareInfo> plainRecord() {
    auto made = makeCom<TQWT_FLSD_DeclareInfo>();
    return ComPtr<IQWT_DeclareInfo>(static_cast<IQWT_DeclareInfo*>(made.get()));
}

ComPtr<IQWT_DeclareInfo> recordOfRow(IDBQuery* query) {
    auto record = plainRecord();
    FillDeclareRecord(query, record.get());
    return record;
}

// A column of the current row: an amount (NULL, as a sum over no rows, is 0) or a count.
Currency amountColumn(IDBRecord* row, const char* name) {
    ComPtr<IDBValue> value;
    // A column that is absent or NULL and text that does not parse all give zero, so a total can
    // be set without further checks.
    if (!row->GetValueByName(name, value) || !value || value->IsNull()) return Currency();
    std::string text;
    value->AsText(text);
    return Currency::parse(text).value_or(Currency());
}

}  // namespace

TQWT_FLSD_DeclareManager::TQWT_FLSD_DeclareManager() : error_(CreateErrorInfo()) {}

// The common end of the catch blocks: logs the text, puts the same text into error_ in place of an
// earlier reason, and returns -1 so that a caller can return the result directly.
std::int32_t TQWT_FLSD_DeclareManager::caught(const char* operation, const std::exception& e) {
    const std::string text = std::string("[") + kTag + operation + "]" + e.what();
    LogError(text);
    error_->SetError(kSystemFailure, text);
    return -1;
}

std::int32_t TQWT_FLSD_DeclareManager::Init() {
    TraceScope trace(std::string(kTag) + "Init");
    // Forgets the cached record, so the next GetDeclareInfo reads the database again. The month in
    // sdyf_ is left alone.
    current_ = nullptr;
    return 0;
}

void TQWT_FLSD_DeclareManager::GetSDYF(std::string& out) {
    // The month is read afresh on each call and kept in sdyf_, which the payee check before
    // sending uses. That is how GetDeclareInfo notices that the month has moved.
    sdyf_ = FLSDCurrentSDYF();
    out = sdyf_;
}

void TQWT_FLSD_DeclareManager::NewDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) {
    // The result stays null if making the record fails, with the reason in error_. Callers have to
    // test it, as GetDeclareInfo and LoadData do.
    out = nullptr;
    try {
        auto made = makeCom<TQWT_FLSD_DeclareInfo>();
        made->InitialiseNew(FLSDCurrentSDYF());
        out = ComPtr<IQWT_DeclareInfo>(static_cast<IQWT_DeclareInfo*>(made.get()));
    } catch (const std::exception& e) {
        caught("NewDeclareInfo", e);
    }
}

void TQWT_FLSD_DeclareManager::NewDeclareInfos(ComPtr<IQWT_DeclareInfos>& out) { out = makeCom<TQWT_DeclareInfos>(); }

void TQWT_FLSD_DeclareManager::GetDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) {
    TraceScope trace(std::string(kTag) + "GetDeclareInfo");
    out = nullptr;
    try {
        std::string month;
        GetSDYF(month);
        // A month that moved gets a record of its own (its own number and count).
        if (!current_ || textOf(current_.get(), &IQWT_DeclareInfo::GetSDYF) != month) {
            current_ = nullptr;
            ComPtr<IQWT_DeclareInfo> made;
            NewDeclareInfo(made);
            if (!made || !loadMonth(month, made.get())) return;
            current_ = made;
        }
        // The cached object itself is handed out, not a copy. What a caller changes in it is seen
        // by the next caller until current_ is dropped.
        out = current_;
    } catch (const std::exception& e) {
        caught("GetDeclareInfo", e);
    }
}

// Fills the record in two passes: the stored row gives the status, then the detail rows give the
// totals. A failed query returns false with the reason set, and the record may be partly filled by
// then, so callers discard it.
bool TQWT_FLSD_DeclareManager::loadMonth(const std::string& sdyf, IQWT_DeclareInfo* info) {
    const std::int64_t agent = info->GetKJYWRID();
    auto query = newQuery();
    std::string reason;
    if (!OpenQuery(query.get(), kLoadMonth, {agent, sdyf}, reason)) {
        error_->SetError(kDbFailureCode, DbFailureMessage(kDbOperationFailed, reason));
        LogError(Format("%sLoadData 执行SQL【%s】失败，原因：%s。", kTag, kLoadMonth, reason));
        return false;
    }
    // The record is of the month asked for, whatever month it was made for.
    info->SetSDYF(sdyf);
    const bool found = !query->Eof();
    if (found) {
        // The new record comes with starting values of its own. They are set back to neutral ones
        // first, so that the stored row is laid over a known state.
        info->SetSBSJ(MinDateTime);
        info->SetFKSJ(MinDateTime);
        info->SetSBBZ(0);
        info->SetZFBZ(-2);
        info->SetSBCS(1);
        info->SetSBFKBZ(0);
        info->SetKKFKBZ(0);
        info->SetYBTSE(Currency());
        info->SetYKJSE(Currency());
        info->SetYINGKJSE(Currency());
        info->SetSRE(Currency());
        info->SetSBRS(0);
        info->SetSBRC(0);
        info->SetSBFKXX("");
        info->SetKKFKXX("");
        FillDeclareRecord(query.get(), info);
    }
    query->Close();

    if (!OpenQuery(query.get(), kMonthTotals, {agent, sdyf}, reason)) {
        error_->SetError(kDbFailureCode, DbFailureMessage(kDbOperationFailed, reason));
        LogError(Format("%sLoadData 执行SQL【%s】失败，原因：%s。", kTag, kMonthTotals, reason));
        return false;
    }
    if (!query->Eof()) {
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        if (!row) throw std::runtime_error("读取申报汇总失败。");
        // Only a month without a stored row gets this starting status. If a row was found, its
        // status stays, and just the count and the amounts below are replaced.
        if (!found) {
            info->SetSBBZ(1);
            info->SetSBFKBZ(0);
        }
        // The sums win over the stored totals: if the row says 1000.00 and the details now add up
        // to 1500.00, the record shows 1500.00 and the save below stores it.
        info->SetSBRS(CountColumn(row.get(), "SBRS"));
        info->SetSRE(amountColumn(row.get(), "SRE"));
        info->SetYINGKJSE(amountColumn(row.get(), "YINGKJSE"));
        info->SetYKJSE(amountColumn(row.get(), "YKJSE"));
        info->SetYBTSE(amountColumn(row.get(), "YBTSE"));
        query->Close();
        // The month's row follows its totals; a failed write leaves the reason in the error info
        // and the record as loaded.
        SaveDeclareInfo(info);
    }
    return true;
}

void TQWT_FLSD_DeclareManager::LoadData(const std::string& sdyf, ComPtr<IQWT_DeclareInfo>& out) {
    TraceScope trace(std::string(kTag) + "LoadData");
    out = nullptr;
    try {
        ComPtr<IQWT_DeclareInfo> made;
        NewDeclareInfo(made);
        // The record is handed over only after a complete load, so null means failure. It is a
        // fresh object each time, and current_ is neither used nor changed.
        if (made && loadMonth(sdyf, made.get())) out = made;
    } catch (const std::exception& e) {
        caught("LoadData", e);
    }
}

std::int32_t TQWT_FLSD_DeclareManager::LoadDataList(std::int32_t, ComPtr<IQWT_DeclareInfos>& list) {
    return LoadDataListOf("", list);
}

std::int32_t TQWT_FLSD_DeclareManager::LoadDataListOf(const std::string& filter, ComPtr<IQWT_DeclareInfos>& list) {
    TraceScope trace(std::string(kTag) + "LoadDataList");
    try {
        // A list passed in is reused and emptied before anything else is checked, so its old
        // contents are gone even when the filter is then refused.
        if (!list) NewDeclareInfos(list);
        else list->Clear();
        if (!filter.empty()) {
            const auto json = ParseBoundedJson<nlohmann::json>(filter);
            // The filter must be an object with a text month, such as {"SDYF":"202401"}. The tests
            // run in this order because indexing a constant JSON object by a key it lacks is
            // undefined.
            if (!json.is_object() || !json.contains("SDYF") || !json["SDYF"].is_string()) {
                error_->SetError(1, "参数异常：查询条件无效。");
                return -1;
            }
            ComPtr<IQWT_DeclareInfo> month;
            // A single month goes through LoadData, so its totals are worked out anew and saved.
            // The full list further down shows the rows as stored, without touching the details.
            LoadData(json["SDYF"].get<std::string>(), month);
            if (!month) return -1;
            list->Add(month.get());
            return 0;
        }
        auto query = newQuery();
        std::string reason;
        if (!OpenQuery(query.get(), kLoadAllMonths, {currentAgent()}, reason)) {
            error_->SetError(kDbFailureCode, DbFailureMessage(kDbOperationFailed, reason));
            LogError(Format("%sLoadDataList 执行SQL【%s】失败，原因：%s。", kTag, kLoadAllMonths, reason));
            return -1;
        }
        for (; !query->Eof(); query->Next()) list->Add(recordOfRow(query.get()).get());
        query->Close();
        return 0;
    } catch (const std::exception& e) {
        return caught("LoadDataList", e);
    }
}

// Tells whether the record is accepted and differs from its stored row in one of three status
// fields. A stored SBFKBZ of 0 against 3 now is a change; a second save of the same state is not.
// It must run before the row is overwritten, or both sides would be equal.
bool TQWT_FLSD_DeclareManager::statusChangeDue(IQWT_DeclareInfo* info) {
    // Only accepted declarations are followed by the other programs.
    if (info->GetSBBZ() != 2 || info->GetSBFKBZ() != 3) return false;
    auto query = newQuery();
    std::string reason;
    if (!OpenQuery(query.get(), kStoredState,
                   {currentAgent(), textOf(info, &IQWT_DeclareInfo::GetSDYF), std::int64_t{info->GetSBLX()},
                    std::int64_t{info->GetSBCS()}},
                   reason)) {
        // A failed comparison is only logged and counts as no change. The save itself still goes
        // ahead.
        LogError(Format("[DoSaveDeclareInfoToFile]执行SQL【%s】异常，原因：%s。", kStoredState, reason));
        return false;
    }
    // With no stored row there is nothing to compare with, so a first save does not count as a
    // change.
    if (query->Eof()) return false;
    auto stored = recordOfRow(query.get());
    query->Close();
    return stored->GetSBBZ() != info->GetSBBZ() || stored->GetSBFKBZ() != info->GetSBFKBZ() ||
           stored->GetKKFKBZ() != info->GetKKFKBZ();
}

std::int32_t TQWT_FLSD_DeclareManager::SaveDeclareInfo(IQWT_DeclareInfo* info) {
    TraceScope trace(std::string(kTag) + "SaveDeclareInfo");
    try {
        if (!info) {
            error_->SetError(1, "未指定申报信息。");
            return -1;
        }
        // The record describes itself: its property names become the column list, with one mark
        // and one value for each in the same order. Three properties A, B and C give "A,B,C" and
        // "?,?,?". A property added to the record therefore needs a column of the same name in the
        // table.
        std::string columns, marks;
        BoundValues values;
        const int count = info->GetPropCount();
        for (int i = 0; i < count; ++i) {
            std::string name;
            info->GetPropName(i, name);
            columns += (i ? "," : "") + name;
            marks += i ? ",?" : "?";
            values.push_back(DeclareStoredValue(info, i));
        }
        // A row with the same unique key is replaced as a whole, not updated field by field. Any
        // column that the record does not list falls back to its default.
        const std::string sql = std::string("INSERT OR REPLACE INTO ") + kFLSDDeclareTable + "(" + columns +
                                ") VALUES(" + marks + ")";
        // Compared with the row still stored, and written only once the new state is kept, so
        // that other programs never read a state that was not saved.
        const bool due = statusChangeDue(info);
        ComPtr<IDBCommand> command;
        declareDatabase()->NewCommand(0, command);
        std::string reason;
        if (!ExecCommand(command.get(), sql, values, reason)) {
            error_->SetError(1, DbFailureMessage(kDbOperationFailed, reason));
            LogError(Format("%sSaveDeclareInfo 执行SQL【%s】失败，原因：%s。", kTag, sql, reason));
            return -1;
        }
        if (due) WriteDeclareStatusRecord(info, kStatusFamily);
        return 0;
    } catch (const std::exception& e) {
        return caught("SaveDeclareInfo", e);
    }
}

bool TQWT_FLSD_DeclareManager::IsDeclared() {
    ComPtr<IQWT_DeclareInfo> info;
    GetDeclareInfo(info);
    // Declared here means that sending is no longer among the allowed actions. If the record
    // cannot be loaded the answer is false, and CanDeclare is false then too, so the two are not
    // opposites.
    return info && !(info->GetAllowedActions() & declareActionBit(TDeclareAction::daDeclare));
}

bool TQWT_FLSD_DeclareManager::CanDeclare() {
    ComPtr<IQWT_DeclareInfo> info;
    GetDeclareInfo(info);
    return info && FLSDDeclareStatusCode(info->GetSBBZ(), info->GetSBFKBZ(), info->GetKKFKBZ()) == 3;
}

std::int32_t TQWT_FLSD_DeclareManager::CanDeclareEx(IProgressView*, const std::string&) {
    try {
        // The result -1 stands for a plain no as well as for a failure.
        return CanDeclare() ? 0 : -1;
    } catch (const std::exception& e) {
        return caught("CanDeclareEx", e);
    }
}

std::int32_t TQWT_FLSD_DeclareManager::LoadAllNsridListBySDYF(const std::string& sdyf, ComPtr<IStringList>& list,
                                                              IProgressView*) {
    TraceScope trace(std::string(kTag) + "LoadAllNsridListBySDYF");
    try {
        // A list is created only when the caller brings none. One passed in is added to, not
        // emptied, unlike in LoadDataListOf.
        if (!list) GetListFactory()->NewStringList(list);
        if (!list) throw ServiceError("创建列表失败。");
        auto query = newQuery();
        std::string reason;
        if (!OpenQuery(query.get(), kMonthPayees, {currentAgent(), sdyf}, reason)) {
            error_->SetError(kDbFailureCode, DbFailureMessage(kDbOperationFailed, reason));
            LogError(Format("[%sLoadAllNsridListBySDYF]出错:%s，SQL:%s", kTag, reason, kMonthPayees));
            return -1;
        }
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        for (; !query->Eof(); query->Next()) {
            ComPtr<IDBValue> value;
            if (!row || !row->GetValueByIndex(0, value) || !value) continue;
            std::string id;
            value->AsText(id);
            // Collective payees are left out. The query gives one id for each detail row, so a
            // payee with three rows in the month is passed to Add three times.
            if (!IsCollectivePayeeId(id, false)) list->Add(id);
        }
        query->Close();
        return 0;
    } catch (const std::exception& e) {
        return caught("LoadAllNsridListBySDYF", e);
    }
}

void TQWT_FLSD_DeclareManager::GetNormalDeclareByAmend(IQWT_DeclareInfo* amend, ComPtr<IQWT_DeclareInfo>& out) {
    TraceScope trace(std::string(kTag) + "GetNormalDeclareByAmend");
    try {
        // The table description is built once, on the first call, and reused. It is given
        // plainRecord so that the shared lookup can create records of this family.
        static const DeclareTable table(kFLSDDeclareTable, &plainRecord);
        table.NormalOf(declareDatabase().get(), amend, out, error_.get(), "TQWT_FLSD_DeclareManager");
    } catch (const std::exception& e) {
        // The output is cleared after an exception, so the caller does not mistake a half-finished
        // or older record for the answer.
        out = nullptr;
        caught("GetNormalDeclareByAmend", e);
    }
}

}  // namespace qwt::classinc
