#pragma once
// The remark repair of an item table's monthly rows, on a given database; the item managers
// (IYKYJRemarkRepair) run it on their own table.
#include <cstdint>
#include <string>

#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"

namespace qwt::wagetax {

// The agent's rows of table after 2020 (of the months whose latest return is not declared, when
// the declaration table is there) with oldText in BZ get every occurrence replaced by newText, in
// one transaction; progress (may be none) is set to each row's index. The rows rewritten; raises
// with the database's reason (nothing changed then).
std::int32_t RewriteRemarkRows(IDBMechanism* db, const std::string& table, std::int32_t agent,
                               const std::string& oldText, const std::string& newText, IProgressView* progress);

}  // namespace qwt::wagetax
