#pragma once
// Comprehensive-income withholding (wagetaxcore): the root category manager, the shared
// declaration record, and the managers the category manager hands out (item managers,
// declaration, schedules, export, previous-period amounts). Operations in slot order.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/declaredesk.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/excelcolumns.h"
#include "kernel/intf/servicefactory.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

// Declared with the income-item records and the calculation records.
struct IQWT_YKYJ_TaxItem;
struct IQWT_YKYJ_TaxItems;
struct IYKYJCalcItem;
struct IYKYJCalcItems;
struct IYKYJCalcFilter;
struct IYKYJPreviousTaxItems;
struct INsrItems;
// The attached schedules' managers, each declared with its records.
struct IQWT_YKYJ_JMXXManager;
struct IQWT_YKYJ_SYJKBXManager;
struct IQWT_YKYJ_SYYLBXManager;
// The insurance platform's credential and health insurance managers (kernel/intf/schedzbx.h).
struct IQWT_YKYJ_ZBXZDDKManager;
struct IQWT_YKYJ_ZBXSYJKBXManager;
// The insurance platform's pension manager (kernel/intf/schedzbxyl.h).
struct IQWT_YKYJ_ZBXSYYLBXManager;
// The findings of the checks before a send, the per-item totals of a return and the calculation
// step's question (end of this header).
struct IQWT_DeclareFindings;
struct IQWT_DeclareItemTotals;
struct IYKYJCalcQuestions;

// ---- item managers -----------------------------------------------------------------------------

// The filter of an item manager's records; a new one covers the declaration month, with empty
// texts, the smallest date (no date filter) and -1 (no filter) in SRE_Q, SRE_Z and SL. The
// operations follow those of the kernel condition in this order.
struct IQWT_YKYJ_TaxQueryCondition : virtual IQueryCondition {
    static constexpr Guid IID = Guid::parse("{E0F67CFE-17DC-4467-8A0A-C91CA57AAB78}");
    using Parent = IQueryCondition;
    virtual void GetSDXM(std::string& out) = 0;
    virtual TDateTime GetQSRQ() = 0;
    virtual TDateTime GetZZRQ() = 0;
    virtual void GetNSRID(std::string& out) = 0;
    virtual void GetSDYF_Q(std::string& out) = 0;
    virtual void GetSDYF_Z(std::string& out) = 0;
    virtual Currency GetSRE_Q() = 0;
    virtual Currency GetSRE_Z() = 0;
    virtual void SetSDXM(const std::string& value) = 0;
    virtual void SetQSRQ(TDateTime value) = 0;
    virtual void SetZZRQ(TDateTime value) = 0;
    virtual void SetNSRID(const std::string& value) = 0;
    virtual void SetSDYF_Q(const std::string& value) = 0;
    virtual void SetSDYF_Z(const std::string& value) = 0;
    virtual void SetSRE_Q(Currency value) = 0;
    virtual void SetSRE_Z(Currency value) = 0;
    // Back to the declaration month and no filters; SDXM is emptied only when asked, WYID kept.
    virtual void ResetCondition(bool clearSDXM) = 0;
    virtual void GetWYID(std::string& out) = 0;
    virtual void SetWYID(const std::string& value) = 0;
    virtual Currency GetSL() = 0;
    virtual void SetSL(Currency value) = 0;

protected:
    ~IQWT_YKYJ_TaxQueryCondition() = default;
};

// Load kinds of LoadNsrByOption.
enum class TNsrLoadKind : std::int32_t { NoRecord = 0, ZeroIncome = 1, WithIncome = 2, Abnormal = 5 };

