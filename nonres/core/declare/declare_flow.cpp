// The non-resident declaration's exchange with the tax servers and its amendment: sending
// (locked, documents packed, posted as ND002), feedback (ND003/ND004), payment state (NM002),
// invalidation (ND005), and the start and revocation of an amendment with the month's tables
// backed up and restored. Everything but the family's own record, table and texts is the shared
// workflow's (kernel/bo/declare/).
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include "kernel/bo/declare/flowparts.h"
#include "kernel/bo/declare/steps.h"
#include "kernel/bo/declare/taxml.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/getters.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/intf/nonresmgr.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"
#include "nonres/core/declare/declare_manager.h"
#include "nonres/core/declare/declare_schema.h"
#include "nonres/core/records/declareinfo.h"
#include "nonres/core/declare/reportgen.h"

namespace qwt::nonres {

namespace {

constexpr const char* kFlowTag = "TFJMDeclareManager.";
// The three keys pick out a single return of the month. Without the declaration count the
// statement would delete the agent's other returns of that month too. The values are bound by
// position, in the order agent, month, count.
constexpr const char* kFlowDeleteDeclare = "DELETE FROM QWT_FJM_SBZB WHERE KJYWRID = ? AND SDYF = ? AND SBCS = ?";

}  // namespace

// Built on the first call and handed out by reference from then on, so the steps, the table copies
// and the operation log all work with the same description of the family.
const DeclareFamily& FJMDeclareFamily() {
    static const DeclareFamily family{"TFJMDeclareManager", "TFJMAmendDeclare", kFJMBusinessType,
                                      TFJMDeclareInfo::Kind, kFJMReportCategory, true,
                                      "缴款状态未获取到，请稍后再试（建议缴款后的第二天）。", false};
    return family;
}

// Collects the live and backup table of each item manager by walking categories, rows and
// managers. A successful run ends by adding the summary table's pair, so an empty list can only
// mean failure, and that is what the amendment functions test for.
std::vector<AmendTableNames> FJMAmendTablePairs(IErrorInfo* error) {
    std::vector<AmendTableNames> pairs;
    try {
        ComPtr<IQWT_FJM_CategoryManager> category = qwt::GetFJMCategoryManager();
        if (!category) throw ServiceError("创建非居民代扣代缴管理接口失败！");
        ComPtr<IQWT_FJM_CategoryItems> categories;
        category->GetCategoryItems(categories);
        // Missing lists count as empty here and below, so a category without rows is passed over
        // and does not end the collection.
        const int count = categories ? categories->GetCount() : 0;
        for (int i = 0; i < count; ++i) {
            ComPtr<IQWT_FJM_CategoryItem> item;
            categories->GetItem(i, item);
            ComPtr<IQWT_FJM_ReportItems> rows;
            if (item) item->GetReportItems(rows);
            const int rowCount = rows ? rows->GetCount() : 0;
            for (int r = 0; r < rowCount; ++r) {
                ComPtr<IQWT_FJM_ReportItem> row;
                rows->GetItem(r, row);
                ComPtr<IBusinessObject> manager;
                if (row) row->GetManager(manager);
                auto itemManager = queryAs<IQWT_FJM_TaxItemManager>(manager.get());
                // A row bound to something other than an item manager has no tables to back up and
                // is skipped.
                if (!itemManager) continue;
                AmendTableNames pair;
                itemManager->GetTableName(pair.live);
                itemManager->GetBGTableName(pair.backup);
                // Managers may share a live table. The first pair wins: if two rows both name
                // table A, A is listed once, and the month's rows are not copied a second time. A
                // manager that gives no live name is left out.
                bool known = false;
                for (const auto& p : pairs) known = known || p.live == pair.live;
                if (!known && !pair.live.empty()) pairs.push_back(pair);
            }
        }
        // Added by hand because no item manager in the walk is asked for it; it also keeps a
        // successful result from being empty.
        pairs.push_back({kFJMSBCBTable, kFJMSBCBBackupTable});
    } catch (const std::exception& e) {
        // The list keeps the entries made so far; a backup of part of the month is no backup, so
        // the caller refuses to go on.
        const std::string text = std::string("[TFJMAmendDeclare.InitTablelist]") + e.what();
        LogError(text);
        if (error) error->SetError(1000001, text);
        pairs.clear();
    }
    return pairs;
}

// Gives the workflow a record of its own to change, so the caller's stays as it was while a step
// can still fail. A null record throws, and the public methods turn that into -1 through caught.
ComPtr<IQWT_DeclareInfo> TFJMDeclareManager::workingCopy(IQWT_DeclareInfo* info) {
    if (!info) throw std::invalid_argument("参数异常：申报记录为空。");
    ComPtr<IQWT_DeclareInfo> copy = NewFJMDeclareInfo();
    copy->CopyFrom(info);
    return copy;
}

// ---- sending -----------------------------------------------------------------------------------

std::int32_t TFJMDeclareManager::Declare(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "Declare");
    // Held to the end of the function, so it covers the checks as well as the sending.
    ForceCryptScope forceCrypt("TFJMDeclareManager.Declare");
    try {
        // The guard comes before everything else, so a refused operation does not reach the gates
        // or the servers.
        if (!GuardWorkflow(WorkflowOp::Declare, info)) return -1;
        if (!DeclareSendGatesPass(this, DeclareInfoText(info, &IQWT_DeclareInfo::GetSDYF), progress, error_.get()))
            return -1;
        // The progress view is a temporary that lives until this whole expression is done.
        // DoDeclare may use the pointer during the call but must not keep it.
        return DoDeclare(info, DeclareProgressView(progress).get()) ? 0 : -1;
    } catch (const std::exception& e) {
        return caught("Declare", e.what());
    }
}

