#pragma once
// The insurance platform's health insurance policies of the current agent and month: download
// ("NO009") into QWT_YKYJ_SYJKBXMXB_ZBX, loading with a filter, the workbook export, printing,
// the upload of the month's schedule ("J025") and the automatic deduction into the income records
// and the commercial health insurance schedule.
#include <cstdint>
#include <string>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/basefuncs.h"
#include "kernel/intf/db.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/schedzbx.h"

namespace qwt::wagetax {

inline constexpr const char* kZbxSyjkbxTable = "QWT_YKYJ_SYJKBXMXB_ZBX";
// The export template below the templates folder, and the print configuration below the reports folder.
inline constexpr const char* kZbxSyjkbxTemplateName = "保险信息平台商业健康保险导出模板.xlsx";
inline constexpr const char* kZbxSyjkbxPrintConfig = "rpt_zbxsyjkbx.xml";

// Creates the policies' table when missing; raises std::runtime_error when that fails.
void EnsureZbxSyjkbxSchema(IDBMechanism* db);

class TQWT_YKYJ_ZBXSYJKBXManager : public BusinessObject<IQWT_YKYJ_ZBXSYJKBXManager> {
    QWT_CLASS_NAME(TQWT_YKYJ_ZBXSYJKBXManager)
public:
    TQWT_YKYJ_ZBXSYJKBXManager();

    void GetErrorInfo(ComPtr<IErrorInfo>& out) override { out = error_; }
    void GetSDXMTables(ComPtr<IStringList>& out) override { out = tables_; }
    void SetSDXMTables(IStringList* list) override { tables_ = list; }
    std::int32_t DownLoadSYJKBXXX(ComPtr<IQWT_YKYJ_ZBXSYJKBXItems>& items, IProgressView* progress) override;
    std::int32_t UpLoadSYJKBXXX(IQWT_DeclareInfo* source, IProgressView* progress) override;
    std::int32_t ImportToDOZA(IQWT_YKYJ_ZBXSYJKBXItems* items, const std::string& sdxm,
                              IProgressView* progress) override;
    std::int32_t LoadObjects(ComPtr<IQWT_YKYJ_ZBXSYJKBXItems>& items, IQWT_YKYJ_ZBXSYJKBXQueryCondition* condition,
                             IProgressView* progress) override;
    std::int32_t ExportObjects(IQWT_YKYJ_ZBXSYJKBXItems* items, const std::string& fileName,
                               IProgressView* progress) override;
    std::int32_t PrintObjects(IQWT_YKYJ_ZBXSYJKBXItems* items) override;
    std::int32_t VerifyObjects(IQWT_YKYJ_ZBXSYJKBXItems* items, IQWT_YKYJ_TaxItems* taxItems,
                               ComPtr<IQWT_YKYJ_ZBXSYJKBXItems>& passed, const std::string& params) override;
    void GetBDZTCaption(const std::string& code, std::string& out) override;
    void GetBDZTCode(const std::string& caption, std::string& out) override;
    void GetDKZTCaption(const std::string& code, std::string& out) override;
    void GetDKZTCode(const std::string& caption, std::string& out) override;
    void GetBDZTCaptions(std::string& out) override;
    void NewQueryCondition(ComPtr<IQWT_YKYJ_ZBXSYJKBXQueryCondition>& out) override;
    void NewItems(ComPtr<IQWT_YKYJ_ZBXSYJKBXItems>& out) override;
    void NewItem(ComPtr<IQWT_YKYJ_ZBXSYJKBXItem>& out) override;

    // The rows of the print data set, one per policy, in the print's field order.
    struct PrintRow {
        std::string gh, xm, gj, zzlx, zzhm, sysbm;
        double ndbf = 0, ndkdkbf = 0, ydbf = 0, ydkdkbf = 0;
        std::string bdsxrq, dkzt, sjxgsj;
    };
    std::vector<PrintRow> PrintRows(IQWT_YKYJ_ZBXSYJKBXItems* items);

    // The print data set of the policies: the print's fields, one row per policy; none, with the
    // reason in the error information, when the base functions give no data set.
    ComPtr<IMemDataSet> DoCreatePrintDataSet(IQWT_YKYJ_ZBXSYJKBXItems* items);

    // The body of the upload: -1 failed, 0 built, 1 nothing to upload.
    std::int32_t GenerateData(IQWT_DeclareInfo* source, IProgressView* progress, std::string& body);

private:
    bool SaveObjects(IQWT_YKYJ_ZBXSYJKBXItems* items);
    bool MakeUpQuerySQL(IQWT_YKYJ_ZBXSYJKBXQueryCondition* condition, std::string& sql, BoundValues& values);
    bool FillItemByQuery(IQWT_YKYJ_ZBXSYJKBXItem* item, IDBQuery* query, INsrItems* payees);
    std::int32_t ImportToSDXMMX(IQWT_YKYJ_TaxItems* taxItems, IQWT_YKYJ_ZBXSYJKBXItems* passed,
                                const std::string& sdxm);
    std::int32_t ImportToSYJKMXB(IQWT_YKYJ_ZBXSYJKBXItems* passed);
    std::int32_t caught(const char* operation, const char* what);

    ComPtr<IErrorInfo> error_;     // owned, for the manager's life
    ComPtr<IStringList> tables_;  // owned: "income item code=table" pairs
};

}  // namespace qwt::wagetax
