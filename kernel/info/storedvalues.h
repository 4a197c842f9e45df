#pragma once
// How a stored amount of the income tables is read into a record: one way for every income
// family's managers and calculations. The other stored readers and StoredMoney are the item
// managers' shared ones (kernel/bo/itemmgr/support.h).
#include "kernel/intf/db.h"
#include "kernel/rtl/currency.h"

namespace qwt {

// The exact decimal of the stored value; NULL (or no value) reads as 0.
Currency StoredAmount(IDBValue* value);

}  // namespace qwt
