#pragma once
// The tables of comprehensive-income withholding that this library writes or reads: created when
// missing, with their version kept in SCHEMA_VERSION under "wagetaxcore".
#include "kernel/intf/db.h"

namespace qwt::wagetax {

inline constexpr const char* kWagetaxSchemaName = "wagetaxcore";
inline constexpr int kWagetaxSchemaVersion = 6;  // 4: the wage rows' remaining columns; 5: the
                                                  // detail tables' index by payee; 6: the equity
                                                  // results' index by month

// Creates the missing tables in one transaction; raises std::runtime_error with the database's
// text when that fails. Cheap after the first success on a connection.
void EnsureWagetaxSchema(IDBMechanism* db);

}  // namespace qwt::wagetax
