// The accumulations of a calculation run: per payee with the earlier months (wages, labour), per
// payee without them (annual bonus) and per detail row (the eight one-off items). Every statement
// binds its values, so the per-payee texts stay constant and the connection prepares them once.
#include <cstdint>
#include <algorithm>
#include <exception>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/sharedata.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcitems.h"
#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/calc/itemfacts.h"
#include "wagetax/core/calc/splititem.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/globalaccess.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kNoPayeeMsg = "NSRID：%s无对应人员。";
constexpr const char* kSqlFailedLog = " 执行SQL【%s】异常，原因：%s。";

// ---- small helpers -------------------------------------------------------------------------------

std::string lastErrorOf(IYKYJCalcItem* item) {
    ComPtr<IErrorInfo> error;
    item->GetLastError(error);
    return MessageOf(error.get());
}

std::string factoryError() {
    std::string text;
    if (auto factory = GetServiceFactory()) factory->GetLastError(text);
    return text;
}

// One payee or row handled: the bar moves on and the interface gets its messages.
void advance(IProgressView* view) {
    view->SetPosition(view->GetPosition() + 1);
    view->ProcessMessages();
}

void dropTrailingCrLf(std::string& text) {
    const std::string crlf = kCrLf;
    if (text.size() >= crlf.size() && text.compare(text.size() - crlf.size(), crlf.size(), crlf) == 0)
        text.erase(text.size() - crlf.size());
}

// A transaction of one payee or row, nested in the run's when one is open (a savepoint). Left
// open it rolls back, so a failure or an exception never keeps half a payee.
class PayeeTransaction {
public:
    explicit PayeeTransaction(CalcRun& run) : run_(run) {}
    ~PayeeTransaction() { rollback(); }
    PayeeTransaction(const PayeeTransaction&) = delete;
    PayeeTransaction& operator=(const PayeeTransaction&) = delete;

    bool begin() {
        virtual_ = run_.blockMode();
        writesAtBegin_ = run_.writeCount();
        if (!virtual_) trans_.emplace(run_.db(), false);
        open_ = virtual_ || trans_->opened();
        return open_;
    }
    bool commit() {
        if (!open_) return false;
        open_ = false;
        return virtual_ || trans_->commit();
    }
    // What the user is told when the begin or the commit failed: the database's reason with it.
    std::string failureMessage() const { return trans_ ? trans_->failureMessage(kDbFailed) : kDbFailed; }
    void rollback() {
        if (!open_) return;
        open_ = false;
        // Inside a block only writes need taking back, and only the block can take them back.
        if (virtual_) {
            if (run_.writeCount() != writesAtBegin_) run_.setRedoWanted(true);
            return;
        }
        trans_.reset();
    }

private:
    CalcRun& run_;
    bool open_ = false;
    bool virtual_ = false;
    std::optional<TransactionGuard> trans_;  // of a payee outside a block
    std::uint64_t writesAtBegin_ = 0;
};

// The end of an accumulation over payees: 0 with the error information cleared when none failed;
// otherwise the collected messages with code 1, and 1 or, when every payee failed and
// `allFailedIsError`, -1.
std::int32_t accumulationResult(IErrorInfo* error, std::int32_t failures, std::int32_t total,
                                const std::string& collected, bool allFailedIsError) {
    if (failures < 1) {
        error->Reset();
        return 0;
    }
    error->SetError(1, collected);
    return allFailedIsError && failures >= total ? -1 : 1;
}

// The end of one payee's records (labour, annual bonus): the payee's nested transaction is taken
// back when every record failed and kept otherwise; 0 when none failed, else 1 with the payee's
// messages (without their last line break), or -1 when the keeping fails.
std::int32_t payeeResult(IErrorInfo* error, PayeeTransaction& trans, std::int32_t failures, std::int32_t total,
                         std::string& collected) {
    dropTrailingCrLf(collected);
    if (failures >= total) {
        trans.rollback();
    } else if (!trans.commit()) {
        error->SetError(1, trans.failureMessage());
        return -1;
    }
    if (failures == 0) return 0;
    error->SetError(1, collected);
    return 1;
}

// Saves one record and clears its flags in a nested transaction of its own, so that a record
// whose saving fails takes back only its own writes. False with the reason in the error information.
bool saveRecord(TYKYJTaxCalcManager& manager, CalcRun& run, IYKYJCalcItem* record, const std::string& nsrid,
                const std::string& code, const std::string& subCode, const std::string& wyid, bool fullDeduction,
                const std::string& remark) {
    PayeeTransaction trans(run);
    bool saved = trans.begin();
    if (!saved) manager.errorInfo()->SetError(1, trans.failureMessage());
    saved = saved && manager.SaveCalcTax(run, record) == 0 &&
            manager.DoRelativeAction(run, nsrid, code, subCode, wyid, fullDeduction, remark) == 0;
    if (saved && !trans.commit()) {
        manager.errorInfo()->SetError(1, trans.failureMessage());
        saved = false;
    }
    if (!saved) trans.rollback();
    return saved;
}

// Each block's savepoint copies the pages it touches that existed before it (the result tables'
// last pages, their indexes' edges) once more, encrypted: larger blocks copy them fewer times,
// while a block that must be done again payee by payee stays short.
constexpr int kBlockSize = 2000;

// Runs `one(index, messages)` for every payee in blocks, each block in one nested transaction: a
// payee who fails appends his message and answers true. A block in which a payee had to take back
// writes is rolled back and run again payee by payee, each in a nested transaction of its own, so
// the counts and messages are those of that second pass.
template <class One>
void inBlocks(CalcRun& run, int count, IProgressView* view, std::int32_t& failures, std::string& collected,
              One&& one) {
    IDBMechanism* db = run.db();
    for (int start = 0; start < count; start += kBlockSize) {
        const int end = std::min(count, start + kBlockSize);
        TransactionGuard trans(db, false);
        const bool block = trans.opened();
        run.setRedoWanted(false);
        run.setBlockMode(block);
        std::int32_t blockFailures = 0;
        std::string blockText;
        try {
            for (int i = start; i < end; ++i) {
                if (one(i, blockText)) ++blockFailures;
                advance(view);
            }
        } catch (...) {
            run.setBlockMode(false);
            run.dropQueuedFlags();
            throw;
        }
        run.setBlockMode(false);
        // The block's flags are cleared before its commit: a failure takes the block back and
        // every payee is done again alone, where the failure is his.
        std::string flagError;
        if (block && !run.redoWanted() && !run.clearQueuedFlags(flagError)) {
            LogError(Format("TYKYJTaxCalcManager 清除计算标志失败，原因：%s。", flagError));
            run.setRedoWanted(true);
        }
        run.dropQueuedFlags();
        if (!block || (!run.redoWanted() && trans.commit())) {
            failures += blockFailures;
            collected += blockText;
            continue;
        }
        trans.rollback();
        run.setRedoWanted(false);
        for (int i = start; i < end; ++i)
            if (one(i, collected)) ++failures;
    }
}

