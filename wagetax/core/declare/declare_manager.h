#pragma once
// The declaration manager of comprehensive income: the current income month, the cached
// declaration record of that month, and the loading and storing of records in QWT_YKYJ_SBZB. The
// category manager makes the one instance; it also lists the payees with entries in a month.
// The checks before declaring live in candeclare.cpp; the workflow of a return in its own files:
// the common guard and the operation log (declare_workflow.cpp), sending (declare_send.cpp),
// feedback, invalidation and the status file (declare_feedback.cpp), the payment result
// (declare_payment.cpp) and the amendment (declare_amend.cpp).
#include <cstdint>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/declare/steps.h"
#include "kernel/intf/declaredesk.h"
#include "kernel/intf/ykyj.h"

namespace qwt::wagetax {

class TYKYJDeclareManager : public BusinessObject<IYKYJDeclareManager, IQWT_DeclareDesk> {
    QWT_CLASS_NAME(TYKYJDeclareManager)
public:
    TYKYJDeclareManager();

    std::int32_t Init() override;
    void GetSDYF(std::string& out) override;
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    void GetDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) override;
    void SetSDYF(const std::string& sdyf) override;
    void NewDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) override;
    void NewDeclareInfos(ComPtr<IQWT_DeclareInfos>& out) override;
    std::int32_t SaveDeclareInfo(IQWT_DeclareInfo* info) override;
    void LoadData(const std::string& sdyf, ComPtr<IQWT_DeclareInfo>& out) override;
    std::int32_t LoadDataList(std::int32_t unused, ComPtr<IQWT_DeclareInfos>& list) override;
    std::int32_t Declare(IQWT_DeclareInfo* info, IProgressView* progress) override;
    std::int32_t FeedBack(IQWT_DeclareInfo* info, IProgressView* progress) override;
    std::int32_t StartAmend(IQWT_DeclareInfo* info, IProgressView* progress) override;
    std::int32_t RevokeAmend(IQWT_DeclareInfo* info, IProgressView* progress) override;
    std::int32_t InvalidDeclare(IQWT_DeclareInfo* info, IProgressView* progress) override;
    bool IsDeclared() override;
    bool CanDeclare() override;
    void ResetDeclareInfo() override;
    bool GenerateQueryFile(IQWT_DeclareInfo* info, std::string& fileName, std::int32_t unused) override;
    std::int32_t GenerateReport(IQWT_DeclareInfo* info, const std::string& fileName,
                                IProgressView* progress) override;
    std::int32_t CanDeclareEx(IProgressView* progress, const std::string& params) override;
    std::int32_t GetTaxPaymentResult(IQWT_DeclareInfo* info, IProgressView* progress) override;
    std::int32_t LoadAllNsridListBySDYF(const std::string& sdyf, ComPtr<IStringList>& list,
                                        IProgressView* progress) override;
    std::int32_t IsDeclaredNextSDYF(IQWT_DeclareInfo* info) override;
    void GetNormalDeclareByAmend(IQWT_DeclareInfo* amend, ComPtr<IQWT_DeclareInfo>& out) override;
    // The checks before a send (declare_sendgate.cpp) and the return's per-item totals
    // (declare_totals.cpp).
    std::int32_t CheckBeforeSend(const DeskPreparation& prepared, IProgressView* progress,
                                 ComPtr<IQWT_DeclareFindings>& out) override;
    std::int32_t FeedBackAfterSend(IQWT_DeclareInfo* info, IProgressView* progress, bool& laterMonths) override;
    std::int32_t GetItemTotals(ComPtr<IQWT_DeclareItemTotals>& out) override;
    // The declaration desk (desk.h, declare_desk.cpp): the return's rows and the findings of its
    // checks; the checks before an export (error information set only when one could not run).
    Desk GetDesk(const DeskPreparation& prepared) override;
    bool MayExport(IQWT_JZKCSummarys* donations) override;
    DeskPreparation PrepareDesk() override;
    // repairops.cpp
    std::int32_t ResetDeductionFeedback(std::int32_t kjywrid, const std::string& sblsh,
                                        const std::string& sbxh) override;
    // runstats.cpp
    bool SendRunStatistics(IQWT_DeclareInfo* info) override;

