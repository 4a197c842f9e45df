// The automatic tax-free lines of author's remuneration: the statutory tax-free part that its
// income records carry in MSSD needs a line of the exemption schedule; these operations propose
// one per payee that has none yet of that item, and store the confirmed ones.
#include <exception>
#include <string>
#include <unordered_set>

#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/managers/storedvalues.h"
#include "wagetax/core/records/mgrsupport.h"
#include "wagetax/core/schedules/jm_manager.h"
#include "kernel/bo/relief/jm_records.h"
#include "wagetax/core/schedules/jm_schema.h"
#include "wagetax/core/schedules/jm_support.h"

namespace qwt::wagetax {

namespace {

constexpr const char* kGcsdItem = "0501";           // author's remuneration
constexpr const char* kGcsdJMSX = "SXA031999999";   // the item of the automatic lines
constexpr const char* kGcsdJMXZ = "0005129999";     // and its nature

// Gives one row per payee, so one proposed line carries the sum of that payee's records: 800 and
// 200 become a single 1000. Adding 0.0 makes the sum a decimal value.
constexpr const char* kGcsdIncome =
    "SELECT NSRID, (SUM(MSSD)+0.0) AS MSSD  FROM QWT_YKYJ_FGZXJB WHERE KJYWRID=? AND SDYF=? AND SDXM=? "
    "AND MSSD <> 0 GROUP BY NSRID ";
// Takes the same three parameters in the same order as the income query, so both look at the same
// agent, month and item.
constexpr const char* kGcsdStored = "SELECT NSRID FROM QWT_YKYJ_JMMXB WHERE KJYWRID=? AND SDYF=? AND SDXM=? ";

}  // namespace

// Opens the summed income, collects the payees that already have a line, then walks the income and
// proposes a line for the others. Nothing is stored here; SaveAutoCreateJMItemsForGCSD writes the
// list it is given. A failed query sets error_ and leaves the list empty.
void TQWT_YKYJ_JMXXManager::GetNeedAutoCreateJMItemsForGCSD(const std::string& sdyf,
                                                            ComPtr<IQWT_JMItems>& out) {
    TraceScope trace(JMOperation("GetNeedAutoCreateJMItemsForGCSD"));
    auto proposed = makeCom<TQWT_YKYJ_JMItems>();
    // Handed out before any work, so the caller holds a list, perhaps an empty one, on the early
    // returns too.
    out = ComPtr<IQWT_JMItems>(static_cast<IQWT_JMItems*>(proposed.get()));
    try {
        error_->Reset();
        const std::int64_t agent = RequiredAgentId();
        ComPtr<IDBMechanism> db = JMDatabase();
        ComPtr<IDBQuery> income;
        db->NewQuery(0, income);
        std::string reason;
        if (!OpenQuery(income.get(), kGcsdIncome, {agent, sdyf, std::string(kGcsdItem)}, reason)) {
            error_->SetError(1, "查询稿酬所得数据失败。");
            JMLogFailure("GetNeedAutoCreateJMItemsForGCSD", " 查询稿酬所得数据失败", reason);
            return;
        }
        ComPtr<IDBQuery> stored;
        db->NewQuery(0, stored);
        if (!OpenQuery(stored.get(), kGcsdStored, {agent, sdyf, std::string(kGcsdItem)}, reason)) {
            error_->SetError(1, "查询减免附表数据失败。");
            JMLogFailure("GetNeedAutoCreateJMItemsForGCSD", " 查询减免附表数据失败", reason);
            return;
        }
        // Payees with a stored line of this item. Collecting them first lets the loop over the
        // income test each payee without a further query.
        std::unordered_set<std::string> hasLines;
        for (; !stored->Eof(); stored->Next()) {
            ComPtr<IDBRecord> row;
            stored->GetRecord(row);
            if (row) hasLines.insert(JMRowText(row.get(), "NSRID"));
        }
        stored->Close();
        const std::string summaryMode = JMSummaryMode();
        ComPtr<ITaxNsrManager> register_ = JMStaffRegister();
        for (; !income->Eof(); income->Next()) {
            ComPtr<IDBRecord> row;
            std::string nsrid;
            ComPtr<INsrItem> payee;
            if (!JMRowWithPayee(income.get(), register_.get(), row, nsrid, payee)) continue;
            // Three cases get no proposal: the payee was not found, the payee's SBFS is the
            // summary mode, or a line is already stored. The mode comes as text, so the number is
            // formatted before the comparison.
            if (!payee || Format("%d", payee->GetSBFS()) == summaryMode || hasLines.count(nsrid)) continue;
            auto line = makeCom<TQWT_YKYJ_JMItem>();
            line->SetKJYWRID(static_cast<std::int32_t>(agent));
            line->SetNSRID(nsrid);
            line->SetSDYF(sdyf);
            line->SetSDXM(kGcsdItem);
            line->SetJMSX(kGcsdJMSX);
            line->SetJMXZ(kGcsdJMXZ);
            // The amount is the payee's sum from the query, not that of a single income record.
            line->SetJMJE(JMRowAmount(row.get(), "MSSD"));
            line->SetJMFS(1);
            line->SetSJLY(0);
            proposed->Add(static_cast<IQWT_JMItem*>(line.get()));
        }
        income->Close();
    } catch (const std::exception& e) {
        // What was proposed so far stays; the caller sees the list, the log the reason.
        LogError("[" + JMOperation("GetNeedAutoCreateJMItemsForGCSD") + "]" + e.what());
    }
}

// Stores the lines in one transaction: either each line present is inserted and committed, or the
// first failing insert rolls back those before it and the answer is -1. A null list is refused
// with a message, while an empty one commits nothing and answers 0.
std::int32_t TQWT_YKYJ_JMXXManager::SaveAutoCreateJMItemsForGCSD(IQWT_JMItems* items, IProgressView* progress) {
    TraceScope trace(JMOperation("SaveAutoCreateJMItemsForGCSD"));
    try {
        error_->Reset();
        if (!items) {
            error_->SetError(1, "没有需要保存的稿酬所得免税收入数据。");
            return -1;
        }
        ComPtr<IProgressView> view = ViewOr(progress);
        const int count = items->GetCount();
        view->Prepare();
        view->SetMax(count);
        view->Show();
        ComPtr<IDBMechanism> db = JMDatabase();
        // Must stand before the first insert, so that the rollback below covers the whole loop.
        TransactionGuard transaction(db.get());
        ComPtr<IDBCommand> command;
        db->NewCommand(0, command);
        std::string reason;
        for (int i = 0; i < count; ++i) {
            // The text counts from 1 and the position from 0: the first of three lines shows [1/3]
            // at position 0.
            view->SetText(Format("正在生成[%d/%d]", i + 1, count));
            view->SetPosition(i);
            view->ProcessMessages();
            ComPtr<IQWT_JMItem> line;
            items->GetItem(i, line);
            // An empty place in the list is skipped and does not stop the others from being
            // stored.
            if (!line) continue;
            // The key is derived from the line for each insert, and one command serves the whole
            // loop.
            if (!JMInsertLineRow(command.get(), kJMDetailTable, JMRowKeyOfLine(line.get()), line.get(), reason)) {
                error_->SetError(1, "保存稿酬所得免税收入数据失败。");
                JMLogFailure("SaveAutoCreateJMItemsForGCSD", " 保存稿酬所得免税收入数据失败", reason);
                transaction.rollback();
                view->Finish();
                return -1;
            }
        }
        transaction.commit();
        view->Finish();
        return 0;
    } catch (const std::exception& e) {
        // The local view is out of scope here, so the caller's own pointer is used, which may be
        // null.
        if (progress) progress->Finish();
        return Caught("SaveAutoCreateJMItemsForGCSD", e.what());
    }
}

}  // namespace qwt::wagetax
