#pragma once
// The tax-deferred commercial pension of a non-resident (0114): a quarter of the receipt is
// exempt, the rest taxed at a fixed 10 %. Labour income (the labour table); no treaty relief.
#include <cstdint>
#include <string>

#include "kernel/rules/itemrules.h"
#include "kernel/intf/nonresincome.h"
#include "nonres/core/records/taxitem.h"

namespace qwt::nonres {

class TQWT_FJM_TaxItemSSDYXSYYLJ : public BusinessObjectOn<TQWT_FJM_TaxItem, IQWT_FJM_TaxItemSSDYXSYYLJ> {
    QWT_CLASS_NAME(TQWT_FJM_TaxItemSSDYXSYYLJ)
public:
    // "10.00", index 0.
    std::int32_t GetSLList(std::string& list, std::int32_t& index) override;
    void GetSRECaption(std::string& out) override { out = "税收递延型商业养老金"; }
    Currency CalcMSSD() override;

protected:
    Currency exemptQuarter() const { return ExemptQuarter(sre_); }
    // -1 at once, nothing computed, when the record has no payee.
    std::int32_t CalcTax_HS(const std::string& text) override;
};

}  // namespace qwt::nonres
