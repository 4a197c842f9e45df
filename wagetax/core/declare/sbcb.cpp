/*
 * Supplies what is particular to this sub-table and leaves the general handling of summary rows to
 * the SummaryRowManager base. The manager's constructor hands that base the table name and two
 * functions, one that gets the database and one that gets the current agent. New rows get their
 * mark in freshRow, and the list gives its rows back under their own interface.
 */
#include "wagetax/core/declare/sbcb.h"

#include <exception>
#include <string>

#include "kernel/db/summaryrows.h"
#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/keyvalues.h"
#include "kernel/rtl/text.h"
#include "wagetax/core/declare/declare_schema.h"

namespace qwt::wagetax {

namespace {

// Returns a connection only after the schema has been ensured on it; with no connection it throws,
// so callers need no null check.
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

}  // namespace

// ---- the record and its list ----------------------------------------------------------------

TQWT_YKYJ_SBCBItem::TQWT_YKYJ_SBCBItem() : error_(CreateErrorInfo()) {}

// A null source leaves the record as it was. The values are read through the interface, so the
// source need not be of this class.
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

TQWT_YKYJ_SBCBManager::TQWT_YKYJ_SBCBManager()
    : SummaryRowManager(kSBCBTable, "QWT_YKYJ_SBCBManager", &sbcbDatabase, &sbcbAgent) {}

void TQWT_YKYJ_SBCBManager::freshRow(TQWT_YKYJ_SBCBItem* row, std::int64_t agent, const std::string& sdyf,
                                     const std::string& sdxm) {
    SummaryRowManager::freshRow(row, agent, sdyf, sdxm);
    // Set after the base has filled the row, so that the base cannot overwrite the mark.
    row->SetGXBZ(1);
}

ComPtr<IQWT_YKYJ_SBCBItem> TQWT_YKYJ_SBCBManager::listRow(IQWT_YKYJ_SBCBItems* rows, int index) {
    ComPtr<IQWT_YKYJ_SBCBItem> row;
    rows->GetSBCBItemAt(index, row);
    return row;
}

}  // namespace qwt::wagetax
