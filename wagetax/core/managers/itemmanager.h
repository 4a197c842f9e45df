#pragma once
// The base of the fourteen comprehensive-income item managers: the state every manager keeps
// (columns, paging, the standing condition, the loaded records, the cached sub-table row), the
// interface's plain operations, and the virtual steps each item fills in.
//
// The class is split over several sources by concern: itemmanager.cpp (state, records, sub-table
// getters), itemmanager_load.cpp (statements, loading, the in-memory query), itemmanager_save.cpp
// (the list save, its report, the month deletion, the sub-table totals), itemmanager_filter.cpp
// (payee checks and payee lists), itemmanager_columns.cpp (column information and cell texts),
// itemmanager_export.cpp (spreadsheet export), itemmanager_import.cpp (spreadsheet import and the
// import templates).
#include <cstdint>
#include <string>
#include <unordered_set>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/itemmgr/frame.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/itemrepairs.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjrecords.h"

namespace qwt::wagetax {

// Error codes beside those of kernel/bo/itemmgr/support.h.
inline constexpr std::int32_t kItemMgrBadDocument = 2002046;

// Payee ids in the order first met, each once (case ignored), with a hashed lookup: a month's
// payee list follows the order of the rows or records the ids came from.
class PayeeIdList {
public:
    // False when the id is already there.
    bool add(const std::string& id);
    bool contains(const std::string& id) const;
    const std::vector<std::string>& ids() const { return order_; }
    std::size_t size() const { return order_.size(); }

private:
    std::vector<std::string> order_;
    std::unordered_set<std::string> index_;  // upper-cased
};

// Month deletion works in key ranges of the configured block size; this one when the
// configuration holds none that can split a range.
inline constexpr std::int64_t kDefaultDeleteBlockSize = 2000;

// Makes a new, empty record of the manager's item.
using TaxItemMaker = ComPtr<IQWT_YKYJ_TaxItem> (*)();

class TQWT_YKYJ_TaxItemManager;

// What the shared item-manager frame takes from this family.
struct YKYJItemFamily {
    using Manager = TQWT_YKYJ_TaxItemManager;
    using Base = BusinessObject<IQWT_YKYJ_TaxItemManager, IYKYJRemarkRepair>;
    using Item = IQWT_YKYJ_TaxItem;
    using Items = IQWT_YKYJ_TaxItems;
    using Condition = IQWT_YKYJ_TaxQueryCondition;
    static constexpr int kLoadTextEvery = 1;
    static constexpr bool kUpdateMustTouchRow = false;
    static constexpr bool kBatchKeysUpdate = false;
    static ComPtr<IDBMechanism> Database();
    static std::string IncomeMonth();
    // The declaration records a declared month is judged by (declare_schema.h checks it is theirs).
    static constexpr const char* kDeclareTable = "QWT_YKYJ_SBZB";
    static TDateTime NoDate() { return MinDateTime; }
    static void NewCondition(Manager& m, ComPtr<Condition>& out);
    static std::int32_t LoadSql(Manager& m, Condition* condition, std::string& sql, BoundValues& values);
    static std::int32_t MakeRecord(Manager& m, ComPtr<Item>& out, const std::string& sdxm);
    static void ReadField(Manager& m, const std::string& name, IDBValue* value, Item* item);
    struct LoadHold;
    static ComPtr<INsrItems> LoadPayees();
    static void LinkPayee(Item* item, const std::string& nsrid, INsrItems* payees);
    static ComPtr<INsrItem> PayeeOf(Item* item);
    static void RecordKey(Item* item, std::string& out) { item->GetKey(out); }
    static bool RecordStatement(Manager& m, Item* item, SaveStatement& out);
    static std::vector<std::string> DropTagKeys() { return {"FIELDFILTER"}; }
};

class TQWT_YKYJ_TaxItemManager : public ItemManagerFrame<YKYJItemFamily> {
    QWT_CLASS_NAME(TQWT_YKYJ_TaxItemManager)
    friend class ItemManagerCore<YKYJItemFamily>;
    friend struct YKYJItemFamily;
public:
    TQWT_YKYJ_TaxItemManager();
    ~TQWT_YKYJ_TaxItemManager() override;

