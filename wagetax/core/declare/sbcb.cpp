#include "wagetax/core/declare/sbcb.h"

#include <exception>
#include <string>

#include "kernel/info/summaryrows.h"
#include "kernel/getters.h"
#include "kernel/info/sqlbind.h"
#include "kernel/info/transaction.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/keyvalues.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/declare/declare_schema.h"

namespace qwt::wagetax {

namespace {

ComPtr<IDBMechanism> sbcbDatabase() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw ServiceError("数据库连接不可用。");
    EnsureDeclareSchema(db.get());
    return db;
}

// The queries read the current agent's rows, whoever built the record asked about.
std::int64_t sbcbAgent() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    return agent->GetKJYWRID();
}

const SummaryRowManagerOps<IQWT_YKYJ_SBCBItem, TQWT_YKYJ_SBCBItem, IQWT_YKYJ_SBCBItems, TQWT_YKYJ_SBCBItems>& rows() {
    static const SummaryRowManagerOps<IQWT_YKYJ_SBCBItem, TQWT_YKYJ_SBCBItem, IQWT_YKYJ_SBCBItems, TQWT_YKYJ_SBCBItems>
        ops(kSBCBTable, "QWT_YKYJ_SBCBManager", &sbcbDatabase, &sbcbAgent);
    return ops;
}

}  // namespace

// ---- the record and its list ----------------------------------------------------------------

TQWT_YKYJ_SBCBItem::TQWT_YKYJ_SBCBItem() : error_(CreateErrorInfo()) {}

void TQWT_YKYJ_SBCBItem::Assign(IQWT_YKYJ_SBCBItem* source) {
    if (!source) return;
    kjywrid_ = source->GetKJYWRID();
    source->GetSDYF(sdyf_);
    source->GetKJYF(kjyf_);
    source->GetSDXM(sdxm_);
    sbrc_ = source->GetSBRC();
    sbrs_ = source->GetSBRS();
    sre_ = source->GetSRE();
    ybtse_ = source->GetYBTSE();
    gxbz_ = source->GetGXBZ();
}

void TQWT_YKYJ_SBCBItems::GetSBCBItemAt(int index, ComPtr<IQWT_YKYJ_SBCBItem>& out) {
    out = queryAs<IQWT_YKYJ_SBCBItem>(item(index));
}

void TQWT_YKYJ_SBCBItems::SetSBCBItemAt(int index, IQWT_YKYJ_SBCBItem* row) { SetItem(index, row); }

int TQWT_YKYJ_SBCBItems::IndexOf(IQWT_YKYJ_SBCBItem* wanted) {
    return SummaryRowIndex(wanted, count(), [&](int i) { return queryAs<IQWT_YKYJ_SBCBItem>(item(i)); });
}

// ---- the manager ------------------------------------------------------------------------------

TQWT_YKYJ_SBCBManager::TQWT_YKYJ_SBCBManager() : error_(CreateErrorInfo()) {}

void TQWT_YKYJ_SBCBManager::NewSBCBItem(ComPtr<IQWT_YKYJ_SBCBItem>& out) { out = makeCom<TQWT_YKYJ_SBCBItem>(); }

void TQWT_YKYJ_SBCBManager::NewSBCBItems(ComPtr<IQWT_YKYJ_SBCBItems>& out) { out = makeCom<TQWT_YKYJ_SBCBItems>(); }

std::int32_t TQWT_YKYJ_SBCBManager::GetSBCBItem(ComPtr<IQWT_YKYJ_SBCBItem>& out, const std::string& sdyf,
                                                const std::string& sdxm) {
    return rows().Row(error_.get(), sdyf, sdxm, out, [&](TQWT_YKYJ_SBCBItem* row, std::int64_t agent) {
        row->SetKJYWRID(static_cast<std::int32_t>(agent));
        row->SetSDYF(sdyf);
        row->SetKJYF(sdyf);
        row->SetSDXM(sdxm);
        row->SetGXBZ(1);
    });
}

std::int32_t TQWT_YKYJ_SBCBManager::GetSBCBItems(ComPtr<IQWT_YKYJ_SBCBItems>& out, const std::string& sdyf) {
    return rows().Rows(error_.get(), sdyf, out);
}

std::int32_t TQWT_YKYJ_SBCBManager::SaveObject(IQWT_YKYJ_SBCBItem* item, const std::string& params,
                                               IDBCommand* command) {
    return rows().Save(error_.get(), item, params, command);
}

std::int32_t TQWT_YKYJ_SBCBManager::SaveObjects(IQWT_YKYJ_SBCBItems* items, const std::string& params) {
    return rows().SaveAll(error_.get(), items ? items->GetCount() : 0, params, [&](int i) {
        ComPtr<IQWT_YKYJ_SBCBItem> row;
        items->GetSBCBItemAt(i, row);
        return row;
    });
}

}  // namespace qwt::wagetax
