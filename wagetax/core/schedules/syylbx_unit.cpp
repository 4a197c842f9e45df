// The tax-deferred pension insurance schedule manager's unit: the category manager makes its one instance.
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/schedules/syylbx_manager.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {
void startSyylbx() {
    SetManagerConstructor(YkyjManagerKind::SYYLBX, [] {
        auto manager = makeCom<TQWT_YKYJ_SYYLBXManager>();
        return ComPtr<IInterface>(static_cast<IQWT_YKYJ_SYYLBXManager*>(manager.get()));
    });
}
void endSyylbx() { SetManagerConstructor(YkyjManagerKind::SYYLBX, nullptr); }
}  // namespace

void AddSYYLBXUnits(AddUnit add) { add(ServiceUnit{&startSyylbx, &endSyylbx}); }

}  // namespace qwt::wagetax