// The texts of a list the caller names payees by, kept as the run's own.
std::vector<std::string> textsOfList(IStringList* list) {
    std::vector<std::string> texts(static_cast<std::size_t>(std::max(0, list->GetCount())));
    for (std::size_t i = 0; i < texts.size(); ++i) list->GetString(static_cast<int>(i), texts[i]);
    return texts;
}

// The host's busy state: 4 from `start` on, 5 on every way out of the accumulation.
class BusyIndicator {
public:
    ~BusyIndicator() { set(5); }
    void start() { set(4); }

private:
    void set(std::int32_t state) {
        try {
            if (!indicator_) GetBusyIndicator(indicator_);
            if (indicator_) indicator_->SetBusyState(state);
        } catch (const std::exception& e) {
            LogError(std::string("[TYKYJTaxCalcManager.AccumulateWage]") + e.what());
        }
    }
    ComPtr<IShareDataInf> indicator_;
};

// ---- statements (table names from the item managers; every value bound) --------------------------

// Whether a detail row is flagged for calculation, as the statements' "GXBZ = ?" with 1 bound
// tells it (1 or 0): a statement that reads every row of the month picks the flagged ones by it.
constexpr const char* kPendingColumn = "QWT_DETAIL_PENDING";

// The columns the per-payee items read from their detail rows. The month's special additional
// deductions and their five components are not read: the cumulative amount (ZXFJKCHJLJ) serves.
const RowColumns& wageColumns() {
    using R = ColumnRead;
    static const RowColumns columns{
        {"SDXM", "SRE", "MSSD", "BQZXKCHJ", "BQQTKCHJ", "JMSE", "YKJSE", "ZYKCDJZE", "ZXFJKCHJLJ", "BZ", kPendingColumn},
        {R::Text, R::Amount, R::Amount, R::Amount, R::Amount, R::Amount, R::Amount, R::Amount, R::Amount, R::Text,
         R::Integer}};
    return columns;
}

// The positions of the wage columns, looked up once: every payee's rows are read by them.
struct WageAt {
    std::size_t sdxm, sre, mssd, zxkc, qtkc, jmse, ykjse, zykcdjze, zxfjkc, bz, pending;
};

const WageAt& wageAt() {
    const RowColumns& c = wageColumns();
    static const WageAt at{c.at("SDXM"), c.at("SRE"),      c.at("MSSD"),     c.at("BQZXKCHJ"), c.at("BQQTKCHJ"),
                           c.at("JMSE"), c.at("YKJSE"),    c.at("ZYKCDJZE"), c.at("ZXFJKCHJLJ"), c.at("BZ"),
                           c.at(kPendingColumn)};
    return at;
}

const RowColumns& labourColumns() {
    using R = ColumnRead;
    static const RowColumns columns{
        {"SDXM", "SRE", "MSSD", "BQQTKCHJ", "JMSE", "YKJSE", "ZYKCDJZE", "FY", "GXBZ", "WYID", "BZ", kPendingColumn},
        {R::Text, R::Amount, R::Amount, R::Amount, R::Amount, R::Amount, R::Amount, R::Amount, R::Integer, R::Text,
         R::Text, R::Integer}};
    return columns;
}

struct LabourAt {
    std::size_t sdxm, sre, mssd, qtkc, jmse, ykjse, zykcdjze, fy, gxbz, wyid, bz, pending;
};

const LabourAt& labourAt() {
    const RowColumns& c = labourColumns();
    static const LabourAt at{c.at("SDXM"),     c.at("SRE"), c.at("MSSD"), c.at("BQQTKCHJ"), c.at("JMSE"), c.at("YKJSE"),
                             c.at("ZYKCDJZE"), c.at("FY"),  c.at("GXBZ"), c.at("WYID"),     c.at("BZ"),
                             c.at(kPendingColumn)};
    return at;
}

const RowColumns& bonusColumns() {
    using R = ColumnRead;
    static const RowColumns columns{
        {"SDXM", "SRE", "DYGZ", "DYGZJCFY", "YGZXJSDYJCFYECE", "MSSD", "BQQTKCHJ", "JMSE", "YKJSE", "ZYKCDJZE",
         kPendingColumn},
        {R::Text, R::Amount, R::Amount, R::Amount, R::Amount, R::Amount, R::Amount, R::Amount, R::Amount,
         R::Amount, R::Integer}};
    return columns;
}

struct BonusAt {
    std::size_t sdxm, sre, dygz, dygzjcfy, ygzxjsdyjcfyece, mssd, qtkc, jmse, ykjse, zykcdjze, pending;
};

const BonusAt& bonusAt() {
    const RowColumns& c = bonusColumns();
    static const BonusAt at{c.at("SDXM"),  c.at("SRE"),      c.at("DYGZ"),     c.at("DYGZJCFY"),
                            c.at("YGZXJSDYJCFYECE"), c.at("MSSD"), c.at("BQQTKCHJ"), c.at("JMSE"),
                            c.at("YKJSE"), c.at("ZYKCDJZE"), c.at(kPendingColumn)};
    return at;
}

// The detail rows of one payee (bound after the agent and month, before what `extra` binds) or,
// for the whole month, every payee's in payee and row order: the order one payee's statement
// gives his rows in. With `rowids` each row's rowid comes last.
std::string detailRowsSql(const std::string& table, const RowColumns& columns, bool onePayee, const char* extra,
                          bool rowids = false) {
    std::string list = "NSRID";
    for (const auto& c : columns.names) list += c == kPendingColumn ? std::string(", GXBZ = 1 AS ") + c : ", " + c;
    if (rowids) list += std::string(", rowid AS ") + kDetailRowidColumn;
    return Format("SELECT %s FROM %s WHERE KJYWRID = ? AND SDYF = ?%s%s%s", list, table,
                  onePayee ? " AND NSRID = ?" : "", extra, onePayee ? "" : " ORDER BY NSRID, rowid");
}

// Every row of the agent's month of a detail table, read by the month's statement (with rowids);
// false with the engine's error.
bool readMonthRows(IDBQuery* query, const std::string& table, const RowColumns& columns, std::int64_t agent,
                   const std::string& month, std::unique_ptr<MonthRows>& rows, std::string& error) {
    if (!query) return false;
    const std::string sql = detailRowsSql(table, columns, false, "", true);
    if (!OpenBound(query, sql, {agent, month}, error)) return false;
    rows = std::make_unique<MonthRows>(columns, true);
    rows->take(query);
    query->Close();
    return true;
}

// One integer the statement answers; false when it cannot be read.
bool integerOf(IDBMechanism* db, const char* sql, std::int64_t& value) {
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string error;
    if (!query || !OpenBound(query.get(), sql, {}, error)) return false;
    bool read = false;
    if (!query->Eof()) {
        ComPtr<IDBRecord> record;
        query->GetRecord(record);
        if (record) {
            value = IntegerAt(record.get(), 0);
            read = true;
        }
    }
    query->Close();
    return read;
}

