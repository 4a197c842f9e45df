#pragma once
// The selection of a non-resident item manager: the kernel's item condition over the
// non-resident interface, its months the current non-resident income month.
#include "kernel/bo/itemcondition.h"
#include "kernel/intf/nonres.h"
#include "nonres/core/access.h"

namespace qwt::nonres {

class TQWT_FJM_TaxQueryCondition : public TItemQueryCondition<IQWT_FJM_TaxQueryCondition, &FJMIncomeMonth> {
    QWT_CLASS_NAME(TQWT_FJM_TaxQueryCondition)
};

}  // namespace qwt::nonres
