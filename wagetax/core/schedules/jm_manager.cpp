/*
 * Keeps one month's reductions and tax-free income as summaries in held lists, and moves them
 * between the database, callers and the declaration check. Init first builds the summaries from
 * the income tables and then hangs the stored detail lines under them; lines that match no summary
 * gather in otherList_, whose rows ClearZeroList deletes. LoadObjects and GetCanDeclare load the
 * declaration month on demand through EnsureLoaded. Saves write to the database first and touch
 * the held lists only once that has succeeded. Failures are reported through the shared error_,
 * which the public operations reset at their start.
 */
#include "wagetax/core/schedules/jm_manager.h"

#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/getters.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rtl/format.h"
#include "wagetax/core/calc/calcsql.h"
#include "wagetax/core/managers/storedvalues.h"
#include "wagetax/core/records/itemchecks.h"
#include "wagetax/core/records/mgrsupport.h"
#include "kernel/bo/relief/jm_records.h"
#include "wagetax/core/schedules/jm_schema.h"
#include "wagetax/core/schedules/jm_support.h"

namespace qwt::wagetax {

namespace {

// The income tables that carry JMSE and MSSD. The non-wage table comes first: it holds several
// rows per payee and item, so its rows are summed.
constexpr const char* kJMIncomeTables[] = {
    "QWT_YKYJ_FGZXJB",      "QWT_YKYJ_GZXJB",       "QWT_YKYJ_QNJMXB",       "QWT_YKYJ_JCLDHTYCXBCB",
    "QWT_YKYJ_YQFZRSRMXB",  "QWT_YKYJ_DWDJXZGSFMXB", "QWT_YKYJ_NTBCMXB",     "QWT_YKYJ_TQTXMXB",
    "QWT_YKYJ_NJLQMXB",     "QWT_YKYJ_GRGQJLSRMXB", "QWT_YKYJ_SSDYXSYYLJMXB",
};

// Builds one query over all eleven tables. Each table brings two placeholders, agent and then
// month, so the caller must bind 22 values in that order. UNION ALL is needed because a plain
// UNION would drop equal rows from different tables, and their amounts would be lost from the sum.
std::string jmIncomeSql() {
    std::string sql = std::string("SELECT NSRID, SDYF, SDXM, sum(JMSE) + 0.0 JMSE, sum(MSSD) + 0.0 MSSD FROM "
                                  "(SELECT NSRID, SDYF, SDXM, JMSE + 0.00 JMSE, MSSD + 0.00 MSSD FROM ") +
                      kJMIncomeTables[0] +
                      "  WHERE KJYWRID = ? AND SDYF = ? AND (JMSE <> 0 or MSSD <> 0)) GROUP BY NSRID, SDYF, SDXM";
    // Starts at 1 because table 0 is already in the grouped part above.
    for (std::size_t i = 1; i < std::size(kJMIncomeTables); ++i)
        sql += std::string(" UNION ALL SELECT NSRID, SDYF, SDXM, JMSE + 0.00 JMSE, MSSD + 0.00 MSSD FROM ") +
               kJMIncomeTables[i] + "  WHERE KJYWRID = ? AND SDYF = ? AND (JMSE <> 0 or MSSD <> 0)";
    return sql;
}

// The placeholders take the agent and then the month, the order in which GetJMSXMXItemsFromDB
// binds them.
constexpr const char* kJMSelectMonth = " SELECT * FROM QWT_YKYJ_JMMXB WHERE KJYWRID = ? AND SDYF = ? ";

constexpr const char* kJMNotFilled = "减免事项附表未填写，请完成后再进行申报。";
constexpr const char* kJMDeclareHeader =
    "===================================================\r\n减免信息数据校验失败，详细错误信息如下：\r\n"
    "===================================================\r\n";

// Lists a summary key finds its first summary in; the loads and the saves of many summaries
// look summaries up through it rather than walking the list for each.
class JMSummaryIndex {
public:
    // A null list gives an empty index, which GetJMSummarysFromDB starts from. emplace leaves an
    // existing key alone, so the first of several summaries with one key wins. The index does not
    // follow later changes to the list: whoever adds to the list must also call add.
    explicit JMSummaryIndex(IQWT_JMSummarys* list) {
        if (!list) return;
        for (int i = 0; i < list->GetCount(); ++i) {
            ComPtr<IQWT_JMSummary> s;
            list->GetItem(i, s);
            if (s) map_.emplace(JMSummaryKey(s.get()), s);
        }
    }
    // The pointer is borrowed from the index, which holds a reference to each summary, and is null
    // when the key is unknown.
    IQWT_JMSummary* find(const std::string& key) const {
        auto it = map_.find(key);
        return it == map_.end() ? nullptr : it->second.get();
    }
    void add(IQWT_JMSummary* s) { map_.emplace(JMSummaryKey(s), ComPtr<IQWT_JMSummary>(s)); }

private:
    std::unordered_map<std::string, ComPtr<IQWT_JMSummary>> map_;
};

// The reason line of one summary in the declaration check's report.
std::string jmDeclareLine(IQWT_JMSummary* summary, const char* reason) {
    // A summary without a payee still gets its line, with the certificate and name fields empty.
    ComPtr<INsrItem> payee;
    summary->GetNsrItem(payee);
    std::string zzlx, zzhm, xm;
    if (payee) {
        payee->GetZZLX(zzlx);
        payee->GetZZHM(zzhm);
        payee->GetXM(xm);
    }
    std::string zzlxName, sdxmName;
    GetCodeDict(&ICodeDictService::GetZZLXCodeDict)->GetNameByCode(zzlx, zzlxName);
    GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->GetNameByCode(JMText(summary, &IQWT_JMSummary::GetSDXM),
                                                                  sdxmName);
    // The last bracket holds the name of the income item, and reason is appended directly behind
    // it to complete the sentence.
    return Format("证件类型[%s] 证件号码[%s] 姓名[%s] 原因：[%s]", zzlxName, zzhm, xm, sdxmName) + reason;
}

// Only appends, so the two lists can be collected into one vector. Summaries in any other state
// add no line.
void jmCollectDeclareLines(IQWT_JMSummarys* list, const char* inconsistent, const char* unfilled,
                         std::vector<std::string>& lines) {
    for (int i = 0; i < list->GetCount(); ++i) {
        ComPtr<IQWT_JMSummary> s;
        list->GetItem(i, s);
        if (!s) continue;
        const std::int32_t state = s->GetVerifyState();
        if (state == kJMStateInconsistent) lines.push_back(jmDeclareLine(s.get(), inconsistent));
        else if (state == kJMStateUnfilled) lines.push_back(jmDeclareLine(s.get(), unfilled));
    }
}

}  // namespace

// The three lists are created once; a load empties and refills them instead of putting new ones in
// their place.
TQWT_YKYJ_JMXXManager::TQWT_YKYJ_JMXXManager()
    : error_(CreateErrorInfo()),
      jmList_(makeCom<TQWT_YKYJ_JMSummarys>()),
      mssdList_(makeCom<TQWT_YKYJ_JMSummarys>()),
      otherList_(makeCom<TQWT_YKYJ_JMSummarys>()) {}

// Emptied explicitly, so that a list someone still holds a reference to does not keep its
// summaries alive.
TQWT_YKYJ_JMXXManager::~TQWT_YKYJ_JMXXManager() {
    jmList_->Clear();
    mssdList_->Clear();
    otherList_->Clear();
}

// Turns the bare operation name into the full tag and passes on the result, which the callers
// return as their own failure code.
std::int32_t TQWT_YKYJ_JMXXManager::Caught(const char* operation, const char* what) {
    return ReportCaught(error_.get(), JMOperation(operation), what);
}

// ---- fresh objects -------------------------------------------------------------------------------

void TQWT_YKYJ_JMXXManager::NewJMItem(ComPtr<IQWT_JMItem>& out) { out = makeCom<TQWT_YKYJ_JMItem>(); }
// Like the other factories here, replaces whatever out held with a new object that belongs to no
// held list yet.
void TQWT_YKYJ_JMXXManager::NewJMItems(ComPtr<IQWT_JMItems>& out) { out = makeCom<TQWT_YKYJ_JMItems>(); }
void TQWT_YKYJ_JMXXManager::NewJMSummary(ComPtr<IQWT_JMSummary>& out) { out = makeCom<TQWT_YKYJ_JMSummary>(); }
void TQWT_YKYJ_JMXXManager::NewJMSummarys(ComPtr<IQWT_JMSummarys>& out) { out = makeCom<TQWT_YKYJ_JMSummarys>(); }
void TQWT_YKYJ_JMXXManager::NewQueryCondition(ComPtr<IQWT_JMQueryCondition>& out) {
    out = makeCom<TQWT_YKYJ_JMQueryCondition>();
}

// Searches only what is already held: it neither loads the month nor looks in otherList_.
void TQWT_YKYJ_JMXXManager::FindHeldSummary(const std::string& nsrid, const std::string& sdxm, std::int32_t jmfs,
                                            ComPtr<IQWT_JMSummary>& out) {
    (jmfs == 1 ? mssdList_ : jmList_)->FindSummary(nsrid, sdxm, jmfs, out);
}

// ---- loading -------------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_JMXXManager::Init(const std::string& sdyf) {
    TraceScope trace(JMOperation("Init"));
    try {
        error_->Reset();
        // DealWithJMSXMXItems only adds to this list, so leftovers of an earlier load would
        // otherwise stay. The other two are emptied in GetJMSummarysFromDB.
        otherList_->Clear();
        // The summaries have to be in place before the lines are handed out; otherwise every line
        // would land in otherList_.
        if (!GetJMSummarysFromDB(jmList_.get(), mssdList_.get(), sdyf)) return -1;
        ComPtr<IQWT_JMItems> stored = GetJMSXMXItemsFromDB(sdyf);
        if (!stored) return -1;
        return DealWithJMSXMXItems(stored.get()) ? 0 : -1;
    } catch (const std::exception& e) {
        return Caught("Init", e.what());
    }
}

