/*
 * Keeps one month of donation summaries for one agent in memory, and reads, checks and writes
 * them. Init fills the two lists from two queries and splits them by whether a deduction was
 * found; LoadObjects then filters the first list without going back to the database. The save
 * methods do not run the rules, so a caller that wants them enforced calls Verify or
 * VerifyJZXXSummary first. Failures come back as -1 or false, and the database, rule and exception
 * paths put their code and text in the shared error_.
 */
#include "classinc/core/schedules/jzxx_manager.h"

#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

#include "classinc/core/access.h"
#include "classinc/core/schedules/jzxx_records.h"
#include "classinc/core/schedules/sched_schema.h"
#include "classinc/core/schedules/sched_support.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/bo/querycondition.h"
#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts_deduct.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::classinc {

namespace {

constexpr const char* kClass = "TQWT_FLSD_JZXXManager";
constexpr std::int32_t kStatementFailed = 1000002;
constexpr std::int32_t kRuleFailed = 1000003;
// Names the editor layout from which VerifyJZXXSummary learns which columns a row must have
// filled.
constexpr const char* kLayout = "FLSD_QTFB_JZQKFB_Edit";

std::string operationOf(const char* operation) { return std::string(kClass) + "." + operation; }

// Payee ids are keyed in upper case, so ids ending in "x" and "X" meet in the same summary.
std::string upperKey(const std::string& nsrid) { return upperCase(nsrid); }

}  // namespace

TQWT_FLSD_JZXXManager::TQWT_FLSD_JZXXManager()
    : error_(CreateErrorInfo()), summaries_(NewFLSDJZXXSummerys()), orphans_(NewFLSDJZXXSummerys()) {}

TQWT_FLSD_JZXXManager::~TQWT_FLSD_JZXXManager() = default;

// Shared tail of the catch blocks: logs, fills error_ and returns -1, so that a caller can return
// its result directly and no standard exception leaves the method.
std::int32_t TQWT_FLSD_JZXXManager::Caught(const char* operation, const std::string& what) {
    LogError("[" + operationOf(operation) + "]" + what);
    error_->SetError(kItemMgrCaught, operationOf(operation) + what);
    return -1;
}

void TQWT_FLSD_JZXXManager::DbFailure(const char* operation, const std::string& reason) {
    // The statement's values hold names and document numbers: only the database's reason is logged.
    LogError("[" + operationOf(operation) + "]" + kDbOperationFailed + "原因：" + reason);
    // The caller's error info gets the general text alone; the reason from the database stays in
    // the log.
    error_->SetError(kStatementFailed, kDbOperationFailed);
}

void TQWT_FLSD_JZXXManager::NewJZXXItem(ComPtr<IQWT_FLSD_JZXXItem>& out) { out = NewFLSDJZXXItem(); }
void TQWT_FLSD_JZXXManager::NewJZXXItems(ComPtr<IQWT_FLSD_JZXXItems>& out) { out = NewFLSDJZXXItems(); }
void TQWT_FLSD_JZXXManager::NewJZXXSummery(ComPtr<IQWT_FLSD_JZXXSummery>& out) { out = NewFLSDJZXXSummery(); }
void TQWT_FLSD_JZXXManager::NewJZXXSummerys(ComPtr<IQWT_FLSD_JZXXSummerys>& out) { out = NewFLSDJZXXSummerys(); }
void TQWT_FLSD_JZXXManager::NewQueryCondition(ComPtr<IQWT_FLSD_JZXXQueryCondition>& out) {
    out = MakeAs<IQWT_FLSD_JZXXQueryCondition, TQWT_FLSD_JZXXQueryCondition>();
    // A new condition starts on the current month, so passing it unchanged to LoadObjects gives
    // Init a month to load.
    out->SetSDYF(FLSDCurrentSDYF());
}

// ---- loading --------------------------------------------------------------------------------------

