#pragma once
// The exemption schedule's manager: builds one summary per itemised payee, income item and mode
// from the month's income records, attaches the stored detail lines of QWT_YKYJ_JMMXB, replaces a
// summary's lines when the agent saves, checks summaries and the whole schedule before declaring,
// and proposes the tax-free lines of author's remuneration. One instance per category manager.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/schedjm.h"

namespace qwt::wagetax {

class JMIoSteps;  // the import and export steps, with access to the held lists

class TQWT_YKYJ_JMXXManager : public BusinessObject<IQWT_YKYJ_JMXXManager> {
    QWT_CLASS_NAME(TQWT_YKYJ_JMXXManager)
public:
    TQWT_YKYJ_JMXXManager();
    ~TQWT_YKYJ_JMXXManager() override;

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    void GetJMSummarys(ComPtr<IQWT_JMSummarys>& out) override { out = jmList_; }
    void GetMSSDSummarys(ComPtr<IQWT_JMSummarys>& out) override { out = mssdList_; }
    void GetOtherSummarys(ComPtr<IQWT_JMSummarys>& out) override { out = otherList_; }
    bool GetCanDeclare() override;
    std::int32_t Init(const std::string& sdyf) override;
    void NewJMItem(ComPtr<IQWT_JMItem>& out) override;
    void NewJMItems(ComPtr<IQWT_JMItems>& out) override;
    void NewJMSummary(ComPtr<IQWT_JMSummary>& out) override;
    void NewJMSummarys(ComPtr<IQWT_JMSummarys>& out) override;
    void NewQueryCondition(ComPtr<IQWT_JMQueryCondition>& out) override;
    std::int32_t LoadObjects(IQWT_JMQueryCondition* condition, ComPtr<IQWT_JMSummarys>& list,
                             std::int32_t reserved) override;
    std::int32_t SaveObject(IQWT_JMSummary* summary, std::int32_t reserved) override;
    std::int32_t SaveObjects(IQWT_JMSummarys* list, std::int32_t reserved, IProgressView* progress) override;
    std::int32_t VerifyJMSummarys(IQWT_JMSummarys* list, std::string& message) override;
    std::int32_t VerifyJMSummary(IQWT_JMSummary* summary) override;
    std::int32_t ImportJMFromFile(const std::string& fileName, ComPtr<IQWT_JMSummarys>& list,
                                  IProgressView* progress) override;
    std::int32_t ExportTemplate(const std::string& fileName, IProgressView* progress) override;
    std::int32_t ExportObjects(IQWT_JMSummarys* jmList, IQWT_JMSummarys* mssdList,
                               const std::string& fileName) override;
    std::int32_t ClearZeroList() override;
    std::int32_t ExportObjects(IQWT_JMSummarys* jmList, IQWT_JMSummarys* mssdList,
                               IProgressView* progress, IExportInfo* info) override;
    void GetNeedAutoCreateJMItemsForGCSD(const std::string& sdyf, ComPtr<IQWT_JMItems>& out) override;
    std::int32_t SaveAutoCreateJMItemsForGCSD(IQWT_JMItems* items, IProgressView* progress) override;

    // ---- steps shared with the import and export ------------------------------------------
    // The disabled/elderly/bereaved ceiling: 0 within it (or not limited), -1 exceeded with the
    // message in the error information.
    std::int32_t CheckCJLSGLJMSE(IQWT_JMSummary* summary);
    // The held summary of a payee, item and mode (the tax-free list for mode 1, else the
    // reduction list); none when there is none.
    void FindHeldSummary(const std::string& nsrid, const std::string& sdxm, std::int32_t jmfs,
                         ComPtr<IQWT_JMSummary>& out);
    // The list export in the import template's layout.
    std::int32_t ExportObjectsWithList(IQWT_JMSummarys* jmList, IQWT_JMSummarys* mssdList,
                                       IProgressView* progress, IExportInfo* info);
    // The import template below the program folder.
    std::string ImportTemplatePath();

private:
    friend class JMIoSteps;

    bool GetJMSummarysFromDB(IQWT_JMSummarys* jmList, IQWT_JMSummarys* mssdList, const std::string& sdyf);
    ComPtr<IQWT_JMItems> GetJMSXMXItemsFromDB(const std::string& sdyf);
    bool DealWithJMSXMXItems(IQWT_JMItems* items);
    // Replaces the summary's stored lines in a transaction of its own (a savepoint inside an
    // open one); the tag names the operation in the log.
    std::int32_t DoSaveObject(IQWT_JMSummary* summary, const char* tag);
    // Keeps the held list of the summary's mode in step with a saved summary.
    void KeepHeld(IQWT_JMSummary* summary);
    // Init with the declaration manager's month when both amount lists are empty.
    std::int32_t EnsureLoaded();
    std::int32_t Caught(const char* operation, const char* what);

    ComPtr<IErrorInfo> error_;                 // owned, for the manager's life
    ComPtr<IQWT_JMSummarys> jmList_;      // mode 0
    ComPtr<IQWT_JMSummarys> mssdList_;    // mode 1
    ComPtr<IQWT_JMSummarys> otherList_;   // stored lines without an amount
};

}  // namespace qwt::wagetax
