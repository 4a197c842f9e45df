// The writing half of the summary-item manager: the single and the list save of summary records,
// their statements, the save filter and report, and the deletion of a whole month.
//
// Every value reaches SQL bound to a "?" placeholder (the remark is free text); only our own
// table and column names are put into the statement texts.
#include <cmath>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <unordered_set>
#include <variant>
#include <vector>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/records/globalaccess.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/hzxm_item.h"
#include "wagetax/core/records/hzxm_manager.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/records/schema.h"

namespace qwt::wagetax {

namespace {

// Codes written to the error information: this one goes with a caught exception, 1 with a plain
// message for the user, and kHzxmReportFile with the report path of a list save that succeeded.
constexpr std::int32_t kCaughtException = 1000001;
// Rows per block for the month deletion when no system configuration is available to give a block
// size.
constexpr std::int32_t kDefaultBlockSize = 2000;

constexpr const char* kNotSummaryRecord = "传入的税收对象不支持汇总申报接口。";
constexpr const char* kSaveFailed = "数据保存出错。";
constexpr const char* kNothingToSave = "没有可处理的数据！";
constexpr const char* kBadSaveType = "设置保存数据集出错，不支持的保存类型参数[%s]！";
constexpr const char* kQueryFailed = "查询数据库信息失败！";
constexpr const char* kCommitFailed = "执行数据库操作失败，请联系主管税务机关。";
constexpr const char* kReportRule = "===================================================\r\n";  // 51 "="

std::string traceName(const char* operation) { return std::string("TQWT_YKYJ_TaxItemManagerHZXM.") + operation; }
std::string logTag(const char* operation) { return "[" + traceName(operation) + "]"; }

// ---- statements with bound values ---------------------------------------------------------------

using SqlValue = BoundValue;

// Amounts are written with two decimals, as the statements of the withholding core always do.
SqlValue amountValue(Currency c) { return c.round2(RoundMode::HalfUp).toDouble(); }

// A statement text and its values. The values are matched to the "?" marks by position alone, so
// whoever adds a mark to sql must push its value at the same point.
struct BoundStatement {
    std::string sql;
    std::vector<SqlValue> values;