bool TQWT_FLSD_JZXXManager::DoLoadObjects(IQWT_FLSD_JZXXSummerys* list) {
    list->Clear();
    ComPtr<IDBMechanism> db = SchedDatabase();
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    // Both queries bind the same two values in the same order, agent then month.
    const BoundValues filter{std::int64_t{agent_}, month_};
    std::string reason;
    if (!OpenQuery(query.get(),
                   "SELECT NSRID,JZLX,ZYKCJZE,SJJZE FROM QWT_FLSD_MXB WHERE KJYWRID = ? and SDYF = ? and ZYKCJZE >0",
                   filter, reason)) {
        DbFailure("DoLoadObjects", reason);
        return false;
    }
    // The map borrows its pointers; the list keeps the summaries alive, so nothing may be removed
    // from it while the rows are being read.
    std::unordered_map<std::string, IQWT_FLSD_JZXXSummery*> byPayee;
    // Finds the payee's summary or creates it and adds it to the list on first sight. Both passes
    // go through here, which is why a donation lands on the summary that already holds the payee's
    // deduction.
    auto summaryOf = [&](const std::string& nsrid) {
        if (auto at = byPayee.find(upperKey(nsrid)); at != byPayee.end()) return at->second;
        ComPtr<IQWT_FLSD_JZXXSummery> made = NewFLSDJZXXSummery();
        made->SetKJYWRID(agent_);
        made->SetSDYF(month_);
        made->SetPropValueByName("NSRID", nsrid);
        ComPtr<INsrItem> payee;
        FindNsrItem(nsrid, payee);
        made->SetNsrItem(payee.get());
        made->SetJZLX(kJZLXNone);
        list->Add(made.get());
        return byPayee.emplace(upperKey(nsrid), made.get()).first->second;
    };
    // The code given to a payee whose records carry different JZLX values. It is fetched once,
    // ahead of the loop.
    const std::int32_t mixed = GetCodeDict(&ICodeDictService::GetYXLZJZECodeDict)->LZBLCode_HH();
    for (; !query->Eof(); query->Next()) {
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        IQWT_FLSD_JZXXSummery* summary = summaryOf(RecordText(row.get(), "NSRID"));
        // A payee may have several records in the month, so amounts are added up: records of 300
        // and 200 give a ZYKCJZEHZ of 500.
        summary->SetZYKCJZEHZ(summary->GetZYKCJZEHZ() + RecordAmount(row.get(), "ZYKCJZE"));
        summary->SetSJJZJEHZ(summary->GetSJJZJEHZ() + RecordAmount(row.get(), "SJJZE"));
        const std::int32_t jzlx = RecordInteger(row.get(), "JZLX");
        // The first record sets the code and a different one turns it into mixed. With codes 1, 2,
        // 1 the summary goes 1, mixed, mixed, since the third record differs from mixed too.
        if (summary->GetJZLX() == kJZLXNone) summary->SetJZLX(jzlx);
        else if (summary->GetJZLX() != jzlx) summary->SetJZLX(mixed);
    }
    query->Close();

    if (!OpenQuery(query.get(), std::string("SELECT * FROM ") + kDonationTable + " WHERE KJYWRID = ? and SDYF = ?",
                   filter, reason)) {
        DbFailure("DoLoadObjects", reason);
        // The first pass has already filled the list; it is emptied so that deductions without
        // their donations are not taken for a complete month.
        list->Clear();
        return false;
    }
    for (; !query->Eof(); query->Next()) {
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        IQWT_FLSD_JZXXSummery* summary = summaryOf(RecordText(row.get(), "NSRID"));
        ComPtr<IQWT_FLSD_JZXXItem> item = NewFLSDJZXXItem();
        // Columns are matched to properties by name. A column the item has no property for is
        // skipped, so the SELECT * tolerates extra columns in the table.
        for (int i = 0; i < row->GetFieldCount(); ++i) {
            std::string field;
            row->GetFieldName(i, field);
            if (item->HasProperty(field)) item->SetPropValueByName(field, RecordText(row.get(), field.c_str()));
        }
        // GetJZXXItems hands out the summary's own list, so adding to it attaches the donation to
        // the summary.
        ComPtr<IQWT_FLSD_JZXXItems> items;
        summary->GetJZXXItems(items);
        items->Add(item.get());
    }
    query->Close();
    return true;
}