// One manager per comprehensive-income item; each item's own interface below derives from this
// one and keeps every operation in this order. Integer results: 0 done, -1 with the reason in
// the error information (code 1 a message for the user, 2 the path of a report file, 1000001 a
// caught exception), 6 where nothing was left to do. A null progress view is allowed.
struct IQWT_YKYJ_TaxItemManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{56C7CF95-AB28-47E1-B441-4E1DF7BC5402}");
    using Parent = IBusinessObject;
    virtual void GetColumnInfos(ComPtr<IColumnInfos>& out) = 0;
    virtual void GetTableName(std::string& out) = 0;    // the detail table ("QWT_YKYJ_GZXJB", ...)
    virtual void GetBGTableName(std::string& out) = 0;  // its amendment backup (name + "BG")
    virtual void GetSDXM(std::string& out) = 0;         // the income-item code
    virtual void GetSDXMMC(std::string& out) = 0;       // its Chinese name
    virtual bool IsInitialized() = 0;
    virtual void GetPageInfo(ComPtr<IPageInfo>& out) = 0;
    virtual void GetQueryCondition(ComPtr<IQWT_YKYJ_TaxQueryCondition>& out) = 0;
    virtual void GetAllTaxItems(ComPtr<IQWT_YKYJ_TaxItems>& out) = 0;   // every record loaded
    virtual void GetPageTaxItems(ComPtr<IQWT_YKYJ_TaxItems>& out) = 0;  // those of the current page
    virtual void GetTextByCaption(IQWT_YKYJ_TaxItem* item, const std::string& caption, std::string& out) = 0;
    virtual void GetTextByColumn(IQWT_YKYJ_TaxItem* item, int index, std::string& out) = 0;
    virtual void GetTextByPropName(IQWT_YKYJ_TaxItem* item, const std::string& propName, std::string& out) = 0;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    // The item's row of the declaration sub-table for the current month.
    virtual std::int32_t GetSBCBSBRS() = 0;  // distinct payees
    virtual std::int32_t GetSBCBSBRC() = 0;  // records
    virtual Currency GetSBCBSRE() = 0;
    virtual Currency GetSBCBMSSD() = 0;
    virtual Currency GetSBCBKCJJCHJ() = 0;
    virtual void GetNsrInfos(ComPtr<INsrItems>& out) = 0;  // the payees this item may have, queried once
    virtual void SetSDXM(const std::string& value) = 0;
    virtual void SetTextByCaption(IQWT_YKYJ_TaxItem* item, const std::string& caption, const std::string& text) = 0;
    virtual void SetTextByColumn(IQWT_YKYJ_TaxItem* item, int index, const std::string& text) = 0;
    virtual void SetTextByPropName(IQWT_YKYJ_TaxItem* item, const std::string& propName, const std::string& text) = 0;
    virtual void AddColumnInfo(IColumnInfo* column) = 0;
    virtual std::int32_t NewTaxItem(ComPtr<IQWT_YKYJ_TaxItem>& out, const std::string& sdxm) = 0;
    virtual void NewTaxItems(ComPtr<IQWT_YKYJ_TaxItems>& out) = 0;  // empty, bound to the table
    virtual void NewExportInfo(ComPtr<IExportInfo>& out) = 0;       // with an empty record list
    virtual void NewQueryCondition(ComPtr<IQWT_YKYJ_TaxQueryCondition>& out) = 0;  // the current month
    // Matches a record to its payee: by payee id when byNsrId is non-zero, else by a key
    // "<document type>_<document number>"; rowNo goes into the record's error entries.
    virtual std::int32_t UpdateNsrInfo(const std::string& key, IQWT_YKYJ_TaxItem* item, std::int32_t rowNo,
                                       std::int32_t reserved, std::int32_t byNsrId) = 0;
    // The staff register's payees matching a key-value option text that may have this item.
    virtual std::int32_t QueryNsrInfos(const std::string& options, ComPtr<INsrItems>& list) = 0;
    virtual std::int32_t Init() = 0;
    virtual void ResetQuery() = 0;    // as ResetObjects
    virtual void ResetObjects() = 0;  // empties the lists and resets the standing condition
    virtual std::int32_t DownLoadTemplet() = 0;
    virtual std::int32_t VerifyObject(IQWT_YKYJ_TaxItem* item, const std::string& options) = 0;
    // Copies the stored record of the same payee (and WYID) of the current month into item.
    virtual std::int32_t LoadExistData(IQWT_YKYJ_TaxItem* item, bool& found) = 0;
    // Payees of a load kind (TNsrLoadKind) for a month ("yyyyMM", empty for the current one); the
    // ids come from records when given, else from the table.
    virtual std::int32_t LoadNsrByOption(ComPtr<INsrItems>& list, bool clear, IQWT_YKYJ_TaxItems* records,
                                         IProgressView* progress, std::int32_t kind, const std::string& sdyf) = 0;
    // A null list is made; a null condition means the current month. With checkPayees a record
    // whose payee does not pass goes to rejected (when given) instead.
    virtual std::int32_t LoadObjects(ComPtr<IQWT_YKYJ_TaxItems>& items, bool clear, IQWT_YKYJ_TaxItems* rejected,
                                     IProgressView* progress, IQWT_YKYJ_TaxQueryCondition* condition,
                                     bool checkPayees) = 0;
    // Appends the records of source that match the condition to result (made when null).
    virtual std::int32_t QueryObjects(ComPtr<IQWT_YKYJ_TaxItems>& result, IQWT_YKYJ_TaxItems* source,
                                      IProgressView* progress, IQWT_YKYJ_TaxQueryCondition* condition, bool option1,
                                      bool option2) = 0;
    // options: "SAVETYPE=INSERT|UPDATE|DELETE|DELFFYF|DELETEBySJLY;DELSDYF=yyyyMM;DELSJLY=from,to;".
    // 0 done (a list save leaves code 2 and the report's path), 6 nothing to save, -1 failed.
    virtual std::int32_t SaveObjects(IQWT_YKYJ_TaxItems* items, const std::string& options,
                                     IProgressView* progress) = 0;
    // One record; options as for SaveObjects, in and out: the annual-bonus and equity-incentive
    // managers save through the list save and leave "SingleSave=1" in the caller's text.
    virtual std::int32_t SaveObject(IQWT_YKYJ_TaxItem* item, std::string& options) = 0;
    virtual std::int32_t ExportObjects(IExportInfo* info, IProgressView* progress) = 0;
    virtual std::int32_t ExportObjects(IExportInfo* info, IColumnInfos* columns, IProgressView* progress) = 0;
    virtual std::int32_t ExportErrorObjects(IExportInfo* info, IProgressView* progress) = 0;
    // rowKeys: in and out, one payee id per sheet row accepted.
    virtual std::int32_t ImportExcelObjects(const std::string& fileName, IQWT_YKYJ_TaxItems* items,
                                            IQWT_YKYJ_TaxItems* failedItems, const TExcelColumnInfoRec* columnMap,
                                            std::int32_t columnCount, std::string& rowKeys,
                                            IProgressView* progress) = 0;
    virtual std::int32_t ModifyEntireColumn(IQWT_YKYJ_TaxItems* items, const std::string& op,
                                            const std::string& caption, const std::string& value,
                                            IProgressView* progress) = 0;
    virtual std::int32_t ClearMemItems() = 0;  // empties the in-memory record lists
    virtual bool IsMySDXM(const std::string& sdxm) = 0;
    virtual void GetTempletFileName(std::string& out) = 0;
    // Month totals of the item.
    virtual Currency GetTotalLJSRE() = 0;
    virtual Currency GetTotalYingKJSE() = 0;
    virtual Currency GetTotalYKJSE() = 0;
    virtual Currency GetTotalYBTSE() = 0;
    virtual Currency GetTotalYNSE() = 0;

protected:
    ~IQWT_YKYJ_TaxItemManager() = default;
};

