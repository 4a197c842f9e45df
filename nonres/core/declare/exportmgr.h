#pragma once
// The export manager of non-resident income: the month's return as the standard withholding form
// (the declaration manager's current record). The hall filing package is not available yet: it
// refuses with a message.
#include "kernel/intf/ykyj.h"

namespace qwt::nonres {

inline constexpr const char* kFJMHallUnavailable = "非居民个人所得税大厅申报文件的导出暂不可用。";

ComPtr<IQWT_ExportMgr> NewFJMExportMgr();

}  // namespace qwt::nonres
