#pragma once
// The payee loader the item managers give their records: the agent's registered payees from the
// staff register's loaded list, and the three collective payees that stand on non-resident
// records without a register entry (a listed company's shareholders group, the rural credit
// cooperatives, the payee of a summarised declaration), made afresh on every call.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/payees.h"

namespace qwt::nonres {

// The payee of the id (letters compared without case for the collective ones); none when the
// register has no such payee. Raises what the staff register raises when it is not ready.
void LoadFJMNsrItem(const std::string& nsrid, ComPtr<INsrItem>& out);

// Whether the id is one of the collective payees' (the shareholders group only for a listed
// company): records of such a payee have no register entry, so the payee filters pass them by.
bool IsSpecialPayeeId(const std::string& nsrid);

}  // namespace qwt::nonres
