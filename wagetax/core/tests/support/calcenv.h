#pragma once
// The calculation engine's test environment: doubles of every manager the engine reaches through
// the category manager (the thirteen item managers with their tables and codes, a declaration
// manager holding a real declaration record), payees in the staff register's loaded list, the
// real previous-tax and basic-deduction-list services in the factory, and row helpers over the
// engine's tables. Used by the calculation test program only (it registers services for good).
#include <cstdint>
#include <initializer_list>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kernel/db/transaction.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjcalc.h"
#include "testing/support/checks.h"
#include "testing/support/env.h"
#include "wagetax/core/calc/calcrecord.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/tests/support/fakes.h"

namespace qwt::wagetax::test {

using qwt::testsupport::QueryRows;

// The declaration manager as the engine uses it.
class CalcDeclareManager : public FakeDeclareManager {
public:
    CalcDeclareManager();
    ComPtr<IQWT_DeclareInfo> info;          // the current month's record (a real declaration record)
    std::vector<std::string> monthPayees;   // what LoadAllNsridListBySDYF answers
    std::int32_t loadPayeesResult = 0;      // non-zero: it fails with "执行数据库操作失败，请联系主管税务机关。"
    std::int32_t nextDeclared = 0;          // what IsDeclaredNextSDYF answers
    std::map<std::string, ComPtr<IQWT_DeclareInfo>> otherMonths;  // what LoadData(month) answers
    std::int32_t saveResult = 0;            // what SaveDeclareInfo answers
    int saves = 0;
    ComPtr<IQWT_DeclareInfo> lastSaved;     // a copy of the record last saved
    bool newInfoFails = false;              // NewDeclareInfo hands out none with an error

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error; }
    void GetDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) override { out = info; }
    void NewDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) override;
    std::int32_t SaveDeclareInfo(IQWT_DeclareInfo* record) override;
    void LoadData(const std::string& month, ComPtr<IQWT_DeclareInfo>& out) override;
    std::int32_t LoadAllNsridListBySDYF(const std::string& month, ComPtr<IStringList>& list,
                                        IProgressView* progress) override;
    std::int32_t IsDeclaredNextSDYF(IQWT_DeclareInfo*) override { return nextDeclared; }

    ComPtr<IErrorInfo> error;
};

template <class I>
using ItemDouble = ComPtr<FakeItemManager<I>>;

// Installs the doubles for one test (all item managers, the declaration manager, the pension
// schedule) and, once per process, the real previous-tax and basic-deduction-list services;
// empties the engine's tables and the registered payees at start and at the end.
class CalcEnv {
public:
    CalcEnv();
    ~CalcEnv();
    CalcEnv(const CalcEnv&) = delete;
    CalcEnv& operator=(const CalcEnv&) = delete;

    ComPtr<CalcDeclareManager> declare;
    ComPtr<FakeSyylbxManager> syylbx;
    ItemDouble<IQWT_YKYJ_TaxItemManagerGZXJ> gzxj;
    ItemDouble<IQWT_YKYJ_TaxItemManagerLWBC> lwbc;
    ItemDouble<IQWT_YKYJ_TaxItemManagerGCSD> gcsd;
    ItemDouble<IQWT_YKYJ_TaxItemManagerTXQSYFSD> txqsyfsd;
    ItemDouble<IQWT_YKYJ_TaxItemManagerQNJ> qnj;
    ItemDouble<IQWT_YKYJ_TaxItemManagerNJLQ> njlq;
    ItemDouble<IQWT_YKYJ_TaxItemManagerTQTX> tqtx;
    ItemDouble<IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC> jcht;
    ItemDouble<IQWT_YKYJ_TaxItemManagerGQJL> gqjl;
    ItemDouble<IQWT_YKYJ_TaxItemManagerYQFZRSR> yqfzrsr;
    ItemDouble<IQWT_YKYJ_TaxItemManagerDWDJXZGSF> dwdjxzgsf;
    ItemDouble<IQWT_YKYJ_TaxItemManagerNTBC> ntbc;
    ItemDouble<IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ> ssdyxsyylj;

    // Leaves a kind without a manager.
    void remove(YkyjManagerKind kind);
    // Sets the month of the declaration manager, of its record and of the system's business
    // information together.
    void setMonth(const std::string& sdyf) const;
};

// The staff register's loaded list, the register initialised first where it is not yet.
ComPtr<INsrItems> RegisterPayees();

