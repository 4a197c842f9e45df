#pragma once
// The base of the thirteen non-resident item managers: the state every manager keeps (columns,
// paging, the standing condition, the loaded records, the payees, the cached summary totals), the
// interface's plain operations, and the virtual steps each income type fills in.
//
// A per-type manager derives through BusinessObjectOn<TQWT_FJM_TaxItemManager, its interface>,
// sets ItemClass, SDXM, TempletName and CheckRepeatNsr in its constructor, and supplies the table
// names, its Chinese name, the three write statements and the reading back of its own columns.
//
// The class is split over several sources by concern: base.cpp (state, records, text access,
// totals), base_load.cpp (statements, loading, payees, the in-memory query), base_save.cpp (the
// list save, its report, the month deletion, the summary refresh), base_excel.cpp (import,
// template, export), base_modify.cpp (batch column edit, zero-income records, previous month).
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <unordered_set>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/itemmgr/frame.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/db.h"
#include "kernel/intf/nonres.h"
#include "kernel/intf/nonresmgr.h"
#include "kernel/intf/payees.h"
#include "kernel/rules/collectivepayee.h"

namespace qwt::nonres {

// Error codes beside those of kernel/bo/itemmgr/support.h.
inline constexpr std::int32_t kMgrResidentPayee = 2002033;

// SaveStatement (a statement with its values bound to its "?" placeholders) is the one of
// kernel/bo/itemmgr/support.h.

// Makes a new, empty record of the manager's income type.
using FJMItemMaker = ComPtr<IQWT_FJM_TaxItem> (*)();

// The month's totals of one income item, as the declaration summary keeps them.
struct FJMItemSummary {
    std::int32_t SBRS = 0;  // payees
    std::int32_t SBRC = 0;  // records
    Currency SRE, MSSD, YNSE, YBTSE, YKJSE, YINGKJSE;
};

// A money total of the month's summaries: its column and the clerk's name of it.
struct FJMTotalColumn {
    const char* column;
    const char* label;
};
// The money totals of the month's declaration record, in the order it adds them up; a total past
// the range of money is refused as "申报表的<label>".
inline constexpr FJMTotalColumn kFJMDeclaredTotals[] = {
    {"SRE", "收入额"}, {"YNSE", "应纳税额"}, {"YINGKJSE", "应扣缴税额"}, {"YKJSE", "已扣缴税额"}, {"YBTSE", "应补（退）税额"}};
inline constexpr std::size_t kFJMDeclaredTotalCount = std::size(kFJMDeclaredTotals);
inline constexpr const char* kFJMDeclaredTotalPrefix = "申报表的";

// One income table's rows of a month as the declaration record adds them up, read by the pass a
// save makes over the month after its writes, so that the declaration does not read them again.
struct FJMTableTotals {
    std::string table, month;
    std::int64_t agent = 0;
    std::int32_t withPayee = 0;  // rows with a payee id
    // The distinct payee ids when every row of the table's month is the item's (counted with the
    // item's row), else -1: the declaration then counts the payees over all its tables.
    std::int32_t payees = -1;
    Currency sums[kFJMDeclaredTotalCount];  // in the order of kFJMDeclaredTotals
    // The name of a total past the range of money (empty: none), refused when these totals are
    // taken; the declaration of another month does not take them.
    std::string refused;
};

// Where the managers read their totals and leave them after each save: the declaration summary
// and the month's declaration record, kept by the declaration manager, which sets itself here when
// the library starts. Without one the totals read 0 and a save refreshes nothing beyond its table.
class FJMSummaryStore {
public:
    virtual ~FJMSummaryStore() = default;
    // The summary of (month, item); false with the reason.
    virtual bool Read(const std::string& month, const std::string& sdxm, FJMItemSummary& out, std::string& reason) = 0;
    // Stores the summary of (month, item) inside the caller's transaction; false with the reason.
    virtual bool Write(const std::string& month, const std::string& sdxm, const FJMItemSummary& summary,
                       std::string& reason) = 0;
    // Brings the month's declaration record up to its items after a save, the saved table's
    // totals taken from saved (read by the save; none: every table is read); false with the reason.
    virtual bool Summarize(const FJMTableTotals* saved, std::string& reason) = 0;
    // Whether the month's declaration has been filed normally (no batch edit, zero-income records
    // or copy of the previous month then).
    virtual bool IsDeclared(const std::string& month) = 0;
};
void SetFJMSummaryStore(FJMSummaryStore* store);  // not owned; nullptr to clear
FJMSummaryStore* GetFJMSummaryStore();

// The database with this library's tables in place; raises when there is none.
ComPtr<IDBMechanism> NonresDatabase();

class TQWT_FJM_TaxItemManager;

// What the shared item-manager frame takes from this family.
struct FJMItemFamily {
    using Manager = TQWT_FJM_TaxItemManager;
    using Base = BusinessObject<IQWT_FJM_TaxItemManager>;
    using Item = IQWT_FJM_TaxItem;
    using Items = IQWT_FJM_TaxItems;
    using Condition = IQWT_FJM_TaxQueryCondition;
    static constexpr int kLoadTextEvery = 100;
    static constexpr bool kUpdateMustTouchRow = true;
    static constexpr bool kBatchKeysUpdate = true;
    static ComPtr<IDBMechanism> Database() { return NonresDatabase(); }
    static std::string IncomeMonth();
    // The declaration records a declared month is judged by (declare_schema.cpp checks it is theirs).
    static constexpr const char* kDeclareTable = "QWT_FJM_SBZB";
    static TDateTime NoDate() { return TDateTime(IQWT_FJM_TaxQueryCondition::NoConditionDate); }
    static void NewCondition(Manager& m, ComPtr<Condition>& out);
    static std::int32_t LoadSql(Manager& m, Condition* condition, std::string& sql, BoundValues& values);
    static std::int32_t MakeRecord(Manager& m, ComPtr<Item>& out, const std::string& sdxm);
    static void ReadField(Manager& m, const std::string& name, IDBValue* value, Item* item);
    struct LoadHold;
    static ComPtr<INsrItems> LoadPayees() { return nullptr; }
    static void LinkPayee(Item* item, const std::string& nsrid, INsrItems* payees);
    static ComPtr<INsrItem> PayeeOf(Item* item);
    static void RecordKey(Item* item, std::string& out) { item->GetUniqueKey(out); }
    static bool RecordStatement(Manager& m, Item* item, SaveStatement& out);
    static std::vector<std::string> DropTagKeys() { return {}; }
};

class TQWT_FJM_TaxItemManager : public ItemManagerFrame<FJMItemFamily> {
    QWT_CLASS_NAME(TQWT_FJM_TaxItemManager)
    friend class ItemManagerCore<FJMItemFamily>;
    friend struct FJMItemFamily;
public:
    TQWT_FJM_TaxItemManager();
    ~TQWT_FJM_TaxItemManager() override;

