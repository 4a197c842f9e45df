/*
 * Turns a payee id into a payee object. Collective ids are tried first, as they have no register
 * entry to find; other ids are looked up in the register's loaded list.
 */
#include "nonres/core/records/payeelookup.h"

#include "kernel/getters.h"
#include "kernel/rules/collectivepayee.h"

namespace qwt::nonres {

void LoadFJMNsrItem(const std::string& nsrid, ComPtr<INsrItem>& out) {
    // Emptied first, so that an unknown id does not leave the caller with an earlier payee.
    out = nullptr;
    if (IsCollectivePayeeId(nsrid, true)) {
        out = NewCollectivePayee(nsrid, true);
        return;
    }
    ComPtr<INsrItems> list;
    GetTaxNsrManager()->GetNsrItems(list);
    if (!list) return;
    const int at = list->IndexOfNSRID(nsrid);
    if (at >= 0) list->GetNsrItem(at, out);
}

bool IsSpecialPayeeId(const std::string& nsrid) { return IsCollectivePayeeId(nsrid, true); }

}  // namespace qwt::nonres
