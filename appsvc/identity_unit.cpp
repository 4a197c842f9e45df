// The identity services of appcore: the identity manager and the declaration-password manager,
// each under the GUID text of its interface; the factory makes one of each and keeps it.
#include "appsvc/identity.h"
#include "appsvc/sbmm.h"
#include "appsvc/units.h"

namespace qwt::appsvc {

namespace {

const ServiceClass IdentityManagerClass{"TIdentityManager", &createInstanceOf<TIdentityManager>};
const ServiceClass SBMMManagerClass{"TSBMMManager", &createInstanceOf<TSBMMManager>};

void RegisterIdentityClasses() {
    RegisterServiceClass<IIdentityManager>(&IdentityManagerClass);
    RegisterServiceClass<ISBMMManager>(&SBMMManagerClass);
}
void UnregisterIdentityClasses() {
    UnregisterServiceClass<ISBMMManager>();
    UnregisterServiceClass<IIdentityManager>();
}

}  // namespace

void AddIdentityUnits(AddUnit add) { add({&RegisterIdentityClasses, &UnregisterIdentityClasses}); }

}  // namespace qwt::appsvc