// Supplies the family's parts of the sending as callbacks, while the shared Send decides when each
// one runs. They capture this, and parts is a local, so they are meant for use during the call
// only.
bool TFJMDeclareManager::DoDeclare(IQWT_DeclareInfo* info, IProgressView* progress) {
    DeclareSendParts parts;
    parts.generate = [this](IQWT_DeclareInfo* r, std::string& package, IProgressView* view) {
        return GenerateReportFile(r, package, view);
    };
    parts.logSent = [](IQWT_DeclareInfo* r) { return WriteDeclareOperationLog(FJMDeclareFamily(), r, "发送申报"); };
    parts.caught = [this](const std::exception& e) { caught("DoDeclare", e.what()); };
    parts.tag = "TFJMDeclareManager.DoDeclare";
    return steps().Send(info, progress, parts);
}

// Makes a new object for each call, bound to this manager's error object and to its save and copy
// functions. SaveDeclareInfo reports success with 0, so the callback converts that to true;
// passing the number on directly would turn success into false.
DeclareSteps TFJMDeclareManager::steps() {
    return DeclareSteps(FJMDeclareFamily(), error_.get(), [this](IQWT_DeclareInfo* r) { return SaveDeclareInfo(r) == 0; },
                        [this](IQWT_DeclareInfo* r) { return workingCopy(r); });
}

// Requires a progress view, since it is used without a null check; DoDeclare's callback hands on
// the one it is given.
bool TFJMDeclareManager::GenerateReportFile(IQWT_DeclareInfo* info, std::string& package, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "GenerateReportFile");
    TFJMReportFileGenerator generator;
    if (!generator.GenerateReportFile(info, package, progress)) {
        // The generator and its error object end with this function, so the reason has to be
        // copied into the manager's own error object before returning.
        error_->Assign(generator.GetErrorInfo().get());
        return false;
    }
    progress->SetPosition(100);
    return true;
}

// ---- feedback ----------------------------------------------------------------------------------

std::int32_t TFJMDeclareManager::FeedBack(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "FeedBack");
    try {
        if (!GuardWorkflow(WorkflowOp::FeedBack, info)) return -1;
        // DoFeedBack answers true or false; callers of the public method see 0 or -1.
        return DoFeedBack(info, DeclareProgressView(progress).get()) ? 0 : -1;
    } catch (const std::exception& e) {
        return caught("FeedBack", e.what());
    }
}

