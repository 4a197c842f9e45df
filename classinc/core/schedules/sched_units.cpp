// The three schedule managers as service classes: registered under their interfaces' GUID texts
// when the host starts the library, so that the category manager's rows and the views find them.
#include "classinc/core/schedules/gqzr.h"
#include "classinc/core/schedules/jmxx_manager.h"
#include "classinc/core/schedules/jzxx_manager.h"
#include "classinc/core/units.h"
#include "kernel/plugin.h"

namespace qwt::classinc {

namespace {

const ServiceClass JMXXManagerClass{"TQWT_FLSD_JMXXManager", &createInstanceOf<TQWT_FLSD_JMXXManager>};
const ServiceClass JZXXManagerClass{"TQWT_FLSD_JZXXManager", &createInstanceOf<TQWT_FLSD_JZXXManager>};
const ServiceClass GQZRFBManagerClass{"TFLSD_GQZRFB_Manager", &createInstanceOf<TFLSD_GQZRFB_Manager>};

void startSchedules() {
    RegisterServiceClass<IQWT_FLSD_JMXXManager>(&JMXXManagerClass);
    RegisterServiceClass<IQWT_FLSD_JZXXManager>(&JZXXManagerClass);
    RegisterServiceClass<IFLSD_GQZRFB_Manager>(&GQZRFBManagerClass);
}

void endSchedules() {
    UnregisterServiceClass<IFLSD_GQZRFB_Manager>();
    UnregisterServiceClass<IQWT_FLSD_JZXXManager>();
    UnregisterServiceClass<IQWT_FLSD_JMXXManager>();
}

}  // namespace

void AddScheduleUnits(AddUnit add) { add(ServiceUnit{&startSchedules, &endSchedules}); }

}  // namespace qwt::classinc
