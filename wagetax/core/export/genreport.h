#pragma once
// The declaration-form exporter: one month's comprehensive-income return written into a copy of
// the form template "个人所得税扣缴申报表". One exporter serves one export (its totals are never
// reset); the declaration manager and the export manager each make one per export.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/ykyj.h"

namespace qwt::wagetax {

class TQWT_YKYJ_GenerateReport {
public:
    TQWT_YKYJ_GenerateReport();
    // 0 when the workbook was written to fileName; -1 with the reason in the error information.
    std::int32_t GenerateReport(IQWT_DeclareInfo* info, const std::string& fileName, IProgressView* progress);
    ComPtr<IErrorInfo> GetErrorInfo() const { return error_; }

private:
    ComPtr<IErrorInfo> error_;
};

}  // namespace qwt::wagetax
