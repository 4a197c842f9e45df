#pragma once
// The table of the platform's pension records (QWT_YKYJ_SYYLBXMXB_ZBX): the last download of each
// agent and income month, replaced as a whole. Created when missing, its version kept in
// SCHEMA_VERSION under "wagetaxzbxsyylbx"; keyed by the agent.
#include "kernel/intf/db.h"

namespace qwt::wagetax {

inline constexpr const char* kZbxSyylbxTable = "QWT_YKYJ_SYYLBXMXB_ZBX";

// Creates the table when missing; raises std::runtime_error with the database's text on failure.
void EnsureZbxSyylbxSchema(IDBMechanism* db);

}  // namespace qwt::wagetax
