#pragma once
// The tables of the non-resident declaration: the declaration records (QWT_FJM_SBZB, one row per
// agent, income month and declaration count) and the per-item summary (QWT_FJM_SBCB, one row per
// agent, income month and income item) with its amendment backup QWT_FJM_SBCBBG. Created when
// missing, their version kept in SCHEMA_VERSION under "nonresdeclare".
#include "kernel/com/com.h"
#include "kernel/intf/db.h"

namespace qwt::nonres {

inline constexpr const char* kFJMDeclareTable = "QWT_FJM_SBZB";
inline constexpr const char* kFJMSBCBTable = "QWT_FJM_SBCB";
inline constexpr const char* kFJMSBCBBackupTable = "QWT_FJM_SBCBBG";

// Creates the missing tables in one transaction; raises std::runtime_error with the database's
// reason when that fails. Cheap after the first success on a connection.
void EnsureFJMDeclareSchema(IDBMechanism* db);
// The global database with the declaration tables in place; raises when there is none.
ComPtr<IDBMechanism> FJMDeclareDatabase();
// The current agent's id; raises when there is no agent record.
std::int64_t FJMCurrentAgent();

}  // namespace qwt::nonres
