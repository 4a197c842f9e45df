// The classified-income declaration's exchange with the tax servers and its amendment: sending
// (locked, documents packed, posted as ND002), feedback (ND003/ND004), payment state (NM002),
// invalidation (ND005), and the start and revocation of an amendment with the month's detail and
// relief rows backed up and restored. Everything but the family's record, tables and texts is the
// shared workflow's (kernel/bo/declare/).
#include <exception>
#include <filesystem>
#include <stdexcept>
#include <string>

#include <nlohmann/json.hpp>

#include "classinc/core/access.h"
#include "classinc/core/records/declareinfo.h"
#include "classinc/core/declare/declaremanager.h"
#include "classinc/core/declare/reportgen.h"
#include "classinc/core/schedules/sched_schema.h"
#include "kernel/bo/declare/flowparts.h"
#include "kernel/bo/declare/steps.h"
#include "kernel/bo/declare/taxml.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/bo/declare/workflow.h"
#include "kernel/getters.h"
#include "kernel/db/declarestore.h"
#include "kernel/info/progress.h"
#include "kernel/db/sqlbind.h"
#include "kernel/db/transaction.h"
#include "kernel/log.h"
#include "kernel/rendezvous.h"
#include "kernel/rtl/datetime.h"
#include "kernel/rtl/files.h"
#include "kernel/rtl/format.h"
#include "kernel/rtl/text.h"