private:
    // Writes the record with INSERT OR REPLACE; mark: the row of a record just made for the month.
    // The declaration-status record follows a successful write when the accepted state changed;
    // with statusDue given, the caller is told instead and writes it after its own transaction.
    std::int32_t doSaveDeclareInfo(IQWT_DeclareInfo* info, bool mark, bool* statusDue = nullptr);
    std::int32_t caught(const char* operation, const char* what);
    // The family's checks before an export (declare_desk.cpp): payees, the whole-staff check, the
    // schedules, the calculation and the tax base.
    bool ExportChecksPass(IQWT_DeclareInfo* record, IQWT_JZKCSummarys* donations);

    // The whole-staff check and its steps (candeclare.cpp). Payee ids of the month's wage and
    // continuous-labour records; the labour rows as (NSRID, SDXM).
    using PayeeIds = std::unordered_set<std::string>;
    using LabourRows = std::vector<std::pair<std::string, std::string>>;
    std::int32_t WholeClerkCheck(IProgressView* progress, const std::string& mode);
    std::int32_t QueryWageData(PayeeIds& list, IProgressView* progress);
    std::int32_t DoQueryLaborData(LabourRows& rows, PayeeIds& list, IProgressView* progress);
    std::int32_t DoCheckWageLaborFillSameTime(const LabourRows& rows, const PayeeIds& wages, IProgressView* progress);
    std::int32_t DoWholeClerkCheck(const PayeeIds& wages, const PayeeIds& labour, IProgressView* progress);

    // The common guard of the workflow operations (declare_workflow.cpp): false with the error
    // information set when the operation may not run; progress becomes the given view or a
    // do-nothing one.
    enum class WorkflowOp { Declare, FeedBack, InvalidDeclare, StartAmend, RevokeAmend };
    bool guardWorkflow(WorkflowOp op, IQWT_DeclareInfo* info, IProgressView* given, ComPtr<IProgressView>& progress);
    void LogRefusedAction(IQWT_DeclareInfo* info, TDeclareAction action);
    // The agent's operation-log line of a workflow action ("发送申报", "获取反馈", ...).
    bool writeOperationLog(IQWT_DeclareInfo* info, const char* action);

    // Sending (declare_send.cpp).
    bool DoDeclare(IQWT_DeclareInfo* info, IProgressView* progress);
    bool LockSBB(IQWT_DeclareInfo* info);
    bool UnLockSBB(IQWT_DeclareInfo* info);
    bool GenerateReportFile(IQWT_DeclareInfo* info, std::vector<std::string>& files, IProgressView* progress);
    // Posts the request text under the service code; businessError as the outcome says (true: refused
    // or never sent). The response is the answer's text on success, else empty.
    bool DoSendRequestJSon(const std::string& code, bool& businessError, std::string& response,
                           std::string& requestText);

    // Feedback, invalidation and the declaration-status file (declare_feedback.cpp).
    bool DoFeedBack(IQWT_DeclareInfo* info, IProgressView* progress);
    bool ParseFeedBackData(IQWT_DeclareInfo* info, const std::string& response, std::string& summary,
                           bool secondStage);
    std::int32_t DoInvalidDeclare(IQWT_DeclareInfo* info, IQWT_DeclareInfo* latest, IProgressView* progress);
    // The shared workflow steps over this manager's save and working copy.
    DeclareSteps steps();
    // True when storing info moves an accepted return into another payment or feedback state than
    // the row still stored holds (no row: false).
    bool statusChangeDue(IQWT_DeclareInfo* info);
    // Writes the declaration-status record of info and signals the other programs.
    void DoSaveDeclareInfoToFile(IQWT_DeclareInfo* info);

    // The payment result (declare_payment.cpp); mode 1 after feedback, 2 update.
    std::int32_t DoGetTaxPaymentResult(IQWT_DeclareInfo* info, int mode);
    std::int32_t UpdateJKZB(IQWT_DeclareInfo* info);

    // The amendment (declare_amend.cpp).
    std::int32_t DoStartAmendDeclare(IQWT_DeclareInfo* info, IProgressView* progress);
    std::int32_t DoRevokeAmend(IQWT_DeclareInfo* info, IProgressView* progress);
    bool DeleteDeclareInfo(IQWT_DeclareInfo* info);

    bool initialized_ = false;
    std::string sdyf_;
    ComPtr<IErrorInfo> error_;           // owned, for the manager's life
    ComPtr<IQWT_DeclareInfo> current_;   // the cached record of the current month; none until asked
};

}  // namespace qwt::wagetax