    bool empty() const { return sql.empty(); }
    void clear() {
        sql.clear();
        values.clear();
    }
};

// Binds first, then runs. The list save reuses one command for all its records, so the values have
// to be bound anew for each statement.
bool execute(IDBCommand* cmd, const BoundStatement& statement) {
    BindValues(cmd, statement.values);
    return cmd->ExecSQL(statement.sql);
}

// The counterpart of execute for reading: values are bound in the order of the "?" marks before
// the query is opened.
bool openQuery(IDBQuery* query, const std::string& sql, const std::vector<SqlValue>& values) {
    BindValues(query, values);
    return query->OpenSQL(sql);
}



// ---- the columns of one summary row ----------------------------------------------------------------

// The values a summary record gives its row, by column name (WYID is made per insert).
std::map<std::string, SqlValue> rowValues(IQWT_YKYJ_TaxItemHZXM* r) {
    // Insert, update and WHERE clause all take their values from this one map, so a column is
    // converted the same way wherever it is used. A new column needs an entry here before its name
    // goes into one of the column lists, because the builders look it up with at(), which throws
    // for a missing name.
    std::map<std::string, SqlValue> v;
    std::string text;
    v["KJYWRID"] = std::int64_t{r->GetKJYWRID()};
    v["SJLY"] = std::int64_t{r->GetSJLY()};
    v["GXBZ"] = std::int64_t{r->GetGXBZ()};
    // Dates go in as text. The update compares QSRQ and ZZRQ in its WHERE clause, so this text
    // form decides whether the stored row is found.
    v["QSRQ"] = dateToStr(r->GetQSRQ());
    v["ZZRQ"] = dateToStr(r->GetZZRQ());
    r->GetSDYF(text);
    v["SDYF"] = text;
    r->GetSDXM(text);
    v["SDXM"] = text;
    r->GetKJYF(text);
    v["KJYF"] = text;
    r->GetBZ(text);
    v["BZ"] = text;

    // Every amount from here on is rounded half up to two decimals, so 12.345 is bound as 12.35.
    v["SRE"] = amountValue(r->GetSRE());
    v["MSSD"] = amountValue(r->GetMSSD());
    v["JMSE"] = amountValue(r->GetJMSE());
    v["YKJSE"] = amountValue(r->GetYKJSE());
    v["ZYKCDJZE"] = amountValue(r->GetZYKCDJZE());
    v["FY"] = amountValue(r->GetFY());
    v["LJSRE"] = amountValue(r->GetLJSRE());
    v["LJFY"] = amountValue(r->GetLJFY());
    v["LJJCFY"] = amountValue(r->GetLJJCFY());
    v["LJZXKC"] = amountValue(r->GetLJZXKC());
    v["LJQTKC"] = amountValue(r->GetLJQTKC());
    v["LJZYKCDJZE"] = amountValue(r->GetLJZYKCDJZE());
    v["YNSSDE"] = amountValue(r->GetYNSSDE());
    // The rate gets the same two-decimal rounding as the amounts. It is also a key column of
    // update and delete, so both search for the rounded rate, which is what the insert stored.
    v["SL"] = amountValue(r->GetSL());
    v["SSKCS"] = amountValue(r->GetSSKCS());
    v["YNSE"] = amountValue(r->GetYNSE());
    v["YBTSE"] = amountValue(r->GetYBTSE());
    v["YJCFY"] = amountValue(r->GetYJCFY());
    v["QTJE"] = amountValue(r->GetQTJE());
    v["KCJJCHJ"] = amountValue(r->GetKCJJCHJ());

    // A record may come without this deduction object. Its columns then get a default Currency
    // instead of being left out, since the builders would throw on a missing column name.
    ComPtr<IQWT_YKYJ_BQZXKC> zxkc;
    r->GetBQZXKC(zxkc);
    v["JBYLAOBXF"] = amountValue(zxkc ? zxkc->GetJBYLAOBXF() : Currency());
    v["JBYLBXF"] = amountValue(zxkc ? zxkc->GetJBYLBXF() : Currency());
    v["SYBXF"] = amountValue(zxkc ? zxkc->GetSYBXF() : Currency());
    v["ZFGJJ"] = amountValue(zxkc ? zxkc->GetZFGJJ() : Currency());
    v["BQZXKCHJ"] = amountValue(zxkc ? zxkc->GetBQZXKCHJ() : Currency());

    ComPtr<IQWT_YKYJ_BQQTKC> qtkc;
    r->GetBQQTKC(qtkc);
    v["NJ"] = amountValue(qtkc ? qtkc->GetNJ() : Currency());
    v["SYJKBX"] = amountValue(qtkc ? qtkc->GetSYJKBX() : Currency());
    v["SYYLBX"] = amountValue(qtkc ? qtkc->GetSYYLBX() : Currency());
    v["JCFY"] = amountValue(qtkc ? qtkc->GetJCFY() : Currency());
    v["QT"] = amountValue(qtkc ? qtkc->GetQT() : Currency());
    v["YXKCDSF"] = amountValue(qtkc ? qtkc->GetYXKCDSF() : Currency());
    v["BQQTKCHJ"] = amountValue(qtkc ? qtkc->GetBQQTKCHJ() : Currency());

    // This object comes from GetLJZXFJKC, so its getters, which carry no LJ in their names, feed
    // the columns ending in LJ: GetZNJYZC goes to ZNJYZCLJ, and GetBQZXFJKCHJ to ZXFJKCHJLJ.
    ComPtr<IQWT_YKYJ_BQZXFJKC> zxfjkc;
    r->GetLJZXFJKC(zxfjkc);
    v["ZNJYZCLJ"] = amountValue(zxfjkc ? zxfjkc->GetZNJYZC() : Currency());
    v["DBYLZCLJ"] = amountValue(zxfjkc ? zxfjkc->GetDBYLZC() : Currency());
    v["JXJYZCLJ"] = amountValue(zxfjkc ? zxfjkc->GetJXJYZC() : Currency());
    v["SYLRZCLJ"] = amountValue(zxfjkc ? zxfjkc->GetSYLRZC() : Currency());
    v["ZFDKLXZCLJ"] = amountValue(zxfjkc ? zxfjkc->GetZFDKLXZC() : Currency());
    v["ZFZJZCLJ"] = amountValue(zxfjkc ? zxfjkc->GetZFZJZC() : Currency());
    v["ZXFJKCHJLJ"] = amountValue(zxfjkc ? zxfjkc->GetBQZXFJKCHJ() : Currency());
    return v;
}

// The columns of the insert, in the table's order.
constexpr const char* kInsertColumns[] = {
    "KJYWRID", "WYID", "QSRQ", "ZZRQ", "SDYF", "SDXM", "KJYF", "SJLY", "SRE", "MSSD", "JBYLAOBXF", "JBYLBXF",
    "SYBXF", "ZFGJJ", "BQZXKCHJ", "NJ", "SYJKBX", "SYYLBX", "JCFY", "QT", "QTJE", "BQQTKCHJ", "KCJJCHJ", "JMSE",
    "YKJSE", "GXBZ", "BZ", "ZNJYZCLJ", "DBYLZCLJ", "JXJYZCLJ", "SYLRZCLJ", "ZFDKLXZCLJ", "ZFZJZCLJ", "ZXFJKCHJLJ",
    "ZYKCDJZE", "FY", "LJSRE", "LJFY", "LJJCFY", "LJZXKC", "LJQTKC", "LJZYKCDJZE", "YNSSDE", "SL", "SSKCS", "YNSE",
    "YBTSE", "YJCFY", "YXKCDSF"};
// What the update rewrites: everything but the row id and the key columns.
constexpr const char* kUpdateColumns[] = {
    "KJYF", "SJLY", "SRE", "MSSD", "JBYLAOBXF", "JBYLBXF", "SYBXF", "ZFGJJ", "BQZXKCHJ", "NJ", "SYJKBX", "SYYLBX",
    "JCFY", "QT", "QTJE", "BQQTKCHJ", "KCJJCHJ", "JMSE", "YKJSE", "GXBZ", "BZ", "ZYKCDJZE", "ZNJYZCLJ", "DBYLZCLJ",
    "JXJYZCLJ", "SYLRZCLJ", "ZFDKLXZCLJ", "ZFZJZCLJ", "ZXFJKCHJLJ", "FY", "LJSRE", "LJFY", "LJJCFY", "LJZXKC",
    "LJQTKC", "LJZYKCDJZE", "YNSSDE", "SSKCS", "YNSE", "YBTSE", "YJCFY", "YXKCDSF"};
// The update looks for the period dates as well as the four columns of the delete key. None of
// these columns is in the SET list, so an update cannot move a row to another rate, month, item or
// period.
constexpr const char* kUpdateKey[] = {"KJYWRID", "SL", "SDYF", "SDXM", "QSRQ", "ZZRQ"};
// Without QSRQ and ZZRQ in the key, one delete takes all rows that share agent, rate, month and
// item, whatever their periods.
constexpr const char* kDeleteKey[] = {"KJYWRID", "SL", "SDYF", "SDXM"};

// Adds the key condition and its values at the end of the statement, so it must be called after
// the SET values have been pushed. With kDeleteKey it adds " WHERE KJYWRID=? AND SL=? AND SDYF=?
// AND SDXM=?" and four values in that order. The array length N is deduced from the argument.
template <std::size_t N>
void appendWhere(BoundStatement& st, const std::map<std::string, SqlValue>& values, const char* const (&key)[N]) {
    st.sql += " WHERE ";
    for (std::size_t i = 0; i < N; ++i) {
        if (i) st.sql += " AND ";
        st.sql += std::string(key[i]) + "=?";
        st.values.push_back(values.at(key[i]));
    }
}

// A fresh row id for an inserted summary row.
std::string newRowId() {
    // A missing function object and an empty name end in the same exception, so no insert is built
    // with a blank WYID. GetInsertSQL catches it and reports it.
    ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
    std::string id;
    if (funcs) funcs->NewUniqueName(id);
    if (id.empty()) throw std::runtime_error("无法生成数据行标识。");
    return id;
}

// ---- small guards ----------------------------------------------------------------------------------

// The manager's own transaction (an inner begin is a savepoint of the caller's); a failed begin
// raises the database's reason.
void requireOpened(IDBMechanism* db, const TransactionGuard& transaction) {
    // Call this right after creating the guard and before the first statement, so that nothing is
    // written without an open transaction.
    if (transaction.opened()) return;
    std::string err;
    db->GetLastError(err);
    throw std::runtime_error(DbFailureMessage(kCommitFailed, err));
}





// Gives an empty text when there is no error object, so callers can test the result with empty()
// alone.
std::string errorMessage(IErrorInfo* error) {
    std::string text;
    if (error) error->GetErrorMsg(text);
    return text;
}

}  // namespace

// The inner steps of the writing half; the manager lets them at its error information.
struct HzxmWriting {
    using Manager = TQWT_YKYJ_TaxItemManagerHZXM;