// Each item's own interface; the wage, continuous-labour and equity-incentive managers add
// operations of their own with their managers.
struct IQWT_YKYJ_TaxItemManagerGZXJ : virtual IQWT_YKYJ_TaxItemManager {
    static constexpr Guid IID = Guid::parse("{CB589ECE-584C-4595-A43C-6B3F87337841}");
    using Parent = IQWT_YKYJ_TaxItemManager;
    // The months before the current one that were declared, "yyyy年MM月", one per line (CR LF).
    virtual void GetHistorySBYFList(std::string& out) = 0;
    // Zero-income wage records for the payees of the list who may have wages, saved at once and
    // appended to target (the manager's own records when none). options: "SDXM=<code>;SJLY=<n>;".
    virtual std::int32_t GenerateZeroSRObjects(INsrItems* payees, IQWT_YKYJ_TaxItems* target, IProgressView* progress,
                                               const std::string& options) = 0;
    // Copies the wage records of the month before `month` into the current month in one
    // transaction; 0 (code 2: the report's path), 6 nothing copied, -1 failed. The saved records
    // are appended to target when given. `reserved` is not read.
    virtual std::int32_t ImportFromPreMonth(const std::string& month, std::int32_t reserved, IProgressView* progress,
                                            IQWT_YKYJ_TaxItems* target) = 0;
    // Fills the accumulated special additional deductions of the payees' rows of the month;
    // options "FG=1;" overwrites, "FW=2;" limits the clearing to the listed payees.
    virtual std::int32_t AutoCalcZxfjkc(INsrItems* payees, const std::string& options, IProgressView* progress) = 0;
    virtual Currency GetTotalZXFJKCHJLJ() = 0;  // the month's accumulated special additional deductions
    // Whether the month before `month` has wage records that may be copied into the current one.
    virtual bool CanImportFromPreMonth(const std::string& month) = 0;
    // The month's payees who have left without accumulated deductions (left) and those still
    // employed whose accumulated deductions stand without downloaded deduction data
    // (undownloaded); the lists are made when none. `reserved` is not read.
    virtual std::int32_t CheckZxfjkcYTJE(std::int32_t reserved, ComPtr<INsrItems>& left,
                                         ComPtr<INsrItems>& undownloaded) = 0;
    // 0 when the six accumulated deductions of subject equal those of reference, 1 when one
    // differs (code 1 and the advice), -1 for a missing or foreign record.
    virtual std::int32_t CheckZxfjkcChanged(std::int32_t reserved, IQWT_YKYJ_TaxItem* subject,
                                            IQWT_YKYJ_TaxItem* reference) = 0;

protected:
    ~IQWT_YKYJ_TaxItemManagerGZXJ() = default;
};
struct IQWT_YKYJ_TaxItemManagerLWBC : virtual IQWT_YKYJ_TaxItemManager {
    static constexpr Guid IID = Guid::parse("{FFAC7EC8-0175-4D96-B771-918A00B6D537}");
    using Parent = IQWT_YKYJ_TaxItemManager;
    // Prepaid labour, author's and royalty income may not deduct donations: sets the donation
    // deduction of the month's rows of the shared table to 0 and marks them changed, in one
    // transaction. cleared: the rows changed. 0, or -1 with the reason (nothing changed).
    virtual std::int32_t ClearDonationDeductions(const std::string& sdyf, std::int32_t& cleared) = 0;

protected:
    ~IQWT_YKYJ_TaxItemManagerLWBC() = default;
};
struct IQWT_YKYJ_TaxItemManagerGCSD : virtual IQWT_YKYJ_TaxItemManager {
    static constexpr Guid IID = Guid::parse("{777A3559-01BF-462D-971B-CBF0DF624EF1}");
    using Parent = IQWT_YKYJ_TaxItemManager;

protected:
    ~IQWT_YKYJ_TaxItemManagerGCSD() = default;
};
struct IQWT_YKYJ_TaxItemManagerTXQSYFSD : virtual IQWT_YKYJ_TaxItemManager {
    static constexpr Guid IID = Guid::parse("{EB4AF757-5ECF-446F-B6F3-2552FBE067EB}");
    using Parent = IQWT_YKYJ_TaxItemManager;

protected:
    ~IQWT_YKYJ_TaxItemManagerTXQSYFSD() = default;
};
struct IQWT_YKYJ_TaxItemManagerQNJ : virtual IQWT_YKYJ_TaxItemManager {
    static constexpr Guid IID = Guid::parse("{9DE73FDA-C700-4477-B051-33B4DB03C785}");
    using Parent = IQWT_YKYJ_TaxItemManager;
    // Annuity and the two insurances may not be deducted before the bonus is taxed: takes them out
    // of the agent's undeclared bonus rows (both deduction totals lose them, the row is marked
    // changed), in one transaction. cleared: the rows changed. 0, or -1 with the reason.
    virtual std::int32_t ClearPreBonusDeductions(std::int32_t& cleared) = 0;

protected:
    ~IQWT_YKYJ_TaxItemManagerQNJ() = default;
};
struct IQWT_YKYJ_TaxItemManagerNJLQ : virtual IQWT_YKYJ_TaxItemManager {
    static constexpr Guid IID = Guid::parse("{555AB13A-AB46-4C37-B734-14D855FC7F8B}");
    using Parent = IQWT_YKYJ_TaxItemManager;
    // How many annuity records the current agent has in any month; -1 when they cannot be counted.
    virtual std::int32_t CountAgentRecords() = 0;

protected:
    ~IQWT_YKYJ_TaxItemManagerNJLQ() = default;
};
struct IQWT_YKYJ_TaxItemManagerTQTX : virtual IQWT_YKYJ_TaxItemManager {
    static constexpr Guid IID = Guid::parse("{FF277458-F1C3-4E9F-AFE3-E2F6123D0860}");
    using Parent = IQWT_YKYJ_TaxItemManager;

protected:
    ~IQWT_YKYJ_TaxItemManagerTQTX() = default;
};
struct IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC : virtual IQWT_YKYJ_TaxItemManager {
    static constexpr Guid IID = Guid::parse("{08B04656-D881-4CB5-B151-E909833C1D5C}");
    using Parent = IQWT_YKYJ_TaxItemManager;

protected:
    ~IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC() = default;
};
struct IQWT_YKYJ_TaxItemManagerGQJL : virtual IQWT_YKYJ_TaxItemManager {
    static constexpr Guid IID = Guid::parse("{9F5ABC74-EFAA-4156-BEDE-5A386AB9D51A}");
    using Parent = IQWT_YKYJ_TaxItemManager;
    // Income of the month's equity-incentive records, without what earlier months carried.
    virtual Currency GetBQSRE() = 0;

protected:
    ~IQWT_YKYJ_TaxItemManagerGQJL() = default;
};
struct IQWT_YKYJ_TaxItemManagerLWBCAccumulate : virtual IQWT_YKYJ_TaxItemManager {
    static constexpr Guid IID = Guid::parse("{9199A135-E576-4BA9-8430-06E8D9B7A120}");
    using Parent = IQWT_YKYJ_TaxItemManager;
    // The months before the current one whose declaration succeeded, one per line (CR LF).
    virtual void GetHistorySBYFList(std::string& out) = 0;
    // Saves a zero-income record for each payee whose employment type has a continuous-labour
    // item; the new records join target (the loaded records when none). options: "SJLY=n;".
    virtual std::int32_t GenerateZeroSRObjects(INsrItems* payees, IQWT_YKYJ_TaxItems* target,
                                               IProgressView* progress, const std::string& options) = 0;
    // Not offered for this item: always -1 with the reason.
    virtual std::int32_t ImportFromPreMonth(const std::string& sdyf, std::int32_t unused, IProgressView* progress,
                                            IQWT_YKYJ_TaxItems* items) = 0;
    // The stored amounts of one payee's row of an item and month, as "NAME=amount;" pairs (SRE,
    // MSSD, FY, NJ, SYJKBX, SYYLBX, ZYCB, YXKCDSF, QT, BQQTKCHJ, JCFY, ZYKCDJZE, JMSE). 1 with the
    // amounts when exactly one row is stored, 0 when none or several, -1 with the reason.
    virtual std::int32_t GetMonthAmounts(const std::string& sdyf, const std::string& sdxm, const std::string& nsrid,
                                         std::string& amounts) = 0;

protected:
    ~IQWT_YKYJ_TaxItemManagerLWBCAccumulate() = default;
};
struct IQWT_YKYJ_TaxItemManagerYQFZRSR : virtual IQWT_YKYJ_TaxItemManager {
    static constexpr Guid IID = Guid::parse("{385C0360-62A7-4DE8-991C-96DD166C5D89}");
    using Parent = IQWT_YKYJ_TaxItemManager;

protected:
    ~IQWT_YKYJ_TaxItemManagerYQFZRSR() = default;
};
struct IQWT_YKYJ_TaxItemManagerDWDJXZGSF : virtual IQWT_YKYJ_TaxItemManager {
    static constexpr Guid IID = Guid::parse("{43048E0D-5DED-4D2D-9B60-2281E756FD7C}");
    using Parent = IQWT_YKYJ_TaxItemManager;

protected:
    ~IQWT_YKYJ_TaxItemManagerDWDJXZGSF() = default;
};
struct IQWT_YKYJ_TaxItemManagerNTBC : virtual IQWT_YKYJ_TaxItemManager {
    static constexpr Guid IID = Guid::parse("{BB5D7DD4-5408-41D1-BBF8-D46EAE73F1A4}");
    using Parent = IQWT_YKYJ_TaxItemManager;

protected:
    ~IQWT_YKYJ_TaxItemManagerNTBC() = default;
};
struct IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ : virtual IQWT_YKYJ_TaxItemManager {
    static constexpr Guid IID = Guid::parse("{4327709E-1D33-436A-8D1E-2ECBB2DBE816}");
    using Parent = IQWT_YKYJ_TaxItemManager;

protected:
    ~IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ() = default;
};

