// nonrescore: the non-resident income plug-in.
#include "nonres/core/units.h"

namespace qwt {

void PluginServiceUnits(void (*add)(const ServiceUnit& unit)) {
    nonres::AddManagerUnits(add);
    nonres::AddDeclareUnits(add);
    nonres::AddWageQueryUnits(add);
    nonres::AddPayFamilyUnits(add);
    nonres::AddScheduleUnits(add);
    nonres::AddAccessUnits(add);
}

}  // namespace qwt
