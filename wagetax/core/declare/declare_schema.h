#pragma once
// The tables of the declaration code: the declaration records (QWT_YKYJ_SBZB, one row per agent,
// income month and declaration count) and the declaration sub-table (QWT_YKYJ_SBCB, one row per
// agent, income month and income item). Created when missing, with their version kept in
// SCHEMA_VERSION under "wagetaxdeclare"; both are keyed by the agent.
#include "kernel/intf/db.h"

namespace qwt::wagetax {

inline constexpr const char* kDeclareSchemaName = "wagetaxdeclare";
inline constexpr int kDeclareSchemaVersion = 1;
inline constexpr const char* kDeclareTable = "QWT_YKYJ_SBZB";
inline constexpr const char* kSBCBTable = "QWT_YKYJ_SBCB";

// Creates the missing tables in one transaction; raises std::runtime_error with the database's
// text when that fails. Cheap after the first success on a connection.
void EnsureDeclareSchema(IDBMechanism* db);

}  // namespace qwt::wagetax