    // ---- the interface, in its order --------------------------------------------------------
    void GetTableName(std::string& out) override = 0;
    void GetBGTableName(std::string& out) override = 0;
    void GetSDXMMC(std::string& out) override { out.clear(); }
    void GetTextByCaption(IQWT_YKYJ_TaxItem* item, const std::string& caption, std::string& out) override;
    void GetTextByColumn(IQWT_YKYJ_TaxItem* item, int index, std::string& out) override;
    void GetTextByPropName(IQWT_YKYJ_TaxItem* item, const std::string& propName, std::string& out) override;
    std::int32_t GetSBCBSBRS() override;
    std::int32_t GetSBCBSBRC() override;
    Currency GetSBCBSRE() override;
    Currency GetSBCBMSSD() override;
    Currency GetSBCBKCJJCHJ() override;
    void GetNsrInfos(ComPtr<INsrItems>& out) override;
    void SetTextByCaption(IQWT_YKYJ_TaxItem* item, const std::string& caption, const std::string& text) override;
    void SetTextByColumn(IQWT_YKYJ_TaxItem* item, int index, const std::string& text) override;
    void SetTextByPropName(IQWT_YKYJ_TaxItem* item, const std::string& propName, const std::string& text) override;
    void AddColumnInfo(IColumnInfo* column) override;
    std::int32_t NewTaxItem(ComPtr<IQWT_YKYJ_TaxItem>& out, const std::string& sdxm) override;
    void NewTaxItems(ComPtr<IQWT_YKYJ_TaxItems>& out) override;
    void NewExportInfo(ComPtr<IExportInfo>& out) override;
    void NewQueryCondition(ComPtr<IQWT_YKYJ_TaxQueryCondition>& out) override;
    std::int32_t UpdateNsrInfo(const std::string& key, IQWT_YKYJ_TaxItem* item, std::int32_t rowNo,
                               std::int32_t reserved, std::int32_t byNsrId) override;
    std::int32_t QueryNsrInfos(const std::string& options, ComPtr<INsrItems>& list) override;
    std::int32_t Init() override;
    void ResetQuery() override { ResetObjects(); }
    void ResetObjects() override;
    std::int32_t DownLoadTemplet() override;
    std::int32_t VerifyObject(IQWT_YKYJ_TaxItem* item, const std::string& options) override;
    std::int32_t LoadExistData(IQWT_YKYJ_TaxItem* item, bool& found) override;
    std::int32_t LoadNsrByOption(ComPtr<INsrItems>& list, bool clear, IQWT_YKYJ_TaxItems* records,
                                 IProgressView* progress, std::int32_t kind, const std::string& sdyf) override;
    std::int32_t LoadObjects(ComPtr<IQWT_YKYJ_TaxItems>& items, bool clear, IQWT_YKYJ_TaxItems* rejected,
                             IProgressView* progress, IQWT_YKYJ_TaxQueryCondition* condition,
                             bool checkPayees) override;
    std::int32_t QueryObjects(ComPtr<IQWT_YKYJ_TaxItems>& result, IQWT_YKYJ_TaxItems* source, IProgressView* progress,
                              IQWT_YKYJ_TaxQueryCondition* condition, bool option1, bool option2) override;
    std::int32_t SaveObjects(IQWT_YKYJ_TaxItems* items, const std::string& options, IProgressView* progress) override;
    std::int32_t SaveObject(IQWT_YKYJ_TaxItem* item, std::string& options) override;
    std::int32_t ExportObjects(IExportInfo* info, IProgressView* progress) override;
    std::int32_t ExportObjects(IExportInfo* info, IColumnInfos* columns, IProgressView* progress) override;
    std::int32_t ExportErrorObjects(IExportInfo* info, IProgressView* progress) override;
    std::int32_t ImportExcelObjects(const std::string& fileName, IQWT_YKYJ_TaxItems* items,
                                    IQWT_YKYJ_TaxItems* failedItems, const TExcelColumnInfoRec* columnMap,
                                    std::int32_t columnCount, std::string& rowKeys, IProgressView* progress) override;
    std::int32_t ModifyEntireColumn(IQWT_YKYJ_TaxItems* items, const std::string& op, const std::string& caption,
                                    const std::string& value, IProgressView* progress) override;
    std::int32_t ClearMemItems() override;
    bool IsMySDXM(const std::string& sdxm) override;
    void GetTempletFileName(std::string& out) override;
    Currency GetTotalLJSRE() override = 0;
    Currency GetTotalYingKJSE() override = 0;
    Currency GetTotalYKJSE() override = 0;
    Currency GetTotalYBTSE() override = 0;
    Currency GetTotalYNSE() override = 0;

