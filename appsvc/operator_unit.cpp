#include "appsvc/units.h"

namespace qwt::appsvc {

void AddOperatorUnits(AddUnit) {}

}  // namespace qwt::appsvc
