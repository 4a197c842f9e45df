#pragma once
// The calculation engine's test environment: doubles of every manager the engine reaches through
// the category manager (the thirteen item managers with their tables and codes, a declaration
// manager holding a real declaration record), payees in the staff register's loaded list, the
// real previous-tax and basic-deduction-list services in the factory, and row helpers over the
// engine's tables. Used by the calculation test program only (it registers services for good).
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "kernel/intf/payees.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjcalc.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/tests/support/fakes.h"
#include "wagetax/core/tests/support/wtenv.h"

namespace qwt::wagetax::test {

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

}  // namespace qwt::wagetax::test
