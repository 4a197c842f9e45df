/*
 * Fills the accumulated special additional deductions of a month's wage rows from the deduction
 * table. AutoFillSpecialDeductions builds one TAutoCalcZXFJKC per request and runs it in one of
 * two modes: overwriting, which clears the filled amounts first, or filling only what is still
 * empty. Both modes start with QueryKCJEB, which sets the database, agent, item code and table
 * name that the later steps use and gathers one sum per payee and kind in computed_. The update
 * step then writes those sums inside a single transaction, so a failed clear, read or commit
 * leaves the wage rows as they were. Results are 0 or -1, with the text kept in error_, and the
 * progress view is closed on each way out.
 */
#include "wagetax/core/calc/autodeduct.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <exception>

#include "kernel/getters.h"
#include "kernel/info/errorinfo.h"
#include "kernel/info/progress.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/records/globalaccess.h"
#include "kernel/rules/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kClass = "TAutoCalcZXFJKC";
constexpr const char* kDeductionTable = "QWT_ZXFJKC_KCJEB";
constexpr const char* kCaption = "进度";
constexpr const char* kPrepareText = "正在准备专项附加扣除自动抵扣，请稍候...";
constexpr const char* kFillText = "正在进行专项附加扣除自动抵扣，请稍候...";
// Reported through SetError with code 1 although the run succeeded, so callers must judge by the
// returned number and not by the error code.
constexpr const char* kFilledMsg =
    "专项附加扣除自动预填成功【%d】位人员，预填人员仅供参考，请自行确认无误后再申报。";
constexpr const char* kClearFailed = "清除数据失败:";
constexpr const char* kCurrentFailed = "获取当前预扣预缴数据失败";
constexpr const char* kBadMonth = "参数【%s】不是有效的所得月份。";
// Takes the operation, the statement and the reason, in that order; the bound values are not part
// of the text.
constexpr const char* kStatementFailed = "%s 执行SQL【%s】异常，原因：%s。";

std::string tagOf(const char* operation) { return std::string(kClass) + "." + operation; }

// ---- months and dates ---------------------------------------------------------------------------

bool isDigits(const std::string& text) {
    // The cast to unsigned char is needed because std::isdigit is undefined for negative char
    // values, which the bytes of Chinese text can be.
    return !text.empty() &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isdigit(c) != 0; });
}

// Year and month of a "yyyyMM" text; false for anything else.
bool splitMonth(const std::string& sdyf, int& year, int& month) {
    // The length and digit tests come first so that atoi sees plain digits only: "202406" gives
    // 2024 and 6, "2024-6" is refused here and "202413" by the range test below.
    if (sdyf.size() != 6 || !isDigits(sdyf)) return false;
    year = std::atoi(sdyf.substr(0, 4).c_str());
    month = std::atoi(sdyf.substr(4, 2).c_str());
    return year > 0 && month >= 1 && month <= 12;
}

// A date value of zero or less means no date; a payee without a leaving date is treated as still
// employed.
bool isSet(TDateTime date) { return date.value > 0; }

// Six digits with the year first, so comparing two such texts as strings orders them by time.
std::string monthText(TDateTime date) { return formatDateTime("yyyyMM", date); }

// Numbers months without a gap at the turn of the year: December 2024 is 2024*12+12 = 24300 and
// January 2025 is 24301. A difference plus one is thus a count of months, both ends included.
int monthNumber(TDateTime date) {
    const DateParts parts = decodeDateTime(date);
    return parts.year * 12 + parts.month;
}

