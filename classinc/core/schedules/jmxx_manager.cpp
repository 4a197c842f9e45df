// The classified relief manager: loading the month, the filters, the saves, the checks and the
// declaration gate. The workbooks are jmxx_io.cpp.
#include "classinc/core/schedules/jmxx_manager.h"

#include <exception>
#include <string>
#include <unordered_map>
#include <vector>

#include "classinc/core/access.h"
#include "classinc/core/schedules/jmxx_records.h"
#include "classinc/core/schedules/sched_schema.h"
#include "classinc/core/schedules/sched_support.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/bo/querycondition.h"
#include "kernel/bo/relief/jm_rows.h"
#include "kernel/bo/relief/jm_rules.h"
#include "kernel/getters.h"
#include "kernel/rules/hostfuncs.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/codedict.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/gvconfig.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::classinc {

namespace {

// One row for each payee and income item of the month, with both amounts side by side. The filter
// works on single records, so a group can still add up to zero: records of 50.00 and -50.00 both
// pass it and sum to 0.00. LoadSummaries drops such amounts after the sum. The placeholders are
// bound in order: agent, then month.
constexpr const char* kSummarySql =
    "SELECT SDYF, NSRID, SDXM, sum(JMSE)*1.00 as JMJE, sum(MSSD)*1.00 as MSSD  FROM QWT_FLSD_MXB  WHERE KJYWRID = ? "
    "AND SDYF = ? AND (JMSE <> 0 OR MSSD <> 0) GROUP BY SDYF, NSRID, SDXM";
// Kept as text; LoadSummaries turns the payee's numeric mode into text to compare the two.
constexpr const char* kDetailDeclaration = "1";  // the declaration-mode dictionary's code of detail declaration

// Mode 0 uses the reduction editor's layout, any other value the exempt-income editor's. RuleCheck
// takes its required columns and captions from it.
const char* layoutOf(std::int32_t jmfs) {
    return jmfs == 0 ? "FLSD_QTFB_JMSXFB_JMSXEdit" : "FLSD_QTFB_JMSXFB_MSSREdit";
}

std::string itemName(const std::string& sdxm) {
    std::string out;
    GetCodeDict(&ICodeDictService::GetSDXMCodeDict)->GetNameByCode(sdxm, out);
    return out;
}

}  // namespace

std::string JMXXOperation(const char* operation) { return std::string(kJMXXManagerClass) + "." + operation; }

// The three lists are made once and afterwards cleared and refilled, never replaced, so a list
// handed out by a getter is the one that the next Init changes.
TQWT_FLSD_JMXXManager::TQWT_FLSD_JMXXManager()
    : error_(CreateErrorInfo()), jmList_(NewFLSDJMSummarys()), msList_(NewFLSDJMSummarys()),
      orphans_(NewFLSDJMSummarys()) {}

TQWT_FLSD_JMXXManager::~TQWT_FLSD_JMXXManager() = default;

// Common end of the catch blocks: the text, prefixed with class and operation, goes to the log and
// into the error object, replacing whatever error was there. It returns -1 so that callers can
// return its result directly.
std::int32_t TQWT_FLSD_JMXXManager::Caught(const char* operation, const std::string& what) {
    const std::string text = "[" + JMXXOperation(operation) + "]" + what;
    LogError(text);
    error_->SetError(kItemMgrCaught, text);
    return -1;
}

void TQWT_FLSD_JMXXManager::NewJMItem(ComPtr<IQWT_FLSD_JMItem>& out) { out = NewFLSDJMItem(); }
void TQWT_FLSD_JMXXManager::NewJMItems(ComPtr<IQWT_FLSD_JMItems>& out) { out = NewFLSDJMItems(); }
void TQWT_FLSD_JMXXManager::NewJMSummary(ComPtr<IQWT_FLSD_JMSummary>& out) { out = NewFLSDJMSummary(); }
void TQWT_FLSD_JMXXManager::NewJMSummarys(ComPtr<IQWT_FLSD_JMSummarys>& out) { out = NewFLSDJMSummarys(); }
void TQWT_FLSD_JMXXManager::NewQueryCondition(ComPtr<IQWT_FLSD_JMQueryCondition>& out) {
    out = MakeAs<IQWT_FLSD_JMQueryCondition, TQWT_FLSD_JMQueryCondition>();
}

