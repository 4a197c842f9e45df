// The company manager's service unit: TDKDJCompanyManager under the GUID text of
// IDKDJCompanyManager.
#include "appsvc/company.h"
#include "appsvc/units.h"

namespace qwt::appsvc {

namespace {

const ServiceClass CompanyManagerClass{"TDKDJCompanyManager", &createInstanceOf<TDKDJCompanyManager>};

void RegisterCompanyManagerClass() { RegisterServiceClass<IDKDJCompanyManager>(&CompanyManagerClass); }
void UnregisterCompanyManagerClass() { UnregisterServiceClass<IDKDJCompanyManager>(); }

}  // namespace

void AddCompanyUnits(AddUnit add) { add({&RegisterCompanyManagerClass, &UnregisterCompanyManagerClass}); }

}  // namespace qwt::appsvc
