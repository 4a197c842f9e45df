#pragma once
// The tables of the global-variables service and its configuration objects: operation log RZB,
// parameter table CSB, per-agent settings USERPZB and rules PZB_NEW, made together with the agent
// store's tables. Created when missing, upgraded by the version kept in SCHEMA_VERSION.
#include <string>

#include "kernel/intf/db.h"

namespace qwt {

inline constexpr int kGlobalVarsSchemaVersion = 1;
inline constexpr const char* kGlobalVarsSchemaName = "globalvars";

// Creates what is missing in one transaction; raises std::runtime_error with the database's
// message when a statement fails (nothing of the attempt stays).
void EnsureSchema(IDBMechanism* db);

// The version recorded for this component; 0 when none.
int SchemaVersion(IDBMechanism* db);

}  // namespace qwt
