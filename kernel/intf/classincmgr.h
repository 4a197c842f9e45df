#pragma once
// Classified income: the item manager of one family (the month's records of the current agent in
// QWT_FLSD_MXB: loading, paging, filtering, checking, saving, totals, spreadsheet import and
// export, whole-column edits), the four families' interfaces the service factory hands them out
// by, the query condition, and the root category manager with its report and schedule rows.
// Operations in the order the other libraries call them.
//
// Integer results: 0 done, -1 failed with the reason in the error information (code 1 a message
// for the user, 2 the path of a report file, 1000001 a caught exception), 6 where nothing was left
// to do. A null progress view is allowed everywhere. Operations never throw across the interface.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/classinc.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/intf/excelcolumns.h"
#include "kernel/intf/globalvars.h"
#include "kernel/intf/payees.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

// The selection of a classified-income item manager: the person filters of the kernel's condition
// and the record's own fields. Every reset puts both months back to the current income month, the
// dates to "no date" and the amounts to -1 (no bound).
struct IQWT_FLSD_TaxQueryCondition : virtual IQueryCondition {
    static constexpr Guid IID = Guid::parse("{C6FEA388-3347-49DA-8AD6-A6E11421D237}");
    using Parent = IQueryCondition;
    static constexpr double NoConditionDate = -657434.0;  // 0100-01-01
    virtual void GetSDXM(std::string& out) = 0;
    virtual TDateTime GetQSRQ() = 0;
    virtual TDateTime GetZZRQ() = 0;
    virtual void GetNSRID(std::string& out) = 0;
    virtual void GetSDYF_Q(std::string& out) = 0;
    virtual void GetSDYF_Z(std::string& out) = 0;
    virtual Currency GetSRE_Q() = 0;
    virtual Currency GetSRE_Z() = 0;
    virtual Currency GetSE_Q() = 0;
    virtual Currency GetSE_Z() = 0;
    virtual void SetSDXM(const std::string& v) = 0;
    virtual void SetQSRQ(TDateTime v) = 0;
    virtual void SetZZRQ(TDateTime v) = 0;
    virtual void SetNSRID(const std::string& v) = 0;
    virtual void SetSDYF_Q(const std::string& v) = 0;
    virtual void SetSDYF_Z(const std::string& v) = 0;
    virtual void SetSRE_Q(Currency v) = 0;
    virtual void SetSRE_Z(Currency v) = 0;
    virtual void SetSE_Q(Currency v) = 0;
    virtual void SetSE_Z(Currency v) = 0;
    // Back to the defaults, keeping the income item unless clearSDXM.
    virtual void ClearConditions(bool clearSDXM) = 0;

protected:
    ~IQWT_FLSD_TaxQueryCondition() = default;
};

