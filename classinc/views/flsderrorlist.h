#pragma once
// The records a classified-income list's load set aside because their payee's basic data no longer
// fit the item's rules: the shared check-error list with this family's columns and cells; "清除"
// deletes them from the month.
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/classinc.h"
#include "kernel/intf/classincmgr.h"
#include "viewfw/grid/vstcolumns.h"

namespace qwt::classinc::views {

// Shows the list modally only when items holds a record: 0 when nothing was shown, 1 when the
// records were deleted, 2 when closed.
int ShowFLSDErrorList(const std::string& itemName, const ComPtr<IQWT_FLSD_TaxItemManager>& manager,
                      const ComPtr<IQWT_FLSD_TaxItems>& items);

// The list's cells: "ERRORMSG" the record's own error message, "SDXM" and "ZZLX" the names of
// their codes, any other property its text.
class TTaxItemBaseErrorValueObject : public ComObject<grid::IPropValue> {
public:
    void GetValue(grid::RowObject row, const std::string& fieldName, grid::GridValue& out) override;
    void SetValue(grid::RowObject, const std::string&, const grid::GridValue&) override {}
};

}  // namespace qwt::classinc::views