// The summary-item manager: the summary records of the declaration month (table
// "QWT_YKYJ_HZSJMXB"), paged for the grid, with their totals, rates and grid texts. Integer
// results: 0 done, -1 with the code and message in the error information, unless said otherwise.
// The text setters raise std::runtime_error with a message for the user on a text they refuse.
struct IQWT_YKYJ_TaxItemManagerHZXM : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{0DEF7DE0-8065-4EF6-9A04-A45F636274E9}");
    using Parent = IBusinessObject;
    virtual bool IsInitialized() = 0;
    virtual void GetColumnInfos(ComPtr<IColumnInfos>& out) = 0;
    virtual void GetPageInfo(ComPtr<IPageInfo>& out) = 0;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual void GetItems(ComPtr<IQWT_YKYJ_TaxItems>& out) = 0;      // the records loaded last
    virtual void GetPageItems(ComPtr<IQWT_YKYJ_TaxItems>& out) = 0;  // those of the current page
    virtual void GetTableName(std::string& out) = 0;
    virtual void GetBackupTableName(std::string& out) = 0;
    virtual void GetTextByColumnName(IQWT_YKYJ_TaxItem* item, const std::string& caption, std::string& out) = 0;
    virtual void GetTextByColumn(IQWT_YKYJ_TaxItem* item, int index, std::string& out) = 0;
    virtual void GetTextByPropName(IQWT_YKYJ_TaxItem* item, const std::string& propName, std::string& out) = 0;
    virtual void AssignColumnInfos(IColumnInfos* source) = 0;
    virtual void SetTextByColumnName(IQWT_YKYJ_TaxItem* item, const std::string& caption, const std::string& text) = 0;
    virtual void SetTextByColumn(IQWT_YKYJ_TaxItem* item, int index, const std::string& text) = 0;
    virtual void SetTextByPropName(IQWT_YKYJ_TaxItem* item, const std::string& propName, const std::string& text) = 0;
    virtual std::int32_t NewTaxItem(ComPtr<IQWT_YKYJ_TaxItem>& out, const std::string& sdxm) = 0;
    virtual void NewItems(ComPtr<IQWT_YKYJ_TaxItems>& out) = 0;
    // A null list is made; clear empties it first, else the loaded records are appended. A null
    // condition means the declaration month. The last argument is not read.
    virtual std::int32_t LoadObjects(ComPtr<IQWT_YKYJ_TaxItems>& items, bool clear,
                                     IQWT_YKYJ_TaxQueryCondition* condition, IProgressView* progress,
                                     std::int32_t unused) = 0;
    // Finds a saved record of the same month, item and rate with another WYID and copies it in.
    virtual std::int32_t LoadExistData(IQWT_YKYJ_TaxItem* item, bool& found) = 0;
    virtual std::int32_t VerifyObject(IQWT_YKYJ_TaxItem* item, std::string& rowId) = 0;  // 0, 1 or -1
    // 0 done, 6 nothing to save, -1 failed; after a list save the error information holds code 2
    // and the path of the save report.
    virtual std::int32_t SaveObjects(IQWT_YKYJ_TaxItems* items, std::string& params, IProgressView* progress) = 0;
    virtual std::int32_t SaveObject(IQWT_YKYJ_TaxItem* item, std::string& params) = 0;
    // Month totals of one enabled item, or of every enabled item for an empty code.
    virtual std::int32_t GetCount(const std::string& sdxm) = 0;
    virtual Currency GetSRE(const std::string& sdxm) = 0;
    virtual Currency GetLJSRE(const std::string& sdxm) = 0;
    virtual Currency GetYingKJSE(const std::string& sdxm) = 0;
    virtual Currency GetYKJSE(const std::string& sdxm) = 0;
    virtual Currency GetYBTSE(const std::string& sdxm) = 0;
    virtual Currency GetYNSE(const std::string& sdxm) = 0;
    // The rates and quick deductions the editor offers for an item, as texts with two decimals.
    virtual bool GetSLSSKCSListFromSDXM(const std::string& sdxm, const std::string& sdyf, ComPtr<IStringList>& rates,
                                        ComPtr<IStringList>& quickDeductions) = 0;
    virtual std::int32_t Init() = 0;
    virtual void Reset() = 0;

