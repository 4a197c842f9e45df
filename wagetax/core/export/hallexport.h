#pragma once
// The hall filing package of a month's comprehensive-income return: the detail workbooks in a zip
// archive and, where income is declared in summary, the summary workbook, copied into the folder
// the agent chose. One exporter per export.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/ykyj.h"

namespace qwt::wagetax {

class TQWT_YKYJ_ExportHallExcel {
public:
    TQWT_YKYJ_ExportHallExcel();
    // 0 when the package was written into folder (ending with a path separator); -1 with the
    // reason in the error information. note is only traced.
    std::int32_t ExportExcel(IQWT_DeclareInfo* info, const std::string& folder, IProgressView* progress,
                             const std::string& note);
    ComPtr<IErrorInfo> GetErrorInfo() const { return error_; }

private:
    ComPtr<IErrorInfo> error_;
};

}  // namespace qwt::wagetax