// ---- loading --------------------------------------------------------------------------------------

std::int32_t TQWT_FLSD_JMXXManager::Init(const std::string& sdyf, const std::string& params) {
    TraceScope trace(JMXXOperation("Init"));
    try {
        error_->Reset();
        const std::int32_t agent = RequiredAgentId();
        // The same month and agent are served from memory. Changes made to the income records or
        // stored lines since the last load are picked up only with FORCEUPDATE, which must be the
        // whole parameter string, exactly as written.
        if (params != "FORCEUPDATE" && loaded_ && month_ == sdyf && agent_ == agent) return 0;
        // Unloaded until the whole month is read: a failed load must not pass for this month next time.
        loaded_ = false;
        agent_ = agent;
        month_ = sdyf;
        // Emptied before anything is read, so that a load failing early does not leave the
        // previous month's orphans behind.
        orphans_->Clear();
        // The register comes first because both readers below look up their payees with
        // FindNsrItem.
        LoadStaffRegister();
        ComPtr<IQWT_JMItems> lines;
        // The order is fixed: lines can be attached only once the summaries exist. Each step sets
        // its own error text before it returns false, and the first failure skips the rest. The
        // lists may then be half filled, which is why loaded_ stays false and the next Init reads
        // everything again.
        if (!LoadSummaries(sdyf) || !LoadLines(sdyf, lines) || !Distribute(lines.get())) return -1;
        loaded_ = true;
        return 0;
    } catch (const std::exception& e) {
        return Caught("Init", e.what());
    }
}

// Builds both held lists from the income records. The amounts set here are the figures that
// RuleCheck later requires the filled lines to add up to.
bool TQWT_FLSD_JMXXManager::LoadSummaries(const std::string& sdyf) {
    ComPtr<IDBMechanism> db = SchedDatabase();
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string reason;
    if (!OpenQuery(query.get(), kSummarySql, {std::int64_t{agent_}, sdyf}, reason)) {
        error_->SetError(1, "查询减免信息失败。");
        LogError("[" + JMXXOperation("GetJMSummarysFromDB") + "]查询减免信息失败。原因：" + reason);
        return false;
    }
    ComPtr<ISysConfig> config = GetGlobalSysConfig();
    // With the switch off, or without a configuration, the exempt amounts are ignored and the
    // exempt list stays empty. Stored lines of mode 1 then find no summary in Distribute.
    const bool exempt = config && config->GetMSEnabled();
    // Cleared only once the query has opened; when it fails, the lists keep their former content,
    // although month_ already names the new month.
    jmList_->Clear();
    msList_->Clear();
    // Turns one amount of a row into one summary. A row with JMJE 120.00 and MSSD 3000.00 gives a
    // reduction of 120.00 and, when exempt income is enabled, an exempt summary of 3000.00 for the
    // same payee and item. A zero amount gives none.
    auto add = [&](IDBRecord* row, const char* column, std::int32_t jmfs) {
        const Currency amount = RecordAmount(row, column);
        if (amount.isZero()) return;
        const std::string nsrid = RecordText(row, "NSRID");
        ComPtr<INsrItem> payee;
        FindNsrItem(nsrid, payee);
        // Only a payee of the register declared in detail carries a relief schedule; a collective
        // payee (a summarised declaration among them) never does.
        if (!payee || IsVirtualNsr(payee.get()) || std::to_string(payee->GetSBFS()) != kDetailDeclaration) return;
        ComPtr<IQWT_FLSD_JMSummary> summary = NewFLSDJMSummary();
        JMFillSummary(summary.get(), agent_, nsrid, payee.get(), sdyf, RecordText(row, "SDXM"), jmfs);
        summary->SetJMJE(amount);
        (jmfs == 0 ? jmList_ : msList_)->Add(summary.get());
    };
    for (; !query->Eof(); query->Next()) {
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        add(row.get(), "JMJE", 0);
        if (exempt) add(row.get(), "MSSD", 1);
    }
    query->Close();
    return true;
}

