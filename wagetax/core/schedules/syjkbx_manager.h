#pragma once
// The commercial health insurance schedule's manager: the month's premium payees from the income
// records, their policies in QWT_YKYJ_SYJKBXMXB, the checks, the carry-forward from an earlier
// month, and the import and export workbooks (syjkbx_io.cpp).
#include <cstdint>
#include <map>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/schedsyjkbx.h"

namespace qwt::wagetax {

// The import template (below the help folder's "zy/"; also the list export's layout) and the
// form template (below the templates folder).
inline constexpr const char* kSyjkbxImportTemplateName = "商业健康保险税前扣除情况明细表导入模板.xlsx";
inline constexpr const char* kSyjkbxFormTemplateName = "商业健康保险税前扣除情况明细表_导出模板.xlsx";

// The library's database with the schedule's table in place; raises when there is none.
ComPtr<IDBMechanism> SyjkbxDatabase();
// First and last day of a "yyyyMM" month; false when the text is no month.
bool SyjkbxMonthBounds(const std::string& sdyf, TDateTime& first, TDateTime& last);
// The document-type dictionary's name of a code (empty for none); raises without the dictionary.
std::string SyjkbxDocumentTypeName(const std::string& code);
// How messages name a payee: name, document type's name and document number.
struct SyjkbxPayeeText {
    std::string xm, zzlxmc, zzhm;
};
SyjkbxPayeeText SyjkbxDescribe(INsrItem* payee);

class TQWT_YKYJ_SYJKBXManager : public BusinessObject<IQWT_YKYJ_SYJKBXManager> {
    QWT_CLASS_NAME(TQWT_YKYJ_SYJKBXManager)
public:
    TQWT_YKYJ_SYJKBXManager();
    ~TQWT_YKYJ_SYJKBXManager() override;

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    void GetSYJKBXSummarys(ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>& out) override { out = premium_; }
    void GetOtherSummarys(ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>& out) override { out = other_; }
    void NewItem(ComPtr<IQWT_YKYJ_SYJKBXItem>& out) override;
    void NewItems(ComPtr<IQWT_YKYJ_SYJKBXItems>& out) override;
    void NewSummaryItems(ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>& out) override;
    void NewSummaryItem(ComPtr<IQWT_YKYJ_SYJKBXSummaryItem>& out) override;
    void NewQueryCondition(ComPtr<IQWT_YKYJ_SYJKBXQueryCondition>& out) override;
    std::int32_t Init(const std::string& sdyf, bool carry) override;
    std::int32_t LoadObjects(IQWT_YKYJ_SYJKBXQueryCondition* condition, ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>& items,
                             IProgressView* progress) override;
    std::int32_t SaveObject(IQWT_YKYJ_SYJKBXSummaryItem* summary) override;
    std::int32_t SaveObjects(IQWT_YKYJ_SYJKBXSummaryItems* items, const std::string& options,
                             IProgressView* progress) override;
    std::int32_t VerifyObject(IQWT_YKYJ_SYJKBXItem* item, std::string& message, bool checkStored,
                              std::string& fieldName) override;
    std::int32_t VerifyObject(IQWT_YKYJ_SYJKBXSummaryItem* summary, std::string& fieldName,
                              bool checkStored) override;
    std::int32_t ImportObjectsFromFile(const std::string& fileName, ComPtr<IQWT_YKYJ_SYJKBXSummaryItems>& items,
                                       IProgressView* progress) override;
    std::int32_t ExportObjectsToFile(const std::string& fileName, IQWT_YKYJ_SYJKBXItems* items,
                                     IProgressView* progress) override;
    bool CheckSYJKBXExist() override;
    bool GetCanDeclare() override;
    std::int32_t ClearZeroList() override;
    std::int32_t ExportObjects(IExportInfo* info, IQWT_YKYJ_SYJKBXItems* items, IProgressView* progress) override;

    // The import template's path below the sub-application's help folder.
    const std::string& ImportTemplatePath() const { return templatePath_; }

private:
    bool LoadSYJKBXSummarys(IQWT_YKYJ_SYJKBXSummaryItems* list, const std::string& sdyf);
    ComPtr<IQWT_YKYJ_SYJKBXItems> LoadSYJKBXMXItems(const std::string& sdyf);
    ComPtr<IQWT_YKYJ_SYJKBXItems> DoGetSYJKBXMXItemsFromQuery(IDBQuery* query);
    bool DealWithSYJKBXMXItems(IQWT_YKYJ_SYJKBXItems* lines, bool carry);
    ComPtr<IQWT_YKYJ_SYJKBXItems> LoadRecentRecord(INsrItem* payee);
    std::int32_t DoSaveObject(IQWT_YKYJ_SYJKBXSummaryItem* summary);
    bool CheckFoundSYSBH(const std::string& nsrid, const std::string& code, std::string& name,
                         const std::string& sdyf);
    std::int32_t ExportObjectsWithList(IExportInfo* info, IProgressView* progress);
    // Puts a saved summary into the premium list: onto the same payee's summary, else appended.
    void takeIntoPremiumList(IQWT_YKYJ_SYJKBXSummaryItem* summary);
    std::int32_t caught(const char* operation, const char* what);
    // The imported list's summary of the payee; a fresh one, without rows, copied from the month's
    // premium when the list has none yet. Null when the payee has no premium this month.
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItem> importSummaryFor(IQWT_YKYJ_SYJKBXSummaryItems* items,
                                                         const std::string& nsrid);
    // The import's last check: each summary verified whole; a refused one leaves the list with the
    // rows counted for its payee, its finding in the log.
    void dropRefusedImportSummaries(IQWT_YKYJ_SYJKBXSummaryItems* items, std::map<std::string, int>& acceptedOf,
                                    int& correct, std::string& log);

    ComPtr<IErrorInfo> error_;                        // owned, for the manager's life
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> premium_;    // owned: payees with a premium this month
    ComPtr<IQWT_YKYJ_SYJKBXSummaryItems> other_;      // owned: stored policies of other payees
    std::string templatePath_;
};

}  // namespace qwt::wagetax
