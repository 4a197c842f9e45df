// appcore: the application services plug-in (companies and login, identity, the declaration
// password, the operator, menus and column sets).
#include "appsvc/units.h"

namespace qwt {

void PluginServiceUnits(void (*add)(const ServiceUnit& unit)) {
    appsvc::AddCompanyUnits(add);
    appsvc::AddIdentityUnits(add);
    appsvc::AddOperatorUnits(add);
}

}  // namespace qwt
