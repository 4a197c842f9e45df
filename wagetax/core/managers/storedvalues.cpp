#include "wagetax/core/managers/storedvalues.h"

#include <exception>

#include "kernel/bo/businessobject.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/calc/calcsql.h"

namespace qwt::wagetax {

// Turns a stored column value into a Currency by handing it straight to AmountOf.
Currency StoredAmount(IDBValue* value) { return AmountOf(value); }

}  // namespace qwt::wagetax