// A non-empty list counts as loaded. A month with no summaries is therefore queried again on each
// call, and the month already held is not compared with the declaration month, so moving to
// another month takes an explicit Init.
std::int32_t TQWT_YKYJ_JMXXManager::EnsureLoaded() {
    if (jmList_->GetCount() != 0 || mssdList_->GetCount() != 0) return 0;
    return Init(DeclarationMonth());
}

// Reads the month's amounts from the income tables and turns them into summaries: JMSE becomes
// mode 0 in jmList and MSSD becomes mode 1 in mssdList. Both lists are replaced together on
// success.
bool TQWT_YKYJ_JMXXManager::GetJMSummarysFromDB(IQWT_JMSummarys* jmList, IQWT_JMSummarys* mssdList,
                                                const std::string& sdyf) {
    const std::int64_t agent = RequiredAgentId();
    BoundValues values;
    // One pair per table, matching the placeholders of jmIncomeSql; eleven tables give 22 values.
    for (std::size_t i = 0; i < std::size(kJMIncomeTables); ++i) {
        values.emplace_back(agent);
        values.emplace_back(sdyf);
    }
    static const std::string sql = jmIncomeSql();
    ComPtr<IDBQuery> query;
    JMDatabase()->NewQuery(0, query);
    std::string reason;
    if (!OpenQuery(query.get(), sql, values, reason)) {
        // The caller gets the short text, while the database's own reason goes only to the log.
        error_->SetError(1, "查询减免信息失败。");
        JMLogFailure("GetJMSummarysFromDB", "查询减免信息失败。", reason);
        return false;
    }
    const bool msEnabled = GetGlobalSysConfig()->GetMSEnabled();
    const std::string itemised = JMItemisedMode();
    ComPtr<ITaxNsrManager> register_ = JMStaffRegister();
    // Built aside, so that a failure half-way leaves the held lists as they were.
    auto jm = makeCom<TQWT_YKYJ_JMSummarys>();
    auto mssd = makeCom<TQWT_YKYJ_JMSummarys>();
    // One index serves both new lists, since the mode is part of the key and keeps the two kinds
    // of summary apart.
    JMSummaryIndex index(nullptr);
    auto add = [&](TQWT_YKYJ_JMSummarys* list, INsrItem* payee, const std::string& nsrid, const std::string& sdyfRow,
                   const std::string& sdxm, Currency amount, std::int32_t jmfs) {
        // Two tables may carry the same payee and item: their amounts make one summary.
        const std::string key = JMSummaryKey(nsrid, sdxm, jmfs);
        // With 100 from one table and 50 from another for the same payee, item and mode, the first
        // row creates the summary and the second raises it to 150.
        if (IQWT_JMSummary* held = index.find(key)) {
            held->SetJMJE(held->GetJMJE() + amount);
            return;
        }
        auto s = makeCom<TQWT_YKYJ_JMSummary>();
        s->SetKJYWRID(static_cast<std::int32_t>(agent));
        s->SetNSRID(nsrid);
        s->SetNsrItem(payee);
        s->SetSDYF(sdyfRow);
        s->SetSDXM(sdxm);
        s->SetJMJE(amount);
        s->SetJMFS(jmfs);
        list->Add(static_cast<IQWT_JMSummary*>(s.get()));
        // Without this entry the next row of the same payee and item would create a second summary
        // instead of adding to this one.
        index.add(s.get());
    };
    for (; !query->Eof(); query->Next()) {
        ComPtr<IDBRecord> row;
        std::string nsrid;
        ComPtr<INsrItem> payee;
        // Skipping with continue is fine here because the loop header still moves the query to the
        // next row.
        if (!JMRowWithPayee(query.get(), register_.get(), row, nsrid, payee)) continue;
        // Only payees whose SBFS equals the itemised mode take part. That mode is a text, so the
        // number is formatted first: 1 is compared as "1".
        if (!payee || Format("%d", payee->GetSBFS()) != itemised) continue;
        const std::string rowMonth = JMRowText(row.get(), "SDYF");
        const std::string sdxm = JMRowText(row.get(), "SDXM");
        const Currency jmse = JMRowAmount(row.get(), "JMSE");
        const Currency mssdAmount = JMRowAmount(row.get(), "MSSD");
        // One row can feed both lists: JMSE 20 and MSSD 300 give a mode 0 summary of 20 and a mode
        // 1 summary of 300. Zero amounts create nothing, and MSSD counts only while the system
        // setting enables it.
        if (!jmse.isZero()) add(jm.get(), payee.get(), nsrid, rowMonth, sdxm, jmse, 0);
        if (!mssdAmount.isZero() && msEnabled) add(mssd.get(), payee.get(), nsrid, rowMonth, sdxm, mssdAmount, 1);
    }
    query->Close();
    jmList->Clear();
    mssdList->Clear();
    for (int i = 0; i < jm->GetCount(); ++i) jmList->Add(jm->item(i));
    for (int i = 0; i < mssd->GetCount(); ++i) mssdList->Add(mssd->item(i));
    return true;
}