    // ---- the interface, in its order --------------------------------------------------------
    void GetTableName(std::string& out) override = 0;
    void GetBGTableName(std::string& out) override = 0;
    void GetSDXMMC(std::string& out) override { out.clear(); }
    bool GetCheckRepeatNsr() override { return CheckRepeatNsr; }
    void GetTextByCaption(IQWT_FJM_TaxItem* item, const std::string& caption, std::string& out) override;
    void GetTextByColumn(IQWT_FJM_TaxItem* item, int index, std::string& out) override;
    void GetTextByPropName(IQWT_FJM_TaxItem* item, const std::string& propName, std::string& out) override;
    std::int32_t GetTotalRS() override;
    std::int32_t GetTotalRC() override;
    Currency GetTotalSRE() override;
    Currency GetTotalMSSD() override;
    Currency GetTotalYNSE() override;
    Currency GetTotalYBTSE() override;
    Currency GetTotalYKJSE() override;
    Currency GetTotalYingKJSE() override;
    void GetNsrItems(ComPtr<INsrItems>& out) override;
    void GetTempletFileName(std::string& out) override;
    void SetCheckRepeatNsr(bool value) override { CheckRepeatNsr = value; }
    void SetTextByCaption(IQWT_FJM_TaxItem* item, const std::string& caption, const std::string& text) override;
    void SetTextByColumn(IQWT_FJM_TaxItem* item, int index, const std::string& text) override;
    void SetTextByPropName(IQWT_FJM_TaxItem* item, const std::string& propName, const std::string& text) override;
    void AddColumnInfo(IColumnInfo* column) override;
    std::int32_t NewTaxItem(ComPtr<IQWT_FJM_TaxItem>& out, const std::string& sdxm) override;
    void NewTaxItems(ComPtr<IQWT_FJM_TaxItems>& out) override;
    void NewItemsExportInfo(ComPtr<IExportInfo>& out) override;
    void NewQueryCondition(std::int32_t kind, ComPtr<IQWT_FJM_TaxQueryCondition>& out) override;
    std::int32_t UpdateTaxItemBasicData(IQWT_FJM_TaxItem* item, IInterface* reserved, bool flag) override;
    std::int32_t UpdateNsrInfo(const std::string& key, IQWT_FJM_TaxItem* item, std::int32_t rowNo,
                               std::int32_t reserved, bool byNsrId) override;
    std::int32_t QueryNsrInfos(const std::string& options, ComPtr<INsrItems>& list) override;
    std::int32_t Init() override;
    void ResetData() override { Reset(); }
    void Reset() override;
    std::int32_t DownLoadTemplet() override;
    std::int32_t VerifyObject(IQWT_FJM_TaxItem* item, std::string& rowId) override;
    std::int32_t LoadExistData(IQWT_FJM_TaxItem* item, bool& found) override;
    std::int32_t LoadNsrByOption(ComPtr<INsrItems>& list, bool clear, IQWT_FJM_TaxItems* records,
                                 IProgressView* progress, std::int32_t option, const std::string& month) override;
    std::int32_t LoadObjects(ComPtr<IQWT_FJM_TaxItems>& items, bool clear, IQWT_FJM_TaxItems* unmatched,
                             IProgressView* progress, IQWT_FJM_TaxQueryCondition* condition, bool updateNsr) override;
    std::int32_t QueryObjects(ComPtr<IQWT_FJM_TaxItems>& found, IQWT_FJM_TaxItems* source, bool option1, bool option2,
                              IQWT_FJM_TaxQueryCondition* condition, IProgressView* progress) override;
    std::int32_t SaveObjects(IQWT_FJM_TaxItems* items, std::string& command, IProgressView* progress) override;
    std::int32_t SaveObject(IQWT_FJM_TaxItem* item, std::string& command) override;
    std::int32_t MarkEditedSaveType(IQWT_FJM_TaxItem* item) override;
    std::int32_t SaveEditedObject(IQWT_FJM_TaxItem* item) override;
    std::int32_t ExportObjects(IExportInfo* info, IProgressView* progress) override;
    std::int32_t ExportObjects(IExportInfo* info, IColumnInfos* columns, IProgressView* progress) override;
    std::int32_t ExportErrorObjects(IExportInfo* info, IExcelColumnInfoItems* headings,
                                    IProgressView* progress) override;
    std::int32_t ImportExcelObjects(const std::string& fileName, IQWT_FJM_TaxItems* items, IProgressView* progress,
                                    std::string& report, IExcelColumnInfoItems* columns,
                                    IQWT_FJM_TaxItems* failedItems) override;
    std::int32_t ModifyEntireColumn(IQWT_FJM_TaxItems* items, IColumnInfo* column, IProgressView* progress,
                                    const std::string& expression, const std::string& value) override;
    std::int32_t GenerateZeroSRObjects(INsrItems* payees, IQWT_FJM_TaxItems* target, IProgressView* progress,
                                       const std::string& options) override;
    std::int32_t ClearMemItems() override;
    bool IsSupportSDXM(const std::string& sdxm) override { return sdxm == SDXM; }

