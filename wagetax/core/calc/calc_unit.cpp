// The calculation manager's service unit: the class under the GUID text of its interface.
#include "kernel/plugin.h"
#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {

const ServiceClass TaxCalcManagerClass{"TYKYJTaxCalcManager", &createInstanceOf<TYKYJTaxCalcManager>};

void RegisterTaxCalcManagerClass() { RegisterServiceClass<IYKYJTaxCalcManager>(&TaxCalcManagerClass); }
void UnregisterTaxCalcManagerClass() { UnregisterServiceClass<IYKYJTaxCalcManager>(); }

}  // namespace

void AddCalcUnits(AddUnit add) { add({&RegisterTaxCalcManagerClass, &UnregisterTaxCalcManagerClass}); }

}  // namespace qwt::wagetax