// Loads a month, or returns 0 at once when the same month and agent are already in memory. Passing
// "FORCEUPDATE" rereads regardless: a second Init for the same month with empty params runs no
// query, with "FORCEUPDATE" it runs both.
std::int32_t TQWT_FLSD_JZXXManager::Init(const std::string& sdyf, const std::string& params) {
    TraceScope trace(operationOf("Init"));
    try {
        // The agent is part of the cache key, so switching agents within the same month causes a
        // reload.
        const std::int32_t agent = RequiredAgentId();
        if (params != "FORCEUPDATE" && inited_ && month_ == sdyf && agent_ == agent) return 0;
        // Unloaded until the whole month is read: a failed load must not pass for this month next time.
        inited_ = false;
        agent_ = agent;
        month_ = sdyf;
        error_->Reset();
        // The lists are emptied in place, not replaced, so a caller still holding one from
        // GetJZXXSummerys sees the reloaded content.
        summaries_->Clear();
        orphans_->Clear();
        // Comes before DoLoadObjects, which looks up each payee through FindNsrItem while it
        // builds the summaries.
        LoadStaffRegister();
        // Reads into a temporary list, so summaries_ and orphans_ receive entries only once both
        // queries have succeeded.
        ComPtr<IQWT_FLSD_JZXXSummerys> loaded = NewFLSDJZXXSummerys();
        if (!DoLoadObjects(loaded.get())) return -1;
        for (int i = 0; i < loaded->GetCount(); ++i) {
            ComPtr<IQWT_FLSD_JZXXSummery> summary;
            loaded->GetJZXXSummery(i, summary);
            // A JZLX still at kJZLXNone means no deduction record set it, so the payee has stored
            // donations alone and belongs to the orphans.
            if (summary) (summary->GetJZLX() == kJZLXNone ? orphans_ : summaries_)->Add(summary.get());
        }
        // Set last, after both lists are complete; an earlier return or an exception leaves it
        // false and the next call loads again.
        inited_ = true;
        return 0;
    } catch (const std::exception& e) {
        return Caught("Init", e.what());
    }
}

// Passes on the loaded summaries that match the condition; orphans are not among them. A null
// condition applies no TXZT filter, and a null progress falls back to the default view.
std::int32_t TQWT_FLSD_JZXXManager::LoadObjects(IQWT_FLSD_JZXXQueryCondition* condition,
                                                ComPtr<IQWT_FLSD_JZXXSummerys>& list, IProgressView* progress) {
    TraceScope trace(operationOf("LoadObjects"));
    try {
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        ProgressRun run(view.get());
        run.start("正在加载数据，请稍等", summaries_->GetCount(), "进度");
        // The condition's month is read only when nothing is loaded yet; otherwise the month in
        // memory is used.
        if (!inited_) {
            std::string sdyf;
            if (condition) condition->GetSDYF(sdyf);
            if (Init(sdyf, "") != 0) return -1;
        }
        // A list supplied by the caller is not cleared: matches are appended to what it already
        // holds.
        if (!list) list = NewFLSDJZXXSummerys();
        const std::int32_t txzt = condition ? condition->GetTXZT() : 0;
        const int count = summaries_->GetCount();
        for (int i = 0; i < count; ++i) {
            view->SetPosition(i);
            view->SetText(Format("正在加载数据[%d/%d]，请稍等", i + 1, count));
            view->ProcessMessages();
            ComPtr<IQWT_FLSD_JZXXSummery> summary;
            summaries_->GetJZXXSummery(i, summary);
            // A TXZT of 0 in the condition means every state; with 2, for instance, only summaries
            // whose own TXZT is 2 go on to the payee check.
            if (!summary || (txzt != 0 && summary->GetTXZT() != txzt)) continue;
            ComPtr<INsrItem> payee;
            summary->GetNsrItem(payee);
            if (PayeeMatchesCondition(condition, payee.get(), true)) list->Add(summary.get());
        }
        return 0;
    } catch (const std::exception& e) {
        return Caught("LoadObjects", e.what());
    }
}

// Removes stored donations whose payee has no QWT_FLSD_MXB record for the loaded agent and month.
// It acts on agent_ and month_, so a month must be loaded first; sdyf serves only to load one when
// none is.
std::int32_t TQWT_FLSD_JZXXManager::DeleteUseLessData(const std::string& sdyf) {
    TraceScope trace(operationOf("DeleteUseLessData"));
    try {
        if (!inited_ && Init(sdyf, "") != 0) return -1;
        ComPtr<IDBMechanism> db = SchedDatabase();
        ComPtr<IDBCommand> command;
        db->NewCommand(0, command);
        std::string reason;
        // The subquery repeats the agent and month conditions, hence four values for four
        // placeholders: agent, month, agent, month.
        if (!ExecCommand(command.get(),
                         std::string("DELETE FROM ") + kDonationTable +
                             " WHERE\tKJYWRID = ? AND SDYF = ? AND NOT EXISTS (SELECT 1\tFROM QWT_FLSD_MXB b\tWHERE\t"
                             "b.KJYWRID = ? AND b.SDYF = ? AND b.NSRID = " + kDonationTable + ".NSRID)",
                         {std::int64_t{agent_}, month_, std::int64_t{agent_}, month_}, reason)) {
            DbFailure("DeleteUseLessData", reason);
            return -1;
        }
        orphans_->Clear();
        return 0;
    } catch (const std::exception& e) {
        return Caught("DeleteUseLessData", e.what());
    }
}

