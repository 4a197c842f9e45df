#pragma once
// The tax-exemption schedule of a month of comprehensive income: its detail lines, payee
// summaries, query condition and manager.
#include "kernel/intf/ykyj.h"

namespace qwt {

struct IQWT_YKYJ_JMXXManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{8DF24AAF-AB2F-4496-885D-351DB3C30E56}");
    using Parent = IBusinessObject;

protected:
    ~IQWT_YKYJ_JMXXManager() = default;
};

}  // namespace qwt