    // Logs the text with its operation tag and puts the same text into the error information. It
    // returns normally, so the caller still has to return its own failure value. Without an error
    // object the message goes to the log only.
    static void fail(Manager& m, const char* operation, const char* what) {
        const std::string text = logTag(operation) + what;
        LogError(text);
        if (m.error_) m.error_->SetError(kCaughtException, text);
    }
    static void fail(Manager& m, const char* operation, const std::exception& e) { fail(m, operation, e.what()); }

    // Gives 0 on success, 6 when a record save gets no records, and -1 for other failures.
    // SaveObjects hands these codes on unchanged and commits only on 0.
    static std::int32_t DoSaveObjects(Manager& m, IQWT_YKYJ_TaxItems* items, std::string& params,
                                      IProgressView* progress);
    static std::int32_t CreateSaveFilter(Manager& m, std::unordered_set<std::string>& filter, IProgressView* progress);
    static std::int32_t DoSaveObjectsByList(Manager& m, IQWT_YKYJ_TaxItems* items, const std::string& params,
                                            IProgressView* progress);
    // The three builders catch their own exceptions, leave the message in the error information
    // and return an empty statement. A result of 0 here therefore does not prove that a statement
    // was built.
    static std::int32_t DoGetSaveSQL(Manager& m, IQWT_YKYJ_TaxItemHZXM* record, BoundStatement& out);
    static BoundStatement GetInsertSQL(Manager& m, IQWT_YKYJ_TaxItemHZXM* record);
    static BoundStatement GetUpdateSQL(Manager& m, IQWT_YKYJ_TaxItemHZXM* record);
    static BoundStatement GetDeleteSQL(Manager& m, IQWT_YKYJ_TaxItemHZXM* record);
    static std::int32_t DoDeleteObjectsBySDYF(Manager& m, const std::string& month, IProgressView* progress,
                                              const std::string& params);
};

// ---- statements --------------------------------------------------------------------------------

BoundStatement HzxmWriting::GetInsertSQL(Manager& m, IQWT_YKYJ_TaxItemHZXM* record) {
    try {
        auto values = rowValues(record);
        // WYID has to be added before the loop, which looks up every insert column in the map. The
        // update never touches it, so a row keeps the id it was inserted with.
        values["WYID"] = newRowId();
        BoundStatement st;
        std::string names, marks;
        // Names, marks and values grow together in one pass, which keeps the nth "?" tied to the
        // nth column. After two columns the names are "KJYWRID,WYID" and the marks "?, ?".
        for (const char* column : kInsertColumns) {
            if (!names.empty()) {
                names += ",";
                marks += ", ";
            }
            names += column;
            marks += "?";
            st.values.push_back(values.at(column));
        }
        st.sql = std::string("INSERT INTO ") + kSummaryTable + " (" + names + ") VALUES(" + marks + ")";
        return st;
    } catch (const std::exception& e) {
        fail(m, "GetInsertSQL", e);
        return {};
    }
}

// Builds "UPDATE QWT_YKYJ_HZSJMXB SET KJYF=?, SJLY=?" and so on through kUpdateColumns, then the
// WHERE clause. The order of that array fixes the order of the bound values.
BoundStatement HzxmWriting::GetUpdateSQL(Manager& m, IQWT_YKYJ_TaxItemHZXM* record) {
    try {
        const auto values = rowValues(record);
        BoundStatement st;
        st.sql = std::string("UPDATE ") + kSummaryTable + " SET ";
        bool first = true;
        for (const char* column : kUpdateColumns) {
            if (!first) st.sql += ", ";
            first = false;
            st.sql += std::string(column) + "=?";
            st.values.push_back(values.at(column));
        }
        // The key values must follow the SET values, since the WHERE marks stand last in the text.
        appendWhere(st, values, kUpdateKey);
        return st;
    } catch (const std::exception& e) {
        fail(m, "GetUpdateSQL", e);
        return {};
    }
}

// Needs only the four key values but takes them from rowValues, so rate and texts are converted
// exactly as they were for the insert.
BoundStatement HzxmWriting::GetDeleteSQL(Manager& m, IQWT_YKYJ_TaxItemHZXM* record) {
    try {
        const auto values = rowValues(record);
        BoundStatement st;
        st.sql = std::string("DELETE FROM ") + kSummaryTable;
        appendWhere(st, values, kDeleteKey);
        return st;
    } catch (const std::exception& e) {
        fail(m, "GetDeleteSQL", e);
        return {};
    }
}

// Follows the record's own SAVETYPE tag, not the type asked for the whole list:
// DoBeforeSaveObjects may have turned a record of an INSERT list into an UPDATE. The tags must
// therefore be set before this runs.
std::int32_t HzxmWriting::DoGetSaveSQL(Manager& m, IQWT_YKYJ_TaxItemHZXM* record, BoundStatement& out) {
    TraceScope trace(traceName("DoGetSaveSQL"));
    try {
        std::string saveType;
        record->GetTagValue("SAVETYPE", saveType);
        if (saveType == "INSERT")
            out = GetInsertSQL(m, record);
        else if (saveType == "DELETE")
            out = GetDeleteSQL(m, record);
        else if (saveType == "UPDATE")
            out = GetUpdateSQL(m, record);
        return 0;
    } catch (const std::exception& e) {
        fail(m, "DoGetSaveSQL", e);
        return -1;
    }
}

// ---- the single save ------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManagerHZXM::SaveObject(IQWT_YKYJ_TaxItem* item, std::string& params) {
    TraceScope trace(traceName("SaveObject"));
    try {
        // A null item and an item of another kind both end as a null record and get the same
        // message below.
        ComPtr<IQWT_YKYJ_TaxItemHZXM> record = item ? ComPtr<IQWT_YKYJ_TaxItem>(item).as<IQWT_YKYJ_TaxItemHZXM>()
                                                    : ComPtr<IQWT_YKYJ_TaxItemHZXM>();
        if (!record) {
            error_->SetError(1, kNotSummaryRecord);
            return -1;
        }
        // The single save takes the type from the parameters as it stands. It does not look for an
        // existing row and neither reads nor sets the record's tags, unlike the list save.
        const std::string saveType = ParamOf(params, "SAVETYPE");
        BoundStatement statement;
        if (saveType == "INSERT")
            statement = HzxmWriting::GetInsertSQL(*this, record.get());
        else if (saveType == "DELETE")
            statement = HzxmWriting::GetDeleteSQL(*this, record.get());
        else if (saveType == "UPDATE")
            statement = HzxmWriting::GetUpdateSQL(*this, record.get());

        auto db = WagetaxDatabase();
        // One transaction around one statement. Only the commit below leads to 0; every other path
        // leaves without committing.
        TransactionGuard transaction(db.get(), false);
        requireOpened(db.get(), transaction);
        ComPtr<IDBCommand> cmd;
        db->NewCommand(0, cmd);
        if (cmd && execute(cmd.get(), statement)) {
            // Success is reported only once the commit has gone through. If it fails, the
            // transaction's reason is logged and shown, not the general save message.
            if (transaction.commit()) return 0;
            LogError(logTag("SaveObject") + transaction.failure());
            error_->SetError(1, transaction.failureMessage(kCommitFailed));
            return -1;
        }
        error_->SetError(1, kSaveFailed);
        // The log gets the statement text with its "?" marks and the command's error, while the
        // user sees only the general message.
        LogError(traceName("SaveObject") + "报错：" + statement.sql, CommandError(cmd.get()));
        return -1;
    } catch (const std::exception& e) {
        HzxmWriting::fail(*this, "SaveObject", e);
        return -1;
    } catch (...) {
        // Nothing may leave the interface.
        HzxmWriting::fail(*this, "SaveObject", "未知错误");
        return -1;
    }
}

