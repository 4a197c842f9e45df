#pragma once
// The tables of the non-resident schedules: the exemption lines, the treaty details and the
// equity-transfer schedule with its detail lines. Created when missing, with their version kept in
// SCHEMA_VERSION under "nonressched".
#include <string>

#include "kernel/bo/makeas.h"
#include "kernel/com/com.h"
#include "kernel/intf/db.h"

namespace qwt::nonres {

inline constexpr const char* kSchedSchemaName = "nonressched";
inline constexpr int kSchedSchemaVersion = 1;

inline constexpr const char* kJMDetailTable = "QWT_FJM_JMMXB";       // one row per exemption line
inline constexpr const char* kSSXDTable = "QWT_FJM_SSXDSXB";         // one row per treaty item
inline constexpr const char* kGQZRTable = "QWT_FJM_GQZRFB";          // one row per schedule record
inline constexpr const char* kGQZRDetailTable = "QWT_FJM_GQZR_MXB";  // the records' detail lines

// Creates the missing tables in one transaction; raises std::runtime_error with the database's
// text when that fails. Cheap after the first success on a connection.
void EnsureSchedSchema(IDBMechanism* db);

// The month of the non-resident declaration manager; raises when it cannot be had.
std::string FJMDeclareMonth();

}  // namespace qwt::nonres
