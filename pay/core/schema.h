#pragma once
// The payment tables: JKZB (one row per payable declaration batch of an agent), JKMX (the batches'
// arrears lines) and SFXY (the agent's three-party agreements). Created when missing, and JKZB
// completed where the declaration code made it first with only the columns it writes; the version
// is kept in SCHEMA_VERSION under "paycore".
#include "kernel/intf/db.h"

namespace qwt::pay {

// Raises std::runtime_error with the database's text when that fails; cheap after the first
// success on a connection.
void EnsurePaySchema(IDBMechanism* db);

}  // namespace qwt::pay