// Reads the month's stored lines of both modes into one flat list. There is no filter on the payee
// here: a line whose payee is not found is still read, with a null payee, so that stored data is
// not silently lost.
bool TQWT_FLSD_JMXXManager::LoadLines(const std::string& sdyf, ComPtr<IQWT_JMItems>& lines) {
    ComPtr<IDBMechanism> db = SchedDatabase();
    ComPtr<IDBQuery> query;
    db->NewQuery(0, query);
    std::string reason;
    if (!OpenQuery(query.get(), std::string(" SELECT * FROM ") + kReliefTable + " WHERE KJYWRID = ? AND SDYF = ? ",
                   {std::int64_t{agent_}, sdyf}, reason)) {
        error_->SetError(1, "查询减免事项明细失败。");
        LogError("[" + JMXXOperation("GetJMSXMXItemsFromDB") + "]查询减免事项明细失败。原因：" + reason);
        return false;
    }
    // Made after the query has opened; on failure the caller's pointer is left as it was.
    lines = NewFLSDJMItems();
    for (; !query->Eof(); query->Next()) {
        ComPtr<IDBRecord> row;
        query->GetRecord(row);
        ComPtr<IQWT_FLSD_JMItem> line = NewFLSDJMItem();
        const std::string nsrid = RecordText(row.get(), "NSRID");
        ComPtr<INsrItem> payee;
        FindNsrItem(nsrid, payee);
        JMReadLine(line.get(), row.get(), agent_, nsrid, payee.get());
        lines->Add(line.get());
    }
    query->Close();
    return true;
}

// Attaches each stored line to its summary, found by key in the two held lists. A line that
// matches none goes to a summary among the orphans, made by the callback when needed.
bool TQWT_FLSD_JMXXManager::Distribute(IQWT_JMItems* lines) {
    orphans_->Clear();
    // The keys carry the mode: one index serves both lists.
    JMOwners owners{JMIndexByKey(jmList_.get()), {}};
    // A merge leaves behind entries whose key is already present. That loses nothing here, since a
    // reduction and an exempt summary of the same payee and item differ in the mode part of the
    // key.
    owners.held.merge(JMIndexByKey(msList_.get()));
    for (int i = 0; lines && i < lines->GetCount(); ++i) {
        ComPtr<IQWT_JMItem> line;
        lines->GetItem(i, line);
        if (!line) continue;
        const std::int32_t jmfs = line->GetJMFS();
        // One line with an unknown mode stops the whole load. Lines before it are already
        // attached, but Init returns -1 and the month does not count as loaded.
        if (jmfs != 0 && jmfs != 1) {
            error_->SetError(kItemMgrNoColumns, Format("有异常数据【减免方式:%d】", jmfs));
            return false;
        }
        IQWT_JMSummary* owner =
            JMOwnerOf(line.get(), owners, orphans_.get(), [] { return ComPtr<IQWT_JMSummary>(NewFLSDJMSummary()); });
        ComPtr<IQWT_JMItems> items;
        owner->GetJMItems(items);
        items->Add(line.get());
    }
    return true;
}

// Filters the held summaries without reading the database; Init must have loaded the month. A null
// condition means reductions in any state. The caller gets a separate list, which can be cleared
// or cut down without changing the manager's lists.
std::int32_t TQWT_FLSD_JMXXManager::LoadObjects(IQWT_FLSD_JMQueryCondition* condition,
                                                ComPtr<IQWT_FLSD_JMSummarys>& list, IProgressView* progress) {
    TraceScope trace(JMXXOperation("LoadObjects"));
    try {
        error_->Reset();
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        ProgressRun run(view.get());
        run.start("正在加载数据...", 100, "进度");
        const std::int32_t jmfs = condition ? condition->GetJMFS() : 0;
        const std::int32_t txzt = condition ? condition->GetTXZT() : 0;
        // Mode 0 selects the reductions, any other value the exempt income.
        IQWT_FLSD_JMSummarys* source = jmfs == 0 ? jmList_.get() : msList_.get();
        // The caller's list is filled, never a held one: clearing that would empty the manager.
        if (!list || list.get() == jmList_.get() || list.get() == msList_.get() || list.get() == orphans_.get())
            list = NewFLSDJMSummarys();
        list->Clear();
        const int count = source->GetCount();
        for (int i = 0; i < count; ++i) {
            // A percentage of the summaries already handled: with 40 of them, index 10 shows 25
            // and the last one 97. The division needs no guard, because an empty source never
            // enters the loop.
            view->SetPosition(i * 100 / count);
            ComPtr<IQWT_JMSummary> summary;
            source->GetItem(i, summary);
            // State 0 in the condition stands for no filter; otherwise the verify state must be
            // equal to it.
            if (!summary || (txzt != 0 && summary->GetVerifyState() != txzt)) continue;
            ComPtr<INsrItem> payee;
            summary->GetNsrItem(payee);
            if (PayeeMatchesCondition(condition, payee.get(), false)) list->Add(summary.get());
        }
        return 0;
    } catch (const std::exception& e) {
        return Caught("LoadObjects", e.what());
    }
}

