#pragma once
// What the exemption manager's operations share: the log tag, the database with the detail
// table, the statements that replace a summary's rows, reading a result row, the summary key and
// the payee facts the disabled/elderly/bereaved reduction needs.
#include <cstdint>
#include <string>

#include "kernel/info/sqlbind.h"
#include "kernel/intf/db.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/schedjm.h"
#include "kernel/rtl/currency.h"

namespace qwt::wagetax {

inline constexpr const char* kJMManagerClass = "TQWT_YKYJ_JMXXManager";

inline constexpr const char* kJMDeleteSummary =
    "DELETE FROM QWT_YKYJ_JMMXB WHERE KJYWRID = ? AND SDYF = ? AND  SDXM = ? AND NSRID = ? AND JMFS = ? ";
inline constexpr const char* kJMInsertLine =
    "INSERT INTO QWT_YKYJ_JMMXB (KJYWRID, NSRID, SDYF, SDXM, JMSX, JMXZ, JMJE, JMFS, SJLY) "
    "VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?)";

// "TQWT_YKYJ_JMXXManager.<operation>", the trace name and (in brackets) the log tag.
std::string JMOperation(const char* operation);
// Logs a failed step: the tag in brackets, the message and the database's reason (never the
// statement's text or its values, which hold names and document numbers).
void JMLogFailure(const char* operation, const std::string& message, const std::string& reason);

// The library's database with the detail table in place; raises when there is none.
ComPtr<IDBMechanism> JMDatabase();
// The staff register with its payees loaded; raises when there is none.
ComPtr<ITaxNsrManager> JMStaffRegister();
// Codes of the dictionaries: the itemised declaration mode ("1"), the summary mode ("2") and the
// disabled/elderly/bereaved reduction item ("SXA031900042").
std::string JMItemisedMode();
std::string JMSummaryMode();
std::string JMCJLSGLItemCode();

// Columns of a result row; NULL reads as the empty text or 0, amounts as exact decimals.
std::string JMRowText(IDBRecord* row, const char* field);
Currency JMRowAmount(IDBRecord* row, const char* field);
std::int32_t JMRowInteger(IDBRecord* row, const char* field);

// The query's current row with its NSRID and the staff register's payee of that id (none when
// the register lacks it); false when the query gives no row.
bool JMRowWithPayee(IDBQuery* query, ITaxNsrManager* register_, ComPtr<IDBRecord>& row, std::string& nsrid,
                    ComPtr<INsrItem>& payee);

// The identity of a summary among the held ones: payee, item and mode.
std::string JMSummaryKey(const std::string& nsrid, const std::string& sdxm, std::int32_t jmfs);
std::string JMSummaryKey(IQWT_YKYJ_JMSummary* summary);

// The columns that identify a summary's stored rows; the payee id is its payee record's, else
// its own.
struct JMSummaryRowKey {
    std::int32_t kjywrid = 0;
    std::string sdyf, sdxm, nsrid;
    std::int32_t jmfs = 0;
};
JMSummaryRowKey JMRowKeyOf(IQWT_YKYJ_JMSummary* summary);
BoundValues JMDeleteValues(const JMSummaryRowKey& key);

// True when the payee record is marked disabled, elderly living alone or a martyr's family.
bool JMHasCJLSGLRecord(INsrItem* payee);
// True when a line of the summary claims the reduction item while its payee has no such record.
bool JMHasUnrecordedCJLSGL(IQWT_YKYJ_JMSummary* summary, const std::string& itemCode);
// "<name> [<document type name>: <document number>]" of the summary's payee.
std::string JMPayeeLine(IQWT_YKYJ_JMSummary* summary);

}  // namespace qwt::wagetax
