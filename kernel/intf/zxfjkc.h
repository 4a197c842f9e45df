#pragma once
// The host's special-additional-deduction service: whether deduction data wait to be filled for
// a year, and the check of the deduction report's status before a declaration.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"

namespace qwt {

struct IQWT_ZXFJKC_CategoryManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{0213008D-F057-41CD-BA14-909B23986A15}");
    // True when deduction data of the year ("yyyy") exist that the wage records should take over.
    virtual bool HasDataToFill(const std::string& year) = 0;
    // Non-zero means a problem, described by result for the views to show.
    virtual std::int32_t CheckReportStatus(const std::string& params, IProgressView* progress,
                                           ComPtr<IErrorInfo>& result) = 0;

protected:
    ~IQWT_ZXFJKC_CategoryManager() = default;
};

}  // namespace qwt