// A validity day as the deduction table keeps it: a date text the host's base functions read
// ("yyyy-MM-dd", "yyyyMMdd", with or without a time), or the platform's day number.
bool parseDay(IBaseFuncs* funcs, const std::string& text, TDateTime& out) {
    const std::string day = trim(text);
    if (day.empty()) return false;
    // The date reading must come before the number reading: "20240131" is also a valid number and
    // would otherwise be taken for a day number. Without base functions only the day-number form
    // can be read.
    const double value = funcs ? funcs->DateTextToDate(day) : 0.0;
    if (value > 0) {
        out = TDateTime(value);
        return true;
    }
    char* end = nullptr;
    const double number = std::strtod(day.c_str(), &end);
    // The end test demands that the whole text was a number, so a text such as "2024-01-31" that
    // the base functions refused isn't cut down to 2024.
    if (end && *end == '\0' && number > 0) {
        out = TDateTime(number);
        return true;
    }
    return false;
}

// A copy of one result row, so that the query can be closed before the rows are evaluated.
struct DeductionRow {
    std::string nsrid;
    std::string kclx;
    // Both validity texts stay as stored; parseDay reads them later, and the log shows the raw
    // text when a period can't be read.
    std::string validFrom;
    std::string validTo;
    Currency amount;
    // 0 takes the amount once, 1 takes it for each counted month, and other values take nothing;
    // see DeductionMonthFactor.
    std::int64_t ydbz = 0;
};

// Statements keep a constant text with every value bound.
std::string querySql(const std::string& wageTable) {
    // The join on agent and payee keeps only deductions of payees who have a wage row in the
    // month. The placeholders are agent, item code, month and year, in that order. The list of
    // codes must match DeductionKindOf, or a kind is fetched and dropped, or never fetched.
    return "SELECT b.nsrid, b.kclx, b.kcyxqq, b.kcyxqz, b.kcje, b.ydbz  from " + wageTable + " A, " +
           kDeductionTable +
           " B where a.KJYWRID = b.kjywrid and a.NSRID=b.nsrid and a.KJYWRID=? and a.SDXM= ? and a.SDYF=? and "
           "b.bsnd=? and b.kclx IN ('0201','0202','0204','0205','0206')";
}
// Clears the filled amounts of the whole month, or of one payee's rows (his id bound last).
std::string clearSql(const std::string& wageTable, bool onePayee) {
    // Rows whose total is already zero are left alone, their GXBZ included. The payee condition
    // sits before the last, unbound one, so his id is simply appended to the values of the month.
    return "UPDATE " + wageTable +
           " SET ZNJYZCLJ = 0.0,  ZFDKLXZCLJ = 0.0,  ZFZJZCLJ = 0.0,  SYLRZCLJ = 0.0,  JXJYZCLJ = 0.0,  "
           "ZXFJKCHJLJ = 0.0,  GXBZ = ? WHERE   KJYWRID = ? AND SDYF = ? AND SDXM = ? AND " +
           (onePayee ? "NSRID = ? AND " : "") + "ZXFJKCHJLJ > 0";
}
std::string updateSql(const std::string& wageTable) {
    // The order of the amounts is children, loan, rent, elderly, continuing education, total.
    // writeRow binds by position, so a change here has to be made there too. It only updates: a
    // payee without a wage row gets none.
    return "UPDATE " + wageTable +
           " SET ZNJYZCLJ = ?, ZFDKLXZCLJ = ?, ZFZJZCLJ = ?, SYLRZCLJ = ?, JXJYZCLJ = ?, ZXFJKCHJLJ = ?, GXBZ = ? "
           "WHERE KJYWRID = ? AND SDYF = ? AND NSRID = ? AND SDXM = ?";
}
std::string currentSql(const std::string& wageTable) {
    // The column order differs from the one in updateSql; GetCurYKYJData reads the columns by
    // index and depends on this one.
    return "SELECT NSRID, ZNJYZCLJ, SYLRZCLJ, ZFZJZCLJ, ZFDKLXZCLJ, JXJYZCLJ from " + wageTable +
           " where KJYWRID=? and SDXM=? and SDYF=?";
}

std::string wageTable() { return DetailTableOf(CalcItemKind::Wage); }

}  // namespace

