#pragma once
// The tables of the restricted-share family: the transfer records QWT_FLSD_XSGZRSDB, their
// amendment backup QWT_FLSD_XSGZRSDBBG (the same columns) and the declarations
// QWT_FLSD_XSGZR_SBZB. Created when missing, versioned under "sharexfer"; raises
// std::runtime_error when that fails.
#include "kernel/intf/db.h"

namespace qwt::sharexfer {

inline constexpr const char* kXSGTable = "QWT_FLSD_XSGZRSDB";
inline constexpr const char* kXSGBackupTable = "QWT_FLSD_XSGZRSDBBG";
inline constexpr const char* kXSGDeclareTable = "QWT_FLSD_XSGZR_SBZB";

void EnsureShareXferSchema(IDBMechanism* db);

}  // namespace qwt::sharexfer
