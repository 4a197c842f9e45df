// The unit of the labour, author's-remuneration, royalty and cumulative labour managers: the
// category manager makes one of each; the first three are also service classes under the GUID
// texts of their interfaces.
#include "kernel/plugin.h"
#include "wagetax/core/managers/lwbc_accumulate.h"
#include "wagetax/core/managers/lwbc_manager.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {

// Makes the four managers available at start-up and withdraws them at shutdown. AddLabourUnits
// hands over the start and end functions as a pair; the start function sets a constructor for each
// manager kind and registers three of the managers as service classes. The cumulative manager gets
// a constructor but no service class.
const ServiceClass LabourManagerClass{"TQWT_YKYJ_TaxItemManagerLWBC", &createInstanceOf<TQWT_YKYJ_TaxItemManagerLWBC>};
const ServiceClass AuthorManagerClass{"TQWT_YKYJ_TaxItemManagerGCSD", &createInstanceOf<TQWT_YKYJ_TaxItemManagerGCSD>};
const ServiceClass RoyaltyManagerClass{"TQWT_YKYJ_TaxItemManagerTXQSYFSD",
                                       &createInstanceOf<TQWT_YKYJ_TaxItemManagerTXQSYFSD>};

template <class Manager, class Interface>
ManagerConstructor feeManagerMaker() {
    // The cast goes through the manager's own interface, so the caller receives that interface's
    // pointer as the base IInterface. Each call makes a new manager.
    return [] {
        auto manager = makeCom<Manager>();
        return ComPtr<IInterface>(static_cast<Interface*>(manager.get()));
    };
}

void startLabour() {
    SetManagerConstructor(YkyjManagerKind::LWBC,
                          feeManagerMaker<TQWT_YKYJ_TaxItemManagerLWBC, IQWT_YKYJ_TaxItemManagerLWBC>());
    SetManagerConstructor(YkyjManagerKind::GCSD,
                          feeManagerMaker<TQWT_YKYJ_TaxItemManagerGCSD, IQWT_YKYJ_TaxItemManagerGCSD>());
    SetManagerConstructor(YkyjManagerKind::TXQSYFSD,
                          feeManagerMaker<TQWT_YKYJ_TaxItemManagerTXQSYFSD, IQWT_YKYJ_TaxItemManagerTXQSYFSD>());
    SetManagerConstructor(
        YkyjManagerKind::AccumulateLWBC,
        feeManagerMaker<TQWT_YKYJ_TaxItemManagerAccumulateLWBC, IQWT_YKYJ_TaxItemManagerLWBCAccumulate>());
    // Registration passes the address of these objects, which is why they are constants of the
    // namespace and not locals.
    RegisterServiceClass<IQWT_YKYJ_TaxItemManagerLWBC>(&LabourManagerClass);
    RegisterServiceClass<IQWT_YKYJ_TaxItemManagerGCSD>(&AuthorManagerClass);
    RegisterServiceClass<IQWT_YKYJ_TaxItemManagerTXQSYFSD>(&RoyaltyManagerClass);
}

void endLabour() {
    UnregisterServiceClass<IQWT_YKYJ_TaxItemManagerLWBC>();
    UnregisterServiceClass<IQWT_YKYJ_TaxItemManagerGCSD>();
    UnregisterServiceClass<IQWT_YKYJ_TaxItemManagerTXQSYFSD>();
    // Must name the same kinds as startLabour, or a constructor would stay set after the unit has
    // ended.
    for (auto kind : {YkyjManagerKind::LWBC, YkyjManagerKind::GCSD, YkyjManagerKind::TXQSYFSD,
                      YkyjManagerKind::AccumulateLWBC})
        SetManagerConstructor(kind, nullptr);
}

}  // namespace

void AddLabourUnits(AddUnit add) { add(ServiceUnit{&startLabour, &endLabour}); }

}  // namespace qwt::wagetax