// Leaves kind untouched when the code is unknown, so callers may read it only after true.
bool DeductionKindOf(const std::string& kclx, DeductionKind& kind) {
    static const struct {
        const char* code;
        DeductionKind kind;
    } kinds[] = {
        {"0201", DeductionKind::ChildrenEducation}, {"0202", DeductionKind::ContinuingEducation},
        {"0204", DeductionKind::HousingLoan},       {"0205", DeductionKind::HousingRent},
        {"0206", DeductionKind::ElderlySupport},
    };
    for (const auto& k : kinds)
        if (kclx == k.code) {
            kind = k.kind;
            return true;
        }
    return false;
}

// Decides whether a deduction counts at all in the year up to sdyf. A period that ended earlier in
// the same year still passes, because the amounts are accumulated: valid to March 2024 still
// counts in June 2024.
bool DeductionValidFor(const DeductionPeriod& period, const std::string& sdyf) {
    const std::string year = sdyf.substr(0, 4);
    const std::string hireMonth = monthText(period.hired);
    if (hireMonth > sdyf) return false;
    if (monthText(period.validFrom) > sdyf) return false;
    const std::string lastMonth = monthText(period.validTo);
    // The deduction ran out before the payee was hired, so no month of it falls into this
    // employment.
    if (lastMonth < hireMonth) return false;
    if (lastMonth.substr(0, 4) < year) return false;
    // Leaving in an earlier month of the same year does not end the claim, since the months up to
    // leaving remain part of the accumulated amount; leaving in an earlier year does.
    if (isSet(period.left) && monthText(period.left).substr(0, 4) < year) return false;
    return true;
}

// How many times the row's amount goes into the accumulated sum. Example with ydbz 1 and sdyf
// 202406: hired in 2023, valid from March to December 2024, not left. The start is 24291, the end
// is min(24300, 24294) = 24294, and the factor is 4, so 1000 a month gives 4000.
int DeductionMonthFactor(const DeductionPeriod& period, std::int64_t ydbz, const std::string& sdyf) {
    if (ydbz == 0) return 1;
    if (ydbz != 1) return 0;
    int year = 0, month = 0;
    if (!splitMonth(sdyf, year, month)) return 0;
    // The latest of January, the month of hire and the first valid month; January bounds it
    // because accumulation restarts each year.
    const int start = std::max({year * 12 + 1, monthNumber(period.hired), monthNumber(period.validFrom)});
    int end = std::min(monthNumber(period.validTo), year * 12 + month);
    if (isSet(period.left)) end = std::min(end, monthNumber(period.left));
    // The end can lie before the start, for instance when the payee left before the deduction
    // became valid; the bound turns that into zero months.
    return std::max(0, end - start + 1);
}

// ---- the fill ---------------------------------------------------------------------------------

TAutoCalcZXFJKC::TAutoCalcZXFJKC(const std::string& sdyf, INsrItems* payees, IProgressView* progress)
    : sdyf_(sdyf), year_(sdyf.substr(0, 4)), payees_(payees), view_(ViewOr(progress)) {
    error_ = CreateErrorInfo();
    // Without the host's maker the fill still reports through an error information of its own.
    if (!error_) error_ = makeCom<TErrorInfo>();
}

// Ends a view still open, then drops the transaction; both do nothing when a run has already
// finished properly.
TAutoCalcZXFJKC::~TAutoCalcZXFJKC() {
    closeView();
    trans_.reset();  // an open transaction rolls back
}

// Closes a view left open first, so that each Start is matched by one Finish.
void TAutoCalcZXFJKC::startView(const char* text) {
    closeView();
    view_->Start(text, 100, kCaption);
    viewOpen_ = true;
}

void TAutoCalcZXFJKC::closeView() {
    if (!viewOpen_) return;
    // Reset before Finish, so that if Finish throws, a later closeView doesn't call it again.
    viewOpen_ = false;
    view_->Finish();
}

