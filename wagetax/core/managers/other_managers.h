#pragma once
// The managers of the six separately taxed items that each keep a table of their own:
// contract-termination compensation, early-retirement subsidy, deferred pay of state-enterprise
// heads, housing sold below cost, internal-retirement compensation and tax-deferred pension.
// They differ only in data (tables, code, statements' columns, payee rule, texts), so one manager
// over a description of the item does the work; each item's class names itself, answers its own
// interface and adds what only it does (the spread months' import, the pension's tax-free share).
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/ykyj.h"
#include "wagetax/core/managers/itemmanager.h"

namespace qwt::wagetax {

// The columns an item writes beside agent, payee, period, month and code, and reads back: the
// four shapes of the six tables.
enum class OtherItemShape {
    Deductions,          // every other deduction of its own (termination compensation, state-enterprise heads)
    EarlyRetirement,     // spread years and its own basic deduction
    Plain,               // only "other" deductions (housing, pension)
    InternalRetirement,  // spread months and the month's basic deduction
};

// Which payees may have records of the item, beyond the base's checks, when the system's income
// month is not before its withholding month.
enum class OtherPayeeRule {
    EmployeesOnly,  // the employment type must be "employee"
    NoInterns,      // any employment type but "intern student"
};

// The statements that write one record.
enum class OtherStatement { Delete, Insert, Update };

struct OtherItemFacts {
    // The record's other deductions, through the item's record interface: none for a record of
    // another item, which is how the manager tells its own records.
    ComPtr<IQWT_YKYJ_BQQTKC> (*deductions)(IQWT_YKYJ_TaxItem* item);
    TaxItemMaker newRecord;
    void (ISDXMCodeDict::*code)(std::string&);
    void (ISDXMCodeDict::*name)(std::string&);
    const char* table;
    const char* backupTable;
    const char* columnFile;
    const char* resultTable;                 // the calculation's results, which the totals read
    OtherItemShape shape;
    OtherPayeeRule payeeRule;
    bool deleteByPeriod;                     // a DELETE also matches the period's start and end
    bool traceStatements;                    // the statement builders and SaveObject trace
    bool traceFilter;                        // DoFilterNsr traces
    const char* wrongRecordText;             // DoGetSaveSQL, for a record of another item
    const char* wrongRecordSaveText;         // SaveObject, for a record of another item
};

class TQWT_YKYJ_OtherItemManager : public TQWT_YKYJ_TaxItemManager {
public:
    // Raises when the income-item dictionary cannot be had: the manager is then not made.
    explicit TQWT_YKYJ_OtherItemManager(const OtherItemFacts& facts);

    void GetTableName(std::string& out) override { out = facts_.table; }
    void GetBGTableName(std::string& out) override { out = facts_.backupTable; }
    void GetColumnInfoName(std::string& out) override { out = facts_.columnFile; }
    void GetSDXMMC(std::string& out) override { out = TempletName; }
    bool IsMySDXM(const std::string& sdxm) override { return sdxm == SDXM; }
    void GetSDXMCondition(std::string& sql, BoundValues& values) override;

    std::int32_t DoFilterNsr(INsrItem* payee, std::string& field, IQWT_YKYJ_TaxItem* item) override;
    std::int32_t DoGetSaveSQL(SaveStatement& out, IQWT_YKYJ_TaxItem* item) override;
    void DoReadField(const std::string& field, IDBValue* value, IQWT_YKYJ_TaxItem* item) override;
    // Writes one record as the option's "SAVETYPE" says and refreshes the item's sub-table row,
    // in one transaction (a savepoint inside the caller's).
    std::int32_t SaveObject(IQWT_YKYJ_TaxItem* item, std::string& options) override;