    // ---- the virtual steps of the items -------------------------------------------------------
    // Text of one column of a record from its stored value, and the setting of the columns that
    // need more than the plain property setter (true when the value was set here).
    virtual void DoGetTextByColumn(const std::string& value, IColumnInfo* column, std::string& out);
    virtual bool DoSetTextByColumn(IQWT_YKYJ_TaxItem* item, IColumnInfo* column, const std::string& text);
    // SetTextByColumn with the column and its property name already looked up (an import's
    // columns are looked up once, not once per cell). With a route (an import's, one per column)
    // the property is found once per record table, not by name in every record.
    void SetTextOfColumn(IQWT_YKYJ_TaxItem* item, IColumnInfo* column, const std::string& prop, const std::string& text,
                         PropRoute* route = nullptr);
    // The same for an amount the import already read from the text: an amount property takes it
    // without reading the text again.
    void SetAmountOfColumn(IQWT_YKYJ_TaxItem* item, IColumnInfo* column, const std::string& prop,
                           const std::string& text, const Currency& amount, PropRoute* route = nullptr);
    virtual void GetColumnInfoName(std::string& out) { out.clear(); }  // the column file, without ".dat"
    virtual std::int32_t DoInitColumnInfos();
    virtual std::int32_t DoInitColumnInfos_HZXM();
    virtual std::int32_t DoNewTaxItem(ComPtr<IQWT_YKYJ_TaxItem>& out, const std::string& sdxm);
    // Matches a record to its payee (see UpdateNsrInfo); 0 matched, -1 not, the reason in the
    // record's error list and the error information.
    virtual std::int32_t DoUpdateNsrInfo(const std::string& key, IQWT_YKYJ_TaxItem* item, std::int32_t rowNo,
                                         std::int32_t reserved, bool byNsrId);
    // 0 when the payee may have records of this item; -1 with the failing field and the reason.
    virtual std::int32_t DoFilterNsr(INsrItem* payee, std::string& field, IQWT_YKYJ_TaxItem* item);
    // Appends the condition's restrictions to where (" AND ..." with "?" placeholders, their values
    // to values); joinPayees tells the caller to join the staff register as "n".
    virtual std::int32_t DoGetFilterSQL(std::string& where, BoundValues& values, const std::string& options,
                                        IQWT_YKYJ_TaxQueryCondition* condition, bool& joinPayees);
    virtual std::int32_t DoGetLoadSQL(std::string& sql, BoundValues& values, const std::string& options,
                                      IQWT_YKYJ_TaxQueryCondition* condition);
    // The statement that writes one record for its SAVETYPE tag; 0 with a statement, non-zero when
    // the record cannot be saved (the reason in the error information).
    virtual std::int32_t DoGetSaveSQL(SaveStatement& out, IQWT_YKYJ_TaxItem* item);
    // Copies one result column of the current row into the record.
    virtual void DoReadField(const std::string& field, IDBValue* value, IQWT_YKYJ_TaxItem* item) = 0;
    virtual std::int32_t DoLoadObjects(ComPtr<IQWT_YKYJ_TaxItems>& items, bool clear, IQWT_YKYJ_TaxItems* rejected,
                                       IProgressView* progress, IQWT_YKYJ_TaxQueryCondition* condition,
                                       bool checkPayees);
    virtual std::int32_t DoBeforeSaveObjects(const std::string& saveType, IQWT_YKYJ_TaxItems* items,
                                             IProgressView* progress, const std::string& options);
    virtual std::int32_t DoAfterSaveObjects(IQWT_YKYJ_TaxItems*, const std::string&, IProgressView*) { return 0; }
    // A record a save inserts or updates changed its payee's data, in an undeclared month and in
    // an amendment alike: its recalculation flag is raised, so that the calculation takes it up
    // and no return goes with the tax of the record it replaced.
    static void MarkForCalculation(IQWT_YKYJ_TaxItem* item, const std::string& saveType);
    virtual std::int32_t UpdateGXBZByNSR() { return 0; }
    virtual void DoBeforeModifyColumn(IQWT_YKYJ_TaxItem*, const std::string&) {}
    // The condition that picks the item out of a table several items share: " AND SDXM=?" with its
    // value, or nothing.
    virtual void GetSDXMCondition(std::string& sql, BoundValues& values);
    virtual std::int32_t UpdateSBCB();
    virtual void DoAfterImportRow(IQWT_YKYJ_TaxItem*) {}
    virtual void DoAfterModifyColumn(IQWT_YKYJ_TaxItem*, const std::string&) {}
    virtual std::int32_t DoLoadNsrZeroData(ComPtr<INsrItems>& list, bool clear, IQWT_YKYJ_TaxItems* records,
                                           IProgressView* progress, const std::string& sdyf);
    // DoLoadNsrZeroData with an item code that alone counts (all of the item's when empty).
    std::int32_t LoadNsrZeroData(ComPtr<INsrItems>& list, bool clear, IQWT_YKYJ_TaxItems* records,
                                 IProgressView* progress, const std::string& sdyf, const std::string& code);
    // The item codes this manager covers, comma-separated (quoted when asked), and their count.
    virtual std::int32_t GetSDXMList(std::string& out, bool quoted);
    // Runs one record's statement and refreshes the declaration sub-table in one transaction (a
    // savepoint inside a caller's); 0, or -1 with the reason. An empty statement (a save type
    // without one) is refused rather than counted as saved.
    std::int32_t SaveStatementOfRecord(const SaveStatement& statement, const std::string& saveType);
    // The first column of the first row of a statement as an amount; 0, logged under the
    // operation's name, when it cannot be read.
    Currency FirstAmount(const char* operation, const std::string& sql, const BoundValues& values);
    // The ids of the payees in the first column of a statement on a month of the table, in row
    // order; false, with error 2002025 and a log line under the operation, when it cannot be read.
    // A progress view, when given, gets the row count as its maximum and one step with the text
    // "正在校验[month]所得月份的明细数据[i/n]，请稍等" per row.
    bool ReadMonthPayeeIds(const char* operation, const std::string& table, const std::string& month,
                           const std::string& sql, const BoundValues& values, PayeeIdList& ids,
                           IProgressView* progress = nullptr);
    // A zero-income record of the payee for the item code, calculated and marked for insertion;
    // none when the manager cannot make a record of that code (the reason in the error information).
    ComPtr<IQWT_YKYJ_TaxItem> NewZeroIncomeRecord(INsrItem* payee, const std::string& code);
    // Saves the zero-income records made, adds them to target (the manager's records when none) and
    // leaves the report of the payees refused (failures) as a report file; 0, or -1 when the save
    // fails.
    std::int32_t StoreZeroIncomeRecords(IQWT_YKYJ_TaxItems* made, IQWT_YKYJ_TaxItems* target,
                                        const std::string& failures, IProgressView* progress);