// The common end of the exception handlers: logs, stores the text, gives up an open transaction
// and answers -1, which callers can return directly.
std::int32_t TAutoCalcZXFJKC::caught(const char* operation, const std::string& what) {
    const std::string tag = tagOf(operation);
    LogError("[" + tag + "]" + what);
    error_->SetError(kCaughtException, tag + what);
    rollback();
    return -1;
}

bool TAutoCalcZXFJKC::beginTrans(const char* operation) {
    trans_.emplace(db_.get(), false);
    if (trans_->opened()) return true;
    // The failure texts come from the transaction object, so they must be read before the reset
    // below.
    error_->SetError(1, trans_->failureMessage(kDbFailed));
    LogError(tagOf(operation) + " 开始事务失败，原因：" + trans_->failure());
    trans_.reset();
    return false;
}

// Answers false without a new error when no transaction is open. The transaction is released
// whether or not the commit worked, so a new beginTrans is needed before further writes.
bool TAutoCalcZXFJKC::commitTrans(const char* operation) {
    if (!trans_) return false;
    const bool committed = trans_->commit();
    if (!committed) {
        error_->SetError(1, trans_->failureMessage(kDbFailed));
        LogError(tagOf(operation) + " 提交事务失败，原因：" + trans_->failure());
    }
    trans_.reset();
    return committed;
}

void TAutoCalcZXFJKC::rollback() { trans_.reset(); }

// Without a payee list nobody is listed, and nothing gets written.
bool TAutoCalcZXFJKC::inList(const std::string& nsrid) const {
    return payees_ && payees_->IndexOfNSRID(nsrid) >= 0;
}

// The payee's sums, made on demand when create is set. computedOwned_ owns the objects and fixes
// the order of writing; computed_ only finds them by id. Its pointers stay valid while the vector
// grows, because the vector holds unique_ptr and not the objects themselves.
TYKYJInfo* TAutoCalcZXFJKC::computedOf(const std::string& nsrid, bool create) {
    if (auto* info = static_cast<TYKYJInfo*>(computed_.GetObject(nsrid))) return info;
    if (!create) return nullptr;
    computedOwned_.push_back(std::make_unique<TYKYJInfo>());
    TYKYJInfo* info = computedOwned_.back().get();
    info->NSRID = nsrid;
    computed_.Add(nsrid, info);
    return info;
}

void TAutoCalcZXFJKC::setFilledMessage(int count) { error_->SetError(1, Format(kFilledMsg, count)); }