    // Copies the previous month's records into the month sdyf (reached through the wage type's
    // interface; a per-type class that declares it forwards here). 6 when nothing was copied.
    virtual std::int32_t ImportFromPreMonth(const std::string& sdyf, std::string& report, IProgressView* progress,
                                            IQWT_FJM_TaxItems* target);

    // ---- the virtual steps of the income types ------------------------------------------------
    // Stored value to display text, and display or imported text into the record (true when the
    // value was set here; otherwise the plain property setter takes it).
    virtual void DoGetTextByColumn(const std::string& value, IColumnInfo* column, std::string& out);
    virtual bool DoSetTextByColumn(IQWT_FJM_TaxItem* item, IColumnInfo* column, const std::string& text);
    virtual std::int32_t DoUpdateTaxItemBasicData(IQWT_FJM_TaxItem*, IInterface*, bool) { return 0; }
    virtual std::int32_t DoInitColumnInfos();
    // The column file's name without ".dat" (the table name unless the type names another).
    virtual void GetColumnConfigName(std::string& out) { GetTableName(out); }
    virtual std::int32_t DoNewTaxItem(ComPtr<IQWT_FJM_TaxItem>& out, const std::string& code);
    // Matches a record to its payee (see UpdateNsrInfo); 0 matched, -1 not, the reason in the
    // record's error list and the error information.
    virtual std::int32_t DoUpdateNsrInfo(const std::string& key, IQWT_FJM_TaxItem* item, std::int32_t rowNo,
                                         std::int32_t reserved, bool byNsrId);
    // UpdateNsrInfo for the payee of document type and number the caller has found in the
    // register already: the record is matched to it without a second look-up. The collective ids
    // are the caller's, read once for its run.
    std::int32_t UpdateFoundNsrInfo(const std::string& documentType, const std::string& number, INsrItem* payee,
                                    IQWT_FJM_TaxItem* item, std::int32_t rowNo, const CollectivePayeeIds& collective);
    // 0 when the payee may have records of this type; -1 with the failing property and the reason.
    virtual std::int32_t DoFilterNsr(INsrItem* payee, std::string& propName, IQWT_FJM_TaxItem* item);
    // Appends the condition's restrictions to where (" AND ..." with "?" placeholders, their values
    // to values); joinPayees tells the caller to join the staff register as "n".
    virtual std::int32_t DoGetQueryWhere(std::string& where, BoundValues& values, const std::string& options,
                                         IQWT_FJM_TaxQueryCondition* condition, bool& joinPayees);
    virtual std::int32_t DoGetLoadSQL(SaveStatement& out, const std::string& options,
                                      IQWT_FJM_TaxQueryCondition* condition);
    // The statement of one record by its tag's SAVETYPE; empty for any other value.
    virtual std::int32_t DoGetSQL(SaveStatement& out, IQWT_FJM_TaxItem* item);
    // The three write statements of one record (empty in the base). A record of another type
    // leaves the statement empty with error 1000001 naming the builder.
    virtual void GetInsertSQL(IQWT_FJM_TaxItem*, SaveStatement& out) { out = {}; }
    virtual bool GetDeleteSQL(IQWT_FJM_TaxItem*, SaveStatement& out) {
        out = {};
        return false;
    }
    virtual void GetUpdateSQL(IQWT_FJM_TaxItem*, SaveStatement& out) { out = {}; }
    // Copies one column of the loaded row into the record: the base the common columns, a type
    // calls it first and then copies its own.
    virtual void DoReadItemField(const std::string& field, IDBValue* value, IQWT_FJM_TaxItem* item);
    virtual std::int32_t DoSaveObjects(IQWT_FJM_TaxItems* items, std::string& command, IProgressView* progress);
    // Marks each record's SAVETYPE (INSERT becomes UPDATE for a key stored or met before).
    virtual std::int32_t DoLoadObjects(ComPtr<IQWT_FJM_TaxItems>& items, bool clear, IQWT_FJM_TaxItems* unmatched,
                                       IProgressView* progress, IQWT_FJM_TaxQueryCondition* condition,
                                       bool updateNsr);
    virtual std::int32_t DoBeforeSaveObjects(const std::string& saveType, IQWT_FJM_TaxItems* items,
                                             std::string& command, IProgressView* progress);
    virtual std::int32_t DoAfterSaveObjects(IQWT_FJM_TaxItems*, std::string&, IProgressView*) { return 0; }
    virtual void DoAfterImportItem(IQWT_FJM_TaxItem*) {}
    virtual void DoBeforeModifyColumn(IQWT_FJM_TaxItem*, const std::string&) {}
    virtual void DoBeforeImportItem(IQWT_FJM_TaxItem*) {}
    virtual void DoAfterModifyColumn(IQWT_FJM_TaxItem*, const std::string&) {}
    // The copy of the previous month's records; -1 in the base.
    virtual std::int32_t DoImportFromPreMonth(const std::string& sdyf, std::string& report, IProgressView* progress,
                                              IQWT_FJM_TaxItems* target);
    // The payees without a record (option 0), with zero income (1) or with income (2) in the month.
    virtual std::int32_t DoLoadNsrZeroData(ComPtr<INsrItems>& list, bool clear, IQWT_FJM_TaxItems* records,
                                           IProgressView* progress, const std::string& month, std::int32_t option);
    // The month's payees that DoFilterNsr refuses.
    virtual std::int32_t DoLoadNsrUnNormal(ComPtr<INsrItems>& list, bool clear, IQWT_FJM_TaxItems* records,
                                           IProgressView* progress, const std::string& month);
    // The item codes this manager covers: 1 with codes the one code, else the count with codes a
    // comma-separated list (unquoted: every use binds them).
    virtual std::int32_t GetSDXMList(std::string& codes) {
        codes = SDXM;
        return 1;
    }
    virtual bool CheckSDXM(std::string&) { return true; }
    // Picks from the loaded records of a payee the one that is item's (LoadExistData); the base
    // copies the first.
    virtual std::int32_t DoFilterLoadedList(IQWT_FJM_TaxItem* item, IQWT_FJM_TaxItems* loaded, bool& found);
    virtual bool CanImportFromPreMonth() { return false; }
    // Refreshes the summary of the item for the current month and the month's declaration record
    // (inside the save's transaction), from one pass over the month's rows of the item's table.
    virtual std::int32_t UpdateSBCB();
    // The guard of the batch edit, the zero-income records and the copy: Init when needed, and
    // error 2002004 when the month is declared. 0 or -1.
    std::int32_t RefuseDeclaredMonth(const std::string& month);

