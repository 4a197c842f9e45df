#pragma once
// The classified relief schedule manager: builds the month's reduction and exempt-income summaries
// from the income records (QWT_FLSD_MXB), attaches the stored lines (QWT_FLSD_JMMXB) and keeps the
// rest as orphans, filters, checks and saves what the agent fills, and reads and writes the
// schedule's workbooks. One instance, made by the factory.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/classincsched.h"

namespace qwt::classinc {

inline constexpr const char* kJMXXManagerClass = "TQWT_FLSD_JMXXManager";

class TQWT_FLSD_JMXXManager : public BusinessObject<IQWT_FLSD_JMXXManager> {
    QWT_CLASS_NAME(TQWT_FLSD_JMXXManager)
public:
    TQWT_FLSD_JMXXManager();
    ~TQWT_FLSD_JMXXManager() override;

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    void GetJMSummarys(ComPtr<IQWT_FLSD_JMSummarys>& out) override { out = jmList_; }
    void GetMSSummarys(ComPtr<IQWT_FLSD_JMSummarys>& out) override { out = msList_; }
    void GetOrphanSummarys(ComPtr<IQWT_FLSD_JMSummarys>& out) override { out = orphans_; }
    bool GetCanDeclare() override;
    std::int32_t Init(const std::string& sdyf, const std::string& params) override;
    void NewJMItem(ComPtr<IQWT_FLSD_JMItem>& out) override;
    void NewJMItems(ComPtr<IQWT_FLSD_JMItems>& out) override;
    void NewJMSummary(ComPtr<IQWT_FLSD_JMSummary>& out) override;
    void NewJMSummarys(ComPtr<IQWT_FLSD_JMSummarys>& out) override;
    void NewQueryCondition(ComPtr<IQWT_FLSD_JMQueryCondition>& out) override;
    std::int32_t LoadObjects(IQWT_FLSD_JMQueryCondition* condition, ComPtr<IQWT_FLSD_JMSummarys>& list,
                             IProgressView* progress) override;
    std::int32_t SaveObject(IQWT_FLSD_JMSummary* summary, const std::string& params) override;
    std::int32_t SaveObjects(IQWT_FLSD_JMSummarys* list, const std::string& params, IProgressView* progress) override;
    std::int32_t VerifyJMSummarys(IQWT_FLSD_JMSummarys* list, std::string& message) override;
    std::int32_t VerifyJMSummary(IQWT_FLSD_JMSummary* summary) override;
    std::int32_t ImportJMFromFile(const std::string& fileName, ComPtr<IQWT_FLSD_JMSummarys>& list,
                                  IProgressView* progress) override;
    std::int32_t ExportTemplate(const std::string& source, const std::string& target, IProgressView* progress) override;
    std::int32_t ExportObjects(IQWT_FLSD_JMSummarys* jmList, IQWT_FLSD_JMSummarys* msList,
                               const std::string& fileName) override;
    std::string GetIncompleteSummaryText() override;
    std::int32_t ExportObjects(IQWT_FLSD_JMSummarys* jmList, IQWT_FLSD_JMSummarys* msList, IProgressView* progress,
                               IExportInfo* info) override;
    std::string GetTemplatePath() override;

    // The summary checks on any summary of the family's records (the import's grouped ones too).
    std::int32_t VerifySummary(IQWT_JMSummary* summary);
    // The month loaded last ("yyyyMM"); empty before the first load.
    const std::string& LoadedMonth() const { return month_; }

private:
    bool LoadSummaries(const std::string& sdyf);
    bool LoadLines(const std::string& sdyf, ComPtr<IQWT_JMItems>& lines);
    bool Distribute(IQWT_JMItems* lines);
    // The summary's stored lines replaced (or only deleted) inside the caller's transaction;
    // false with the database's reason.
    bool DoSaveObject(IDBMechanism* db, IQWT_JMSummary* summary, bool deleteOnly, std::string& reason);
    bool RuleCheck(IQWT_JMSummary* summary);
    std::int32_t Caught(const char* operation, const std::string& what);
    std::int32_t WriteTemplateToFile(const std::string& fileName);
    std::int32_t ExportObjectsWithList(IQWT_JMSummarys* jmList, IQWT_JMSummarys* msList,
                                       const std::string& fileName);

    ComPtr<IErrorInfo> error_;  // owned for the manager's life
    ComPtr<IQWT_FLSD_JMSummarys> jmList_;   // reductions (JMFS 0)
    ComPtr<IQWT_FLSD_JMSummarys> msList_;   // exempt income (JMFS 1)
    ComPtr<IQWT_FLSD_JMSummarys> orphans_;  // stored lines without a summary
    bool loaded_ = false;
    std::int32_t agent_ = 0;
    std::string month_;
};

// "TQWT_FLSD_JMXXManager.<operation>".
std::string JMXXOperation(const char* operation);

}  // namespace qwt::classinc