protected:
    ~IQWT_YKYJ_TaxItemManagerHZXM() = default;
};

// ---- schedules, export, query --------------------------------------------------------------------


// The form export of every income family: the month's declaration as the standard form workbook
// or as the hall filing package, both from the declaration manager's current record.
struct IQWT_ExportMgr : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{1BE090DE-664F-492D-91AD-A4EA2AFEA28F}");
    // The last failed export's error; a successful export leaves it as it was.
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    // 0 when the workbook was written to fileName (the full path the caller chose).
    virtual std::int32_t ExportStandardExcel(const std::string& fileName, IProgressView* progress) = 0;
    // 0 when the package was written into folder (ending with a path separator); note is only traced.
    virtual std::int32_t ExportHallExcel(const std::string& folder, const std::string& note,
                                         IProgressView* progress) = 0;

protected:
    ~IQWT_ExportMgr() = default;
};

// The calculation-detail query.
struct IQWT_YKYJ_QueryManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{CA02526A-AAFA-430F-B339-36433D2A244B}");
    using Parent = IBusinessObject;
    virtual std::int32_t QueryCalcItemMX(IYKYJCalcItem* item, std::string& out) = 0;  // JSON rows
    virtual void GetLastError(ComPtr<IErrorInfo>& out) = 0;

protected:
    ~IQWT_YKYJ_QueryManager() = default;
};

// ---- declaration workflow ------------------------------------------------------------------------

// The declaration manager of comprehensive income: the operations of every family's manager
// (kernel/intf/declareinfo.h), then its own.
// What the clerk is told when an accepted amendment leaves later months to amend.
inline constexpr const char* kLaterMonthsTip = "更正申报成功，请逐月更正后面属期的申报表。";

struct IYKYJDeclareManager : virtual IQWT_DeclareManager {
    static constexpr Guid IID = Guid::parse("{05E9BDA7-7BC4-43E1-8EC2-7931D667FC55}");
    using Parent = IQWT_DeclareManager;
    // The eleven checks before the current month's return is sent, in their order, over a fresh
    // desk of the month (built over what the page prepared): its payees and whether it lets the
    // send go are the desk's alone. The run stops at the first finding that blocks; the findings
    // that ask the user come before it, in order. 0 with the findings (none: the return may be
    // sent), -1 when the checks could not run.
    virtual std::int32_t CheckBeforeSend(const DeskPreparation& prepared, IProgressView* progress,
                                         ComPtr<IQWT_DeclareFindings>& out) = 0;
    // The feedback of a return after its send or at the agent's command (FeedBack), with what the
    // clerk is told next: laterMonths set when the answer accepted an amendment not sent before
    // while a later month is already declared (those months are to be amended one by one,
    // kLaterMonthsTip). Returns FeedBack's result.
    virtual std::int32_t FeedBackAfterSend(IQWT_DeclareInfo* info, IProgressView* progress, bool& laterMonths) = 0;
    // The return's totals of each income item of the current month, one entry per item of the
    // return in its fixed order, also for the items without payees; 0, or -1 with the reason.
    virtual std::int32_t GetItemTotals(ComPtr<IQWT_DeclareItemTotals>& out) = 0;
    // The start-up repair of a return whose deduction feedback went wrong: the return of the agent
    // with this declaration serial and sequence number loses its deduction-feedback mark and text,
    // and its payment row its deduction answer code. 1 reset, 0 no such return, -1 failed (the
    // reason in the error information). Runs inside the caller's transaction when there is one.
    virtual std::int32_t ResetDeductionFeedback(std::int32_t kjywrid, const std::string& sblsh,
                                                const std::string& sbxh) = 0;
    // The run statistics after a successful send of this return, sent to the cloud service; the
    // count of failed runs starts again at 0. Nothing of the declaration depends on it: a failure
    // is logged, and the result is always true.
    virtual bool SendRunStatistics(IQWT_DeclareInfo* info) = 0;

protected:
    ~IYKYJDeclareManager() = default;
};