// ---- saving ---------------------------------------------------------------------------------------

bool TQWT_FLSD_JMXXManager::DoSaveObject(IDBMechanism* db, IQWT_JMSummary* summary, bool deleteOnly,
                                         std::string& reason) {
    // Neither branch commits or rolls back: that is left to the caller, which lets SaveObjects put
    // many summaries into one transaction.
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    if (deleteOnly) return JMDeleteSummaryRows(command.get(), kReliefTable, summary, reason);
    // Required by the shared function but not passed on. The callers show their own text and log
    // the reason.
    std::string message;
    return JMReplaceSummaryRows(command.get(), kReliefTable, summary, message, reason);
}

std::int32_t TQWT_FLSD_JMXXManager::SaveObject(IQWT_FLSD_JMSummary* summary, const std::string& params) {
    TraceScope trace(JMXXOperation("SaveObject"));
    try {
        error_->Reset();
        if (!summary) return -1;
        ComPtr<IDBMechanism> db = SchedDatabase();
        TransactionGuard transaction(db.get());
        std::string reason;
        // SAVETYPE with the value DELETE removes the summary's stored lines and writes none;
        // otherwise they are replaced by those of the summary. The checks of VerifySummary are not
        // part of saving.
        if (!DoSaveObject(db.get(), summary, sameText(ParamOf(params, "SAVETYPE"), "DELETE"), reason)) {
            transaction.rollback();
            // The user is told that nothing was kept; the database's reason goes to the log.
            error_->SetError(1, "保存减免事项明细失败。");
            LogError("[" + JMXXOperation("SaveObject") + "]保存减免事项明细失败。原因：" + reason);
            return -1;
        }
        if (!transaction.commit()) return -1;
        return 0;
    } catch (const std::exception& e) {
        return Caught("SaveObject", e.what());
    }
}

std::int32_t TQWT_FLSD_JMXXManager::SaveObjects(IQWT_FLSD_JMSummarys* list, const std::string& params,
                                                IProgressView* progress) {
    TraceScope trace(JMXXOperation("SaveObjects"));
    try {
        error_->Reset();
        if (!list) return -1;
        ComPtr<IProgressView> view = progress ? ComPtr<IProgressView>(progress) : DefaultProgressView();
        ComPtr<IDBMechanism> db = SchedDatabase();
        // One transaction spans the whole list, so the save is all or nothing: if the third of
        // five summaries fails, the first two are undone as well.
        TransactionGuard transaction(db.get());
        ProgressRun run(view.get());
        // Set before the loop so that the early returns end the progress display too.
        run.finishOnExit();
        const int count = list->GetCount();
        view->Prepare();
        view->SetMax(count);
        if (count > 100) {
            view->Prepare();
            view->SetMax(count);
        }
        const bool deleteOnly = sameText(ParamOf(params, "SAVETYPE"), "DELETE");
        // Looked up once, before the loop, as it is the same for every summary.
        const std::string cjlsgl = JMCJLSGLItemCode();
        std::string notice;
        for (int i = 0; i < count; ++i) {
            view->SetText(Format("正在保存[%d/%d]", i + 1, count));
            view->SetPosition(i + 1);
            // Lets the window handle its messages between two summaries, so that a long save does
            // not look frozen.
            view->ProcessMessages();
            ComPtr<IQWT_JMSummary> summary;
            list->GetItem(i, summary);
            if (!summary) continue;
            // Such a payee does not stop the save. The names are only collected here and shown
            // after the commit, when it is certain that the lines were stored.
            if (JMHasUnrecordedCJLSGL(summary.get(), cjlsgl)) notice += JMPayeeLine(summary.get()) + "\r\n";
            std::string reason;
            if (!DoSaveObject(db.get(), summary.get(), deleteOnly, reason)) {
                transaction.rollback();
                LogError("[" + JMXXOperation("SaveObjects") + "]批量修改减免事项保存时失败。原因：" + reason);
                error_->SetError(kItemMgrCaught, "批量修改减免事项保存时失败。");
                return -1;
            }
        }
        if (!transaction.commit()) return -1;
        // This sets a text on success: the method still returns 0, so callers must judge the
        // outcome by the return value and not by whether the error object holds a message.
        if (!notice.empty())
            error_->SetErrorMsg("导入成功。以下人员享受了残疾、孤老、烈属减征个人所得税政策，但在【人员信息采集】中，"
                                "未采集对应信息，请确认是否符合政策要求。\r\n\r\n" + notice);
        return 0;
    } catch (const std::exception& e) {
        return Caught("SaveObjects", e.what());
    }
}

