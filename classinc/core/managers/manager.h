#pragma once
// The base of the four classified-income item managers: the state every manager keeps (columns,
// paging, the standing condition, the loaded records, the payees, six cached month totals), the
// interface's operations, and the virtual steps a family may change. A family passes its
// description (names, column file, income-item codes, record class); the four families share one
// detail table and are told apart by their codes.
//
// The class is split over several sources by concern: manager.cpp (state, records, cell texts,
// totals, payees), manager_load.cpp (statements, loading, the in-memory query), manager_save.cpp
// (the save and its report, the month deletion), manager_import.cpp (the two imports and the
// exports), manager_modify.cpp (the whole-column edit).
#include <cstdint>
#include <string>
#include <unordered_map>
#include <vector>

#include "kernel/bo/businessobject.h"
#include "kernel/bo/itemmgr/frame.h"
#include "kernel/bo/itemmgr/support.h"
#include "kernel/db/sqlbind.h"
#include "kernel/intf/classincmgr.h"
#include "kernel/intf/db.h"
#include "kernel/intf/dicts.h"
#include "kernel/intf/payees.h"
#include "classinc/core/records/declareinfo.h"

namespace qwt::classinc {

inline constexpr const char* kFLSDBackupTable = "QWT_FLSD_MXBBG";

// Error codes beside those of kernel/bo/itemmgr/support.h.
inline constexpr std::int32_t kFLSDDeclared = 2002003;        // import of a declared month
inline constexpr std::int32_t kFLSDDeclaredEdit = 2002004;    // column edit of a declared month
inline constexpr std::int32_t kFLSDNoStatement = 2002005;     // no field to set, or no key to find a row
inline constexpr std::int32_t kFLSDNoSaveType = 2002010;
inline constexpr std::int32_t kFLSDOpenFailed = 2002018;
inline constexpr std::int32_t kFLSDMustImport = 2002021;
inline constexpr std::int32_t kFLSDBadOperator = 2002040;
inline constexpr std::int32_t kFLSDNoColumn = 2002041;
inline constexpr std::int32_t kFLSDBadKey = 2002046;
inline constexpr std::int32_t kFLSDDatabase = 1000002;

// The reader of one income-item code of the dictionary.
using SDXMReader = void (ISDXMCodeDict::*)(std::string&);
// Makes a new, empty record of a family.
using FLSDItemMaker = ComPtr<IQWT_FLSD_TaxItem> (*)();

// What a family tells the base: its names, its column file, its codes in order (the default among
// them), codes it accepts beside them, and its record class.
struct FLSDFamily {
    const char* className;  // "TQWT_FLSD_TaxItemManagerLGH", the trace and error tag
    // The short name and the caption; a null reader takes the text, a reader the dictionary's name.
    const char* name;
    SDXMReader nameReader;
    const char* caption;
    const char* columnFile;
    std::vector<SDXMReader> codes;
    SDXMReader defaultCode;
    std::vector<SDXMReader> alsoAccepted;
    FLSDItemMaker maker;
};

// The database with this library's tables in place; raises when there is none.
ComPtr<IDBMechanism> ClassincDatabase();

class TQWT_FLSD_TaxItemManager;

// What the shared item-manager frame is told of this family.
struct FLSDItemFamily {
    using Manager = TQWT_FLSD_TaxItemManager;
    using Base = BusinessObject<IQWT_FLSD_TaxItemManager>;
    using Item = IQWT_FLSD_TaxItem;
    using Items = IQWT_FLSD_TaxItems;
    using Condition = IQWT_FLSD_TaxQueryCondition;
    static constexpr int kLoadTextEvery = 100;
    static constexpr bool kUpdateMustTouchRow = true;
    static constexpr bool kBatchKeysUpdate = true;
    static ComPtr<IDBMechanism> Database() { return ClassincDatabase(); }
    static std::string IncomeMonth();
    static constexpr const char* kDeclareTable = kFLSDDeclareTable;
    static TDateTime NoDate() { return TDateTime(IQWT_FLSD_TaxQueryCondition::NoConditionDate); }
    // The statement of a record by its SAVETYPE, from the plans of the save under way.
    static bool RecordStatement(Manager& m, Item* item, SaveStatement& out);
    static std::vector<std::string> DropTagKeys() { return {}; }
    static ComPtr<INsrItem> PayeeOf(Item* item) {
        ComPtr<INsrItem> payee;
        item->GetNsrItem(payee);
        return payee;
    }
};

class TQWT_FLSD_TaxItemManager : public ItemManagerFrame<FLSDItemFamily> {
    friend class ItemManagerCore<FLSDItemFamily>;
    friend struct FLSDItemFamily;

public:
    explicit TQWT_FLSD_TaxItemManager(const FLSDFamily& family);
    ~TQWT_FLSD_TaxItemManager() override;
    const char* ClassName() const override { return family_.className; }