    // ---- helpers the types use ------------------------------------------------------------------
    // " AND SDXM=?" or " AND SDXM IN (?,...)" with its values: the item filter of every statement
    // that selects, totals or deletes the type's rows.
    void GetSDXMCondition(std::string& sql, BoundValues& values);
    // The same filter as a predicate of its own ("SDXM=?" or "SDXM IN (?,...)").
    void GetSDXMPredicate(std::string& sql, BoundValues& values);
    // Runs one statement and the summary refresh in one transaction (inside a caller's); 0, or -1
    // with the reason. An empty statement, or an UPDATE that touched no row, is refused
    // rather than counted as saved.
    std::int32_t SaveStatementOfRecord(const SaveStatement& statement, const std::string& saveType);
    // The month deletion behind DELFFYF and DELETEBySJLY; range "from,to" of data sources or blank.
    std::int32_t DoDeleteObjectsBySDYF(const std::string& month, const std::string& range, IProgressView* progress);
    // The keys of the month's stored rows (see DoBeforeSaveObjects).
    std::int32_t CreateSaveFilter(std::unordered_set<std::string>& keys, IProgressView* progress);
    std::int32_t DoSaveObjectsByList(IQWT_FJM_TaxItems* items, std::string& command, IProgressView* progress);
    // The payee ids of the month's rows (with an SQL tail such as a GROUP BY), in row order.
    std::int32_t GetNsrListFromDB(std::vector<std::string>& ids, const std::string& month, IProgressView* progress,
                                  const std::string& tail);

