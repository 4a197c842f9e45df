#pragma once
// The tax-deferred pension insurance schedule's manager: which payees of a month need the
// schedule, their stored policy rows, carrying rows forward, the checks and the monthly cap,
// saving, and the spreadsheet import and exports (syylbx_io.cpp).
#include <cstdint>
#include <map>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/schedsyylbx.h"

namespace qwt::wagetax {

class TQWT_YKYJ_SYYLBXManager : public BusinessObject<IQWT_YKYJ_SYYLBXManager> {
    QWT_CLASS_NAME(TQWT_YKYJ_SYYLBXManager)
public:
    TQWT_YKYJ_SYYLBXManager();
    ~TQWT_YKYJ_SYYLBXManager() override;

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    void GetSYYLBXSummarys(ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>& out) override { out = summaries_; }
    void GetOtherSummarys(ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>& out) override { out = others_; }
    void NewItem(ComPtr<IQWT_YKYJ_SYYLBXItem>& out) override;
    void NewItems(ComPtr<IQWT_YKYJ_SYYLBXItems>& out) override;
    void NewSummaryItem(ComPtr<IQWT_YKYJ_SYYLBXSummaryItem>& out) override;
    void NewSummaryItems(ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>& out) override;
    void NewQueryCondition(ComPtr<IQWT_YKYJ_SYYLBXQueryCondition>& out) override;
    std::int32_t Init(const std::string& sdyf, bool carryForward) override;
    std::int32_t SaveObject(IQWT_YKYJ_SYYLBXSummaryItem* item, const std::string& params,
                            IProgressView* progress) override;
    std::int32_t SaveObjects(IQWT_YKYJ_SYYLBXSummaryItems* items, const std::string& params,
                             IProgressView* progress) override;
    std::int32_t LoadObjects(IQWT_YKYJ_SYYLBXQueryCondition* condition, ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>& list,
                             IProgressView* progress) override;
    std::int32_t VerifyObject(IQWT_YKYJ_SYYLBXSummaryItem* item, std::string& fieldName,
                              const std::string& mode) override;
    std::int32_t VerifySyylbxSx(IQWT_YKYJ_SYYLBXSummaryItems* items, IProgressView* progress) override;
    Currency GetSyylbxSx(bool fixedCap, Currency income, Currency monthlyPremiums) override;
    std::int32_t ExportObjects(const std::string& fileName, IQWT_YKYJ_SYYLBXItems* items,
                               IProgressView* progress) override;
    std::int32_t ImportObjectsFromFile(const std::string& fileName, ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>& list,
                                       IProgressView* progress) override;
    bool CheckSYYLBXExist() override;
    bool GetCanDeclare() override;
    std::int32_t ClearZeroList() override;
    std::int32_t ExportObjects(IExportInfo* info, IQWT_YKYJ_SYYLBXItems* items, IProgressView* progress) override;

    // The full names of the import template and of the declaration form's template.
    const std::string& ImportTemplatePath() const { return importTemplate_; }
    static std::string DeclarationFormTemplatePath();

private:
    bool loadSummarys(const std::string& sdyf);
    ComPtr<IQWT_YKYJ_SYYLBXItems> loadDetails(const std::string& sdyf);
    ComPtr<IQWT_YKYJ_SYYLBXItems> detailsFromQuery(IDBQuery* query);
    bool dealWithDetails(IQWT_YKYJ_SYYLBXItems* details, bool carryForward);
    ComPtr<IQWT_YKYJ_SYYLBXItems> loadRecentRecord(INsrItem* nsr, const std::string& sdyf);
    // Replaces the summary's rows in a transaction of its own (a savepoint inside an open one);
    // false with the reason in the error information.
    bool doSaveObject(IQWT_YKYJ_SYYLBXSummaryItem* item);
    void mergeIntoList(IQWT_YKYJ_SYYLBXSummaryItem* item);
    std::int32_t exportWithList(IExportInfo* info, IProgressView* progress);
    std::int32_t caught(const char* operation, const std::string& what);
    // The import's last check: each summary verified whole; a refused one leaves the list with the
    // rows counted for its payee, and every finding goes to the log.
    void dropRefusedImportSummaries(IQWT_YKYJ_SYYLBXSummaryItems* list, std::map<std::string, int>& mergedRows,
                                    int& validRows, std::string& log);

    ComPtr<IErrorInfo> error_;                          // owned, for the manager's life
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> summaries_;    // list A, owned
    ComPtr<IQWT_YKYJ_SYYLBXSummaryItems> others_;       // list B, owned
    std::string importTemplate_;
};

}  // namespace qwt::wagetax
