#pragma once
// The equity-incentive manager: the month's records in "QWT_YKYJ_GRGQJLSRMXB", one per payee,
// item and period; only employees may have one. The income of a record counts what earlier
// months of the year carried (LJSRE) in the month's totals and in the declaration sub-table;
// GetBQSRE gives the month's own income.
#include <cstdint>
#include <string>

#include "kernel/intf/ykyj.h"
#include "wagetax/core/managers/owntable_manager.h"

namespace qwt::wagetax {

class TQWT_YKYJ_TaxItemManagerGQJL
    : public BusinessObjectOn<TQWT_YKYJ_OwnTableItemManager, IQWT_YKYJ_TaxItemManagerGQJL> {
    QWT_CLASS_NAME(TQWT_YKYJ_TaxItemManagerGQJL)
public:
    TQWT_YKYJ_TaxItemManagerGQJL();

    Currency GetTotalYKJSE() override;
    Currency GetBQSRE() override;
    void DoReadField(const std::string& field, IDBValue* value, IQWT_YKYJ_TaxItem* item) override;
    std::int32_t SaveObject(IQWT_YKYJ_TaxItem* item, std::string& options) override;
    void DoBeforeModifyColumn(IQWT_YKYJ_TaxItem* item, const std::string& column) override;
    std::int32_t UpdateSBCB() override;

    void GetInsertSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) override;
    void GetDeleteSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) override;
    void GetUpdateSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) override;

protected:
    std::int32_t FilterPayeeType(INsrItem* payee, std::string& field) override {
        return RequireEmployee(payee, field);
    }
};

}  // namespace qwt::wagetax
