#pragma once
// The service units of nonrescore, one adder per family of services; nonrescore.cpp lists them.
#include "kernel/plugin.h"

namespace qwt::nonres {

using AddUnit = void (*)(const ServiceUnit& unit);

void AddAccessUnits(AddUnit add);   // the library's service caches, emptied at unload
void AddManagerUnits(AddUnit add);  // the thirteen item managers as service classes
void AddDeclareUnits(AddUnit add);  // the category manager, the summary and the declaration
void AddWageQueryUnits(AddUnit add);  // the wage query the annual-bonus records read through
void AddPayFamilyUnits(AddUnit add);  // the family's declarations for the payment core (SB0703)
void AddScheduleUnits(AddUnit add);   // the exemption/treaty and equity-transfer schedule managers

}  // namespace qwt::nonres
