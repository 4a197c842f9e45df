#pragma once
// Non-resident income: the item manager of one income type (the month's records of the current
// agent: loading, paging, filtering, checking, saving, totals, spreadsheet import and export) and
// the thirteen per-type interfaces the managers are asked of the service factory by. Every
// per-type interface keeps the operations of IQWT_FJM_TaxItemManager in this order.
//
// Integer results: 0 done, -1 failed with the reason in the error information (code 1 a message
// for the user, 2 the path of a report file, 1000001 a caught exception), 6 where nothing was left
// to do. A null progress view is allowed everywhere. Operations never throw across the interface.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/excelcolumns.h"
#include "kernel/intf/nonres.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/currency.h"

namespace qwt {

struct IQWT_FJM_TaxItemManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{BE2AF7EB-FE96-48B6-8389-CEB59D06D245}");
    using Parent = IBusinessObject;
    virtual void GetColumnInfos(ComPtr<IColumnInfos>& out) = 0;
    virtual void GetTableName(std::string& out) = 0;    // QWT_FJM_LDSDB or QWT_FJM_FLDSDB
    virtual void GetBGTableName(std::string& out) = 0;  // its amendment backup (name + "BG")
    virtual void GetSDXM(std::string& out) = 0;         // the income-item code
    virtual void GetSDXMMC(std::string& out) = 0;       // the income type's Chinese name
    virtual bool IsInitialized() = 0;
    virtual void GetPageInfo(ComPtr<IPageInfo>& out) = 0;
    virtual void GetQueryCondition(ComPtr<IQWT_FJM_TaxQueryCondition>& out) = 0;
    virtual void GetAllTaxItems(ComPtr<IQWT_FJM_TaxItems>& out) = 0;   // every record loaded
    virtual void GetPageTaxItems(ComPtr<IQWT_FJM_TaxItems>& out) = 0;  // those of the current page
    // True when a payee may have only one record of the type in a month.
    virtual bool GetCheckRepeatNsr() = 0;
    virtual void GetTextByCaption(IQWT_FJM_TaxItem* item, const std::string& caption, std::string& out) = 0;
    virtual void GetTextByColumn(IQWT_FJM_TaxItem* item, int index, std::string& out) = 0;
    virtual void GetTextByPropName(IQWT_FJM_TaxItem* item, const std::string& propName, std::string& out) = 0;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    // The month's totals of the item, from its declaration-summary record (0 when none can be had).
    virtual std::int32_t GetTotalRS() = 0;  // payees
    virtual std::int32_t GetTotalRC() = 0;  // records
    virtual Currency GetTotalSRE() = 0;
    virtual Currency GetTotalMSSD() = 0;
    virtual Currency GetTotalYNSE() = 0;
    virtual Currency GetTotalYBTSE() = 0;
    virtual Currency GetTotalYKJSE() = 0;
    virtual Currency GetTotalYingKJSE() = 0;
    virtual void GetNsrItems(ComPtr<INsrItems>& out) = 0;  // the payees this type may have, queried once
    virtual void GetTempletFileName(std::string& out) = 0;
    virtual void SetCheckRepeatNsr(bool value) = 0;
    virtual void SetSDXM(const std::string& value) = 0;
    virtual void SetTextByCaption(IQWT_FJM_TaxItem* item, const std::string& caption, const std::string& text) = 0;
    virtual void SetTextByColumn(IQWT_FJM_TaxItem* item, int index, const std::string& text) = 0;
    virtual void SetTextByPropName(IQWT_FJM_TaxItem* item, const std::string& propName, const std::string& text) = 0;
    virtual void AddColumnInfo(IColumnInfo* column) = 0;
    // A new record of the type for the code (the manager's own code when empty); 0 or -1.
    virtual std::int32_t NewTaxItem(ComPtr<IQWT_FJM_TaxItem>& out, const std::string& sdxm) = 0;
    virtual void NewTaxItems(ComPtr<IQWT_FJM_TaxItems>& out) = 0;        // empty, bound to the table
    virtual void NewItemsExportInfo(ComPtr<IExportInfo>& out) = 0;       // with an empty record list
    // The current income month and the manager's code; kind is not read.
    virtual void NewQueryCondition(std::int32_t kind, ComPtr<IQWT_FJM_TaxQueryCondition>& out) = 0;
    // Refreshes what a record takes from elsewhere; the views pass (record, nullptr, false).
    virtual std::int32_t UpdateTaxItemBasicData(IQWT_FJM_TaxItem* item, IInterface* reserved, bool flag) = 0;
    // Matches a record to its payee: by payee id when byNsrId, else by a key
    // "<document type>_<document number>"; rowNo goes into the record's error entries.
    virtual std::int32_t UpdateNsrInfo(const std::string& key, IQWT_FJM_TaxItem* item, std::int32_t rowNo,
                                       std::int32_t reserved, bool byNsrId) = 0;
    // The staff register's payees matching a key-value option text that may have this type.
    virtual std::int32_t QueryNsrInfos(const std::string& options, ComPtr<INsrItems>& list) = 0;
    virtual std::int32_t Init() = 0;
    virtual void ResetData() = 0;  // as Reset
    virtual void Reset() = 0;      // totals stale; lists emptied, condition and page reset
    virtual std::int32_t DownLoadTemplet() = 0;
    virtual std::int32_t VerifyObject(IQWT_FJM_TaxItem* item, std::string& rowId) = 0;
    // Copies the stored record of the same payee (and code) of the current month into item.
    virtual std::int32_t LoadExistData(IQWT_FJM_TaxItem* item, bool& found) = 0;
    // Payees of an option (0 without a record, 1 zero income, 2 with income, 5 abnormal; any other
    // fails) for a month ("yyyyMM", empty for the current one); the ids come from records when
    // given, else from the table.
    virtual std::int32_t LoadNsrByOption(ComPtr<INsrItems>& list, bool clear, IQWT_FJM_TaxItems* records,
                                         IProgressView* progress, std::int32_t option, const std::string& month) = 0;
    // A null list is made; a null condition means a new one. With updateNsr a record whose payee
    // does not pass goes to unmatched (when given) instead.
    virtual std::int32_t LoadObjects(ComPtr<IQWT_FJM_TaxItems>& items, bool clear, IQWT_FJM_TaxItems* unmatched,
                                     IProgressView* progress, IQWT_FJM_TaxQueryCondition* condition,
                                     bool updateNsr) = 0;
    // Appends the records of source that match the condition to found (made when null).
    virtual std::int32_t QueryObjects(ComPtr<IQWT_FJM_TaxItems>& found, IQWT_FJM_TaxItems* source, bool option1,
                                      bool option2, IQWT_FJM_TaxQueryCondition* condition,
                                      IProgressView* progress) = 0;
    // command: "SAVETYPE=LIST|DELSDYF|...;" in, the report's key-values out.
    // 0 done, 6 nothing to save, -1 failed.
    virtual std::int32_t SaveObjects(IQWT_FJM_TaxItems* items, std::string& command, IProgressView* progress) = 0;
    // One record by its tag's SAVETYPE (INSERT, UPDATE, DELETE).
    virtual std::int32_t SaveObject(IQWT_FJM_TaxItem* item, std::string& command) = 0;
    virtual std::int32_t ExportObjects(IExportInfo* info, IProgressView* progress) = 0;
    virtual std::int32_t ExportObjects(IExportInfo* info, IColumnInfos* columns, IProgressView* progress) = 0;
    // The refused records of an import under the sheet's own headings, with their reasons.
    virtual std::int32_t ExportErrorObjects(IExportInfo* info, IExcelColumnInfoItems* headings,
                                            IProgressView* progress) = 0;
    // report: in and out, the text report of the import.
    virtual std::int32_t ImportExcelObjects(const std::string& fileName, IQWT_FJM_TaxItems* items,
                                            IProgressView* progress, std::string& report,
                                            IExcelColumnInfoItems* columns, IQWT_FJM_TaxItems* failedItems) = 0;
    // 6 when items is empty.
    virtual std::int32_t ModifyEntireColumn(IQWT_FJM_TaxItems* items, IColumnInfo* column, IProgressView* progress,
                                            const std::string& expression, const std::string& value) = 0;
    // Zero-income records for the payees, saved at once and appended to target (the manager's own
    // records when none). options: "SDXM=<code>;SJLY=<n>;".
    virtual std::int32_t GenerateZeroSRObjects(INsrItems* payees, IQWT_FJM_TaxItems* target,
                                               IProgressView* progress, const std::string& options) = 0;
    virtual std::int32_t ClearMemItems() = 0;  // empties the in-memory record lists
    virtual bool IsSupportSDXM(const std::string& sdxm) = 0;
    // A record an edit dialog or an in-grid edit changed: its tag's SAVETYPE marked UPDATE when the
    // month stores its row already (the same WYID), else INSERT; the checks read the mark.
    virtual std::int32_t MarkEditedSaveType(IQWT_FJM_TaxItem* item) = 0;
    // Marks it as above and saves it by that mark; the tag then tells how it was saved.
    virtual std::int32_t SaveEditedObject(IQWT_FJM_TaxItem* item) = 0;

protected:
    ~IQWT_FJM_TaxItemManager() = default;
};

