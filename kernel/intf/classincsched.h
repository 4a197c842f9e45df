#pragma once
// Classified income: the month's relief schedule, donation schedule and equity-transfer schedule
// of the current agent, one manager each, made once by the service factory.
//
// The relief lines and payee summaries are the withholding family's records (kernel/intf/schedjm.h)
// under this family's identities; JMFS 0 is a reduction of tax (the income records' JMSE), 1
// exempt income (their MSSD). Fill states: summary 1 no lines, 2 lines add up to the amount, 3 they
// do not; list 4 when empty, 1 or 2 when every summary is, else 3.
//
// The donation schedule lists, per payee with a donation deduction in the month (ZYKCJZE > 0 in
// QWT_FLSD_MXB), the single donations behind it (QWT_FLSD_JZMXB). It is the family's own editing
// table; the return and the hall export read the host's schedule manager (kernel/intf/schedule.h).
//
// The equity-transfer schedule is the shared one (kernel/intf/equitysched.h) under this family's
// identities, without the stamp duty the non-resident side records carry.
//
// Integer results: 0 done, -1 failed with the reason in the error information (code 1 a message
// for the user, 2 the path of a report file, 1000001 a caught exception, 1000002 a failed
// statement, 1000003 a rule). A null progress view is allowed everywhere. Operations never throw
// across the interface. Lists handed out by getters are the held objects, not copies.
#include <cstdint>
#include <string>

#include "kernel/com/com.h"
#include "kernel/intf/businessobject.h"
#include "kernel/intf/equitysched.h"
#include "kernel/intf/payees.h"
#include "kernel/intf/schedjm.h"
#include "kernel/rtl/currency.h"

