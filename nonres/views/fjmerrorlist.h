#pragma once
// The check-error list of the non-resident list views: the shared list of viewfw with this
// family's columns; "清除" deletes the records and has the month's declaration and schedules
// reloaded.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/nonres.h"
#include "kernel/intf/nonresmgr.h"

namespace qwt::nonres::views {

// Shows the list modally only when items holds a record: 0 when nothing was shown, 1 when the
// records were deleted, 2 when closed.
int ShowFJMErrorTaxItemList(const std::string& caption, const ComPtr<IQWT_FJM_TaxItemManager>& manager,
                            const ComPtr<IQWT_FJM_TaxItems>& items);

}  // namespace qwt::nonres::views
