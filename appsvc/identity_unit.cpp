#include "appsvc/units.h"

namespace qwt::appsvc {

void AddIdentityUnits(AddUnit) {}

}  // namespace qwt::appsvc