// ---- saving ---------------------------------------------------------------------------------------

bool TQWT_FLSD_JZXXManager::DoSaveObject(IDBMechanism* db, IQWT_FLSD_JZXXSummery* summary) {
    std::string sdyf, nsrid;
    summary->GetSDYF(sdyf);
    // GetNSRID prefers the id of the attached payee over the summary's own, and this one value is
    // used for both the delete and the inserts.
    summary->GetNSRID(nsrid);
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    std::string reason;
    if (!ExecCommand(command.get(),
                     std::string("DELETE FROM ") + kDonationTable + " WHERE KJYWRID = ? and SDYF = ? and NSRID = ?",
                     {std::int64_t{summary->GetKJYWRID()}, sdyf, nsrid}, reason)) {
        DbFailure("DoSaveObject", reason);
        return false;
    }
    ComPtr<IQWT_FLSD_JZXXItems> items;
    summary->GetJZXXItems(items);
    for (int i = 0; items && i < items->GetCount(); ++i) {
        ComPtr<IQWT_FLSD_JZXXItem> row;
        items->GetJZXXItem(i, row);
        if (!row) continue;
        // The string getters return through an out parameter; this turns one into a value that
        // fits in the initializer below.
        auto text = [&](void (IQWT_FLSD_JZXXItem::*getter)(std::string&)) {
            std::string out;
            (row.get()->*getter)(out);
            return out;
        };
        // Stored under the payee of the summary, whatever id the row itself carries.
        const BoundValues values{std::int64_t{row->GetKJYWRID()},
                                 nsrid,
                                 text(&IQWT_FLSD_JZXXItem::GetSDYF),
                                 std::int64_t{row->GetJZLX()},
                                 text(&IQWT_FLSD_JZXXItem::GetXMMC),
                                 text(&IQWT_FLSD_JZXXItem::GetSJZDWMC),
                                 text(&IQWT_FLSD_JZXXItem::GetSJZDWKJYWRBM),
                                 text(&IQWT_FLSD_JZXXItem::GetJZPZH),
                                 row->GetJZJE().round2(RoundMode::HalfUp).toDouble()};
        if (!ExecCommand(command.get(),
                         std::string("INSERT INTO ") + kDonationTable +
                             "(KJYWRID, NSRID, SDYF, JZLX, XMMC, SJZDWMC, SJZDWKJYWRBM, JZPZH, JZJE) "
                             "VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)",
                         values, reason)) {
            DbFailure("DoSaveObject", reason);
            return false;
        }
    }
    return true;
}

std::int32_t TQWT_FLSD_JZXXManager::SaveObject(IQWT_FLSD_JZXXSummery* summary, const std::string&) {
    TraceScope trace(operationOf("SaveObject"));
    try {
        error_->Reset();
        if (!summary) return -1;
        ComPtr<IDBMechanism> db = SchedDatabase();
        TransactionGuard transaction(db.get());
        if (!DoSaveObject(db.get(), summary)) return -1;  // the guard rolls back
        return transaction.commit() ? 0 : -1;
    } catch (const std::exception& e) {
        return Caught("SaveObject", e.what());
    }
}

// Saves the whole list in a single transaction: if the third of five payees fails, the two already
// written are rolled back with it. Null entries are passed over.
std::int32_t TQWT_FLSD_JZXXManager::SaveObjects(IQWT_FLSD_JZXXSummerys* list, const std::string&,
                                                IProgressView* progress) {
    TraceScope trace(operationOf("SaveObjects"));
    try {
        error_->Reset();
        if (!list) return -1;
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        const int count = list->GetCount();
        ProgressRun run(view.get());
        run.start("正在保存数据，请稍等", count, "进度");
        ComPtr<IDBMechanism> db = SchedDatabase();
        // Opened outside the loop so that the early return inside it undoes the earlier payees as
        // well.
        TransactionGuard transaction(db.get());
        for (int i = 0; i < count; ++i) {
            view->SetPosition(i);
            view->SetText(Format("正在保存数据[%d/%d]，请稍等", i + 1, count));
            view->ProcessMessages();
            ComPtr<IQWT_FLSD_JZXXSummery> summary;
            list->GetJZXXSummery(i, summary);
            if (summary && !DoSaveObject(db.get(), summary.get())) return -1;
        }
        return transaction.commit() ? 0 : -1;
    } catch (const std::exception& e) {
        return Caught("SaveObjects", e.what());
    }
}

