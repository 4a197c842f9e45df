#pragma once
// The item manager of restricted-share transfers: loads the month's records page by page with
// their totals, checks their payees, verifies, saves (column-driven statements, every value bound),
// deletes, imports and exports them. Registered under IQWT_FLSD_XSGMgr.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <unordered_map>
#include <unordered_set>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/itemmgr/frame.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/db.h"
#include "kernel/intf/excel.h"
#include "kernel/intf/sharexfer.h"
#include "sharexfer/core/records/schema.h"

namespace qwt::sharexfer {

inline constexpr const char* kXSGColumnFile = "XSGZRSDB";

// The header hash of a workbook's first sheet: h = h x 131 + byte over its header cells' texts
// joined, in the single-byte code page, 32 bits; false with the reason when it cannot be read.
bool XsgHeaderHash(IExcelService* excel, const std::string& file, std::uint32_t& hash, std::string& message);

class TQWT_FLSD_XSGMgr;

// What the shared item-manager frame is told of this family.
struct XSGItemFamily {
    using Manager = TQWT_FLSD_XSGMgr;
    using Base = BusinessObject<IQWT_FLSD_XSGMgr>;
    using Item = IQWT_FLSD_XSGItem;
    using Items = IQWT_FLSD_XSGItems;
    using Condition = IQWT_FLSD_XSGZRQueryCondition;
    static constexpr int kLoadTextEvery = 100;
    static constexpr bool kUpdateMustTouchRow = true;
    static constexpr bool kBatchKeysUpdate = false;
    static ComPtr<IDBMechanism> Database();
    static std::string IncomeMonth();
    static constexpr const char* kDeclareTable = kXSGDeclareTable;
    static void NewCondition(Manager& m, ComPtr<Condition>& out);
    static std::int32_t LoadSql(Manager& m, Condition* condition, std::string& sql, BoundValues& values);
    static std::int32_t MakeRecord(Manager& m, ComPtr<Item>& out, const std::string& sdxm);
    static void ReadField(Manager& m, const std::string& name, IDBValue* value, Item* record);
    struct LoadHold {
        explicit LoadHold(Manager&) {}
    };
    // The collective payees are not in the register: each record finds its payee by its id.
    static ComPtr<INsrItems> LoadPayees() { return {}; }
    static void LinkPayee(Item* record, const std::string& nsrid, INsrItems* payees);
    static bool RecordStatement(Manager& m, Item* record, SaveStatement& out);
    static std::vector<std::string> DropTagKeys() { return {}; }
    // A record keeps its per-record parameters (SAVETYPE, SAVERESULT, ...) in its ExcelContent.
    static void GetTag(Item* record, std::string& out) { record->GetExcelContent(out); }
    static void SetTag(Item* record, const std::string& tag) { record->SetExcelContent(tag); }
};

class TQWT_FLSD_XSGMgr : public ItemManagerCore<XSGItemFamily> {
    QWT_CLASS_NAME(TQWT_FLSD_XSGMgr)
    friend class ItemManagerCore<XSGItemFamily>;
    friend struct XSGItemFamily;

public:
    TQWT_FLSD_XSGMgr();

    // ---- the interface, in its order ------------------------------------------------------------
    void GetLastError(ComPtr<IErrorInfo>& out) override { out = ErrorInfo; }
    void GetPageInfo(ComPtr<IPageInfo>& out) override { out = PageInfo; }
    void SetSBZRS(std::int32_t value) override { sbzrs_ = value; }
    void SetSRZEHZ(Currency value) override { srzehz_ = value; }
    void SetYKJSEHZ(Currency value) override { ykjsehz_ = value; }
    void SetYNSEHZ(Currency value) override { ynsehz_ = value; }
    std::int32_t GetSBZRS() override { return sbzrs_; }
    Currency GetSRZEHZ() override { return srzehz_; }
    Currency GetYKJSEHZ() override { return ykjsehz_; }
    Currency GetYNSEHZ() override { return ynsehz_; }
    void Getsdyf(std::string& out) override;
    void GetTempletMC(std::string& out) override;
    void Getkjyf(std::string& out) override;
    void GetSDXM(std::string& out) override { out = SDXM; }
    std::int32_t LoadObjects(IQWT_FLSD_XSGZRQueryCondition* condition, ComPtr<IQWT_FLSD_XSGItems>& items,
                             IQWT_FLSD_XSGItems* refused, IProgressView* progress, const std::string& options,
                             bool checkNsr, bool clear) override;
    std::int32_t QueryObjects(IQWT_FLSD_XSGZRQueryCondition* condition, ComPtr<IQWT_FLSD_XSGItems>& items,
                              IProgressView* progress, IQWT_FLSD_XSGItems* refused) override;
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
    void NewErrorList(ComPtr<IItems>& out) override;
    void GetExportMgr(ComPtr<IQWT_ExportMgr>& out) override;
    std::int32_t LoadNsrByOption(ComPtr<INsrItems>& payees, bool clear, IProgressView* progress, std::int32_t option,
                                 const std::string& sdyf) override;
    void GetDBTable(std::string& out) override;
    void LoadDeclareConfirmationItems(const std::string& sdyf, IProgressView* progress) override;
    void GetDeclareConfirmationItems(ComPtr<INoticeInfos>& out) override { out = confirmations_; }
    void SetQueryPage(std::int32_t page, std::int32_t limit) override;
    std::int32_t GetRecordCount() override { return recordCount_; }
    std::int32_t QueryTotalInfo() override;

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
    IColumnInfos* columns() const { return ColumnInfos.get(); }

