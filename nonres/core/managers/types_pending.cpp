// Until the per-type managers are built, no type has a class to register.
#include "nonres/core/managers/registration.h"

namespace qwt::nonres {

const ServiceClass* PerTypeManagerClass(ManagerKind) { return nullptr; }

}  // namespace qwt::nonres