bool TFJMDeclareManager::DoFeedBack(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "DoFeedBack");
    ProgressRun finish(progress);
    // Set before the first step that can fail, so the early return below also closes the progress
    // display.
    finish.finishOnExit();
    progress->Start("正在获取反馈信息，请稍候...", 100, kDeclareFlowCaption);
    progress->SetPosition(10);
    std::string message;
    if (!steps().Feedback(info, message)) return false;
    const std::string file = WriteTempReport("“获取反馈”操作完成。\r\n" + message, ReportEncoding::Gbk);
    // Success also passes through the error object: code 2 carries the name of the file holding
    // the feedback text, while the method still returns true. A caller that treats every nonzero
    // code as a failure would misread it.
    error_->SetError(2, file);
    WriteDeclareOperationLog(FJMDeclareFamily(), info, "获取反馈");
    progress->SetPosition(100);
    return true;
}

// ---- payment state -----------------------------------------------------------------------------

std::int32_t TFJMDeclareManager::GetTaxPaymentResult(IQWT_DeclareInfo* info, IProgressView*) {
    TraceScope trace(std::string(kFlowTag) + "GetTaxPaymentResult");
    try {
        if (!GuardWorkflow(WorkflowOp::TaxPaymentResult, info)) return -1;
        // The step's number is returned unchanged and not reduced to 0 or -1, so callers can tell
        // its outcomes apart.
        return DoGetTaxPaymentResult(info, 2);
    } catch (const std::exception& e) {
        return caught("GetTaxPaymentResult", e.what());
    }
}

std::int32_t TFJMDeclareManager::DoGetTaxPaymentResult(IQWT_DeclareInfo* info, int mode) {
    // The database reference is a temporary that stays alive until Payment returns.
    return steps().Payment(info, mode, FJMDeclareDatabase().get(), FJMCurrentAgent());
}

// ---- invalidation ------------------------------------------------------------------------------

std::int32_t TFJMDeclareManager::InvalidDeclare(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "InvalidDeclare");
    try {
        if (!GuardWorkflow(WorkflowOp::InvalidDeclare, info)) return -1;
        ComPtr<IQWT_DeclareInfo> latest;
        // The month's latest return is read before anything is sent, because the answer is stored
        // differently depending on whether info is that return or an earlier one.
        LoadData(DeclareInfoText(info, &IQWT_DeclareInfo::GetSDYF), latest);
        return DoInvalidDeclare(info, latest.get(), DeclareProgressView(progress).get());
    } catch (const std::exception& e) {
        return caught("InvalidDeclare", e.what());
    }
}

std::int32_t TFJMDeclareManager::DoInvalidDeclare(IQWT_DeclareInfo* info, IQWT_DeclareInfo* latest,
                                                  IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "DoInvalidDeclare");
    ProgressRun finish(progress);
    finish.finishOnExit();
    ComPtr<IQWT_DeclareInfo> copy;
    // The answer's message is the agent's, whatever the servers decided.
    if (!steps().Invalidation(info, progress, copy)) return -1;
    // The callback stores the answer and reports whether that worked. It captures by reference, so
    // it may only run during this call. It can also replace the answered record, and does so for
    // an earlier return of the month.
    return FinishInvalidation(FJMDeclareFamily(), error_.get(), info, copy, progress,
                              [&](ComPtr<IQWT_DeclareInfo>& answered) {
                                  // With returns 1, 2 and 3 in the month, invalidating 3 saves the
                                  // answered record itself. Invalidating 1 takes the lower path,
                                  // which changes a copy of return 1 and leaves 2 and 3 alone.
                                  if (IsLatestDeclare(latest, info)) {
                                      if (SaveDeclareInfo(answered.get()) != 0) return false;
                                      // A record loaded apart from the cached one (the query's)
                                      // leaves the cache behind the month's new return.
                                      if (current_.get() != info) current_ = nullptr;
                                      return true;
                                  }
                                  // An earlier return of the month keeps its own row: it is marked
                                  // invalidated (or refused) there, never turned into a second
                                  // record with the next declaration count, which the month's newer
                                  // records already use.
                                  ComPtr<IQWT_DeclareInfo> own = workingCopy(info);
                                  const bool invalidated = answered->GetZFBZ() != 0;
                                  // Reduced to 1 or 0, whatever nonzero value the answer carries.
                                  own->SetZFBZ(invalidated ? 1 : 0);
                                  own->SetFKSJ(answered->GetFKSJ());
                                  // The answer's text is taken over only on a refusal; an
                                  // invalidated return keeps the feedback text it already had.
                                  if (!invalidated)
                                      own->SetSBFKXX(DeclareInfoText(answered.get(), &IQWT_DeclareInfo::GetSBFKXX));
                                  // The invalidation time is set only when the servers accepted,
                                  // so a refused return does not look invalidated by its date.
                                  if (auto fjm = queryAs<IFJMDeclareInfo>(own.get()); fjm && invalidated)
                                      fjm->SetZFSJ(now());
                                  if (SaveDeclareInfo(own.get()) != 0) return false;
                                  // Hands the record that was really saved back to the finishing
                                  // step, in place of the answer.
                                  answered = own;
                                  return true;
                              });
}

