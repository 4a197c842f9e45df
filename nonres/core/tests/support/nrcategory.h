#pragma once
// Stand-in item managers for the category and declaration tests: the wage manager (labour table)
// and the interest and property-transfer managers (other-income table), registered with the
// service factory under their GUIDs once per process; each counts its resets.
#include "nonres/core/access.h"

namespace qwt::nonres::test {

// True when the three stand-ins are the factory's instances of their GUIDs.
bool RegisterFakeItemManagers();
int FakeItemManagerResets(ManagerKind kind);

}  // namespace qwt::nonres::test
