#pragma once
// The service units of classinccore, one adder per family of services; classinccore.cpp lists them.
#include "kernel/plugin.h"

namespace qwt::classinc {

using AddUnit = void (*)(const ServiceUnit& unit);

void AddManagerUnits(AddUnit add);  // the shared objects, the item, schedule and category managers
void AddAccessUnits(AddUnit add);  // the library's service caches, emptied at unload
void AddPayFamilyUnits(AddUnit add);  // the family's declarations offered to the payment core

}  // namespace qwt::classinc
