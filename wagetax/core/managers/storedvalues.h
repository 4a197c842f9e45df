#pragma once
// How the item managers read a column of an item table into a record and write an amount back.
#include <cstdint>
#include <string>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/info/sqlbind.h"
#include "kernel/intf/db.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt::wagetax {

// A stored amount as the records keep it: the exact decimal of the stored value, NULL as 0. The
// other stored readers and StoredMoney are the item managers' shared ones
// (kernel/bo/itemmgr/support.h).
Currency StoredAmount(IDBValue* value);

}  // namespace qwt::wagetax
