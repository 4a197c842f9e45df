// The restricted-share return's declaration desk: one row, the return, with the month's persons
// and totals as its record holds them.
#include "kernel/bo/declare/desk.h"
#include "sharexfer/core/common/access.h"
#include "sharexfer/core/declare/declaremanager.h"

namespace qwt::sharexfer {

Desk TQWT_XSGZR_DeclareManager::GetDesk(const std::vector<std::string>&, IQWT_JZKCSummarys*) {
    Desk desk;
    desk.root.caption = kXSGCaption;
    ComPtr<IQWT_DeclareInfo> record;
    GetDeclareInfo(record);
    if (record) {
        desk.root.persons = record->GetSBRS();
        desk.root.sre = record->GetSRE();
        desk.root.ynse = record->GetYNSE();
        desk.root.yingkjse = record->GetYINGKJSE();
    }
    // Without payees there is nothing to send.
    desk.root.declarable = desk.root.persons >= 1;
    return desk;
}

}  // namespace qwt::sharexfer
