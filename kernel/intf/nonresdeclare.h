#pragma once
// Non-resident income: the root category manager with its report and schedule categories, the
// per-item declaration summary, and the family's declaration record and manager. Operations in
// slot order.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/db.h"
#include "kernel/intf/declareinfo.h"
#include "kernel/rtl/currency.h"
#include "kernel/rtl/datetime.h"

namespace qwt {

struct IQWT_ExportMgr;

// ---- categories ----------------------------------------------------------------------------------

// One row of a category: a caption, the GUID text of the manager behind it, its enabled state
// and the function code of the view that shows it.
struct IQWT_FJM_ReportItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{B47139CE-7957-4F54-B4C1-18EB5059BB3B}");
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
    virtual void EndUpdate() = 0;  // the lists compare rows by IBusinessObject::GetObject

protected:
    ~IQWT_FJM_ReportItem() = default;
};

struct IQWT_FJM_ReportItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{C1FCC3D5-4185-4305-AEED-94732EE77405}");
    using Parent = IItems;
    using IItems::GetItem;
    using IItems::Add;
    virtual void GetItem(int index, ComPtr<IQWT_FJM_ReportItem>& out) = 0;  // none outside the list
    virtual int IndexOf(IQWT_FJM_ReportItem* item) = 0;                     // same object; -1 when none
    virtual int IndexOfCode(const std::string& code) = 0;                   // exact
    virtual int IndexOfName(const std::string& name) = 0;                   // exact
    virtual void Add(ComPtr<IQWT_FJM_ReportItem>& out) = 0;                 // a new row, appended
    virtual int AddItem(IQWT_FJM_ReportItem* item) = 0;
    virtual void Insert(int index, IQWT_FJM_ReportItem* item) = 0;
    virtual int Remove(IQWT_FJM_ReportItem* item) = 0;                      // its former index, or -1
    virtual void Assign(IQWT_FJM_ReportItems* source, bool clearFirst) = 0;  // appends copies

protected:
    ~IQWT_FJM_ReportItems() = default;
};

struct IQWT_FJM_CategoryItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{C8D435D1-575C-4341-AEA5-4221F738CACF}");
    using Parent = IBusinessObject;
    virtual void GetName(std::string& out) = 0;
    virtual void GetCode(std::string& out) = 0;
    virtual bool GetEnable() = 0;  // true when one of its rows is enabled
    virtual void GetReportItems(ComPtr<IQWT_FJM_ReportItems>& out) = 0;
    virtual void NewReportItems(ComPtr<IQWT_FJM_ReportItems>& out) = 0;  // empty, unattached
    virtual void SetName(const std::string& value) = 0;
    virtual void SetCode(const std::string& value) = 0;

protected:
    ~IQWT_FJM_CategoryItem() = default;
};

struct IQWT_FJM_CategoryItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{BBE519D9-0022-482A-8FE6-5673A108D180}");
    using Parent = IItems;
    using IItems::GetItem;
    using IItems::Add;
    virtual void GetItem(int index, ComPtr<IQWT_FJM_CategoryItem>& out) = 0;
    virtual int IndexOf(IQWT_FJM_CategoryItem* item) = 0;
    virtual int IndexOfName(const std::string& name) = 0;  // exact
    virtual int IndexOfCode(const std::string& code) = 0;  // without regard to letter case
    virtual void Add(ComPtr<IQWT_FJM_CategoryItem>& out) = 0;
    virtual int AddItem(IQWT_FJM_CategoryItem* item) = 0;
    virtual void Insert(int index, IQWT_FJM_CategoryItem* item) = 0;
    virtual int Remove(IQWT_FJM_CategoryItem* item) = 0;
    virtual void Assign(IQWT_FJM_CategoryItems* source, bool clearFirst) = 0;

protected:
    ~IQWT_FJM_CategoryItems() = default;
};

struct IFJMDeclareManager;

// The root service of non-resident income: the report categories (income items) and schedule
// categories read from the category configuration, and the family's declaration manager.
struct IQWT_FJM_CategoryManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{9C4607D7-F45C-45F6-932D-9F5899968B93}");
    using Parent = IBusinessObject;
    virtual void GetCategoryItems(ComPtr<IQWT_FJM_CategoryItems>& out) = 0;    // the list itself
    virtual void GetFBCategoryItems(ComPtr<IQWT_FJM_CategoryItems>& out) = 0;  // the list itself
    virtual void GetDeclareManager(ComPtr<IFJMDeclareManager>& out) = 0;       // made once
    // Drops the loaded data of every item manager and the declaration manager's cached record;
    // 0, or -1 (logged) at the first failure.
    virtual std::int32_t ReSet() = 0;
    virtual void GetExportMgr(ComPtr<IQWT_ExportMgr>& out) = 0;  // none until the export manager exists

protected:
    ~IQWT_FJM_CategoryManager() = default;
};

// ---- per-item declaration summary ------------------------------------------------------------

