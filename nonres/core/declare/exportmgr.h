#pragma once
// The export manager of non-resident income: the month's return (the declaration manager's current
// record) as the standard withholding form or as the hall filing package.
#include "kernel/intf/ykyj.h"

namespace qwt::nonres {

ComPtr<IQWT_ExportMgr> NewFJMExportMgr();

}  // namespace qwt::nonres