// ---- the list save ---------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_TaxItemManagerHZXM::SaveObjects(IQWT_YKYJ_TaxItems* items, std::string& params,
                                                       IProgressView* progress) {
    TraceScope trace(traceName("SaveObjects"));
    try {
        // The manager sets itself up on the first save if nobody called Init before.
        if (!initialised_ && Init() != 0) return -1;
        ComPtr<IProgressView> view(progress);
        if (!view) view = DefaultProgressView();
        auto db = WagetaxDatabase();
        // The whole list, or the deletion of a whole month, runs inside this one transaction.
        TransactionGuard transaction(db.get(), false);
        requireOpened(db.get(), transaction);
        const std::int32_t result = HzxmWriting::DoSaveObjects(*this, items, params, view.get());
        // A result other than 0 leaves before the commit. A 0 does not mean that every record was
        // saved: records whose statement failed are listed in the report, and the rest are still
        // committed.
        if (result != 0) return result;
        if (transaction.commit()) return 0;
        LogError(logTag("SaveObjects") + transaction.failure());
        error_->SetError(1, transaction.failureMessage(kCommitFailed));
        return -1;
    } catch (const std::exception& e) {
        HzxmWriting::fail(*this, "SaveObjects", e);
        return -1;
    } catch (...) {
        // Nothing may leave the interface.
        HzxmWriting::fail(*this, "SaveObjects", "未知错误");
        return -1;
    }
}