// Null means that the query failed; a month without stored lines gives an empty list, so Init can
// tell the two apart.
ComPtr<IQWT_JMItems> TQWT_YKYJ_JMXXManager::GetJMSXMXItemsFromDB(const std::string& sdyf) {
    const std::int64_t agent = RequiredAgentId();
    ComPtr<IDBQuery> query;
    JMDatabase()->NewQuery(0, query);
    std::string reason;
    if (!OpenQuery(query.get(), kJMSelectMonth, {agent, sdyf}, reason)) {
        error_->SetError(1, "查询减免事项明细失败。");
        JMLogFailure("GetJMSXMXItemsFromDB", "查询减免事项明细失败。", reason);
        return nullptr;
    }
    ComPtr<ITaxNsrManager> register_ = JMStaffRegister();
    auto lines = makeCom<TQWT_YKYJ_JMItems>();
    for (; !query->Eof(); query->Next()) {
        ComPtr<IDBRecord> row;
        std::string nsrid;
        ComPtr<INsrItem> payee;
        if (!JMRowWithPayee(query.get(), register_.get(), row, nsrid, payee)) continue;
        // SBFS is not checked here as it is for the income rows. The lines of a payee who is not
        // itemised are therefore read, find no summary and end up in otherList_.
        if (!payee) continue;
        auto line = makeCom<TQWT_YKYJ_JMItem>();
        line->SetKJYWRID(static_cast<std::int32_t>(agent));
        line->SetNSRID(nsrid);
        line->SetNsrItem(payee.get());
        line->SetSDYF(JMRowText(row.get(), "SDYF"));
        line->SetSDXM(JMRowText(row.get(), "SDXM"));
        line->SetJMSX(JMRowText(row.get(), "JMSX"));
        line->SetJMXZ(JMRowText(row.get(), "JMXZ"));
        line->SetJMJE(JMRowAmount(row.get(), "JMJE"));
        line->SetSJLY(JMRowInteger(row.get(), "SJLY"));
        line->SetJMFS(JMRowInteger(row.get(), "JMFS"));
        lines->Add(static_cast<IQWT_JMItem*>(line.get()));
    }
    query->Close();
    return ComPtr<IQWT_JMItems>(static_cast<IQWT_JMItems*>(lines.get()));
}