struct IQWT_FLSD_TaxItemManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{00696EBF-AAD8-43B6-9263-74D849CFAAE1}");
    using Parent = IBusinessObject;
    virtual void GetColumnInfos(ComPtr<IColumnInfos>& out) = 0;
    virtual void GetTableName(std::string& out) = 0;    // QWT_FLSD_MXB for every family
    virtual void GetBGTableName(std::string& out) = 0;  // QWT_FLSD_MXBBG
    virtual void GetSDXM(std::string& out) = 0;         // the family's default income item
    virtual void GetSDXMName(std::string& out) = 0;     // the family's short name
    virtual bool IsInitialized() = 0;
    virtual void GetPageInfo(ComPtr<IPageInfo>& out) = 0;
    virtual void GetQueryCondition(ComPtr<IQWT_FLSD_TaxQueryCondition>& out) = 0;
    // Every record loaded (the query list, the paging's whole list): the name every family's
    // manager has for it.
    virtual void GetAllTaxItems(ComPtr<IQWT_FLSD_TaxItems>& out) = 0;
    virtual void GetPageTaxItems(ComPtr<IQWT_FLSD_TaxItems>& out) = 0;   // the current page
    // The text a grid or an export shows of a record's cell, the column found by caption, index or
    // property name; empty for no record or no such column.
    virtual void GetDisplayValueByCaption(IQWT_FLSD_TaxItem* item, const std::string& caption, std::string& out) = 0;
    virtual void GetDisplayValue(IQWT_FLSD_TaxItem* item, int index, std::string& out) = 0;
    virtual void GetDisplayValueByProp(IQWT_FLSD_TaxItem* item, const std::string& propName, std::string& out) = 0;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    // The current income month's totals, cached until a save, Init, Reset or another month.
    virtual std::int32_t GetRS() = 0;  // distinct payees
    virtual Currency GetSRE() = 0;     // income (the column SREHS)
    virtual Currency GetYNSE() = 0;
    virtual Currency GetYINGKJSE() = 0;
    virtual Currency GetYKJSE() = 0;
    virtual Currency GetYBTSE() = 0;
    virtual void GetSDXMFullName(std::string& out) = 0;  // the caption of the family
    virtual bool CanDeclare() = 0;                        // false with the reason in the error info
    virtual void GetNsrInfos(ComPtr<INsrItems>& out) = 0;
    virtual void SetSDXM(const std::string& value) = 0;
    // Stores a text typed into a cell with the import's conversions. A refused text raises
    // std::runtime_error with the message (the one exception of this interface).
    virtual void SetDisplayValueByCaption(IQWT_FLSD_TaxItem* item, const std::string& caption,
                                          const std::string& text) = 0;
    virtual void SetDisplayValue(IQWT_FLSD_TaxItem* item, int index, const std::string& text) = 0;
    virtual void SetDisplayValueByProp(IQWT_FLSD_TaxItem* item, const std::string& propName,
                                       const std::string& text) = 0;
    virtual void AddColumnInfo(IColumnInfo* column) = 0;
    // Replaces the record by a new one of the family; its income item is the given record's when
    // the family owns it, else the manager's.
    virtual std::int32_t NewTaxItem(ComPtr<IQWT_FLSD_TaxItem>& item) = 0;
    virtual void NewTaxItems(ComPtr<IQWT_FLSD_TaxItems>& out) = 0;  // empty, bound to the table
    virtual void NewExportInfo(ComPtr<IExportInfo>& out) = 0;        // with an empty record list
    virtual void NewQueryCondition(std::int32_t unused, ComPtr<IQWT_FLSD_TaxQueryCondition>& out) = 0;
    virtual std::int32_t UpdateTaxItemBasicData(ComPtr<IInterface>& item, IInterface* other, bool flag) = 0;  // 0
    // Attaches the payee the key names: "<document type>_<number>", or the payee id when byNsrId;
    // the collective payees are filled in. rowNo labels the error entry a failure leaves.
    virtual std::int32_t UpdateNsrInfo(const std::string& key, IQWT_FLSD_TaxItem* item, bool byNsrId,
                                       std::int32_t unused, std::int32_t rowNo) = 0;
    // The stored record of the same payee, month and item copied into item.
    virtual std::int32_t LoadExistData(IQWT_FLSD_TaxItem* item, bool& found) = 0;
    // The staff register's payees of a key-value filter (QUERYMATCH, ADVANCE, GH, XM, ZZLX, ZZHM,
    // GJ, NSRZT, SFGY, SFGDTZZ, SFCJLSGL, SFWJR) this family admits.
    virtual std::int32_t QueryNsrInfos(const std::string& filter, ComPtr<INsrItems>& list) = 0;
    virtual std::int32_t Init() = 0;
    virtual void ReSet() = 0;  // the same as Reset
    virtual void Reset() = 0;  // forgets the loaded records and the totals' months
    // The record's check: 0, 1 hints only, -1 errors; caption names the first failing column.
    virtual std::int32_t VerifyObject(IQWT_FLSD_TaxItem* item, std::string& caption, std::string& params) = 0;
    // Loads the records of the condition (the manager's own month when none): a query list is filled
    // page by page, another list at once. With updateNsr the payees are attached from the staff
    // register and a record without one goes to errors.
    virtual std::int32_t LoadObjects(ComPtr<IQWT_FLSD_TaxItems>& items, bool clear, bool updateNsr,
                                     IQWT_FLSD_TaxQueryCondition* condition, IProgressView* progress,
                                     IQWT_FLSD_TaxItems* errors) = 0;
    // The records of source the condition keeps, appended to found.
    virtual std::int32_t QueryObjects(ComPtr<IQWT_FLSD_TaxItems>& found, IQWT_FLSD_TaxItems* source, bool option1,
                                      bool option2, IQWT_FLSD_TaxQueryCondition* condition,
                                      IProgressView* progress) = 0;
    // By the SAVETYPE of params: INSERT, UPDATE, DELETE, DELFFYF (the month of DELSDYF),
    // CANCELFFYF, DELETEBySJLY (the data source DELSJLY). One transaction; 6 when nothing to save.
    virtual std::int32_t SaveObjects(IQWT_FLSD_TaxItems* items, std::string& params, IProgressView* progress) = 0;
    virtual std::int32_t ExportObjects(IExportInfo* info, IProgressView* progress) = 0;
    virtual std::int32_t ExportObjects(IExportInfo* info, IColumnInfos* columns, IProgressView* progress) = 0;
    // The system template's rows; 0 with code 2 and the report's path in the error info.
    virtual std::int32_t ImportObjects(ComPtr<IQWT_FLSD_TaxItems>& items, const std::string& fileName,
                                       IProgressView* progress) = 0;
    // op: "=", "＋", "－", "×" or "÷" (the ASCII signs are no operators); 0 or -1 with code 2 and
    // the report's path; 6 for an empty list.
    virtual std::int32_t ModifyEntireColumn(IQWT_FLSD_TaxItems* items, const std::string& op,
                                            const std::string& caption, const std::string& operand,
                                            IProgressView* progress) = 0;
    virtual std::int32_t GetTotalYNSE(const std::string& month, Currency& total, const std::string& unused) = 0;
    virtual std::int32_t GetTotalYBTSE(const std::string& month, Currency& total, const std::string& unused) = 0;
    virtual std::int32_t GetTotalSRE(const std::string& month, Currency& total, const std::string& unused) = 0;
    virtual std::int32_t GetTotalRS(const std::string& month, std::int32_t& total, const std::string& unused) = 0;
    virtual bool GetUseSaveFilter() = 0;
    virtual void SetUseSaveFilter(bool value) = 0;
    // A workbook read through the user's column mapping; rowKeys carries the payee ids by sheet row
    // between an import and the re-import of the refused rows.
    virtual std::int32_t ImportExcelObjects(const std::string& fileName, IQWT_FLSD_TaxItems* correct,
                                            IQWT_FLSD_TaxItems* faulty, IExcelColumnInfoItems* mapping,
                                            std::string& rowKeys, IProgressView* progress) = 0;
    virtual std::int32_t ExportErrorObjects(IExportInfo* info, IExcelColumnInfoItems* mapping,
                                            IProgressView* progress) = 0;
    // A record an editor or an in-grid edit changed: its tag's SAVETYPE marked UPDATE when the month
    // stores its row already (the same WYID), else INSERT; the checks read the mark.
    virtual std::int32_t MarkEditedSaveType(IQWT_FLSD_TaxItem* item) = 0;
    // Marks it as above and saves it by that mark; the tag then tells how it was saved.
    virtual std::int32_t SaveEditedObject(IQWT_FLSD_TaxItem* item) = 0;

