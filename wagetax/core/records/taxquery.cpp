/*
 * Puts the filter back to its defaults through resetTo, which both constructors, ResetCondition
 * and InitDefaults reach.
 */
#include "wagetax/core/records/taxquery.h"

#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

TQWT_YKYJ_TaxQueryCondition::TQWT_YKYJ_TaxQueryCondition() : TQWT_YKYJ_TaxQueryCondition(DeclarationMonth()) {}

TQWT_YKYJ_TaxQueryCondition::TQWT_YKYJ_TaxQueryCondition(const std::string& sdyf) { resetTo(sdyf, true); }

void TQWT_YKYJ_TaxQueryCondition::ResetCondition(bool clearSDXM) { resetTo(DeclarationMonth(), clearSDXM); }

void TQWT_YKYJ_TaxQueryCondition::InitDefaults() {
    TQueryCondition::InitDefaults();
    ResetCondition(true);
}

// Both ends of the month range get the same sdyf, so the filter covers one month; WYID is not
// touched.
void TQWT_YKYJ_TaxQueryCondition::resetTo(const std::string& sdyf, bool clearSDXM) {
    if (clearSDXM) sdxm_.clear();
    qsrq_ = zzrq_ = MinDateTime;
    sdyfQ_ = sdyfZ_ = sdyf;
    nsrid_.clear();
    sreQ_ = sreZ_ = sl_ = Currency::fromInt(-1);
}

}  // namespace qwt::wagetax