// ---- the save rules -------------------------------------------------------------------------------

std::int32_t TQWT_FLSD_JZXXManager::Verify() {
    TraceScope trace(operationOf("Verify"));
    try {
        for (int i = 0; i < summaries_->GetCount(); ++i) {
            ComPtr<IQWT_FLSD_JZXXSummery> summary;
            summaries_->GetJZXXSummery(i, summary);
            if (summary && VerifyJZXXSummary(summary.get()) != 0) return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        return Caught("Verify", e.what());
    }
}

// Index counts from 0 and the message from 1, so index 0 is reported as row 1. An empty name from
// FirstUnfilledColumn means that nothing is left to fill in.
bool TQWT_FLSD_JZXXManager::CheckRowFilled(IColumnInfos* layout, IQWT_FLSD_JZXXItem* row, int index) {
    const std::string unfilled = FirstUnfilledColumn(layout, row);
    if (unfilled.empty()) return true;
    error_->SetError(kRuleFailed, Format("行【%d】【%s】未填写，无法保存", index + 1, unfilled));
    return false;
}

// Checks three rules: required columns filled, no voucher number used twice within the payee, and
// donations adding up to SJJZJEHZ. It returns 0 when all hold, otherwise -1 at the first breach.
std::int32_t TQWT_FLSD_JZXXManager::VerifyJZXXSummary(IQWT_FLSD_JZXXSummery* summary) {
    TraceScope trace(operationOf("VerifyJZXXSummary"));
    try {
        if (!summary) return -1;
        ComPtr<IQWT_FLSD_JZXXItems> items;
        summary->GetJZXXItems(items);
        const int count = items ? items->GetCount() : 0;
        ComPtr<IColumnInfos> layout;
        // Loaded once for all rows, and not at all when there are none, so a summary without
        // donations does not depend on the layout.
        if (count > 0 && !LoadEditorLayout(kLayout, layout, error_.get())) return -1;
        Currency sum;
        std::vector<std::string> vouchers;
        for (int i = 0; i < count; ++i) {
            ComPtr<IQWT_FLSD_JZXXItem> row;
            items->GetJZXXItem(i, row);
            if (!row) continue;
            if (!CheckRowFilled(layout.get(), row.get(), i)) return -1;
            sum += row->GetJZJE();
            std::string voucher;
            row->GetJZPZH(voucher);
            // Compares the voucher with those of the rows before it, so the message can name both
            // rows: a third row repeating the first is reported as rows 1 and 3.
            for (std::size_t j = 0; j < vouchers.size(); ++j)
                if (sameText(vouchers[j], voucher)) {
                    error_->SetError(kRuleFailed, Format("【行%d】与【行%d】的捐赠凭证号相同，请勿重复添加。",
                                                         static_cast<int>(j) + 1, i + 1));
                    return -1;
                }
            vouchers.push_back(voucher);
        }
        // The comparison is exact and has no tolerance: 300 and 200 pass against 500 but fail
        // against 500.01. Without rows the sum is zero, so the summary passes only if SJJZJEHZ is
        // zero too.
        if (sum != summary->GetSJJZJEHZ()) {
            error_->SetError(kRuleFailed, "捐赠金额总额不等于【实际捐赠额】，无法保存。");
            return -1;
        }
        return 0;
    } catch (const std::exception& e) {
        return Caught("VerifyJZXXSummary", e.what());
    }
}

// Common answer of the import and export calls: they do no work and report a rule failure.
std::int32_t TQWT_FLSD_JZXXManager::NotOffered() {
    error_->SetError(kRuleFailed, "需求未确定。");
    return -1;
}

std::int32_t TQWT_FLSD_JZXXManager::ImportJZXX() { return NotOffered(); }
std::int32_t TQWT_FLSD_JZXXManager::ExportJZXX() { return NotOffered(); }
std::int32_t TQWT_FLSD_JZXXManager::ExportJZXXError() { return NotOffered(); }

}  // namespace qwt::classinc