// ---- checks ---------------------------------------------------------------------------------------

std::int32_t TQWT_FLSD_JMXXManager::VerifyJMSummarys(IQWT_FLSD_JMSummarys* list, std::string& message) {
    TraceScope trace(JMXXOperation("VerifyJMSummarys"));
    try {
        error_->Reset();
        if (!list) return -1;
        // VerifySummary is the test applied to the summaries. The result here is 0 even when some
        // are refused; the caller learns of that from the list and the message.
        JMDropRefused(list, message, error_.get(), [this](IQWT_JMSummary* s) { return VerifySummary(s); });
        return 0;
    } catch (const std::exception& e) {
        return Caught("VerifyJMSummarys", e.what());
    }
}

std::int32_t TQWT_FLSD_JMXXManager::VerifyJMSummary(IQWT_FLSD_JMSummary* summary) { return VerifySummary(summary); }

std::int32_t TQWT_FLSD_JMXXManager::VerifySummary(IQWT_JMSummary* summary) {
    TraceScope trace(JMXXOperation("VerifyJMSummary"));
    try {
        error_->Reset();
        if (!summary) return -1;
        // The rules come before the ceiling, so the ceiling is worked out only for lines that are
        // complete, free of repeats and in agreement with the income records. RuleCheck has
        // already set the text when it returns false.
        if (!RuleCheck(summary)) return -1;
        ComPtr<INsrItem> payee;
        summary->GetNsrItem(payee);
        // Without a payee the ceiling check is skipped and the summary passes on the rules alone.
        if (!payee) return 0;
        return JMCheckCJLSGLCeiling(summary, error_.get(), JMXXOperation("VerifyJMSummary"));
    } catch (const std::exception& e) {
        return Caught("VerifyJMSummary", e.what());
    }
}

