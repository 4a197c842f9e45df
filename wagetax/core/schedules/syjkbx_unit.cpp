// The commercial health insurance schedule manager's unit: the category manager makes its one instance.
#include "wagetax/core/units.h"

namespace qwt::wagetax {

void AddSYJKBXUnits(AddUnit) {}

}  // namespace qwt::wagetax