// A payee put into the staff register's loaded list for the life of the current CalcEnv (taken out
// at its end). Normal state, submitted ("报送成功"), employee (10), basic deduction taken, hired
// 2018-01-01, not departed.
ComPtr<INsrItem> AddPayee(const std::string& nsrid, const std::string& xm = "张三",
                          const std::string& zzhm = "110101199003070011");

// ---- rows ----
using Row = std::vector<std::pair<std::string, SqlValue>>;
// Inserts one row; raises std::runtime_error with the database's text on failure.
void InsertRow(const std::string& table, const Row& row);
// A detail row of the environment's agent and the declaration manager's month: KJYWRID, SDYF,
// NSRID, SDXM and GXBZ 1 filled in, the other columns as given (SDYF too, to override).
void InsertDetail(const std::string& table, const std::string& nsrid, const std::string& sdxm, const Row& more);
// The rows a statement gives, each column as text.
std::vector<std::map<std::string, std::string>> QueryRows(const std::string& sql, const SqlValues& values = {});
// The first column of the first row as text; empty without a row.
std::string QueryText(const std::string& sql, const SqlValues& values = {});
// Empties every table the engine reads or writes.
void ClearCalcTables();
// A stored result row of the environment's agent and month: KJYWRID, SDYF and NSRID filled in,
// the other columns as given (any of those three too, to override).
void InsertResult(const std::string& table, const std::string& nsrid, const Row& more = {});
// A previous-months row (QWT_YKYJ_WYLJB) of the environment's agent and month, GXBZ 1; the other
// columns as given (the key columns and GXBZ too, to override).
void InsertPrevious(const std::string& nsrid, const std::string& sdxm, const Row& more = {});
// Runs one statement on the engine's database; a failure fails the test (false).
bool Execute(const std::string& sql);

// What the engine tells the user of a statement the database refused: its own text with the
// database's reason (the triggers of RefusedWrites, testing/support/checks.h, give "refused by test").
inline std::string DbRefused(const std::string& reason = "refused by test") {
    return DbFailureMessage(kDbFailed, reason);
}

// Sets the previous-months source for one test; local again at its end.
class TaxBaseSourceScope {
public:
    explicit TaxBaseSourceScope(TTaxBaseSource source);
    ~TaxBaseSourceScope();
    TaxBaseSourceScope(const TaxBaseSourceScope&) = delete;
    TaxBaseSourceScope& operator=(const TaxBaseSourceScope&) = delete;
};

// A calculation row of any item code with no formula of its own: its tax is only the income check.
class PlainRow : public TYKYJCalcItem {
    QWT_CLASS_NAME(PlainRow)
public:
    explicit PlainRow(const std::string& sdxm = "0101") { setSDXM(sdxm); }
    bool CalcJCFY() override { return true; }
    bool CalcSL() override { return true; }
    std::int32_t CalcTax(const std::string&) override { return CheckIncome() ? 0 : -1; }
};
// A plain row of the environment's agent and month with its key and no amounts.
ComPtr<PlainRow> KeyedRow(const std::string& nsrid, const std::string& sdxm, const std::string& sdzm = "",
                          const std::string& wyid = "");

// ---- small readers ----
// An amount column of a row as read back (empty: 0); a marker value (-999999) when the column is
// missing or holds no amount.
Currency amountOf(const std::map<std::string, std::string>& row, const std::string& column);
// A string list of the ids.
ComPtr<IStringList> IdList(std::initializer_list<const char*> ids);
// The message of a manager's (or anything's with GetErrorInfo) error information; empty without one.
template <class Manager>
concept HasErrorInfo = requires(Manager& m, ComPtr<IErrorInfo>& e) { m.GetErrorInfo(e); };
template <HasErrorInfo Manager>
std::string ErrorText(Manager& manager) {
    ComPtr<IErrorInfo> error;
    manager.GetErrorInfo(error);
    std::string text;
    if (error) error->GetErrorMsg(text);
    return text;
}
template <HasErrorInfo Manager>
std::string ErrorText(Manager* manager) {
    return ErrorText(*manager);
}
// The message of a row's last error.
std::string ErrorText(TYKYJCalcItem* row);
// A whole file as bytes; empty when it cannot be read.
std::string ReadFile(const std::string& path);

}  // namespace qwt::wagetax::test