namespace qwt::classinc {

namespace {

// Prefix of the trace names in this file. The methods called from outside return 0 or -1, or true
// or false, and put the reason for a refusal in error_. The ones that do the work, such as
// doDeclare and startAmend, may throw, because their callers catch and turn the exception into an
// error code.
constexpr const char* kFlowTag = "TQWT_FLSD_DeclareManager.";
constexpr const char* kFlowDbFailed = "执行数据库操作失败，请联系主管税务机关。";
// The first month that is accepted, compared as text by monthTooEarly. Text order equals month
// order as long as both sides are six digits with the year first: "201908" sorts below "201909"
// and is refused, "201909" itself passes. An empty month sorts lowest and is refused too.
constexpr const char* kFlowEarliestMonth = "201909";
constexpr const char* kFlowMonthRefused = "系统当前不支持2019年8月及之前属期的申报表操作。";
// Payees who have detail rows in the month and whose ZRRDZDAH is an empty text. The inner select
// limits the check to one agent and one month, so a payee without income in that month does not
// hold up the declaration.
constexpr const char* kFlowNeverReported =
    "SELECT NSRID FROM QWT_NSRJCXXZB WHERE NSRID IN (SELECT NSRID FROM QWT_FLSD_MXB WHERE KJYWRID = ? AND SDYF = ?) "
    "AND ZRRDZDAH = ''";
// SBCS is part of the condition so that revoking an amendment removes that one declaration. The
// month's earlier record has a lower SBCS and must survive, because revokeAmend loads it next.
constexpr const char* kFlowDeleteDeclare = "DELETE FROM QWT_FLSD_SBZB WHERE KJYWRID = ? AND SDYF = ? AND SBCS = ?";
constexpr const char* kReliefBackup = "QWT_FLSD_JMMXBBG";

// Gives the database with the family's tables ensured, so a caller can run its SQL at once. It
// throws when there is no connection, so it has to be called under one of the try blocks of the
// public methods.
ComPtr<IDBMechanism> flowDatabase() {
    ComPtr<IDBMechanism> db = GetGlobalDBMechanism();
    if (!db) throw ServiceError("数据库连接不可用。");
    EnsureClassincSchema(db.get());
    return db;
}

// The current agent's number, for queries that are not tied to a record. The amendment steps use
// the record's own KJYWRID instead, so that rows and record stay with the same agent.
std::int64_t flowAgent() {
    ComPtr<IKjywrInfo> agent = GetGlobalKjywrInfo();
    if (!agent) throw ServiceError("创建全局访问接口失败！");
    return agent->GetKJYWRID();
}

bool monthTooEarly(IQWT_DeclareInfo* info) { return DeclareInfoText(info, &IQWT_DeclareInfo::GetSDYF) < kFlowEarliestMonth; }

// What refuses most operations first: no record, or a month before the servers' first.
bool recordRefused(IErrorInfo* error, IQWT_DeclareInfo* info) {
    // A true result means refused, with the reason already in the error info, so callers just
    // return -1. The null test has to come first because monthTooEarly reads the record.
    if (!info) {
        error->SetError(1, "参数异常。");
        return true;
    }
    if (monthTooEarly(info)) {
        error->SetError(1, kFlowMonthRefused);
        return true;
    }
    return false;
}

// The relief rows first, then the detail rows; the relief pair only where the relief schedule's
// table is part of the program.
std::vector<AmendTableNames> amendPairs(IDBMechanism* db) {
    // The same list serves the backup and the restore, so both directions handle the same tables
    // in the same order. Without the relief table the list holds the detail pair alone.
    std::vector<AmendTableNames> pairs;
    if (db->TableExists(kReliefTable)) pairs.push_back({kReliefTable, kReliefBackup});
    pairs.push_back({kFLSDDetailTable, "QWT_FLSD_MXBBG"});
    return pairs;
}

}  // namespace

// The constants that tell the shared workflow which family it is working for. The object is built
// on the first call and lives until the program ends, so the reference may be kept.
const DeclareFamily& FLSDDeclareFamily() {
    static const DeclareFamily family{"TQWT_FLSD_DeclareManager", "TQWT_FLSD_AmendDeclare", kFLSDBusinessType,
                                      kFLSDReportKind, kFLSDReportCategory, false,
                                      "缴款状态未获取到，请稍后再试（建议缴款后的第二天）。", true};
    return family;
}

// Makes a separate record with the same contents. Changes go into the copy and reach the caller's
// record only after they are saved, so a failed save leaves the caller's record as it was. A null
// record throws instead of giving an empty copy.
ComPtr<IQWT_DeclareInfo> TQWT_FLSD_DeclareManager::workingCopy(IQWT_DeclareInfo* info) {
    if (!info) throw std::invalid_argument("参数异常：申报记录为空。");
    auto made = makeCom<TQWT_FLSD_DeclareInfo>();
    ComPtr<IQWT_DeclareInfo> copy(static_cast<IQWT_DeclareInfo*>(made.get()));
    copy->CopyFrom(info);
    return copy;
}

// Builds the shared workflow's steps around this manager: they report into error_, save through
// SaveDeclareInfo and copy through workingCopy. The callbacks hold this, so the result must not
// outlive the manager; the callers use it within one statement.
DeclareSteps TQWT_FLSD_DeclareManager::steps() {
    return DeclareSteps(FLSDDeclareFamily(), error_.get(), [this](IQWT_DeclareInfo* r) { return SaveDeclareInfo(r) == 0; },
                        [this](IQWT_DeclareInfo* r) { return workingCopy(r); });
}

// True means the action is refused. The test is one bit of the record's allowed actions: the bit
// set lets the operation go on, the bit clear sets the given text for the user and logs the fuller
// one. The record is read unchecked, so callers must rule out null before.
bool TQWT_FLSD_DeclareManager::refuse(IQWT_DeclareInfo* info, TDeclareAction action, const char* text) {
    if (info->GetAllowedActions() & declareActionBit(action)) return false;
    error_->SetError(1, text);
    LogError(RefusedDeclareActionText(info, action));
    return true;
}

// ---- sending -----------------------------------------------------------------------------------

std::int32_t TQWT_FLSD_DeclareManager::Declare(IQWT_DeclareInfo* info, IProgressView* progress) {
    // The checks run from the record itself outwards: its month and allowed actions, then the
    // payees in the database, then the shared sending gates. Each one stops with -1 and its own
    // reason, so documents are generated only after all of them have passed.
    TraceScope trace(std::string(kFlowTag) + "Declare");
    ForceCryptScope forceCrypt("TQWT_FLSD_DeclareManager.Declare");
    try {
        if (recordRefused(error_.get(), info)) return -1;
        // A return sent and waiting for its answer is not sent twice; the feedback settles it.
        if (!(info->GetAllowedActions() & declareActionBit(TDeclareAction::daDeclare))) {
            error_->SetError(1, "当前申报记录不可执行申报操作。");
            LogError(RefusedDeclareActionText(info, TDeclareAction::daDeclare));
            return -1;
        }
        if (!unreportedPayeesChecked()) return -1;
        if (!DeclareSendGatesPass(this, DeclareInfoText(info, &IQWT_DeclareInfo::GetSDYF), progress, error_.get()))
            return -1;
        // doDeclare reports by bool and the interface by number, so true becomes 0 and false -1.
        // An exception from any step above ends in caught, which gives -1 as well.
        return doDeclare(info, DeclareProgressView(progress).get()) ? 0 : -1;
    } catch (const std::exception& e) {
        return caught("Declare", e);
    }
}

// True means the declaration may go on. The result is false both when such a payee exists and when
// the query fails, so a database error stops the sending instead of passing as nobody found.
bool TQWT_FLSD_DeclareManager::unreportedPayeesChecked() {
    // The month is the one the last GetSDYF call left in sdyf_. If none has been read yet, GetSDYF
    // is called here, which also stores it for later calls.
    std::string sdyf = sdyf_;
    if (sdyf.empty()) GetSDYF(sdyf);
    ComPtr<IDBQuery> query;
    flowDatabase()->NewQuery(0, query);
    std::string reason;
    if (!OpenQuery(query.get(), kFlowNeverReported, {flowAgent(), sdyf}, reason)) {
        error_->SetError(1, kFlowDbFailed);
        LogError(Format("DOcheckNSRDjxh 执行SQL【%s】异常，原因：%s。", kFlowNeverReported, reason));
        return false;
    }
    // One row is enough to refuse, so the result is not read any further. The answer is taken
    // before Close, while the query still stands on its first row.
    const bool found = !query->Eof();
    query->Close();
    if (found) {
        error_->SetError(1, "存在人员信息采集后，从未报送成功过的人员，请从【人员信息采集】菜单进行【报送】和【获取反馈】。");
        return false;
    }
    return true;
}

// Hands the shared sending the parts that belong to this family: how the documents are made, what
// the operation log says and how an exception is reported. The order of packing, posting and
// saving is left to Send.
bool TQWT_FLSD_DeclareManager::doDeclare(IQWT_DeclareInfo* info, IProgressView* progress) {
    DeclareSendParts parts;
    parts.generate = [this](IQWT_DeclareInfo* r, std::string& package, IProgressView* view) {
        return generateDocuments(r, package, view);
    };
    parts.logSent = [](IQWT_DeclareInfo* r) {
        return WriteOperationLog(Format("所得月份[%s]报表类别[%s]：发送申报信息。", DeclareInfoText(r, &IQWT_DeclareInfo::GetSDYF),
                                 kFLSDReportCategory));
    };
    parts.caught = [this](const std::exception& e) { caught("DoDeclare", e); };
    parts.tag = "TQWT_FLSD_DeclareManager.DoDeclare";
    return steps().Send(info, progress, parts);
}

// Produces the package and brings the record's four amounts in line with it, so that what is
// stored matches what was generated. A false result has its reason in error_, either copied from
// the generator or left by SaveDeclareInfo.
bool TQWT_FLSD_DeclareManager::generateDocuments(IQWT_DeclareInfo* info, std::string& package,
                                                 IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "GenerateReportFile");
    TFLSDReportFileGenerator generator;
    std::string totals;
    if (!generator.GenerateReportFile(info, package, totals, progress)) {
        // The generator is local to this method, so its error is copied into the manager's before
        // it goes out of scope.
        error_->Assign(generator.GetErrorInfo().get());
        return false;
    }
    // The return's totals become the record's.
    const auto sums = nlohmann::json::parse(totals);
    // The number's JSON text is parsed as Currency, without going through a double in this code,
    // and rounded half up: 12.345 becomes 12.35. Text that is not an amount counts as zero, but a
    // missing key throws, and then nothing is saved.
    auto amount = [&](const char* key) {
        return Currency::parse(sums.at(key).dump()).value_or(Currency()).round2(RoundMode::HalfUp);
    };
    ComPtr<IQWT_DeclareInfo> copy = workingCopy(info);
    copy->SetSRE(amount("sre"));
    copy->SetYNSE(amount("ynse"));
    copy->SetYINGKJSE(amount("yingkjse"));
    copy->SetYBTSE(amount("ybtse"));
    // An identifier is made only when the record has none, so a declaration that is generated
    // again keeps the one it had.
    if (DeclareInfoText(copy.get(), &IQWT_DeclareInfo::GetWYSBH).empty()) copy->SetWYSBH(Guid::create().toString());
    // The save comes before the copy back. If it fails, the caller's record keeps its old amounts
    // and identifier.
    if (SaveDeclareInfo(copy.get()) != 0) return false;
    info->CopyFrom(copy.get());
    return true;
}

