/*
 * Puts a selection of non-resident records back to its defaults. The kernel's defaults go in
 * first, so that the months, dates and amounts set after them are the ones that stand.
 */
#include "nonres/core/records/querycondition.h"

#include "nonres/core/access.h"

namespace qwt::nonres {

TQWT_FJM_TaxQueryCondition::TQWT_FJM_TaxQueryCondition() { ClearConditions(true); }

void TQWT_FJM_TaxQueryCondition::InitDefaults() {
    TQueryCondition::InitDefaults();
    ClearConditions(true);
}

void TQWT_FJM_TaxQueryCondition::ClearConditions(bool clearSDXM) {
    TQueryCondition::InitDefaults();  // not the override: it would come back here
    if (clearSDXM) sdxm_.clear();
    qsrq_ = zzrq_ = NoDate;
    nsrid_.clear();
    sdyfQ_ = FJMIncomeMonth();
    sdyfZ_ = FJMIncomeMonth();
    seQ_ = seZ_ = sreQ_ = sreZ_ = Currency::fromInt(-1);
}

}  // namespace qwt::nonres
