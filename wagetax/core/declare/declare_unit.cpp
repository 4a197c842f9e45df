// The declaration unit: the category manager makes the one declaration manager; the sub-table
// manager is a service of its own, its class registered under the GUID text of its interface.
#include "kernel/plugin.h"
#include "wagetax/core/declare/declare_manager.h"
#include "wagetax/core/declare/sbcb.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {

const ServiceClass SBCBManagerClass{"TQWT_YKYJ_SBCBManager", &createInstanceOf<TQWT_YKYJ_SBCBManager>};

void startDeclare() {
    SetManagerConstructor(YkyjManagerKind::Declare, [] {
        auto manager = makeCom<TYKYJDeclareManager>();
        return ComPtr<IInterface>(static_cast<IYKYJDeclareManager*>(manager.get()));
    });
    RegisterServiceClass<IQWT_YKYJ_SBCBManager>(&SBCBManagerClass);
}

void endDeclare() {
    UnregisterServiceClass<IQWT_YKYJ_SBCBManager>();
    SetManagerConstructor(YkyjManagerKind::Declare, nullptr);
}

}  // namespace

void AddDeclareUnits(AddUnit add) { add(ServiceUnit{&startDeclare, &endDeclare}); }

}  // namespace qwt::wagetax