// Reads the year's deductions and adds the valid ones up in computed_; nothing is written to the
// database. It has to run before either update step, which take agent_ and wageCode_ from here.
std::int32_t TAutoCalcZXFJKC::QueryKCJEB() {
    TraceScope trace(tagOf("QueryKCJEB"));
    try {
        view_->SetPosition(0);
        int year = 0, month = 0;
        if (!splitMonth(sdyf_, year, month)) {
            error_->SetError(1, Format(kBadMonth, sdyf_));
            return -1;
        }
        db_ = CalcDB();
        agent_ = CurrentAgentId();
        wageCode_ = ItemCode(&ISDXMCodeDict::Get0101DM);
        wageTable_ = wageTable();
        const std::string sql = querySql(wageTable_);
        LogInfo("TAutoCalcZXFJKC.QueryKCJEB SQL:" + sql);
        ComPtr<IDBQuery> query;
        db_->NewQuery(0, query);
        std::string reason;
        if (!OpenBound(query.get(), sql, {std::int64_t{agent_}, wageCode_, sdyf_, year_}, reason)) {
            error_->SetError(1, DbFailureMessage(kDbFailed, reason));
            LogError(Format(kStatementFailed, "TAutoCalcZXFJKC.QueryKCJEB", sql, reason));
            return -1;
        }
        std::vector<DeductionRow> rows;
        ComPtr<IDBRecord> record;
        // Fetched once; the same record object is read again after each Next.
        query->GetRecord(record);
        while (!query->Eof()) {
            DeductionRow row;
            row.nsrid = TextAt(record.get(), 0);
            row.kclx = TextAt(record.get(), 1);
            row.validFrom = TextAt(record.get(), 2);
            row.validTo = TextAt(record.get(), 3);
            row.amount = AmountAt(record.get(), 4);
            row.ydbz = IntegerAt(record.get(), 5);
            rows.push_back(std::move(row));
            query->Next();
        }
        query->Close();

        ComPtr<IBaseFuncs> funcs = GetGlobalBaseFuncs();
        view_->SetMax(std::max(0, static_cast<std::int32_t>(rows.size()) - 1));
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const DeductionRow& row = rows[i];
            ComPtr<INsrItem> payee;
            // Rows of payees outside the list leave payee null and are skipped, as are all rows
            // when no list was given.
            if (payees_) payees_->GetNsrItemByNSRID(row.nsrid, payee);
            DeductionKind kind;
            if (payee && DeductionKindOf(row.kclx, kind)) {
                DeductionPeriod period;
                period.hired = payee->GetRZSGRQ();
                period.left = payee->GetLZRQ();
                // The second date is read only if the first could be. If either fails, the row is
                // invalid and the log shows both texts as stored.
                const bool dated = parseDay(funcs.get(), row.validFrom, period.validFrom) &&
                                   parseDay(funcs.get(), row.validTo, period.validTo);
                const bool valid = dated && DeductionValidFor(period, sdyf_);
                // Neither the name nor the whole id goes to the log.
                LogInfoFmt("【%s】kclx:%s，nsrid:%s，入职月份:%s，离职月份:%s，有效月份起:%s，有效月份止:%s，当前月份:%s。",
                           valid ? "True" : "False", row.kclx, MaskedPayeeId(row.nsrid), monthText(period.hired),
                           isSet(period.left) ? monthText(period.left) : std::string(),
                           dated ? monthText(period.validFrom) : row.validFrom,
                           dated ? monthText(period.validTo) : row.validTo, sdyf_);
                if (valid) {
                    const int factor = DeductionMonthFactor(period, row.ydbz, sdyf_);
                    if (row.ydbz != 0 && row.ydbz != 1)
                        LogInfoFmt("TAutoCalcZXFJKC.QueryKCJEB 扣除标志ydbz:%d无效，不予扣除。", row.ydbz);
                    // An entry is made only for a factor above zero, so payees without a counted
                    // month never reach the update steps. Several rows of one payee share his
                    // entry.
                    if (factor > 0) computedOf(row.nsrid, true)->AddData(kind, row.amount.mulInt(factor));
                }
            }
            view_->SetPosition(static_cast<std::int32_t>(i));
            view_->ProcessMessages();
        }
        view_->SetPosition(100);
        return 0;
    } catch (const std::exception& e) {
        return caught("QueryKCJEB", e.what());
    }
}

// Writes one payee's amounts. A failed statement is logged and not counted, and the callers go on
// with the next payee.
bool TAutoCalcZXFJKC::writeRow(IDBCommand* command, const TYKYJInfo& amounts, int& written) {
    // Each amount is rounded before the total is built: 10.004 and 20.004 are written as 10.00 and
    // 20.00 with a total of 30.00, whereas rounding their raw sum of 30.008 would give 30.01.
    const Currency znjy = amounts.GetData(DeductionKind::ChildrenEducation).round2();
    const Currency zfdklx = amounts.GetData(DeductionKind::HousingLoan).round2();
    const Currency zfzj = amounts.GetData(DeductionKind::HousingRent).round2();
    const Currency sylr = amounts.GetData(DeductionKind::ElderlySupport).round2();
    const Currency jxjy = amounts.GetData(DeductionKind::ContinuingEducation).round2();
    // The total of the amounts as written, so that the row adds up to the cent.
    const Currency total = znjy + zfdklx + zfzj + sylr + jxjy;
    const std::string sql = updateSql(wageTable_);
    std::string reason;
    if (!ExecBound(command, sql,
                   {znjy, zfdklx, zfzj, sylr, jxjy, total, std::int64_t{1}, std::int64_t{agent_}, sdyf_,
                    amounts.NSRID, wageCode_},
                   reason)) {
        LogError(Format(kStatementFailed, "TAutoCalcZXFJKC.UpdateZXFJKC", sql, reason));
        return false;
    }
    ++written;
    return true;
}