    // The month's sums of the current agent: the income of the records that have a result, and
    // the results' tax to withhold, tax to pay or refund, and tax due. Nothing was withheld before.
    Currency GetTotalLJSRE() override;
    Currency GetTotalYingKJSE() override { return resultTotal("GetTotalYingKJSE", "YINGKJSE"); }
    Currency GetTotalYKJSE() override { return {}; }
    Currency GetTotalYBTSE() override { return resultTotal("GetTotalYBTSE", "YBTSE"); }
    Currency GetTotalYNSE() override { return resultTotal("GetTotalYNSE", "YNSE"); }

    // The statements of one record; 0 with the statement, -1 (error set, out untouched) when it
    // cannot be built.
    std::int32_t GetDeleteSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out);
    std::int32_t GetInsertSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out);
    std::int32_t GetUpdateSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out);

protected:
    bool isOwnRecord(IQWT_YKYJ_TaxItem* item) const { return item && facts_.deductions(item); }

private:
    std::int32_t buildStatement(OtherStatement kind, const char* operation, IQWT_YKYJ_TaxItem* item, SaveStatement& out);
    // The statement of a save type: 1 built, 0 none for that type, -1 failed (error set).
    std::int32_t statementFor(const std::string& saveType, IQWT_YKYJ_TaxItem* item, SaveStatement& out);
    Currency resultTotal(const char* operation, const char* column);

    const OtherItemFacts& facts_;
};

class TQWT_YKYJ_TaxItemManagerJCLDHTYCXBC
    : public BusinessObjectOn<TQWT_YKYJ_OtherItemManager, IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC> {
    QWT_CLASS_NAME(TQWT_YKYJ_TaxItemManagerJCLDHTYCXBC)
public:
    TQWT_YKYJ_TaxItemManagerJCLDHTYCXBC();
};

class TQWT_YKYJ_TaxItemManagerTQTX : public BusinessObjectOn<TQWT_YKYJ_OtherItemManager, IQWT_YKYJ_TaxItemManagerTQTX> {
    QWT_CLASS_NAME(TQWT_YKYJ_TaxItemManagerTQTX)
public:
    TQWT_YKYJ_TaxItemManagerTQTX();
};

class TQWT_YKYJ_TaxItemManagerYQFZRSR
    : public BusinessObjectOn<TQWT_YKYJ_OtherItemManager, IQWT_YKYJ_TaxItemManagerYQFZRSR> {
    QWT_CLASS_NAME(TQWT_YKYJ_TaxItemManagerYQFZRSR)
public:
    TQWT_YKYJ_TaxItemManagerYQFZRSR();
};

class TQWT_YKYJ_TaxItemManagerDWDJXZGSF
    : public BusinessObjectOn<TQWT_YKYJ_OtherItemManager, IQWT_YKYJ_TaxItemManagerDWDJXZGSF> {
    QWT_CLASS_NAME(TQWT_YKYJ_TaxItemManagerDWDJXZGSF)
public:
    TQWT_YKYJ_TaxItemManagerDWDJXZGSF();
};

class TQWT_YKYJ_TaxItemManagerNTBC : public BusinessObjectOn<TQWT_YKYJ_OtherItemManager, IQWT_YKYJ_TaxItemManagerNTBC> {
    QWT_CLASS_NAME(TQWT_YKYJ_TaxItemManagerNTBC)
public:
    TQWT_YKYJ_TaxItemManagerNTBC();
    // The spread months from a cell: a blank cell is 0 months.
    bool DoSetTextByColumn(IQWT_YKYJ_TaxItem* item, IColumnInfo* column, const std::string& text) override;
};

class TQWT_YKYJ_TaxItemManagerSSDYXSYYLJ
    : public BusinessObjectOn<TQWT_YKYJ_OtherItemManager, IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ> {
    QWT_CLASS_NAME(TQWT_YKYJ_TaxItemManagerSSDYXSYYLJ)
public:
    TQWT_YKYJ_TaxItemManagerSSDYXSYYLJ();
    // A new income sets the tax-free part to the free quarter; an entered tax-free part is kept
    // at least at that quarter.
    void DoAfterModifyColumn(IQWT_YKYJ_TaxItem* item, const std::string& propName) override;
};

}  // namespace qwt::wagetax
