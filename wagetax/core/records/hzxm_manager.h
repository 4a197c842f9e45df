#pragma once
// The summary-item manager: loads, pages, checks, totals and saves the summary records of the
// declaration month (table "QWT_YKYJ_HZSJMXB"). The category manager makes the one instance.
//
// The reading half lives in hzxm_manager.cpp, the writing half (saving and month deletion) in
// hzxm_save.cpp; each keeps its inner steps in its own helper struct, declared a friend here.
#include <cstdint>
#include <string>

#include "kernel/bo/businessobject.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjitems.h"

namespace qwt::wagetax {

// The summary-declaration detail table.
inline constexpr const char* kSummaryTable = "QWT_YKYJ_HZSJMXB";

// Error codes the manager writes beside 1 (a message) and 1000001 (a caught exception).
inline constexpr std::int32_t kHzxmReportFile = 2;        // the message is the save report's path
inline constexpr std::int32_t kHzxmQueryFailed = 2002007;
inline constexpr std::int32_t kHzxmNoRecord = 2002008;
inline constexpr std::int32_t kHzxmBadSaveType = 2002009;
inline constexpr std::int32_t kHzxmNothingToSave = 2002011;

class TQWT_YKYJ_TaxItemManagerHZXM : public BusinessObject<IQWT_YKYJ_TaxItemManagerHZXM> {
    QWT_CLASS_NAME(TQWT_YKYJ_TaxItemManagerHZXM)
public:
    TQWT_YKYJ_TaxItemManagerHZXM();
    ~TQWT_YKYJ_TaxItemManagerHZXM() override;

    bool IsInitialized() override { return initialised_; }
    void GetColumnInfos(ComPtr<IColumnInfos>& out) override { out = columns_; }
    void GetPageInfo(ComPtr<IPageInfo>& out) override { out = pageInfo_; }
    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    void GetItems(ComPtr<IQWT_YKYJ_TaxItems>& out) override;
    void GetPageItems(ComPtr<IQWT_YKYJ_TaxItems>& out) override;
    void GetTableName(std::string& out) override { out = "QWT_YKYJ_HZSJMXB"; }
    void GetBackupTableName(std::string& out) override { out = "QWT_YKYJ_HZSJMXBBG"; }
    void GetTextByColumnName(IQWT_YKYJ_TaxItem* item, const std::string& caption, std::string& out) override;
    void GetTextByColumn(IQWT_YKYJ_TaxItem* item, int index, std::string& out) override;
    void GetTextByPropName(IQWT_YKYJ_TaxItem* item, const std::string& propName, std::string& out) override;
    void AssignColumnInfos(IColumnInfos* source) override;
    void SetTextByColumnName(IQWT_YKYJ_TaxItem* item, const std::string& caption, const std::string& text) override;
    void SetTextByColumn(IQWT_YKYJ_TaxItem* item, int index, const std::string& text) override;
    void SetTextByPropName(IQWT_YKYJ_TaxItem* item, const std::string& propName, const std::string& text) override;
    std::int32_t NewTaxItem(ComPtr<IQWT_YKYJ_TaxItem>& out, const std::string& sdxm) override;
    void NewItems(ComPtr<IQWT_YKYJ_TaxItems>& out) override;
    std::int32_t LoadObjects(ComPtr<IQWT_YKYJ_TaxItems>& items, bool clear, IQWT_YKYJ_TaxQueryCondition* condition,
                             IProgressView* progress, std::int32_t unused) override;
    std::int32_t LoadExistData(IQWT_YKYJ_TaxItem* item, bool& found) override;
    std::int32_t VerifyObject(IQWT_YKYJ_TaxItem* item, std::string& rowId) override;
    std::int32_t SaveObjects(IQWT_YKYJ_TaxItems* items, std::string& params, IProgressView* progress) override;
    std::int32_t SaveObject(IQWT_YKYJ_TaxItem* item, std::string& params) override;
    std::int32_t GetCount(const std::string& sdxm) override;
    Currency GetSRE(const std::string& sdxm) override;
    Currency GetLJSRE(const std::string& sdxm) override;
    Currency GetYingKJSE(const std::string& sdxm) override;
    Currency GetYKJSE(const std::string& sdxm) override;
    Currency GetYBTSE(const std::string& sdxm) override;
    Currency GetYNSE(const std::string& sdxm) override;
    bool GetSLSSKCSListFromSDXM(const std::string& sdxm, const std::string& sdyf, ComPtr<IStringList>& rates,
                                ComPtr<IStringList>& quickDeductions) override;
    std::int32_t Init() override;
    void Reset() override;

    // Prepares the records of a list save (their save-state tags); 0 or -1.
    virtual std::int32_t DoBeforeSaveObjects(const std::string& saveType, IQWT_YKYJ_TaxItems* items,
                                             IProgressView* progress, const std::string& params);

private:
    friend struct HzxmReading;  // hzxm_manager.cpp
    friend struct HzxmWriting;  // hzxm_save.cpp

    bool initialised_ = false;
    ComPtr<IErrorInfo> error_;
    ComPtr<IColumnInfos> columns_;
    ComPtr<IPageInfo> pageInfo_;
    ComPtr<IQWT_YKYJ_TaxItems> allItems_;
    ComPtr<IQWT_YKYJ_TaxItems> pageItems_;
};

}  // namespace qwt::wagetax