// Hangs each line under the summary with the same payee, item and mode, and creates a summary in
// otherList_ for lines that have none.
bool TQWT_YKYJ_JMXXManager::DealWithJMSXMXItems(IQWT_JMItems* items) {
    if (!items) return false;
    const JMSummaryIndex jmIndex(jmList_.get());
    const JMSummaryIndex mssdIndex(mssdList_.get());
    // Not const like the two above, because it grows with each summary created below.
    JMSummaryIndex otherIndex(otherList_.get());
    for (int i = 0; i < items->GetCount(); ++i) {
        ComPtr<IQWT_JMItem> line;
        items->GetItem(i, line);
        if (!line) continue;
        const std::string nsrid = JMText(line.get(), &IQWT_JMItem::GetNSRID);
        const std::string sdxm = JMText(line.get(), &IQWT_JMItem::GetSDXM);
        const std::int32_t jmfs = line->GetJMFS();
        const std::string key = JMSummaryKey(nsrid, sdxm, jmfs);
        // Only modes 0 and 1 have a list of their own; a line with any other mode goes straight to
        // the leftovers.
        IQWT_JMSummary* target = nullptr;
        if (jmfs == 1) target = mssdIndex.find(key);
        else if (jmfs == 0) target = jmIndex.find(key);
        // Lets the second line of an unmatched key join the summary that the first one created.
        if (!target) target = otherIndex.find(key);
        if (!target) {
            ComPtr<INsrItem> payee;
            line->GetNsrItem(payee);
            // No amount is set on this summary, since the income tables supplied none for its key.
            auto s = makeCom<TQWT_YKYJ_JMSummary>();
            s->SetKJYWRID(line->GetKJYWRID());
            s->SetNsrItem(payee.get());
            s->SetNSRID(nsrid);
            s->SetSDYF(JMText(line.get(), &IQWT_JMItem::GetSDYF));
            s->SetSDXM(sdxm);
            s->SetJMFS(jmfs);
            otherList_->Add(static_cast<IQWT_JMSummary*>(s.get()));
            otherIndex.add(s.get());
            // The bare pointer outlives the local s because otherIndex has taken its own
            // reference.
            target = s.get();
        }
        // Relies on GetJMItems handing out the summary's own list, so that adding to it changes
        // the summary.
        ComPtr<IQWT_JMItems> lines;
        target->GetJMItems(lines);
        lines->Add(static_cast<IQWT_JMItem*>(line.get()));
    }
    return true;
}

