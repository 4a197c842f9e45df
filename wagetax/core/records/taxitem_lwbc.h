#pragma once
// The labour-remuneration record: one payment of labour remuneration to one payee in one income
// month. The one-off kinds (0401, 0499) deduct only the expense; the continuous kinds (0402,
// 0403, 0489) also carry the monthly basic deduction, and the two commission kinds (0402, 0403)
// the business-development cost. Several payments of one payee, month and kind are told apart by
// their detail-row id WYID.
#include <string>

#include "kernel/intf/ykyjitems.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/taxitem.h"

namespace qwt::wagetax {

class TQWT_YKYJ_TaxItemLWBC : public BusinessObjectOn<TQWT_YKYJ_TaxItem, IQWT_YKYJ_TaxItemLWBC> {
public:
    TQWT_YKYJ_TaxItemLWBC();

    // IQWT_YKYJ_TaxItem operations this record replaces.
    Currency GetKCJJCHJ() override;
    Currency GetQTJE() override;
    void GetKey(std::string& out) override;
    std::int32_t Verify(const std::string& rowId) override;
    void Reset() override;
    // Raises std::invalid_argument when a nested value of the source is no amount.
    void CopyFrom(IBusinessObject* source) override;
    void Calc(const std::string& params) override;

    void GetBQQTKC(ComPtr<IQWT_YKYJ_BQQTKC>& out) override { out = bqqtkc_; }
    Currency GetFY() override { return fy_; }
    void SetFY(Currency v) override { fy_ = v; }
    Currency GetJCFY() override { return jcfy_; }
    void SetJCFY(Currency v) override { jcfy_ = v; }

private:
    void checks(const std::string& rowId, std::int32_t& result);

    ComPtr<TQWT_YKYJ_BQQTKC> bqqtkc_;  // its JCFY stays out of its total
    Currency fy_;
    Currency jcfy_;

    QWT_PROPERTIES(TQWT_YKYJ_TaxItemLWBC, TQWT_YKYJ_TaxItem, readonlyProp("BQQTKC", &TQWT_YKYJ_TaxItemLWBC::bqqtkc_),
                   prop("FY", &TQWT_YKYJ_TaxItemLWBC::fy_), prop("JCFY", &TQWT_YKYJ_TaxItemLWBC::jcfy_))
};

}  // namespace qwt::wagetax