// ---- feedback ----------------------------------------------------------------------------------

std::int32_t TQWT_FLSD_DeclareManager::FeedBack(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "FeedBack");
    ComPtr<IProgressView> view = DeclareProgressView(progress);
    // Declared after view and so destroyed before it: the run is finished on every way out,
    // refusals and exceptions included, while the view still exists.
    ProgressRun finish(view.get());
    finish.finishOnExit();
    try {
        view->Start("正在获取申报表反馈信息", 100, kDeclareFlowCaption);
        if (recordRefused(error_.get(), info)) return -1;
        if (refuse(info, TDeclareAction::daFeedback, "当前申报记录不能执行获取反馈操作。")) return -1;
        return doFeedBack(info, view.get()) ? 0 : -1;
    } catch (const std::exception& e) {
        // The user's text and the log line are put together separately here because they differ:
        // the log has the method name in brackets, the error info has it followed by a colon.
        const std::string text = std::string("TQWT_FLSD_DeclareManager.Feedback:") + e.what();
        LogError(std::string("[TQWT_FLSD_DeclareManager.Feedback]") + e.what());
        error_->SetError(1000001, text);
        return -1;
    }
}

bool TQWT_FLSD_DeclareManager::doFeedBack(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "DoFeedBack");
    progress->Start("正在获取反馈信息，请稍候...", 100, kDeclareFlowCaption);
    progress->SetPosition(10);
    std::string message;
    // On success message holds the servers' answer for the report below. On failure the method
    // leaves before the operation log is written, so the log lists completed feedback only.
    if (!steps().Feedback(info, message)) return false;
    WriteOperationLog(Format("所得月份[%s]报表类别[%s]：获取网络反馈。", DeclareInfoText(info, &IQWT_DeclareInfo::GetSDYF),
                             kFLSDReportCategory));
    const std::string file = WriteTempReport("“获取反馈”操作完成。\r\n" + message, ReportEncoding::Gbk);
    // The error info is set on success too: code 2 carries the path of the report file while
    // FeedBack returns 0. A caller therefore has to judge success by the return value, not by
    // whether error_ is filled.
    error_->SetError(2, file);
    progress->SetPosition(100);
    return true;
}