// The connection's count of rows changed since it opened (every table, triggers and rolled-back
// writes included) and its data version (which moves with another connection's commit).
bool connectionStamp(IDBMechanism* db, std::int64_t& changes, std::int64_t& version) {
    return integerOf(db, "SELECT total_changes()", changes) && integerOf(db, "PRAGMA data_version", version);
}

// The month's rows of one item, handed to the run for one accumulation over the whole month and
// taken back at its end. Not read when the statement fails: each payee then reads his own rows, and
// reports the failure as his. The rows keep their rowids, by which the payees' flags are then
// cleared: the statement reads every row of the month, so that a payee's rows are all the rows his
// flags are cleared on.
class MonthRowsScope {
public:
    MonthRowsScope(CalcRun& run, CalcItemKind kind) : run_(run), kind_(kind) {}
    ~MonthRowsScope() { run_.setMonthRows(kind_, nullptr); }
    MonthRowsScope(const MonthRowsScope&) = delete;
    MonthRowsScope& operator=(const MonthRowsScope&) = delete;

    // The rows read, kept by the run; null when the statement failed. Rows handed over read with
    // the same statement serve instead while the connection has changed nothing since.
    const MonthRows* read(const RowColumns& columns, const char* tag, HandedWageRows* handed = nullptr) {
        std::unique_ptr<MonthRows> rows;
        if (handed && handed->rows && handed->fits(run_.db(), run_.agent(), run_.month(), run_.table(kind_))) {
            rows = std::move(handed->rows);
        } else {
            std::string error;
            if (!readMonthRows(run_.newQuery().get(), run_.table(kind_), columns, run_.agent(), run_.month(), rows,
                               error)) {
                LogError(Format(std::string(tag) + kSqlFailedLog,
                                detailRowsSql(run_.table(kind_), columns, false, "", true), error));
                return nullptr;
            }
        }
        const MonthRows* kept = rows.get();
        run_.setMonthRows(kind_, std::move(rows));
        return kept;
    }

    // The payees the caller names or, when he names none, those of the whole month: the ones
    // flagged in the item's table, given by its month's rows read here (every row is visited either
    // way, and the payees' rows are wanted next), and those flagged in the previous-period table.
    // False with the error information set.
    bool payees(TYKYJTaxCalcManager& manager, IStringList* named, const RowColumns& columns, std::size_t flag,
                const char* tag, std::vector<std::string>& ids, HandedWageRows* handed = nullptr) {
        if (named && named->GetCount() > 0) {
            ids = textsOfList(named);
            return true;
        }
        const MonthRows* month = read(columns, tag, handed);
        if (!month) return manager.QueryNsrNeedCalcTax(run_, run_.table(kind_), ids);
        std::vector<std::string> flagged = month->flaggedPayees(flag);
        return manager.QueryNsrNeedCalcTax(run_, run_.table(kind_), ids, &flagged);
    }

private:
    CalcRun& run_;
    CalcItemKind kind_;
};

// ---- the per-row items ---------------------------------------------------------------------------

// The statement of a per-row item over its detail table (internal-retirement compensation: joined
// with the month's normal wage as DYGZ); every column named as the item's fill reads it.
std::string rowItemSql(CalcRun& run, CalcItemKind kind, const std::vector<std::string>& columns, SqlValues& values) {
    const std::string& table = run.table(kind);
    if (kind != CalcItemKind::NTBC) {
        values = {run.agent(), run.month(), std::int64_t{1}};
        std::string list = "NSRID";
        for (const auto& c : columns) list += ", " + c;
        return Format("SELECT %s FROM %s WHERE KJYWRID = ? AND SDYF = ? AND GXBZ = ? ", list, table);
    }
    const std::string inner =
        Format("SELECT KJYWRID, NSRID, SRE FROM %s WHERE KJYWRID = ?  AND SDYF = ? AND SDXM = ?",
               run.table(CalcItemKind::Wage));
    values = {run.agent(), run.month(), run.normalWageCode(), run.agent(), run.month(), std::int64_t{1}};
    std::string list = "A.NSRID AS NSRID";
    for (const auto& c : columns) list += c == "DYGZ" ? ", ifnull(B.SRE, 0.00) AS DYGZ" : ", A." + c + " AS " + c;
    return Format("SELECT %s FROM %s A LEFT JOIN (%s) B ON A.KJYWRID = B.KJYWRID AND A.NSRID = B.NSRID "
                  " WHERE A.KJYWRID = ? AND A.SDYF = ? AND A.GXBZ = ? ",
                  list, table, inner);
}

// Whether the item's detail table holds a flagged row of the month; true when that cannot be
// told, so that the item's own statement runs and reports. A month without such rows is the usual
// case, and the statement of the internal-retirement item reads the month's normal wages whole
// before it finds that its own table has nothing to give.
bool anyFlaggedRow(CalcRun& run, CalcItemKind kind) {
    ComPtr<IDBQuery> query = run.newQuery();
    std::string error;
    const std::string sql = "SELECT 1 FROM " + run.table(kind) + " WHERE KJYWRID = ? AND SDYF = ? AND GXBZ = ? LIMIT 1";
    if (!OpenBound(query.get(), sql, {run.agent(), run.month(), std::int64_t{1}}, error)) return true;
    const bool any = !query->Eof();
    query->Close();
    return any;
}

// The receipt modes and reasons of the annuity's dictionaries.
RowFillCodes annuityCodes() {
    RowFillCodes codes;
    auto dicts = GetCodeDictService();
    ComPtr<INJLQFSCodeDict> modes;
    ComPtr<INJLQYYCodeDict> reasons;
    if (dicts) {
        dicts->GetNJLQFSCodeDict(modes);
        dicts->GetNJLQYYCodeDict(reasons);
    }
    if (modes) {
        modes->GetMonthlyCode(codes.monthly);
        modes->GetQuarterlyCode(codes.quarterly);
        modes->GetYearlyCode(codes.yearly);
    }
    if (reasons) reasons->GetEmigrationOrDeathCode(codes.emigrationOrDeath);
    return codes;
}

