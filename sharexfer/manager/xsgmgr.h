#pragma once
// The item manager of restricted-share transfers: loads the month's records page by page with
// their totals, checks their payees, verifies, saves (column-driven statements, every value bound),
// deletes, imports and exports them. Registered under IQWT_FLSD_XSGMgr.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/info/sqlbind.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/sharexfer.h"

namespace qwt::sharexfer {

inline constexpr const char* kXSGColumnFile = "XSGZRSDB";

// The header hash of a workbook's first sheet: h = h x 131 + byte over its header cells' texts
// joined, in the single-byte code page, 32 bits; false with the reason when it cannot be read.
bool XsgHeaderHash(IExcelService* excel, const std::string& file, std::uint32_t& hash, std::string& message);

class TQWT_FLSD_XSGMgr : public BusinessObject<IQWT_FLSD_XSGMgr> {
    QWT_CLASS_NAME(TQWT_FLSD_XSGMgr)
public:
    TQWT_FLSD_XSGMgr();

    void GetLastError(ComPtr<IErrorInfo>& out) override { out = error_; }
    std::int32_t GetSBZRS() override { return sbzrs_; }
    Currency GetSRZEHZ() override { return srzehz_; }
    Currency GetYKJSEHZ() override { return ykjsehz_; }
    Currency GetYNSEHZ() override { return ynsehz_; }
    void Getsdyf(std::string& out) override;
    void Getkjyf(std::string& out) override;
    void GetTempletMC(std::string& out) override;
    void GetSDXM(std::string& out) override { out = sdxm_; }
    void GetDBTable(std::string& out) override;
    void SetQueryPage(std::int32_t page, std::int32_t limit) override {
        queryPage_ = page;
        queryLimit_ = limit;
    }
    std::int32_t GetRecordCount() override { return recordCount_; }
    std::int32_t LoadObjects(IQWT_FLSD_XSGZRQueryCondition* condition, ComPtr<IQWT_FLSD_XSGItems>& items,
                             IQWT_FLSD_XSGItems* refused, IProgressView* progress, const std::string& options,
                             bool checkNsr, bool clear) override;
    std::int32_t QueryObjects(IQWT_FLSD_XSGZRQueryCondition* condition, ComPtr<IQWT_FLSD_XSGItems>& items,
                              IProgressView* progress, IQWT_FLSD_XSGItems* refused) override;
    std::int32_t QueryTotalInfo() override;
    std::int32_t VerifyObject(IQWT_FLSD_XSGItem* record, std::string& fieldCaption) override;
    std::int32_t SaveObjects(IQWT_FLSD_XSGItems* items, const std::string& params, IProgressView* progress) override;
    std::int32_t DeleteObjects(const std::vector<std::string>& wyids, IProgressView* progress) override;
    std::int32_t ImportObjects(const std::string& fileName, std::int32_t& validCount, IProgressView* progress,
                               const std::string& params, ComPtr<IItems>& errors, std::int32_t& errorCount) override;
    std::int32_t ExportObjects(const std::string& fileName, const std::string& option, IProgressView* progress,
                               const std::vector<std::string>& ids) override;
    void NewTaxItems(ComPtr<IQWT_FLSD_XSGItems>& out) override;
    std::int32_t NewTaxItem(ComPtr<IQWT_FLSD_XSGItem>& out) override;
    void NewQueryCondition(ComPtr<IQWT_FLSD_XSGZRQueryCondition>& out) override;
    void GetExportMgr(ComPtr<IQWT_ExportMgr>& out) override;
    std::int32_t LoadNsrByOption(ComPtr<INsrItems>& payees, bool clear, IProgressView* progress, std::int32_t option,
                                 const std::string& sdyf) override;

    std::int32_t Init();
    // Attaches the payee of key (an NSRID, or "<document type>_<number>") to the record and
    // checks its state; -1 with the reason in the manager's and the record's error information.
    std::int32_t UpdateNsrInfo(const std::string& key, IQWT_FLSD_XSGItem* record, bool keyIsNsrId);
    // The statement of one record for the save type (column-driven, values bound), or false with
    // the reason in the last error. A column set without key columns refuses UPDATE and DELETE.
    bool SaveStatementOf(IQWT_FLSD_XSGItem* record, const std::string& params, std::string& sql,
                         BoundValues& values);
    // The WHERE clauses of a condition ("AND ..."), their values appended; joinStaff tells whether
    // a staff column is filtered.
    void ConditionClauses(IQWT_FLSD_XSGZRQueryCondition* condition, std::string& clauses, BoundValues& values,
                          bool& joinStaff);
    IColumnInfos* columns() const { return columns_.get(); }

private:
    std::int32_t doLoad(ComPtr<IQWT_FLSD_XSGItems>& items, IQWT_FLSD_XSGZRQueryCondition* condition,
                        const std::string& options, IProgressView* progress, IQWT_FLSD_XSGItems* refused, bool checkNsr,
                        bool clear);
    std::int32_t doSave(IQWT_FLSD_XSGItems* items, const std::string& params, IProgressView* progress);
    std::int32_t doImport(const std::string& fileName, IQWT_FLSD_XSGItems* items, IProgressView* progress,
                          ComPtr<IItems>& errors, std::int32_t& errorCount, std::int32_t& validCount);
    std::int32_t doExport(const std::string& fileName, const std::string& option, IProgressView* progress,
                          const std::vector<std::string>& ids);
    bool filterNsr(INsrItem* payee, std::string& fieldName);
    bool summarizeMonth();
    std::int32_t caught(const char* operation, const std::exception& e);
    void zeroTotals();

    ComPtr<IErrorInfo> error_;
    ComPtr<IColumnInfos> columns_;
    ComPtr<IQWT_ExportMgr> exportMgr_;
    std::string sdxm_;
    bool initialized_ = false;
    std::int32_t pageSize_ = 1000;
    std::int32_t queryPage_ = 1, queryLimit_ = 0;
    std::int32_t recordCount_ = 0;
    std::int32_t sbzrs_ = 0;
    Currency srzehz_, ykjsehz_, ynsehz_;
};

}  // namespace qwt::sharexfer