    // ---- what the frame asks of a manager --------------------------------------------------------
    void GetTableName(std::string& out) { GetDBTable(out); }
    void GetSDXMMC(std::string& out);
    std::int32_t DoUpdateNsrInfo(const std::string& key, IQWT_FLSD_XSGItem* record, int, int, bool keyIsNsrId) {
        return UpdateNsrInfo(key, record, keyIsNsrId);
    }
    std::int32_t DoSaveObjects(IQWT_FLSD_XSGItems* items, const std::string& params, IProgressView* progress);

private:
    std::int32_t doLoad(ComPtr<IQWT_FLSD_XSGItems>& items, IQWT_FLSD_XSGZRQueryCondition* condition,
                        const std::string& options, IProgressView* progress, IQWT_FLSD_XSGItems* refused, bool checkNsr,
                        bool clear);
    std::int32_t doImport(const std::string& fileName, IQWT_FLSD_XSGItems* items, IProgressView* progress,
                          ComPtr<IItems>& errors, std::int32_t& errorCount, std::int32_t& validCount);
    std::int32_t doExport(const std::string& fileName, const std::string& option, IProgressView* progress,
                          const std::vector<std::string>& ids);
    bool filterNsr(INsrItem* payee, std::string& fieldName);
    bool summarizeMonth();
    std::int32_t caught(const char* operation, const std::exception& e);
    void zeroTotals();
    // Each of the records' totals counted once per payee.
    void addToTotals(IQWT_FLSD_XSGItem* record, std::unordered_set<std::string>& payeesSeen);

    ComPtr<IQWT_ExportMgr> exportMgr_;
    ComPtr<INoticeInfos> confirmations_;  // from the message centre; none when it cannot be had
    std::unordered_map<std::string, std::string> fieldProps_;  // upper-cased field name to property
    std::string saveParams_;  // the parameters of the save under way (its statements read SAVEBG)
    // The column set as the statements of a save read it, worked out at the save's first record
    // (not once per record): each written column and the statements' texts.
    struct SaveColumn {
        std::string field, prop, fieldDef;
        std::int32_t fieldType = 0;
        bool key = false, skipped = false;
    };
    struct SavePlan {
        bool built = false, backup = false;
        std::vector<SaveColumn> columns;
        std::string fields, marks, sets, keys;  // each part ending ", " (keys: " and F=?" each)
        std::string insertSql, updateSql, deleteSql;  // empty: the column set gives none
        std::vector<std::optional<std::string>> defaults;  // each read at the first record lacking it
        const PropTable* placesOf = nullptr;  // the record class whose property places these are
        std::vector<int> places;              // -1: the class lacks it; -2: read by name
    };
    SavePlan savePlan_;
    bool keepPlan_ = false;  // a save is under way: its records share the plan
    const SavePlan& savePlanFor(bool backup);
    std::int32_t pageSize_ = 1000;
    std::int32_t queryPage_ = 1, queryLimit_ = 0;
    std::int32_t recordCount_ = 0;
    std::int32_t sbzrs_ = 0;
    Currency srzehz_, ykjsehz_, ynsehz_;
};

}  // namespace qwt::sharexfer
