// The category manager's service unit: the class under the GUID text of its interface, and at
// unload the managers it kept.
#include "kernel/plugin.h"
#include "wagetax/core/records/category_manager.h"
#include "wagetax/core/units.h"

namespace qwt::wagetax {

namespace {

const ServiceClass CategoryManagerClass{"TQWT_YKYJ_CategoryManager", &createInstanceOf<TQWT_YKYJ_CategoryManager>};

void RegisterCategoryManagerClass() { RegisterServiceClass<IQWT_YKYJ_CategoryManager>(&CategoryManagerClass); }
void UnregisterCategoryManagerClass() {
    UnregisterServiceClass<IQWT_YKYJ_CategoryManager>();
    ReleaseCategoryManagers();
}

}  // namespace

void AddCategoryUnits(AddUnit add) { add({&RegisterCategoryManagerClass, &UnregisterCategoryManagerClass}); }

}  // namespace qwt::wagetax