// The common body of the eight per-row accumulations. They write inside the run's transaction;
// each row's saving is a nested transaction of its own, so a row that fails keeps nothing.
std::int32_t accumulateRows(TYKYJTaxCalcManager& manager, CalcRun& run, CalcItemKind kind, std::int32_t& total,
                            std::int32_t& failures, IProgressView* progress) {
    const ItemFacts& item = FactsOf(kind);
    TraceScope trace(item.accumulateTag);
    std::int32_t result = -1;
    IErrorInfo* error = manager.errorInfo();
    error->Reset();
    failures = 0;
    total = 0;
    try {
        auto view = ViewOr(progress);
        if (!ItemManagerOf(kind)) {
            const std::string text = factoryError();
            error->SetError(1, text);
            LogError(std::string(item.accumulateTag) + " " + (item.missingText ? item.missingText : "") + text);
            return -1;
        }
        if (!anyFlaggedRow(run, kind)) return 0;
        const RowFillCodes codes = kind == CalcItemKind::NJLQ ? annuityCodes() : RowFillCodes();
        const std::vector<std::string> columns = ColumnNames(item.columns);

        SqlValues values;
        const std::string sql = rowItemSql(run, kind, columns, values);
        ComPtr<IDBQuery> query = run.newQuery();
        std::string dbError;
        if (!OpenBound(query.get(), sql, values, dbError)) {
            error->SetError(1, DbFailureMessage(kDbFailed, dbError));
            LogError(Format(std::string(item.accumulateTag) + kSqlFailedLog, sql, dbError));
            return -1;
        }
        // Every row first, so that no statement writes while the detail table is being read.
        const RowColumns shape{columns, std::vector<ColumnRead>(columns.size(), item.readsTexts ? ColumnRead::Both
                                                                                                 : ColumnRead::Amount)};
        const std::vector<DetailRow> rows = ReadDetailRows(query.get(), shape);
        query->Close();
        query = nullptr;

        total = static_cast<std::int32_t>(rows.size());
        if (rows.empty()) return 0;
        const std::string code = run.code(kind);
        std::string collected;
        for (const DetailRow& row : rows) {
            auto payee = run.findPayee(row.nsrid());
            if (!payee) {
                // The payee is named, so that the failure list says whose row it was.
                ++failures;
                collected += Format(kNoPayeeMsg, row.nsrid()) + kCrLf;
                advance(view.get());
                continue;
            }
            ComPtr<TYKYJCalcItem> record = kind == CalcItemKind::TQTX ? run.newItem(kind) : run.newItem(code);
            if (!record) throw std::runtime_error(Format("所得项目代码%s无对应计算类。", code));
            record->SetNsrItem(payee.get());

            std::string message;
            if (!item.fill(codes, record.get(), row, message)) {
                ++failures;
                collected += message + kCrLf;
            } else if (record->CalcTax(std::string()) != 0) {
                ++failures;
                collected += lastErrorOf(record.get()) + kCrLf;
            } else {
                std::string sdxm;
                record->GetSDXM(sdxm);
                if (!saveRecord(manager, run, record.get(), row.nsrid(), sdxm, std::string(), std::string(), false,
                                std::string())) {
                    ++failures;
                    collected += MessageOf(error) + kCrLf;
                }
            }
            advance(view.get());
        }
        if (failures < 1) {
            result = 0;
        } else {
            error->SetError(1, collected);
            result = item.allFailedIsError && failures >= total ? -1 : 1;
        }
    } catch (const std::exception& e) {
        result = ReportCaught(error, item.accumulateTag, e.what());
    } catch (...) {
        result = ReportCaught(error, item.accumulateTag, kUnknownException);
    }
    return result;
}

}  // namespace

// ---- wages ---------------------------------------------------------------------------------------

std::int32_t TYKYJTaxCalcManager::AccumulateWage(CalcRun& run, IStringList* nsrids, const std::string& params,
                                                 IQWT_YKYJ_Jcfy6wItems* jcfyList, IProgressView* progress,
                                                 std::int32_t& failures, std::int32_t& total) {
    static constexpr const char* kTag = "TYKYJTaxCalcManager.AccumulateWage";
    TraceScope trace(kTag);
    std::int32_t result = -1;
    errorInfo_->Reset();
    failures = 0;
    total = 0;
    BusyIndicator busy;
    try {
        auto view = ViewOr(progress);
        if (!ItemManagerOf(CalcItemKind::Wage)) {
            const std::string text = factoryError();
            errorInfo_->SetError(1, text);
            LogError(std::string(kTag) + " 调用工资薪金填写管理类失败：" + text);
            return -1;
        }
        view->SetText("正在查询工资薪金所得待计税人员，请稍候...");
        std::vector<std::string> ids;
        MonthRowsScope monthRows(run, CalcItemKind::Wage);
        // The rows the step's download and save read serve once, whether or not they still fit.
        std::unique_ptr<HandedWageRows> handed = std::move(handedWageRows_);
        if (!monthRows.payees(*this, nsrids, wageColumns(), wageAt().pending, kTag, ids, handed.get())) return -1;
        if (!LoadAmendJcfy(run, run.code(CalcItemKind::Wage))) return -1;

        view->SetText("正在加载往月累计数据，请稍候...");
        auto pretax = GetPreviousTaxManager();
        if (!pretax) {
            errorInfo_->SetError(1, factoryError());
            return -1;
        }
        // The list the step's download saved just before is the table's month as it stands.
        ComPtr<IYKYJPreviousTaxItems> previous(run.storedPrevious());
        if (!previous && pretax->LoadData(previous, view.get()) != 0) {
            ComPtr<IErrorInfo> cause;
            pretax->GetErrorInfo(cause);
            if (cause) errorInfo_->Assign(cause.get());
            return -1;
        }

        busy.start();
        view->SetText("正在计算工资薪金所得税款，请稍候...");
        const int count = static_cast<int>(ids.size());
        total = count;
        const std::string normalWage = run.normalWageCode();
        std::string collected;
        inBlocks(run, count, view.get(), failures, collected, [&](int i, std::string& messages) {
            const std::string& id = ids[i];
            ComPtr<IQWT_YKYJ_Jcfy6wItem> entry;
            if (jcfyList) jcfyList->FindByNsrid(id, entry);
            ComPtr<IYKYJPreviousTaxItem> before;
            if (previous) previous->FindItem(id, normalWage, before);
            // A payee whose failure leaves no message of its own must not repeat the last one.
            errorInfo_->Reset();
            if (DoCalcSingleNsrForWage(run, id, before.get(), entry.get(), params) == 0) return false;
            messages += MessageOf(errorInfo_.get()) + kCrLf;
            return true;
        });
        result = accumulationResult(errorInfo_.get(), failures, total, collected, false);
    } catch (const std::exception& e) {
        result = ReportCaught(errorInfo_.get(), kTag, e.what());
    } catch (...) {
        result = ReportCaught(errorInfo_.get(), kTag, kUnknownException);
    }
    return result;
}

