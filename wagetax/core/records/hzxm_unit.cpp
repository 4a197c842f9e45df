// The summary-item manager's unit: the category manager makes its one instance.
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/records/hzxm_manager.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {
void startSummary() {
    SetManagerConstructor(YkyjManagerKind::HZXM, [] {
        auto manager = makeCom<TQWT_YKYJ_TaxItemManagerHZXM>();
        return ComPtr<IInterface>(static_cast<IQWT_YKYJ_TaxItemManagerHZXM*>(manager.get()));
    });
}
void endSummary() { SetManagerConstructor(YkyjManagerKind::HZXM, nullptr); }
}  // namespace

void AddSummaryUnits(AddUnit add) { add(ServiceUnit{&startSummary, &endSummary}); }

}  // namespace qwt::wagetax
