#pragma once
// The declaration form export of restricted shares: the standard form "限售股扣缴报告表" and the
// service-hall package of "限售股申报表" workbooks, both from the declaration manager's current
// record and the month's transfer records joined with the staff register.
#include "kernel/com/com.h"
#include "kernel/intf/ykyj.h"

namespace qwt::sharexfer {

ComPtr<IQWT_ExportMgr> NewXSGExportMgr();

}  // namespace qwt::sharexfer