namespace qwt {

// ---- relief schedule --------------------------------------------------------------------------

struct IQWT_FLSD_JMItem : virtual IQWT_JMItem {
    static constexpr Guid IID = Guid::parse("{D3C72631-0389-4D77-B62C-4061E909FC69}");
    using Parent = IQWT_JMItem;

protected:
    ~IQWT_FLSD_JMItem() = default;
};

struct IQWT_FLSD_JMItems : virtual IQWT_JMItems {
    static constexpr Guid IID = Guid::parse("{F476330A-49C6-406A-AD63-66CB3C7FD707}");
    using Parent = IQWT_JMItems;

protected:
    ~IQWT_FLSD_JMItems() = default;
};

struct IQWT_FLSD_JMSummary : virtual IQWT_JMSummary {
    static constexpr Guid IID = Guid::parse("{A7D47C74-4FD4-4DC8-A8CA-F3457DE15150}");
    using Parent = IQWT_JMSummary;

protected:
    ~IQWT_FLSD_JMSummary() = default;
};

struct IQWT_FLSD_JMSummarys : virtual IQWT_JMSummarys {
    static constexpr Guid IID = Guid::parse("{FF10F299-7C12-4CAA-8329-6F7E94F2257C}");
    using Parent = IQWT_JMSummarys;
    // Clears the list, then appends a deep copy of every source summary (none: stays empty).
    virtual void CopyFrom(IQWT_JMSummarys* source) = 0;

protected:
    ~IQWT_FLSD_JMSummarys() = default;
};

// LoadObjects reads JMFS (0 the reduction summaries, else the exempt ones), TXZT (0 any, else that
// fill state) and the payee filters GH, XM, ZZHM (substrings) and ZZLX (equal).
struct IQWT_FLSD_JMQueryCondition : virtual IQWT_JMQueryCondition {
    static constexpr Guid IID = Guid::parse("{558C69E1-BC58-4A28-B93A-8A7A13B95C96}");
    using Parent = IQWT_JMQueryCondition;

protected:
    ~IQWT_FLSD_JMQueryCondition() = default;
};

struct IQWT_FLSD_JMXXManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{E1F9E4F6-23B5-4A40-871D-B4857A05F5AC}");
    using Parent = IBusinessObject;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual void GetJMSummarys(ComPtr<IQWT_FLSD_JMSummarys>& out) = 0;  // reductions (JMFS 0)
    virtual void GetMSSummarys(ComPtr<IQWT_FLSD_JMSummarys>& out) = 0;  // exempt income (JMFS 1)
    // Stored lines matching no summary of the two lists; saving this list with
    // "SAVETYPE=DELETE;" removes them.
    virtual void GetOrphanSummarys(ComPtr<IQWT_FLSD_JMSummarys>& out) = 0;
    // True when each of the two lists is empty or in fill state 2.
    virtual bool GetCanDeclare() = 0;
    // Loads the month; the same month and agent are kept unless params is "FORCEUPDATE". A failed
    // load leaves the manager unloaded.
    virtual std::int32_t Init(const std::string& sdyf, const std::string& params) = 0;
    virtual void NewJMItem(ComPtr<IQWT_FLSD_JMItem>& out) = 0;
    virtual void NewJMItems(ComPtr<IQWT_FLSD_JMItems>& out) = 0;
    virtual void NewJMSummary(ComPtr<IQWT_FLSD_JMSummary>& out) = 0;
    virtual void NewJMSummarys(ComPtr<IQWT_FLSD_JMSummarys>& out) = 0;
    virtual void NewQueryCondition(ComPtr<IQWT_FLSD_JMQueryCondition>& out) = 0;
    // Fills list (made when none, cleared first) with the held summaries the condition selects.
    virtual std::int32_t LoadObjects(IQWT_FLSD_JMQueryCondition* condition, ComPtr<IQWT_FLSD_JMSummarys>& list,
                                     IProgressView* progress) = 0;
    // Replaces the summary's stored lines ("SAVETYPE=DELETE;" only deletes them) in one
    // transaction. Saving does not touch the held lists.
    virtual std::int32_t SaveObject(IQWT_FLSD_JMSummary* summary, const std::string& params) = 0;
    // Every summary in one transaction. On success a non-empty error message is a notice for the
    // user (payees given the disabled/elderly/bereaved reduction without that record).
    virtual std::int32_t SaveObjects(IQWT_FLSD_JMSummarys* list, const std::string& params,
                                     IProgressView* progress) = 0;
    // Removes the summaries that fail VerifyJMSummary, appending their messages (last first).
    virtual std::int32_t VerifyJMSummarys(IQWT_FLSD_JMSummarys* list, std::string& message) = 0;
    virtual std::int32_t VerifyJMSummary(IQWT_FLSD_JMSummary* summary) = 0;
    // Reads a filled import workbook into list (made when none); saves nothing. On 0 the error
    // information holds code 2 with the report file's path.
    virtual std::int32_t ImportJMFromFile(const std::string& fileName, ComPtr<IQWT_FLSD_JMSummarys>& list,
                                          IProgressView* progress) = 0;
    // A copy of the template at target with the month's valid items on its code sheet.
    virtual std::int32_t ExportTemplate(const std::string& source, const std::string& target,
                                        IProgressView* progress) = 0;
    // The report form of both lists into fileName.
    virtual std::int32_t ExportObjects(IQWT_FLSD_JMSummarys* jmList, IQWT_FLSD_JMSummarys* msList,
                                       const std::string& fileName) = 0;
    // One line "【name:number】mode【item】state。" per summary still unfilled or inconsistent.
    virtual std::string GetIncompleteSummaryText() = 0;
    // Export kind 1: the report form; any other: the lists in the import template's layout.
    virtual std::int32_t ExportObjects(IQWT_FLSD_JMSummarys* jmList, IQWT_FLSD_JMSummarys* msList,
                                       IProgressView* progress, IExportInfo* info) = 0;
    // The import template shipped with the program.
    virtual std::string GetTemplatePath() = 0;

protected:
    ~IQWT_FLSD_JMXXManager() = default;
};

// ---- donation schedule ------------------------------------------------------------------------

// Donation types are the donation-method dictionary's codes: 0 limited, 1 full, 2 mixed.
inline constexpr std::int32_t kJZLXNone = -999;  // a summary's type before any record set it

