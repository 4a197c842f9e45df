// The tax-exemption schedule manager's unit: the category manager makes its one instance; its
// class is also registered under the GUID text of its interface.
#include "kernel/plugin.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/schedules/jm_manager.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {

const ServiceClass JMXXManagerClass{"TQWT_YKYJ_JMXXManager", &createInstanceOf<TQWT_YKYJ_JMXXManager>};

void startJMXX() {
    SetManagerConstructor(YkyjManagerKind::JMXX, [] {
        auto manager = makeCom<TQWT_YKYJ_JMXXManager>();
        return ComPtr<IInterface>(static_cast<IQWT_YKYJ_JMXXManager*>(manager.get()));
    });
    RegisterServiceClass<IQWT_YKYJ_JMXXManager>(&JMXXManagerClass);
}

void endJMXX() {
    UnregisterServiceClass<IQWT_YKYJ_JMXXManager>();
    SetManagerConstructor(YkyjManagerKind::JMXX, nullptr);
}

}  // namespace

void AddJMXXUnits(AddUnit add) { add(ServiceUnit{&startJMXX, &endJMXX}); }

}  // namespace qwt::wagetax
