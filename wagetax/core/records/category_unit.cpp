#include "wagetax/core/units.h"

namespace qwt::wagetax {

void AddCategoryUnits(AddUnit) {}

}  // namespace qwt::wagetax
