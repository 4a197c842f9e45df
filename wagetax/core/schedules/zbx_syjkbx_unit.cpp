// The insurance platform's health insurance manager's unit: the category manager makes its one
// instance; its class is also registered under the GUID text of its interface.
#include "kernel/plugin.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/schedules/zbx_syjkbx_manager.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {

const ServiceClass ZBXSYJKBXManagerClass{"TQWT_YKYJ_ZBXSYJKBXManager",
                                         &createInstanceOf<TQWT_YKYJ_ZBXSYJKBXManager>};

void startZBXSYJKBX() {
    SetManagerConstructor(YkyjManagerKind::ZBXSYJKBX, [] {
        auto manager = makeCom<TQWT_YKYJ_ZBXSYJKBXManager>();
        return ComPtr<IInterface>(static_cast<IQWT_YKYJ_ZBXSYJKBXManager*>(manager.get()));
    });
    RegisterServiceClass<IQWT_YKYJ_ZBXSYJKBXManager>(&ZBXSYJKBXManagerClass);
}

void endZBXSYJKBX() {
    UnregisterServiceClass<IQWT_YKYJ_ZBXSYJKBXManager>();
    SetManagerConstructor(YkyjManagerKind::ZBXSYJKBX, nullptr);
}

}  // namespace

void AddZBXSYJKBXUnits(AddUnit add) { add(ServiceUnit{&startZBXSYJKBX, &endZBXSYJKBX}); }

}  // namespace qwt::wagetax