// The checks of a month's data before it is declared. Made by the declaration manager for one
// check run; not a registered service. Boolean results: true = passed, else the reason in the
// error information (code 1 a message for the user, 1000001 a caught exception).
struct IYKYJDeclareDataChecker : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{389F7F82-559F-48A0-B5B7-395F43C190F0}");
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual bool CheckWage() = 0;
    virtual bool CheckLabor() = 0;             // general and other non-continuous labour
    virtual bool CheckGCSD() = 0;              // author's remuneration
    virtual bool CheckTXQSYFSD() = 0;          // royalties
    virtual bool DoCheckWYID() = 0;            // the wage rows' identifiers are genuine
    virtual bool checkNSRDjxh() = 0;           // no payee of the month lacks a registration number
    virtual bool CheckQNJ() = 0;
    virtual bool CheckNJLQ() = 0;
    virtual bool CheckAccumulateLabor() = 0;   // continuous labour
    virtual bool CheckJCHT() = 0;
    virtual bool CheckYQFZRSR() = 0;
    virtual bool CheckDWDJXZGSF() = 0;
    virtual bool CheckNTBC() = 0;
    virtual bool DoCalcCheck(const std::string& sdxm) = 0;  // calculated and reported, one item
    // A correction of a month whose next month is declared: 1 when it adds payees (listed in the
    // error information), 0 when not or when the check does not apply, -1 on a failure.
    virtual std::int32_t HasAddTaxItemAfterAmend(IProgressView* progress) = 0;
    virtual bool CheckSSDYXSYYLJ() = 0;
    virtual bool CheckGQJL() = 0;
    virtual bool CheckTQTX() = 0;

protected:
    ~IYKYJDeclareDataChecker() = default;
};

// ---- declaration sub-table -------------------------------------------------------------------------

// One row of the declaration sub-table: the totals of one income item of an agent's month.
struct IQWT_YKYJ_SBCBItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{1DC5408A-04D7-470D-9AC2-4399C3E407EA}");
    using Parent = IBusinessObject;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual void GetSDYF(std::string& out) = 0;
    virtual void GetKJYF(std::string& out) = 0;
    virtual void GetSDXM(std::string& out) = 0;
    virtual std::int32_t GetSBRC() = 0;  // records of the item in the month
    virtual std::int32_t GetSBRS() = 0;  // distinct payees among them
    virtual Currency GetSRE() = 0;
    virtual Currency GetKCJJCHJ() = 0;
    virtual Currency GetYBTSE() = 0;
    virtual Currency GetMSSD() = 0;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual std::int32_t GetGXBZ() = 0;
    virtual void SetKJYWRID(std::int32_t value) = 0;
    virtual void SetSDYF(const std::string& value) = 0;
    virtual void SetKJYF(const std::string& value) = 0;
    virtual void SetSDXM(const std::string& value) = 0;
    virtual void SetSBRC(std::int32_t value) = 0;
    virtual void SetSBRS(std::int32_t value) = 0;
    virtual void SetSRE(Currency value) = 0;
    virtual void SetKCJJCHJ(Currency value) = 0;
    virtual void SetYBTSE(Currency value) = 0;
    virtual void SetMSSD(Currency value) = 0;
    virtual void SetGXBZ(std::int32_t value) = 0;
    // Copies every field but KCJJCHJ and MSSD, which keep their values.
    virtual void Assign(IQWT_YKYJ_SBCBItem* source) = 0;

protected:
    ~IQWT_YKYJ_SBCBItem() = default;
};

struct IQWT_YKYJ_SBCBItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{2F8626CE-CB99-46D8-9DF5-3955C8C4502E}");
    using Parent = IItems;
    virtual void GetSBCBItemAt(int index, ComPtr<IQWT_YKYJ_SBCBItem>& out) = 0;  // none outside the list
    virtual void SetSBCBItemAt(int index, IQWT_YKYJ_SBCBItem* item) = 0;
    // The first row of the same agent, month and item; -1 when none.
    virtual int IndexOf(IQWT_YKYJ_SBCBItem* item) = 0;

protected:
    ~IQWT_YKYJ_SBCBItems() = default;
};

// The declaration sub-table manager, a service of its own. Integer results: 0 done, -1 with the
// reason in the error information. Params is a key-value text whose "SAVETYPE" is "INSERT",
// "UPDATE" or "DELETE"; an INSERT of a row that exists updates it.
struct IQWT_YKYJ_SBCBManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{345CC4FC-6695-493B-9253-AF3BFE7FC563}");
    using Parent = IBusinessObject;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual void NewSBCBItem(ComPtr<IQWT_YKYJ_SBCBItem>& out) = 0;
    virtual void NewSBCBItems(ComPtr<IQWT_YKYJ_SBCBItems>& out) = 0;
    // Every row in one transaction (its own unless the caller has one open); an empty list fails.
    virtual std::int32_t SaveObjects(IQWT_YKYJ_SBCBItems* items, const std::string& params) = 0;
    // A null command means a new one of the database.
    virtual std::int32_t SaveObject(IQWT_YKYJ_SBCBItem* item, const std::string& params, IDBCommand* command) = 0;
    // The current agent's rows of a month; none (and 0) when the month has none.
    virtual std::int32_t GetSBCBItems(ComPtr<IQWT_YKYJ_SBCBItems>& out, const std::string& sdyf) = 0;
    // The current agent's row of a month and item, or a default one (zeros, KJYF = SDYF, GXBZ 1).
    virtual std::int32_t GetSBCBItem(ComPtr<IQWT_YKYJ_SBCBItem>& out, const std::string& sdyf,
                                     const std::string& sdxm) = 0;