// ---- payment state -----------------------------------------------------------------------------

std::int32_t TQWT_FLSD_DeclareManager::GetTaxPaymentResult(IQWT_DeclareInfo* info, IProgressView*) {
    TraceScope trace(std::string(kFlowTag) + "GetTaxPaymentResult");
    try {
        if (recordRefused(error_.get(), info)) return -1;
        // The step's own result is returned unchanged, unlike in Declare and FeedBack, where a
        // bool is turned into 0 or -1.
        return steps().Payment(info, 2, flowDatabase().get(), flowAgent());
    } catch (const std::exception& e) {
        return caught("GetTaxPaymentResult", e);
    }
}

// ---- invalidation ------------------------------------------------------------------------------

std::int32_t TQWT_FLSD_DeclareManager::InvalidDeclare(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "InvalidDeclare");
    try {
        if (!info) {
            error_->SetError(1, "作废申报参数异常。");
            LogError("TQWT_FLSD_DeclareManager.InvalidDeclare ADeclareInfo = nil，提示：作废申报参数异常。");
            return -1;
        }
        // The allowed action is tested before the month, so a record that fails both is refused
        // with the action's text. The null test above has to stay first, since refuse reads the
        // record.
        if (refuse(info, TDeclareAction::daCancel, "当前申报记录不可执行作废操作。")) return -1;
        if (monthTooEarly(info)) {
            error_->SetError(1, kFlowMonthRefused);
            return -1;
        }
        // The month's newest record is fetched before the servers are asked, because invalidate
        // needs it afterwards to decide whether the answer is stored. LoadData also brings that
        // record's totals up to date in the database.
        ComPtr<IQWT_DeclareInfo> latest;
        LoadData(DeclareInfoText(info, &IQWT_DeclareInfo::GetSDYF), latest);
        return invalidate(info, latest.get(), DeclareProgressView(progress).get());
    } catch (const std::exception& e) {
        return caught("InvalidDeclare", e);
    }
}

