#pragma once
// The start-up repair of the remarks of an income item's monthly rows, asked of an item manager
// of comprehensive income (IQWT_YKYJ_TaxItemManager) through QueryInterface.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"

namespace qwt {

struct IYKYJRemarkRepair : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{C2B283EB-A7A8-4EAF-98D3-36F934E40F59}");
    // In the current agent's rows of the manager's table after 2020 whose month's latest return is
    // not declared, every occurrence of oldText in the remark becomes newText, in one
    // transaction; progress (may be none) shows the row reached. 0 (changed: the rows
    // rewritten), or -1 with the reason in the manager's error information and nothing changed.
    virtual std::int32_t RewriteRemark(const std::string& oldText, const std::string& newText,
                                       IProgressView* progress, std::int32_t& changed) = 0;

protected:
    ~IYKYJRemarkRepair() = default;
};

}  // namespace qwt