std::int32_t TQWT_YKYJ_JMXXManager::LoadObjects(IQWT_JMQueryCondition* condition,
                                                ComPtr<IQWT_JMSummarys>& list, std::int32_t) {
    TraceScope trace(JMOperation("LoadObjects"));
    try {
        error_->Reset();
        if (EnsureLoaded() != 0) return -1;
        // Without a condition the caller gets the mode 0 summaries in every state.
        const std::int32_t jmfs = condition ? condition->GetJMFS() : 0;
        const std::int32_t txzt = condition ? condition->GetTXZT() : 0;
        IQWT_JMSummarys* source = jmfs != 0 ? mssdList_.get() : jmList_.get();
        // The caller's list is filled, never a held one: clearing that would empty the manager.
        if (!list || list.get() == jmList_.get() || list.get() == mssdList_.get() || list.get() == otherList_.get())
            list = makeCom<TQWT_YKYJ_JMSummarys>();
        list->Clear();
        for (int i = 0; i < source->GetCount(); ++i) {
            ComPtr<IQWT_JMSummary> s;
            source->GetItem(i, s);
            // A txzt of 0 switches the filter off; any other value must equal the state of the
            // summary.
            if (s && (txzt == 0 || s->GetVerifyState() == txzt)) list->Add(static_cast<IQWT_JMSummary*>(s.get()));
        }
        return 0;
    } catch (const std::exception& e) {
        return Caught("LoadObjects", e.what());
    }
}

// ---- saving --------------------------------------------------------------------------------------

