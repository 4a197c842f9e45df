#pragma once
// The tables of the declaration code: the declaration records (QWT_YKYJ_SBZB, one row per agent,
// income month and declaration count) and the declaration sub-table (QWT_YKYJ_SBCB, one row per
// agent, income month and income item), and the payment table JKZB whose return code the payment
// result updates. Created when missing, with their version kept in
// SCHEMA_VERSION under "wagetaxdeclare"; all three are keyed by the agent.
#include "kernel/intf/db.h"

namespace qwt::wagetax {

inline constexpr const char* kDeclareSchemaName = "wagetaxdeclare";
inline constexpr int kDeclareSchemaVersion = 2;  // 2: the payment table
inline constexpr const char* kDeclareTable = "QWT_YKYJ_SBZB";
inline constexpr const char* kSBCBTable = "QWT_YKYJ_SBCB";
inline constexpr const char* kPaymentTable = "JKZB";

// Creates the missing tables in one transaction; raises std::runtime_error with the database's
// text when that fails. Cheap after the first success on a connection.
void EnsureDeclareSchema(IDBMechanism* db);

}  // namespace qwt::wagetax
