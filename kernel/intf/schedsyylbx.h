#pragma once
// The tax-deferred pension insurance schedule of a month of comprehensive income: its records,
// payee summaries and manager. Operations in slot order.
#include <cstdint>
#include <string>

#include "kernel/intf/businessobject.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/ykyj.h"
#include "kernel/intf/ykyjrecords.h"

namespace qwt {

// One policy row of one payee and income month. The deduction months are "yyyy-MM" in memory.
// The payee readers (GH, XM, ZZHM, ZZLX) give empty text without a payee.
struct IQWT_YKYJ_SYYLBXItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{01BC08EC-9930-418F-A9B4-F501E8CCB273}");
    using Parent = IBusinessObject;
    virtual Currency GetBQKCJE() = 0;
    virtual void GetBSJYM(std::string& out) = 0;
    virtual void GetGH(std::string& out) = 0;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual Currency GetNDBF() = 0;
    virtual void GetNsrItem(ComPtr<INsrItem>& out) = 0;
    virtual void GetSBKCYF_Q(std::string& out) = 0;
    virtual void GetSBKCYF_Z(std::string& out) = 0;
    virtual std::int32_t GetSJLY() = 0;
    virtual void GetSYYLZHBH(std::string& out) = 0;
    virtual void GetXM(std::string& out) = 0;
    virtual Currency GetYDBF() = 0;
    virtual void GetZZHM(std::string& out) = 0;
    virtual void GetZZLX(std::string& out) = 0;
    virtual void GetSDYF(std::string& out) = 0;
    virtual void SetSDYF(const std::string& v) = 0;
    virtual void SetBQKCJE(Currency v) = 0;
    virtual void SetBSJYM(const std::string& v) = 0;
    virtual void SetKJYWRID(std::int32_t v) = 0;
    virtual void SetNDBF(Currency v) = 0;
    virtual void SetNsrItem(INsrItem* v) = 0;
    virtual void SetSBKCYF_Q(const std::string& v) = 0;
    virtual void SetSBKCYF_Z(const std::string& v) = 0;
    virtual void SetSJLY(std::int32_t v) = 0;
    virtual void SetSYYLZHBH(const std::string& v) = 0;
    virtual void SetYDBF(Currency v) = 0;
    // 0 when the row passes; -1 at the first failing rule with the property and the message.
    virtual std::int32_t Verify(std::string& fieldName, std::string& message) = 0;
    // Copies every published property and shares the source's payee record.
    virtual void Assign(IQWT_YKYJ_SYYLBXItem* source) = 0;

protected:
    ~IQWT_YKYJ_SYYLBXItem() = default;
};

// A list of policy rows, sortable by property name.
struct IQWT_YKYJ_SYYLBXItems : virtual ISortItems {
    static constexpr Guid IID = Guid::parse("{E7C8EB3D-2DF5-400A-BFCD-293CF8B9BD89}");
    using Parent = ISortItems;
    using ISortItems::GetItem;
    using IItems::GetItem;
    using IItems::SetItem;
    virtual void GetItem(int index, ComPtr<IQWT_YKYJ_SYYLBXItem>& out) = 0;  // none outside the list
    virtual void SetItem(int index, IQWT_YKYJ_SYYLBXItem* item) = 0;
    // Clears the list and appends a copy of each source row (sharing only the payee records).
    virtual void AssignFrom(IQWT_YKYJ_SYYLBXItems* source) = 0;

protected:
    ~IQWT_YKYJ_SYYLBXItems() = default;
};

// One payee of a month: the pension amount (BXHJ) and income (SRE) of the payee's income records
// and the payee's own policy rows. State 1 without rows, 2 when the rows' deductions add up to
// BXHJ, else 3.
struct IQWT_YKYJ_SYYLBXSummaryItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{B4140459-A9A6-4A57-AC9B-1DBB709D2753}");
    using Parent = IBusinessObject;
    virtual std::int32_t GetVerifyState() = 0;
    virtual Currency GetBXHJ() = 0;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual void GetNsrItem(ComPtr<INsrItem>& out) = 0;
    virtual Currency GetMXBQKCJE() = 0;  // the rows' deductions added up
    virtual Currency GetSRE() = 0;
    virtual void GetItems(ComPtr<IQWT_YKYJ_SYYLBXItems>& out) = 0;  // the summary's own list
    virtual void GetSDYF(std::string& out) = 0;
    virtual void SetSDYF(const std::string& v) = 0;
    virtual void SetBXHJ(Currency v) = 0;
    virtual void SetKJYWRID(std::int32_t v) = 0;
    virtual void SetNsrItem(INsrItem* v) = 0;
    virtual void SetSRE(Currency v) = 0;
    // Copies the published properties, shares the payee and deep-copies the rows.
    virtual void Assign(IQWT_YKYJ_SYYLBXSummaryItem* source) = 0;

protected:
    ~IQWT_YKYJ_SYYLBXSummaryItem() = default;
};