namespace {

// One payee's wage in parts, one split per income sub-item: the payee's result is shared over
// them by their income.
struct PayeeWageSplits {
    ComPtr<TYKYJSplitItems> list = makeCom<TYKYJSplitItems>();
    std::vector<ComPtr<IYKYJSplitItem>> items;  // in the order added; the last takes the rest
    Currency totalIncome;
    std::string remark;  // the last row's
};

// The amounts a part of the payee's wage (a row's split, the earlier months) adds to a whole.
template <class Whole, class Part>
void addWagePart(Whole* whole, Part* part) {
    whole->SetSRE(whole->GetSRE() + part->GetSRE());
    whole->SetMSSR(whole->GetMSSR() + part->GetMSSR());
    whole->SetZXKC(whole->GetZXKC() + part->GetZXKC());
    whole->SetQTKC(whole->GetQTKC() + part->GetQTKC());
    whole->SetJMSE(whole->GetJMSE() + part->GetJMSE());
    whole->SetYKJSE(whole->GetYKJSE() + part->GetYKJSE());
    whole->SetZYKCDJZE(whole->GetZYKCDJZE() + part->GetZYKCDJZE());
}

// The payee's flagged wage rows: the month's, read once for the run, or read here into `own`. False
// with the error information set when the query fails.
bool payeeWageRows(TYKYJTaxCalcManager& manager, CalcRun& run, const std::string& nsrid, std::vector<DetailRow>& own,
                   std::span<const DetailRow>& rows) {
    if (const MonthRows* month = run.monthRows(CalcItemKind::Wage)) {
        rows = month->of(nsrid);
        return true;
    }
    ComPtr<IDBQuery> query;
    if (!manager.DoExecuteQuery(run, detailRowsSql(run.table(CalcItemKind::Wage), wageColumns(), true, ""),
                                {run.agent(), run.month(), nsrid}, query))
        return false;
    own = ReadDetailRows(query.get(), wageColumns());
    query->Close();
    rows = own;
    return true;
}

// A split per row, each row's amounts added to the payee's wage.
void splitWageRows(CalcRun& run, INsrItem* payee, std::span<const DetailRow> rows, IYKYJCalcItem* wage,
                   PayeeWageSplits& splits) {
    const WageAt& at = wageAt();
    for (const DetailRow& r : rows) {
        ComPtr<IYKYJSplitItem> split = makeCom<TYKYJSplitItem>();
        split->SetKJYWRID(static_cast<std::int32_t>(run.agent()));
        split->SetNsrItem(payee);
        split->SetSDYF(run.month());
        split->SetSDXM(r.textAt(at.sdxm));
        split->SetSRE(r.amountAt(at.sre));
        split->SetMSSR(r.amountAt(at.mssd));
        split->SetZXKC(r.amountAt(at.zxkc));
        split->SetQTKC(r.amountAt(at.qtkc));
        split->SetJMSE(r.amountAt(at.jmse));
        split->SetYKJSE(r.amountAt(at.ykjse));
        split->SetZYKCDJZE(r.amountAt(at.zykcdjze));
        split->SetZXFJKC(r.amountAt(at.zxfjkc));
        splits.remark = r.textAt(at.bz);
        splits.list->Add(split.get());
        splits.items.push_back(split);
        splits.totalIncome += split->GetSRE();
        addWagePart(wage, split.get());
        wage->SetZXFJKC(wage->GetZXFJKC() + split->GetZXFJKC());
    }
}

// The earlier months join the payee's wage and the split of their sub-item, which is made when
// this month has no row of it.
void addEarlierWage(CalcRun& run, INsrItem* payee, IYKYJPreviousTaxItem* previous, IYKYJCalcItem* wage,
                    PayeeWageSplits& splits) {
    addWagePart(wage, previous);
    wage->SetJCFY(previous->GetJCFY());

    std::string previousCode;
    previous->GetSDXM(previousCode);
    ComPtr<IYKYJSplitItem> target;
    splits.list->FindBySDXM(previousCode, target);
    if (!target) {
        ComPtr<INsrItem> previousPayee;
        previous->GetNsrItem(previousPayee);
        target = makeCom<TYKYJSplitItem>();
        target->SetKJYWRID(previous->GetKJYWRID());
        target->SetSDXM(previousCode);
        target->SetNsrItem(previousPayee ? previousPayee.get() : payee);
        target->SetSDYF(run.month());
        target->SetStatus(1);
        splits.list->Add(target.get());
        splits.items.push_back(target);
    }
    splits.totalIncome += previous->GetSRE();
    addWagePart(target.get(), previous);
}

// The shares of the taxable income and the taxes; the last split takes the rest, so that the
// splits add up to the payee's amounts to the cent. The split of the smallest sub-item carries
// the deduction and the quick deduction.
void shareWageResult(IYKYJCalcItem* wage, const std::string& smallest, PayeeWageSplits& splits) {
    Currency sumYnssde, sumYnse, sumYingkjse, sumYbtse;
    const std::size_t n = splits.items.size();
    for (std::size_t i = 0; i < n; ++i) {
        IYKYJSplitItem* split = splits.items[i].get();
        std::string code;
        split->GetSDXM(code);
        if (sameText(code, smallest)) {
            split->SetJCFY(wage->GetJCFY());
            split->SetSSKCS(wage->GetSSKCS());
        }
        split->SetSL(wage->GetSL());
        if (i == n - 1 && i > 0) {
            split->SetYNSSDE(wage->GetYNSSDE() - sumYnssde);
            split->SetYNSE(wage->GetYNSE() - sumYnse);
            split->SetYINGKJSE(wage->GetYINGKJSE() - sumYingkjse);
            split->SetYBTSE(wage->GetYBTSE() - sumYbtse);
        } else {
            const Currency part = split->GetSRE();
            split->SetYNSSDE(ShareOf(wage->GetYNSSDE(), part, splits.totalIncome));
            split->SetYNSE(ShareOf(wage->GetYNSE(), part, splits.totalIncome));
            split->SetYINGKJSE(ShareOf(wage->GetYINGKJSE(), part, splits.totalIncome));
            split->SetYBTSE(ShareOf(wage->GetYBTSE(), part, splits.totalIncome));
            sumYnssde += split->GetYNSSDE();
            sumYnse += split->GetYNSE();
            sumYingkjse += split->GetYINGKJSE();
            sumYbtse += split->GetYBTSE();
        }
    }
}

// Only the payee's flags of the item cleared, in a nested transaction: his flagged rows are gone
// and no result is stored. 0, or -1 with the error information set.
std::int32_t clearPayeeFlags(TYKYJTaxCalcManager& manager, CalcRun& run, const std::string& nsrid,
                             const std::string& code) {
    PayeeTransaction trans(run);
    if (!trans.begin()) {
        manager.errorInfo()->SetError(1, trans.failureMessage());
        return -1;
    }
    std::int32_t result =
        manager.DoRelativeAction(run, nsrid, code, std::string(), std::string(), false, std::string());
    if (result == 0 && !trans.commit()) {
        manager.errorInfo()->SetError(1, trans.failureMessage());
        result = -1;
    }
    return result;
}

// The payee's wage result and splits saved and his flags cleared, in a transaction of their own,
// nested in the run's while one is open. 0, or -1 with the error information set.
std::int32_t savePayeeWage(TYKYJTaxCalcManager& manager, CalcRun& run, const std::string& nsrid,
                           IYKYJCalcItem* wage, const PayeeWageSplits& splits, IQWT_YKYJ_Jcfy6wItem* entry) {
    PayeeTransaction trans(run);
    if (!trans.begin()) {
        manager.errorInfo()->SetError(1, trans.failureMessage());
        return -1;
    }
    const bool fullDeduction = entry && entry->GetSFKC() == 1;
    if (manager.SaveCalcTax(run, wage) != 0 || manager.SaveSplitTax(run, splits.list.get()) != 0 ||
        manager.DoRelativeAction(run, nsrid, run.code(CalcItemKind::Wage), std::string(), std::string(),
                                 fullDeduction, splits.remark) != 0)
        return -1;
    if (trans.commit()) return 0;
    manager.errorInfo()->SetError(1, trans.failureMessage());
    return -1;
}

}  // namespace

