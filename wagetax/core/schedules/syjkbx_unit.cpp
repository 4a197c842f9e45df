// The commercial health insurance schedule manager's unit: the category manager makes its one instance.
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/schedules/syjkbx_manager.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {
void startSyjkbx() {
    SetManagerConstructor(YkyjManagerKind::SYJKBX, [] {
        auto manager = makeCom<TQWT_YKYJ_SYJKBXManager>();
        return ComPtr<IInterface>(static_cast<IQWT_YKYJ_SYJKBXManager*>(manager.get()));
    });
}
void endSyjkbx() { SetManagerConstructor(YkyjManagerKind::SYJKBX, nullptr); }
}  // namespace

void AddSYJKBXUnits(AddUnit add) { add(ServiceUnit{&startSyjkbx, &endSyjkbx}); }

}  // namespace qwt::wagetax
