#pragma once
// The non-resident family as the payment core finds it (kernel/intf/paydeclare.h, PayFamilySB0703).
#include "kernel/intf/paydeclare.h"
#include "nonres/core/units.h"

namespace qwt::nonres {

// A new adapter over the family's declaration manager.
ComPtr<IPayDeclareFamily> NewFJMPayFamily();

}  // namespace qwt::nonres