// One donation of one payee and month.
struct IQWT_FLSD_JZXXItem : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{D1B4425D-E8F6-4F1C-8B07-BC82EC6DA47F}");
    using Parent = IBusinessObject;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual void GetNsrItem(ComPtr<INsrItem>& out) = 0;  // shared with the staff register
    virtual void GetNSRID(std::string& out) = 0;
    virtual void GetSDYF(std::string& out) = 0;
    virtual std::int32_t GetJZLX() = 0;
    virtual void GetXMMC(std::string& out) = 0;         // item name
    virtual void GetSJZDWMC(std::string& out) = 0;      // recipient's name
    virtual void GetSJZDWKJYWRBM(std::string& out) = 0; // recipient's identifier
    virtual Currency GetJZJE() = 0;                     // amount
    virtual void GetJZPZH(std::string& out) = 0;        // voucher number
    virtual std::int32_t GetSJLY() = 0;
    virtual void SetKJYWRID(std::int32_t v) = 0;
    virtual void SetNsrItem(INsrItem* item) = 0;
    // A different id also looks the payee up (none when the register lacks it).
    virtual void SetNSRID(const std::string& v) = 0;
    virtual void SetSDYF(const std::string& v) = 0;
    virtual void SetJZLX(std::int32_t v) = 0;
    virtual void SetXMMC(const std::string& v) = 0;
    virtual void SetSJZDWMC(const std::string& v) = 0;
    virtual void SetSJZDWKJYWRBM(const std::string& v) = 0;
    virtual void SetJZJE(Currency v) = 0;
    virtual void SetJZPZH(const std::string& v) = 0;
    virtual void SetSJLY(std::int32_t v) = 0;
    // Copies the published values, then takes the source's payee reference.
    virtual void Assign(IQWT_FLSD_JZXXItem* source) = 0;

protected:
    ~IQWT_FLSD_JZXXItem() = default;
};

struct IQWT_FLSD_JZXXItems : virtual IItems {
    static constexpr Guid IID = Guid::parse("{E4C376F4-974C-4439-BBC6-3233FFF15DE1}");
    using Parent = IItems;
    using IItems::GetItem;
    using IItems::SetItem;
    virtual void GetJZXXItem(int index, ComPtr<IQWT_FLSD_JZXXItem>& out) = 0;  // none outside the list
    virtual void SetJZXXItem(int index, IQWT_FLSD_JZXXItem* item) = 0;
    virtual void AssignFrom(IQWT_FLSD_JZXXItems* source) = 0;  // empties, appends new copies

protected:
    ~IQWT_FLSD_JZXXItems() = default;
};

// What the donations of one payee and month must explain.
struct IQWT_FLSD_JZXXSummery : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{F6FD47D2-736C-43D4-95A3-47E4DD4CD14B}");
    using Parent = IBusinessObject;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual void GetNsrItem(ComPtr<INsrItem>& out) = 0;  // none when the register lacks the payee
    virtual void GetSDYF(std::string& out) = 0;
    virtual Currency GetZYKCJZEHZ() = 0;             // deductible donations of the month's records
    virtual Currency GetTotalJZJEByJZXXItems() = 0;  // sum of the rows' JZJE
    virtual void GetJZXXItems(ComPtr<IQWT_FLSD_JZXXItems>& out) = 0;  // the held rows
    virtual std::int32_t GetTXZT() = 0;  // 1 no rows, 2 rows add up to ZYKCJZEHZ, 3 they do not
    virtual std::int32_t GetJZLX() = 0;  // kJZLXNone for a payee known from stored rows alone
    virtual Currency GetSJJZJEHZ() = 0;  // the amounts actually donated
    virtual void SetSJJZJEHZ(Currency v) = 0;
    virtual void SetKJYWRID(std::int32_t v) = 0;
    virtual void SetNsrItem(INsrItem* item) = 0;
    virtual void SetSDYF(const std::string& v) = 0;
    virtual void SetZYKCJZEHZ(Currency v) = 0;
    virtual void SetJZXXItems(IQWT_FLSD_JZXXItems* items) = 0;
    virtual void SetJZLX(std::int32_t v) = 0;
    // Copies the values, the type and the payee reference, then deep-copies the rows.
    virtual void Assign(IQWT_FLSD_JZXXSummery* source) = 0;
    // The payee's id (its record's), or the id the rows were stored under when the register lacks it.
    virtual void GetNSRID(std::string& out) = 0;

