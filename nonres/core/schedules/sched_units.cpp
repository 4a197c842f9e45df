// The two schedule managers as service classes: registered under their interfaces' GUID texts when
// the host starts the library, so that the category manager's rows and the views find them.
#include "kernel/plugin.h"
#include "nonres/core/schedules/gqzr.h"
#include "nonres/core/schedules/jmxx_manager.h"
#include "nonres/core/units.h"

namespace qwt::nonres {

namespace {

const ServiceClass JMXXManagerClass{"TQWT_FJM_JMXXManager", &createInstanceOf<TQWT_FJM_JMXXManager>};
const ServiceClass GQZRFBManagerClass{"TFJM_GQZRFB_Manager", &createInstanceOf<TFJM_GQZRFB_Manager>};

void startSchedules() {
    RegisterServiceClass<IQWT_FJM_JMXXManager>(&JMXXManagerClass);
    RegisterServiceClass<IFJM_GQZRFB_Manager>(&GQZRFBManagerClass);
}

void endSchedules() {
    UnregisterServiceClass<IFJM_GQZRFB_Manager>();
    UnregisterServiceClass<IQWT_FJM_JMXXManager>();
}

}  // namespace

void AddScheduleUnits(AddUnit add) { add(ServiceUnit{&startSchedules, &endSchedules}); }

}  // namespace qwt::nonres
