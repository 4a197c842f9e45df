// The tax-deferred pension insurance schedule manager's unit: the category manager makes its one instance.
#include "wagetax/core/units.h"

namespace qwt::wagetax {

void AddSYYLBXUnits(AddUnit) {}

}  // namespace qwt::wagetax