// The per-type interfaces; two add one operation each.
struct IQWT_FJM_TaxItemManagerWJRZCGZXJ : virtual IQWT_FJM_TaxItemManager {
    static constexpr Guid IID = Guid::parse("{01B335A8-6DC7-4238-9743-8894A91ABC23}");
    using Parent = IQWT_FJM_TaxItemManager;
    // Copies the previous month's records into the month sdyf; report: the text report of the copy.
    // The saved records are appended to target when given.
    virtual std::int32_t ImportFromPreMonth(const std::string& sdyf, std::string& report, IProgressView* progress,
                                            IQWT_FJM_TaxItems* target) = 0;
    // has: whether the month before sdyf holds wages of this item to copy; -1 when they cannot be
    // counted (the reason in the error information).
    virtual std::int32_t HasPreMonthData(const std::string& sdyf, bool& has) = 0;

protected:
    ~IQWT_FJM_TaxItemManagerWJRZCGZXJ() = default;
};
struct IQWT_FJM_TaxItemManagerLGH : virtual IQWT_FJM_TaxItemManager {
    static constexpr Guid IID = Guid::parse("{5C41F2A3-5C1E-493F-B4D2-912026F678B5}");
    using Parent = IQWT_FJM_TaxItemManager;
    // 0 nothing found, 5 found (the message in the error information), -1 failure.
    virtual std::int32_t CheckExistSSDYXSYYLJ() = 0;

protected:
    ~IQWT_FJM_TaxItemManagerLGH() = default;
};