protected:
    ~IQWT_YKYJ_SBCBManager() = default;
};

// ---- calculation services ------------------------------------------------------------------------

// Where the amounts of the earlier months of the year come from.
enum class TTaxBaseSource : std::uint8_t { tbsLocal, tbsOnline };

// The previous-period amounts of the current month (registered service).
struct IYKYJPreviousTaxManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{3B83108F-6F1A-40AA-857B-951B44250C2D}");
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual std::int32_t LoadData(ComPtr<IYKYJPreviousTaxItems>& items, IProgressView* progress) = 0;
    // -1 failed; 0 stored; 1 stored with a warning in the error information.
    virtual std::int32_t Download(const std::string& source, ComPtr<IYKYJPreviousTaxItems>& items,
                                  IProgressView* progress) = 0;
    virtual bool HasCurrentDataDownloaded() = 0;
    virtual bool Summary(const std::string& sdxm, const std::string& field, Currency& value) = 0;
    virtual TTaxBaseSource GetTaxBaseSource() = 0;
    virtual void SetTaxBaseSource(TTaxBaseSource value) = 0;
    virtual void ReSet() = 0;  // reads the chosen source again on next use
    virtual std::int32_t HasTaxBaseChanged(const std::string& source, bool& changed, IProgressView* progress) = 0;

protected:
    ~IYKYJPreviousTaxManager() = default;
};

// The calculation manager of the current agent's current income month (registered service).
// Many-payee results: 0 all done, 1 some payees failed (the error information's code 2 names the
// file that lists them), -1 stopped by an error.
struct IYKYJTaxCalcManager : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{972B290D-71ED-4B56-8E55-90C86EC47CDC}");
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    // Removes stale results and flags internal-retirement rows whose month's wage changed.
    virtual bool Init(IProgressView* progress) = 0;
    virtual void NewCalcItem(const std::string& sdxm, ComPtr<IYKYJCalcItem>& out) = 0;  // none for another code
    // The month's saved results of one item; rows whose payee is gone go to `withoutPayee`.
    virtual std::int32_t LoadData(const std::string& sdxm, ComPtr<IYKYJCalcItems>& items, IProgressView* progress,
                                  ComPtr<IYKYJCalcItems>& withoutPayee) = 0;
    virtual void Reserved1(IInterface* unused) = 0;
    virtual void Reserved2() = 0;
    virtual std::int32_t CalcTax(IProgressView* progress) = 0;
    virtual void NewCalcItems(ComPtr<IYKYJCalcItems>& out) = 0;
    virtual bool ExportItems(IYKYJCalcItems* items, const std::string& fileName, IProgressView* progress,
                             const std::string& params) = 0;
    virtual std::int32_t DeleteInvalidItems(IYKYJCalcItems* items) = 0;
    virtual void NewCalcFilter(ComPtr<IYKYJCalcFilter>& out) = 0;
    virtual void UnCalcClerkList(ComPtr<INsrItems>& out) = 0;  // none on failure
    virtual bool Summarize(IProgressView* progress) = 0;
    virtual std::int32_t LoadData(const std::string& sdxm, ComPtr<IYKYJCalcItems>& items, const std::string& params,
                                  IProgressView* progress, ComPtr<IYKYJCalcItems>& withoutPayee) = 0;
    virtual bool CleanDirtyData(const std::string& sdyf, IProgressView* progress) = 0;
    // With payee ids: those payees of the wage group or labour only; without: the whole month.
    virtual std::int32_t CalcTax(IStringList* nsrids, const std::string& sdxm, IProgressView* progress,
                                 const std::string& params) = 0;
    // The calculation step's run, one operation: fetches the earlier months' amounts when the
    // month needs them (never for January), then for mode 0 (the step opens) Init and the whole
    // month, asking `questions` whether a past-period correction updates the accumulated basic
    // deduction; for mode 1 (recalculation) the payees given (all when none) of item sdxm with
    // params; then the month's summary. notice: the earlier months' message to show, or empty.
    // done: bit 1 calculated, bit 2 summarised. 0, or -1 with the failed step's error information.
    virtual std::int32_t RunCalcWorkflow(std::int32_t mode, IStringList* nsrids, const std::string& sdxm,
                                         const std::string& params, bool pastPeriodCorrection,
                                         IYKYJCalcQuestions* questions, IProgressView* progress,
                                         std::string& notice, std::int32_t& done) = 0;

protected:
    ~IYKYJTaxCalcManager() = default;
};

// ---- root category manager -----------------------------------------------------------------------

