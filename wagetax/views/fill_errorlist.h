#pragma once
// The check-error list of the report fill view: the shared list (viewfw/dialogs/taxitemerrors.h)
// with this family's columns and cells; "清除" deletes the records from the month.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjrecords.h"
#include "viewfw/dialogs/taxitemerrors.h"

namespace qwt::wagetax::views {

using viewfw::Tfrm_ErrorTaxItemList;

// Shows the list modally only when it holds at least one record.
void ShowErrorTaxItemList(const std::string& caption, ComPtr<IQWT_YKYJ_TaxItemManager> manager,
                          ComPtr<IQWT_YKYJ_TaxItems> items);

}  // namespace qwt::wagetax::views
