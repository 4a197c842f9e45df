#pragma once
// The cell editor of the classified-income item lists: the shared tax-row cell editor with this
// family's manager. A refused check lists its errors titled by the column's caption; a check with
// hints only still saves; a failed save tells "报表编辑：" with the manager's reason.
#include "kernel/com/com.h"
#include "kernel/intf/classincmgr.h"
#include "viewfw/dialogs/taxroweditlink.h"

namespace qwt::classinc::views {

class TPropertyEditLink_FLSDTaxBase : public viewfw::TTaxRowEditLink {
public:
    TPropertyEditLink_FLSDTaxBase(ComPtr<IQWT_FLSD_TaxItemManager> manager, DblClickHandler onDblClick,
                                  SavedHandler onSaved);
    ~TPropertyEditLink_FLSDTaxBase() override;
};

}  // namespace qwt::classinc::views
