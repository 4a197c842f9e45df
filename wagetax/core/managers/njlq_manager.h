#pragma once
// The annuity-receipt manager: the month's annuity records in "QWT_YKYJ_NJLQMXB", one per payee,
// item and month whatever their period dates; interns may have none; a record saved alone is
// written by its own statement in a transaction; the receiving choices are shown and entered as
// the dictionaries' names.
#include <cstdint>
#include <string>

#include "kernel/intf/ykyj.h"
#include "wagetax/core/managers/owntable_manager.h"

namespace qwt::wagetax {

class TQWT_YKYJ_TaxItemManagerNJLQ
    : public BusinessObjectOn<TQWT_YKYJ_OwnTableItemManager, IQWT_YKYJ_TaxItemManagerNJLQ> {
    QWT_CLASS_NAME(TQWT_YKYJ_TaxItemManagerNJLQ)
public:
    TQWT_YKYJ_TaxItemManagerNJLQ();

    void DoReadField(const std::string& field, IDBValue* value, IQWT_YKYJ_TaxItem* item) override;
    std::int32_t SaveObject(IQWT_YKYJ_TaxItem* item, std::string& options) override;
    std::int32_t CountAgentRecords() override;
    void DoGetTextByColumn(const std::string& value, IColumnInfo* column, std::string& out) override;
    bool DoSetTextByColumn(IQWT_YKYJ_TaxItem* item, IColumnInfo* column, const std::string& text) override;

    void GetInsertSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) override;
    void GetDeleteSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) override;
    void GetUpdateSQL(IQWT_YKYJ_TaxItem* item, SaveStatement& out) override;

protected:
    std::int32_t FilterPayeeType(INsrItem* payee, std::string& field) override {
        return RefuseIntern(payee, field, "不允许填写年金领取");
    }
};

}  // namespace qwt::wagetax
