/*
 * Gives the summary record its copy operation, the typed list its row access, and other code one
 * shared manager for the stored rows. The manager hands its table name, database and agent
 * functions to the shared base, which works through listRow to take rows from a list.
 * GetFJMSBCBManager fills a module-wide slot through the factory, and ReleaseFJMSBCBSlot has to
 * let go of that slot at unload.
 */
#include "nonres/core/declare/sbcb.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "kernel/db/declarestore.h"
#include "kernel/db/summaryrows.h"
#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/keyvalues.h"
#include "kernel/rtl/text.h"
#include "nonres/core/declare/declare_schema.h"

namespace qwt::nonres {

namespace {

IInterface* fjmSbcbSlot = nullptr;  // uncounted: the factory keeps the manager

}  // namespace

// ---- the record and its list ----------------------------------------------------------------

TQWT_FJM_SBCBItem::TQWT_FJM_SBCBItem() : error_(CreateErrorInfo()) {}

// Copies the twelve published values and leaves error_ alone, so each record keeps its own error
// object. A null source changes nothing.
void TQWT_FJM_SBCBItem::Assign(IQWT_FJM_SBCBItem* source) {
    if (!source) return;
    kjywrid_ = source->GetKJYWRID();
    source->GetSDYF(sdyf_);
    source->GetKJYF(kjyf_);
    source->GetSDXM(sdxm_);
    sbrc_ = source->GetSBRC();
    sbrs_ = source->GetSBRS();
    sre_ = source->GetSRE();
    mssd_ = source->GetMSSD();
    ynse_ = source->GetYNSE();
    yingkjse_ = source->GetYINGKJSE();
    ykjse_ = source->GetYKJSE();
    ybtse_ = source->GetYBTSE();
}

void TQWT_FJM_SBCBItems::GetItem(int index, ComPtr<IQWT_FJM_SBCBItem>& out) {
    out = queryAs<IQWT_FJM_SBCBItem>(item(index));
}

void TQWT_FJM_SBCBItems::SetItem(int index, IQWT_FJM_SBCBItem* row) { TItems::SetItem(index, row); }

int TQWT_FJM_SBCBItems::IndexOf(IQWT_FJM_SBCBItem* wanted) {
    return SummaryRowIndex(wanted, count(), [&](int i) { return queryAs<IQWT_FJM_SBCBItem>(item(i)); });
}

// ---- the manager ------------------------------------------------------------------------------

TQWT_FJM_SBCBManager::TQWT_FJM_SBCBManager()
    : SummaryRowManager(kFJMSBCBTable, "QWT_FJM_SBCBManager", &FJMDeclareDatabase, &FJMCurrentAgent) {}

ComPtr<IQWT_FJM_SBCBItem> TQWT_FJM_SBCBManager::listRow(IQWT_FJM_SBCBItems* rows, int index) {
    ComPtr<IQWT_FJM_SBCBItem> row;
    rows->GetItem(index, row);
    return row;
}

void GetFJMSBCBManager(ComPtr<IQWT_FJM_SBCBManager>& out) {
    // Cleared first, so after a failure the caller holds null and not the manager it passed in.
    // The exception ends here in the log, which means callers must test out.
    out = nullptr;
    try {
        out = getSingleton<IQWT_FJM_SBCBManager>("创建申报从表管理接口失败！", fjmSbcbSlot);
    } catch (const std::exception& e) {
        LogError(std::string("[QWT_FJM_SBCBManager]") + e.what());
    }
}

void ReleaseFJMSBCBSlot() {
    // Does nothing when the manager was never asked for.
    if (fjmSbcbSlot) ReleaseSingletonSlot(fjmSbcbSlot);
}

}  // namespace qwt::nonres
