// The unit of the six separately taxed items' managers: the category manager makes one of each
// on first request. They are not offered to the service factory.
#include "wagetax/core/managers/other_managers.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {

// The returned lambda captures nothing, so registering a kind creates no manager; each call of the
// constructor makes a new one. The cast names the item's own interface as the path by which the
// manager becomes an IInterface.
template <class Manager, class Interface>
ManagerConstructor otherManager() {
    return [] {
        auto manager = makeCom<Manager>();
        return ComPtr<IInterface>(static_cast<Interface*>(manager.get()));
    };
}

// Keep this list equal to the kinds registered in startOtherItems. A kind registered there but
// absent here would keep its constructor after the unit has ended.
constexpr YkyjManagerKind kOtherKinds[] = {YkyjManagerKind::JCLDHTYCXBC, YkyjManagerKind::TQTX,
                                           YkyjManagerKind::YQFZRSR,     YkyjManagerKind::DWDJXZGSF,
                                           YkyjManagerKind::NTBC,        YkyjManagerKind::SSDYXSYYLJ};

void startOtherItems() {
    using K = YkyjManagerKind;
    SetManagerConstructor(K::JCLDHTYCXBC,
                          otherManager<TQWT_YKYJ_TaxItemManagerJCLDHTYCXBC, IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC>());
    SetManagerConstructor(K::TQTX, otherManager<TQWT_YKYJ_TaxItemManagerTQTX, IQWT_YKYJ_TaxItemManagerTQTX>());
    SetManagerConstructor(K::YQFZRSR,
                          otherManager<TQWT_YKYJ_TaxItemManagerYQFZRSR, IQWT_YKYJ_TaxItemManagerYQFZRSR>());
    SetManagerConstructor(K::DWDJXZGSF,
                          otherManager<TQWT_YKYJ_TaxItemManagerDWDJXZGSF, IQWT_YKYJ_TaxItemManagerDWDJXZGSF>());
    SetManagerConstructor(K::NTBC, otherManager<TQWT_YKYJ_TaxItemManagerNTBC, IQWT_YKYJ_TaxItemManagerNTBC>());
    SetManagerConstructor(K::SSDYXSYYLJ,
                          otherManager<TQWT_YKYJ_TaxItemManagerSSDYXSYYLJ, IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ>());
}

void endOtherItems() {
    // A null constructor takes the place of the one set at start, so no registration made by this
    // unit outlives it.
    for (auto kind : kOtherKinds) SetManagerConstructor(kind, nullptr);
}

}  // namespace

// Start and end are handed over as a pair, since the end undoes exactly what the start registered.
void AddOtherItemUnits(AddUnit add) { add(ServiceUnit{&startOtherItems, &endOtherItems}); }

}  // namespace qwt::wagetax
