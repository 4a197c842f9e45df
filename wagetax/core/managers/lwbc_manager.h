#pragma once
// The managers of the items taxed payment by payment: labour remuneration (general and other
// one-off labour), author's remuneration and royalties. All three keep their records in the one
// table "QWT_YKYJ_FGZXJB", told apart by the item code, and read their taxes from the one result
// table "QWT_YKYJ_FGZXJJSB". A payee may have several records of an item in a month: each record
// carries its own id WYID, and every statement that changes a record names it by that id.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjitems.h"
#include "wagetax/core/managers/itemmanager.h"

namespace qwt::wagetax {

// What the manager of one record type says of itself (see FeeItemTraits in lwbc_manager.cpp).
template <class Record>
struct FeeItemTraits;

// The shared code of the three managers; Record is the record interface every record of the
// item must support (its other deductions BQQTKC and expense FY are reached through it).
template <class Record>
class TQWT_YKYJ_FeeItemManager : public TQWT_YKYJ_TaxItemManager {
public:
    TQWT_YKYJ_FeeItemManager();

    void GetTableName(std::string& out) override { out = "QWT_YKYJ_FGZXJB"; }
    void GetBGTableName(std::string& out) override { out = "QWT_YKYJ_FGZXJBBG"; }
    void GetSDXMMC(std::string& out) override;
    void GetColumnInfoName(std::string& out) override;
    bool IsMySDXM(const std::string& sdxm) override { return sdxm == SDXM; }
    void GetSDXMCondition(std::string& sql, BoundValues& values) override;
    std::int32_t DoFilterNsr(INsrItem* payee, std::string& field, IQWT_YKYJ_TaxItem* item) override;
    std::int32_t DoGetSaveSQL(SaveStatement& out, IQWT_YKYJ_TaxItem* item) override;
    void DoReadField(const std::string& field, IDBValue* value, IQWT_YKYJ_TaxItem* item) override;
    std::int32_t SaveObject(IQWT_YKYJ_TaxItem* item, std::string& options) override;
    Currency GetTotalLJSRE() override;
    Currency GetTotalYingKJSE() override;
    Currency GetTotalYKJSE() override { return {}; }
    Currency GetTotalYBTSE() override;
    Currency GetTotalYNSE() override;

    // The statements of one record; nothing (out unchanged) when the record cannot be read.
    void GetDeleteSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out);
    void GetInsertSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out);
    void GetUpdateSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out);

protected:
    // The statement of a save type ("INSERT", "UPDATE", "DELETE"); empty for any other.
    SaveStatement StatementFor(const std::string& saveType, IQWT_YKYJ_TaxItem* item);
    // The employment-type codes (as integers) whose payees may not have this item.
    virtual std::vector<std::int32_t> RefusedEmploymentTypes();
    // The sum of one column of the item's rows of a result table for the current month; with
    // byRecord, the income of the records that have a result, matched record by record (WYID).
    Currency ResultTotal(const char* operation, const char* column, const char* table, bool byRecord);
};

class TQWT_YKYJ_TaxItemManagerLWBC
    : public BusinessObjectOn<TQWT_YKYJ_FeeItemManager<IQWT_YKYJ_TaxItemLWBC>, IQWT_YKYJ_TaxItemManagerLWBC> {
    QWT_CLASS_NAME(TQWT_YKYJ_TaxItemManagerLWBC)
public:
    TQWT_YKYJ_TaxItemManagerLWBC();

    std::int32_t GetSDXMList(std::string& out, bool quoted) override;
    // The covered codes, letters compared without case.
    bool IsMySDXM(const std::string& sdxm) override;
    // " AND SDXM IN (?,...)" with the covered codes.
    void GetSDXMCondition(std::string& sql, BoundValues& values) override;
    // A bulk edit of SRE sets the standard expense anew and, for the two commission items, the
    // business-development cost: a quarter of the income less the expense.
    void DoAfterModifyColumn(IQWT_YKYJ_TaxItem* item, const std::string& column) override;
    // Covers every item of the shared table (author's remuneration and royalties too).
    std::int32_t ClearDonationDeductions(const std::string& sdyf, std::int32_t& cleared) override;

protected:
    std::vector<std::int32_t> RefusedEmploymentTypes() override;

    std::vector<std::string> Codes;  // the item codes this manager covers, in their order
};

class TQWT_YKYJ_TaxItemManagerGCSD
    : public BusinessObjectOn<TQWT_YKYJ_FeeItemManager<IQWT_YKYJ_TaxItemGCSD>, IQWT_YKYJ_TaxItemManagerGCSD> {
    QWT_CLASS_NAME(TQWT_YKYJ_TaxItemManagerGCSD)
};

class TQWT_YKYJ_TaxItemManagerTXQSYFSD
    : public BusinessObjectOn<TQWT_YKYJ_FeeItemManager<IQWT_YKYJ_TaxItemTXQSYFSD>, IQWT_YKYJ_TaxItemManagerTXQSYFSD> {
    QWT_CLASS_NAME(TQWT_YKYJ_TaxItemManagerTXQSYFSD)
};

extern template class TQWT_YKYJ_FeeItemManager<IQWT_YKYJ_TaxItemLWBC>;
extern template class TQWT_YKYJ_FeeItemManager<IQWT_YKYJ_TaxItemGCSD>;
extern template class TQWT_YKYJ_FeeItemManager<IQWT_YKYJ_TaxItemTXQSYFSD>;

}  // namespace qwt::wagetax
