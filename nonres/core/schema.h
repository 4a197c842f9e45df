#pragma once
// The tables of non-resident income that this library owns: created when missing, with their
// version kept in SCHEMA_VERSION under "nonrescore".
#include "kernel/intf/db.h"

namespace qwt::nonres {

inline constexpr const char* kNonresSchemaName = "nonrescore";
inline constexpr int kNonresSchemaVersion = 3;  // 1: the labour-type detail table and its backup;
                                                // 2: the non-labour detail table and its backup;
                                                // 3: the detail tables' index by payee

// The labour-type detail table (wages, bonuses, compensation, equity, labour, author's
// remuneration, royalties, annual bonus, pension) and its amendment backup.
inline constexpr const char* kLabourTable = "QWT_FJM_LDSDB";
inline constexpr const char* kLabourBackupTable = "QWT_FJM_LDSDBBG";
// The non-labour detail table (interest and dividends, property lease and transfer, incidental
// income) and its amendment backup.
inline constexpr const char* kNonLabourTable = "QWT_FJM_FLDSDB";
inline constexpr const char* kNonLabourBackupTable = "QWT_FJM_FLDSDBBG";

// Creates the missing tables in one transaction; raises std::runtime_error with the database's
// text when that fails. Cheap after the first success on a connection.
void EnsureNonresSchema(IDBMechanism* db);

}  // namespace qwt::nonres