std::int32_t TQWT_YKYJ_JMXXManager::DoSaveObject(IQWT_JMSummary* summary, const char* tag) {
    // The rows of a summary are the lines under its key: each line is written under the
    // summary's agent, month, item, payee and mode, so that the next save replaces all of them.
    const JMSummaryRowKey key = JMRowKeyOf(summary);
    // Refused before any database work, because without a payee the key would not say whose rows
    // to replace.
    if (key.nsrid.empty()) {
        error_->SetError(1, "减免事项缺少纳税人，无法保存。");
        return -1;
    }
    ComPtr<IDBMechanism> db = JMDatabase();
    // Inside SaveObjects this guard is nested in the batch's transaction, so its commit is final
    // only when the outer one commits too. Every return before the commit leaves the guard to undo
    // the work.
    TransactionGuard transaction(db.get());
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    std::string message, reason;
    if (!JMReplaceSummaryRows(command.get(), kJMDetailTable, summary, message, reason)) {
        error_->SetError(1, message);
        JMLogFailure(tag, message, reason);
        return -1;
    }
    transaction.commit();
    return 0;
}

// Brings the held lists in line with a summary just saved. A match is overwritten in place, so
// pointers to the held object stay valid; otherwise the summary itself is added.
void TQWT_YKYJ_JMXXManager::KeepHeld(IQWT_JMSummary* summary) {
    IQWT_JMSummarys* held = summary->GetJMFS() == 1 ? mssdList_.get() : jmList_.get();
    ComPtr<IQWT_JMSummary> found;
    held->FindSummary(JMText(summary, &IQWT_JMSummary::GetNSRID), JMText(summary, &IQWT_JMSummary::GetSDXM),
                      summary->GetJMFS(), found);
    if (found) found->Assign(summary);
    else held->Add(summary);
}

std::int32_t TQWT_YKYJ_JMXXManager::SaveObject(IQWT_JMSummary* summary, std::int32_t) {
    TraceScope trace(JMOperation("SaveObject"));
    try {
        error_->Reset();
        if (!summary) {
            error_->SetError(1, "没有需要保存的减免事项。");
            return -1;
        }
        // The database goes first: if it fails, the held lists still show what is stored.
        if (DoSaveObject(summary, "SaveObject") != 0) return -1;
        KeepHeld(summary);
        return 0;
    } catch (const std::exception& e) {
        return Caught("SaveObject", e.what());
    }
}

// Saves all summaries or none. The first pass writes them in one transaction, and the second
// updates the held lists after the commit.
std::int32_t TQWT_YKYJ_JMXXManager::SaveObjects(IQWT_JMSummarys* list, std::int32_t, IProgressView* progress) {
    TraceScope trace(JMOperation("SaveObjects"));
    try {
        error_->Reset();
        if (!list) {
            error_->SetError(1, "没有需要保存的减免事项。");
            return -1;
        }
        ComPtr<IProgressView> view = ViewOr(progress);
        ComPtr<IDBMechanism> db = JMDatabase();
        TransactionGuard transaction(db.get());
        const int count = list->GetCount();
        view->Prepare();
        view->SetMax(count);
        // A batch of 100 runs without a window; from 101 on the progress is shown.
        if (count > 100) view->Show();
        const std::string cjlsgl = JMCJLSGLItemCode();
        std::string notice;
        for (int i = 0; i < count; ++i) {
            // The text counts from 1 and the position from 0, so the first of five shows [1/5] at
            // position 0.
            view->SetText(Format("正在保存[%d/%d]", i + 1, count));
            view->SetPosition(i);
            view->ProcessMessages();
            ComPtr<IQWT_JMSummary> summary;
            list->GetItem(i, summary);
            if (!summary) continue;
            // Collected along the way but never a reason to stop; the names are reported only
            // after the commit.
            if (JMHasUnrecordedCJLSGL(summary.get(), cjlsgl)) notice += JMPayeeLine(summary.get()) + "\r\n";
            if (DoSaveObject(summary.get(), "SaveObjects") != 0) {
                // The summary's own savepoint is undone already; the whole batch goes with it.
                transaction.rollback();
                view->Finish();
                // Replaces the error that DoSaveObject set for the single summary. The detail of a
                // failed database write remains in the log.
                error_->SetError(1000001, "批量修改减免事项保存时失败。");
                return -1;
            }
        }
        transaction.commit();
        view->Finish();
        // The method still returns 0 in this case, so a caller has to read the error information
        // after a success as well to see the notice.
        if (!notice.empty())
            error_->SetError(1,
                             "导入成功。以下人员享受了残疾、孤老、烈属减征个人所得税政策，但在【人员信息采集】中，"
                             "未采集对应信息，请确认是否符合政策要求。\r\n\r\n" +
                                 notice);
        // Built after the commit, so a batch that was rolled back never reaches the held lists.
        JMSummaryIndex jmIndex(jmList_.get()), mssdIndex(mssdList_.get());
        for (int i = 0; i < count; ++i) {
            ComPtr<IQWT_JMSummary> summary;
            list->GetItem(i, summary);
            if (!summary) continue;
            const bool taxFree = summary->GetJMFS() == 1;
            JMSummaryIndex& index = taxFree ? mssdIndex : jmIndex;
            const std::string key = JMSummaryKey(summary.get());
            if (IQWT_JMSummary* held = index.find(key)) {
                held->Assign(summary.get());
            } else {
                (taxFree ? mssdList_ : jmList_)->Add(static_cast<IQWT_JMSummary*>(summary.get()));
                // If the same key comes again later in the batch, it is found here and assigned,
                // not added twice.
                index.add(summary.get());
            }
        }
        return 0;
    } catch (const std::exception& e) {
        // The view from the try block is out of scope here, so the caller's own pointer is
        // finished, if there is one.
        if (progress) progress->Finish();
        return Caught("SaveObjects", e.what());
    }
}

