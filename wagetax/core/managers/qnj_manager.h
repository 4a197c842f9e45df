#pragma once
// The annual one-off bonus manager: the month's bonus records in "QWT_YKYJ_QNJMXB", one per
// payee, item and period; only employees may have one; a record saved alone goes through the list
// save, with its checks, report and sub-table refresh.
#include <cstdint>
#include <string>

#include "kernel/intf/ykyj.h"
#include "wagetax/core/managers/owntable_manager.h"

namespace qwt::wagetax {

class TQWT_YKYJ_TaxItemManagerQNJ
    : public BusinessObjectOn<TQWT_YKYJ_OwnTableItemManager, IQWT_YKYJ_TaxItemManagerQNJ> {
    QWT_CLASS_NAME(TQWT_YKYJ_TaxItemManagerQNJ)
public:
    TQWT_YKYJ_TaxItemManagerQNJ();

    void DoReadField(const std::string& field, IDBValue* value, IQWT_YKYJ_TaxItem* item) override;
    std::int32_t SaveObject(IQWT_YKYJ_TaxItem* item, std::string& options) override;
    std::int32_t ClearPreBonusDeductions(std::int32_t& cleared) override;

    void GetInsertSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) override;
    void GetDeleteSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) override;
    void GetUpdateSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) override;

protected:
    std::int32_t FilterPayeeType(INsrItem* payee, std::string& field) override {
        return RequireEmployee(payee, field);
    }
};

}  // namespace qwt::wagetax
