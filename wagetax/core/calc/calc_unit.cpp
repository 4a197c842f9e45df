// The calculation manager's service unit: the class under the GUID text of its interface.
#include "kernel/plugin.h"
#include "wagetax/core/calc/calcmgr.h"
#include "wagetax/core/calc/querymgr.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {

const ServiceClass TaxCalcManagerClass{"TYKYJTaxCalcManager", &createInstanceOf<TYKYJTaxCalcManager>};

void RegisterTaxCalcManagerClass() { RegisterServiceClass<IYKYJTaxCalcManager>(&TaxCalcManagerClass); }
void UnregisterTaxCalcManagerClass() { UnregisterServiceClass<IYKYJTaxCalcManager>(); }

// The category manager makes the one detail-query manager.
void startQuery() {
    SetManagerConstructor(YkyjManagerKind::Query, [] {
        auto manager = makeCom<TQWT_YKYJ_QueryManager>();
        return ComPtr<IInterface>(static_cast<IQWT_YKYJ_QueryManager*>(manager.get()));
    });
}
void endQuery() { SetManagerConstructor(YkyjManagerKind::Query, nullptr); }

}  // namespace

void AddCalcUnits(AddUnit add) {
    add({&RegisterTaxCalcManagerClass, &UnregisterTaxCalcManagerClass});
    add({&startQuery, &endQuery});
}

}  // namespace qwt::wagetax