    // ---- the workers of the columns and the export ----------------------------------------------
    std::int32_t DoExportObjects(IExportInfo* info, IProgressView* progress);
    std::int32_t DoExportObjects(IExportInfo* info, IColumnInfos* columns, IProgressView* progress);
    std::int32_t DoExportErrorObjects(IExportInfo* info, IProgressView* progress);

    // ---- the worker of the spreadsheet import (itemmanager_import.cpp) -------------------------
    class ExcelImport;  // its steps
    // The properties of the last import's column map, in map order: the order of the cells of an
    // imported record's ExcelContent, which the refused rows' export writes as the file held them
    // (empty for an entry the file had no column for).
    std::vector<std::string> importedProps_;
    std::int32_t DoImportExcelObjects(const std::string& fileName, IQWT_YKYJ_TaxItems* items,
                                      IQWT_YKYJ_TaxItems* failedItems, const TExcelColumnInfoRec* columnMap,
                                      std::int32_t columnCount, std::string& rowKeys, IProgressView* progress);

    // ---- the workers of the save --------------------------------------------------------------
    std::int32_t DoSaveObjects(IQWT_YKYJ_TaxItems* items, const std::string& options, IProgressView* progress);
    std::int32_t DoSaveObjectsByList(IQWT_YKYJ_TaxItems* items, const std::string& options, IProgressView* progress);
    // range: "from,to" of data sources (SJLY), or blank for every source.
    std::int32_t DoDeleteObjectsBySDYF(const std::string& month, const std::string& range, IProgressView* progress,
                                       const std::string& options);
    std::int32_t CreateSaveFilter(std::unordered_set<std::string>& filter, IProgressView* progress);