// ---- amendment ---------------------------------------------------------------------------------

std::int32_t TFJMDeclareManager::StartAmend(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "StartAmend");
    try {
        if (!GuardWorkflow(WorkflowOp::StartAmend, info)) return -1;
        return DoStartAmendDeclare(info, DeclareProgressView(progress).get());
    } catch (const std::exception& e) {
        return caught("StartAmend", e.what());
    }
}

// The backup of the month and the new amendment record belong to one transaction: either both are
// kept or neither is. The cached record, the caller's record and the operation log are touched
// only after the commit, so a failure leaves the caller's record unchanged.
std::int32_t TFJMDeclareManager::DoStartAmendDeclare(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "DoStartAmendDeclare");
    // Gathered before the transaction opens, so a failure here ends the call with no database work
    // begun.
    const std::vector<AmendTableNames> pairs = FJMAmendTablePairs(error_.get());
    if (pairs.empty()) return -1;
    ComPtr<IDBMechanism> db = FJMDeclareDatabase();
    TransactionGuard transaction(db.get());
    ProgressRun finish(progress);
    finish.finishOnExit();
    progress->Start("正在启动申报更正，请稍候...", 100, kDeclareFlowCaption);
    const std::string sdyf = DeclareInfoText(info, &IQWT_DeclareInfo::GetSDYF);
    // The flag gives the direction: true copies the live tables to their backups, false in
    // DoRevokeAmend brings the backups back.
    if (!CopyAmendMonth(FJMDeclareFamily(), db.get(), pairs, true, FJMCurrentAgent(), sdyf, progress, error_.get()))
        return -1;
    auto made = makeCom<TFJMDeclareInfo>();
    // The amendment takes the next declaration count: amending return 1 creates return 2, and the
    // original keeps its own row.
    made->InitialiseForAmend(sdyf, 1, info->GetSBCS() + 1);
    ComPtr<IQWT_DeclareInfo> amend(static_cast<IQWT_DeclareInfo*>(made.get()));
    made->SetSCSJ(now());
    // Runs after the new record has its month and count, and before the save, so that what is
    // carried over is stored with it.
    CarryIntoAmendment(info, amend.get());
    if (SaveDeclareInfo(amend.get()) != 0) return -1;
    if (!transaction.commit()) {
        error_->SetError(1, DbFailureMessage(kFJMDeclareDbFailed, transaction.failure()));
        return -1;
    }
    // The cache belongs to one month, so an amendment of a different month must not replace it.
    if (sameText(sdyf, sdyf_)) current_ = amend;
    // From here on the caller's object is the amendment and no longer the return it came from; the
    // log entry below therefore describes the amendment.
    info->CopyFrom(amend.get());
    progress->SetPosition(100);
    WriteDeclareOperationLog(FJMDeclareFamily(), info, "启动更正");
    return 0;
}

std::int32_t TFJMDeclareManager::RevokeAmend(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "RevokeAmend");
    try {
        if (!GuardWorkflow(WorkflowOp::RevokeAmend, info)) return -1;
        if (DoRevokeAmend(info, DeclareProgressView(progress).get()) != 0) return -1;
        // Every item manager reloads the restored rows.
        if (ComPtr<IQWT_FJM_CategoryManager> category = qwt::GetFJMCategoryManager()) category->ReSet();
        // The revocation is already committed, so the result of ReSet is not looked at: a manager
        // that fails to reload does not turn a finished revocation into a failure.
        return 0;
    } catch (const std::exception& e) {
        return caught("RevokeAmend", e.what());
    }
}

