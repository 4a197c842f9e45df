#pragma once
// What the managers of the items kept in a detail table of their own share (the annual one-off
// bonus, annuity receipts, equity incentives): one record per payee, item and period (no WYID);
// the item's condition on SDXM; the month totals read from the item's calculation results; the
// choice of the save statement by the record's SAVETYPE; the payee rule on the employment type
// past the base's checks; the readers of a stored column and the binding of amounts.
#include <cstdint>
#include <string>

#include "kernel/rtl/datetime.h"
#include "wagetax/core/managers/itemmanager.h"
#include "wagetax/core/managers/storedvalues.h"

namespace qwt::wagetax {

// The constants that tell one such item from another.
struct OwnTableItemFacts {
    const char* table;             // the detail table, also the column file's name
    const char* resultTable;       // the calculation results the month totals read
    const char* incomeSum;         // the income of one record in the total of income ("B.SRE + 0.00")
    bool (*isOwnRecord)(IQWT_YKYJ_TaxItem* item);  // supports the item's record interface
    const char* foreignRecordMsg;  // the refusal of a record that does not support it
};

// Whether a record supports the record interface R (an OwnTableItemFacts::isOwnRecord).
template <class R>
bool IsRecordOf(IQWT_YKYJ_TaxItem* item) {
    return item && queryAs<R>(item) != nullptr;
}

// The payee code RZSGLX of an employment-type code; 10 when the code is no number.
std::int32_t EmploymentTypeNumber(const std::string& code);

class TQWT_YKYJ_OwnTableItemManager : public TQWT_YKYJ_TaxItemManager {
public:
    explicit TQWT_YKYJ_OwnTableItemManager(const OwnTableItemFacts& facts) : facts_(facts) {}

    void GetTableName(std::string& out) override { out = facts_.table; }
    void GetBGTableName(std::string& out) override { out = std::string(facts_.table) + "BG"; }
    void GetSDXMMC(std::string& out) override { out = TempletName; }
    void GetColumnInfoName(std::string& out) override { out = facts_.table; }
    bool IsMySDXM(const std::string& sdxm) override { return sdxm == SDXM; }
    // "AND SDXM=?" with the item's code: no leading blank.
    void GetSDXMCondition(std::string& sql, BoundValues& values) override;
    std::int32_t DoFilterNsr(INsrItem* payee, std::string& field, IQWT_YKYJ_TaxItem* item) override;
    std::int32_t DoGetSaveSQL(SaveStatement& out, IQWT_YKYJ_TaxItem* item) override;

    // The income of the month's records that have a calculation result, and the result table's sums.
    Currency GetTotalLJSRE() override;
    Currency GetTotalYingKJSE() override;
    Currency GetTotalYKJSE() override { return {}; }
    Currency GetTotalYBTSE() override;
    Currency GetTotalYNSE() override;

    // The statements that write one record; nothing is left in out when they fail.
    virtual void GetInsertSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) = 0;
    virtual void GetDeleteSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) = 0;
    virtual void GetUpdateSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) = 0;

protected:
    // The item's own payee rule, asked when the income month is not before the withholding
    // month: 0 keeps the payee, -1 refuses it with the field and the error set.
    virtual std::int32_t FilterPayeeType(INsrItem* payee, std::string& field) = 0;
    // The rules the items choose from: the payee must be an employee; an intern is refused with
    // "<type name>" followed by refusal.
    std::int32_t RequireEmployee(INsrItem* payee, std::string& field);
    std::int32_t RefuseIntern(INsrItem* payee, std::string& field, const std::string& refusal);

    bool SupportsRecord(IQWT_YKYJ_TaxItem* item);
    // One record saved through the list save with "SingleSave=1" set in the caller's options and
    // a do-nothing progress view.
    std::int32_t SaveThroughList(IQWT_YKYJ_TaxItem* item, std::string& options);
    // The record table's key values: agent, payee, period, month and item.
    static BoundValues PeriodKey(IQWT_YKYJ_TaxItem* item);
    // Reads a column every such record keeps (agent, period, months, data source, change flag,
    // remark, income, tax-free income, relief, tax withheld, donations); false for another.
    static bool ReadCommonField(const std::string& field, IDBValue* value, IQWT_YKYJ_TaxItem* item);

    // When set, a caught failure of the choice of a statement or of the delete statement is only
    // logged; else, as for the insert and update statements, it is also kept as the error.
    bool LogOnlySaveFaults = false;

private:
    Currency ResultSum(const char* operation, const char* column);
    // Logs a caught failure of a statement step and, unless LogOnlySaveFaults, keeps it.
    void SaveFault(const char* operation, const char* what);

    OwnTableItemFacts facts_;
};

}  // namespace qwt::wagetax