    // ---- the interface, in its order ------------------------------------------------------------
    void GetTableName(std::string& out) override { out = "QWT_FLSD_MXB"; }
    void GetBGTableName(std::string& out) override { out = kFLSDBackupTable; }
    void GetSDXMName(std::string& out) override;
    void GetDisplayValueByCaption(IQWT_FLSD_TaxItem* item, const std::string& caption, std::string& out) override;
    void GetDisplayValue(IQWT_FLSD_TaxItem* item, int index, std::string& out) override;
    void GetDisplayValueByProp(IQWT_FLSD_TaxItem* item, const std::string& propName, std::string& out) override;
    std::int32_t GetRS() override;
    Currency GetSRE() override;
    Currency GetYNSE() override;
    Currency GetYINGKJSE() override;
    Currency GetYKJSE() override;
    Currency GetYBTSE() override;
    void GetSDXMFullName(std::string& out) override;
    bool CanDeclare() override { return true; }
    void GetNsrInfos(ComPtr<INsrItems>& out) override;
    void SetDisplayValueByCaption(IQWT_FLSD_TaxItem* item, const std::string& caption, const std::string& text) override;
    void SetDisplayValue(IQWT_FLSD_TaxItem* item, int index, const std::string& text) override;
    void SetDisplayValueByProp(IQWT_FLSD_TaxItem* item, const std::string& propName, const std::string& text) override;
    void AddColumnInfo(IColumnInfo* column) override;
    std::int32_t NewTaxItem(ComPtr<IQWT_FLSD_TaxItem>& item) override;
    void NewTaxItems(ComPtr<IQWT_FLSD_TaxItems>& out) override;
    void NewExportInfo(ComPtr<IExportInfo>& out) override;
    void NewQueryCondition(std::int32_t unused, ComPtr<IQWT_FLSD_TaxQueryCondition>& out) override;
    std::int32_t UpdateTaxItemBasicData(ComPtr<IInterface>& item, IInterface* other, bool flag) override;
    std::int32_t UpdateNsrInfo(const std::string& key, IQWT_FLSD_TaxItem* item, bool byNsrId, std::int32_t unused,
                               std::int32_t rowNo) override;
    std::int32_t LoadExistData(IQWT_FLSD_TaxItem* item, bool& found) override;
    std::int32_t QueryNsrInfos(const std::string& filter, ComPtr<INsrItems>& list) override;
    std::int32_t Init() override;
    void ReSet() override { Reset(); }
    void Reset() override;
    std::int32_t VerifyObject(IQWT_FLSD_TaxItem* item, std::string& caption, std::string& params) override;
    std::int32_t LoadObjects(ComPtr<IQWT_FLSD_TaxItems>& items, bool clear, bool updateNsr,
                             IQWT_FLSD_TaxQueryCondition* condition, IProgressView* progress,
                             IQWT_FLSD_TaxItems* errors) override;
    std::int32_t QueryObjects(ComPtr<IQWT_FLSD_TaxItems>& found, IQWT_FLSD_TaxItems* source, bool option1,
                              bool option2, IQWT_FLSD_TaxQueryCondition* condition, IProgressView* progress) override;
    std::int32_t SaveObjects(IQWT_FLSD_TaxItems* items, std::string& params, IProgressView* progress) override;
    std::int32_t ExportObjects(IExportInfo* info, IProgressView* progress) override;
    std::int32_t ExportObjects(IExportInfo* info, IColumnInfos* columns, IProgressView* progress) override;
    std::int32_t ImportObjects(ComPtr<IQWT_FLSD_TaxItems>& items, const std::string& fileName,
                               IProgressView* progress) override;
    std::int32_t ModifyEntireColumn(IQWT_FLSD_TaxItems* items, const std::string& op, const std::string& caption,
                                    const std::string& operand, IProgressView* progress) override;
    std::int32_t GetTotalYNSE(const std::string& month, Currency& total, const std::string& unused) override;
    std::int32_t GetTotalYBTSE(const std::string& month, Currency& total, const std::string& unused) override;
    std::int32_t GetTotalSRE(const std::string& month, Currency& total, const std::string& unused) override;
    std::int32_t GetTotalRS(const std::string& month, std::int32_t& total, const std::string& unused) override;
    bool GetUseSaveFilter() override { return UseSaveFilter; }
    void SetUseSaveFilter(bool value) override { UseSaveFilter = value; }
    std::int32_t ImportExcelObjects(const std::string& fileName, IQWT_FLSD_TaxItems* correct,
                                    IQWT_FLSD_TaxItems* faulty, IExcelColumnInfoItems* mapping, std::string& rowKeys,
                                    IProgressView* progress) override;
    std::int32_t ExportErrorObjects(IExportInfo* info, IExcelColumnInfoItems* mapping,
                                    IProgressView* progress) override;
    std::int32_t MarkEditedSaveType(IQWT_FLSD_TaxItem* item) override { return MarkEditedSaveTypeFrame(item); }
    std::int32_t SaveEditedObject(IQWT_FLSD_TaxItem* item) override;

