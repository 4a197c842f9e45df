#pragma once
// The non-resident exemption and treaty schedule manager: builds the month's reduction and
// exempt-income summaries and treaty items from the income records of both detail tables, attaches
// the stored lines (QWT_FJM_JMMXB) and treaty details (QWT_FJM_SSXDSXB), saves what the agent
// fills, checks summaries and gates the declaration, proposes the exempt lines of author's
// remuneration, and reads and writes the schedule's workbooks. One instance, made by the factory.
#include <cstdint>
#include <functional>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/nonressched.h"

namespace qwt::nonres {

class TQWT_FJM_JMXXManager : public BusinessObject<IQWT_FJM_JMXXManager> {
    QWT_CLASS_NAME(TQWT_FJM_JMXXManager)
public:
    TQWT_FJM_JMXXManager();
    ~TQWT_FJM_JMXXManager() override;

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    void GetJSSummarys(ComPtr<IQWT_FJM_JMSummarys>& out) override { out = jsList_; }
    void GetMSSummarys(ComPtr<IQWT_FJM_JMSummarys>& out) override { out = msList_; }
    void GetSSXDItems(ComPtr<IQWT_FJM_SSXDItems>& out) override { out = treaties_; }
    void GetZeroJMSummarys(ComPtr<IQWT_FJM_JMSummarys>& out) override { out = zeroList_; }
    void GetZeroSSXDItems(ComPtr<IQWT_FJM_SSXDItems>& out) override { out = zeroTreaties_; }
    bool GetCanDeclare() override;
    std::int32_t Init(const std::string& sdyf, const std::string& params) override;
    void NewJMItem(ComPtr<IQWT_FJM_JMItem>& out) override;
    void NewJMItems(ComPtr<IQWT_FJM_JMItems>& out) override;
    void NewJMSummary(ComPtr<IQWT_FJM_JMSummary>& out) override;
    void NewJMSummarys(ComPtr<IQWT_FJM_JMSummarys>& out) override;
    void NewSSXDItem(ComPtr<IQWT_FJM_SSXDItem>& out) override;
    void NewSSXDItems(ComPtr<IQWT_FJM_SSXDItems>& out) override;
    void NewJMQueryCondition(ComPtr<IQWT_FJM_JMQueryCondition>& out) override;
    std::int32_t LoadObjects(IQWT_FJM_JMQueryCondition* condition, ComPtr<IQWT_FJM_JMSummarys>& list,
                             IPageInfo* page) override;
    std::int32_t LoadSSXDObjects(IQWT_FJM_JMQueryCondition* condition, ComPtr<IQWT_FJM_SSXDItems>& list,
                                 IPageInfo* page) override;
    std::int32_t SaveObject(IQWT_FJM_JMSummary* summary, std::int32_t flag) override;
    std::int32_t SaveObjects(IQWT_FJM_JMSummarys* list, std::int32_t flag, IProgressView* progress) override;
    std::int32_t SaveSSXDObject(IQWT_FJM_SSXDItem* item) override;
    std::int32_t SaveSSXDObjects(IQWT_FJM_SSXDItems* list, std::int32_t flag, IProgressView* progress) override;
    std::int32_t VerifyJMSummarys(IQWT_FJM_JMSummarys* list, std::string& message) override;
    std::int32_t VerifyJMSummary(IQWT_FJM_JMSummary* summary) override;
    std::int32_t ImportJMFromFile(const std::string& fileName, ComPtr<IQWT_FJM_JMSummarys>& list,
                                  IProgressView* progress) override;
    std::int32_t ExportTemplate(const std::string& fileName, IProgressView* progress) override;
    std::int32_t ExportObjects(IQWT_FJM_JMSummarys* jsList, IQWT_FJM_JMSummarys* msList, IQWT_FJM_SSXDItems* treaties,
                               const std::string& fileName) override;
    std::int32_t ClearZeroList() override;
    std::int32_t ExportObjects(IQWT_FJM_JMSummarys* jsList, IQWT_FJM_JMSummarys* msList, IQWT_FJM_SSXDItems* treaties,
                               IExportInfo* info, IProgressView* progress) override;
    void GetNeedAutoCreateJMItemsForGCSD(const std::string& sdyf, ComPtr<IQWT_FJM_JMItems>& out) override;
    std::int32_t SaveAutoCreateJMItemsForGCSD(IQWT_FJM_JMItems* items, IProgressView* progress) override;

    // The held summary of a payee, item and mode (the exempt list for mode 1, else the reduction
    // list); none when there is none.
    void FindHeldSummary(const std::string& nsrid, const std::string& sdxm, std::int32_t jmfs,
                         ComPtr<IQWT_JMSummary>& out);
    // The ceiling of the disabled/elderly/bereaved reduction: 0 within it, -1 with the message.
    std::int32_t CheckCJLSGLJMSE(IQWT_JMSummary* summary);

protected:
    // The month the declaration manager works on ("yyyyMM"); raises when it cannot be had.
    virtual std::string DeclareMonth();
    // Init with the declaration manager's month and an empty parameter.
    std::int32_t InitDeclareMonth();

private:
    bool LoadSummaries(std::int32_t jmfs, const std::string& sdyf);
    bool LoadTreaties(const std::string& sdyf);
    void KeepHeld(IQWT_JMSummary* summary);
    void KeepHeldTreaty(IQWT_FJM_SSXDItem* item);
    // The stored rows of one summary replaced in a transaction of its own (a savepoint inside an
    // open one); -1 with the message set.
    std::int32_t DoSaveObject(IDBMechanism* db, IQWT_JMSummary* summary);
    std::int32_t DoSaveSSXDObject(IDBMechanism* db, IQWT_FJM_SSXDItem* item);
    // Saves count entries in one transaction with the batch's progress (the window above 100
    // entries), then lets keep put each into memory; false with failure set when one fails.
    // A save traced under operation: refused with none when there is nothing to save (given
    // false), else body's result; an exception is caught under operation.
    std::int32_t Saving(const char* operation, bool given, const char* none, const std::function<std::int32_t()>& body);
    bool SaveInOneTransaction(int count, IProgressView* progress, const char* failure,
                              const std::function<bool(IDBMechanism*, int)>& save, const std::function<void(int)>& keep);
    std::int32_t Caught(const char* operation, const std::string& what);
    // The code sheet of a copy of the import template: the month's valid items and natures.
    std::int32_t WriteTemplateToFile(const std::string& fileName);
    // The list in the import template's layout, then its code sheet.
    std::int32_t ExportObjectsWithList(IQWT_FJM_JMSummarys* jsList, IQWT_FJM_JMSummarys* msList,
                                       const std::string& fileName);
    // The report form's treaty section (lines from row 22, five prepared), bottom of the form.
    void WriteTreatySection(IExcelSheet* sheet, IExcelCells* cells, IQWT_FJM_SSXDItems* treaties);

    ComPtr<IErrorInfo> error_;                // owned for the manager's life
    ComPtr<IQWT_FJM_JMSummarys> jsList_;      // reductions (JMFS 0)
    ComPtr<IQWT_FJM_JMSummarys> msList_;      // exempt income (JMFS 1)
    ComPtr<IQWT_FJM_JMSummarys> zeroList_;    // stored lines without an amount
    ComPtr<IQWT_FJM_SSXDItems> treaties_;     // one per income record with a treaty reduction
    ComPtr<IQWT_FJM_SSXDItems> zeroTreaties_; // stored details without such a record
    bool loaded_ = false;
    std::string loadedMonth_;
    std::int32_t loadedAgent_ = 0;
};

}  // namespace qwt::nonres