std::int32_t TYKYJTaxCalcManager::DoCalcSingleNsrForWage(CalcRun& run, const std::string& nsrid,
                                                         IYKYJPreviousTaxItem* previous, IQWT_YKYJ_Jcfy6wItem* entry,
                                                         const std::string& params) {
    static constexpr const char* kTag = "TYKYJTaxCalcManager.DoCalcSingleNsrForWage";
    TraceScope trace(kTag);
    try {
        auto payee = run.findPayee(nsrid);
        if (!payee) {
            const std::string message = Format(kNoPayeeMsg, nsrid);
            errorInfo_->SetError(1, message);
            LogError(std::string(kTag) + " " + message);
            return -1;
        }
        const std::string wageCode = run.code(CalcItemKind::Wage);
        std::vector<DetailRow> own;
        std::span<const DetailRow> rows;
        if (!payeeWageRows(*this, run, nsrid, own, rows)) return -1;

        ComPtr<IYKYJCalcItem> wage = run.newItem(wageCode);
        if (!wage) throw std::runtime_error(Format("所得项目代码%s无对应计算类。", wageCode));
        wage->SetNsrItem(payee.get());
        PayeeWageSplits splits;
        splitWageRows(run, payee.get(), rows, wage.get(), splits);
        // The flagged rows are gone: the flags are cleared and no result is stored.
        if (splits.items.empty()) return clearPayeeFlags(*this, run, nsrid, wageCode);
        if (previous) addEarlierWage(run, payee.get(), previous, wage.get(), splits);

        // This payee's own copy: the options set for him (SFKC6W, JCFY) reach no one else.
        std::string payeeParams = params;
        PrepareCalcParams(run, wage.get(), payeeParams, entry);
        if (wage->CalcTax(payeeParams) != 0) {
            ComPtr<IErrorInfo> cause;
            wage->GetLastError(cause);
            if (cause) errorInfo_->Assign(cause.get());
            return -1;
        }

        std::string smallest;
        FilteMinSDXM(splits.list.get(), smallest);
        if (smallest.empty()) return -1;
        shareWageResult(wage.get(), smallest, splits);
        return savePayeeWage(*this, run, nsrid, wage.get(), splits, entry);
    } catch (const std::exception& e) {
        return ReportCaught(errorInfo_.get(), kTag, e.what());
    } catch (...) {
        return ReportCaught(errorInfo_.get(), kTag, kUnknownException);
    }
}

// ---- labour remuneration -------------------------------------------------------------------------

std::int32_t TYKYJTaxCalcManager::AccumulateNonWage(CalcRun& run, IStringList* nsrids, const std::string& params,
                                                    IQWT_YKYJ_Jcfy6wItems* jcfyList, IProgressView* progress,
                                                    std::int32_t& failures, std::int32_t& total) {
    static constexpr const char* kTag = "TYKYJTaxCalcManager.AccumulateNonWage";
    TraceScope trace(kTag);
    std::int32_t result = -1;
    errorInfo_->Reset();
    failures = 0;
    total = 0;
    try {
        auto view = ViewOr(progress);
        if (!ItemManagerOf(CalcItemKind::Labor)) {
            const std::string text = factoryError();
            errorInfo_->SetError(1, text);
            LogError(std::string(kTag) + " 调用劳务报酬填写管理类失败：" + text);
            return -1;
        }
        std::vector<std::string> ids;
        MonthRowsScope monthRows(run, CalcItemKind::Labor);
        if (!monthRows.payees(*this, nsrids, labourColumns(), labourAt().pending, kTag, ids)) return -1;
        if (!LoadAmendJcfy(run, ItemCode(&ISDXMCodeDict::Get0402DM))) return -1;

        auto pretax = GetPreviousTaxManager();
        if (!pretax) {
            errorInfo_->SetError(1, factoryError());
            return -1;
        }
        // Without a payee to calculate the previous months' list is not read at all.
        ComPtr<IYKYJPreviousTaxItems> previous;
        if (!ids.empty() && pretax->LoadData(previous, view.get()) != 0) {
            ComPtr<IErrorInfo> cause;
            pretax->GetErrorInfo(cause);
            if (cause) errorInfo_->Assign(cause.get());
            return -1;
        }

        const int count = static_cast<int>(ids.size());
        total = count;
        std::string collected;
        inBlocks(run, count, view.get(), failures, collected, [&](int i, std::string& messages) {
            const std::string& id = ids[i];
            ComPtr<IQWT_YKYJ_Jcfy6wItem> entry;
            if (jcfyList) jcfyList->FindByNsrid(id, entry);
            std::int32_t payeeFailures = 0, payeeTotal = 0;
            errorInfo_->Reset();
            if (DoCalcSingleNsrForNonWage(run, id, params, entry.get(), previous.get(), std::string(), payeeFailures,
                                          payeeTotal) == 0)
                return false;
            messages += MessageOf(errorInfo_.get()) + kCrLf;
            return true;
        });
        result = accumulationResult(errorInfo_.get(), failures, total, collected, true);
    } catch (const std::exception& e) {
        result = ReportCaught(errorInfo_.get(), kTag, e.what());
    } catch (...) {
        result = ReportCaught(errorInfo_.get(), kTag, kUnknownException);
    }
    return result;
}