// Deletes the stored rows of the summaries in otherList_, the lines that matched no summary at the
// last load. It does not load by itself, so without a preceding Init there is nothing to delete.
std::int32_t TQWT_YKYJ_JMXXManager::ClearZeroList() {
    TraceScope trace(JMOperation("ClearZeroList"));
    try {
        error_->Reset();
        ComPtr<IDBMechanism> db = JMDatabase();
        TransactionGuard transaction(db.get());
        ComPtr<IDBCommand> command;
        db->NewCommand(0, command);
        std::string reason;
        for (int i = 0; i < otherList_->GetCount(); ++i) {
            ComPtr<IQWT_JMSummary> s;
            otherList_->GetItem(i, s);
            if (!s) continue;
            if (!JMDeleteSummaryRows(command.get(), kJMDetailTable, s.get(), reason)) {
                error_->SetError(1, "删除减免事项明细失败。");
                JMLogFailure("ClearZeroList", "删除减免事项明细失败。", reason);
                // Leaves without a commit, so the deletions already made are undone and otherList_
                // keeps its entries.
                return -1;
            }
        }
        transaction.commit();
        // Emptied only after the commit, so that a failed run can be repeated with the same
        // entries.
        otherList_->Clear();
        return 0;
    } catch (const std::exception& e) {
        return Caught("ClearZeroList", e.what());
    }
}

// ---- the declaration check -------------------------------------------------------------------------

bool TQWT_YKYJ_JMXXManager::GetCanDeclare() {
    TraceScope trace(JMOperation("GetCanDeclare"));
    try {
        error_->Reset();
        // A month that cannot be loaded cannot be declared either.
        if (EnsureLoaded() != 0) return false;
        const std::int32_t a = jmList_->GetVerifyState();
        const std::int32_t b = mssdList_->GetVerifyState();
        // An unfilled list outranks an inconsistent one: it ends the check with a short message
        // and code 1, and no report is written.
        if (a == kJMStateUnfilled || b == kJMStateUnfilled) {
            error_->SetError(1, kJMNotFilled);
            return false;
        }
        std::vector<std::string> lines;
        // A list that is inconsistent as a whole may still hold single summaries that are
        // unfilled, which is why both texts are passed.
        if (a == kJMStateInconsistent)
            jmCollectDeclareLines(jmList_.get(), "所得项目的减免税额和减免附表中的减免税额不一致。",
                                "所得项目的减免附表未填写。", lines);
        if (b == kJMStateInconsistent)
            jmCollectDeclareLines(mssdList_.get(), "所得项目的免税收入和免税附表中的免税收入不一致。",
                                "所得项目的免税附表未填写。", lines);
        if (lines.empty()) return true;
        std::string text = kJMDeclareHeader;
        // The break goes before every line but the first, so the report does not end with an empty
        // line.
        for (std::size_t i = 0; i < lines.size(); ++i) text += (i ? "\r\n" : "") + lines[i];
        const std::string path = WriteTempReport(text, ReportEncoding::Gbk);
        error_->Reset();
        // Code 2 tells this case from the plain message of code 1: the error text is then the path
        // of the report file, not a sentence to show.
        error_->SetError(2, path);
        return false;
    } catch (const std::exception& e) {
        // The returned code is dropped because this method answers with a bool; the error
        // information carries the failure.
        Caught("GetCanDeclare", e.what());
        return false;
    }
}

}  // namespace qwt::wagetax
