#pragma once
// What the exemption manager's operations share: the trace and log names, the database with the
// schedule tables and the staff register's loaded payees.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/db.h"
#include "kernel/intf/payees.h"

namespace qwt::nonres {

inline constexpr const char* kJMXXManagerClass = "TQWT_FJM_JMXXManager";

// "TQWT_FJM_JMXXManager.<operation>".
std::string JMXXOperation(const char* operation);
// Logs a failed step under "[TQWT_FJM_JMXXManager.<operation>]" with the message and the
// database's reason (never the statement's values, which hold names and document numbers).
void JMXXLogFailure(const char* operation, const std::string& message, const std::string& reason);
// The library's database with the schedule and income tables in place; raises when there is none.
ComPtr<IDBMechanism> JMXXDatabase();
// The staff register's loaded payees (loaded first when the register has not been); raises when
// there are none to be had.
ComPtr<INsrItems> JMXXPayees();
// The payee of that id in the list; none when the list lacks it.
ComPtr<INsrItem> JMXXPayee(INsrItems* payees, const std::string& nsrid);

}  // namespace qwt::nonres