std::int32_t TYKYJTaxCalcManager::DoCalcSingleNsrForNonWage(CalcRun& run, const std::string& nsrid,
                                                            const std::string& params,
                                                            IQWT_YKYJ_Jcfy6wItem* entry,
                                                            IYKYJPreviousTaxItems* previous, const std::string& sdxm,
                                                            std::int32_t& failures, std::int32_t& total) {
    static constexpr const char* kTag = "TYKYJTaxCalcManager.DoCalcSingleNsrForNonWage";
    TraceScope trace(kTag);
    std::int32_t result = -1;
    try {
        auto payee = run.findPayee(nsrid);
        if (!payee) {
            const std::string message = Format(kNoPayeeMsg, nsrid);
            errorInfo_->SetError(1, message);
            LogError(std::string(kTag) + " " + message);
            return -1;
        }
        const bool withCode = !sdxm.empty();
        std::vector<DetailRow> own;
        std::span<const DetailRow> rows;
        const MonthRows* month = withCode ? nullptr : run.monthRows(CalcItemKind::Labor);
        if (month) {
            rows = month->of(nsrid);
        } else {
            const std::string sql = detailRowsSql(run.table(CalcItemKind::Labor), labourColumns(), true,
                                                  withCode ? " AND SDXM = ?" : "");
            SqlValues values{run.agent(), run.month(), nsrid};
            if (withCode) values.emplace_back(sdxm);
            ComPtr<IDBQuery> query = run.newQuery();
            std::string dbError;
            if (!OpenBound(query.get(), sql, values, dbError)) {
                errorInfo_->SetError(1, DbFailureMessage(kDbFailed, dbError));
                LogError(Format(std::string(kTag) + kSqlFailedLog, sql, dbError));
                return -1;
            }
            own = ReadDetailRows(query.get(), labourColumns());
            query->Close();
            rows = own;
        }

        // Each record keeps its own copy of the parameters: what PrepareCalcParams sets for one
        // continuous sub-item reaches no other record.
        std::vector<std::pair<ComPtr<IYKYJCalcItem>, std::string>> selected;
        bool anyRow = false;
        std::string remark;
        ComPtr<IYKYJPreviousTaxItem> lastPrevious;
        const LabourAt& at = labourAt();
        for (const DetailRow& r : rows) {
            anyRow = true;
            const std::string& code = r.textAt(at.sdxm);
            ComPtr<IYKYJCalcItem> item = run.newItem(code);
            if (!item) {
                LogError(Format("%s 所得项目代码%s无对应计算类。", kTag, code));
                continue;
            }
            item->SetSDZM(code);
            item->SetNsrItem(payee.get());
            item->SetSRE(r.amountAt(at.sre));
            item->SetMSSR(r.amountAt(at.mssd));
            item->SetQTKC(r.amountAt(at.qtkc));
            item->SetJMSE(r.amountAt(at.jmse));
            item->SetYKJSE(r.amountAt(at.ykjse));
            item->SetZYKCDJZE(r.amountAt(at.zykcdjze));
            item->SetFY(r.amountAt(at.fy));
            item->SetStatus(static_cast<std::uint32_t>(r.integerAt(at.gxbz)));
            item->SetWYID(r.textAt(at.wyid));
            remark = r.textAt(at.bz);
            std::string itemParams = params;
            if (run.isContinuousLabour(code) && previous) {
                lastPrevious = nullptr;
                previous->FindItem(nsrid, code, lastPrevious);
                if (IYKYJPreviousTaxItem* p = lastPrevious.get()) {
                    item->SetSRE(item->GetSRE() + p->GetSRE());
                    item->SetFY(item->GetFY() + p->GetFY());
                    item->SetMSSR(item->GetMSSR() + p->GetMSSR());
                    item->SetZXKC(item->GetZXKC() + p->GetZXKC());
                    item->SetQTKC(item->GetQTKC() + p->GetQTKC());
                    item->SetJMSE(item->GetJMSE() + p->GetJMSE());
                    item->SetZYKCDJZE(item->GetZYKCDJZE() + p->GetZYKCDJZE());
                    item->SetYKJSE(item->GetYKJSE() + p->GetYKJSE());
                    item->SetJCFY(p->GetJCFY());
                }
                PrepareCalcParams(run, item.get(), itemParams, entry);
                item->SetStatus(1);
            }
            if (item->GetStatus() == 1 || (lastPrevious && lastPrevious->GetGXBZ() == 1))
                selected.emplace_back(item, std::move(itemParams));
        }

        if (!anyRow || selected.empty()) return clearPayeeFlags(*this, run, nsrid, run.code(CalcItemKind::Labor));
        PayeeTransaction trans(run);

        failures = 0;
        total = static_cast<std::int32_t>(selected.size());
        std::string collected;
        if (!trans.begin()) {
            errorInfo_->SetError(1, trans.failureMessage());
            return -1;
        }
        const bool fullDeduction = entry && entry->GetSFKC() == 1;
        for (auto& [item, itemParams] : selected) {
            if (item->CalcTax(itemParams) != 0) {
                ++failures;
                collected += lastErrorOf(item.get()) + kCrLf;
                continue;
            }
            std::string code, subCode, wyid;
            item->GetSDXM(code);
            item->GetSDZM(subCode);
            item->GetWYID(wyid);
            if (!saveRecord(*this, run, item.get(), nsrid, code, subCode, wyid, fullDeduction, remark)) {
                ++failures;
                collected += MessageOf(errorInfo_.get()) + kCrLf;
            }
        }
        result = payeeResult(errorInfo_.get(), trans, failures, total, collected);
    } catch (const std::exception& e) {
        result = ReportCaught(errorInfo_.get(), kTag, e.what());
    } catch (...) {
        result = ReportCaught(errorInfo_.get(), kTag, kUnknownException);
    }
    return result;
}

// ---- annual one-off bonus ------------------------------------------------------------------------

std::int32_t TYKYJTaxCalcManager::AccumulateQNJ(CalcRun& run, std::int32_t& total, std::int32_t& failures,
                                                IProgressView* progress) {
    static constexpr const char* kTag = "TYKYJTaxCalcManager.AccumulateQNJ";
    TraceScope trace(kTag);
    std::int32_t result = -1;
    errorInfo_->Reset();
    failures = 0;
    total = 0;
    try {
        auto view = ViewOr(progress);
        if (!ItemManagerOf(CalcItemKind::QNJ)) {
            const std::string text = factoryError();
            errorInfo_->SetError(1, text);
            LogError(std::string(kTag) + " 调用全年奖填写管理类失败：" + text);
            return -1;
        }
        // Every row of the month with its rowid, the flagged ones picked by the payee: his flags are
        // then cleared by rowid, on the very rows a statement by payee would clear.
        std::vector<std::string> ids;
        MonthRowsScope monthRows(run, CalcItemKind::QNJ);
        if (!monthRows.payees(*this, nullptr, bonusColumns(), bonusAt().pending, kTag, ids)) return -1;
        const int count = static_cast<int>(ids.size());
        total = count;
        std::string collected;
        inBlocks(run, count, view.get(), failures, collected, [&](int i, std::string& messages) {
            const std::string& id = ids[i];
            std::int32_t payeeTotal = 0, payeeFailures = 0;
            errorInfo_->Reset();
            if (DoCalcSingleNsrForQNJ(run, id, payeeTotal, std::string(), payeeFailures) == 0) return false;
            messages += MessageOf(errorInfo_.get()) + kCrLf;
            return true;
        });
        result = accumulationResult(errorInfo_.get(), failures, total, collected, true);
    } catch (const std::exception& e) {
        result = ReportCaught(errorInfo_.get(), kTag, e.what());
    } catch (...) {
        result = ReportCaught(errorInfo_.get(), kTag, kUnknownException);
    }
    return result;
}

