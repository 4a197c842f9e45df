#pragma once
// The calculation-detail query: the detail rows behind one calculated row as JSON text.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/ykyj.h"

namespace qwt::wagetax {

class TQWT_YKYJ_QueryManager : public BusinessObject<IQWT_YKYJ_QueryManager> {
    QWT_CLASS_NAME(TQWT_YKYJ_QueryManager)
public:
    TQWT_YKYJ_QueryManager();
    std::int32_t QueryCalcItemMX(IYKYJCalcItem* item, std::string& out) override;
    void GetLastError(ComPtr<IErrorInfo>& out) override { out = lastError_; }

private:
    ComPtr<IErrorInfo> lastError_;
};

}  // namespace qwt::wagetax
