#pragma once
// The classified family as the payment core finds it (kernel/intf/paydeclare.h, PayFamilySB0702).
#include "classinc/core/units.h"
#include "kernel/intf/paydeclare.h"

namespace qwt::classinc {

// A new adapter over the family's declaration manager.
ComPtr<IPayDeclareFamily> NewFLSDPayFamily();

}  // namespace qwt::classinc
