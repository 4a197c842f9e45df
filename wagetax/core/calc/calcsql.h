#pragma once
// What every part of the calculation manager shares: statements with bound values (only table
// names, from our constants or the item managers, go into the text), amounts read from rows, the
// current agent and month, the item managers and their detail tables, and the message texts.
#include <cstdint>
#include <initializer_list>
#include <utility>
#include <string>
#include <variant>
#include <vector>

#include "kernel/bo/declare/month.h"
#include "kernel/bo/declare/taxmldicts.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/ykyj.h"
#include "kernel/rtl/currency.h"
#include "wagetax/core/calc/calckind.h"

namespace qwt::wagetax {

// ---- progress and managers ----------------------------------------------------------------------
inline constexpr const char* kProgressCaption = "进度";

// Moves the bar to done of count (only when it moved: each move repaints) and lets the window breathe.
inline void AdvanceProgress(IProgressView* view, std::int64_t done, std::int64_t count) {
    if (count > 0) {
        const auto position = static_cast<std::int32_t>(done * 100 / count);
        if (position != view->GetPosition()) view->SetPosition(position);
    }
    view->ProcessMessages();
}

// An item's manager seen through the interface every item manager has; none: none.
template <class I>
ComPtr<IQWT_YKYJ_TaxItemManager> AsItemManager(const ComPtr<I>& manager) {
    return manager ? manager.template as<IQWT_YKYJ_TaxItemManager>() : ComPtr<IQWT_YKYJ_TaxItemManager>();
}

// ---- result and detail tables -------------------------------------------------------------------
inline constexpr const char* kGzxjJsb = "QWT_YKYJ_GZXJJSB";          // wage results
inline constexpr const char* kGzxjFcb = "QWT_YKYJ_GZXJFCB";          // wage splits
inline constexpr const char* kFgzxjJsb = "QWT_YKYJ_FGZXJJSB";        // one-off labour, author, royalty results
inline constexpr const char* kFgzxjLjJsb = "QWT_YKYJ_FGZXJLJJSB";    // continuous labour results
inline constexpr const char* kQnjJsb = "QWT_YKYJ_QNJMXJSB";
inline constexpr const char* kNjlqJsb = "QWT_YKYJ_NJLQJSB";
inline constexpr const char* kJchtJsb = "QWT_YKYJ_JCLDHTYCXBCJSB";
inline constexpr const char* kTqtxJsb = "QWT_YKYJ_TQTXJSB";
inline constexpr const char* kGqjlJsb = "QWT_YKYJ_GRGQJLSRJSB";
inline constexpr const char* kYqfzrsrJsb = "QWT_YKYJ_YQFZRSRJSB";
inline constexpr const char* kDwdjxzgsfJsb = "QWT_YKYJ_DWDJXZGSFJSB";
inline constexpr const char* kNtbcJsb = "QWT_YKYJ_NTBCJSB";
inline constexpr const char* kSsdyxsyyljJsb = "QWT_YKYJ_SSDYXSYYLJJSB";
inline constexpr const char* kWyljb = "QWT_YKYJ_WYLJB";              // previous-period amounts
inline constexpr const char* kKc6w = "QWT_YKYJ_KC6W";                // yearly basic-deduction list

// The result table of an item (labour: the one-off table; continuous labour uses kFgzxjLjJsb).
const char* ResultTableOf(CalcItemKind kind);
// The detail table the item's manager reports; the fixed name when the manager is missing or
// reports a name that is no plain identifier.
std::string DetailTableOf(CalcItemKind kind);
// Whether a table name may go into statement text: letters, digits and underscores only.
bool IsPlainIdentifier(const std::string& name);
// The item's manager through the root category manager; none when it cannot be had.
ComPtr<IQWT_YKYJ_TaxItemManager> ItemManagerOf(CalcItemKind kind);
// The item's code from the income-item dictionary (labour: the labour code, "0401" or "0400").
std::string ItemCodeOf(CalcItemKind kind);
// The kind whose dictionary code equals `sdxm` (letters compared without case); labour also for
// any code starting with the labour code's first two characters. False for another code.
bool KindOfCode(const std::string& sdxm, CalcItemKind& kind);
// Whether the code is one of the continuous labour sub-items ("0402", "0403", "0489").
bool IsContinuousLabour(const std::string& sdzm);
// Whether the code is one of the one-off labour sub-items ("0401", "0499").
bool IsOneOffLabour(const std::string& sdzm);

// ---- the agent, the month and the payees ---------------------------------------------------------
// The staff register's loaded payee list (a run asks once: CalcRun); none when the register is
// not ready.
ComPtr<INsrItems> LoadedPayees();
// PayeeIn: kernel/bo/declare/taxmldicts.h.
std::int32_t CurrentAgentId();  // 0 when there is no current agent
// MonthBounds: kernel/bo/declare/month.h.
// A payee id as the log may show it: all but its last four characters starred.
std::string MaskedPayeeId(const std::string& nsrid);
// The declaration manager's current income month (the system's income month without one).
std::string CalcMonth();
// The system business information's income month.
std::string SystemIncomeMonth();

// ---- statements ---------------------------------------------------------------------------------
// A value bound to a "?" of a statement. Amounts go in as their two-decimal value, as the result
// tables have always been written.
using SqlValue = std::variant<std::int64_t, std::string, Currency>;
using SqlValues = std::vector<SqlValue>;

// An amount as the result tables store it: its two-decimal value.
double StoredReal(Currency amount);
// Binds the values to 1..n (the parameters cleared first).
void BindBound(IDBParams* target, const SqlValues& values);
// Opens the query with the values bound; false with the engine's text in `error`.
bool OpenBound(IDBQuery* query, const std::string& sql, const SqlValues& values, std::string& error);
// Runs one statement with the values bound on the command; false with the engine's text.
bool ExecBound(IDBCommand* command, const std::string& sql, const SqlValues& values, std::string& error);

// A list's rows saved into a keyed table: the plain insert prepared once on a command of its own
// and run with a whole row per record; only a row the plain insert refuses (its key stored
// already) goes again through the replacing insert, which the engine runs ten times slower a row
// even where it replaces nothing. A refused plain insert changes nothing, so the replacing one
// tells the failure that counts.
class ListRowInsert {
public:
    ListRowInsert(IDBMechanism* db, const std::string& insertSql, const std::string& replaceSql);
    bool ready() const { return insert_.command && replace_.command; }
    bool run(const std::vector<DBRowValue>& row, std::string& error);
    // The rows that went through the replacing insert so far.
    int replaced() const { return replaced_; }

private:
    struct Statement {
        Statement(IDBMechanism* db, const std::string& sql);
        ComPtr<IDBCommand> command;
        ComPtr<IDBRowRun> rowRun;
    };
    Statement insert_, replace_;
    int replaced_ = 0;
};

// The current row of an open query, its columns found by name at their first read: reading by
// name costs no more than by position. A NULL or missing column reads as 0 or empty. Valid while
// the query stays open.
class RowReader {
public:
    explicit RowReader(IDBQuery* query);
    RowReader(const RowReader&) = delete;
    RowReader& operator=(const RowReader&) = delete;