    // The current agent and months, read once for a pass over many rows while a PeriodHold lives.
    class PeriodHold {
    public:
        explicit PeriodHold(TQWT_FJM_TaxItemManager& m);
        ~PeriodHold();
        PeriodHold(const PeriodHold&) = delete;
        PeriodHold& operator=(const PeriodHold&) = delete;

    private:
        TQWT_FJM_TaxItemManager& m_;
        bool outer_;
    };
    std::string IncomeMonth();
    std::string WithholdingMonth();

protected:
    // ---- state --------------------------------------------------------------------------------
    bool TotalsStale = true;
    bool HaveSummary = false;
    FJMItemSummary Summary;
    TDateTime QSRQDefault, ZZRQDefault;
    std::string QSRQMonth;                // the month the two defaults belong to
    FJMItemMaker ItemClass = nullptr;     // set by the type's constructor
    ComPtr<INsrItems> NsrItems;
    std::string TempletExtension = "xlsx";  // the templates are workbooks of the shared template tool
    bool CheckRepeatNsr = false;          // one record per payee and month

private:
    struct HeldPeriod {
        bool held = false;
        std::int32_t agent = 0;
        std::string sdyf, kjyf;
    };
    HeldPeriod Held;
    std::int32_t AgentOfNewRecords();
    // The record given its payee and checked against the type's payee rule (DoFilterNsr).
    std::int32_t matchPayee(INsrItem* payee, IQWT_FJM_TaxItem* item, std::int32_t rowNo);
    class FJMSheetImport;  // the spreadsheet import's steps (base_excel.cpp)
    // Fetches the summary when it is stale; false when none can be had (0 totals).
    bool CurrentSummary();
    // The month's rows of the item's table in one pass: the item's summary and the table's totals
    // for the declaration record. 0, or -1 with the reason.
    std::int32_t ReadSavedMonth(FJMItemSummary& item, FJMTableTotals& table);
    // Whether the list's records name each payee once and the month holds none of the table's rows
    // yet (then no payee has two rows of the month after an insert of the list). 0, or -1 with the
    // reason when the month cannot be read.
    std::int32_t TellPayeesSavedOnce(IQWT_FJM_TaxItems* items, bool& once);
    bool PayeesSavedOnce = false;  // told by the list save running, for its summary
    std::int32_t DoQueryNsrInfos(const std::string& options, ComPtr<INsrItems>& list);
};

// A load holds the current agent and months for its rows.
struct FJMItemFamily::LoadHold : TQWT_FJM_TaxItemManager::PeriodHold {
    using PeriodHold::PeriodHold;
};

}  // namespace qwt::nonres