std::int32_t HzxmWriting::DoSaveObjects(Manager& m, IQWT_YKYJ_TaxItems* items, std::string& params,
                                        IProgressView* progress) {
    TraceScope trace(traceName("DoSaveObjects"));
    try {
        const std::string saveType = ParamOf(params, "SAVETYPE");
        // The month deletion works from the parameters alone, so it branches off before the list
        // is checked and needs no records.
        if (saveType == "DELFFYF") {
            std::string month = ParamOf(params, "DELSDYF");
            // Without DELSDYF the current declaration month is the one deleted.
            if (month.empty()) month = DeclarationMonth();
            return DoDeleteObjectsBySDYF(m, month, progress, params);
        }
        // These three types work record by record, so a null or empty list is answered with 6 and
        // its own error code before any query is made.
        if (saveType == "INSERT" || saveType == "UPDATE" || saveType == "DELETE") {
            if (!items || items->GetCount() == 0) {
                m.error_->SetError(kHzxmNothingToSave, kNothingToSave);
                return 6;
            }
        } else if (saveType != "DELETEBySJLY") {
            m.error_->SetError(kHzxmBadSaveType, Format(kBadSaveType, saveType));
            return -1;
        }
        // The order matters: this step tags each record, and the list save picks its statement by
        // that tag. It also reads the stored keys before the list writes its first row.
        if (m.DoBeforeSaveObjects(saveType, items, progress, params) != 0) return -1;
        if (DoSaveObjectsByList(m, items, params, progress) != 0) return -1;
        return 0;
    } catch (const std::exception& e) {
        fail(m, "DoSaveObjects", e);
        return -1;
    }
}