    // Totals outside the interface's slots.
    std::int32_t GetTotalYINGKJSE(const std::string& month, Currency& total, const std::string& unused);
    std::int32_t GetTotalYKJSE(const std::string& month, Currency& total, const std::string& unused);

    // ---- the virtual steps ----------------------------------------------------------------------
    // The stored text as a cell shows it.
    virtual void DoFormatDisplayValue(const std::string& value, IColumnInfo* column, std::string& out);
    // Converts and stores a cell's text when the column needs it; false leaves the text to the
    // plain property setter. Raises std::runtime_error for a text it refuses.
    virtual bool DoConvertImportValue(IQWT_FLSD_TaxItem* item, IColumnInfo* column, const std::string& text);
    virtual std::int32_t DoInitColumnInfos();
    virtual std::int32_t DoNewTaxItem(ComPtr<IQWT_FLSD_TaxItem>& out, const std::string& code);
    virtual std::int32_t DoUpdateNsrInfo(const std::string& key, IQWT_FLSD_TaxItem* item, bool byNsrId,
                                         std::int32_t rowNo);
    // 0 when the payee may have records; -1 with the field and the reason in the error info.
    virtual std::int32_t DoFilterNsr(INsrItem* payee, std::string& field);
    // Appends the condition's restrictions (" AND ..." with "?" placeholders, values bound).
    virtual std::int32_t DoGetQuerySQL(std::string& where, BoundValues& values, IQWT_FLSD_TaxQueryCondition* condition,
                                       bool& joinPayees);
    // The family's codes, quoted and joined by commas, and their count.
    virtual std::int32_t GetSDXMList(std::string& list);
    virtual bool IsOwnSDXM(const std::string& code);

    // ---- the steps the sources share --------------------------------------------------------------
    // The family's codes as the dictionary gives them now, in order.
    std::vector<std::string> SDXMCodes() const;
    // " AND SDXM = ?" or " AND SDXM IN (?,...)" over the family's codes, the values appended.
    std::string SDXMFilter(BoundValues& values, const std::string& prefix = "");
    // The same as the frame asks for it, and the family's name under the frame's word for it.
    void GetSDXMCondition(std::string& sql, BoundValues& values) { sql = SDXMFilter(values); }
    void GetSDXMMC(std::string& out) { GetSDXMName(out); }
    // The load statement of a condition: the records, or the totals "TotalSRE", "TotalYBTSE".
    std::int32_t DoGetLoadSQL(SaveStatement& out, const std::string& params, bool totalsOnly,
                              IQWT_FLSD_TaxQueryCondition* condition);
    // The insert, update and delete statements of the column set, built once per save: each with
    // the properties (or fixed defaults) its "?" placeholders take, in order.
    struct StatementPlan {
        struct Binding {
            std::string prop;  // empty: the fixed value
            int index = -1;    // the property's position in the family's records
            char letter = 's';
            std::string fixed;
        };
        std::string sql;
        std::vector<Binding> bindings;
        int propCount = 0;  // the family's records' property count, telling a record of its class
    };
    struct SavePlans {
        StatementPlan insert, update, remove;
        std::string error;  // why the update or delete cannot be had (no field, no key column)
    };
    void BuildSavePlans(bool backup, SavePlans& out);
    // A record's values for a plan's placeholders.
    static BoundValues BindRecord(const StatementPlan& plan, IQWT_FLSD_TaxItem* item);
    // A column default with its placeholders (%KJYWRID%, %KJYWRBM%, %SDYF%, %ZCYF%, %KJYF%) filled.
    std::string ExpandFieldDef(const std::string& def);
    // The declaration manager of the family and its month.
    ComPtr<IQWT_DeclareManager> DeclareManager();
    std::string IncomeMonth();
    bool MonthDeclared();
    // The month total of a column (or the payee count); 0 or -1 with the reason.
    std::int32_t MonthTotal(const char* operation, const char* select, const char* failure, const std::string& month,
                            double& total);
    std::int32_t DoDeleteObjectsBySDYF(const std::string& month, const std::string& range, IProgressView* progress);

protected:
    // ---- state ------------------------------------------------------------------------------------
    const FLSDFamily& family_;
    bool UseSaveFilter = false;
    // The six cached totals of the current income month, in the order RS, SRE, YNSE, YKJSE,
    // YINGKJSE, YBTSE: each with its value, month and dirty flag.
    struct CachedTotal {
        bool dirty = true;
        std::string month;
        double value = 0;
    };
    CachedTotal Totals[6];
    double CachedTotalOf(int which);
    // The frame's AllItems is this paged list (made by the first Init), its PageItems the page.
    ComPtr<IQWT_FLSD_QueryTaxItems> QueryTaxItems;
    ComPtr<INsrItems> NsrInfos;
    SavePlans Plans;  // the statements of the save under way

public:
    // The month, withholding month, period and rates new records take, worked out once for a pass
    // over many rows (an import, a load) while a PassHold lives.
    class PassHold {
    public:
        explicit PassHold(TQWT_FLSD_TaxItemManager& m);
        ~PassHold();
        PassHold(const PassHold&) = delete;
        PassHold& operator=(const PassHold&) = delete;