// A list of payee summaries. State 4 when empty, 1 or 2 when every summary has it, else 3.
struct IQWT_YKYJ_SYYLBXSummaryItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{38534253-5090-43A1-85A3-935BE81A2A20}");
    using Parent = IItems;
    using IItems::GetItem;
    using IItems::SetItem;
    virtual std::int32_t GetVerifyState() = 0;
    virtual std::int32_t GetMXCount() = 0;  // summaries with at least one row
    virtual Currency GetMXBQKCJE() = 0;
    virtual void GetItem(int index, ComPtr<IQWT_YKYJ_SYYLBXSummaryItem>& out) = 0;
    virtual void SetItem(int index, IQWT_YKYJ_SYYLBXSummaryItem* item) = 0;
    // The first summary whose payee has exactly that NSRID; none otherwise.
    virtual void FindByNSRID(const std::string& nsrid, ComPtr<IQWT_YKYJ_SYYLBXSummaryItem>& out) = 0;

protected:
    ~IQWT_YKYJ_SYYLBXSummaryItems() = default;
};

struct IQWT_YKYJ_SYYLBXQueryCondition : virtual IQueryCondition {
    static constexpr Guid IID = Guid::parse("{807A91F5-486C-4DA1-82E6-76DAA928EFC6}");
    using Parent = IQueryCondition;
    virtual void GetSDYF(std::string& out) = 0;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual void SetSDYF(const std::string& v) = 0;
    virtual void SetKJYWRID(std::int32_t v) = 0;

protected:
    ~IQWT_YKYJ_SYYLBXQueryCondition() = default;
};

// The schedule's manager for the current agent. Integer results: 0 done, -1 failed with the
// reason in the error information (code 1 a message, 2 the path of a report file, 1000001 a
// caught exception); VerifyObject answers 1 for a summary above its monthly cap. A null progress
// view is allowed.
struct IQWT_YKYJ_SYYLBXManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{3146E72D-F2F7-4BDA-9CB1-8AFDBAA3A1F2}");
    using Parent = IBusinessObject;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    // List A: a summary per payee whose income records of the loaded month carry a pension
    // amount. The live list, not a copy.
    virtual void GetSYYLBXSummarys(ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>& out) = 0;
    // List B: payees with stored rows for the month but no pension amount (ClearZeroList).
    virtual void GetOtherSummarys(ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>& out) = 0;
    virtual void NewItem(ComPtr<IQWT_YKYJ_SYYLBXItem>& out) = 0;
    virtual void NewItems(ComPtr<IQWT_YKYJ_SYYLBXItems>& out) = 0;
    virtual void NewSummaryItem(ComPtr<IQWT_YKYJ_SYYLBXSummaryItem>& out) = 0;
    virtual void NewSummaryItems(ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>& out) = 0;
    virtual void NewQueryCondition(ComPtr<IQWT_YKYJ_SYYLBXQueryCondition>& out) = 0;
    // Rebuilds lists A and B for the month ("yyyyMM"); with carryForward a payee of list A without
    // rows gets the rows of the latest of the eleven months before, when they still verify.
    virtual std::int32_t Init(const std::string& sdyf, bool carryForward) = 0;
    // Replaces the summary payee's rows of the month; the parameter text is not interpreted.
    virtual std::int32_t SaveObject(IQWT_YKYJ_SYYLBXSummaryItem* item, const std::string& params,
                                    IProgressView* progress) = 0;
    // Saves every summary in one transaction: all or nothing.
    virtual std::int32_t SaveObjects(IQWT_YKYJ_SYYLBXSummaryItems* items, const std::string& params,
                                     IProgressView* progress) = 0;
    virtual std::int32_t LoadObjects(IQWT_YKYJ_SYYLBXQueryCondition* condition,
                                     ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>& list, IProgressView* progress) = 0;  // 0
    // mode "False" gives the import's wording; fieldName receives the offending property.
    virtual std::int32_t VerifyObject(IQWT_YKYJ_SYYLBXSummaryItem* item, std::string& fieldName,
                                      const std::string& mode) = 0;
    virtual std::int32_t VerifySyylbxSx(IQWT_YKYJ_SYYLBXSummaryItems* items, IProgressView* progress) = 0;
    // The monthly cap of the tax-deferred pension deduction: 1,000.00 with the flag set, else the
    // least of the monthly-premium sum, 1,000.00 and 6 % of the income (to the cent).
    virtual Currency GetSyylbxSx(bool fixedCap, Currency income, Currency monthlyPremiums) = 0;
    // Writes the rows into the schedule's declaration form.
    virtual std::int32_t ExportObjects(const std::string& fileName, IQWT_YKYJ_SYYLBXItems* items,
                                       IProgressView* progress) = 0;
    // Reads a workbook made from the import template into summaries (not saved); the log is a
    // report file (code 2).
    virtual std::int32_t ImportObjectsFromFile(const std::string& fileName,
                                               ComPtr<IQWT_YKYJ_SYYLBXSummaryItems>& list,
                                               IProgressView* progress) = 0;
    virtual bool CheckSYYLBXExist() = 0;  // rows stored for the current month
    virtual bool GetCanDeclare() = 0;     // false with a report file (code 2) listing the faults
    virtual std::int32_t ClearZeroList() = 0;  // deletes list B's rows
    // Export kind 1: the declaration form into the descriptor's file; otherwise list A in the
    // import layout.
    virtual std::int32_t ExportObjects(IExportInfo* info, IQWT_YKYJ_SYYLBXItems* items, IProgressView* progress) = 0;

protected:
    ~IQWT_YKYJ_SYYLBXManager() = default;
};

}  // namespace qwt