protected:
    ~IQWT_FLSD_JZXXSummery() = default;
};

struct IQWT_FLSD_JZXXSummerys : virtual IItems {
    static constexpr Guid IID = Guid::parse("{D1276605-AFA1-4606-938A-2495B75F1227}");
    using Parent = IItems;
    using IItems::GetItem;
    using IItems::SetItem;
    virtual void GetJZXXSummery(int index, ComPtr<IQWT_FLSD_JZXXSummery>& out) = 0;  // none outside
    // 1 when no summary has rows (also empty), 2 when every summary is filled, else 3.
    virtual std::int32_t GetTXZT() = 0;
    virtual std::int32_t GetFilledCount() = 0;  // summaries in state 2
    virtual void SetJZXXSummery(int index, IQWT_FLSD_JZXXSummery* item) = 0;
    virtual void AssignFrom(IQWT_FLSD_JZXXSummerys* source) = 0;  // empties, appends deep copies
    // The first summary whose payee id equals nsrid ignoring case; none otherwise.
    virtual void FindByNSRID(const std::string& nsrid, ComPtr<IQWT_FLSD_JZXXSummery>& out) = 0;

protected:
    ~IQWT_FLSD_JZXXSummerys() = default;
};

// LoadObjects reads TXZT (0 any) and the payee filters GH, XM, ZZHM (substrings) and ZZLX (equal
// ignoring case).
struct IQWT_FLSD_JZXXQueryCondition : virtual IQueryCondition {
    static constexpr Guid IID = Guid::parse("{1CF796FE-BF07-412D-9595-2C3E82B166BE}");
    using Parent = IQueryCondition;
    virtual void GetSDYF(std::string& out) = 0;
    virtual std::int32_t GetKJYWRID() = 0;
    virtual std::int32_t GetTXZT() = 0;
    virtual void SetSDYF(const std::string& v) = 0;
    virtual void SetKJYWRID(std::int32_t v) = 0;
    virtual void SetTXZT(std::int32_t v) = 0;

protected:
    ~IQWT_FLSD_JZXXQueryCondition() = default;
};

struct IQWT_FLSD_JZXXManager : virtual IBusinessObject {
    static constexpr Guid IID = Guid::parse("{A39B9D7F-A25D-4B9A-A07E-7489FD372BFB}");
    using Parent = IBusinessObject;
    virtual void GetErrorInfo(ComPtr<IErrorInfo>& out) = 0;
    virtual void GetJZXXSummerys(ComPtr<IQWT_FLSD_JZXXSummerys>& out) = 0;        // payees with a deduction
    virtual void GetOrphanJZXXSummerys(ComPtr<IQWT_FLSD_JZXXSummerys>& out) = 0;  // stored rows without one
    virtual bool IsValid() = 0;  // Verify() == 0
    // Loads the month; the same month and agent are kept unless params is "FORCEUPDATE". A failed
    // load leaves the manager unloaded.
    virtual std::int32_t Init(const std::string& sdyf, const std::string& params) = 0;
    virtual void NewJZXXItem(ComPtr<IQWT_FLSD_JZXXItem>& out) = 0;
    virtual void NewJZXXItems(ComPtr<IQWT_FLSD_JZXXItems>& out) = 0;
    virtual void NewJZXXSummery(ComPtr<IQWT_FLSD_JZXXSummery>& out) = 0;
    virtual void NewJZXXSummerys(ComPtr<IQWT_FLSD_JZXXSummerys>& out) = 0;
    virtual void NewQueryCondition(ComPtr<IQWT_FLSD_JZXXQueryCondition>& out) = 0;  // SDYF: the current month
    // Appends the held summaries the condition selects to list (made when none; not emptied).
    virtual std::int32_t LoadObjects(IQWT_FLSD_JZXXQueryCondition* condition, ComPtr<IQWT_FLSD_JZXXSummerys>& list,
                                     IProgressView* progress) = 0;
    // Deletes the month's rows of payees without any classified record of the month.
    virtual std::int32_t DeleteUseLessData(const std::string& sdyf) = 0;
    // Replaces one payee's stored rows by the summary's, in one transaction.
    virtual std::int32_t SaveObject(IQWT_FLSD_JZXXSummery* summary, const std::string& params) = 0;
    virtual std::int32_t SaveObjects(IQWT_FLSD_JZXXSummerys* list, const std::string& params,
                                     IProgressView* progress) = 0;
    virtual std::int32_t Verify() = 0;  // VerifyJZXXSummary over the held summaries, first failure ends
    virtual std::int32_t VerifyJZXXSummary(IQWT_FLSD_JZXXSummery* summary) = 0;
    // Not offered: -1 with code 1000003.
    virtual std::int32_t ImportJZXX() = 0;
    virtual std::int32_t ExportJZXX() = 0;
    virtual std::int32_t ExportJZXXError() = 0;

protected:
    ~IQWT_FLSD_JZXXManager() = default;
};

