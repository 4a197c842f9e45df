// The platform pension records' unit: the category manager makes the manager's one instance.
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/schedules/zbx_syylbx_manager.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {
void startZbxSyylbx() {
    SetManagerConstructor(YkyjManagerKind::ZBXSYYLBX, [] {
        auto manager = makeCom<TQWT_YKYJ_ZBXSYYLBXManager>();
        return ComPtr<IInterface>(static_cast<IQWT_YKYJ_ZBXSYYLBXManager*>(manager.get()));
    });
}
void endZbxSyylbx() { SetManagerConstructor(YkyjManagerKind::ZBXSYYLBX, nullptr); }
}  // namespace

void AddZBXSYYLBXUnits(AddUnit add) { add(ServiceUnit{&startZbxSyylbx, &endZbxSyylbx}); }

}  // namespace qwt::wagetax