    // The in-memory filter of QueryObjects.
    std::int32_t DoQueryObjects(IQWT_YKYJ_TaxItems* result, IQWT_YKYJ_TaxItems* source, IProgressView* progress,
                                IQWT_YKYJ_TaxQueryCondition* condition);

    // The whole-column edit behind ModifyEntireColumn (itemmanager_modify.cpp): 0 when the kept
    // records were saved; once it got as far as saving, code 2 with the report's path.
    std::int32_t DoModifyEntireColumn(IQWT_YKYJ_TaxItems* items, const std::string& op, const std::string& caption,
                                      const std::string& value, IProgressView* progress);

    // The start-up remark repair of the manager's table (remarkrepair.cpp).
    std::int32_t RewriteRemark(const std::string& oldText, const std::string& newText, IProgressView* progress,
                               std::int32_t& changed) override;

protected:
    // UpdateSBCB with the month's totals read as `sums`: the select list that names SRE, KCJJCHJ,
    // MSSD and SBRC over the item's table (an item that counts more than SRE as income).
    std::int32_t UpdateSBCBFrom(const std::string& sums);
    // The declaration manager's current income month.
    static std::string CurrentMonth();
    // The first and last day of a "yyyyMM" month; raises for a text that is no month.
    static void MonthPeriod(const std::string& month, TDateTime& first, TDateTime& last);

    // ---- state, in the order of the design -----------------------------------------------------
    bool NoWYID = true;      // false when the item's records carry WYID (several per payee)
    bool SBCBStale = true;   // SBCBItem must be fetched again
    ComPtr<IQWT_YKYJ_SBCBItem> SBCBItem;
    std::string PeriodMonth;               // the month PeriodStart and PeriodEnd belong to
    TDateTime PeriodStart, PeriodEnd;
    TaxItemMaker ItemClass = nullptr;      // set by the item's constructor
    ComPtr<INsrItems> NsrInfos;

private:
    friend class NewItemDefaults;

    // NewTaxItem without its trace lines, for loops that make a record per row; raises.
    std::int32_t MakeTaxItem(ComPtr<IQWT_YKYJ_TaxItem>& out, const std::string& sdxm);
    // Fetches the sub-table row when it is stale; none when the sub-table manager fails.
    IQWT_YKYJ_SBCBItem* CurrentSBCBItem();

    // What every new record of one load shares (agent, income and withholding month), read once
    // per load instead of once per record; empty outside a load.
    struct ItemDefaults {
        bool held = false;
        std::int32_t agent = 0;
        std::string month, kjyf;
    };
    static ItemDefaults CurrentItemDefaults();
    ItemDefaults itemDefaults_;
};

// One entry of a record's check list (its ErrorMsg).
struct CheckEntry {
    bool error = false;  // "Type" "Error"; otherwise a hint
    std::string message;
};
// The entries of a record's check list in order; none for an empty or unreadable list.
std::vector<CheckEntry> CheckEntries(const std::string& errorMsg);

// The category manager's declaration manager; none when it cannot be had.
ComPtr<IYKYJDeclareManager> ItemDeclareManager();
// The same, raising ServiceError ("创建申报管理接口失败！") when there is none.
ComPtr<IYKYJDeclareManager> RequiredDeclareManager();

// While an amended wage month is followed by a month already declared, the cumulative special
// additional deductions of the amended month may no longer change: the next month's return was
// built on them. False for every item but normal wages.
bool WageDeductionsFrozen(const std::string& sdxm);

// Holds the defaults of new records for the life of one load.
class NewItemDefaults {
public:
    explicit NewItemDefaults(TQWT_YKYJ_TaxItemManager& manager);
    ~NewItemDefaults();
    NewItemDefaults(const NewItemDefaults&) = delete;
    NewItemDefaults& operator=(const NewItemDefaults&) = delete;

private:
    TQWT_YKYJ_TaxItemManager& manager_;
};

// A load holds the defaults of its new records.
struct YKYJItemFamily::LoadHold : NewItemDefaults {
    using NewItemDefaults::NewItemDefaults;
};

}  // namespace qwt::wagetax