// ---- equity-transfer schedule -----------------------------------------------------------------

struct IFLSD_GQZR_Item : virtual IGQZR_Item {
    static constexpr Guid IID = Guid::parse("{86188653-D6AD-4AA5-802D-4A6E3087C478}");
    using Parent = IGQZR_Item;

protected:
    ~IFLSD_GQZR_Item() = default;
};

struct IFLSD_GQZR_Items : virtual IGQZR_Items {
    static constexpr Guid IID = Guid::parse("{E08D1842-AE1C-4DA6-B749-909479EB0583}");
    using Parent = IGQZR_Items;

protected:
    ~IFLSD_GQZR_Items() = default;
};

struct IFLSD_GQZR_TRANSFEROR_Item : virtual IGQZR_TransferorItem {
    static constexpr Guid IID = Guid::parse("{20931106-49D5-49B3-9A07-4CD08FFACDA9}");
    using Parent = IGQZR_TransferorItem;

protected:
    ~IFLSD_GQZR_TRANSFEROR_Item() = default;
};

struct IFLSD_GQZR_TRANSFEROR_Items : virtual IGQZR_TransferorItems {
    static constexpr Guid IID = Guid::parse("{6A874C1B-EB1D-4E06-92CE-EABF7722D953}");
    using Parent = IGQZR_TransferorItems;

protected:
    ~IFLSD_GQZR_TRANSFEROR_Items() = default;
};

struct IFLSD_GQZR_TRANSFEREE_Item : virtual IGQZR_TransfereeItem {
    static constexpr Guid IID = Guid::parse("{76D3BE7B-86E0-489C-9DF0-9A155F4FB80F}");
    using Parent = IGQZR_TransfereeItem;

protected:
    ~IFLSD_GQZR_TRANSFEREE_Item() = default;
};

struct IFLSD_GQZR_TRANSFEREE_Items : virtual IGQZR_TransfereeItems {
    static constexpr Guid IID = Guid::parse("{0E32C463-0CE8-4DFF-9CBA-BA8FDB792D2C}");
    using Parent = IGQZR_TransfereeItems;

protected:
    ~IFLSD_GQZR_TRANSFEREE_Items() = default;
};

// The month is the classified declaration manager's; the source is the equity-transfer records of
// the property-transfer item manager (QWT_FLSD_MXB); tables QWT_FLSD_GQZRFB and QWT_FLSD_GQZR_MXB.
struct IFLSD_GQZRFB_Manager : virtual IGQZRFB_Manager {
    static constexpr Guid IID = Guid::parse("{7B9F2869-4F26-459A-AF3E-ABE162033EBE}");
    using Parent = IGQZRFB_Manager;

protected:
    ~IFLSD_GQZRFB_Manager() = default;
};

}  // namespace qwt
