#pragma once
// What the pension schedule's manager and its import share: the current agent and income month,
// the database with the schedule's table, and the current agent's payees.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/db.h"
#include "kernel/intf/payees.h"

namespace qwt::wagetax {

// The database with the income tables and the schedule's table; raises when there is none.
ComPtr<IDBMechanism> SyylbxDatabase();

// The staff register's loaded list (loaded first when it was not); raises when it cannot be had.
ComPtr<INsrItems> SyylbxPayees();

// The payee of the list with that id when it belongs to the agent; none otherwise.
ComPtr<INsrItem> AgentPayee(INsrItems* payees, const std::string& nsrid, std::int32_t agent);

// "yyyyMM" -> "yyyy-MM"; a text that has a dash already, or is too short, stays as it is.
std::string DashedMonth(const std::string& month);
// Every "-" removed: the stored form of a deduction month.
std::string StoredMonth(const std::string& month);
// The month twelve months before a "yyyyMM" month; empty text for anything else.
std::string YearBefore(const std::string& month);

}  // namespace qwt::wagetax