std::int32_t TQWT_FLSD_DeclareManager::invalidate(IQWT_DeclareInfo* info, IQWT_DeclareInfo* latest,
                                                 IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "DoInvalidDeclare");
    ProgressRun finish(progress);
    if (progress) finish.finishOnExit();
    // Filled by Invalidation and then passed to FinishInvalidation. The caller's record is handed
    // over separately, so the callback below can compare it with the month's latest.
    ComPtr<IQWT_DeclareInfo> copy;
    // The answer's message is the agent's, whatever the servers decided.
    if (!steps().Invalidation(info, progress, copy)) return -1;
    return FinishInvalidation(FLSDDeclareFamily(), error_.get(), info, copy, progress,
                              [&](ComPtr<IQWT_DeclareInfo>& answered) {
                                  // Only the month's current declaration is stored; an earlier one
                                  // changes in memory alone.
                                  if (!IsLatestDeclare(latest, info)) return true;
                                  if (SaveDeclareInfo(answered.get()) != 0) return false;
                                  // The cached record is dropped only after the save has
                                  // succeeded. The next GetDeclareInfo then reads the invalidated
                                  // state from the database instead of returning the old one.
                                  current_ = nullptr;
                                  return true;
                              });
}

// ---- amendment ---------------------------------------------------------------------------------

std::int32_t TQWT_FLSD_DeclareManager::StartAmend(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "StartAmend");
    try {
        if (recordRefused(error_.get(), info)) return -1;
        if (refuse(info, TDeclareAction::daStartAmend, "当前申报记录不可执行更正操作。")) return -1;
        return startAmend(info, progress);
    } catch (const std::exception& e) {
        return caught("StartAmend", e);
    }
}

std::int32_t TQWT_FLSD_DeclareManager::startAmend(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "DoStartAmendDeclare");
    ComPtr<IDBMechanism> db = flowDatabase();
    // Joins a transaction the caller holds; otherwise the backup and the new record are one.
    TransactionGuard transaction(db.get());
    if (progress) progress->Start("正在启动更正，请稍等", 100, kDeclareFlowCaption);
    ProgressRun finish(progress);
    if (progress) finish.finishOnExit();
    const std::string sdyf = DeclareInfoText(info, &IQWT_DeclareInfo::GetSDYF);
    // The true asks for the backup direction; revokeAmend passes false for the way back. A return
    // from here or from the save below leaves without commit.
    if (!CopyAmendMonth(FLSDDeclareFamily(), db.get(), amendPairs(db.get()), true, info->GetKJYWRID(), sdyf, nullptr,
                        error_.get()))
        return -1;
    auto made = makeCom<TQWT_FLSD_DeclareInfo>();
    // The amendment is the month's next declaration: amending the one with SBCS 1 creates SBCS 2.
    // Since the load takes the highest SBCS, the new record becomes the month's current one as
    // soon as it is stored.
    made->InitialiseForAmend(sdyf, 1, info->GetSBCS() + 1);
    ComPtr<IQWT_DeclareInfo> amend(static_cast<IQWT_DeclareInfo*>(made.get()));
    CarryIntoAmendment(info, amend.get());
    // These values are set after CarryIntoAmendment, so they stand whatever it carried over. With
    // SBBZ at 1, SaveDeclareInfo also finds no status change to pass on, so no status record is
    // written from inside the transaction.
    amend->SetKJYWRID(info->GetKJYWRID());
    amend->SetYZPZXH(DeclareInfoText(info, &IQWT_DeclareInfo::GetYZPZXH));
    amend->SetSBBZ(1);
    if (SaveDeclareInfo(amend.get()) != 0) return -1;
    if (!transaction.commit()) {
        error_->SetError(1, DbFailureMessage(kFlowDbFailed, transaction.failure()));
        return -1;
    }
    // Cache and caller's record change only after the commit. Until then a failure leaves both
    // describing the old declaration, which is what the database still holds.
    current_ = nullptr;
    info->CopyFrom(amend.get());
    return 0;
}

