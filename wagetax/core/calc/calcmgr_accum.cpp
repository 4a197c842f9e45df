// The accumulations of a calculation run: per payee with the earlier months (wages, labour), per
// payee without them (annual bonus) and per detail row (the eight one-off items). Every statement
// binds its values, so the per-payee texts stay constant and the connection prepares them once.
#include <cstdint>
#include <algorithm>
#include <exception>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/info/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/sharedata.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcitems.h"
#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/calc/splititem.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/globalaccess.h"
#include "wagetax/core/records/hostfuncs.h"
#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kNoPayeeMsg = "NSRID：%s无对应人员。";
constexpr const char* kSqlFailedLog = " 执行SQL【%s】异常，原因：%s。";

// ---- what one run (or one direct per-payee call) reads once --------------------------------------

// The database, agent, month, detail tables and codes of the run. An accumulation installs one for
// its payees; a per-payee operation called on its own makes its own.
class CalcContext {
public:
    CalcContext() : db_(CalcDB()), agent_(CurrentAgentId()), month_(CalcMonth()) {}

    IDBMechanism* db() const { return db_.get(); }
    std::int64_t agent() const { return agent_; }
    const std::string& month() const { return month_; }

    const std::string& table(CalcItemKind kind) {
        auto& slot = tables_[static_cast<int>(kind)];
        if (!slot) slot = DetailTableOf(kind);
        return *slot;
    }
    const std::string& code(CalcItemKind kind) {
        auto& slot = codes_[static_cast<int>(kind)];
        if (!slot) slot = ItemCodeOf(kind);
        return *slot;
    }
    const std::string& normalWageCode() {
        if (!normalWage_) normalWage_ = ItemCode(&ISDXMCodeDict::Get0101DM);
        return *normalWage_;
    }

private:
    CalcRunCache cache_;  // first: the savers and rows it reaches read the same database and codes
    ComPtr<IDBMechanism> db_;
    std::int64_t agent_;
    std::string month_;
    std::optional<std::string> tables_[kCalcItemKindCount];
    std::optional<std::string> codes_[kCalcItemKindCount];
    std::optional<std::string> normalWage_;
};

// Uses the context of the enclosing accumulation, or makes one for its own lifetime.
class ContextScope {
public:
    ContextScope() {
        if (!current_) {
            own_.emplace();
            current_ = &*own_;
        }
        ctx_ = current_;
    }
    ~ContextScope() {
        if (own_) current_ = nullptr;
    }
    ContextScope(const ContextScope&) = delete;
    ContextScope& operator=(const ContextScope&) = delete;
    CalcContext* operator->() const { return ctx_; }
    CalcContext& get() const { return *ctx_; }

private:
    static thread_local CalcContext* current_;
    std::optional<CalcContext> own_;
    CalcContext* ctx_ = nullptr;  // not owned unless it is own_
};
thread_local CalcContext* ContextScope::current_ = nullptr;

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
    PayeeTransaction(TYKYJTaxCalcManager& manager, IDBMechanism* db) : manager_(manager), db_(db) {}
    ~PayeeTransaction() { rollback(); }
    PayeeTransaction(const PayeeTransaction&) = delete;
    PayeeTransaction& operator=(const PayeeTransaction&) = delete;

    bool begin() {
        virtual_ = manager_.blockMode();
        writesAtBegin_ = manager_.writeCount();
        if (!virtual_) trans_.emplace(db_, false);
        open_ = virtual_ || trans_->opened();
        return open_;
    }
    bool commit() {
        if (!open_) return false;
        open_ = false;
        return virtual_ || trans_->commit();
    }
    void rollback() {
        if (!open_) return;
        open_ = false;
        // Inside a block only writes need taking back, and only the block can take them back.
        if (virtual_) {
            if (manager_.writeCount() != writesAtBegin_) manager_.setRedoWanted(true);
            return;
        }
        trans_.reset();
    }

private:
    TYKYJTaxCalcManager& manager_;
    IDBMechanism* db_;  // not owned; the context holds it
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
        error->SetError(1, kDbFailed);
        return -1;
    }
    if (failures == 0) return 0;
    error->SetError(1, collected);
    return 1;
}

// Saves one record and clears its flags in a nested transaction of its own, so that a record
// whose saving fails takes back only its own writes. False with the reason in the error information.
bool saveRecord(TYKYJTaxCalcManager& manager, IDBMechanism* db, IYKYJCalcItem* record, const std::string& nsrid,
                const std::string& code, const std::string& subCode, const std::string& wyid, bool fullDeduction,
                const std::string& remark) {
    PayeeTransaction trans(manager, db);
    bool saved = trans.begin();
    if (!saved) manager.errorInfo()->SetError(1, kDbFailed);
    saved = saved && manager.SaveCalcTax(record) == 0 &&
            manager.DoRelativeAction(nsrid, code, subCode, wyid, fullDeduction, remark) == 0;
    if (saved && !trans.commit()) {
        manager.errorInfo()->SetError(1, kDbFailed);
        saved = false;
    }
    if (!saved) trans.rollback();
    return saved;
}

constexpr int kBlockSize = 500;

