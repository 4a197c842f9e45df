// classinccore: the classified-income plug-in.
#include "classinc/core/units.h"

namespace qwt {

void PluginServiceUnits(void (*add)(const ServiceUnit& unit)) {
    classinc::AddManagerUnits(add);
    classinc::AddPayFamilyUnits(add);
    classinc::AddAccessUnits(add);
}

}  // namespace qwt
