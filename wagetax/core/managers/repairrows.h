#pragma once
// The start-up repairs of the item tables: rows that policy no longer allows are counted and
// changed in one transaction by the manager that owns the table.
#include <cstdint>
#include <string>

#include "kernel/db/sqlbind.h"
#include "kernel/intf/businessobject.h"

namespace qwt::wagetax {

// Shown when a repair cannot read or change its rows.
inline constexpr const char* kRepairDbFailure = "执行数据库操作失败，请联系主管税务机关。";

// The rows that `where` (a " WHERE ..." over table, with values bound) selects: counted, then
// changed by "UPDATE table SET <set> <where>" in one transaction. changed: the rows counted.
// 0, or -1 with kRepairDbFailure in error (code 1) and the database's reason logged under logTag;
// nothing changes then.
std::int32_t RepairRows(const std::string& table, const std::string& set, const std::string& where,
                        const BoundValues& values, const std::string& logTag, IErrorInfo* error,
                        std::int32_t& changed);

}  // namespace qwt::wagetax
