#pragma once
// The donation schedule manager: one summary per payee of the month whose classified records carry
// a donation deduction, the stored donations (QWT_FLSD_JZMXB) attached, the payees with stored
// donations and no deduction kept apart as orphans; the save rules and the saves. One instance,
// made by the factory.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/classincsched.h"
#include "kernel/intf/db.h"

namespace qwt::classinc {

class TQWT_FLSD_JZXXManager : public BusinessObject<IQWT_FLSD_JZXXManager> {
    QWT_CLASS_NAME(TQWT_FLSD_JZXXManager)
public:
    TQWT_FLSD_JZXXManager();
    ~TQWT_FLSD_JZXXManager() override;

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    void GetJZXXSummerys(ComPtr<IQWT_FLSD_JZXXSummerys>& out) override { out = summaries_; }
    void GetOrphanJZXXSummerys(ComPtr<IQWT_FLSD_JZXXSummerys>& out) override { out = orphans_; }
    bool IsValid() override { return Verify() == 0; }
    std::int32_t Init(const std::string& sdyf, const std::string& params) override;
    void NewJZXXItem(ComPtr<IQWT_FLSD_JZXXItem>& out) override;
    void NewJZXXItems(ComPtr<IQWT_FLSD_JZXXItems>& out) override;
    void NewJZXXSummery(ComPtr<IQWT_FLSD_JZXXSummery>& out) override;
    void NewJZXXSummerys(ComPtr<IQWT_FLSD_JZXXSummerys>& out) override;
    void NewQueryCondition(ComPtr<IQWT_FLSD_JZXXQueryCondition>& out) override;
    std::int32_t LoadObjects(IQWT_FLSD_JZXXQueryCondition* condition, ComPtr<IQWT_FLSD_JZXXSummerys>& list,
                             IProgressView* progress) override;
    std::int32_t DeleteUseLessData(const std::string& sdyf) override;
    std::int32_t SaveObject(IQWT_FLSD_JZXXSummery* summary, const std::string& params) override;
    std::int32_t SaveObjects(IQWT_FLSD_JZXXSummerys* list, const std::string& params, IProgressView* progress) override;
    std::int32_t Verify() override;
    std::int32_t VerifyJZXXSummary(IQWT_FLSD_JZXXSummery* summary) override;
    std::int32_t ImportJZXX() override;
    std::int32_t ExportJZXX() override;
    std::int32_t ExportJZXXError() override;

private:
    bool DoLoadObjects(IQWT_FLSD_JZXXSummerys* list);
    // One payee's rows replaced inside the caller's transaction; false with code 1000002 set.
    bool DoSaveObject(IDBMechanism* db, IQWT_FLSD_JZXXSummery* summary);
    bool CheckRowFilled(IColumnInfos* layout, IQWT_FLSD_JZXXItem* row, int index);
    std::int32_t Caught(const char* operation, const std::string& what);
    void DbFailure(const char* operation, const std::string& reason);
    std::int32_t NotOffered();

    ComPtr<IErrorInfo> error_;
    ComPtr<IQWT_FLSD_JZXXSummerys> summaries_;  // payees with a deduction
    ComPtr<IQWT_FLSD_JZXXSummerys> orphans_;    // stored rows without one
    bool inited_ = false;
    std::int32_t agent_ = 0;
    std::string month_;
};

}  // namespace qwt::classinc
