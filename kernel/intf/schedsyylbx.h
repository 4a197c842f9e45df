#pragma once
// The tax-deferred pension insurance schedule of a month of comprehensive income: its records,
// payee summaries and manager.
#include "kernel/intf/ykyj.h"

namespace qwt {

struct IQWT_YKYJ_SYYLBXManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{3146E72D-F2F7-4BDA-9CB1-8AFDBAA3A1F2}");
    using Parent = IBusinessObject;
    // The monthly cap of the tax-deferred pension deduction: 1,000.00 with the flag set, else
    // limited by the two amounts and never above 1,000.00.
    virtual Currency GetSyylbxSx(bool fixedCap, Currency amount1, Currency amount2) = 0;

protected:
    ~IQWT_YKYJ_SYYLBXManager() = default;
};

}  // namespace qwt
