/*
 * Describes TGlobalVars as a class the factory can create, and registers or withdraws it under the
 * IGlobalVars interface.
 */
#include "kernel/globalvars/unit.h"

#include "kernel/globalvars/globalvars.h"
#include "kernel/plugin.h"

namespace qwt {

const ServiceClass GlobalVarsClass{"TGlobalVars", &createInstanceOf<TGlobalVars>};

void RegisterGlobalVarsClass() { RegisterServiceClass<IGlobalVars>(&GlobalVarsClass); }

void UnregisterGlobalVarsClass() { UnregisterServiceClass<IGlobalVars>(); }

}  // namespace qwt