protected:
    ~IQWT_FLSD_TaxItemManager() = default;
};

// Interest, dividends and bonuses.
struct IQWT_FLSD_TaxItemManagerLGH : virtual IQWT_FLSD_TaxItemManager {
    static constexpr Guid IID = Guid::parse("{A0D55D8C-0E5E-4AD1-BCA6-595D9B4F5C37}");
    using Parent = IQWT_FLSD_TaxItemManager;
    // 5 when the current month holds records of the lapsed pension item (the reason in the error
    // info), 0 when none, -1 when the database cannot tell.
    virtual std::int32_t CheckExistSSDYXSYYLJ() = 0;

protected:
    ~IQWT_FLSD_TaxItemManagerLGH() = default;
};

// Property lease.
struct IQWT_FLSD_TaxItemManagerCCZL : virtual IQWT_FLSD_TaxItemManager {
    static constexpr Guid IID = Guid::parse("{18CE97B8-ABDA-4F3C-ABA1-DAD74C2FEF93}");
    using Parent = IQWT_FLSD_TaxItemManager;

protected:
    ~IQWT_FLSD_TaxItemManagerCCZL() = default;
};

// Incidental income.
struct IQWT_FLSD_TaxItemManagerORSD : virtual IQWT_FLSD_TaxItemManager {
    static constexpr Guid IID = Guid::parse("{A4C65384-F6F3-450D-8714-54CA883A3FF7}");
    using Parent = IQWT_FLSD_TaxItemManager;

protected:
    ~IQWT_FLSD_TaxItemManagerORSD() = default;
};

// Property transfer.
struct IQWT_FLSD_TaxItemManagerCCZRSD : virtual IQWT_FLSD_TaxItemManager {
    static constexpr Guid IID = Guid::parse("{14313DF7-AAF6-4422-B037-6F35C40C262B}");
    using Parent = IQWT_FLSD_TaxItemManager;

protected:
    ~IQWT_FLSD_TaxItemManagerCCZRSD() = default;
};

// ---- categories ----------------------------------------------------------------------------------

struct IQWT_ExportMgr;

