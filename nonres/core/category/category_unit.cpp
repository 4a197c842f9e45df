// The category unit: the category manager and the per-item summary manager are services of
// their own, registered under the GUID texts of their interfaces; the summary store of the item
// managers is set while the library is loaded.
#include "kernel/plugin.h"
#include "nonres/core/category/category_manager.h"
#include "nonres/core/declare/sbcb.h"
#include "nonres/core/declare/summarize.h"
#include "nonres/core/units.h"

namespace qwt::nonres {

namespace {

const ServiceClass FJMCategoryManagerClass{"TQWT_FJM_CategoryManager", &createInstanceOf<TQWT_FJM_CategoryManager>};
const ServiceClass FJMSBCBManagerClass{"TQWT_FJM_SBCBManager", &createInstanceOf<TQWT_FJM_SBCBManager>};

void startFJMDeclare() {
    RegisterServiceClass<IQWT_FJM_CategoryManager>(&FJMCategoryManagerClass);
    RegisterServiceClass<IQWT_FJM_SBCBManager>(&FJMSBCBManagerClass);
    InstallFJMSummaryStore();
}

void endFJMDeclare() {
    RemoveFJMSummaryStore();
    ReleaseFJMSBCBSlot();
    UnregisterServiceClass<IQWT_FJM_SBCBManager>();
    UnregisterServiceClass<IQWT_FJM_CategoryManager>();
}

}  // namespace

void AddDeclareUnits(AddUnit add) { add(ServiceUnit{&startFJMDeclare, &endFJMDeclare}); }

}  // namespace qwt::nonres