// The root service of comprehensive income: creates each manager on first request and hands out
// the same one for the life of the library. ReSet (0 or -1) empties the item managers' memory,
// the declaration manager's cached record and the previous-period source when the income month
// or the company changes. The operations keep the slot order that every library builds
// against: ReSet is the thirteenth, between the query manager and the annual-bonus manager.
struct IQWT_YKYJ_CategoryManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{0688C2F6-B7AE-4D0F-9565-F680E8C8BF2E}");
    using Parent = IBusinessObject;
    virtual void GetGZXJManager(ComPtr<IQWT_YKYJ_TaxItemManagerGZXJ>& out) = 0;
    virtual void GetLWBCManager(ComPtr<IQWT_YKYJ_TaxItemManagerLWBC>& out) = 0;
    virtual void GetGCSDManager(ComPtr<IQWT_YKYJ_TaxItemManagerGCSD>& out) = 0;
    virtual void GetTXQSYFSDManager(ComPtr<IQWT_YKYJ_TaxItemManagerTXQSYFSD>& out) = 0;
    virtual void GetJMXXManager(ComPtr<IQWT_YKYJ_JMXXManager>& out) = 0;
    virtual void GetSYJKBXManager(ComPtr<IQWT_YKYJ_SYJKBXManager>& out) = 0;
    virtual void GetSYYLBXManager(ComPtr<IQWT_YKYJ_SYYLBXManager>& out) = 0;
    virtual void GetZBXZDDKManager(ComPtr<IQWT_YKYJ_ZBXZDDKManager>& out) = 0;
    virtual void GetZBXSYJKBXManager(ComPtr<IQWT_YKYJ_ZBXSYJKBXManager>& out) = 0;
    virtual void GetZBXSYYLBXManager(ComPtr<IQWT_YKYJ_ZBXSYYLBXManager>& out) = 0;
    virtual void GetDeclareManager(ComPtr<IYKYJDeclareManager>& out) = 0;
    virtual void GetQueryManager(ComPtr<IQWT_YKYJ_QueryManager>& out) = 0;
    virtual std::int32_t ReSet() = 0;
    virtual void GetQNJManager(ComPtr<IQWT_YKYJ_TaxItemManagerQNJ>& out) = 0;
    virtual void GetNJLQManager(ComPtr<IQWT_YKYJ_TaxItemManagerNJLQ>& out) = 0;
    virtual void GetTQTXManager(ComPtr<IQWT_YKYJ_TaxItemManagerTQTX>& out) = 0;
    virtual void GetJCLDHTYCXBCManager(ComPtr<IQWT_YKYJ_TaxItemManagerJCLDHTYCXBC>& out) = 0;
    virtual void GetGQJLManager(ComPtr<IQWT_YKYJ_TaxItemManagerGQJL>& out) = 0;
    virtual void GetAccumulateLWBCManager(ComPtr<IQWT_YKYJ_TaxItemManagerLWBCAccumulate>& out) = 0;
    virtual void GetHZXMManager(ComPtr<IQWT_YKYJ_TaxItemManagerHZXM>& out) = 0;
    virtual void GetYQFZRSRManager(ComPtr<IQWT_YKYJ_TaxItemManagerYQFZRSR>& out) = 0;
    virtual void GetDWDJXZGSFManager(ComPtr<IQWT_YKYJ_TaxItemManagerDWDJXZGSF>& out) = 0;
    virtual void GetNTBCManager(ComPtr<IQWT_YKYJ_TaxItemManagerNTBC>& out) = 0;
    virtual void GetExportManager(ComPtr<IQWT_ExportMgr>& out) = 0;
    virtual void GetSSDYXSYYLJManager(ComPtr<IQWT_YKYJ_TaxItemManagerSSDYXSYYLJ>& out) = 0;

protected:
    ~IQWT_YKYJ_CategoryManager() = default;
};

// ---- checks before a send, per-item totals, calculation questions ---------------------------------

// One finding of the checks before a send. Code names the check ("DeclarePeriod", "NoReturnData",
// "AfterAmend", "PayeeList", "DeductionReport", "PayeeReport", "PayeeIdentity", "DataCheck",
// "Uncalculated", "WholeClerk", "PreviousPeriodCheck", "PreviousPeriod"). A finding that does not
// block asks the user whether to go on. Message: the text shown; for "PayeeIdentity" and
// "WholeClerk" the text and the name of the findings file the viewer shows. The error
// information is the reporting service's, when it gave one.
struct IQWT_DeclareFinding : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{314630B0-3BCA-4D49-B0B3-31C9BC31D88D}");
    virtual void GetCode(std::string& out) = 0;
    virtual bool GetBlocks() = 0;
    virtual void GetMessage(std::string& out) = 0;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;  // none when the check gave none

protected:
    ~IQWT_DeclareFinding() = default;
};

struct IQWT_DeclareFindings : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{475D80E1-102D-4574-B0E8-A320F17D974D}");
    virtual std::int32_t GetCount() = 0;
    virtual void GetFinding(std::int32_t index, ComPtr<IQWT_DeclareFinding>& out) = 0;

protected:
    ~IQWT_DeclareFindings() = default;
};

// The return's totals of one income item: the item's records (from the declaration sub-table and
// the item's results) and its summary declarations added.
struct IQWT_DeclareItemTotal : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{41B0EB30-4EFD-41F0-9094-BBD059C02899}");
    virtual void GetSDXM(std::string& out) = 0;  // the item manager's code ("0101", "0402", ...)
    virtual std::int32_t GetPersonCount() = 0;
    virtual Currency GetCurrentIncome() = 0;
    virtual Currency GetAccumulatedIncome() = 0;  // 0 for the items that show none
    virtual Currency GetTaxPayable() = 0;
    virtual Currency GetTaxPaid() = 0;
    virtual Currency GetTaxDue() = 0;

protected:
    ~IQWT_DeclareItemTotal() = default;
};

struct IQWT_DeclareItemTotals : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{2EEE9493-15C3-44C3-89E9-38A315DC979A}");
    virtual std::int32_t GetCount() = 0;
    virtual void GetTotal(std::int32_t index, ComPtr<IQWT_DeclareItemTotal>& out) = 0;

protected:
    ~IQWT_DeclareItemTotals() = default;
};

// What the calculation step's run asks the user halfway (the calculation view answers).
struct IYKYJCalcQuestions : virtual IInterface {
    static constexpr Guid IID = Guid::parse("{BBEB51B3-9C9F-4A1B-ACF6-F9CCC939C589}");
    // Whether the payees flagged for recalculation get their accumulated basic deduction anew.
    virtual bool AskUpdateJcfy() = 0;

protected:
    ~IYKYJCalcQuestions() = default;
};

}  // namespace qwt