    private:
        TQWT_FLSD_TaxItemManager& m_;
        bool outer_;
    };

protected:
    struct HeldPass {
        bool on = false;
        std::string month, kjyf;
        TDateTime first, last;
        std::unordered_map<std::string, Currency> rates;  // by item code
    };
    HeldPass Held;
    void NewRecordPeriod(std::string& month, std::string& kjyf, TDateTime& first, TDateTime& last);

private:
    class FLSDSheetImport;  // the mapped import's steps (manager_import.cpp)
    std::int32_t DoQueryNsrInfos(const std::string& filter, ComPtr<INsrItems>& list, bool processMessages);
    std::int32_t DoLoadObjects(ComPtr<IQWT_FLSD_TaxItems>& items, bool clear, bool updateNsr,
                               IQWT_FLSD_TaxQueryCondition* condition, IProgressView* progress,
                               IQWT_FLSD_TaxItems* errors);
    std::int32_t DoSaveObjects(IQWT_FLSD_TaxItems* items, const std::string& params, IProgressView* progress);
    std::int32_t UpdateSBCB();  // the month's declaration record summed up again
    std::int32_t DoImportObjects(ComPtr<IQWT_FLSD_TaxItems>& items, const std::string& fileName,
                                 IProgressView* progress);
    std::int32_t DoModifyEntireColumn(IQWT_FLSD_TaxItems* items, const std::string& op, const std::string& caption,
                                      const std::string& operand, IProgressView* progress);
    // Marks the records' SAVETYPE for a save of saveType (the save filter turns a stored payee's
    // INSERT into an UPDATE of the stored row).
    std::int32_t MarkFLSDSaveTypes(IQWT_FLSD_TaxItems* items, const std::string& saveType, IProgressView* progress);
    // The stored rows of the month: "agent_payee_month_item" to the row's WYID.
    std::int32_t CreateSaveFilter(std::unordered_map<std::string, std::string>& keys, IProgressView* progress);
    // The new-record event of the paged list.
    std::int32_t OnNewQueryItem(ComPtr<IQWT_FLSD_TaxItem>& out, const std::string& sdxm, std::string& error,
                                std::int32_t updateNsr, const std::string& nsrid);
    // The header hash of a workbook's first row (h * 131 + byte); false with the reason.
    bool GetTemplateHash(const std::string& fileName, std::uint32_t& hash, std::string& message);
    bool CheckTemplateFile(const std::string& fileName, std::string& message);
    // Marks a record after a failed payee update: the error info copied, one error entry.
    void MarkRecord(IQWT_FLSD_TaxItem* item, const std::string& prop, const std::string& message, std::int32_t rowNo);
};

// The message of an error information (empty for none).
inline std::string ErrorTextOf(IErrorInfo* error) {
    std::string text;
    if (error) error->GetErrorMsg(text);
    return text;
}

// Records of an item list as records (none for another kind of entry).
ComPtr<IQWT_FLSD_TaxItem> FLSDRecordAt(IItems* items, int index);

}  // namespace qwt::classinc
