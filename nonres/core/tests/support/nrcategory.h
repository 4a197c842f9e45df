#pragma once
// Stand-in item managers for the category and declaration tests: the wage manager (labour table)
// and the interest and property-transfer managers (other-income table), registered with the
// service factory under their GUIDs for the running case; each counts its resets.
#include "nonres/core/access.h"

namespace qwt::nonres::test {

// Puts instance in the factory under iid for the running case only: when the case ends the
// factory holds again what it held before (none withdraws the service), so no stand-in of one
// case reaches the next, whatever order the cases run in.
void RegisterForTheCase(const Guid& iid, IInterface* instance);

// True when the three stand-ins are the factory's instances of their GUIDs.
bool RegisterFakeItemManagers();
int FakeItemManagerResets(ManagerKind kind);
// A category manager registered with the factory whose rows are the wage, interest and
// property-transfer stand-ins (one labour table, one other-income table); made once per process,
// registered for the running case.
void UseFakeCategories();

}  // namespace qwt::nonres::test