// Checks the rows from the top, then the summary as a whole, and stops at the first violation; the
// error object therefore describes one problem at a time. The passed summary may be one built by
// an import, so its figures are compared with those held for the loaded month.
bool TQWT_FLSD_JMXXManager::RuleCheck(IQWT_JMSummary* summary) {
    const std::int32_t jmfs = summary->GetJMFS();
    ComPtr<IColumnInfos> layout;
    if (!LoadEditorLayout(layoutOf(jmfs), layout, error_.get())) return false;
    ComPtr<INsrItem> payee;
    summary->GetNsrItem(payee);
    ComPtr<IQWT_JMItems> items;
    summary->GetJMItems(items);
    const int count = items ? items->GetCount() : 0;
    const std::string cjlsgl = JMCJLSGLItemCode();
    // A vector and not a set, because the message must name the earlier row: position k holds the
    // item of row k + 1.
    std::vector<std::string> seen;
    // Counts from 1, as the messages show row numbers to the user; the list itself is indexed from
    // 0.
    for (int r = 1; r <= count; ++r) {
        ComPtr<IQWT_JMItem> item;
        items->GetItem(r - 1, item);
        const std::string jmsx = JMText(item.get(), &IQWT_JMItem::GetJMSX);
        // A payee the register lacks has none of the three records.
        if (jmsx == cjlsgl && !JMHasCJLSGLRecord(payee.get())) {
            error_->SetError(1, "该人员在【人员信息采集】中未采集对应的残孤烈信息，不能享受该项减免。"
                                "如确认符合政策要求，请先修改并报送人员信息。");
            return false;
        }
        const std::string unfilled = FirstUnfilledColumn(layout.get(), item.get());
        if (!unfilled.empty()) {
            error_->SetError(1, Format("行【%d】【%s】未填写，无法保存。", r, unfilled));
            return false;
        }
        // With items A, B, A the third row matches position 0, and the message says that row 3
        // repeats row 1. Every earlier row has been added by then, since a failing row ends the
        // method.
        for (std::size_t k = 0; k < seen.size(); ++k)
            if (sameText(seen[k], jmsx)) {
                error_->SetError(1, Format("行【%d】与行【%d】【%s】重复，请勿重复添加。", r, static_cast<int>(k) + 1,
                                           LayoutCaption(layout.get(), "JMSX")));
                return false;
            }
        seen.push_back(jmsx);
    }
    // The lookup uses payee, income item and mode, but not the month, so the summary must belong
    // to the month that is loaded. Finding nothing means that the income records gave no amount of
    // this kind, and there is then no relief to explain.
    const std::string sdxm = JMText(summary, &IQWT_JMSummary::GetSDXM);
    ComPtr<IQWT_JMSummary> held;
    (jmfs == 0 ? jmList_ : msList_)->FindSummary(JMText(summary, &IQWT_JMSummary::GetNSRID), sdxm, jmfs, held);
    if (!held) {
        error_->SetError(1, Format("未在【%s】中填写%s，无需填写减免税事项报告表。", itemName(sdxm), GetJMLXText(jmfs != 0)));
        return false;
    }
    // The lines must match the income records exactly, with no tolerance: lines of 100.00 and
    // 50.00 against a held amount of 160.00 are refused, and the message shows both totals.
    const Currency total = summary->GetMXJMJE();
    if (held->GetJMJE() == total) return true;
    const std::string caption = LayoutCaption(layout.get(), "JMJE");
    error_->SetError(1, Format("共填写了【%d】条减免事项，但总%s[%s]元与【%s】中的%s[%s]元不一致，请修改。", count, caption,
                               total.toString(2), itemName(sdxm), caption, held->GetJMJE().toString(2)));
    return false;
}

// The declaration may go ahead when each of the two lists is either consistent or empty. Orphans
// have no say in it. The held lists are judged as they stand; nothing is loaded here.
bool TQWT_FLSD_JMXXManager::GetCanDeclare() {
    auto ready = [](IQWT_JMSummarys* list) {
        const std::int32_t state = list->GetVerifyState();
        return state == kJMStateConsistent || state == kJMStateEmpty;
    };
    return ready(jmList_.get()) && ready(msList_.get());
}

// Explains to the user what is still open, one text line per unfilled or inconsistent summary:
// payee, kind of relief, income item and state. It walks the same two lists that GetCanDeclare
// tests, reductions first, and returns an empty text when nothing is found.
std::string TQWT_FLSD_JMXXManager::GetIncompleteSummaryText() {
    std::string text;
    try {
        for (IQWT_JMSummarys* list : {static_cast<IQWT_JMSummarys*>(jmList_.get()),
                                           static_cast<IQWT_JMSummarys*>(msList_.get())}) {
            for (int i = 0; i < list->GetCount(); ++i) {
                ComPtr<IQWT_JMSummary> summary;
                list->GetItem(i, summary);
                if (!summary) continue;
                const std::int32_t state = summary->GetVerifyState();
                // Only these two states ask the user for action; summaries in any other state are
                // left out of the text.
                if (state != kJMStateUnfilled && state != kJMStateInconsistent) continue;
                ComPtr<INsrItem> payee;
                summary->GetNsrItem(payee);
                text += Format("【%s:%s】%s【%s】%s。", JMText(payee.get(), &INsrItem::GetXM),
                               JMText(payee.get(), &INsrItem::GetZZHM), GetJMLXText(summary->GetJMFS() != 0),
                               itemName(JMText(summary.get(), &IQWT_JMSummary::GetSDXM)),
                               GetReliefFillStateText(state)) +
                        "\r\n";
            }
        }
    } catch (const std::exception& e) {
        // The code that Caught returns has no place in a text result. The lines gathered before
        // the exception are still returned, and the failure can be read from the error object.
        Caught("GetIncompleteSummaryText", e.what());
    }
    return text;
}

}  // namespace qwt::classinc
