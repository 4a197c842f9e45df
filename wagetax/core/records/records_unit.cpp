#include "wagetax/core/units.h"

namespace qwt::wagetax {

void AddRecordUnits(AddUnit) {}

}  // namespace qwt::wagetax