std::int32_t TYKYJTaxCalcManager::DoCalcSingleNsrForQNJ(CalcRun& run, const std::string& nsrid, std::int32_t& total,
                                                        const std::string& sdxm, std::int32_t& failures) {
    static constexpr const char* kTag = "TYKYJTaxCalcManager.DoCalcSingleNsrForQNJ";
    TraceScope trace(kTag);
    std::int32_t result = -1;
    try {
        auto payee = run.findPayee(nsrid);
        if (!payee) {
            const std::string message = Format(kNoPayeeMsg, nsrid);
            errorInfo_->SetError(1, message);
            LogError(std::string(kTag) + " " + message);
            return -1;
        }
        const bool withCode = !sdxm.empty();
        std::vector<DetailRow> own;
        std::span<const DetailRow> rows;
        const MonthRows* month = withCode ? nullptr : run.monthRows(CalcItemKind::QNJ);
        if (month) {
            rows = month->of(nsrid);
        } else {
            const std::string sql = detailRowsSql(run.table(CalcItemKind::QNJ), bonusColumns(), true,
                                                  withCode ? " AND GXBZ = ? AND SDXM = ?" : " AND GXBZ = ?");
            SqlValues values{run.agent(), run.month(), nsrid, std::int64_t{1}};
            if (withCode) values.emplace_back(sdxm);
            ComPtr<IDBQuery> query = run.newQuery();
            std::string dbError;
            if (!OpenBound(query.get(), sql, values, dbError)) {
                errorInfo_->SetError(1, DbFailureMessage(kDbFailed, dbError));
                LogError(std::string(kTag) + Format(kSqlFailedLog, sql, dbError));
                return -1;
            }
            own = ReadDetailRows(query.get(), bonusColumns());
            query->Close();
            rows = own;
        }
        std::vector<ComPtr<IYKYJCalcItem>> items;
        const BonusAt& at = bonusAt();
        for (const DetailRow& r : rows) {
            if (r.integerAt(at.pending) != 1) continue;  // the month's rows hold the calculated ones too
            const std::string& code = r.textAt(at.sdxm);
            ComPtr<IYKYJCalcItem> item = run.newItem(code);
            if (!item) throw std::runtime_error(Format("所得项目代码%s无对应计算类。", code));
            item->SetNsrItem(payee.get());
            item->SetSRE(r.amountAt(at.sre));
            item->SetDYGZ(r.amountAt(at.dygz));
            item->SetDYGZJCFY(r.amountAt(at.dygzjcfy));
            item->SetYGZXJSDYJCFYECE(r.amountAt(at.ygzxjsdyjcfyece));
            item->SetMSSR(r.amountAt(at.mssd));
            item->SetKCXMHJ(r.amountAt(at.qtkc));
            item->SetJMSE(r.amountAt(at.jmse));
            item->SetYKJSE(r.amountAt(at.ykjse));
            item->SetZYKCDJZE(r.amountAt(at.zykcdjze));
            items.push_back(item);
        }

        failures = 0;
        total = static_cast<std::int32_t>(items.size());
        std::string collected;
        PayeeTransaction trans(run);
        if (!trans.begin()) {
            errorInfo_->SetError(1, trans.failureMessage());
            return -1;
        }
        for (auto& item : items) {
            if (item->CalcTax(std::string()) != 0) {
                ++failures;
                collected += lastErrorOf(item.get()) + kCrLf;
                continue;
            }
            std::string code;
            item->GetSDXM(code);
            if (!saveRecord(*this, run, item.get(), nsrid, code, std::string(), std::string(), false,
                            std::string())) {
                ++failures;
                collected += MessageOf(errorInfo_.get()) + kCrLf;
            }
        }
        // The accumulation puts its own line break after this payee's text.
        result = payeeResult(errorInfo_.get(), trans, failures, total, collected);
    } catch (const std::exception& e) {
        result = ReportCaught(errorInfo_.get(), kTag, e.what());
    } catch (...) {
        result = ReportCaught(errorInfo_.get(), kTag, kUnknownException);
    }
    return result;
}

// ---- the per-row items ---------------------------------------------------------------------------

std::int32_t TYKYJTaxCalcManager::AccumulateJCHT(CalcRun& run, std::int32_t& total, std::int32_t& failures,
                                                 IProgressView* progress) {
    return accumulateRows(*this, run, CalcItemKind::JCLDHTYCXBC, total, failures, progress);
}

std::int32_t TYKYJTaxCalcManager::AccumulateYQFZESR(CalcRun& run, std::int32_t& total, std::int32_t& failures,
                                                    IProgressView* progress) {
    return accumulateRows(*this, run, CalcItemKind::YQFZRSR, total, failures, progress);
}

std::int32_t TYKYJTaxCalcManager::AccumulateDWDJXZGSF(CalcRun& run, std::int32_t& total, std::int32_t& failures,
                                                      IProgressView* progress) {
    return accumulateRows(*this, run, CalcItemKind::DWDJXZGSF, total, failures, progress);
}

std::int32_t TYKYJTaxCalcManager::AccumulateSSDYXSYYLJ(CalcRun& run, std::int32_t& total, std::int32_t& failures,
                                                       IProgressView* progress) {
    return accumulateRows(*this, run, CalcItemKind::SSDYXSYYLJ, total, failures, progress);
}

std::int32_t TYKYJTaxCalcManager::AccumulateGQJL(CalcRun& run, std::int32_t& total, std::int32_t& failures,
                                                 IProgressView* progress) {
    return accumulateRows(*this, run, CalcItemKind::GQJL, total, failures, progress);
}

std::int32_t TYKYJTaxCalcManager::AccumulateTQTX(CalcRun& run, std::int32_t& total, std::int32_t& failures,
                                                 IProgressView* progress) {
    return accumulateRows(*this, run, CalcItemKind::TQTX, total, failures, progress);
}

std::int32_t TYKYJTaxCalcManager::AccumulateNTBC(CalcRun& run, std::int32_t& total, std::int32_t& failures,
                                                 IProgressView* progress) {
    return accumulateRows(*this, run, CalcItemKind::NTBC, total, failures, progress);
}

std::int32_t TYKYJTaxCalcManager::AccumulateNJLQ(CalcRun& run, std::int32_t& total, std::int32_t& failures,
                                                 IProgressView* progress) {
    return accumulateRows(*this, run, CalcItemKind::NJLQ, total, failures, progress);
}

// ---- the month's wage rows handed over by the step's download and save ------------------------------

bool HandedWageRows::stamp(IDBMechanism* db) { return connectionStamp(db, changes, version); }

bool HandedWageRows::fits(IDBMechanism* db, std::int64_t forAgent, const std::string& forMonth,
                          const std::string& ofTable) const {
    if (!rows || agent != forAgent || month != forMonth || table != ofTable) return false;
    std::int64_t nowChanges = -1, nowVersion = -1;
    return connectionStamp(db, nowChanges, nowVersion) && nowChanges == changes && nowVersion == version;
}

bool ReadWageMonthRows(IDBMechanism* db, std::int64_t agent, const std::string& month, std::unique_ptr<MonthRows>& rows,
                       std::string& error) {
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    if (!query) {
        db->GetLastError(error);
        return false;
    }
    return readMonthRows(query.get(), DetailTableOf(CalcItemKind::Wage), wageColumns(), agent, month, rows, error);
}

std::vector<std::string> FlaggedWagePayees(const MonthRows& rows) { return rows.flaggedPayees(wageAt().pending); }

std::vector<std::string> FlaggedNormalWagePayees(const MonthRows& rows, const std::string& wageCode) {
    const WageAt& at = wageAt();
    std::vector<std::string> payees;
    for (const std::string& id : rows.flaggedPayees(at.pending)) {
        for (const DetailRow& row : rows.of(id)) {
            if (row.integerAt(at.pending) == 1 && row.textAt(at.sdxm) == wageCode) {
                payees.push_back(id);
                break;
            }
        }
    }
    return payees;
}

}  // namespace qwt::wagetax