// Undoes StartAmend in one transaction: the tables are restored from the backups, the amendment's
// record is deleted, and the return left before it becomes the current one again.
std::int32_t TFJMDeclareManager::DoRevokeAmend(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "DoRevokeAmend");
    const std::vector<AmendTableNames> pairs = FJMAmendTablePairs(error_.get());
    if (pairs.empty()) return -1;
    ComPtr<IDBMechanism> db = FJMDeclareDatabase();
    TransactionGuard transaction(db.get());
    const std::string sdyf = DeclareInfoText(info, &IQWT_DeclareInfo::GetSDYF);
    if (!CopyAmendMonth(FJMDeclareFamily(), db.get(), pairs, false, info->GetKJYWRID(), sdyf, progress, error_.get()))
        return -1;
    // Must come before the load below, which would otherwise find the amendment itself. With
    // returns 1 and 2, deleting 2 makes the load find 1.
    if (!DeleteDeclareInfo(info)) return -1;
    ComPtr<IQWT_DeclareInfo> latest;
    LoadData(sdyf, latest);
    if (!latest) return -1;  // the month has no other return: the load's message stays
    // Committed only once an earlier return is known to exist, so the early exits above leave the
    // restore and the deletion uncommitted.
    if (!transaction.commit()) {
        error_->SetError(1, DbFailureMessage(kFJMDeclareDbFailed, transaction.failure()));
        return -1;
    }
    if (sameText(sdyf, sdyf_)) current_ = latest;
    // Not earlier, because the restore and the deletion need the amendment's own agent, month and
    // count from info.
    info->CopyFrom(latest.get());
    WriteDeclareOperationLog(FJMDeclareFamily(), latest.get(), "撤销更正");
    return 0;
}

// Issues no commit of its own. DoRevokeAmend calls it inside its transaction, so the deletion
// stands or falls with the restored tables.
bool TFJMDeclareManager::DeleteDeclareInfo(IQWT_DeclareInfo* info) {
    TraceScope trace(std::string(kFlowTag) + "DeleteDeclareInfo");
    ComPtr<IDBCommand> command;
    FJMDeclareDatabase()->NewCommand(0, command);
    std::string reason;
    if (!ExecCommand(command.get(), kFlowDeleteDeclare,
                     {std::int64_t{info->GetKJYWRID()}, DeclareInfoText(info, &IQWT_DeclareInfo::GetSDYF),
                      std::int64_t{info->GetSBCS()}},
                     reason)) {
        // The caller gets the readable failure message, while the statement itself goes only to
        // the log, with its placeholders and without the values.
        error_->SetError(1, DbFailureMessage(kFJMDeclareDbFailed, reason));
        LogError(Format("TFJMDeclareManager.DeleteDeclareInfo 执行SQL【%s】异常，原因：%s。", kFlowDeleteDeclare, reason));
        return false;
    }
    return true;
}

// ---- the query file ----------------------------------------------------------------------------

bool TFJMDeclareManager::GenerateQueryFile(IQWT_DeclareInfo* info, std::string& fileName, std::int32_t) {
    TraceScope trace(std::string(kFlowTag) + "GenerateQueryFile");
    // Cleared before the checks, so a rejected record does not leave the caller with the name of
    // an earlier file.
    fileName.clear();
    try {
        // Only the family's own record type is accepted; any other kind is refused before the
        // generator is made.
        if (!queryAs<IFJMDeclareInfo>(info)) {
            error_->SetError(1, "参数异常。");
            return false;
        }
        TFJMReportFileGenerator generator;
        if (!generator.GenerateQueryFile(info, fileName)) {
            error_->Assign(generator.GetErrorInfo().get());
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        // Used here just to record the failure: its number is dropped because this method answers
        // with a bool.
        caught("GenerateQueryFile", e.what());
        return false;
    }
}

}  // namespace qwt::nonres
