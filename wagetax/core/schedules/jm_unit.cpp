// The tax-exemption schedule manager's unit: the category manager makes its one instance.
#include "wagetax/core/units.h"

namespace qwt::wagetax {

void AddJMXXUnits(AddUnit) {}

}  // namespace qwt::wagetax
