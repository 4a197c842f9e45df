// The restricted-share return's declaration desk: one row, the return, with the month's persons
// and totals as its record holds them.
#include "kernel/bo/declare/desk.h"
#include "sharexfer/core/common/access.h"
#include "sharexfer/core/declare/declaremanager.h"

namespace qwt::sharexfer {

namespace {

bool TotalsDiffer(IQWT_DeclareInfo* a, IQWT_DeclareInfo* b) {
    return a->GetSBRS() != b->GetSBRS() || a->GetSRE() != b->GetSRE() || a->GetYNSE() != b->GetYNSE() ||
           a->GetYINGKJSE() != b->GetYINGKJSE() || a->GetYBTSE() != b->GetYBTSE();
}

}  // namespace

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
    // The record takes its records' totals when it is read; one whose totals could not be read
    // again, or still differ, is no return to send with them.
    bool changed = false;
    if (record && IsUndeclared(record.get())) {
        std::string sdyf;
        record->GetSDYF(sdyf);
        auto fresh = NewXSGDeclareInfo(true);
        if (DoLoadDeclareInfoFromXsgzr(sdyf, fresh.get()) == 0) {
            changed = TotalsDiffer(record.get(), fresh.get());
        } else {
            // A month without records is stale only while its record still counts payees.
            ComPtr<IErrorInfo> error;
            GetErrorInfo(error);
            changed = !error || error->GetErrorCode() != 1000003 || record->GetSBRS() > 0;
        }
    }
    DeskRefuseStale(desk, record.get(), changed, kDeskStaleTotalsText);
    return desk;
}

}  // namespace qwt::sharexfer
