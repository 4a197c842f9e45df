#pragma once
// The thirteen non-resident item managers as service classes: registered under the GUID text of
// their per-type interfaces when the host starts the library, in the order of ManagerKind, and
// taken out again in the same order when it finishes it. The base manager is never registered.
#include "kernel/plugin.h"
#include "nonres/core/access.h"
#include "nonres/core/units.h"

namespace qwt::nonres {

// The class of one per-type manager; none for a type whose manager this build does not hold.
// Defined with the per-type managers.
const ServiceClass* PerTypeManagerClass(ManagerKind kind);

void RegisterItemManagers();
void UnregisterItemManagers();

void AddManagerUnits(AddUnit add);

}  // namespace qwt::nonres
