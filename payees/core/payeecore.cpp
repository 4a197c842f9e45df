// payeecore: the staff register plug-in. Its one service unit offers TTaxNsrManager under the
// GUID text of ITaxNsrManager.
#include "kernel/plugin.h"
#include "payees/core/nsrmanager.h"

namespace qwt {

namespace {

const ServiceClass TaxNsrManagerClass{"TTaxNsrManager", &createInstanceOf<payees::TTaxNsrManager>};

void RegisterTaxNsrManagerClass() { RegisterServiceClass<ITaxNsrManager>(&TaxNsrManagerClass); }
void UnregisterTaxNsrManagerClass() { UnregisterServiceClass<ITaxNsrManager>(); }

}  // namespace

void PluginServiceUnits(void (*add)(const ServiceUnit& unit)) {
    add({&RegisterTaxNsrManagerClass, &UnregisterTaxNsrManagerClass});
}

}  // namespace qwt