// One row of a category: a caption, the GUID text of the manager behind it, its enabled state
// and the function code of the view that shows it.
struct IQWT_FLSD_ReportItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{AE1F3F9E-C291-46BF-88EA-146DBD8A820D}");
    using Parent = IBusinessObject;
    virtual void GetName(std::string& out) = 0;
    virtual void GetCode(std::string& out) = 0;
    virtual bool GetEnable() = 0;
    // The manager behind the row, resolved from its code once and kept; raises
    // "未找到[<name>]相关的税项管理对象！" when the code names no manager.
    virtual void GetManager(ComPtr<IBusinessObject>& out) = 0;
    virtual void GetNbFuncCode(std::string& out) = 0;
    virtual void SetName(const std::string& value) = 0;
    virtual void SetCode(const std::string& value) = 0;
    virtual void SetEnable(bool value) = 0;
    virtual void SetNbFuncCode(const std::string& value) = 0;
    virtual void SetManager(IBusinessObject* manager) = 0;
    virtual void BeginUpdate() = 0;
    virtual void EndUpdate() = 0;

protected:
    ~IQWT_FLSD_ReportItem() = default;
};

struct IQWT_FLSD_ReportItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{AC9C81EF-CE21-4363-8D2D-D1B57EF0E17C}");
    using Parent = IItems;
    using IItems::GetItem;
    using IItems::Add;
    virtual void GetItem(int index, ComPtr<IQWT_FLSD_ReportItem>& out) = 0;
    virtual int IndexOf(IQWT_FLSD_ReportItem* item) = 0;
    virtual int IndexOfCode(const std::string& code) = 0;  // exact
    virtual int IndexOfName(const std::string& name) = 0;  // exact
    virtual void Add(ComPtr<IQWT_FLSD_ReportItem>& out) = 0;
    virtual int AddItem(IQWT_FLSD_ReportItem* item) = 0;
    virtual void Insert(int index, IQWT_FLSD_ReportItem* item) = 0;
    virtual int Remove(IQWT_FLSD_ReportItem* item) = 0;
    virtual void Assign(IQWT_FLSD_ReportItems* source, bool clearFirst) = 0;

protected:
    ~IQWT_FLSD_ReportItems() = default;
};

struct IQWT_FLSD_CategoryItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{97123FC0-2BFB-490A-9ABA-960AA04D279E}");
    using Parent = IBusinessObject;
    virtual void GetName(std::string& out) = 0;
    virtual void GetCode(std::string& out) = 0;
    virtual bool GetEnable() = 0;  // true when one of its rows is enabled
    virtual void GetReportItems(ComPtr<IQWT_FLSD_ReportItems>& out) = 0;
    virtual void NewReportItems(ComPtr<IQWT_FLSD_ReportItems>& out) = 0;  // empty, unattached
    virtual void SetName(const std::string& value) = 0;
    virtual void SetCode(const std::string& value) = 0;

protected:
    ~IQWT_FLSD_CategoryItem() = default;
};

struct IQWT_FLSD_CategoryItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{51F7A14B-1F54-4D32-8F3A-A46E4043DA11}");
    using Parent = IItems;
    using IItems::GetItem;
    using IItems::Add;
    virtual void GetItem(int index, ComPtr<IQWT_FLSD_CategoryItem>& out) = 0;
    virtual int IndexOf(IQWT_FLSD_CategoryItem* item) = 0;
    virtual int IndexOfName(const std::string& name) = 0;  // exact
    virtual int IndexOfCode(const std::string& code) = 0;  // without regard to letter case
    virtual void Add(ComPtr<IQWT_FLSD_CategoryItem>& out) = 0;
    virtual int AddItem(IQWT_FLSD_CategoryItem* item) = 0;
    virtual void Insert(int index, IQWT_FLSD_CategoryItem* item) = 0;
    virtual int Remove(IQWT_FLSD_CategoryItem* item) = 0;
    virtual void Assign(IQWT_FLSD_CategoryItems* source, bool clearFirst) = 0;

protected:
    ~IQWT_FLSD_CategoryItems() = default;
};

// The root service of classified income in full: its categories and its declaration manager,
// besides the ReSet every library reaches it for (IQWT_FLSD_CategoryManager of globalvars.h,
// which the same object answers).
struct IQWT_FLSD_CategoryManagerEx : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{7A4E2B61-0C3D-4F59-8E12-5B6C9D0A3F47}");
    using Parent = IBusinessObject;
    virtual void GetCategoryItems(ComPtr<IQWT_FLSD_CategoryItems>& out) = 0;    // the list itself
    virtual void GetFBCategoryItems(ComPtr<IQWT_FLSD_CategoryItems>& out) = 0;  // the list itself
    virtual void GetDeclareManager(ComPtr<IQWT_DeclareManager>& out) = 0;      // made once
    virtual std::int32_t ReSet() = 0;
    virtual void GetExportMgr(ComPtr<IQWT_ExportMgr>& out) = 0;  // none until the export manager exists

protected:
    ~IQWT_FLSD_CategoryManagerEx() = default;
};

}  // namespace qwt