// Gives each record the tag that decides its statement. UPDATE and DELETE are copied from the
// list's type; for INSERT, a record whose key is already stored becomes an UPDATE. Since the
// method is virtual, an override has to set SAVETYPE on the records too, or DoGetSaveSQL finds no
// statement for them.
std::int32_t TQWT_YKYJ_TaxItemManagerHZXM::DoBeforeSaveObjects(const std::string& saveType, IQWT_YKYJ_TaxItems* items,
                                                               IProgressView* progress, const std::string&) {
    TraceScope trace(traceName("DoBeforeSaveObjects"));
    try {
        error_->Reset();
        ComPtr<IProgressView> view(progress);
        if (!view) view = DefaultProgressView();
        // Keys of the rows saved already: the filter is filled once, so records of one list that
        // share a key and are not saved yet are all inserts.
        std::unordered_set<std::string> saved;
        // Only an INSERT has to tell new rows from stored ones, so the other types save themselves
        // the query. If the filter cannot be loaded the save stops, because stored rows would
        // otherwise be inserted a second time.
        if (saveType == "INSERT" && HzxmWriting::CreateSaveFilter(*this, saved, view.get()) != 0) return -1;
        const int count = items ? items->GetCount() : 0;
        for (int i = 0; i < count; ++i) {
            ComPtr<IQWT_YKYJ_TaxItem> record;
            items->GetTaxItem(i, record);
            if (record) {
                if (saveType == "INSERT") {
                    std::string key;
                    record->GetKey(key);
                    // The record's GetKey text is compared with the keys built in
                    // CreateSaveFilter. Both must have the same form, or a stored row goes
                    // unrecognised and is inserted again.
                    record->SetTagValue("SAVETYPE", saved.count(key) ? "UPDATE" : "INSERT");
                } else {
                    record->SetTagValue("SAVETYPE", saveType);
                }
                // Clears the result of an earlier save, so that a "1" afterwards belongs to this
                // run.
                record->SetTagValue("SAVERESULT", "");
            }
            // Messages are handled at records 0, 100, 200 and so on, including positions where the
            // entry is null.
            if (i % 100 == 0) view->ProcessMessages();
        }
        return 0;
    } catch (const std::exception& e) {
        HzxmWriting::fail(*this, "DoBeforeSaveObjects", e);
        return -1;
    } catch (...) {
        // Nothing may leave the interface.
        HzxmWriting::fail(*this, "DoBeforeSaveObjects", "未知错误");
        return -1;
    }
}

// Fills the set with one key per stored row of the current agent and declaration month. Rows of
// other months are not loaded, so they never turn an insert into an update.
std::int32_t HzxmWriting::CreateSaveFilter(Manager& m, std::unordered_set<std::string>& filter,
                                           IProgressView* progress) {
    TraceScope trace(traceName("CreateSaveFilter"));
    ProgressRun run(progress);
    try {
        auto db = WagetaxDatabase();
        ComPtr<IDBQuery> query;
        db->NewQuery(0, query);
        const std::string sql = std::string("SELECT KJYWRID, SL, SDYF, SDXM FROM ") + kSummaryTable +
                                " WHERE KJYWRID=? AND SDYF=?";
        if (!query || !openQuery(query.get(), sql, {std::int64_t{RequiredAgentId()}, DeclarationMonth()})) {
            LogError(logTag("CreateSaveFilter") + QueryError(query.get()), sql);
            m.error_->SetError(kHzxmQueryFailed, kQueryFailed);
            return -1;
        }
        // The rows are read first: the progress view's maximum is their count.
        std::vector<std::string> keys;
        ComPtr<IDBRecord> row;
        // The record object is fetched once and read again after each Next(), so it stands for the
        // query's current row. That is why each key is copied out as text inside the loop.
        query->GetRecord(row);
        for (; !query->Eof(); query->Next()) {
            ComPtr<IDBValue> agent, rate, month, item;
            row->GetValueByName("KJYWRID", agent);
            row->GetValueByName("SL", rate);
            row->GetValueByName("SDYF", month);
            row->GetValueByName("SDXM", item);
            std::string sdyf, sdxm;
            if (month) month->AsText(sdyf);
            if (item) item->AsText(sdxm);
            // The rate passes through Currency and RateKeyText, so the key does not depend on how
            // the database prints a number. A missing value counts as a default Currency.
            const Currency sl = rate ? Currency::fromDouble(rate->AsFloat()) : Currency();
            // The key is agent, rate text, month and item joined by underscores. Agent 12, month
            // "202401" and item "0400" give "12_", the rate text, then "_202401_0400". The period
            // dates are not part of it.
            keys.push_back(Format("%d_%s_%s_%s", agent ? agent->AsInteger() : 0, RateKeyText(sl), sdyf, sdxm));
        }
        // All keys are copied by now, so the query is closed before the progress loop starts.
        query->Close();

        const int total = static_cast<int>(keys.size());
        run.start("正在加载保存过滤器", total, "进度");
        // Replaces whatever the caller's set held. Rows with equal keys leave a single entry.
        filter.clear();
        for (int i = 0; i < total; ++i) {
            run->ProcessMessages();
            run->SetPosition(i);
            run->SetText(Format("正在加载保存过滤器[%d/%d]", i + 1, total));
            filter.insert(keys[i]);
        }
        run.finish();
        run->ProcessMessages();
        return 0;
    } catch (const std::exception& e) {
        fail(m, "CreateSaveFilter", e);
        return -1;
    }
}

