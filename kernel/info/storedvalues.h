#pragma once
// How the income tables' columns are read into records and how an amount is written back: one
// way for every income family's managers and calculations.
#include <cstdint>
#include <string>

#include "kernel/info/sqlbind.h"
#include "kernel/intf/db.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

// A stored column as the records keep it; NULL (or no value) reads as 0 or the empty text. An
// amount is the exact decimal of the stored value.
Currency StoredAmount(IDBValue* value);
std::int32_t StoredInteger(IDBValue* value);
std::string StoredText(IDBValue* value);
// A stored "yyyy-MM-dd"; false, leaving out unchanged, for NULL, the empty text or no date.
bool StoredDate(IDBValue* value, TDateTime& out);

// An amount as the income tables store it: two decimals, halves away from zero.
BoundValue StoredMoney(Currency value);

}  // namespace qwt
