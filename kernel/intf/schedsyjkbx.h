#pragma once
// The commercial health insurance schedule of a month of comprehensive income: its policy
// records, payee summaries and manager.
#include "kernel/intf/ykyj.h"

namespace qwt {

struct IQWT_YKYJ_SYJKBXManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{F6909982-3231-4A47-A990-871E0B3666C1}");
    using Parent = IBusinessObject;

protected:
    ~IQWT_YKYJ_SYJKBXManager() = default;
};

}  // namespace qwt
