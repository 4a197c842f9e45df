#pragma once
// The restricted-share declaration manager: the month's record built from the transfer records,
// its store in QWT_FLSD_XSGZR_SBZB, and the workflow with the tax servers over the cloud channel
// (send ND002, feedback ND003/ND004, invalidation ND005, payment result NM002) with the amendment
// start and revocation. Registered under IQWT_XSGZR_DeclareManager; the payment core reaches it
// as the family of report category "SB0636".
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/declare/steps.h"
#include "kernel/intf/declaredesk.h"
#include "kernel/intf/sharexfer.h"

namespace qwt::sharexfer {

inline constexpr const char* kXSGEarliestMonth = "201909";
inline constexpr const char* kDbFailed = "执行数据库操作失败，请联系主管税务机关。";

class TQWT_XSGZR_DeclareManager : public BusinessObject<IQWT_XSGZR_DeclareManager, IQWT_DeclareDesk> {
    QWT_CLASS_NAME(TQWT_XSGZR_DeclareManager)
public:
    TQWT_XSGZR_DeclareManager();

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
    // The month's desk (desk.cpp): the return's one row, declarable with payees. The checks of
    // the month run when it is sent (CanDeclare), so the desk finds nothing before; no schedule.
    Desk GetDesk(const DeskPreparation& prepared) override;
    // The return has no schedules: nothing of the family's own stops an export.
    bool MayExport(IQWT_JZKCSummarys*) override;
    // The restricted-share return has no schedule and nothing to clean.
    DeskPreparation PrepareDesk() override { return {}; }
    void ResetDeclareInfo() override;
    bool GenerateQueryFile(IQWT_DeclareInfo* info, std::string& fileName, std::int32_t unused) override;
    std::int32_t GenerateReport(IQWT_DeclareInfo*, const std::string&, IProgressView*) override { return 0; }
    std::int32_t CanDeclareEx(IProgressView* progress, const std::string& params) override;
    std::int32_t GetTaxPaymentResult(IQWT_DeclareInfo* info, IProgressView* progress) override;
    std::int32_t LoadAllNsridListBySDYF(const std::string& sdyf, ComPtr<IStringList>& list,
                                        IProgressView* progress) override;
    std::int32_t IsDeclaredNextSDYF(IQWT_DeclareInfo*) override { return -1; }
    void GetNormalDeclareByAmend(IQWT_DeclareInfo* amend, ComPtr<IQWT_DeclareInfo>& out) override;

    // Stores the record; mark -1 for the month's record built from its transfer records.
    std::int32_t DoSaveDeclareInfo(IQWT_DeclareInfo* info, bool mark);
    // The month's totals of the transfer records into the record (SBBZ 1, SBFKBZ 0); -1 with
    // code 1000003 when the month has none.
    std::int32_t DoLoadDeclareInfoFromXsgzr(const std::string& sdyf, IQWT_DeclareInfo* info);

    // ---- the workflow (workflow.cpp) ----
    bool DoDeclare(IQWT_DeclareInfo* info, IProgressView* progress);
    bool DOcheckNSRDjxh(std::string& text);
    bool CheckSBData();
    bool DoFeedBack(IQWT_DeclareInfo* info, IProgressView* progress);
    std::int32_t DoGetTaxPaymentResult(IQWT_DeclareInfo* info, int mode, IProgressView* progress);
    std::int32_t DoInvalidDeclare(IQWT_DeclareInfo* info, IQWT_DeclareInfo* stored, IProgressView* progress);
    std::int32_t DoStartAmendDeclare(IQWT_DeclareInfo* info, IProgressView* progress);
    std::int32_t DoRevokeAmend(IQWT_DeclareInfo* info, IProgressView* progress);
    void LogRefusedAction(IQWT_DeclareInfo* info, TDeclareAction action);

private:
    // The shared workflow steps over this family's save and record copy.
    DeclareSteps steps();
    // A copy of the record as a record of this family (all published fields).
    ComPtr<IQWT_DeclareInfo> copyOf(IQWT_DeclareInfo* info);
    // The family's record, or none with code 1 "参数异常。".
    bool ownRecord(IQWT_DeclareInfo* info);
    bool before201909(IQWT_DeclareInfo* info);
    bool writeActionLog(IQWT_DeclareInfo* info, const char* action);
    std::int32_t caught(const char* operation, const std::exception& e);

    ComPtr<IErrorInfo> error_;
    std::string sdyf_;
    bool loaded_ = false;
    ComPtr<IQWT_DeclareInfo> current_;
};

// A new record of the family; initialised: SBCS 1, ZFBZ -2, the current months and agent, SCSJ
// now and a new WYSBH.
ComPtr<IQWT_DeclareInfo> NewXSGDeclareInfo(bool initialise);

}  // namespace qwt::sharexfer

namespace qwt {
struct DeclareFamily;
}

namespace qwt::sharexfer {

// The family as the shared declaration pieces (kernel/bo/declare/) know it.
const DeclareFamily& XSGDeclareFamily();

}  // namespace qwt::sharexfer
