#pragma once
// The insurance information platform's pension records of the current agent and month: the
// download into the platform table, loading with the deduction state, the export workbook, the
// printout, the upload of the month's pension schedule (zbx_syylbx_io.cpp) and the automatic
// deduction into the income records and the schedule (zbx_syylbx_deduct.cpp).
#include <cstdint>
#include <string>

#include <nlohmann/json.hpp>

#include "kernel/bo/businessobject.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/db.h"
#include "kernel/intf/schedzbxyl.h"

namespace qwt::wagetax {

// One element of the download's "data" array as a record of the month: document type by the
// dictionary's alias, amounts to the ten-thousandth, the deduction the premiums within 1,000.00,
// the deduction month from "sbkcyf" or else the given month. No payee look-up.
ComPtr<IQWT_YKYJ_ZBXSYYLBXItem> ZbxSyylbxFromDownload(const nlohmann::json& element, const std::string& sdyf);

class TQWT_YKYJ_ZBXSYYLBXManager : public BusinessObject<IQWT_YKYJ_ZBXSYYLBXManager> {
    QWT_CLASS_NAME(TQWT_YKYJ_ZBXSYYLBXManager)
public:
    TQWT_YKYJ_ZBXSYYLBXManager();

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    void GetSDXMTables(ComPtr<IStringList>& out) override { out = tables_; }
    void SetSDXMTables(IStringList* list) override { tables_ = ComPtr<IStringList>(list); }
    std::int32_t DownLoadSYYLBXXX(ComPtr<IQWT_YKYJ_ZBXSYYLBXItems>& items, IProgressView* progress) override;
    std::int32_t UpLoadSYYLBXXX(IQWT_DeclareInfo* source, IProgressView* progress) override;
    std::int32_t ImportToDOZA(IQWT_YKYJ_ZBXSYYLBXItems* items, const std::string& sdxm,
                              IProgressView* progress) override;
    std::int32_t LoadObjects(ComPtr<IQWT_YKYJ_ZBXSYYLBXItems>& items, IQWT_YKYJ_ZBXSYYLBXQueryCondition* condition,
                             IProgressView* progress) override;
    std::int32_t ExportObjects(IQWT_YKYJ_ZBXSYYLBXItems* items, const std::string& fileName,
                               IProgressView* progress) override;
    std::int32_t PrintObjects(IQWT_YKYJ_ZBXSYYLBXItems* items) override;
    std::int32_t VerifyObjects(IQWT_YKYJ_ZBXSYYLBXItems* items, IQWT_YKYJ_TaxItems* taxItems,
                               ComPtr<IQWT_YKYJ_ZBXSYYLBXItems>& passed, std::string& params) override;
    void GetDKZTCaption(const std::string& code, std::string& out) override;
    void GetDKZTCode(const std::string& caption, std::string& out) override;
    void NewQueryCondition(ComPtr<IQWT_YKYJ_ZBXSYYLBXQueryCondition>& out) override;
    void NewItems(ComPtr<IQWT_YKYJ_ZBXSYYLBXItems>& out) override;
    void NewItem(ComPtr<IQWT_YKYJ_ZBXSYYLBXItem>& out) override;

    // The loading query of the condition with its values; false with the reason in the error
    // information when the income-item table list is missing or empty.
    bool MakeUpQuerySQL(IQWT_YKYJ_ZBXSYYLBXQueryCondition* condition, std::string& sql, BoundValues& values);
    // The print data set's rows of the records, field by field as the printout reads them.
    bool DoCreatePrintDataSet(IQWT_YKYJ_ZBXSYYLBXItems* items, ComPtr<IMemDataSet>& dataSet);
    // The upload's body: -1 failed, 0 made, 1 nothing to upload.
    std::int32_t GenerateData(IQWT_DeclareInfo* source, IProgressView* progress, std::string& body);

private:
    // Replaces the month's stored rows by the records; false with code 1000002.
    bool saveObjects(IQWT_YKYJ_ZBXSYYLBXItems* items);
    bool fillItemByQuery(IQWT_YKYJ_ZBXSYYLBXItem* item, IDBQuery* query, INsrItems* payees);
    std::int32_t importToSDXMMX(IQWT_YKYJ_TaxItems* taxItems, IQWT_YKYJ_ZBXSYYLBXItems* passed,
                                const std::string& sdxm);
    std::int32_t importToSYYLMXB(IQWT_YKYJ_ZBXSYYLBXItems* passed);
    std::int32_t caught(const char* operation, const std::string& what, bool messageOnly = false);

    ComPtr<IErrorInfo> error_;    // owned, for the manager's life
    ComPtr<IStringList> tables_;  // "code=table" entries, owned
};

// The tag of an operation in the log: "[TQWT_YKYJ_ZBXSYYLBXManager.<operation>]".
std::string ZbxSyylbxTag(const char* operation);
// The stored form of an amount: two decimals.
BoundValue ZbxSyylbxStored(Currency amount);

}  // namespace qwt::wagetax