std::int32_t HzxmWriting::DoSaveObjectsByList(Manager& m, IQWT_YKYJ_TaxItems* items, const std::string& params,
                                              IProgressView* progress) {
    TraceScope trace(traceName("DoSaveObjectsByList"));
    ProgressRun run(progress);
    try {
        const std::string saveType = ParamOf(params, "SAVETYPE");
        // Used only in the error lines of the report. It names the type asked for the list, which
        // can differ from the statement a record was tagged for.
        std::string action;
        if (saveType == "INSERT")
            action = "新增";
        else if (saveType == "UPDATE")
            action = "更新";
        else if (saveType == "DELETE")
            action = "删除";
        else {
            m.error_->SetError(kHzxmBadSaveType, Format(kBadSaveType, saveType));
            return -1;
        }

        int added = 0, updated = 0, deleted = 0;
        std::string report = std::string(kReportRule) + "汇总申报 保存信息\r\n" + kReportRule;
        const int count = items ? items->GetCount() : 0;
        // The maximum is the last index, as positions start at 0: three records run from 0 to 2.
        run.start("", count - 1, "进度");
        auto db = WagetaxDatabase();
        ComPtr<IDBCommand> cmd;
        db->NewCommand(0, cmd);
        // Without a command no record can be saved, so this ends the whole save through the catch
        // below instead of filling the report with one failure per record.
        if (!cmd) throw std::runtime_error("创建数据库命令失败。");

        for (int i = 0; i < count; ++i) {
            run->SetPosition(i);
            run->SetText(Format("正在保存[%d/%d]，请稍等", i + 1, count));
            if (i % 100 == 0) run->ProcessMessages();

            ComPtr<IQWT_YKYJ_TaxItem> item;
            items->GetTaxItem(i, item);
            ComPtr<IQWT_YKYJ_TaxItemHZXM> record = item ? item.as<IQWT_YKYJ_TaxItemHZXM>() : nullptr;
            // An item of the wrong kind stops the whole list: the exception becomes -1 and
            // SaveObjects does not commit. A failing statement, by contrast, costs only its own
            // record.
            if (!record) throw std::runtime_error(kNotSummaryRecord);

            // A message left by an earlier record must not stand for this record's failure.
            m.error_->Reset();
            std::string failure;
            bool saved = false;
            BoundStatement statement;
            if (DoGetSaveSQL(m, record.get(), statement) != 0)
                failure = errorMessage(m.error_.get());
            else if (!execute(cmd.get(), statement))
                failure = action + "出错:" + CommandError(cmd.get());
            else
                saved = true;
            if (!saved) {
                // A builder that raised left its message: it tells more than the command's.
                const std::string held = errorMessage(m.error_.get());
                report += "\r\n" + (held.empty() ? failure : held);
                // A failed record is skipped here: it is not counted as added, updated or deleted,
                // and keeps the empty SAVERESULT from DoBeforeSaveObjects.
                continue;
            }
            // Counts by what was done to the row, not by what was asked. In an INSERT list of five
            // with two stored keys and one failed insert, the totals are 2 added, 2 updated and 0
            // deleted.
            std::string savedAs;
            record->GetTagValue("SAVETYPE", savedAs);
            record->SetTagValue("STATE", "0");
            record->SetTagValue("SAVERESULT", "1");
            record->SetTagValue("EDITSTATE", "0");
            if (savedAs == "INSERT")
                ++added;
            else if (savedAs == "UPDATE")
                ++updated;
            else if (savedAs == "DELETE")
                ++deleted;
        }
        run.finish();
        run->ProcessMessages();
        cmd->Close(0);

        report += "\r\n";
        // The first number is the length of the list, failed records included, so the other three
        // may add up to less.
        report += std::string(kReportRule) +
                  Format("共处理[%d]条信息，其中新增[%d]条，修改[%d]条，删除[%d]条。\r\n", count, added, updated, deleted) +
                  kReportRule;
        WriteOperationLog(Format("所得月份[%s]：共导入[%d]条]信息，其中新增[%d]条，修改[%d]条，删除[%d]条。",
                                 DeclarationMonth(), count, added, updated, deleted));
        // On success the error information carries the report's path under kHzxmReportFile, while
        // the result is 0. Callers must go by the return value, not by whether an error code is
        // set. It is written after the loop because each record resets the error information.
        m.error_->SetError(kHzxmReportFile, WriteTempReport(report));
        return 0;
    } catch (const std::exception& e) {
        fail(m, "DoSaveObjectsByList", e);
        return -1;
    }
}

