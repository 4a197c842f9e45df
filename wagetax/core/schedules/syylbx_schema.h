#pragma once
// The table of the tax-deferred pension schedule (QWT_YKYJ_SYYLBXMXB): one row per policy of a
// payee and income month, its deduction months stored "yyyyMM". Created when missing, with its
// version kept in SCHEMA_VERSION under "wagetaxsyylbx"; keyed by the agent.
#include <string>

#include "kernel/intf/db.h"

namespace qwt::wagetax {

inline constexpr const char* kSyylbxSchemaName = "wagetaxsyylbx";
inline constexpr int kSyylbxSchemaVersion = 1;
inline constexpr const char* kSyylbxTable = "QWT_YKYJ_SYYLBXMXB";

// The column definitions of the table, for the table itself and for any twin of the same
// layout (a backup table): "KJYWRID INTEGER NOT NULL, NSRID TEXT NOT NULL, ...".
const std::string& SyylbxColumnsDdl();
// "CREATE TABLE IF NOT EXISTS <table> (<columns>)" with the columns above.
std::string SyylbxTableDdl(const std::string& table);

// Creates the table (and its index by agent, month and payee) in one transaction when missing;
// raises std::runtime_error with the database's text when that fails.
void EnsureSyylbxSchema(IDBMechanism* db);

}  // namespace qwt::wagetax
