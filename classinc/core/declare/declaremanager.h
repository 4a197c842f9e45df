#pragma once
// The classified-income declaration manager: the declaration records of the months in
// QWT_FLSD_SBZB, the current month's record with the month's totals, the status record other
// programs follow. The category manager makes it and hands it out. Sending, feedback, amendment,
// invalidation, the payment result and the query file (declareflow.cpp) run on the shared
// declaration workflow (kernel/bo/declare/) with the family below.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/declare/answers.h"
#include "kernel/bo/declare/steps.h"
#include "kernel/db/declarestore.h"
#include "kernel/intf/declaredesk.h"
#include "kernel/intf/declareinfo.h"

namespace qwt::classinc {

inline constexpr const char* kFLSDBusinessType = "A061005018";
inline constexpr const char* kFLSDReportCategory = "一般分类所得代扣代缴";
// What the shared declaration workflow is told of classified income.
const DeclareFamily& FLSDDeclareFamily();

class TQWT_FLSD_DeclareManager : public BusinessObject<IQWT_DeclareManager, IQWT_DeclareDesk> {
    QWT_CLASS_NAME(TQWT_FLSD_DeclareManager)

public:
    TQWT_FLSD_DeclareManager();

    std::int32_t Init() override;
    // The system's current income month, which becomes the manager's month.
    void GetSDYF(std::string& out) override;
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    // The current month's record, loaded (and its row written with the month's totals) when none
    // is held or the system's month moved; none on failure, the reason in the error info.
    void GetDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) override;
    void SetSDYF(const std::string& sdyf) override { sdyf_ = sdyf; }
    void NewDeclareInfo(ComPtr<IQWT_DeclareInfo>& out) override;
    void NewDeclareInfos(ComPtr<IQWT_DeclareInfos>& out) override;
    // 0 saved, -1 failed. The status record is written after the row was stored, when the
    // accepted state differs from the stored row's.
    std::int32_t SaveDeclareInfo(IQWT_DeclareInfo* info) override;
    void LoadData(const std::string& sdyf, ComPtr<IQWT_DeclareInfo>& out) override;
    // Every month's current declaration of the agent.
    std::int32_t LoadDataList(std::int32_t unused, ComPtr<IQWT_DeclareInfos>& list) override;
    // The same with a filter: {"SDYF": month} loads that month alone, an empty filter every month.
    std::int32_t LoadDataListOf(const std::string& filter, ComPtr<IQWT_DeclareInfos>& list);
    std::int32_t Declare(IQWT_DeclareInfo* info, IProgressView* progress) override;
    std::int32_t FeedBack(IQWT_DeclareInfo* info, IProgressView* progress) override;
    std::int32_t StartAmend(IQWT_DeclareInfo* info, IProgressView* progress) override;
    std::int32_t RevokeAmend(IQWT_DeclareInfo* info, IProgressView* progress) override;
    std::int32_t InvalidDeclare(IQWT_DeclareInfo* info, IProgressView* progress) override;
    bool IsDeclared() override;
    bool CanDeclare() override;
    void ResetDeclareInfo() override { current_ = nullptr; }
    bool GenerateQueryFile(IQWT_DeclareInfo* info, std::string& fileName, std::int32_t unused) override;
    std::int32_t GenerateReport(IQWT_DeclareInfo*, const std::string&, IProgressView*) override { return 0; }
    std::int32_t CanDeclareEx(IProgressView* progress, const std::string& params) override;
    std::int32_t GetTaxPaymentResult(IQWT_DeclareInfo* info, IProgressView* progress) override;
    // The payees of the month's detail rows, the collective payees left out.
    std::int32_t LoadAllNsridListBySDYF(const std::string& sdyf, ComPtr<IStringList>& list,
                                        IProgressView* progress) override;
    std::int32_t IsDeclaredNextSDYF(IQWT_DeclareInfo*) override { return -1; }
    // The normal declaration an amendment replaces: the latest earlier count of kind 0.
    void GetNormalDeclareByAmend(IQWT_DeclareInfo* amend, ComPtr<IQWT_DeclareInfo>& out) override;

    // The month's desk (desk.cpp): pending, the invitations still to be confirmed; donations, the
    // donation schedule's entries. A desk that cannot be read stops the send, saying why.
    Desk GetDesk(const DeskPreparation& prepared) override;
    // The relief and equity-transfer schedules, the donation schedule and every row pass.
    bool MayExport(IQWT_JZKCSummarys* donations) override;
    // Removes the relief lines that match no summary any more and the donations whose payee is
    // gone, then loads the month's donation schedule.
    DeskPreparation PrepareDesk() override;

private:
    // Loads the month's current row into the record and writes the month's totals back into it
    // (creating the row, to be declared, the first time). False with the reason in the error info.
    bool loadMonth(const std::string& sdyf, IQWT_DeclareInfo* info);
    bool statusChangeDue(IQWT_DeclareInfo* info);
    // The workflows (declareflow.cpp).
    ComPtr<IQWT_DeclareInfo> workingCopy(IQWT_DeclareInfo* info);
    DeclareSteps steps();
    // True (with the refusal set and logged) when the record's state does not allow the action.
    bool refuse(IQWT_DeclareInfo* info, TDeclareAction action, const char* text);
    bool unreportedPayeesChecked();
    bool doDeclare(IQWT_DeclareInfo* info, IProgressView* progress);
    bool generateDocuments(IQWT_DeclareInfo* info, std::string& package, IProgressView* progress);
    bool doFeedBack(IQWT_DeclareInfo* info, IProgressView* progress);
    std::int32_t invalidate(IQWT_DeclareInfo* info, IQWT_DeclareInfo* latest, IProgressView* progress);
    std::int32_t startAmend(IQWT_DeclareInfo* info, IProgressView* progress);
    std::int32_t revokeAmend(IQWT_DeclareInfo* info, IProgressView* progress);
    std::int32_t caught(const char* operation, const std::exception& e);

    ComPtr<IErrorInfo> error_;
    std::string sdyf_;
    ComPtr<IQWT_DeclareInfo> current_;
};

}  // namespace qwt::classinc