    bool valid() const { return record_ != nullptr; }
    Currency amount(const std::string& column);
    std::string text(const std::string& column);
    std::int64_t integer(const std::string& column);

    // A column found by name once, for reading many rows without the name.
    struct Slot {
        std::size_t at;
    };
    Slot slot(const std::string& column);
    Currency amount(Slot slot);
    std::string text(Slot slot);
    std::int64_t integer(Slot slot);

private:
    IDBValue* value(const std::string& column);

    ComPtr<IDBRecord> record_;
    std::vector<std::pair<std::string, ComPtr<IDBValue>>> values_;  // as asked for, NULL when missing
};

// Readers by position, for rows copied column by column in statement order (the export, the
// grid lists); a NULL or missing column reads as 0 or empty.
Currency AmountAt(IDBRecord* record, int index);
// The same for one value of a row (a NULL or missing value reads as 0).
Currency AmountOf(IDBValue* value);
std::string TextAt(IDBRecord* record, int index);
std::int64_t IntegerAt(IDBRecord* record, int index);

// The database of the current connection; raises ServiceError when it cannot be reached.
ComPtr<IDBMechanism> CalcDB();

// ---- texts --------------------------------------------------------------------------------------
inline constexpr const char* kDbFailed = "执行数据库操作失败，请联系主管税务机关。";
inline constexpr const char* kInitFailed = "初始化数据失败。";
inline constexpr const char* kCrLf = "\r\n";
inline constexpr const char* kUnknownException = "未知异常";

// ---- failures and small helpers shared by the manager's operations -------------------------------
inline constexpr std::int32_t kCaughtException = 1000001;
// The manager's log tag of one operation: "TYKYJTaxCalcManager.<operation>".
std::string CalcTag(const std::string& operation);
// A caught exception: logged as "[tag]what" and kept with the same text as code 1000001. Answers -1.
std::int32_t ReportCaught(IErrorInfo* error, const std::string& tag, const std::string& what);
// The message of the error information; empty without one.
std::string MessageOf(IErrorInfo* error);
// The view given, or the do-nothing view.
ComPtr<IProgressView> ViewOr(IProgressView* progress);
// A command on the engine's database.
ComPtr<IDBCommand> NewCalcCommand();
// A whole number from 0 to bound - 1 (0 for a bound under 2); only varies the progress shown.
int RandomBelow(int bound);

// The texts that key a calculated row besides its agent.
struct CalcItemKey {
    std::string sdxm, sdzm, sdyf, nsrid, wyid;
};
CalcItemKey KeyOf(IYKYJCalcItem* item);

}  // namespace qwt::wagetax
