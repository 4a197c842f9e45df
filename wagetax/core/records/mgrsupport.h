#pragma once
// What the record managers of this library use around their loops: the item managers' shared
// support of every income family (kernel/bo/itemmgr/support.h), the database with this library's
// tables and the employment-type codes.
#include <cstdint>
#include <string>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/com/com.h"
#include "kernel/intf/db.h"
#include "kernel/rules/itemrules.h"
#include "kernel/intf/dicts.h"

namespace qwt::wagetax {

// The open database with this library's tables in place; raises when there is none.
ComPtr<IDBMechanism> WagetaxDatabase();

// An employment-type code of the dictionary as a number (the kernel's, kernel/rules/itemrules.h).
using qwt::EmploymentTypeCode;

}  // namespace qwt::wagetax