#define QWT_FJM_PER_TYPE_MANAGER(NAME, GUIDTEXT)                      \
    struct IQWT_FJM_TaxItemManager##NAME : virtual IQWT_FJM_TaxItemManager { \
        static constexpr Guid IID = Guid::parse(GUIDTEXT);                \
        using Parent = IQWT_FJM_TaxItemManager;                           \
                                                                          \
    protected:                                                            \
        ~IQWT_FJM_TaxItemManager##NAME() = default;                       \
    };
QWT_FJM_PER_TYPE_MANAGER(WJRYSYJJ, "{212A2EEB-2278-4341-8553-AA1FDF8E812A}")
QWT_FJM_PER_TYPE_MANAGER(JCLDHTYCXBC, "{1950365F-9807-4470-A81C-B500F1539593}")
QWT_FJM_PER_TYPE_MANAGER(GPQQXQSR, "{E355C807-28EF-4C49-9341-19E904453424}")
QWT_FJM_PER_TYPE_MANAGER(LWBC, "{F67DA4AB-BB58-4EC2-A601-63C61560CA11}")
QWT_FJM_PER_TYPE_MANAGER(GCSD, "{70143A2A-09CF-4BEE-823C-D814B7873275}")
QWT_FJM_PER_TYPE_MANAGER(TXQSYFSD, "{853EF1BA-B769-4F21-A187-424BF3986DD6}")
QWT_FJM_PER_TYPE_MANAGER(QTCCZL, "{CEBBDFFB-1B6B-4577-B5B9-2240B769313A}")
QWT_FJM_PER_TYPE_MANAGER(CCZRSD, "{4496A602-2A59-426C-A743-289D97578C35}")
QWT_FJM_PER_TYPE_MANAGER(ORSD, "{4B879CEC-647C-42A7-B305-F5FD576DE4D1}")
QWT_FJM_PER_TYPE_MANAGER(QNJ, "{33640ED8-CACC-4628-A5CB-D6BFC6915335}")
QWT_FJM_PER_TYPE_MANAGER(SSDYXSYYLJ, "{F90120C2-57D1-4F10-9836-E4862D3040DC}")
#undef QWT_FJM_PER_TYPE_MANAGER

}  // namespace qwt
