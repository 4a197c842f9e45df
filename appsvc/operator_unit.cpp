// Service units of the operator, menu and column-set services.
#include "appsvc/columnset.h"
#include "appsvc/menu.h"
#include "appsvc/operator.h"
#include "appsvc/units.h"

namespace qwt::appsvc {

namespace {

// These stay at namespace scope so that the addresses given to RegisterServiceClass remain valid
// while the program runs.
const ServiceClass CZYManagerClass{"TCZYManager", &createInstanceOf<TCZYManager>};
const ServiceClass MenuManagerClass{"TMenuManager", &createInstanceOf<TMenuManager>};
const ServiceClass ColumnSetManagerClass{"TColumnSetManager", &createInstanceOf<TColumnSetManager>};

void RegisterOperatorClasses() {
    RegisterServiceClass<ICZYManager>(&CZYManagerClass);
    RegisterServiceClass<IMenuManager>(&MenuManagerClass);
    RegisterServiceClass<IColumnSetManager>(&ColumnSetManagerClass);
}

// Mirrors RegisterOperatorClasses: an interface added there has to be removed here as well.
void UnregisterOperatorClasses() {
    UnregisterServiceClass<ICZYManager>();
    UnregisterServiceClass<IMenuManager>();
    UnregisterServiceClass<IColumnSetManager>();
}

}  // namespace

// Passes both functions as one unit, so the three services are registered and withdrawn together.
void AddOperatorUnits(AddUnit add) { add({&RegisterOperatorClasses, &UnregisterOperatorClasses}); }

}  // namespace qwt::appsvc
