// paycore: the tax payment plug-in.
#include "pay/core/units.h"

namespace qwt {

void PluginServiceUnits(void (*add)(const ServiceUnit& unit)) {
    pay::AddFamilyUnits(add);
    pay::AddK7Units(add);
    pay::AddChannelUnits(add);
    pay::AddAccessUnits(add);
}

}  // namespace qwt