std::int32_t TQWT_FLSD_DeclareManager::RevokeAmend(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "RevokeAmend");
    try {
        if (!info) {
            error_->SetError(1, "参数异常。");
            return -1;
        }
        if (refuse(info, TDeclareAction::daRevokeAmend, "当前所得月份申报数据不可执行撤销更正操作。")) return -1;
        return revokeAmend(info, progress);
    } catch (const std::exception& e) {
        return caught("RevokeAmend", e);
    }
}

std::int32_t TQWT_FLSD_DeclareManager::revokeAmend(IQWT_DeclareInfo* info, IProgressView* progress) {
    TraceScope trace(std::string(kFlowTag) + "DoRevokeAmend");
    ComPtr<IDBMechanism> db = flowDatabase();
    TransactionGuard transaction(db.get());
    if (progress) progress->Start("正在撤销更正，请稍等", 100, kDeclareFlowCaption);
    ProgressRun finish(progress);
    if (progress) finish.finishOnExit();
    const std::string sdyf = DeclareInfoText(info, &IQWT_DeclareInfo::GetSDYF);
    // The false restores the month's rows from the backup tables. This must come before LoadData
    // below, which adds up the detail rows and stores the sums in the record.
    if (!CopyAmendMonth(FLSDDeclareFamily(), db.get(), amendPairs(db.get()), false, info->GetKJYWRID(), sdyf, nullptr,
                        error_.get()))
        return -1;
    ComPtr<IDBCommand> command;
    db->NewCommand(0, command);
    std::string reason;
    if (!ExecCommand(command.get(), kFlowDeleteDeclare,
                     {std::int64_t{info->GetKJYWRID()}, sdyf, std::int64_t{info->GetSBCS()}}, reason)) {
        error_->SetError(1000002, kFlowDbFailed);
        LogError(Format("TQWT_FLSD_DeclareManager.DoRevokeAmend 执行SQL【%s】异常，原因：%s。", kFlowDeleteDeclare,
                        reason));
        return -1;
    }
    // With the amendment's row deleted, the highest SBCS left is the earlier declaration: after
    // SBCS 2 is removed, the load finds 1. It runs before the commit because it also writes that
    // record's totals, which belong to the same transaction as the restored rows.
    ComPtr<IQWT_DeclareInfo> latest;
    LoadData(sdyf, latest);
    if (!latest) return -1;  // the load's reason stays
    if (!transaction.commit()) {
        error_->SetError(1, DbFailureMessage(kFlowDbFailed, transaction.failure()));
        return -1;
    }
    current_ = nullptr;
    info->CopyFrom(latest.get());
    return 0;
}

// ---- the query file ----------------------------------------------------------------------------

bool TQWT_FLSD_DeclareManager::GenerateQueryFile(IQWT_DeclareInfo* info, std::string& fileName, std::int32_t) {
    TraceScope trace(std::string(kFlowTag) + "GenerateQueryFile");
    // Cleared before the null test, so a refused call cannot leave a file name from an earlier one
    // in the caller's variable.
    fileName.clear();
    try {
        if (!info) {
            error_->SetError(1, "参数异常。");
            return false;
        }
        TFLSDReportFileGenerator generator;
        if (!generator.GenerateQueryFile(info, fileName)) {
            error_->Assign(generator.GetErrorInfo().get());
            return false;
        }
        return true;
    } catch (const std::exception& e) {
        caught("GenerateQueryFile", e);
        return false;
    }
}

}  // namespace qwt::classinc
