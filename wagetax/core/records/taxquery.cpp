#include "wagetax/core/records/taxquery.h"

#include "wagetax/core/records/itemchecks.h"

namespace qwt::wagetax {

TQWT_YKYJ_TaxQueryCondition::TQWT_YKYJ_TaxQueryCondition() : TQWT_YKYJ_TaxQueryCondition(DeclarationMonth()) {}

TQWT_YKYJ_TaxQueryCondition::TQWT_YKYJ_TaxQueryCondition(const std::string& sdyf) : sdyfQ_(sdyf), sdyfZ_(sdyf) {}

}  // namespace qwt::wagetax
