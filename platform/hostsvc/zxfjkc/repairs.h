#pragma once
// The special-deduction tables' part of the start-up repairs, on a given database; the service
// (IZXFJKCRepairs) runs them on the open one. Each raises with the database's reason, and runs
// inside the caller's transaction when there is one.
#include <cstdint>
#include <string>

#include "kernel/intf/db.h"

namespace qwt::zxfjkc {

// The spouses of 2019 into the family-member table QWT_ZXFJKC_JTCYB; the members added.
std::int32_t CopySpousesOf2019(IDBMechanism* db, const std::string& spouseCode);
// The relationship GX of QWT_ZXFJKC_ZNJYMXB from the children's card numbers.
void RepairChildRelationships(IDBMechanism* db, const std::string& cardCode);

}  // namespace qwt::zxfjkc
