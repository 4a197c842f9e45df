#pragma once
// The cell editor of the non-resident income-type lists: the shared tax-row cell editor with this
// family's manager (per-share prices to four places; the pension's exempt income follows its
// income; the check's first error shown, a hint let through).
#include <functional>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/nonresmgr.h"
#include "viewfw/dialogs/taxroweditlink.h"

namespace qwt::nonres::views {

class TPropertyEditLink_TaxBase : public viewfw::TTaxRowEditLink {
public:
    TPropertyEditLink_TaxBase(ComPtr<IQWT_FJM_TaxItemManager> manager, DblClickHandler onDblClick,
                              SavedHandler onSaved);
    ~TPropertyEditLink_TaxBase() override;

    // The decimals a column's number entry takes: -1 for free text.
    static int DecimalsOf(std::int32_t columnType, const std::string& property);
};

}  // namespace qwt::nonres::views
