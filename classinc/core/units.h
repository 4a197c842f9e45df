#pragma once
// The service units of classinccore, one adder per family of services; classinccore.cpp lists them.
#include <vector>

#include "kernel/plugin.h"

namespace qwt::classinc {

using AddUnit = void (*)(const ServiceUnit& unit);

void AddManagerUnits(AddUnit add);  // the shared objects, the item, schedule and category managers (category/)
void AddAccessUnits(AddUnit add);  // the library's service caches, emptied at unload
void AddPayFamilyUnits(AddUnit add);  // the family's declarations offered to the payment core

// The service classes of classinccore in their registration order, by GUID text; a class not in
// this library yet (the donation, relief and equity-transfer schedules) has none and is left out.
struct FLSDServiceEntry {
    const char* guid;
    const ServiceClass* cls;
};
const std::vector<FLSDServiceEntry>& FLSDServiceTable();

}  // namespace qwt::classinc