// One row of QWT_FJM_SBCB: per agent, income month and income item the record and person counts
// and the sums of the item's amounts.
struct IQWT_FJM_SBCBItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{1EE578E7-57C2-482B-93A7-EF806588C91C}");
    using Parent = IBusinessObject;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual void GetSDYF(std::string& out) = 0;
    virtual void GetKJYF(std::string& out) = 0;
    virtual void GetSDXM(std::string& out) = 0;
    virtual std::int32_t GetSBRC() = 0;
    virtual std::int32_t GetSBRS() = 0;
    virtual Currency GetSRE() = 0;
    virtual Currency GetYINGKJSE() = 0;
    virtual Currency GetYKJSE() = 0;
    virtual Currency GetYBTSE() = 0;
    virtual Currency GetMSSD() = 0;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual Currency GetYNSE() = 0;
    virtual void SetKJYWRID(std::int32_t value) = 0;
    virtual void SetSDYF(const std::string& value) = 0;
    virtual void SetKJYF(const std::string& value) = 0;
    virtual void SetSDXM(const std::string& value) = 0;
    virtual void SetSBRC(std::int32_t value) = 0;
    virtual void SetSBRS(std::int32_t value) = 0;
    virtual void SetSRE(Currency value) = 0;
    virtual void SetYINGKJSE(Currency value) = 0;
    virtual void SetYKJSE(Currency value) = 0;
    virtual void SetYBTSE(Currency value) = 0;
    virtual void SetMSSD(Currency value) = 0;
    virtual void SetYNSE(Currency value) = 0;
    virtual void Assign(IQWT_FJM_SBCBItem* source) = 0;  // every field

protected:
    ~IQWT_FJM_SBCBItem() = default;
};

struct IQWT_FJM_SBCBItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{60CFA0F0-46BC-4B50-A266-F125E62C20BD}");
    using Parent = IItems;
    using IItems::GetItem;
    using IItems::SetItem;
    virtual void GetItem(int index, ComPtr<IQWT_FJM_SBCBItem>& out) = 0;
    virtual void SetItem(int index, IQWT_FJM_SBCBItem* item) = 0;
    virtual int IndexOf(IQWT_FJM_SBCBItem* item) = 0;  // first with the same agent, month and item

protected:
    ~IQWT_FJM_SBCBItems() = default;
};

// Reads and writes QWT_FJM_SBCB for the current agent. params: "SAVETYPE=INSERT|UPDATE|DELETE;"
// (an INSERT of a key that has a row updates it). 0 done, -1 failed with the reason in the error
// information.
struct IQWT_FJM_SBCBManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{46507939-4908-44CD-81FA-142604B5BD04}");
    using Parent = IBusinessObject;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual void NewSBCBItem(ComPtr<IQWT_FJM_SBCBItem>& out) = 0;
    virtual void NewSBCBItems(ComPtr<IQWT_FJM_SBCBItems>& out) = 0;
    // Every record in one transaction (the caller's, when it holds one); an empty list is -1.
    virtual std::int32_t SaveObjects(IQWT_FJM_SBCBItems* items, const std::string& params) = 0;
    virtual std::int32_t SaveObject(IQWT_FJM_SBCBItem* item, const std::string& params, IDBCommand* command) = 0;
    // All rows of the month; none (and 0) when it has none.
    virtual std::int32_t GetSBCBItems(ComPtr<IQWT_FJM_SBCBItems>& out, const std::string& sdyf) = 0;
    // The row of the month and item, or a zero record of that key when there is none.
    virtual std::int32_t GetSBCBItem(ComPtr<IQWT_FJM_SBCBItem>& out, const std::string& sdyf,
                                     const std::string& sdxm) = 0;

protected:
    ~IQWT_FJM_SBCBManager() = default;
};

// ---- declaration record and manager -----------------------------------------------------------

// The non-resident kind of the declaration record ("SB0703"): its creation and invalidation times.
struct IFJMDeclareInfo : virtual IQWT_DeclareInfo {
    static constexpr Guid IID = Guid::parse("{DAA4EDE4-EE0C-4AFA-8ADC-1A88CD7F04C0}");
    using Parent = IQWT_DeclareInfo;
    virtual TDateTime GetSCSJ() = 0;
    virtual TDateTime GetZFSJ() = 0;
    virtual void SetSCSJ(TDateTime value) = 0;
    virtual void SetZFSJ(TDateTime value) = 0;

protected:
    ~IFJMDeclareInfo() = default;
};

// The declaration manager of non-resident income: the operations every family's manager offers,
// under the family's own identity. It accepts only records that answer to IFJMDeclareInfo.
struct IFJMDeclareManager : virtual IQWT_DeclareManager {
    static constexpr Guid IID = Guid::parse("{B0834E2E-2EBC-49FE-82D8-CDD78DB55ED2}");
    using Parent = IQWT_DeclareManager;

protected:
    ~IFJMDeclareManager() = default;
};

}  // namespace qwt
