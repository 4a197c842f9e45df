#include "nonres/core/declare/sbcb.h"

#include <exception>
#include <stdexcept>
#include <string>

#include "kernel/info/declarestore.h"
#include "kernel/info/summaryrows.h"
#include "kernel/getters.h"
#include "kernel/info/sqlbind.h"
#include "kernel/info/transaction.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/keyvalues.h"
#include "kernel/rtl/text.h"
#include "nonres/core/declare/declare_schema.h"

namespace qwt::nonres {

namespace {

IInterface* fjmSbcbSlot = nullptr;  // uncounted: the factory keeps the manager

const SummaryRowManagerOps<IQWT_FJM_SBCBItem, TQWT_FJM_SBCBItem, IQWT_FJM_SBCBItems, TQWT_FJM_SBCBItems>& rows() {
    static const SummaryRowManagerOps<IQWT_FJM_SBCBItem, TQWT_FJM_SBCBItem, IQWT_FJM_SBCBItems, TQWT_FJM_SBCBItems>
        ops(kFJMSBCBTable, "QWT_FJM_SBCBManager", &FJMDeclareDatabase, &FJMCurrentAgent);
    return ops;
}

}  // namespace

// ---- the record and its list ----------------------------------------------------------------

TQWT_FJM_SBCBItem::TQWT_FJM_SBCBItem() : error_(CreateErrorInfo()) {}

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

TQWT_FJM_SBCBManager::TQWT_FJM_SBCBManager() : error_(CreateErrorInfo()) {
    if (!error_) throw ServiceError("创建错误信息对象失败！");
}

void TQWT_FJM_SBCBManager::NewSBCBItem(ComPtr<IQWT_FJM_SBCBItem>& out) { out = makeCom<TQWT_FJM_SBCBItem>(); }

void TQWT_FJM_SBCBManager::NewSBCBItems(ComPtr<IQWT_FJM_SBCBItems>& out) { out = makeCom<TQWT_FJM_SBCBItems>(); }

std::int32_t TQWT_FJM_SBCBManager::GetSBCBItem(ComPtr<IQWT_FJM_SBCBItem>& out, const std::string& sdyf,
                                               const std::string& sdxm) {
    // No row yet: a zero record of the key, nothing written.
    return rows().Row(error_.get(), sdyf, sdxm, out, [&](TQWT_FJM_SBCBItem* row, std::int64_t agent) {
        row->SetKJYWRID(static_cast<std::int32_t>(agent));
        row->SetSDYF(sdyf);
        row->SetKJYF(sdyf);
        row->SetSDXM(sdxm);
    });
}

std::int32_t TQWT_FJM_SBCBManager::GetSBCBItems(ComPtr<IQWT_FJM_SBCBItems>& out, const std::string& sdyf) {
    return rows().Rows(error_.get(), sdyf, out);
}

std::int32_t TQWT_FJM_SBCBManager::SaveObject(IQWT_FJM_SBCBItem* item, const std::string& params,
                                              IDBCommand* command) {
    return rows().Save(error_.get(), item, params, command);
}

std::int32_t TQWT_FJM_SBCBManager::SaveObjects(IQWT_FJM_SBCBItems* items, const std::string& params) {
    return rows().SaveAll(error_.get(), items ? items->GetCount() : 0, params, [&](int i) {
        ComPtr<IQWT_FJM_SBCBItem> row;
        items->GetItem(i, row);
        return row;
    });
}

void GetFJMSBCBManager(ComPtr<IQWT_FJM_SBCBManager>& out) {
    out = nullptr;
    try {
        out = getSingleton<IQWT_FJM_SBCBManager>("创建申报从表管理接口失败！", fjmSbcbSlot);
    } catch (const std::exception& e) {
        LogError(std::string("[QWT_FJM_SBCBManager]") + e.what());
    }
}

void ReleaseFJMSBCBSlot() {
    if (fjmSbcbSlot) ReleaseSingletonSlot(fjmSbcbSlot);
}

}  // namespace qwt::nonres
