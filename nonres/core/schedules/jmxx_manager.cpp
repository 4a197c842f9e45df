// The exemption and treaty schedule manager: loading the month, the filters, the saves and the
// zero lists. The checks and the gate are jmxx_checks.cpp, the workbooks jmxx_io.cpp.
#include "nonres/core/schedules/jmxx_manager.h"

#include <exception>
#include <functional>
#include <stdexcept>
#include <string>
#include <unordered_map>

#include "kernel/bo/itemmgr/support.h"
#include "kernel/bo/querycondition.h"
#include "kernel/bo/relief/jm_rows.h"
#include "kernel/bo/relief/jm_rules.h"
#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/storedvalues.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/core/schema.h"
#include "nonres/core/schedules/jmxx_records.h"
#include "nonres/core/schedules/jmxx_support.h"
#include "nonres/core/schedules/sched_schema.h"

namespace qwt::nonres {

namespace {

// Drives both directions: LoadTreaties copies these columns into the item, and DoSaveSSXDObject
// writes them back. Each name serves as table column and as property name, so a new entry must
// exist as both. The key columns and XDNRDM are absent because they are handled through their own
// getters and setters.
constexpr const char* kTreatyColumns[] = {
    "SSXDMCJTK", "SSXDDM", "SSXDTK", "SSXDJMSXDM", "SSXDJMXZDM", "LXDZ_SHENG", "LXDZ_SHI", "LXDZ_QX",
    "LXDZ_JD", "LXDZ_XXDZ", "YZBM", "JMG_MC", "JMG_NSRSBH", "JMG_LXDH", "JMG_YZBM", "JMG_LXDZ",
    "DZYX", "SFQDZM", "ZCBH", "SM", "JMG_DQ", "ZWMC", "LXDH"};

// Adds to list the count entries of source whose payee matches the condition and whose state is
// txzt (0: any).
template <class Entry, class Source, class Target>
void addMatching(Source* source, int count, Target* list, IQWT_FJM_JMQueryCondition* condition, std::int32_t txzt,
                 std::int32_t (Entry::*state)()) {
    // The count is passed in because the list types name it differently, GetCount and Count. Entry
    // is deduced from the state getter, so the getter's class must be the type that the source's
    // GetItem returns.
    for (int i = 0; i < count; ++i) {
        ComPtr<Entry> entry;
        source->GetItem(i, entry);
        if (!entry) continue;
        ComPtr<INsrItem> payee;
        entry->GetNsrItem(payee);
        // Both tests must hold for an entry to be added. With txzt 2 only entries in state 2 pass;
        // with 0 the state getter is not called at all.
        if (!PayeeMatchesCondition(condition, payee.get())) continue;
        if (txzt != 0 && (entry.get()->*state)() != txzt) continue;
        list->Add(entry.get());
    }
}

}  // namespace

// The five lists exist from construction on, so the methods use them without null checks. Init
// clears them instead of replacing them, which keeps plain pointers to them, such as the one
// ImportHost::Held returns, usable across a reload.
TQWT_FJM_JMXXManager::TQWT_FJM_JMXXManager()
    : error_(CreateErrorInfo()),
      jsList_(NewFJMJMSummarys()),
      msList_(NewFJMJMSummarys()),
      zeroList_(NewFJMJMSummarys()),
      treaties_(NewFJMSSXDItems()),
      zeroTreaties_(NewFJMSSXDItems()) {}

TQWT_FJM_JMXXManager::~TQWT_FJM_JMXXManager() = default;

// Common end of the catch blocks: the text, prefixed with the operation, goes both to the log and
// to the error object. It returns -1 so that a catch block can simply return its result.
std::int32_t TQWT_FJM_JMXXManager::Caught(const char* operation, const std::string& what) {
    const std::string text = "[" + JMXXOperation(operation) + "]" + what;
    LogError(text);
    error_->SetError(kItemMgrCaught, text);
    return -1;
}

// These factories hand out new, empty objects and drop whatever out held before. Nothing made here
// belongs to the manager's lists until a save adds it.
void TQWT_FJM_JMXXManager::NewJMItem(ComPtr<IQWT_FJM_JMItem>& out) { out = NewFJMJMItem(); }
void TQWT_FJM_JMXXManager::NewJMItems(ComPtr<IQWT_FJM_JMItems>& out) { out = NewFJMJMItems(); }
void TQWT_FJM_JMXXManager::NewJMSummary(ComPtr<IQWT_FJM_JMSummary>& out) { out = NewFJMJMSummary(); }
void TQWT_FJM_JMXXManager::NewJMSummarys(ComPtr<IQWT_FJM_JMSummarys>& out) { out = NewFJMJMSummarys(); }
void TQWT_FJM_JMXXManager::NewSSXDItem(ComPtr<IQWT_FJM_SSXDItem>& out) { out = NewFJMSSXDItem(); }
void TQWT_FJM_JMXXManager::NewSSXDItems(ComPtr<IQWT_FJM_SSXDItems>& out) { out = NewFJMSSXDItems(); }
void TQWT_FJM_JMXXManager::NewJMQueryCondition(ComPtr<IQWT_FJM_JMQueryCondition>& out) {
    auto made = makeCom<TQWT_FJM_JMQueryCondition>();
    out = ComPtr<IQWT_FJM_JMQueryCondition>(static_cast<IQWT_FJM_JMQueryCondition*>(made.get()));
}

// ---- loading ----------------------------------------------------------------------------------------

std::int32_t TQWT_FJM_JMXXManager::Init(const std::string& sdyf, const std::string& params) {
    TraceScope trace(JMXXOperation("Init"));
    try {
        error_->Reset();
        // The agent is part of the cache key because the held lists contain the data of one
        // withholding agent; a change of agent must reload even for the same month.
        const std::int32_t agent = RequiredAgentId();
        // Repeated calls for the same month and agent return here without touching the database.
        // The parameter "FORCEUPDATE" skips the shortcut, for instance when the amount tables have
        // changed since the last load.
        if (params != "FORCEUPDATE" && loaded_ && loadedMonth_ == sdyf && loadedAgent_ == agent) return 0;
        // All five lists are emptied together before any loading. The zero lists depend on this:
        // the loaders only add to them, so without it entries of the previous month would remain
        // and ClearZeroList would delete their rows.
        jsList_->Clear();
        msList_->Clear();
        zeroList_->Clear();
        treaties_->Clear();
        zeroTreaties_->Clear();
        // The steps are chained, so the first failure stops the rest and its error text stays in
        // place. Reductions are loaded in each case, exempt income only when the configuration is
        // there and enables it.
        bool ok = LoadSummaries(0, sdyf) && LoadTreaties(sdyf);
        ComPtr<ISysConfig> config = GetGlobalSysConfig();
        // Before 2020 there is no exempt-income schedule: its stored lines stay unread.
        if (ok && config && config->GetMSEnabled()) ok = LoadSummaries(1, sdyf);
        if (!ok) return -1;
        loaded_ = true;
        loadedMonth_ = sdyf;
        loadedAgent_ = agent;
        return 0;
    } catch (const std::exception& e) {
        return Caught("Init", e.what());
    }
}

// Works in two passes. The first sums the amounts in the labour and non-labour tables and makes
// one summary per result row; the second reads the stored detail lines and hangs each on its
// owner. Lines whose amount has gone can find no summary among the first, which is what the zero
// list is for. A jmfs of 1 means exempt income, anything else reductions.
bool TQWT_FJM_JMXXManager::LoadSummaries(std::int32_t jmfs, const std::string& sdyf) {
    ComPtr<IDBMechanism> db = JMXXDatabase();
    ComPtr<INsrItems> payees = JMXXPayees();
    const std::int64_t agent = RequiredAgentId();
    const std::string column = jmfs == 1 ? "MSSD" : "JMSE";
    std::string sql;
    // Each round of the loop adds two placeholders, so agent and month are bound twice below, in
    // this order. A third table would need a third pair. UNION ALL keeps equal rows of the two
    // tables, where a plain UNION would drop one.
    for (const char* table : {kLabourTable, kNonLabourTable}) {
        if (!sql.empty()) sql += " UNION ALL ";
        // Rows of 100 and 50 for one payee and item in the same table become a single row of 150.
        // SDYF may stay out of the GROUP BY because the WHERE fixes it to one value, and the
        // factor 1.00 makes the sum a decimal even where the column holds whole numbers.
        sql += "SELECT NSRID, SDYF, SDXM, sum(" + column + ")*1.00 as AMOUNT FROM " + table +
               " WHERE KJYWRID = ? AND SDYF = ? AND " + column + " <> 0 GROUP BY NSRID, SDXM";
    }
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string reason;
    if (!OpenQuery(query.get(), sql, {agent, sdyf, agent, sdyf}, reason)) {
        // The user gets the short text through the error object, while the database's own reason
        // goes to the log only.
        error_->SetError(1, "查询减免信息失败。");
        JMXXLogFailure(jmfs == 1 ? "GetMSSummarysFromDB" : "GetJMSummarysFromDB", "查询减免信息失败。", reason);
        return false;
    }
    IQWT_FJM_JMSummarys* target = jmfs == 1 ? msList_.get() : jsList_.get();
    target->Clear();
    for (; !query->Eof(); query->Next()) {
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        const std::string nsrid = RecordText(row.get(), "NSRID");
        ComPtr<INsrItem> payee = JMXXPayee(payees.get(), nsrid);
        if (!payee) continue;  // rows of payees the register lacks are ignored
        ComPtr<IQWT_FJM_JMSummary> summary = NewFJMJMSummary();
        JMFillSummary(summary.get(), static_cast<std::int32_t>(agent), nsrid, payee.get(), RecordText(row.get(), "SDYF"),
                      RecordText(row.get(), "SDXM"), jmfs);
        // Both kinds keep their sum in the same field; whether it is reduced tax or exempt income
        // follows from the jmfs set just above.
        summary->SetJMJE(RecordAmount(row.get(), "AMOUNT"));
        target->Add(summary.get());
    }
    // The same query object runs the second statement, so the first result is closed before it is
    // opened again.
    query->Close();

    // The detail table holds the lines of both kinds, so the kind is part of the condition.
    // Without it the exempt pass would read the reduction lines too.
    const std::string lineSql =
        std::string(" SELECT * FROM ") + kJMDetailTable + " WHERE KJYWRID = ? AND SDYF = ? AND JMFS = ?";
    if (!OpenQuery(query.get(), lineSql, {agent, sdyf, std::int64_t{jmfs}}, reason)) {
        error_->SetError(1, "查询减免事项明细失败。");
        JMXXLogFailure("GetJMSXMXItemsFromDB", "查询减免事项明细失败。", reason);
        return false;
    }
    // The indexes are built only now, when the first pass has filled the target; built earlier
    // they would miss its summaries. The zero list may already have entries, because Init runs
    // this method for reductions before exempt income.
    JMOwners owners{JMIndexByKey(target), JMIndexByKey(zeroList_.get())};
    for (; !query->Eof(); query->Next()) {
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        const std::string nsrid = RecordText(row.get(), "NSRID");
        ComPtr<INsrItem> payee = JMXXPayee(payees.get(), nsrid);
        if (!payee) continue;
        ComPtr<IQWT_FJM_JMItem> line = NewFJMJMItem();
        JMReadLine(line.get(), row.get(), RecordInteger(row.get(), "KJYWRID"), nsrid, payee.get());
        // The owner is looked up in the month's summaries and in the zero list. The lambda
        // supplies a new summary of this manager's own type for the case that neither has one.
        IQWT_JMSummary* owner = JMOwnerOf(line.get(), owners, zeroList_.get(),
                                               [] { return ComPtr<IQWT_JMSummary>(NewFJMJMSummary()); });
        ComPtr<IQWT_JMItems> lines;
        owner->GetJMItems(lines);
        lines->Add(line.get());
    }
    query->Close();
    return true;
}

// Makes one item per amount row with a treaty reduction, without summing, then completes the items
// from the stored treaty details. A detail row that matches no amount row goes to the zero list,
// from which ClearZeroList can delete it.
bool TQWT_FJM_JMXXManager::LoadTreaties(const std::string& sdyf) {
    ComPtr<IDBMechanism> db = JMXXDatabase();
    ComPtr<INsrItems> payees = JMXXPayees();
    const std::int64_t agent = RequiredAgentId();
    // Both halves of the union must return the same columns in the same order. A non-labour row
    // supplies its WYID as FLDBID, and the saves and deletes use that value as part of the key of
    // the stored detail row.
    const std::string sql = std::string("SELECT NSRID, SDYF, SDXM, SRE, XDJM, '' FLDBID FROM ") + kLabourTable +
                            " WHERE KJYWRID = ? AND SDYF = ? AND XDJM <> 0  UNION ALL SELECT NSRID, SDYF, SDXM, SRE, "
                            "XDJM, WYID FLDBID FROM " + kNonLabourTable + " WHERE KJYWRID = ? AND SDYF = ? AND XDJM <> 0 ";
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string reason;
    if (!OpenQuery(query.get(), sql, {agent, sdyf, agent, sdyf}, reason)) {
        error_->SetError(1, "查询减免信息失败。");
        JMXXLogFailure("GetSSXDItemsFromDB", "查询减免信息失败。", reason);
        return false;
    }
    treaties_->Clear();
    // The map holds plain pointers for the lookup in the second pass. It relies on treaties_
    // keeping the items and must not be used after that list has been cleared.
    std::unordered_map<std::string, IQWT_FJM_SSXDItem*> held;
    for (; !query->Eof(); query->Next()) {
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        const std::string nsrid = RecordText(row.get(), "NSRID");
        ComPtr<INsrItem> payee = JMXXPayee(payees.get(), nsrid);
        if (!payee) continue;
        ComPtr<IQWT_FJM_SSXDItem> item = NewFJMSSXDItem();
        item->SetKJYWRID(static_cast<std::int32_t>(agent));
        item->SetNSRID(nsrid);
        item->SetNsrItem(payee.get());
        item->SetSDYF(RecordText(row.get(), "SDYF"));
        item->SetSDXM(RecordText(row.get(), "SDXM"));
        item->SetJMSE(RecordAmount(row.get(), "XDJM"));
        item->SetFLDBID(RecordText(row.get(), "FLDBID"));
        item->SetSRE(RecordAmount(row.get(), "SRE"));
        treaties_->Add(item.get());
        // With two amount rows of equal key, emplace keeps the first in the map; both items are
        // still in the list.
        held.emplace(SSXDKey(item.get()), item.get());
    }
    query->Close();

    const std::string detailSql = std::string(" SELECT * FROM ") + kSSXDTable + " WHERE KJYWRID = ? AND SDYF = ?";
    if (!OpenQuery(query.get(), detailSql, {agent, sdyf}, reason)) {
        error_->SetError(1, "查询税收协定明细失败。");
        JMXXLogFailure("GetSSXDMXItemsFromDB", "查询税收协定明细失败。", reason);
        return false;
    }
    // Limits the zero list to one entry per key: a second unmatched detail row with the same key
    // is passed over.
    std::unordered_map<std::string, IQWT_FJM_SSXDItem*> zero;
    for (; !query->Eof(); query->Next()) {
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        const std::string nsrid = RecordText(row.get(), "NSRID");
        ComPtr<INsrItem> payee = JMXXPayee(payees.get(), nsrid);
        if (!payee) continue;
        // The detail item carries texts and codes but no amounts, since SRE and XDJM are read from
        // the amount tables only.
        ComPtr<IQWT_FJM_SSXDItem> detail = NewFJMSSXDItem();
        detail->SetKJYWRID(RecordInteger(row.get(), "KJYWRID"));
        detail->SetNSRID(nsrid);
        detail->SetNsrItem(payee.get());
        detail->SetSDYF(RecordText(row.get(), "SDYF"));
        detail->SetSDXM(RecordText(row.get(), "SDXM"));
        detail->SetFLDBID(RecordText(row.get(), "FLDBID"));
        detail->SetXDNR(RecordText(row.get(), "XDNRDM"));
        // The properties are set by column name, so this loop picks up a new entry of
        // kTreatyColumns without a change here.
        for (const char* column : kTreatyColumns) detail->SetPropValueByName(column, RecordText(row.get(), column));
        const std::string key = SSXDKey(detail.get());
        if (auto at = held.find(key); at != held.end()) {
            at->second->CopyFrom(detail.get());
        } else if (!zero.count(key)) {
            zeroTreaties_->Add(detail.get());
            zero.emplace(key, detail.get());
        }
    }
    query->Close();
    return true;
}

std::string TQWT_FJM_JMXXManager::DeclareMonth() { return FJMDeclareMonth(); }

// The empty parameter means no forced reload, so this is cheap to call before each operation that
// needs the month's data.
std::int32_t TQWT_FJM_JMXXManager::InitDeclareMonth() { return Init(DeclareMonth(), ""); }

// Returns the held summaries that match the condition, loading the declare month first when
// nothing is held. Without a condition it gives the reduction list in any state. Paging is
// ignored: the result is always complete.
std::int32_t TQWT_FJM_JMXXManager::LoadObjects(IQWT_FJM_JMQueryCondition* condition,
                                               ComPtr<IQWT_FJM_JMSummarys>& list, IPageInfo*) {
    TraceScope trace(JMXXOperation("LoadObjects"));
    try {
        error_->Reset();
        if (jsList_->GetCount() == 0 && msList_->GetCount() == 0 && InitDeclareMonth() != 0) return -1;
        const std::int32_t jmfs = condition ? condition->GetJMFS() : 0;
        const std::int32_t txzt = condition ? condition->GetTXZT() : 0;
        // Here every value other than 0 selects the exempt list, so the lists are never mixed in
        // one result.
        IQWT_FJM_JMSummarys* source = jmfs != 0 ? msList_.get() : jsList_.get();
        // The caller's list is filled, never a held one: clearing that would empty the manager.
        if (!list || list.get() == jsList_.get() || list.get() == msList_.get() || list.get() == zeroList_.get())
            list = NewFJMJMSummarys();
        list->Clear();
        addMatching(source, source->GetCount(), list.get(), condition, txzt, &IQWT_JMSummary::GetVerifyState);
        return 0;
    } catch (const std::exception& e) {
        return Caught("LoadObjects", e.what());
    }
}

// The treaty counterpart of LoadObjects, filtered by payee and by the item's own TXZT. It triggers
// a load when no treaty items are held, which for a month without any ends in the early return of
// Init.
std::int32_t TQWT_FJM_JMXXManager::LoadSSXDObjects(IQWT_FJM_JMQueryCondition* condition,
                                                   ComPtr<IQWT_FJM_SSXDItems>& list, IPageInfo*) {
    TraceScope trace(JMXXOperation("LoadSSXDObjects"));
    try {
        error_->Reset();
        if (treaties_->Count() == 0 && InitDeclareMonth() != 0) return -1;
        const std::int32_t txzt = condition ? condition->GetTXZT() : 0;
        // The same precaution as in LoadObjects: passing a held list as the target would clear the
        // very entries about to be filtered.
        if (!list || list.get() == treaties_.get() || list.get() == zeroTreaties_.get()) list = NewFJMSSXDItems();
        list->Clear();
        addMatching(treaties_.get(), treaties_->Count(), list.get(), condition, txzt, &IQWT_FJM_SSXDItem::GetTXZT);
        return 0;
    } catch (const std::exception& e) {
        return Caught("LoadSSXDObjects", e.what());
    }
}

// ---- saving -----------------------------------------------------------------------------------------

std::int32_t TQWT_FJM_JMXXManager::DoSaveObject(IDBMechanism* db, IQWT_JMSummary* summary) {
    // The detail rows are stored under the payee's id, so a summary without one is refused before
    // a transaction is opened or a row touched.
    if (JMRowKeyOf(summary).nsrid.empty()) {
        error_->SetError(1, "减免事项缺少纳税人，无法保存。");
        return -1;
    }
    // The guard is taken here because SaveObject calls this method with no transaction around it.
    // Old rows are deleted and new ones inserted as one unit, so a failed insert must not leave
    // the summary without its lines.
    TransactionGuard transaction(db);
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    std::string message, reason;
    // The shared helper fills two texts: message is meant for the user and goes to the error
    // object, reason is the technical cause and goes to the log.
    if (!JMReplaceSummaryRows(command.get(), kJMDetailTable, summary, message, reason)) {
        error_->SetError(1, message);
        JMXXLogFailure("SaveObject", message, reason);
        return -1;
    }
    transaction.commit();
    return 0;
}

// Brings the manager's memory in line with a summary that has just been stored, so it must be
// called after the save has succeeded. Payee, income item and kind identify the entry.
void TQWT_FJM_JMXXManager::KeepHeld(IQWT_JMSummary* summary) {
    IQWT_FJM_JMSummarys* held = summary->GetJMFS() == 1 ? msList_.get() : jsList_.get();
    ComPtr<IQWT_JMSummary> found;
    held->FindSummary(JMText(summary, &IQWT_JMSummary::GetNSRID), JMText(summary, &IQWT_JMSummary::GetSDXM),
                      summary->GetJMFS(), found);
    // A known summary is overwritten in place, so whoever already holds a pointer to it sees the
    // new content, and the list gets no second entry for the same key.
    if (found) found->Assign(summary);
    else held->Add(summary);
}

void TQWT_FJM_JMXXManager::FindHeldSummary(const std::string& nsrid, const std::string& sdxm, std::int32_t jmfs,
                                           ComPtr<IQWT_JMSummary>& out) {
    (jmfs == 1 ? msList_ : jsList_)->FindSummary(nsrid, sdxm, jmfs, out);
}

// The common frame of the public save methods: it traces, resets the error, refuses a missing
// argument with the text in none and turns exceptions into an error. The body runs only when given
// is true, so it may use its argument without a null check. Its return value is passed on
// unchanged.
std::int32_t TQWT_FJM_JMXXManager::Saving(const char* operation, bool given, const char* none,
                                          const std::function<std::int32_t()>& body) {
    TraceScope trace(JMXXOperation(operation));
    try {
        error_->Reset();
        if (!given) {
            error_->SetError(1, none);
            return -1;
        }
        return body();
    } catch (const std::exception& e) {
        return Caught(operation, e.what());
    }
}

// Stores first and updates memory second, so a failed save leaves the held lists as they were. The
// number parameter is ignored.
std::int32_t TQWT_FJM_JMXXManager::SaveObject(IQWT_FJM_JMSummary* summary, std::int32_t) {
    return Saving("SaveObject", summary != nullptr, "没有需要保存的减免事项。", [&] {
        if (DoSaveObject(JMXXDatabase().get(), summary) != 0) return -1;
        KeepHeld(summary);
        return 0;
    });
}

// Runs a batch in three steps: save each index, commit, then keep each index. Both callbacks get
// the position in the caller's list, so that list must not change in the meantime. A count of 0
// runs neither callback and still succeeds once the commit does.
bool TQWT_FJM_JMXXManager::SaveInOneTransaction(int count, IProgressView* progress, const char* failure,
                                                const std::function<bool(IDBMechanism*, int)>& save,
                                                const std::function<void(int)>& keep) {
    ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
    ComPtr<IDBMechanism> db = JMXXDatabase();
    TransactionGuard transaction(db.get());
    ProgressRun run(view.get());
    run.finishOnExit();
    view->Prepare();
    view->SetMax(count);
    if (count > 100) view->Show();  // a short batch is done before a window would be seen
    for (int i = 0; i < count; ++i) {
        view->SetText(Format("正在保存[%d/%d]", i + 1, count));
        view->SetPosition(i + 1);
        view->ProcessMessages();
        // One failed entry undoes the whole batch. The error object then carries the batch text
        // instead of the one set for the single entry; the detailed reason was logged where it
        // occurred.
        if (!save(db.get(), i)) {
            transaction.rollback();
            error_->SetError(kItemMgrCaught, failure);
            return false;
        }
    }
    // A failed commit counts as a failed batch even though each entry was written without error,
    // so keep is not called and memory stays at the old state.
    if (!transaction.commit()) {
        error_->SetError(1, transaction.failureMessage(failure));
        return false;
    }
    // Memory follows the tables only once every entry is stored.
    for (int i = 0; i < count; ++i) keep(i);
    return true;
}

// Saves a whole list, such as the result of an import, in one transaction. Besides storing, it
// collects the payees who claim the CJLSGL relief without the matching record in their personal
// data and reports them at the end.
std::int32_t TQWT_FJM_JMXXManager::SaveObjects(IQWT_FJM_JMSummarys* list, std::int32_t, IProgressView* progress) {
    return Saving("SaveObjects", list != nullptr, "没有需要保存的减免事项。", [&] {
        // The item code is fetched once before the loop because it is the same for each entry.
        const std::string cjlsgl = JMCJLSGLItemCode();
        std::string notice;
        auto at = [&](int i) {
            ComPtr<IQWT_JMSummary> summary;
            list->GetItem(i, summary);
            return summary;
        };
        const bool saved = SaveInOneTransaction(
            list->GetCount(), progress, "批量修改减免事项保存时失败。",
            [&](IDBMechanism* db, int i) {
                auto summary = at(i);
                // An empty slot counts as saved, so it does not roll back the rest; the keep step
                // below skips it in the same way.
                if (!summary) return true;
                // The name is collected before the entry is stored, but the notice is used only if
                // the whole batch succeeds.
                if (JMHasUnrecordedCJLSGL(summary.get(), cjlsgl)) notice += JMPayeeLine(summary.get()) + "\r\n";
                return DoSaveObject(db, summary.get()) == 0;
            },
            [&](int i) {
                if (auto summary = at(i)) KeepHeld(summary.get());
            });
        if (!saved) return -1;
        // The notice is set although the result is 0, so a caller that looks at the error text
        // only on failure would never show it. It asks the user to check the claims and does not
        // undo the save.
        if (!notice.empty())
            error_->SetErrorMsg("导入成功。以下人员享受了残疾、孤老、烈属减征个人所得税政策，但在【人员信息采集】中，"
                                "未采集对应信息，请确认是否符合政策要求。\r\n\r\n" + notice);
        return 0;
    });
}

// Replaces the stored detail of one treaty item: the old row is deleted by its key and a new one
// inserted, both in one transaction. The amounts are not written, as they belong to the tables
// LoadTreaties reads them from.
std::int32_t TQWT_FJM_JMXXManager::DoSaveSSXDObject(IDBMechanism* db, IQWT_FJM_SSXDItem* item) {
    ComPtr<INsrItem> payee;
    item->GetNsrItem(payee);
    std::string nsrid;
    if (payee) payee->GetNSRID(nsrid);
    // The id of the attached payee takes precedence; the item's own NSRID is used only when there
    // is no payee or its id is empty.
    if (nsrid.empty()) item->GetNSRID(nsrid);
    auto text = [item](void (IQWT_FJM_SSXDItem::*getter)(std::string&)) {
        std::string out;
        (item->*getter)(out);
        return out;
    };
    const std::int64_t agent = item->GetKJYWRID();
    const std::string sdyf = text(&IQWT_FJM_SSXDItem::GetSDYF), sdxm = text(&IQWT_FJM_SSXDItem::GetSDXM),
                      fldbid = text(&IQWT_FJM_SSXDItem::GetFLDBID);
    TransactionGuard transaction(db);
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    std::string reason;
    // The five conditions are the full key of a detail row, and ClearZeroList deletes by the same
    // five. On a first save the statement simply matches nothing. Without it, a second save would
    // add another row for the same item.
    if (!ExecCommand(command.get(),
                     std::string("DELETE FROM ") + kSSXDTable +
                         " WHERE KJYWRID = ? AND SDYF = ? AND  SDXM = ? AND NSRID = ? AND FLDBID = ? ",
                     {agent, sdyf, sdxm, nsrid, fldbid}, reason)) {
        error_->SetError(1, "删除税收协定事项明细失败。");
        JMXXLogFailure("DoSaveSSXDObject", "删除税收协定事项明细失败。", reason);
        return -1;
    }
    std::string columns = "KJYWRID, NSRID, SDYF, SDXM, FLDBID, XDNRDM";
    // Columns and values are matched by position only, so these six must stay in the order of the
    // column text above, and the loop has to extend both together.
    BoundValues values{agent, nsrid, sdyf, sdxm, fldbid, text(&IQWT_FJM_SSXDItem::GetXDNR)};
    for (const char* column : kTreatyColumns) {
        columns += std::string(", ") + column;
        std::string value;
        // The treaty name reads as the dictionary's name; what the agent wrote is what is stored.
        if (std::string(column) == "SSXDMCJTK") {
            item->GetSSXDMCJTK(value);
        } else {
            item->GetPropValueByName(column, value);
        }
        values.emplace_back(value);
    }
    std::string marks;
    // One mark is made per value, which gives 6 + 23 = 29 with the present columns. Taking the
    // count from the values keeps the statement right when kTreatyColumns grows.
    for (std::size_t i = 0; i < values.size(); ++i) marks += i ? ", ?" : "?";
    if (!ExecCommand(command.get(), std::string("INSERT INTO ") + kSSXDTable + " (" + columns + ") VALUES (" + marks + ")",
                     values, reason)) {
        error_->SetError(1, "新增税收协定事项明细失败。");
        JMXXLogFailure("SaveObject", "新增税收协定事项明细失败。", reason);
        return -1;
    }
    transaction.commit();
    return 0;
}

// The treaty counterpart of KeepHeld, likewise called only after the row is stored. An unknown
// item joins the list; a known one is updated in place, so pointers to it stay valid.
void TQWT_FJM_JMXXManager::KeepHeldTreaty(IQWT_FJM_SSXDItem* item) {
    const int at = treaties_->IndexOf(item);
    if (at < 0) {
        treaties_->Add(item);
        return;
    }
    ComPtr<IQWT_FJM_SSXDItem> held;
    treaties_->GetItem(at, held);
    // The caller may have edited the held object itself. There is nothing to copy then, and
    // copying an object onto itself is avoided.
    if (held.get() != item) held->CopyFrom(item);
}

std::int32_t TQWT_FJM_JMXXManager::SaveSSXDObject(IQWT_FJM_SSXDItem* item) {
    return Saving("SaveSSXDObject", item != nullptr, "没有需要保存的税收协定事项。", [&] {
        if (DoSaveSSXDObject(JMXXDatabase().get(), item) != 0) return -1;
        KeepHeldTreaty(item);
        return 0;
    });
}

// Saves the whole list or nothing, with the same three steps as SaveObjects but no closing notice.
std::int32_t TQWT_FJM_JMXXManager::SaveSSXDObjects(IQWT_FJM_SSXDItems* list, std::int32_t, IProgressView* progress) {
    return Saving("SaveSSXDObjects", list != nullptr, "没有需要保存的税收协定事项。", [&] {
        auto at = [&](int i) {
            ComPtr<IQWT_FJM_SSXDItem> item;
            list->GetItem(i, item);
            return item;
        };
        const bool saved = SaveInOneTransaction(
            list->Count(), progress, "批量修改税收协定事项保存时失败。",
            [&](IDBMechanism* db, int i) {
                auto item = at(i);
                // An empty slot is reported as saved so that it does not abort the batch.
                return !item || DoSaveSSXDObject(db, item.get()) == 0;
            },
            [&](int i) {
                if (auto item = at(i)) KeepHeldTreaty(item.get());
            });
        return saved ? 0 : -1;
    });
}

// Deletes the stored details that no longer have an amount in the month, as collected by the two
// loaders. Both kinds go in one transaction, so a failure in the treaty part does not leave the
// summary part half done. The lists must stem from a load of the current data, because whatever
// they contain is deleted.
std::int32_t TQWT_FJM_JMXXManager::ClearZeroList() {
    TraceScope trace(JMXXOperation("ClearZeroList"));
    try {
        error_->Reset();
        ComPtr<IDBMechanism> db = JMXXDatabase();
        TransactionGuard transaction(db.get());
        ComPtr<IDBCommand> command;
        // A single command object runs all the deletes, so every one of them belongs to the
        // transaction opened above.
        db->NewCommand(0, command);
        std::string reason;
        for (int i = 0; i < zeroList_->GetCount(); ++i) {
            ComPtr<IQWT_JMSummary> summary;
            zeroList_->GetItem(i, summary);
            if (!summary) continue;
            if (!JMDeleteSummaryRows(command.get(), kJMDetailTable, summary.get(), reason)) {
                error_->SetError(1, "删除减免事项明细失败。");
                JMXXLogFailure("ClearZeroList", "删除减免事项明细失败。", reason);
                return -1;
            }
        }
        for (int i = 0; i < zeroTreaties_->Count(); ++i) {
            ComPtr<IQWT_FJM_SSXDItem> item;
            zeroTreaties_->GetItem(i, item);
            if (!item) continue;
            ComPtr<INsrItem> payee;
            item->GetNsrItem(payee);
            std::string nsrid, sdyf, sdxm, fldbid;
            // The payee's id alone is used here, without the fallback of DoSaveSSXDObject:
            // LoadTreaties attaches a payee to each entry it puts on this list.
            if (payee) payee->GetNSRID(nsrid);
            item->GetSDYF(sdyf);
            item->GetSDXM(sdxm);
            item->GetFLDBID(fldbid);
            if (!ExecCommand(command.get(),
                             std::string("DELETE FROM ") + kSSXDTable +
                                 " WHERE KJYWRID = ? AND SDYF = ? AND  SDXM = ? AND NSRID = ? AND FLDBID = ? ",
                             {std::int64_t{item->GetKJYWRID()}, sdyf, sdxm, nsrid, fldbid}, reason)) {
                error_->SetError(1, "删除税收协定事项明细失败。");
                JMXXLogFailure("ClearZeroList", "删除税收协定事项明细失败。", reason);
                return -1;
            }
        }
        // Up to this point nothing is final, and the commit itself can fail. It is checked before
        // the lists are touched.
        if (!transaction.commit()) {
            error_->SetError(1, transaction.failureMessage("删除减免事项明细失败。"));
            return -1;
        }
        // The lists are emptied only after the commit, so after any failure they still name the
        // rows to delete and the call can be repeated.
        zeroList_->Clear();
        zeroTreaties_->Clear();
        return 0;
    } catch (const std::exception& e) {
        return Caught("ClearZeroList", e.what());
    }
}

}  // namespace qwt::nonres
