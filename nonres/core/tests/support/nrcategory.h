#pragma once
// Stand-in item managers for the category and declaration tests: the wage manager (labour table)
// and the interest and property-transfer managers (other-income table), registered with the
// service factory under their GUIDs once per process; each counts its resets.
#include "nonres/core/access.h"

namespace qwt::nonres::test {

// True when the three stand-ins are the factory's instances of their GUIDs.
bool RegisterFakeItemManagers();
int FakeItemManagerResets(ManagerKind kind);
// A category manager registered with the factory whose rows are the wage, interest and
// property-transfer stand-ins (one labour table, one other-income table); made once per process.
void UseFakeCategories();

}  // namespace qwt::nonres::test
