#pragma once
// What the exemption manager's operations share: the log tag, the database with the detail
// table and reading a result row. The summary key
// and the disabled/elderly/bereaved rules every family shares are kernel/bo/relief/jm_rules.h.
#include <cstdint>
#include <string>

#include "kernel/db/sqlbind.h"
#include "kernel/intf/db.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/schedjm.h"
#include "kernel/bo/relief/jm_rules.h"
#include "kernel/rtl/currency.h"

namespace qwt::wagetax {

inline constexpr const char* kJMManagerClass = "TQWT_YKYJ_JMXXManager";

// "TQWT_YKYJ_JMXXManager.<operation>", the trace name and (in brackets) the log tag.
std::string JMOperation(const char* operation);
// Logs a failed step: the tag in brackets, the message and the database's reason (never the
// statement's text or its values, which hold names and document numbers).
void JMLogFailure(const char* operation, const std::string& message, const std::string& reason);

// The library's database with the detail table in place; raises when there is none.
ComPtr<IDBMechanism> JMDatabase();
// The staff register with its payees loaded; raises when there is none.
ComPtr<ITaxNsrManager> JMStaffRegister();

// Codes of the declaration-mode dictionary: the itemised mode ("1") and the summary mode ("2").
std::string JMItemisedMode();
std::string JMSummaryMode();

// Columns of a result row; NULL reads as the empty text or 0, amounts as exact decimals.
std::string JMRowText(IDBRecord* row, const char* field);
Currency JMRowAmount(IDBRecord* row, const char* field);
std::int32_t JMRowInteger(IDBRecord* row, const char* field);

// The query's current row with its NSRID and the staff register's payee of that id (none when
// the register lacks it); false when the query gives no row.
bool JMRowWithPayee(IDBQuery* query, ITaxNsrManager* register_, ComPtr<IDBRecord>& row, std::string& nsrid,
                    ComPtr<INsrItem>& payee);

}  // namespace qwt::wagetax
