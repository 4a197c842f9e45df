// sharexfer: the restricted-share transfer plug-in.
#include "sharexfer/core/units.h"

namespace qwt {

void PluginServiceUnits(void (*add)(const ServiceUnit& unit)) { sharexfer::AddShareXferUnits(add); }

}  // namespace qwt