// ---- the month deletion -------------------------------------------------------------------------

std::int32_t HzxmWriting::DoDeleteObjectsBySDYF(Manager& m, const std::string& month, IProgressView* progress,
                                                const std::string& params) {
    TraceScope trace(traceName("DoDeleteObjectsBySDYF"));
    try {
        m.error_->Reset();
        // DoSaveObjects has already put in the declaration month for a missing parameter, so this
        // stops the case where that is empty as well. No deletion starts without a month.
        if (month.empty()) {
            m.error_->SetError(1, "清除整月数据的所得月份不能为空！");
            return -1;
        }

        // The income-item filter: labour as a whole means its one-off sub-items, the insurance
        // agents' code all continuous ones.
        const std::string sdxm = ParamOf(params, "SDXM");
        // Stays empty when no SDXM is given; the deletion then covers all income items of the
        // month.
        std::string filter;
        std::vector<SqlValue> filterValues;
        // Builds the condition and its values from a list of code dictionary readers. Two readers
        // give " and SDXM in (?,?)" with two codes in the same order. The text starts with " and"
        // because it continues a condition that already exists.
        auto inList = [&](std::initializer_list<void (ISDXMCodeDict::*)(std::string&)> readers) {
            filter = " and SDXM in (";
            bool first = true;
            for (auto reader : readers) {
                filter += first ? "?" : ",?";
                first = false;
                filterValues.push_back(ItemCode(reader));
            }
            filter += ")";
        };
        if (!sdxm.empty()) {
            // The code 0400 is widened to 0401 and 0499, and 0402 to 0402, 0403 and 0489. Any
            // other code is matched exactly as given.
            if (IsItemCode(sdxm, {&ISDXMCodeDict::Get0400DM}))
                inList({&ISDXMCodeDict::Get0401DM, &ISDXMCodeDict::Get0499DM});
            else if (IsItemCode(sdxm, {&ISDXMCodeDict::Get0402DM}))
                inList({&ISDXMCodeDict::Get0402DM, &ISDXMCodeDict::Get0403DM, &ISDXMCodeDict::Get0489DM});
            else {
                filter = " and SDXM=?";
                filterValues.push_back(sdxm);
            }
        }

        // No transaction is begun or committed in this function: SaveObjects holds one open around
        // the call and commits after a result of 0.
        auto db = WagetaxDatabase();
        ComPtr<ISysConfig> config = GetGlobalSysConfig();
        const std::int64_t rows =
            DeleteMonthInBlocks(db.get(), kSummaryTable, RequiredAgentId(), month, filter, filterValues,
                                config ? config->GetBlockSize() : kDefaultBlockSize, progress, m.error_.get());
        // A negative count means failure. The error object was passed into the call, so no message
        // is added here.
        if (rows < 0) return -1;
        // When nothing was deleted and the table has a row id field, the operation log gets no
        // entry. Without such a field a count of 0 does not end the function, and the entry is
        // written all the same.
        if (rows == 0 && !GetRowIdField(kSummaryTable).empty()) return 0;

        std::string itemName;
        IncomeItemDict()->GetNameByCode(sdxm, itemName);
        WriteOperationLog(Format("所得月份[%s]所得项目[汇总申报(%s)]：删除整月数据。", month, itemName));
        return 0;
    } catch (const std::exception& e) {
        // The user sees the message alone; the log keeps where it came from.
        LogError(logTag("DoDeleteObjectsBySDYF") + e.what());
        m.error_->SetError(kCaughtException, e.what());
        return -1;
    }
}

}  // namespace qwt::wagetax