// The overwriting fill: clears earlier amounts, then writes the computed ones. Both happen in one
// transaction, so a failed clear or commit restores the earlier amounts.
std::int32_t TAutoCalcZXFJKC::UpdateZXFJKC() {
    TraceScope trace(tagOf("UpdateZXFJKC"));
    try {
        LogInfo("性能问题：TAutoCalcZXFJKC.UpdateZXFJKC begin");
        db_ = CalcDB();
        if (wageTable_.empty()) wageTable_ = wageTable();
        ComPtr<IDBCommand> command;
        db_->NewCommand(0, command);
        if (!beginTrans("UpdateZXFJKC")) return -1;

        // Clearing: the whole month, or the rows of the listed payees one by one (each id bound).
        const SqlValues monthKey{std::int64_t{1}, std::int64_t{agent_}, sdyf_, wageCode_};
        const std::string sql = clearSql(wageTable_, !allPayees_);
        LogInfo("TAutoCalcZXFJKC.UpdateZXFJKC SQL:" + sql);
        std::string reason;
        bool cleared = true;
        if (allPayees_) {
            cleared = ExecBound(command.get(), sql, monthKey, reason);
        } else {
            const int count = payees_ ? payees_->GetCount() : 0;
            for (int i = 0; i < count && cleared; ++i) {
                ComPtr<INsrItem> payee;
                payees_->GetNsrItem(i, payee);
                if (!payee) continue;
                std::string nsrid;
                payee->GetNSRID(nsrid);
                // A fresh copy for each payee, so that his id is appended to the month's four
                // values and not to those of the payee before.
                SqlValues values = monthKey;
                values.push_back(nsrid);
                cleared = ExecBound(command.get(), sql, values, reason);
                view_->ProcessMessages();
            }
        }
        if (!cleared) {
            error_->SetError(1, kClearFailed + reason);
            rollback();
            return -1;
        }

        view_->SetMax(static_cast<std::int32_t>(computedOwned_.size()));
        int written = 0;
        for (std::size_t i = 0; i < computedOwned_.size(); ++i) {
            const TYKYJInfo& computed = *computedOwned_[i];
            if (!inList(computed.NSRID)) continue;
            // A copy, so that the exclusion below does not alter the computed sums.
            TYKYJInfo amounts = computed;
            // Loan interest and rent exclude each other: with both declared neither is filled.
            if (amounts.GetData(DeductionKind::HousingLoan) > Currency() &&
                amounts.GetData(DeductionKind::HousingRent) > Currency()) {
                amounts.SetData(DeductionKind::HousingLoan, Currency());
                amounts.SetData(DeductionKind::HousingRent, Currency());
            }
            if (writeRow(command.get(), amounts, written)) {
                view_->SetPosition(static_cast<std::int32_t>(i));
            }
            view_->ProcessMessages();
        }

        // Set before the commit, so that a failed commit can put its own error in place of the
        // success text.
        setFilledMessage(written);
        if (!commitTrans("UpdateZXFJKC")) return -1;
        LogInfo("性能问题：TAutoCalcZXFJKC.UpdateZXFJKC end");
        return 0;
    } catch (const std::exception& e) {
        return caught("UpdateZXFJKC", e.what());
    }
}

