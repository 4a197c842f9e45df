#pragma once
// The tables of the classified schedules: the relief lines (and their amendment backup), the
// donation rows and the equity-transfer schedule with its detail lines. Created when missing, with
// their version kept in SCHEMA_VERSION under "classincsched".
#include <string>

#include "kernel/bo/makeas.h"
#include "kernel/com/com.h"
#include "kernel/intf/db.h"

namespace qwt::classinc {

inline constexpr const char* kReliefTable = "QWT_FLSD_JMMXB";      // one row per relief line
inline constexpr const char* kReliefBackupTable = "QWT_FLSD_JMMXBBG";  // their copy while a month is amended
inline constexpr const char* kDonationTable = "QWT_FLSD_JZMXB";    // one row per donation
inline constexpr const char* kGQZRTable = "QWT_FLSD_GQZRFB";       // one row per schedule record
inline constexpr const char* kGQZRDetailTable = "QWT_FLSD_GQZR_MXB";  // the records' detail lines

// Creates the missing tables (and the income tables they read) in one transaction; raises
// std::runtime_error with the database's text when that fails.
void EnsureSchedSchema(IDBMechanism* db);

// The library's database with the schedule and income tables in place; raises when there is none.
ComPtr<IDBMechanism> SchedDatabase();

// The staff register with its payees loaded (the payee lookups of the schedules read them);
// raises when there is no register or it cannot be loaded.
void LoadStaffRegister();

// The month the declaration manager works on ("yyyyMM"); raises when it cannot be had.
std::string FLSDDeclareMonth();

}  // namespace qwt::classinc
