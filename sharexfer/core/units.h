#pragma once
// The service units of sharexfer: the item manager, the declaration manager, the payment core's
// view of the family's declarations, and the release of the held services at unload.
#include "kernel/intf/paydeclare.h"
#include "kernel/plugin.h"

namespace qwt::sharexfer {

void AddShareXferUnits(void (*add)(const ServiceUnit& unit));
// The payment core's view of the family's declarations (registered under PayFamilySB0636).
ComPtr<IPayDeclareFamily> NewXSGPayFamily();

}  // namespace qwt::sharexfer