// Runs `one(index, messages)` for every payee in blocks, each block in one nested transaction: a
// payee who fails appends his message and answers true. A block in which a payee had to take back
// writes is rolled back and run again payee by payee, each in a nested transaction of its own, so
// the counts and messages are those of that second pass.
template <class One>
void inBlocks(TYKYJTaxCalcManager& manager, IDBMechanism* db, int count, IProgressView* view,
              std::int32_t& failures, std::string& collected, One&& one) {
    for (int start = 0; start < count; start += kBlockSize) {
        const int end = std::min(count, start + kBlockSize);
        TransactionGuard trans(db, false);
        const bool block = trans.opened();
        manager.setRedoWanted(false);
        manager.setBlockMode(block);
        std::int32_t blockFailures = 0;
        std::string blockText;
        try {
            for (int i = start; i < end; ++i) {
                if (one(i, blockText)) ++blockFailures;
                advance(view);
            }
        } catch (...) {
            manager.setBlockMode(false);
            throw;
        }
        manager.setBlockMode(false);
        if (!block || (!manager.redoWanted() && trans.commit())) {
            failures += blockFailures;
            collected += blockText;
            continue;
        }
        trans.rollback();
        manager.setRedoWanted(false);
        for (int i = start; i < end; ++i)
            if (one(i, collected)) ++failures;
    }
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

// The name of a document-type code in its dictionary; the code itself when it has none.
std::string documentTypeName(const std::string& zzlx) {
    std::string name;
    if (auto dicts = GetCodeDictService()) {
        ComPtr<IZZLXCodeDict> types;
        dicts->GetZZLXCodeDict(types);
        if (types) types->GetNameByCode(zzlx, name);
    }
    return name.empty() ? zzlx : name;
}

// ---- exact shares --------------------------------------------------------------------------------

__extension__ typedef __int128 Wide;  // products of two amounts in ten-thousandths

// The host's Round2 of a rational amount given in ten-thousandths as num / den. Cutting the exact
// quotient to four places before the host rounds half up at the cent changes nothing: a four-place
// threshold is reached by the cut value exactly when it is reached by the true one.
Currency roundedQuotient(Wide num, Wide den) {
    if (den < 0) num = -num, den = -den;
    const Wide cut = num / den;  // toward zero, as the host cuts before rounding
    return RoundMoney(Currency::fromRaw(static_cast<std::int64_t>(cut)));
}

// Round2(whole × part / total), exact; 0 when the total is 0.
Currency shareOf(Currency whole, Currency part, Currency total) {
    if (total.isZero()) return Currency();
    return roundedQuotient(static_cast<Wide>(whole.raw()) * part.raw(), total.raw());
}

// Round2(max(0, SRE × (1 − YWSJFE / QBJFE) − deductions)) of a periodic annuity, QBJFE > 0.
Currency periodicAnnuityIncome(Currency sre, Currency ywsjfe, Currency qbjfe, Currency deductions) {
    const Wide num = static_cast<Wide>(sre.raw()) * (qbjfe.raw() - ywsjfe.raw()) -
                         static_cast<Wide>(deductions.raw()) * qbjfe.raw();
    if (num <= 0) return Currency();
    return roundedQuotient(num, qbjfe.raw());
}

Currency atLeastZero(Currency value) { return value < Currency() ? Currency() : value; }

std::uint32_t monthsOf(Currency value) {
    const std::int64_t n = value.toInt(RoundMode::Down);
    return n > 0 ? static_cast<std::uint32_t>(n) : 0u;
}

// ---- statements (table names from the item managers; every value bound) --------------------------

std::string wageRowsSql(const std::string& table) {
    return Format("SELECT SDXM, SRE, MSSD, BQZXKCHJ, BQZXFJKCHJ, BQQTKCHJ, JMSE, YKJSE, ZNJYZC, ZFDKLXZC, ZFZJZC, "
                  "SYLRZC,JXJYZC, ZYKCDJZE, ZXFJKCHJLJ, BZ  FROM %s WHERE KJYWRID = ? AND SDYF = ? AND NSRID = ?",
                  table);
}

std::string labourRowsSql(const std::string& table, bool withCode) {
    return Format("SELECT SDXM, SRE, MSSD, BQQTKCHJ, JMSE, YKJSE, ZYKCDJZE, FY, GXBZ, WYID, BZ FROM %s "
                  "WHERE KJYWRID = ? AND SDYF = ? AND NSRID = ? %s",
                  table, withCode ? " AND SDXM = ?" : "");
}

std::string bonusRowsSql(const std::string& table, bool withCode) {
    return Format("SELECT SDXM, SRE, DYGZ, DYGZJCFY, YGZXJSDYJCFYECE, MSSD, BQQTKCHJ, JMSE, YKJSE, ZYKCDJZE "
                  "FROM %s WHERE KJYWRID = ? AND SDYF = ? AND NSRID = ? AND GXBZ = ? %s",
                  table, withCode ? " AND SDXM = ?" : "");
}

// ---- the per-row items ---------------------------------------------------------------------------

// One detail row of a per-row item as read: the payee id (column 0), the amounts of the other
// columns by position, and their texts where the item needs them.
struct DetailRow {
    std::string nsrid;
    std::vector<Currency> amounts;
    std::vector<std::string> texts;
};

struct RowItem;
using RowFill = bool (*)(const RowItem& item, IYKYJCalcItem* record, const DetailRow& row, std::string& message);

struct RowItem {
    const char* tag;
    CalcItemKind kind;
    const char* missingText;  // after the tag and a blank when the item's manager is missing; none: the tag alone
    bool allFailedIsError;    // -1 (not 1) when every row failed
    bool readsTexts;
    RowFill fill;
    // The annuity's dictionary codes, read once per accumulation.
    std::string monthly, quarterly, yearly, emigrationOrDeath;
};

// Statement A: SRE, MSSD, BQQTKCHJ, ZYKCDJZE, JMSE, YKJSE.
bool fillA(const RowItem&, IYKYJCalcItem* r, const DetailRow& row, std::string&) {
    const auto& a = row.amounts;
    r->SetSRE(a[1]);
    r->SetMSSR(a[2]);
    r->SetQTKC(a[3]);
    r->SetZYKCDJZE(a[4]);
    r->SetJMSE(a[5]);
    r->SetYKJSE(a[6]);
    return true;
}

// SRE, LJSRE, MSSD, QT, ZYKCDJZE, JMSE, YKJSE.
bool fillGQJL(const RowItem&, IYKYJCalcItem* r, const DetailRow& row, std::string&) {
    const auto& a = row.amounts;
    r->SetSRE(a[1]);
    r->SetLJSRE(a[2]);
    r->SetMSSR(a[3]);
    r->SetKCXMHJ(a[4]);
    r->SetZYKCDJZE(a[5]);
    r->SetJMSE(a[6]);
    r->SetYKJSE(a[7]);
    return true;
}

// SRE, YearNum, MSSD, JCFY, ZYKCDJZE, JMSE, YKJSE, QT; the taxable income before the formula.
bool fillTQTX(const RowItem&, IYKYJCalcItem* r, const DetailRow& row, std::string&) {
    const auto& a = row.amounts;
    r->SetSRE(a[1]);
    r->SetFTYFS(monthsOf(a[2]));
    r->SetMSSR(a[3]);
    r->SetJCFY(a[4]);
    r->SetZYKCDJZE(a[5]);
    r->SetJMSE(a[6]);
    r->SetYKJSE(a[7]);
    r->SetQTKC(a[8]);
    r->SetYNSSDE(atLeastZero(a[1] - a[3] - a[4] - a[5] - a[8]));
    return true;
}

// SRE, DYGZ (the month's normal wage or 0.00), FTYFS, MSSD, [QT, JCFY unused], BQQTKCHJ,
// ZYKCDJZE, JMSE, YKJSE.
bool fillNTBC(const RowItem&, IYKYJCalcItem* r, const DetailRow& row, std::string&) {
    const auto& a = row.amounts;
    r->SetSRE(a[1]);
    r->SetDYGZ(a[2]);
    r->SetFTYFS(monthsOf(a[3]));
    r->SetMSSR(a[4]);
    r->SetQTKC(a[7]);
    r->SetZYKCDJZE(a[8]);
    r->SetJMSE(a[9]);
    r->SetYKJSE(a[10]);
    return true;
}

// SRE, YWSJFE, QBJFE, [FTYFS unused], SFYCXLQ, MSSD, BQQTKCHJ, ZYKCDJZE, JMSE, YKJSE, LQFS, LQYY.
bool fillNJLQ(const RowItem& item, IYKYJCalcItem* r, const DetailRow& row, std::string& message) {
    const auto& a = row.amounts;
    const bool oneOff = a[5] == Currency::fromInt(1);
    const std::string lqfs = trim(row.texts[11]);
    const std::string lqyy = trim(row.texts[12]);
    if (oneOff ? lqyy.empty() : lqfs.empty()) {
        std::string xm, zzlx, zzhm;
        r->GetXM(xm);
        r->GetZZLX(zzlx);
        r->GetZZHM(zzhm);
        message = Format(oneOff ? "姓名【%s】证件类型【%s】证件号码【%s】请选择[领取原因]。"
                                : "姓名【%s】证件类型【%s】证件号码【%s】请选择[领取方式]。",
                         xm, documentTypeName(zzlx), zzhm);
        return false;
    }
    const Currency sre = a[1], ywsjfe = a[2], qbjfe = a[3];
    r->SetSRE(sre);
    r->SetMSSR(a[6]);
    r->SetQTKC(a[7]);
    r->SetZYKCDJZE(a[8]);
    r->SetJMSE(a[9]);
    r->SetYKJSE(a[10]);
    if (oneOff) {
        r->SetFTYFS(sameText(lqyy, item.emigrationOrDeath) ? 12u : 1u);
        r->SetYNSSDE(atLeastZero(sre - ywsjfe - a[6] - a[7] - a[8]));
    } else {
        std::uint32_t months = 0;
        if (sameText(lqfs, item.monthly))
            months = 1;
        else if (sameText(lqfs, item.quarterly))
            months = 3;
        else if (sameText(lqfs, item.yearly))
            months = 12;
        r->SetFTYFS(months);
        r->SetYNSSDE(qbjfe > Currency() ? periodicAnnuityIncome(sre, ywsjfe, qbjfe, a[6] + a[7] + a[8]) : Currency());
    }
    return true;
}

// The statement of the item, its detail table (and the wage table for internal retirement) set in.
std::string rowItemSql(CalcItemKind kind, CalcContext& ctx, SqlValues& values) {
    const std::string& table = ctx.table(kind);
    const SqlValues common{ctx.agent(), ctx.month(), std::int64_t{1}};
    values = common;
    const char* tail = " FROM %s WHERE KJYWRID = ? AND SDYF = ? AND GXBZ = ? ";
    switch (kind) {
    case CalcItemKind::GQJL:
        return Format(std::string("SELECT NSRID, SRE, LJSRE, MSSD, QT, ZYKCDJZE, JMSE, YKJSE") + tail, table);
    case CalcItemKind::TQTX:
        return Format(std::string("SELECT NSRID,SRE,YearNum,MSSD,JCFY, ZYKCDJZE, JMSE, YKJSE, QT") + tail, table);
    case CalcItemKind::NJLQ:
        return Format(std::string("SELECT NSRID, SRE, YWSJFE, QBJFE, FTYFS, SFYCXLQ, MSSD, BQQTKCHJ, ZYKCDJZE, JMSE, "
                                  "YKJSE, LQFS, LQYY") + tail, table);
    case CalcItemKind::NTBC: {
        const std::string inner = Format(
            "SELECT KJYWRID, NSRID, SRE FROM %s WHERE KJYWRID = ?  AND SDYF = ? AND SDXM = ?",
            ctx.table(CalcItemKind::Wage));
        values = {ctx.agent(), ctx.month(), ctx.normalWageCode(), ctx.agent(), ctx.month(), std::int64_t{1}};
        return Format("SELECT A.NSRID, A.SRE, ifnull(B.SRE, 0.00) AS DYGZ, A.FTYFS, A.MSSD,  A.QT, A.JCFY, "
                      "A.BQQTKCHJ, A.ZYKCDJZE, A.JMSE, A.YKJSE  FROM %s A LEFT JOIN (%s) B ON A.KJYWRID = B.KJYWRID "
                      "AND A.NSRID = B.NSRID  WHERE A.KJYWRID = ? AND A.SDYF = ? AND A.GXBZ = ? ",
                      table, inner);
    }
    default:
        return Format(std::string("SELECT NSRID, SRE, MSSD, BQQTKCHJ, ZYKCDJZE, JMSE, YKJSE") + tail, table);
    }
}

// Every row first, so that no statement writes while the detail table is being read.
std::vector<DetailRow> readDetailRows(IDBQuery* query, bool readsTexts) {
    std::vector<DetailRow> rows;
    ComPtr<IDBRecord> record;
    while (!query->Eof()) {
        if (!record) query->GetRecord(record);
        if (!record) break;
        DetailRow row;
        const int n = record->GetFieldCount();
        row.nsrid = TextAt(record.get(), 0);
        row.amounts.resize(static_cast<std::size_t>(n));
        for (int i = 1; i < n; ++i) row.amounts[static_cast<std::size_t>(i)] = AmountAt(record.get(), i);
        if (readsTexts) {
            row.texts.resize(static_cast<std::size_t>(n));
            for (int i = 1; i < n; ++i) row.texts[static_cast<std::size_t>(i)] = TextAt(record.get(), i);
        }
        rows.push_back(std::move(row));
        query->Next();
    }
    return rows;
}

// The common body of the eight per-row accumulations. They write inside the run's transaction;
// each row's saving is a nested transaction of its own, so a row that fails keeps nothing.
std::int32_t accumulateRows(TYKYJTaxCalcManager& manager, RowItem& item, std::int32_t& total,
                            std::int32_t& failures, IProgressView* progress) {
    TraceScope trace(item.tag);
    std::int32_t result = -1;
    IErrorInfo* error = manager.errorInfo();
    error->Reset();
    failures = 0;
    total = 0;
    try {
        auto view = ViewOr(progress);
        if (!ItemManagerOf(item.kind)) {
            const std::string text = factoryError();
            error->SetError(1, text);
            LogError(std::string(item.tag) + " " + (item.missingText ? item.missingText : "") + text);
            return -1;
        }
        ContextScope ctx;
        if (item.kind == CalcItemKind::NJLQ) {
            auto dicts = GetCodeDictService();
            ComPtr<INJLQFSCodeDict> modes;
            ComPtr<INJLQYYCodeDict> reasons;
            if (dicts) {
                dicts->GetNJLQFSCodeDict(modes);
                dicts->GetNJLQYYCodeDict(reasons);
            }
            if (modes) {
                modes->GetMonthlyCode(item.monthly);
                modes->GetQuarterlyCode(item.quarterly);
                modes->GetYearlyCode(item.yearly);
            }
            if (reasons) reasons->GetEmigrationOrDeathCode(item.emigrationOrDeath);
        }

        SqlValues values;
        const std::string sql = rowItemSql(item.kind, ctx.get(), values);
        ComPtr<IDBQuery> query;
        ctx->db()->NewQuery(0, query);
        std::string dbError;
        if (!OpenBound(query.get(), sql, values, dbError)) {
            error->SetError(1, kDbFailed);
            LogError(Format(std::string(item.tag) + kSqlFailedLog, sql, dbError));
            return -1;
        }
        const std::vector<DetailRow> rows = readDetailRows(query.get(), item.readsTexts);
        query->Close();
        query = nullptr;

        total = static_cast<std::int32_t>(rows.size());
        if (rows.empty()) return 0;
        const std::string code = ctx->code(item.kind);
        std::string collected;
        for (const DetailRow& row : rows) {
            auto payee = FindRegisteredPayee(row.nsrid);
            if (!payee) {
                // The payee is named, so that the failure list says whose row it was.
                ++failures;
                collected += Format(kNoPayeeMsg, row.nsrid) + kCrLf;
                advance(view.get());
                continue;
            }
            ComPtr<IYKYJCalcItem> record;
            if (item.kind == CalcItemKind::TQTX) {
                record = MakeCalcItem(CalcItemKind::TQTX);
                record->SetSDYF(ctx->month());
            } else {
                manager.NewCalcItem(code, record);
            }
            if (!record) throw std::runtime_error(Format("所得项目代码%s无对应计算类。", code));
            record->SetNsrItem(payee.get());

            std::string message;
            if (!item.fill(item, record.get(), row, message)) {
                ++failures;
                collected += message + kCrLf;
            } else if (record->CalcTax(std::string()) != 0) {
                ++failures;
                collected += lastErrorOf(record.get()) + kCrLf;
            } else {
                std::string sdxm;
                record->GetSDXM(sdxm);
                if (!saveRecord(manager, ctx->db(), record.get(), row.nsrid, sdxm, std::string(), std::string(),
                                false, std::string())) {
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
        result = ReportCaught(error, item.tag, e.what());
    } catch (...) {
        result = ReportCaught(error, item.tag, kUnknownException);
    }
    return result;
}

RowItem rowItem(const char* tag, CalcItemKind kind, const char* missingText, RowFill fill,
                bool allFailedIsError = false) {
    RowItem item{tag, kind, missingText, allFailedIsError, kind == CalcItemKind::NJLQ, fill, {}, {}, {}, {}};
    return item;
}

}  // namespace

// ---- wages ---------------------------------------------------------------------------------------

std::int32_t TYKYJTaxCalcManager::AccumulateWage(IStringList* nsrids, const std::string& params,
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
        ContextScope ctx;
        view->SetText("正在查询工资薪金所得待计税人员，请稍候...");
        ComPtr<IStringList> ids(nsrids);
        if (!ids || ids->GetCount() < 1) {
            ids = nullptr;
            if (!QueryNsrNeedCalcTax(ctx->table(CalcItemKind::Wage), ids)) return -1;
        }
        if (!LoadAmendJcfy(ctx->code(CalcItemKind::Wage))) return -1;

        view->SetText("正在加载往月累计数据，请稍候...");
        auto pretax = GetPreviousTaxManager();
        if (!pretax) {
            errorInfo_->SetError(1, factoryError());
            return -1;
        }
        ComPtr<IYKYJPreviousTaxItems> previous;
        if (pretax->LoadData(previous, view.get()) != 0) {
            ComPtr<IErrorInfo> cause;
            pretax->GetErrorInfo(cause);
            if (cause) errorInfo_->Assign(cause.get());
            return -1;
        }

        busy.start();
        view->SetText("正在计算工资薪金所得税款，请稍候...");
        const int count = ids ? ids->GetCount() : 0;
        total = count;
        const std::string normalWage = ctx->normalWageCode();
        std::string collected;
        inBlocks(*this, ctx->db(), count, view.get(), failures, collected, [&](int i, std::string& messages) {
            std::string id;
            ids->GetString(i, id);
            ComPtr<IQWT_YKYJ_Jcfy6wItem> entry;
            if (jcfyList) jcfyList->FindByNsrid(id, entry);
            ComPtr<IYKYJPreviousTaxItem> before;
            if (previous) previous->FindItem(id, normalWage, before);
            // A payee whose failure leaves no message of its own must not repeat the last one.
            errorInfo_->Reset();
            if (DoCalcSingleNsrForWage(id, before.get(), entry.get(), params) == 0) return false;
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

std::int32_t TYKYJTaxCalcManager::DoCalcSingleNsrForWage(const std::string& nsrid, IYKYJPreviousTaxItem* previous,
                                                         IQWT_YKYJ_Jcfy6wItem* entry, const std::string& params) {
    static constexpr const char* kTag = "TYKYJTaxCalcManager.DoCalcSingleNsrForWage";
    TraceScope trace(kTag);
    std::int32_t result = -1;
    try {
        auto payee = FindRegisteredPayee(nsrid);
        if (!payee) {
            const std::string message = Format(kNoPayeeMsg, nsrid);
            errorInfo_->SetError(1, message);
            LogError(std::string(kTag) + " " + message);
            return -1;
        }
        ContextScope ctx;
        const std::string wageCode = ctx->code(CalcItemKind::Wage);
        ComPtr<IDBQuery> query;
        if (!DoExecuteQuery(wageRowsSql(ctx->table(CalcItemKind::Wage)), {ctx->agent(), ctx->month(), nsrid}, query))
            return -1;

        ComPtr<IYKYJCalcItem> wage;
        NewCalcItem(wageCode, wage);
        if (!wage) throw std::runtime_error(Format("所得项目代码%s无对应计算类。", wageCode));
        wage->SetNsrItem(payee.get());
        auto splitList = makeCom<TYKYJSplitItems>();
        std::vector<ComPtr<IYKYJSplitItem>> splits;
        Currency totalIncome;
        std::string remark;
        ComPtr<IDBRecord> record;
        while (!query->Eof()) {
            if (!record) query->GetRecord(record);
            if (!record) break;
            IDBRecord* r = record.get();
            ComPtr<IYKYJSplitItem> split = makeCom<TYKYJSplitItem>();
            split->SetKJYWRID(static_cast<std::int32_t>(ctx->agent()));
            split->SetNsrItem(payee.get());
            split->SetSDYF(ctx->month());
            split->SetSDXM(TextAt(r, 0));
            split->SetSRE(AmountAt(r, 1));
            split->SetMSSR(AmountAt(r, 2));
            split->SetZXKC(AmountAt(r, 3));
            split->SetQTKC(AmountAt(r, 5));
            split->SetJMSE(AmountAt(r, 6));
            split->SetYKJSE(AmountAt(r, 7));
            split->SetZYKCDJZE(AmountAt(r, 13));
            // The cumulative special additional deductions; the month's amount and its five components are not used.
            split->SetZXFJKC(AmountAt(r, 14));
            remark = TextAt(r, 15);
            splitList->Add(split.get());
            splits.push_back(split);
            totalIncome += split->GetSRE();
            wage->SetSRE(wage->GetSRE() + split->GetSRE());
            wage->SetMSSR(wage->GetMSSR() + split->GetMSSR());
            wage->SetZXKC(wage->GetZXKC() + split->GetZXKC());
            wage->SetZXFJKC(wage->GetZXFJKC() + split->GetZXFJKC());
            wage->SetQTKC(wage->GetQTKC() + split->GetQTKC());
            wage->SetJMSE(wage->GetJMSE() + split->GetJMSE());
            wage->SetYKJSE(wage->GetYKJSE() + split->GetYKJSE());
            wage->SetZYKCDJZE(wage->GetZYKCDJZE() + split->GetZYKCDJZE());
            query->Next();
        }
        query->Close();
        query = nullptr;
        record = nullptr;

        PayeeTransaction trans(*this, ctx->db());
        if (splits.empty()) {
            // The flagged rows are gone: the flags are cleared and no result is stored.
            if (!trans.begin()) {
                errorInfo_->SetError(1, kDbFailed);
                return -1;
            }
            result = DoRelativeAction(nsrid, wageCode, std::string(), std::string(), false, std::string());
            if (result == 0 && !trans.commit()) {
                errorInfo_->SetError(1, kDbFailed);
                result = -1;
            }
            return result;
        }

        if (previous) {
            wage->SetSRE(wage->GetSRE() + previous->GetSRE());
            wage->SetMSSR(wage->GetMSSR() + previous->GetMSSR());
            wage->SetZXKC(wage->GetZXKC() + previous->GetZXKC());
            wage->SetQTKC(wage->GetQTKC() + previous->GetQTKC());
            wage->SetJMSE(wage->GetJMSE() + previous->GetJMSE());
            wage->SetYKJSE(wage->GetYKJSE() + previous->GetYKJSE());
            wage->SetZYKCDJZE(wage->GetZYKCDJZE() + previous->GetZYKCDJZE());
            wage->SetJCFY(previous->GetJCFY());

            std::string previousCode;
            previous->GetSDXM(previousCode);
            ComPtr<IYKYJSplitItem> target;
            splitList->FindBySDXM(previousCode, target);
            if (!target) {
                ComPtr<INsrItem> previousPayee;
                previous->GetNsrItem(previousPayee);
                target = makeCom<TYKYJSplitItem>();
                target->SetKJYWRID(previous->GetKJYWRID());
                target->SetSDXM(previousCode);
                target->SetNsrItem(previousPayee ? previousPayee.get() : payee.get());
                target->SetSDYF(ctx->month());
                target->SetStatus(1);
                splitList->Add(target.get());
                splits.push_back(target);
            }
            totalIncome += previous->GetSRE();
            target->SetSRE(target->GetSRE() + previous->GetSRE());
            target->SetMSSR(target->GetMSSR() + previous->GetMSSR());
            target->SetZXKC(target->GetZXKC() + previous->GetZXKC());
            target->SetQTKC(target->GetQTKC() + previous->GetQTKC());
            target->SetJMSE(target->GetJMSE() + previous->GetJMSE());
            target->SetYKJSE(target->GetYKJSE() + previous->GetYKJSE());
            target->SetZYKCDJZE(target->GetZYKCDJZE() + previous->GetZYKCDJZE());
        }

        // This payee's own copy: the options set for him (SFKC6W, JCFY) reach no one else.
        std::string payeeParams = params;
        PrepareCalcParams(wage.get(), payeeParams, entry);
        if (wage->CalcTax(payeeParams) != 0) {
            ComPtr<IErrorInfo> cause;
            wage->GetLastError(cause);
            if (cause) errorInfo_->Assign(cause.get());
            return -1;
        }

        std::string smallest;
        FilteMinSDXM(splitList.get(), smallest);
        if (smallest.empty()) return -1;
        // The shares of the taxable income and the taxes; the last split takes the rest, so that
        // the splits add up to the payee's amounts to the cent.
        Currency sumYnssde, sumYnse, sumYingkjse, sumYbtse;
        const std::size_t n = splits.size();
        for (std::size_t i = 0; i < n; ++i) {
            IYKYJSplitItem* split = splits[i].get();
            std::string code;
            split->GetSDXM(code);
            if (sameText(code, smallest)) {
                split->SetJCFY(wage->GetJCFY());
                split->SetSL(wage->GetSL());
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
                split->SetYNSSDE(shareOf(wage->GetYNSSDE(), part, totalIncome));
                split->SetYNSE(shareOf(wage->GetYNSE(), part, totalIncome));
                split->SetYINGKJSE(shareOf(wage->GetYINGKJSE(), part, totalIncome));
                split->SetYBTSE(shareOf(wage->GetYBTSE(), part, totalIncome));
                sumYnssde += split->GetYNSSDE();
                sumYnse += split->GetYNSE();
                sumYingkjse += split->GetYINGKJSE();
                sumYbtse += split->GetYBTSE();
            }
        }

        // The payee's saving is a transaction of its own, nested in the run's while one is open.
        if (!trans.begin()) {
            errorInfo_->SetError(1, kDbFailed);
            return -1;
        }
        const bool fullDeduction = entry && entry->GetSFKC() == 1;
        if (SaveCalcTax(wage.get()) == 0 && SaveSplitTax(splitList.get()) == 0 &&
            DoRelativeAction(nsrid, wageCode, std::string(), std::string(), fullDeduction, remark) == 0) {
            if (trans.commit())
                result = 0;
            else
                errorInfo_->SetError(1, kDbFailed);
        }
    } catch (const std::exception& e) {
        result = ReportCaught(errorInfo_.get(), kTag, e.what());
    } catch (...) {
        result = ReportCaught(errorInfo_.get(), kTag, kUnknownException);
    }
    return result;
}

// ---- labour remuneration -------------------------------------------------------------------------

std::int32_t TYKYJTaxCalcManager::AccumulateNonWage(IStringList* nsrids, const std::string& params,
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
        ContextScope ctx;
        ComPtr<IStringList> ids(nsrids);
        if (!ids || ids->GetCount() < 1) {
            ids = nullptr;
            if (!QueryNsrNeedCalcTax(ctx->table(CalcItemKind::Labor), ids)) return -1;
        }
        if (!LoadAmendJcfy(ItemCode(&ISDXMCodeDict::Get0402DM))) return -1;

        auto pretax = GetPreviousTaxManager();
        if (!pretax) {
            errorInfo_->SetError(1, factoryError());
            return -1;
        }
        ComPtr<IYKYJPreviousTaxItems> previous;
        if (pretax->LoadData(previous, view.get()) != 0) {
            ComPtr<IErrorInfo> cause;
            pretax->GetErrorInfo(cause);
            if (cause) errorInfo_->Assign(cause.get());
            return -1;
        }

        const int count = ids ? ids->GetCount() : 0;
        total = count;
        std::string collected;
        inBlocks(*this, ctx->db(), count, view.get(), failures, collected, [&](int i, std::string& messages) {
            std::string id;
            ids->GetString(i, id);
            ComPtr<IQWT_YKYJ_Jcfy6wItem> entry;
            if (jcfyList) jcfyList->FindByNsrid(id, entry);
            std::int32_t payeeFailures = 0, payeeTotal = 0;
            errorInfo_->Reset();
            if (DoCalcSingleNsrForNonWage(id, params, entry.get(), previous.get(), std::string(), payeeFailures,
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

std::int32_t TYKYJTaxCalcManager::DoCalcSingleNsrForNonWage(const std::string& nsrid, const std::string& params,
                                                            IQWT_YKYJ_Jcfy6wItem* entry,
                                                            IYKYJPreviousTaxItems* previous, const std::string& sdxm,
                                                            std::int32_t& failures, std::int32_t& total) {
    static constexpr const char* kTag = "TYKYJTaxCalcManager.DoCalcSingleNsrForNonWage";
    TraceScope trace(kTag);
    std::int32_t result = -1;
    try {
        auto payee = FindRegisteredPayee(nsrid);
        if (!payee) {
            const std::string message = Format(kNoPayeeMsg, nsrid);
            errorInfo_->SetError(1, message);
            LogError(std::string(kTag) + " " + message);
            return -1;
        }
        ContextScope ctx;
        const bool withCode = !sdxm.empty();
        const std::string sql = labourRowsSql(ctx->table(CalcItemKind::Labor), withCode);
        SqlValues values{ctx->agent(), ctx->month(), nsrid};
        if (withCode) values.emplace_back(sdxm);
        ComPtr<IDBQuery> query;
        ctx->db()->NewQuery(0, query);
        std::string dbError;
        if (!OpenBound(query.get(), sql, values, dbError)) {
            errorInfo_->SetError(1, kDbFailed);
            LogError(Format(std::string(kTag) + kSqlFailedLog, sql, dbError));
            return -1;
        }

        // Each record keeps its own copy of the parameters: what PrepareCalcParams sets for one
        // continuous sub-item reaches no other record.
        std::vector<std::pair<ComPtr<IYKYJCalcItem>, std::string>> selected;
        bool anyRow = false;
        std::string remark;
        ComPtr<IYKYJPreviousTaxItem> lastPrevious;
        ComPtr<IDBRecord> record;
        while (!query->Eof()) {
            if (!record) query->GetRecord(record);
            if (!record) break;
            IDBRecord* r = record.get();
            anyRow = true;
            const std::string code = TextAt(r, 0);
            ComPtr<IYKYJCalcItem> item;
            NewCalcItem(code, item);
            if (!item) {
                LogError(Format("%s 所得项目代码%s无对应计算类。", kTag, code));
                query->Next();
                continue;
            }
            item->SetSDZM(code);
            item->SetNsrItem(payee.get());
            item->SetSRE(AmountAt(r, 1));
            item->SetMSSR(AmountAt(r, 2));
            item->SetQTKC(AmountAt(r, 3));
            item->SetJMSE(AmountAt(r, 4));
            item->SetYKJSE(AmountAt(r, 5));
            item->SetZYKCDJZE(AmountAt(r, 6));
            item->SetFY(AmountAt(r, 7));
            item->SetStatus(static_cast<std::uint32_t>(IntegerAt(r, 8)));
            item->SetWYID(TextAt(r, 9));
            remark = TextAt(r, 10);
            std::string itemParams = params;
            if (IsContinuousLabour(code) && previous) {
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
                PrepareCalcParams(item.get(), itemParams, entry);
                item->SetStatus(1);
            }
            if (item->GetStatus() == 1 || (lastPrevious && lastPrevious->GetGXBZ() == 1))
                selected.emplace_back(item, std::move(itemParams));
            query->Next();
        }
        query->Close();
        query = nullptr;
        record = nullptr;

        PayeeTransaction trans(*this, ctx->db());
        if (!anyRow || selected.empty()) {
            if (!trans.begin()) {
                errorInfo_->SetError(1, kDbFailed);
                return -1;
            }
            result = DoRelativeAction(nsrid, ctx->code(CalcItemKind::Labor), std::string(), std::string(), false,
                                      std::string());
            if (result == 0 && !trans.commit()) {
                errorInfo_->SetError(1, kDbFailed);
                result = -1;
            }
            return result;
        }

        failures = 0;
        total = static_cast<std::int32_t>(selected.size());
        std::string collected;
        if (!trans.begin()) {
            errorInfo_->SetError(1, kDbFailed);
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
            if (!saveRecord(*this, ctx->db(), item.get(), nsrid, code, subCode, wyid, fullDeduction, remark)) {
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

std::int32_t TYKYJTaxCalcManager::AccumulateQNJ(std::int32_t& total, std::int32_t& failures,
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
        ContextScope ctx;
        ComPtr<IStringList> ids;
        if (!QueryNsrNeedCalcTax(ctx->table(CalcItemKind::QNJ), ids)) return -1;
        const int count = ids ? ids->GetCount() : 0;
        total = count;
        std::string collected;
        inBlocks(*this, ctx->db(), count, view.get(), failures, collected, [&](int i, std::string& messages) {
            std::string id;
            ids->GetString(i, id);
            std::int32_t payeeTotal = 0, payeeFailures = 0;
            errorInfo_->Reset();
            if (DoCalcSingleNsrForQNJ(id, payeeTotal, std::string(), payeeFailures) == 0) return false;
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

std::int32_t TYKYJTaxCalcManager::DoCalcSingleNsrForQNJ(const std::string& nsrid, std::int32_t& total,
                                                        const std::string& sdxm, std::int32_t& failures) {
    static constexpr const char* kTag = "TYKYJTaxCalcManager.DoCalcSingleNsrForQNJ";
    TraceScope trace(kTag);
    std::int32_t result = -1;
    try {
        auto payee = FindRegisteredPayee(nsrid);
        if (!payee) {
            const std::string message = Format(kNoPayeeMsg, nsrid);
            errorInfo_->SetError(1, message);
            LogError(std::string(kTag) + " " + message);
            return -1;
        }
        ContextScope ctx;
        const bool withCode = !sdxm.empty();
        const std::string sql = bonusRowsSql(ctx->table(CalcItemKind::QNJ), withCode);
        SqlValues values{ctx->agent(), ctx->month(), nsrid, std::int64_t{1}};
        if (withCode) values.emplace_back(sdxm);
        ComPtr<IDBQuery> query;
        ctx->db()->NewQuery(0, query);
        std::string dbError;
        if (!OpenBound(query.get(), sql, values, dbError)) {
            errorInfo_->SetError(1, kDbFailed);
            LogError(std::string(kTag) + Format(kSqlFailedLog, sql, dbError));
            return -1;
        }
        std::vector<ComPtr<IYKYJCalcItem>> items;
        ComPtr<IDBRecord> record;
        while (!query->Eof()) {
            if (!record) query->GetRecord(record);
            if (!record) break;
            IDBRecord* r = record.get();
            const std::string code = TextAt(r, 0);
            ComPtr<IYKYJCalcItem> item;
            NewCalcItem(code, item);
            if (!item) throw std::runtime_error(Format("所得项目代码%s无对应计算类。", code));
            item->SetNsrItem(payee.get());
            item->SetSRE(AmountAt(r, 1));
            item->SetDYGZ(AmountAt(r, 2));
            item->SetDYGZJCFY(AmountAt(r, 3));
            item->SetYGZXJSDYJCFYECE(AmountAt(r, 4));
            item->SetMSSR(AmountAt(r, 5));
            item->SetKCXMHJ(AmountAt(r, 6));
            item->SetJMSE(AmountAt(r, 7));
            item->SetYKJSE(AmountAt(r, 8));
            item->SetZYKCDJZE(AmountAt(r, 9));
            items.push_back(item);
            query->Next();
        }
        query->Close();
        query = nullptr;
        record = nullptr;

        failures = 0;
        total = static_cast<std::int32_t>(items.size());
        std::string collected;
        PayeeTransaction trans(*this, ctx->db());
        if (!trans.begin()) {
            errorInfo_->SetError(1, kDbFailed);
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
            if (!saveRecord(*this, ctx->db(), item.get(), nsrid, code, std::string(), std::string(), false,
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

std::int32_t TYKYJTaxCalcManager::AccumulateJCHT(std::int32_t& total, std::int32_t& failures,
                                                 IProgressView* progress) {
    auto item = rowItem("TYKYJTaxCalcManager.AccumulateJCHT", CalcItemKind::JCLDHTYCXBC,
                        "调用解除劳动合同一次性补偿收入管理类失败：", fillA);
    return accumulateRows(*this, item, total, failures, progress);
}

std::int32_t TYKYJTaxCalcManager::AccumulateYQFZESR(std::int32_t& total, std::int32_t& failures,
                                                    IProgressView* progress) {
    auto item = rowItem("TYKYJTaxCalcManager.AccumulateYQFZESR", CalcItemKind::YQFZRSR,
                        "调用央企负责人收入管理类失败：", fillA);
    return accumulateRows(*this, item, total, failures, progress);
}

std::int32_t TYKYJTaxCalcManager::AccumulateDWDJXZGSF(std::int32_t& total, std::int32_t& failures,
                                                      IProgressView* progress) {
    auto item = rowItem("TYKYJTaxCalcManager.AccumulateDWDJXZGSF", CalcItemKind::DWDJXZGSF,
                        "调用单位低价向职工售房管理类失败：", fillA);
    return accumulateRows(*this, item, total, failures, progress);
}

std::int32_t TYKYJTaxCalcManager::AccumulateSSDYXSYYLJ(std::int32_t& total, std::int32_t& failures,
                                                       IProgressView* progress) {
    auto item = rowItem("TYKYJTaxCalcManager.AccumulateSSDYXSYYLJ", CalcItemKind::SSDYXSYYLJ,
                        "调用税收递延型商业养老金管理类失败：", fillA);
    return accumulateRows(*this, item, total, failures, progress);
}

std::int32_t TYKYJTaxCalcManager::AccumulateGQJL(std::int32_t& total, std::int32_t& failures,
                                                 IProgressView* progress) {
    auto item = rowItem("TYKYJTaxCalcManager.AccumulateGQJL", CalcItemKind::GQJL,
                        "调用个人股权激励收入管理类失败：", fillGQJL);
    return accumulateRows(*this, item, total, failures, progress);
}

std::int32_t TYKYJTaxCalcManager::AccumulateTQTX(std::int32_t& total, std::int32_t& failures,
                                                 IProgressView* progress) {
    auto item = rowItem("TYKYJTaxCalcManager.AccumulateTQTX", CalcItemKind::TQTX, nullptr, fillTQTX);
    return accumulateRows(*this, item, total, failures, progress);
}

std::int32_t TYKYJTaxCalcManager::AccumulateNTBC(std::int32_t& total, std::int32_t& failures,
                                                 IProgressView* progress) {
    auto item = rowItem("TYKYJTaxCalcManager.AccumulateNTBC", CalcItemKind::NTBC, "调用内退补偿管理类失败：",
                        fillNTBC);
    return accumulateRows(*this, item, total, failures, progress);
}

std::int32_t TYKYJTaxCalcManager::AccumulateNJLQ(std::int32_t& total, std::int32_t& failures,
                                                 IProgressView* progress) {
    auto item = rowItem("TYKYJTaxCalcManager.AccumulateNJLQ", CalcItemKind::NJLQ, nullptr, fillNJLQ, true);
    return accumulateRows(*this, item, total, failures, progress);
}

}  // namespace qwt::wagetax
