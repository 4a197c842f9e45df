/*
 * Shows the records that failed the check in the shared error list, using this family's columns
 * and value object. It also hands that list a callback which brings the declaration and the
 * dependent schedules up to date after a deletion.
 */
#include "nonres/views/fjmerrorlist.h"

#include "kernel/getters.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/intf/nonressched.h"
#include "kernel/intf/uiservice.h"
#include "kernel/log.h"
#include "nonres/views/nraccess.h"
#include "viewfw/dialogs/taxitemerrors.h"
#include "viewfw/grid/vstcolumns.h"

namespace qwt::nonres::views {

namespace fjmerr {

// The second entry is the property name the value object is asked for, so it must be a name it
// knows; the caption can change freely.
const std::vector<viewfw::TaxItemErrorColumn> kErrorColumns = {
    {"工号", "GH", 70, false},          {"姓名", "XM", 88, false},          {"证件类型", "ZZLX", 100, false},
    {"证件号码", "ZZHM", 100, false},   {"所得项目", "SDXM", 235, false},   {"收入", "SRE", 100, true},
    {"应补（退）税额", "YBTSE", 115, true}, {"错误信息", "ERRORMSG", 300, false},
};

}  // namespace fjmerr

int ShowFJMErrorTaxItemList(const std::string& caption, const ComPtr<IQWT_FJM_TaxItemManager>& manager,
                            const ComPtr<IQWT_FJM_TaxItems>& items) {
    // The month's declaration record and schedules follow the deleted records.
    auto follow = [] {
        // The declaration is reset before its month is read, and that month then drives the forced
        // reload. Without a declaration manager the month stays empty.
        std::string month;
        if (auto declare = GetFJMDeclareManager()) {
            declare->ResetDeclareInfo();
            declare->GetSDYF(month);
        }
        if (auto relief = GetFJMJMXXManager()) relief->Init(month, "FORCEUPDATE");
        if (auto equity = GetFJMGQZRFBManager()) equity->Clear();
    };
    return viewfw::ShowSetAsideRecords(caption, fjmerr::kErrorColumns, makeCom<TTaxItemBaseErrorValueObject>(manager),
                                       manager, items, follow);
}

}  // namespace qwt::nonres::views