// Loads the amounts now in the month's wage rows into current_, using the connection, table, agent
// and item code set before it. When a payee has more than one row, the last one read counts.
bool TAutoCalcZXFJKC::GetCurYKYJData() {
    try {
        const std::string sql = currentSql(wageTable_);
        LogInfo("TAutoCalcZXFJKC.GetCurYKYJData SQL:" + sql);
        ComPtr<IDBQuery> query;
        db_->NewQuery(0, query);
        std::string reason;
        if (!OpenBound(query.get(), sql, {std::int64_t{agent_}, wageCode_, sdyf_}, reason)) {
            error_->SetError(1, DbFailureMessage(kDbFailed, reason));
            LogError(Format(kStatementFailed, "TAutoCalcZXFJKC.GetCurYKYJData", sql, reason));
            return false;
        }
        ComPtr<IDBRecord> record;
        query->GetRecord(record);
        while (!query->Eof()) {
            const std::string nsrid = TextAt(record.get(), 0);
            auto* info = static_cast<TYKYJInfo*>(current_.GetObject(nsrid));
            if (!info) {
                currentOwned_.push_back(std::make_unique<TYKYJInfo>());
                info = currentOwned_.back().get();
                info->NSRID = nsrid;
                current_.Add(nsrid, info);
            }
            // The indexes follow currentSql: children, elderly, rent, loan, continuing education.
            info->SetData(DeductionKind::ChildrenEducation, AmountAt(record.get(), 1));
            info->SetData(DeductionKind::ElderlySupport, AmountAt(record.get(), 2));
            info->SetData(DeductionKind::HousingRent, AmountAt(record.get(), 3));
            info->SetData(DeductionKind::HousingLoan, AmountAt(record.get(), 4));
            info->SetData(DeductionKind::ContinuingEducation, AmountAt(record.get(), 5));
            query->Next();
        }
        query->Close();
        return true;
    } catch (const std::exception& e) {
        caught("GetCurYKYJData", e.what());
        return false;
    }
}

// The fill that keeps entered amounts: nothing is cleared, and each row is written as a mix of
// current and computed values. AutoDeductNoCover must have set phaseSplit_ first, because this
// phase runs from there to 100.
std::int32_t TAutoCalcZXFJKC::UpdateZXFJKCNoCover() {
    TraceScope trace(tagOf("UpdateZXFJKCNoCover"));
    try {
        view_->BeginPhase(phaseSplit_, 100);
        db_ = CalcDB();
        if (wageTable_.empty()) wageTable_ = wageTable();
        ComPtr<IDBCommand> command;
        db_->NewCommand(0, command);
        if (!beginTrans("UpdateZXFJKCNoCover")) {
            // The phase opened above has to be ended on the early returns too, not just at the
            // end.
            view_->EndPhase();
            return -1;
        }
        if (!GetCurYKYJData()) {
            // The general text replaces the detailed one set by GetCurYKYJData; the details remain
            // in the log.
            error_->SetError(1, kCurrentFailed);
            rollback();
            view_->EndPhase();
            return -1;
        }

        const auto count = static_cast<std::int64_t>(computedOwned_.size());
        const Currency zero;
        int written = 0;
        for (std::int64_t h = 0; h < count; ++h) {
            const TYKYJInfo& computed = *computedOwned_[static_cast<std::size_t>(h)];
            const auto* current = static_cast<const TYKYJInfo*>(current_.GetObject(computed.NSRID));
            // Without a current row there is nothing to update, so the payee is passed over and
            // not counted.
            if (current && inList(computed.NSRID)) {
                TYKYJInfo amounts = computed;
                // What the agent entered stays; only empty amounts take the computed ones.
                for (DeductionKind kind : {DeductionKind::ChildrenEducation, DeductionKind::ElderlySupport,
                                           DeductionKind::ContinuingEducation})
                    if (current->GetData(kind) > zero) amounts.SetData(kind, current->GetData(kind));
                // Loan and rent are handled as a pair: an entered one also sets the other to zero.
                // With an entered loan of 3000 and a computed rent of 6000, the row gets loan 3000
                // and rent 0.
                const Currency loan = current->GetData(DeductionKind::HousingLoan);
                const Currency rent = current->GetData(DeductionKind::HousingRent);
                if (loan > zero) {
                    amounts.SetData(DeductionKind::HousingLoan, loan);
                    amounts.SetData(DeductionKind::HousingRent, zero);
                } else if (rent > zero) {
                    amounts.SetData(DeductionKind::HousingRent, rent);
                    amounts.SetData(DeductionKind::HousingLoan, zero);
                }
                writeRow(command.get(), amounts, written);
            }
            // Inside the loop count is at least 1, so the division is defined; the 64-bit product
            // can't overflow. With 50 payees, the last one (h = 49) shows 98.
            view_->SetPosition(static_cast<std::int32_t>(h * 100 / count));
            view_->ProcessMessages();
        }

        setFilledMessage(written);
        view_->EndPhase();
        return commitTrans("UpdateZXFJKCNoCover") ? 0 : -1;
    } catch (const std::exception& e) {
        view_->EndPhase();
        return caught("UpdateZXFJKCNoCover", e.what());
    }
}

