#pragma once
// How the item managers read a column of an item table into a record and write an amount back:
// the kernel's readers, under the names this library has always used.
#include "kernel/bo/itemmgr/support.h"
#include "kernel/db/storedvalues.h"

namespace qwt::wagetax {

using qwt::StoredAmount;
using qwt::StoredDate;
using qwt::StoredInteger;
using qwt::StoredMoney;
using qwt::StoredText;

}  // namespace qwt::wagetax
