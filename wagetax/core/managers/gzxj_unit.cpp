// The wage manager's unit: the category manager makes its one instance.
#include "wagetax/core/managers/gzxj_manager.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {
void startWages() {
    SetManagerConstructor(YkyjManagerKind::GZXJ, [] {
        auto manager = makeCom<TQWT_YKYJ_TaxItemManagerGZXJ>();
        return ComPtr<IInterface>(static_cast<IQWT_YKYJ_TaxItemManagerGZXJ*>(manager.get()));
    });
}
void endWages() { SetManagerConstructor(YkyjManagerKind::GZXJ, nullptr); }
}  // namespace

void AddWageUnits(AddUnit add) { add(ServiceUnit{&startWages, &endWages}); }

}  // namespace qwt::wagetax
