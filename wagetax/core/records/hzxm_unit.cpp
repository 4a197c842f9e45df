// The summary-item manager's unit: the category manager makes its one instance.
#include "wagetax/core/units.h"

namespace qwt::wagetax {

void AddSummaryUnits(AddUnit) {}

}  // namespace qwt::wagetax
