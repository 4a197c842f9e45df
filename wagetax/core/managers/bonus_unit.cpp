// The unit of the annual-bonus, annuity and equity-incentive managers: the category manager
// makes the one instance of each on first request.
#include "wagetax/core/managers/gqjl_manager.h"
#include "wagetax/core/managers/njlq_manager.h"
#include "wagetax/core/managers/qnj_manager.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {

template <class Manager, class Iface>
void setBonusConstructor(YkyjManagerKind kind) {
    SetManagerConstructor(kind, [] {
        auto manager = makeCom<Manager>();
        return ComPtr<IInterface>(static_cast<Iface*>(manager.get()));
    });
}

void startBonusManagers() {
    setBonusConstructor<TQWT_YKYJ_TaxItemManagerQNJ, IQWT_YKYJ_TaxItemManagerQNJ>(YkyjManagerKind::QNJ);
    setBonusConstructor<TQWT_YKYJ_TaxItemManagerNJLQ, IQWT_YKYJ_TaxItemManagerNJLQ>(YkyjManagerKind::NJLQ);
    setBonusConstructor<TQWT_YKYJ_TaxItemManagerGQJL, IQWT_YKYJ_TaxItemManagerGQJL>(YkyjManagerKind::GQJL);
}

void endBonusManagers() {
    for (auto kind : {YkyjManagerKind::QNJ, YkyjManagerKind::NJLQ, YkyjManagerKind::GQJL})
        SetManagerConstructor(kind, nullptr);
}

}  // namespace

void AddBonusManagerUnits(AddUnit add) { add(ServiceUnit{&startBonusManagers, &endBonusManagers}); }

}  // namespace qwt::wagetax
