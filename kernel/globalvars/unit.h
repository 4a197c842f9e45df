#pragma once
// The service unit of globalsvc that offers the global-variables service to the host's factory
// under the GUID text of IGlobalVars.
#include "kernel/intf/servicefactory.h"

namespace qwt {

extern const ServiceClass GlobalVarsClass;

void RegisterGlobalVarsClass();
void UnregisterGlobalVarsClass();

}  // namespace qwt
