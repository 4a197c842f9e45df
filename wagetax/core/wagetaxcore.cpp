// wagetaxcore: comprehensive-income withholding plug-in.
#include "wagetax/core/units.h"

namespace qwt {

// Registers the plug-in's services by passing the caller's add callback to one adder per service
// family, in the order written. An adder declared in units.h takes effect only when it is also
// called here, so a new family needs both.
void PluginServiceUnits(void (*add)(const ServiceUnit& unit)) {
    wagetax::AddRecordUnits(add);
    wagetax::AddCategoryUnits(add);
    wagetax::AddSummaryUnits(add);
    wagetax::AddCalcUnits(add);
    wagetax::AddPreviousTaxUnits(add);
    wagetax::AddJcfy6wUnits(add);
    wagetax::AddDeclareUnits(add);
    wagetax::AddOtherItemUnits(add);
    wagetax::AddLabourUnits(add);
    wagetax::AddWageUnits(add);
    wagetax::AddBonusManagerUnits(add);
    wagetax::AddJMXXUnits(add);
    wagetax::AddExportUnits(add);
    wagetax::AddSYJKBXUnits(add);
    wagetax::AddSYYLBXUnits(add);
    wagetax::AddZBXZDDKUnits(add);
    wagetax::AddZBXSYJKBXUnits(add);
    wagetax::AddZBXSYYLBXUnits(add);
}

}  // namespace qwt