// Overwriting mode, with a separate progress view for the query and for the update. The update
// starts only after a query that returned 0, so a failed query never clears anything.
std::int32_t TAutoCalcZXFJKC::AutoDeduct() {
    TraceScope trace(tagOf("AutoDeduct"));
    try {
        std::int32_t result = -1;
        startView(kPrepareText);
        if (QueryKCJEB() != 0) {
            closeView();
            return -1;
        }
        startView(kFillText);
        if (UpdateZXFJKC() == 0) result = 0;
        closeView();
        return result;
    } catch (const std::exception& e) {
        closeView();
        return caught("AutoDeduct", e.what());
    }
}

// Filling mode, with one view split into two phases: the query takes the part up to phaseSplit_,
// the update the rest.
std::int32_t TAutoCalcZXFJKC::AutoDeductNoCover() {
    TraceScope trace(tagOf("AutoDeductNoCover"));
    try {
        std::int32_t result = -1;
        startView(kFillText);
        phaseSplit_ = RandomBelow(20);
        view_->BeginPhase(0, phaseSplit_);
        const std::int32_t queried = QueryKCJEB();
        view_->EndPhase();
        if (queried != 0) {
            closeView();
            return -1;
        }
        if (UpdateZXFJKCNoCover() == 0) result = 0;
        closeView();
        return result;
    } catch (const std::exception& e) {
        closeView();
        return caught("AutoDeductNoCover", e.what());
    }
}

// Entry point: reads the options from params, runs the fill for the current calculation month and
// hands back its message. An FG of "1" overwrites, anything else fills only empty amounts; an FW
// of "2" restricts the range.
std::int32_t AutoFillSpecialDeductions(const std::string& params, INsrItems* payees, IProgressView* view,
                                       ComPtr<IErrorInfo>& message) {
    try {
        const bool overwrite = ParamOf(params, "FG") == "1";
        TAutoCalcZXFJKC fill(CalcMonth(), payees, view);
        fill.SetOverwrite(overwrite);
        fill.SetRangeOption(ParamOf(params, "FW") != "2");
        const std::int32_t result = overwrite ? fill.AutoDeduct() : fill.AutoDeductNoCover();
        ComPtr<IErrorInfo> error;
        fill.GetErrorInfo(error);
        // An object the caller passed in is filled and stays the same object; otherwise he
        // receives the fill's own, which the counted reference keeps alive after fill is gone.
        if (message) message->Assign(error.get());
        else message = error;
        return result;
    } catch (const std::exception& e) {
        const std::string text = std::string("[AutoFillSpecialDeductions]") + e.what();
        LogError(text);
        // The exception may come before any message exists, so one is made here, with the local
        // class as a fallback when the host supplies none.
        if (!message) message = CreateErrorInfo();
        if (!message) message = makeCom<TErrorInfo>();
        message->SetError(kCaughtException, text);
        return -1;
    }
}

}  // namespace qwt::wagetax
