#include "appsvc/units.h"

namespace qwt::appsvc {

void AddCompanyUnits(AddUnit) {}

}  // namespace qwt::appsvc
