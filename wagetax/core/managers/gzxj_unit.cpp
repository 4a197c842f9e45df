// The wage manager's unit: the category manager makes its one instance, and the wage manager is
// also a service class under the GUID text of its interface, as the labour managers are.
#include "kernel/plugin.h"
#include "wagetax/core/managers/gzxj_manager.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {

const ServiceClass WageManagerClass{"TQWT_YKYJ_TaxItemManagerGZXJ", &createInstanceOf<TQWT_YKYJ_TaxItemManagerGZXJ>};

void startWages() {
    SetManagerConstructor(YkyjManagerKind::GZXJ, [] {
        auto manager = makeCom<TQWT_YKYJ_TaxItemManagerGZXJ>();
        return ComPtr<IInterface>(static_cast<IQWT_YKYJ_TaxItemManagerGZXJ*>(manager.get()));
    });
    RegisterServiceClass<IQWT_YKYJ_TaxItemManagerGZXJ>(&WageManagerClass);
}

void endWages() {
    UnregisterServiceClass<IQWT_YKYJ_TaxItemManagerGZXJ>();
    SetManagerConstructor(YkyjManagerKind::GZXJ, nullptr);
}

}  // namespace

void AddWageUnits(AddUnit add) { add(ServiceUnit{&startWages, &endWages}); }

}  // namespace qwt::wagetax
