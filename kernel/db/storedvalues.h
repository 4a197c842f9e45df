#pragma once
// How a stored amount of the income tables is read into a record: one way for every income
// family's managers and calculations. The other stored readers and StoredMoney are the item
// managers' shared ones (kernel/bo/itemmgr/support.h).
#include "kernel/intf/db.h"
#include "kernel/rtl/currency.h"

namespace qwt {

// The exact decimal of the stored value; NULL (or no value) reads as 0.
Currency StoredAmount(IDBValue* value);
// The same for the column at index of a row read by index (no row reads as 0).
Currency StoredAmountAt(IDBRowAccess* row, int index);

}  // namespace qwt
