#pragma once
// The staff register's part of the start-up repairs, on a given database and over every agent's
// rows. The main view library's repairs reach them through the payee manager.
#include <cstdint>
#include <string>

#include "kernel/intf/db.h"

namespace qwt::payees {

// The bank codes of older releases: 313, 314, 323 and 402 are emptied, every other code that is
// not empty gets "000000001" appended. One transaction; raises with the database's reason.
void ConvertLegacyBankCodes(IDBMechanism* db);

}  // namespace qwt::payees
