#pragma once
// The declaration manager of non-resident income: the current income month, the cached record of
// that month, the storing and loading of records in QWT_FJM_SBZB with the status entry other
// programs follow, the check before declaring, and the guard every workflow operation passes.
// The category manager makes the one instance. The workflows behind the guard (sending,
// feedback, payment result, invalidation and amendment: declare_flow.cpp) run on the shared
// declaration workflow (kernel/bo/declare/) with the family below.
#include <cstdint>
#include <string>

#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/declare/steps.h"
#include "kernel/bo/declare/workflow.h"
#include "kernel/intf/nonresdeclare.h"
#include "kernel/intf/declaredesk.h"

namespace qwt::nonres {

inline constexpr const char* kFJMDeclareDbFailed = "执行数据库操作失败，请联系主管税务机关。";
inline constexpr const char* kFJMNoMonthRecord = "加载当前所得月份申报记录异常，请联系主管税务机关。";
inline constexpr const char* kFJMReportCategory = "综合所得非居民代扣代缴";
inline constexpr const char* kFJMEarliestMonth = "201909";
inline constexpr const char* kFJMStatusFamily = "3";

inline constexpr const char* kFJMBusinessType = "A061005020";
// What the shared declaration workflow is told of non-resident income.
const DeclareFamily& FJMDeclareFamily();
// The live tables of the month's return with their amendment backups: every item manager's of
// the category configuration (enabled or not, each table once), then the summary table.
std::vector<AmendTableNames> FJMAmendTablePairs(IErrorInfo* error);

// Whether the newest declaration of the month was filed (declared state); false, logged, when it
// cannot be read.
bool FJMMonthDeclared(const std::string& month);

// The checks of a month's data before it is declared; made for one check run.
class TFJMDeclareDataChecker {
public:
    TFJMDeclareDataChecker();
    ComPtr<IErrorInfo> GetErrorInfo() const { return error_; }
    // Payees with income rows in the month sdyf who are in the staff register without a
    // natural-person file number were never reported successfully: they block the declaration.
    bool DOcheckNSRDjxh(const std::string& sdyf);

private:
    ComPtr<IErrorInfo> error_;
};

class TFJMDeclareManager : public BusinessObject<IFJMDeclareManager, IQWT_DeclareDesk> {
    QWT_CLASS_NAME(TFJMDeclareManager)
public:
    TFJMDeclareManager();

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
    // The month's declaration desk (desk.cpp).
    Desk GetDesk(const DeskPreparation& prepared) override;
    bool MayExport(IQWT_JZKCSummarys* donations) override;
    // The donation schedule of the month, as the desk checks it (the main view keeps its own for
    // its steps).
    DeskPreparation PrepareDesk() override;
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

    // The error log line of an action the record's state refuses.
    static void LogRefusedAction(IQWT_DeclareInfo* info, TDeclareAction action);

    enum class WorkflowOp { Declare, FeedBack, InvalidDeclare, StartAmend, RevokeAmend, TaxPaymentResult };
    // The checks every workflow operation makes first, in its order: a record, of this family, in
    // a state that allows the action, of a month the system still handles. False with the reason
    // in the error information.
    bool GuardWorkflow(WorkflowOp op, IQWT_DeclareInfo* info);

private:
    // Stores the record; the status entry follows only a store that succeeded.
    std::int32_t storeDeclareInfo(IQWT_DeclareInfo* info, bool mark);
    bool statusEntryDue(IQWT_DeclareInfo* info);
    // The workflows (declare_flow.cpp).
    bool DoDeclare(IQWT_DeclareInfo* info, IProgressView* progress);
    bool GenerateReportFile(IQWT_DeclareInfo* info, std::string& package, IProgressView* progress);
    bool DoFeedBack(IQWT_DeclareInfo* info, IProgressView* progress);
    std::int32_t DoGetTaxPaymentResult(IQWT_DeclareInfo* info, int mode);
    std::int32_t DoInvalidDeclare(IQWT_DeclareInfo* info, IQWT_DeclareInfo* latest, IProgressView* progress);
    std::int32_t DoStartAmendDeclare(IQWT_DeclareInfo* info, IProgressView* progress);
    std::int32_t DoRevokeAmend(IQWT_DeclareInfo* info, IProgressView* progress);
    bool DeleteDeclareInfo(IQWT_DeclareInfo* info);
    ComPtr<IQWT_DeclareInfo> workingCopy(IQWT_DeclareInfo* info);
    DeclareSteps steps();
    std::int32_t caught(const char* operation, const char* what);

    bool initialized_ = false;
    std::string sdyf_;
    ComPtr<IErrorInfo> error_;             // owned, for the manager's life
    ComPtr<IQWT_DeclareInfo> current_;     // the month's record, or none
};

}  // namespace qwt::nonres
