#pragma once
// The service units of appcore, one adder per family of services; appcore.cpp lists them.
#include "kernel/plugin.h"

namespace qwt::appsvc {

using AddUnit = void (*)(const ServiceUnit& unit);

void AddCompanyUnits(AddUnit add);   // the company manager
void AddIdentityUnits(AddUnit add);  // identity and the declaration password
void AddOperatorUnits(AddUnit add);  // the operator, menus and column sets

}  // namespace qwt::appsvc
