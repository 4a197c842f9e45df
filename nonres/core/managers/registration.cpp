/*
 * Walks the ManagerKind values from 0 up to ManagerKindCount and files each available class under
 * its interface's GUID text, or removes it; both loops skip a kind without a class, so they cover
 * the same names.
 */
#include "nonres/core/managers/registration.h"

namespace qwt::nonres {

void RegisterItemManagers() {
    for (int i = 0; i < ManagerKindCount; ++i) {
        const auto kind = static_cast<ManagerKind>(i);
        if (const ServiceClass* cls = PerTypeManagerClass(kind))
            RegisterServiceClassByName(ManagerServiceOf(kind).iid.toString(), cls);
    }
}

void UnregisterItemManagers() {
    // The same order as the registration, not reversed.
    for (int i = 0; i < ManagerKindCount; ++i) {
        const auto kind = static_cast<ManagerKind>(i);
        if (PerTypeManagerClass(kind)) UnregisterServiceClassByName(ManagerServiceOf(kind).iid.toString());
    }
}

void AddManagerUnits(AddUnit add) { add(ServiceUnit{&RegisterItemManagers, &UnregisterItemManagers}); }

}  // namespace qwt::nonres
