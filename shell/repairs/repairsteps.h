#pragma once
// The repairs on given services: the exports of repairs.h run them on the program's own.
#include <string>

#include "shell/repairs/repairframe.h"

namespace qwt::shell::repairs {

bool RunDoNsrDataTransfer(const RepairContext& ctx);
// Rewrites the register's three dates from the old table, once; only the transfer calls it.
bool RunRepairRQGSForNSR(const RepairContext& ctx);
bool RunTBZxfjkcPoXX(const RepairContext& ctx);
bool RunRepairZxfjkcZnjyGX(const RepairContext& ctx);
bool RunUpdateNsrKHYH(const RepairContext& ctx);
bool RunHintAndRepairJKZB(const RepairContext& ctx);
bool RunUpdateTzggIsRead(const RepairContext& ctx);
bool RunRepair6WBZ(const RepairContext& ctx);

// The remark repair of one monthly table (the current agent's undeclared months): true when the
// table needed nothing or every row was updated.
bool Repair6WBZTable(const RepairContext& ctx, const std::string& table, const std::string& caption);

}  // namespace qwt::shell::repairs
